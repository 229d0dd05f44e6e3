/*
 * Keeps, behind one mutex, what the catalog kinds register: reader constructors, application
 * records and two optional callbacks. The first call of shared() creates the process-wide registry
 * and runs the registration functions on it. Lookups hand out copies, except app(), which lends a
 * pointer. No constructor or callback runs while the lock is held.
 */
#include "kit/reader/catalog_kind_registry.h"

#include "kit/model/catalog_app.h"

namespace tremoline::kit {

const std::vector<ReaderKind>& allReaderKinds() {
  // Nothing ties this list to the enum: a new enumerator has to be added here by hand as well.
  static const std::vector<ReaderKind> all = {
      ReaderKind::aperture,          ReaderKind::newApplePhotos, ReaderKind::applePhotos, ReaderKind::captureOneCatalog,
      ReaderKind::captureOneSession, ReaderKind::googlePhotos,   ReaderKind::finder,      ReaderKind::lightroom,
      ReaderKind::luminar4,          ReaderKind::luminarAI,      ReaderKind::luminarNeo,  ReaderKind::iView,
      ReaderKind::mediaPro,
  };
  return all;
}

// The names cannot be derived from the enumerators: luminar4 gives "LuminarCatalogHelper" and
// iView gives "IVCatalogHelper". The views point at literals, so they stay valid for the whole
// run.
std::string_view readerClassName(ReaderKind kind) {
  switch (kind) {
    case ReaderKind::aperture:
      return "ApertureCatalogHelper";
    case ReaderKind::newApplePhotos:
      return "NewApplePhotosCatalogHelper";
    case ReaderKind::applePhotos:
      return "ApplePhotosCatalogHelper";
    case ReaderKind::captureOneCatalog:
      return "CaptureOneCatalogHelper";
    case ReaderKind::captureOneSession:
      return "CaptureOneSessionHelper";
    case ReaderKind::googlePhotos:
      return "GooglePhotoCatalogHelper";
    case ReaderKind::finder:
      return "FinderCatalogHelper";
    case ReaderKind::lightroom:
      return "LightroomCatalogHelper";
    case ReaderKind::luminar4:
      return "LuminarCatalogHelper";
    case ReaderKind::luminarAI:
      return "LuminarAICatalogHelper";
    case ReaderKind::luminarNeo:
      return "LuminarNeoCatalogHelper";
    case ReaderKind::iView:
      return "IVCatalogHelper";
    case ReaderKind::mediaPro:
      return "MediaProCatalogHelper";
  }
  // Reached only by a value that matches no enumerator.
  return "CatalogHelper";
}

CatalogKindRegistry& CatalogKindRegistry::shared() {
  // Registration functions must not build CatalogType constants: the Capture One constants ask
  // this registry for their application name while they are built.
  static CatalogKindRegistry* registry = [] {
    // This initialiser runs once while other threads wait for it. Registration functions must use
    // the reference they are given, since calling shared() from inside would re-enter the
    // unfinished initialisation. The object is never deleted, so it stays usable during static
    // destruction.
    auto* r = new CatalogKindRegistry();
    registerAllCatalogKinds(*r);
    return r;
  }();
  return *registry;
}

void CatalogKindRegistry::registerReader(ReaderKind kind, ReaderConstructor constructor) {
  std::lock_guard lock(mutex_);
  readers_[kind] = std::move(constructor);
}

void CatalogKindRegistry::registerApp(CatalogTypeID kind, std::shared_ptr<const CatalogApp> app) {
  std::lock_guard lock(mutex_);
  apps_[kind] = std::move(app);
}

void CatalogKindRegistry::registerCurrentCaptureOneApp(std::function<std::shared_ptr<const CatalogApp>()> provider) {
  std::lock_guard lock(mutex_);
  currentCaptureOneApp_ = std::move(provider);
}

void CatalogKindRegistry::registerTakeoutMetadataProbe(std::function<bool(const std::string& path)> probe) {
  std::lock_guard lock(mutex_);
  takeoutMetadataProbe_ = std::move(probe);
}

std::function<bool(const std::string& path)> CatalogKindRegistry::takeoutMetadataProbe() const {
  std::lock_guard lock(mutex_);
  return takeoutMetadataProbe_;
}

std::optional<ReaderConstructor> CatalogKindRegistry::reader(ReaderKind kind) const {
  std::lock_guard lock(mutex_);
  auto it = readers_.find(kind);
  if (it == readers_.end()) return std::nullopt;
  // The caller gets a copy, so a reader is built outside the lock and a later registration does
  // not change a constructor already handed out.
  return it->second;
}

const CatalogApp* CatalogKindRegistry::app(CatalogTypeID kind) const {
  std::lock_guard lock(mutex_);
  auto it = apps_.find(kind);
  // The pointer is borrowed from the shared_ptr in the map. Registering another record for the
  // same kind drops the registry's hold on the old one.
  return it == apps_.end() ? nullptr : it->second.get();
}

std::shared_ptr<const CatalogApp> CatalogKindRegistry::currentCaptureOneApp() const {
  std::function<std::shared_ptr<const CatalogApp>()> provider;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock but called after its release: the mutex is not recursive, so a
    // provider that asks this registry would otherwise deadlock. The provider runs on each call
    // and its result is not kept.
    provider = currentCaptureOneApp_;
  }
  return provider ? provider() : nullptr;
}

std::vector<ReaderKind> CatalogKindRegistry::registeredReaders() const {
  std::lock_guard lock(mutex_);
  std::vector<ReaderKind> kinds;
  // The map sorts by enumerator, so the order is that of the enum declaration, not of
  // registration.
  for (const auto& [kind, constructor] : readers_) kinds.push_back(kind);
  return kinds;
}

const CatalogApp* registeredCatalogApp(CatalogTypeID kind) { return CatalogKindRegistry::shared().app(kind); }

std::shared_ptr<const CatalogApp> currentCaptureOneApp() {
  return CatalogKindRegistry::shared().currentCaptureOneApp();
}

}  // namespace tremoline::kit
