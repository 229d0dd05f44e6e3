#pragma once

#include <QString>

#include "ui/platform/desktop_services.h"

class QApplication;

namespace tremoline::ui {

class MainWindow;

/// The program's window with every screen registered, bound to `services`.
MainWindow* buildMainWindow(DesktopServices services);

/// Starts the program: the look, the window, and the conversion screen on `catalog` (or on a
/// catalog chosen in a file dialog when none is given). With `quitAfterStart` it ends once the
/// window is shown, without asking for a catalog. Returns the exit status.
int runDesktopProgram(QApplication& application, const QString& catalog, bool quitAfterStart = false);

}  // namespace tremoline::ui
