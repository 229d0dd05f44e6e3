/*
 * Registers the Inter font files with Qt once per process and builds a font for each text role;
 * uiFont registers nothing itself, so loadFonts has to run earlier for those files to be found.
 */
#include "ui/kit/fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QStringList>

namespace tremoline::ui {

void loadFonts() {
  static const bool loaded = [] {
    // Debian's fonts-inter puts the faces here; fontconfig usually knows them already.
    for (const auto* folder : {"/usr/share/fonts/opentype/inter", "/usr/share/fonts/truetype/inter"}) {
      // A missing folder lists no files, and a face that Qt cannot load is passed over.
      const QDir dir(folder);
      for (const auto& name : dir.entryList({"Inter-*.otf", "Inter-*.ttf"}, QDir::Files)) {
        QFontDatabase::addApplicationFont(dir.filePath(name));
      }
    }
    return true;
  }();
  (void)loaded;
}

QFont uiFont(FontRole role, qreal pointSize) {
  QFont result;
  result.setFamilies({"Inter", "DejaVu Sans"});
  result.setPointSizeF(pointSize);
  switch (role) {
    case FontRole::regular:
      result.setWeight(QFont::Normal);
      break;
    case FontRole::bold:
      result.setWeight(QFont::Bold);
      break;
    case FontRole::thin:
      result.setWeight(QFont::Thin);
      break;
    case FontRole::medium:
      result.setWeight(QFont::Medium);
      break;
  }
  return result;
}

}  // namespace tremoline::ui
