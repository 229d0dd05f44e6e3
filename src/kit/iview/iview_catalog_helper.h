#pragma once

// The reader of iView MediaPro (.ivc) and Phase One MediaPro (.mpcatalog) catalogs. Loading parses
// the catalog file once into entities and derives the counts, folders, timeline, sets and keyword
// hierarchy; masters, versions and videos are made from the entities when first asked for. A
// catalog whose parse stops short is refused whole, naming the file and the flaw.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/iview/iview_definitions.h"
#include "kit/iview/iview_entities.h"
#include "kit/model/keywords.h"
#include "kit/model/version_preview.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/face_capabilities.h"
#include "kit/reader/keyword_capabilities.h"
#include "kit/reader/preview_capabilities.h"
#include "kit/reader/reading_losses.h"

namespace tremoline::kit {

class IVCatalogHelper : public HasMasterVersion,
                        public HasIncrementalVersions,
                        public HasMasterFilePaths,
                        public HasVideoVersions,
                        public HasAlbums,
                        public HasOrganizationFolders,
                        public HasKeywords,
                        public HasTimeline,
                        public HasPreviews,
                        public HasFaces,
                        public HasCustomCatalogUUID,
                        public HasReadingLosses {
 public:
  /// Null when the path is not a regular file.
  static std::shared_ptr<IVCatalogHelper> make(const std::string& path, const CatalogHelperConfiguration& configuration,
                                               CatalogType kind);
  IVCatalogHelper(std::string path, CatalogHelperConfiguration configuration, CatalogType kind);

  /// Parses the catalog once; throws CatalogError corrupted for a damaged catalog.
  bool load(CatalogLoadingHint hint) override;
  std::optional<CatalogInfo> getInfo() override;
  std::shared_ptr<CatalogSignature> signature() override;
  CatalogType getCatalogType() const override { return kind_; }
  std::string getCatalogName() const override;
  std::string getCatalogURL() const override { return path_; }
  const CatalogHelperConfiguration& configuration() const override { return configuration_; }
  std::string catalogUUID() const override;
  void setCatalogUUID(std::string uuid) override;
  /// Each master built while a trigger is attached is reported to it with the share of the catalog
  /// built so far.
  void attachMasterTrigger(std::shared_ptr<MasterTrigger> trigger) override;
  void detachMasterTrigger() override;

  std::vector<std::string> masterFolders() override;
  std::optional<std::vector<std::string>> masterFolders(const std::string& inFolder) override;
  std::vector<MasterRootFolder> masterRootFolders() override;
  std::optional<MasterRootFolder> masterRootFolder(const std::string& forMasterPath) override;
  std::set<std::string> masterIds() override;
  /// A cancellation while the masters are built leaves them unbuilt and gives an empty list.
  std::vector<MasterDefinitionPtr> masters(CancellationToken cancellation) override;
  FilesSize masterFilesSize() override;
  /// Where each image entry's file is, as loading located it, without building the masters.
  std::vector<MasterFilePath> masterFilePaths(CancellationToken cancellation) override;
  MasterDefinitionPtr master(const std::string& forId) override;
  std::set<std::string> versionIds() override;
  std::vector<VersionDefinitionPtr> versions(CancellationToken cancellation) override;
  std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition& forMaster) override;
  VersionDefinitionPtr version(const std::string& forId) override;
  bool hasVersion(const std::string& forId) override;
  using HasVersions::versions;
  /// The master's version, made and kept when the masters are not built yet.
  std::optional<std::vector<VersionDefinitionPtr>> incrementalVersions(const MasterDefinition& forMaster) override;
  /// How many masters are built: 0 before they are.
  std::optional<std::int64_t> incrementalMasterCount() override;

  /// An iView catalog records no faces: the people it names are keywords.
  std::vector<DetectedFacePtr> detectedFaces() override { return {}; }
  DetectedFacePtr detectedFace(const std::string&) override { return nullptr; }
  std::vector<DetectedFacePtr> detectedFaces(const std::string&) override { return {}; }

  std::vector<VideoMasterDefinitionPtr> videos(CancellationToken cancellation) override;
  std::set<std::string> videoIds() override;
  VideoMasterDefinitionPtr video(const std::string& forId) override;
  std::vector<std::string> videoFolders() override;
  std::optional<std::vector<std::string>> videoFolders(const std::string& inFolder) override;
  std::vector<MasterRootFolder> videoRootFolders() override;
  std::optional<MasterRootFolder> videoRootFolder(const std::string& forVideoPath) override;
  std::set<std::string> videoVersionIds() override;
  std::vector<VideoVersionDefinitionPtr> videoVersions(CancellationToken cancellation) override;
  std::optional<std::vector<VideoVersionDefinitionPtr>> videoVersions(const VideoMasterDefinition& forVideo) override;
  VideoVersionDefinitionPtr videoVersion(const std::string& forId) override;

  /// Sets are served under their uuids, the ids their children name as parents.
  std::set<std::string> albumIds() override;
  std::vector<AlbumDefinitionPtr> albums() override;
  AlbumDefinitionPtr album(const std::string& forId) override;
  std::optional<bool> isRootAlbum(const std::string& forId) override;
  std::vector<std::string> folderIds() override;
  OrganizationFolderPtr folder(const std::string& forId) override;
  std::optional<bool> isRootFolder(const std::string& forId) override;

  std::shared_ptr<KeywordManager> keywordManager() override { return kwm_; }
  /// The photo's keywords, events, people and user-field values, in that order.
  std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition* forPhoto) override;
  /// One entry per calendar day (local time) with photos.
  std::vector<core::CountOnDate> getPhotoDates() override;

  /// The catalog's thumbnail and preview JPEGs of a version, read from the catalog when asked for.
  std::optional<std::vector<VersionPreview>> allPreviews(const VersionDefinition& forVersion) override;
  std::optional<VersionPreview> fullSizePreview(const VersionDefinition&) override { return std::nullopt; }
  bool hasPreview(const VersionDefinition& forVersion) override;

  /// The identifier of the master, video or version made from a record.
  std::string entityUUID(std::uint32_t forIViewID) const;
  /// The user-field display names and their keys ("UF_01" ...), in catalog order.
  const std::vector<std::string>& customFields() const { return customFields_; }
  const std::vector<std::string>& customFieldKeys() const { return customFieldKeys_; }
  /// The photos and videos whose label has no colour (iView's labels 9 to 15) or whose rating is
  /// above 5, each named by its file and the value: "IMG_0001.jpg: label 12", "IMG_0002.CR2: rating 15".
  std::vector<Loss> readingLosses() const override;
  /// The keyword uuids of the texts of one kind.
  static std::string personKeywordUUID(const std::string& text) { return "People/" + text; }
  static std::string eventKeywordUUID(const std::string& text) { return "Events/" + text; }
  static std::string keywordUUID(const std::string& text) { return "Keywords/" + text; }

 private:
  struct Counts {
    std::int64_t raw = 0, jpeg = 0, other = 0, videos = 0, otherAssets = 0;
  };
  /// `setPaths`: every set of the catalog, so that sets without members are made too.
  /// `setMembers`: each set's member record ids in the set's order.
  void processEntities(const std::vector<std::string>& setPaths, const std::vector<std::string>& keywordPaths,
                       const std::map<std::string, std::vector<std::uint32_t>>& setMembers);
  /// False when cancelled: then nothing is kept.
  bool buildMasters(CancellationToken cancellation = nullptr);
  void buildVideos();
  IVLocatedPath locate(const std::string& recorded);
  std::optional<std::vector<std::uint8_t>> readPicture(const IVPictureLocation& location) const;
  void requireLoaded() const;

  std::string path_;
  CatalogHelperConfiguration configuration_;
  CatalogType kind_;
  mutable std::recursive_mutex mutex_;
  bool loaded_ = false;
  std::string catalogUUID_;
  std::string databaseVersion_;
  std::map<std::uint32_t, std::shared_ptr<IVEntity>> entities_;
  std::vector<std::string> customFields_;
  /// The same names, shared by the metadata of every entry.
  std::shared_ptr<const std::vector<std::string>> sharedCustomFields_;
  std::map<std::uint32_t, std::string> entityUUIDs_;
  std::vector<std::string> customFieldKeys_;
  std::map<std::string, std::set<std::string>> customFieldValues_;
  Counts counts_;
  std::set<std::string> masterFolders_, videoFolders_;
  std::uint64_t masterFilesSize_ = 0, videoFilesSize_ = 0;
  std::vector<MasterRootFolder> masterRootFolders_, videoRootFolders_;
  std::map<Date, std::int64_t> timeline_;
  std::optional<Date> startDate_, endDate_;
  std::map<std::string, std::shared_ptr<IVCatalogSet>> albums_;
  /// The sets in the catalog's order.
  std::vector<std::shared_ptr<IVCatalogSet>> albumOrder_;
  std::map<std::string, std::string> albumUuidsByPath_;
  std::shared_ptr<KeywordManager> kwm_ = std::make_shared<KeywordManager>();
  /// The record id of each image entity and each video entity, by its kind.
  std::vector<std::uint32_t> imageIDs_, videoIDs_;
  /// The file names of entries that are neither photos nor videos, which no destination holds.
  std::vector<std::string> otherAssetNames_;
  /// The photos and videos of formats no reader reads, each as its loss.
  std::vector<Loss> unreadMediaLosses_;
  /// The file names of entries the folder tree gives no path.
  std::vector<std::string> unplacedNames_;
  std::map<std::uint32_t, IVLocatedPath> located_;
  /// How a recorded folder resolved (its local folder and rule; none offline), and whether a map
  /// names something below it, so that each of its files is resolved on its own.
  struct FolderResolution {
    std::optional<std::pair<std::string, std::string>> local;
    bool eachFileOnItsOwn = false;
  };
  std::map<std::string, FolderResolution> folderResolution_;
  std::optional<std::map<std::string, std::shared_ptr<IVMasterDefinition>>> masters_;
  std::map<std::string, std::shared_ptr<IVVersionDefinition>> versions_;
  std::optional<std::map<std::string, std::shared_ptr<IVVideoMasterDefinition>>> videos_;
  std::map<std::string, std::shared_ptr<IVVideoVersionDefinition>> videoVersions_;
  /// Record ids by version uuid (and video uuid), for previews.
  std::map<std::string, std::uint32_t> recordByVersion_;
  std::shared_ptr<MasterTrigger> target_;
};

}  // namespace tremoline::kit
