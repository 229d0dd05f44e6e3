#pragma once

#include <QFont>

namespace tremoline::ui {

/// The type roles of the screens: Inter stands in for the display faces, DejaVu Sans behind it.
enum class FontRole { regular, bold, thin, medium };

/// Registers the installed Inter faces once; the families fall back to DejaVu Sans when missing.
void loadFonts();
QFont uiFont(FontRole role, qreal pointSize);

}  // namespace tremoline::ui
