#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/model/catalog_type.h"
#include "kit/reader/catalog_helper.h"

namespace tremoline::kit {

/// The readers the factory can build, one per catalog kind (two for Capture One and Photos).
enum class ReaderKind {
  aperture,
  newApplePhotos,
  applePhotos,
  captureOneCatalog,
  captureOneSession,
  googlePhotos,
  finder,
  lightroom,
  luminar4,
  luminarAI,
  luminarNeo,
  iView,
  mediaPro,
};
const std::vector<ReaderKind>& allReaderKinds();
/// The reader's class name ("LightroomCatalogHelper").
std::string_view readerClassName(ReaderKind kind);

/// Builds a reader for a path (not loaded yet); null when the reader cannot be set up for it.
using ReaderConstructor = std::function<CatalogHelperPtr(const std::string& path, const CatalogHelperConfiguration&)>;

/// What the catalog kinds register from their own folders: reader constructors and application
/// records. Each kind folder holds one file "<name>_registration.cpp" defining
/// `void registerCatalogKind_<name>(CatalogKindRegistry&)`; the build collects them, so no list of
/// kinds is kept by hand.
class CatalogKindRegistry {
 public:
  CatalogKindRegistry() = default;
  CatalogKindRegistry(const CatalogKindRegistry&) = delete;
  CatalogKindRegistry& operator=(const CatalogKindRegistry&) = delete;

  /// The process-wide registry, filled on first use from every kind folder of this build.
  static CatalogKindRegistry& shared();

  /// A later registration for the same reader replaces the earlier one.
  void registerReader(ReaderKind kind, ReaderConstructor constructor);
  void registerApp(CatalogTypeID kind, std::shared_ptr<const CatalogApp> app);
  /// Capture One's kinds take their application name from the record of the newest installed
  /// generation; registered by the Capture One folder.
  void registerCurrentCaptureOneApp(std::function<std::shared_ptr<const CatalogApp>()> provider);
  /// Whether a file is a photo or album metadata file of a Google Photos takeout (false for any other
  /// file or any error); registered by the takeout folder, whose decoder tells, so recognition can
  /// know a takeout by what it holds.
  void registerTakeoutMetadataProbe(std::function<bool(const std::string& path)> probe);

  std::optional<ReaderConstructor> reader(ReaderKind kind) const;
  const CatalogApp* app(CatalogTypeID kind) const;
  std::shared_ptr<const CatalogApp> currentCaptureOneApp() const;
  /// Null when no takeout folder registered one.
  std::function<bool(const std::string& path)> takeoutMetadataProbe() const;
  std::vector<ReaderKind> registeredReaders() const;

 private:
  mutable std::mutex mutex_;
  std::map<ReaderKind, ReaderConstructor> readers_;
  std::map<CatalogTypeID, std::shared_ptr<const CatalogApp>> apps_;
  std::function<std::shared_ptr<const CatalogApp>()> currentCaptureOneApp_;
  std::function<bool(const std::string&)> takeoutMetadataProbe_;
};

/// Defined by the build: calls every kind folder's registration function.
void registerAllCatalogKinds(CatalogKindRegistry& registry);

}  // namespace tremoline::kit
