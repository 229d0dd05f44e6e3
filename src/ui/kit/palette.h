#pragma once

#include <QColor>
#include <QString>

class QApplication;

namespace tremoline::ui {

/// The program's named colours ("GenericBlue", "LineColor", ...), as the screens ask for them.
/// An unknown name is a programming error: it answers magenta so that it shows in a screenshot.
QColor namedColor(const QString& name);
/// Whether `name` is one of the named colours.
bool hasNamedColor(const QString& name);
/// The colour the screens are painted on; a screenshot showing only this colour is blank.
QColor backgroundColor();

/// Fusion with the dark palette built from the named colours, the program's fonts and resources.
/// Idempotent: a second call changes nothing.
void applyLook(QApplication& application);

}  // namespace tremoline::ui
