#pragma once

// A small bench for the Lightroom writer's tasks: a fresh catalog from the template, a reader made
// from tables (masters under root folders, versions, metadata that yields an XMP packet), the
// coordinator and the task context, and helpers to run tasks directly or through the task runner.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "core/db/database_queue.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/creator/lr_task_context.h"
#include "kit/metadata/metadata_sources.h"
#include "kit/reader/face_capabilities.h"
#include "support/temporary_folder.h"

namespace tremoline::kit::testing {

/// Metadata whose container carries `caption` as its description.
class LRFixtureMetadata final : public LightroomMetadataSource {
 public:
  explicit LRFixtureMetadata(std::string caption) : caption_(std::move(caption)) {}
  std::optional<std::string> title() const override { return std::nullopt; }
  std::optional<std::string> caption() const override { return caption_; }
  std::optional<std::string> copyright() const override { return std::nullopt; }
  std::optional<std::string> creator() const override { return std::nullopt; }
  std::optional<std::string> usageTerms() const override { return std::nullopt; }
  std::optional<int> starRating() const override { return std::nullopt; }
  std::optional<bool> favorite() const override { return std::nullopt; }
  std::optional<std::vector<uint8_t>> xmp() const override { return std::nullopt; }
  void complete(IPTC& iptc, const KeywordList&, const FaceList&) const override;
  void complete(EXIF&) const override {}

 private:
  std::string caption_;
};

struct LRFixtureMasterRow {
  std::string uuid;
  std::optional<std::string> masterPath;
  std::optional<std::string> caption;  // no caption: no metadata
};

struct LRFixtureVersionRow {
  std::string uuid;
  std::string masterUuid;
  bool isMasterVersion = true;
  std::optional<std::string> caption;
};

struct LRFixtureCatalog {
  CatalogType type = CatalogType::aperture();
  std::vector<std::string> rootFolders;  // paths ending without "/"
  std::vector<LRFixtureMasterRow> masters;
  std::vector<LRFixtureVersionRow> versions;
};

/// A reader with masters (under its root folders) and versions.
class LRFixtureReader final : public virtual HasVersions {
 public:
  explicit LRFixtureReader(LRFixtureCatalog catalog);

  bool load(CatalogLoadingHint) override { return true; }
  std::optional<CatalogInfo> getInfo() override { return std::nullopt; }
  std::shared_ptr<CatalogSignature> signature() override { return nullptr; }
  CatalogType getCatalogType() const override { return catalog_.type; }
  std::string getCatalogName() const override { return "Fixture"; }
  std::string getCatalogURL() const override { return "/fixture/Fixture"; }
  const CatalogHelperConfiguration& configuration() const override { return configuration_; }

  std::vector<std::string> masterFolders() override { return {}; }
  std::optional<std::vector<std::string>> masterFolders(const std::string&) override { return std::nullopt; }
  std::vector<MasterRootFolder> masterRootFolders() override;
  std::optional<MasterRootFolder> masterRootFolder(const std::string& forMasterPath) override;
  std::set<std::string> masterIds() override;
  std::vector<MasterDefinitionPtr> masters(CancellationToken) override { return masters_; }
  using HasMasters::masters;
  FilesSize masterFilesSize() override { return {}; }
  MasterDefinitionPtr master(const std::string& forId) override;

  std::set<std::string> versionIds() override;
  std::vector<VersionDefinitionPtr> versions(CancellationToken) override { return versions_; }
  std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition& forMaster) override;
  using HasVersions::versions;
  VersionDefinitionPtr version(const std::string& forId) override;
  bool hasVersion(const std::string& forId) override { return version(forId) != nullptr; }

  const std::vector<MasterDefinitionPtr>& allMasters() const { return masters_; }
  const std::vector<VersionDefinitionPtr>& allVersions() const { return versions_; }

 private:
  LRFixtureCatalog catalog_;
  CatalogHelperConfiguration configuration_;
  std::vector<MasterDefinitionPtr> masters_;
  std::vector<VersionDefinitionPtr> versions_;
};

/// A master without a reader behind it (for readers that lack versions).
MasterDefinitionPtr makeFixtureMaster(const LRFixtureMasterRow& row);

class LRFixturePerson final : public FaceDefinition {
 public:
  LRFixturePerson(std::string uuid, std::string name) : uuid_(std::move(uuid)), name_(std::move(name)) {}
  std::string uuid() const override { return uuid_; }
  std::string name() const override { return name_; }

 private:
  std::string uuid_;
  std::string name_;
};

class LRFixtureVersionFace final : public DetectedFaceInVersion {
 public:
  LRFixtureVersionFace(std::string versionId, core::CGRect rect, int rotation)
      : versionId_(std::move(versionId)), rect_(rect), rotation_(rotation) {}
  std::string faceUuid() const override { return "face-" + versionId_; }
  core::CGRect rect() const override { return rect_; }
  std::optional<double> confidence() const override { return std::nullopt; }
  int rotation() const override { return rotation_; }
  std::string versionId() const override { return versionId_; }

 private:
  std::string versionId_;
  core::CGRect rect_;
  int rotation_;
};

class LRFixtureMasterFace final : public DetectedFaceInMaster {
 public:
  LRFixtureMasterFace(std::string masterId, core::CGRect rect) : masterId_(std::move(masterId)), rect_(rect) {}
  std::string faceUuid() const override { return "face-" + masterId_; }
  core::CGRect rect() const override { return rect_; }
  std::optional<double> confidence() const override { return std::nullopt; }
  int rotation() const override { return 0; }
  std::string masterId() const override { return masterId_; }

 private:
  std::string masterId_;
  core::CGRect rect_;
};

class LRFixtureStack final : public StackDefinition {
 public:
  LRFixtureStack(std::string uuid, std::vector<std::string> versions, bool expanded)
      : uuid_(std::move(uuid)), versions_(std::move(versions)), expanded_(expanded) {}
  std::string uuid() const override { return uuid_; }
  std::vector<std::string> versionUuids() const override { return versions_; }
  bool isExpanded() const override { return expanded_; }

 private:
  std::string uuid_;
  std::vector<std::string> versions_;
  bool expanded_;
};

/// A new catalog, a coordinator over a reader and the task context of one export.
class LRTaskBench {
 public:
  explicit LRTaskBench(std::shared_ptr<CatalogHelper> reader, LRLibraryVersion version = LRLibraryVersion::v12);
  /// A bench over a fixture catalog whose masters and versions are registered with the coordinator.
  static std::unique_ptr<LRTaskBench> over(LRFixtureCatalog catalog, LRLibraryVersion version = LRLibraryVersion::v12);

  /// Runs one database task in a write of its own; the error it throws passes through.
  std::unique_ptr<TaskResult> run(SQLiteDatabaseCoordinatorTask& task);
  /// Runs the coordinator's task lists as an export does; the result collects failures as issues.
  CatalogCreatorResult runAll();

  /// The file, folder and image rows of a version, registered under its uuid (what the version
  /// rows task leaves behind); gives the image id.
  std::int64_t writeImage(const std::string& versionUuid);
  std::int64_t count(const std::string& table);
  template <class T>
  std::optional<T> value(const std::string& sql, const core::db::StatementArguments& arguments = {}) {
    return creator->openDatabases().main->read(
        [&](core::db::Database& db) { return db.fetchValue<T>(sql, arguments); });
  }
  std::optional<core::db::Row> row(const std::string& sql, const core::db::StatementArguments& arguments = {}) {
    return creator->openDatabases().main->read([&](core::db::Database& db) { return db.fetchOne(sql, arguments); });
  }
  /// Declares the root folder at `rootPath` (no trailing "/") and its top library folder; gives the
  /// library folder.
  GenericEntity declareRootFolder(const std::string& rootPath);
  /// Writes the entity counter, closes the catalog and lists what the invariant checker finds.
  std::vector<std::string> problems();

  tests::TemporaryFolder folder;
  std::optional<LightroomCatalogCreatorOptions> options;
  std::shared_ptr<LightroomCatalogCreator> creator;
  std::shared_ptr<CatalogHelper> reader;
  std::unique_ptr<ConversionCoordinator> coordinator;
  std::unique_ptr<LRTaskContext> context;

 private:
  std::optional<std::int64_t> fileId_;
};

}  // namespace tremoline::kit::testing
