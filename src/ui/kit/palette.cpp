/*
 * Maps colour names to fixed values and builds the application's dark look from them. namedColor
 * is the single way from a name to a colour, so a changed table entry reaches both the palette and
 * the style sheet. applyLook runs in a set order: resources, style, palette, fonts, then the style
 * sheet laid over them all.
 */
#include "ui/kit/palette.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <map>

#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"

namespace tremoline::ui {
namespace {

const std::map<QString, QColor>& colors() {
  // Filled on the first call and shared from then on. Returning a reference matters: namedColor
  // compares an iterator from one call with end() from another, which is valid only within the
  // same map.
  static const std::map<QString, QColor> table{
      {"GenericBlue", QColor(0x2f, 0x8c, 0xff)},
      {"GenericBlueShaded", QColor(0x1c, 0x5c, 0xa8)},
      {"LineColor", QColor(0x3a, 0x40, 0x4a)},
      {"Transparent", QColor(0, 0, 0, 0)},
      {"ConversionIconTint", QColor(0xf2, 0xa6, 0x3b)},
      {"TimeLineTooltipStroke", QColor(0x5a, 0x62, 0x6e)},
      {"TimeLineTooltipBackground", QColor(0x22, 0x26, 0x2c)},
      {"WindowBackground", QColor(0x12, 0x14, 0x18)},
      {"PanelBackground", QColor(0x1a, 0x1d, 0x22)},
      {"TextPrimary", QColor(0xf2, 0xf4, 0xf7)},
      {"TextSecondary", QColor(0x9a, 0xa3, 0xb0)},
      {"SuccessGreen", QColor(0x3c, 0xc4, 0x7c)},
      {"ErrorRed", QColor(0xe5, 0x4d, 0x4d)},
  };
  return table;
}

}  // namespace

QColor namedColor(const QString& name) {
  const auto it = colors().find(name);
  return it == colors().end() ? QColor(Qt::magenta) : it->second;
}

bool hasNamedColor(const QString& name) { return colors().count(name) != 0; }

QColor backgroundColor() { return namedColor("WindowBackground"); }

void applyLook(QApplication& application) {
  // The mark sits on the application object rather than in a static flag, so a new QApplication in
  // the same process is dressed afresh.
  if (application.property("tremolineLook").toBool()) return;
  application.setProperty("tremolineLook", true);
  // The style sheet below names an image by its resource path, so the resources are initialised
  // first.
  initialiseResources();
  application.setStyle(QStyleFactory::create("Fusion"));
  QPalette palette;
  const QColor text = namedColor("TextPrimary");
  const QColor secondary = namedColor("TextSecondary");
  palette.setColor(QPalette::Window, backgroundColor());
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, namedColor("PanelBackground"));
  // lighter(130) multiplies the brightness by 1.3, so the window colour's 24 of 255 becomes about
  // 31.
  palette.setColor(QPalette::AlternateBase, backgroundColor().lighter(130));
  palette.setColor(QPalette::ToolTipBase, namedColor("TimeLineTooltipBackground"));
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::PlaceholderText, secondary);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, namedColor("PanelBackground").lighter(120));
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::BrightText, Qt::white);
  palette.setColor(QPalette::Highlight, namedColor("GenericBlue"));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Link, namedColor("GenericBlue"));
  palette.setColor(QPalette::Mid, namedColor("LineColor"));
  // The calls without a group set a role for all groups, so these disabled shades must come after
  // them or be overwritten. darker(140) divides the brightness by 1.4: 176 becomes about 126.
  palette.setColor(QPalette::Disabled, QPalette::Text, secondary.darker(140));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, secondary.darker(140));
  palette.setColor(QPalette::Disabled, QPalette::WindowText, secondary.darker(140));
  application.setPalette(palette);
  loadFonts();
  application.setFont(uiFont(FontRole::regular, 13));
  // Fusion outlines check boxes in a shade of the window colour, which vanishes on a dark window.
  application.setStyleSheet(QString("QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid %1;"
                                    " border-radius: 3px; background: %2; }"
                                    "QCheckBox::indicator:checked { background: %3; border-color: %3;"
                                    " image: url(:/tremoline/icons/check-mark.svg); }"
                                    "QCheckBox::indicator:disabled { border-color: %4; }")
                                .arg(namedColor("TimeLineTooltipStroke").name(), namedColor("PanelBackground").name(),
                                     namedColor("GenericBlue").name(), namedColor("LineColor").name()));
}

}  // namespace tremoline::ui
