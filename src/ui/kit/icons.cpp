/*
 * Turns screen names, catalog kinds and issue categories into the names of SVG marks, and mark
 * names into icons or pixmaps from the built-in resources. A name goes through markOf, which swaps
 * known aliases, and then pathOf, which builds the resource path. Loading an icon or pixmap starts
 * with hasIcon, which first makes the resources reachable, so callers of those need no set-up.
 */
#include "ui/kit/icons.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <map>

// Q_INIT_RESOURCE must be used outside any namespace, hence this separate function.
static void initialiseUiResources() { Q_INIT_RESOURCE(ui); }

namespace tremoline::ui {

void initialiseResources() {
  // The static runs the set-up on the first call only, so hasIcon can ask for it each time.
  static const bool done = [] {
    initialiseUiResources();
    return true;
  }();
  (void)done;
}

// The images as the screens name them, each drawn by one of our marks.
static QString markOf(const QString& name) {
  static const std::map<QString, QString> aliases{
      {"ConvertToApplePhotos", "convert-to-photos"},
      {"ConvertToFileSystem", "convert-to-folders"},
      {"NewApplePhotosIcon", "kind-photos"},
      {"LegacyApplePhotosIcon", "kind-photoslegacy"},
      {"FileSystemIcon", "kind-folders"},
      {"LightroomIcon", "kind-lightroom"},
      {"AppleApertureIcon", "kind-aperture"},
      {"CaptureOneIcon", "kind-captureone"},
      {"GooglePhotosIcon", "kind-takeout"},
      {"Luminar4Icon", "kind-luminar"},
      {"LuminarAIIcon", "kind-luminar"},
      {"LuminarNeoIcon", "kind-luminar"},
      {"iViewMediaIcon", "kind-iview"},
      {"MediaProIcon", "kind-mediapro"},
      {"chevron.forward", "angle-right"},
      {"xmark", "action-cancel"},
      {"conversion-ok", "status-ok"},
      {"Icon", "app-tremoline"},
      {"angle.down", "angle-down"},
  };
  // A name without an alias is taken as the mark's own: angle.down becomes angle-down, and
  // angle-down stays.
  const auto it = aliases.find(name);
  return it == aliases.end() ? name : it->second;
}

static QString pathOf(const QString& name) { return ":/tremoline/icons/" + markOf(name) + ".svg"; }

bool hasIcon(const QString& name) {
  initialiseResources();
  return QFile::exists(pathOf(name));
}

QIcon icon(const QString& name) {
  // A missing file gives a null icon, which callers can test for.
  if (!hasIcon(name)) return {};
  return QIcon(pathOf(name));
}

QPixmap iconPixmap(const QString& name, int size) {
  if (!hasIcon(name)) return {};
  QSvgRenderer renderer(pathOf(name));
  QPixmap pixmap(size, size);
  // A new pixmap has undefined contents, which would show wherever the mark does not paint.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter);
  return pixmap;
}

std::optional<QString> kindIconName(const kit::CatalogType& kind) {
  using T = kit::CatalogType;
  if (kind == T::lightroom()) return "kind-lightroom";
  if (kind == T::newApplePhotos()) return "kind-photos";
  if (kind == T::photosLegacy()) return "kind-photoslegacy";
  if (kind == T::captureOne() || kind == T::captureOneSession()) return "kind-captureone";
  if (kind == T::luminar3() || kind == T::luminar4() || kind == T::luminarAI() || kind == T::luminarNeo() ||
      kind == T::luminar2018()) {
    return "kind-luminar";
  }
  if (kind == T::aperture() || kind == T::migratedAperture()) return "kind-aperture";
  if (kind == T::fileSystem()) return "kind-folders";
  if (kind == T::googlePhotos()) return "kind-takeout";
  if (kind == T::iViewMedia()) return "kind-iview";
  if (kind == T::mediaPro()) return "kind-mediapro";
  if (kind == T::dxo()) return "kind-dxo";
  if (kind == T::acdSee()) return "kind-acdsee";
  // An empty result lets the caller tell a kind without a mark; kindIconNameOrGeneric turns it
  // into kind-catalog.
  return std::nullopt;
}

QString kindIconNameOrGeneric(const kit::CatalogType& kind) { return kindIconName(kind).value_or("kind-catalog"); }

QString issueIconName(kit::CatalogCreatorIssueCategory category) {
  using C = kit::CatalogCreatorIssueCategory;
  switch (category) {
    case C::catalogStructure:
      return "issue-structure";
    case C::catalogContent:
      return "issue-content";
    case C::catalogEdits:
      return "issue-edits";
    case C::catalogUsage:
      return "issue-usage";
    case C::timing:
      return "issue-timing";
    case C::taskError:
      return "issue-task";
  }
  // Reached only by a value outside the listed categories. Without a default case above, compilers
  // can warn when a new category has no mark.
  return "issue-usage";
}

}  // namespace tremoline::ui
