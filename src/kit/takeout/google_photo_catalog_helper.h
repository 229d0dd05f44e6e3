#pragma once

// The reader of a Google Photos takeout: the folder an export unpacks into, read as a catalog. The
// takeout is only read; it is loaded on the caller's thread and queried afterwards.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/model/keywords.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/catalog_info.h"
#include "kit/reader/keyword_capabilities.h"
#include "kit/reader/reading_losses.h"
#include "kit/takeout/google_photo_definitions.h"
#include "kit/takeout/takeout_catalog_content.h"

namespace tremoline::kit {

/// Albums, projects, masters with one version each (and a second one for an edited copy), person
/// keywords and the timeline of a takeout.
class GooglePhotoCatalogHelper final : public HasMasterVersion,
                                       public HasVideoVersions,
                                       public HasOrganizationFolders,
                                       public HasAlbums,
                                       public HasProjects,
                                       public HasKeywords,
                                       public HasTimeline,
                                       public HasReadingLosses {
 public:
  /// Null when the path is not an existing folder.
  static std::shared_ptr<GooglePhotoCatalogHelper> make(const std::string& path,
                                                        const CatalogHelperConfiguration& configuration);
  GooglePhotoCatalogHelper(std::string rootPath, CatalogHelperConfiguration configuration);

  /// Walks the takeout; never fails (bad JSON files are logged and listed in loadFailures()).
  bool load(CatalogLoadingHint hint) override;
  std::optional<CatalogInfo> getInfo() override;
  std::shared_ptr<CatalogSignature> signature() override;
  CatalogType getCatalogType() const override { return CatalogType::googlePhotos(); }
  std::string getCatalogName() const override;
  std::string getCatalogURL() const override { return rootPath_; }
  const CatalogHelperConfiguration& configuration() const override { return configuration_; }
  /// The JSON files that could not be read or decoded, each message naming its file.
  std::vector<std::string> loadFailures() const;
  /// The media files left out as no readable regular file, the JSON files that could not be read, the
  /// albums' values no destination holds, and the other archives of a split takeout.
  std::vector<Loss> readingLosses() const override;

  std::vector<std::string> masterFolders() override;
  std::optional<std::vector<std::string>> masterFolders(const std::string& inFolder) override;
  std::vector<MasterRootFolder> masterRootFolders() override { return {MasterRootFolder{rootPath_}}; }
  std::optional<MasterRootFolder> masterRootFolder(const std::string& forMasterPath) override;
  std::set<std::string> masterIds() override;
  std::vector<MasterDefinitionPtr> masters(CancellationToken cancellation) override;
  FilesSize masterFilesSize() override;
  MasterDefinitionPtr master(const std::string& forId) override;
  std::set<std::string> versionIds() override;
  std::vector<VersionDefinitionPtr> versions(CancellationToken cancellation) override;
  std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition& forMaster) override;
  VersionDefinitionPtr version(const std::string& forId) override;
  bool hasVersion(const std::string& forId) override;
  using HasVersions::versions;

  std::vector<VideoMasterDefinitionPtr> videos(CancellationToken cancellation) override;
  std::set<std::string> videoIds() override;
  VideoMasterDefinitionPtr video(const std::string& forId) override;
  std::vector<std::string> videoFolders() override;
  std::optional<std::vector<std::string>> videoFolders(const std::string& inFolder) override;
  std::vector<MasterRootFolder> videoRootFolders() override { return {MasterRootFolder{rootPath_}}; }
  std::optional<MasterRootFolder> videoRootFolder(const std::string& forVideoPath) override;
  std::set<std::string> videoVersionIds() override;
  std::vector<VideoVersionDefinitionPtr> videoVersions(CancellationToken cancellation) override;
  std::optional<std::vector<VideoVersionDefinitionPtr>> videoVersions(const VideoMasterDefinition& forVideo) override;
  VideoVersionDefinitionPtr videoVersion(const std::string& forId) override;

  /// The organisation folders of a takeout are its albums.
  std::vector<std::string> folderIds() override;
  OrganizationFolderPtr folder(const std::string& forId) override;
  std::optional<bool> isRootFolder(const std::string& forId) override;
  std::set<std::string> albumIds() override;
  std::vector<AlbumDefinitionPtr> albums() override;
  AlbumDefinitionPtr album(const std::string& forId) override;
  std::optional<bool> isRootAlbum(const std::string&) override { return true; }

  std::set<std::string> projectIds() override;
  std::vector<ProjectDefinitionPtr> projects() override;
  ProjectDefinitionPtr project(const std::string& forId) override;
  AlbumDefinitionPtr syntheticAlbum(const std::string& forProjectId) override;
  /// False for every takeout project (each hangs below the projects root).
  std::optional<bool> isRootProject(const std::string& forId) override;

  /// Every keyword, those of the files' own metadata included, which it reads first.
  std::shared_ptr<KeywordManager> keywordManager() override;
  std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition* forPhoto) override;
  /// One entry per photo-taken instant.
  std::vector<core::CountOnDate> getPhotoDates() override;

  /// The projects root "Google Projects", which no query reports; absent without projects.
  std::optional<TakeoutContainer> projectsRoot() const;

 private:
  const CatalogInfo& summary();
  void readMaster(GooglePhotoMasterDefinition& master);
  void readVideo(GooglePhotoVideoMasterDefinition& video);

  std::string rootPath_;
  CatalogHelperConfiguration configuration_;
  mutable std::recursive_mutex mutex_;
  bool loaded_ = false;
  TakeoutCatalogContent content_;
  std::map<std::string, std::shared_ptr<GooglePhotoMasterDefinition>> masters_;
  std::map<std::string, std::shared_ptr<GooglePhotoVersionDefinition>> versions_;
  std::map<std::string, std::shared_ptr<GooglePhotoEditedVersionDefinition>> editedVersions_;
  /// The keys of the edited versions of each master.
  std::map<std::string, std::vector<std::string>> editedKeysByMaster_;
  std::map<std::string, std::shared_ptr<GooglePhotoVideoMasterDefinition>> videoMasters_;
  std::map<std::string, std::shared_ptr<GooglePhotoVideoVersionDefinition>> videoVersions_;
  std::map<std::string, std::shared_ptr<GooglePhotoEditedVideoVersionDefinition>> editedVideoVersions_;
  /// The keys of the edited versions of each video.
  std::map<std::string, std::vector<std::string>> editedKeysByVideo_;
  std::map<std::string, std::shared_ptr<GooglePhotoAlbum>> albums_;
  std::map<std::string, std::shared_ptr<GooglePhotoProjectDefinition>> projects_;
  std::set<std::string> readMasters_;
  /// The archives of a split takeout beside the one read.
  std::vector<std::string> otherArchives_;
  std::optional<CatalogInfo> summary_;
};

}  // namespace tremoline::kit
