#pragma once

// What one load of a Google Photos takeout finds: each sub-folder of the root is an album (with an
// album metadata file) or a project below one "Google Projects" root that exists only in the
// catalog; each image or video file is a master with one version under one key, paired with its JSON
// metadata, except that an edited copy beside its original is a second version of the original's
// master; the people named there are person keywords and the photo-taken instants the timeline.
// The takeout is only read.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/metadata/file_types.h"
#include "kit/model/catalog_labels.h"
#include "kit/model/keywords.h"
#include "kit/takeout/google_photo_models.h"
#include "kit/takeout/takeout_folders.h"
#include "kit/takeout/takeout_media_keys.h"
#include "kit/takeout/takeout_pairing.h"

namespace tremoline::kit {

/// An album, a project or the projects root of a takeout.
struct TakeoutContainer {
  enum class Kind { album, project, projectsRoot };
  Kind kind = Kind::project;
  /// Albums: the folder's file number; projects: MD5 of the folder name; the root: a random UUID.
  std::string uuid;
  std::string nodeUuid;
  /// An album's metadata title, else the folder's name.
  std::string name;
  std::filesystem::path url;
  std::optional<std::string> parentUuid;
  std::optional<GooglePhotoModels::AlbumMetadata> metadata;
  std::string signature;
  std::set<std::string> versionsUuids;
};

/// One image or video file of a takeout; its master and its version share `key`.
struct TakeoutMedia {
  using Date = std::chrono::system_clock::time_point;
  std::string key;
  std::filesystem::path url;
  TakeoutMediaKind kind = TakeoutMediaKind::image;
  ImageType imageType = ImageType::Unknown;
  VideoType videoType = VideoType::Unknown;
  /// Decimal file number of the file ("0" when its attributes could not be read).
  std::string fileSystemFileNumber;
  std::optional<std::uint64_t> fileSize;
  std::optional<Date> lastEditedDate;
  std::optional<GooglePhotoModels::PhotoMetadata> gMetadata;
  /// For an edited copy ("IMG_0042-edited.jpg") beside its original: the original's key.
  std::optional<std::string> editedCopyOf;
  /// An edited copy holding the same bytes as its original.
  bool sameBytesAsOriginal = false;
  /// For a Live Photo's motion: the key of its still.
  std::optional<std::string> stillKey;
  /// The photo-taken instant of the metadata.
  std::optional<Date> photoTakenDate() const { return gMetadata ? gMetadata->photoTakenDate() : std::nullopt; }
};

/// The takeout read into maps; a second load adds to the first.
class TakeoutCatalogContent {
 public:
  using Date = TakeoutMedia::Date;

  explicit TakeoutCatalogContent(std::filesystem::path root);
  void load();
  /// One sub-folder and its entries: the folder's container, then its media files in order.
  void processTakeoutDirectory(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& content);

  const std::filesystem::path& root() const { return root_; }
  /// Tags a version with the keyword paths ("Places|Norway|Bergen") its file's own metadata records;
  /// a leaf named among `people` (the people the file shows) is a person.
  void addFileKeywords(const std::string& versionUuid, const std::vector<std::string>& paths,
                       const std::vector<std::string>& people);
  CatalogPhotoCount photoCount() const;
  CatalogVideoCount videoCount() const;
  /// Earliest and latest photo-taken instants of the photos (not the videos), when any has one.
  std::optional<Date> earliestPhotoTakenDate() const;
  std::optional<Date> latestPhotoTakenDate() const;

  std::map<std::string, TakeoutContainer> albums;
  std::map<std::string, TakeoutContainer> projects;
  std::optional<TakeoutContainer> projectsRoot;
  std::map<std::string, TakeoutMedia> images;
  std::map<std::string, TakeoutMedia> videos;
  /// Edited copies of images read beside their originals: second versions of the originals' masters.
  std::map<std::string, TakeoutMedia> editedImages;
  /// Edited copies of videos read beside their originals: second versions of the original videos.
  std::map<std::string, TakeoutMedia> editedVideos;
  std::shared_ptr<KeywordManager> keywordManager = std::make_shared<KeywordManager>();
  std::map<std::string, std::set<std::string>> keywordsUuidsByVersionsUuids;
  std::map<Date, std::int64_t> timeline;
  /// The JSON files that could not be read or decoded, one message each naming the file.
  std::vector<std::string> failures;
  /// The JSON files read without their members of the wrong type, one message each naming the file.
  std::vector<std::string> droppedMembers;
  /// The folders that could not be read, by path, each with why: what they hold is not converted.
  std::map<std::string, std::string> unreadFolders;
  /// The media files that are no readable regular file (a pipe, a device, a link to one, an unreadable
  /// file), by path, each with its message: left out before anything opens them.
  std::map<std::string, std::string> refusedMedia;
  /// The files, by path, that are neither metadata files nor of a photo or video kind the conversion
  /// reads (a .3gp or .avi video, a document): left out.
  std::set<std::string> unreadFiles;
  /// The photo metadata files, by path, that no file of the takeout answers to, each with the title
  /// of the photo it describes: the export left that photo out, or named it so that nothing pairs.
  std::map<std::string, std::string> metadataWithoutPhoto;

 private:
  /// What the file system says of an entry; all absent when it could not be read.
  struct FileAttributes {
    bool isDirectory = false;
    std::optional<std::uint64_t> fileNumber;
    std::optional<std::uint64_t> size;
    std::optional<Date> modified;
    /// When the entry itself last changed (its inode): a file rewritten in place changes it too.
    std::optional<Date> changed;
  };
  /// A JSON file decoded by an earlier load, with what the file system said of it then.
  struct DecodedMetadataFile {
    std::uint64_t fileNumber = 0, size = 0;
    Date modified, changed;
    TakeoutMetadataFile file;
  };
  static FileAttributes attributesOf(const std::filesystem::path& path);

  TakeoutContainer& container(const std::filesystem::path& folder, const TakeoutFolderMetadata& metadata);
  /// `stillPath`: for a Live Photo's motion, its still in the same folder.
  void processMediaFile(const std::filesystem::path& path, const FileAttributes& attributes, TakeoutMediaKind kind,
                        ImageType imageType, VideoType videoType, TakeoutContainer& container,
                        const TakeoutFolderMetadata& metadata, const TakeoutMetadataNames& names,
                        const std::filesystem::path* stillPath = nullptr);
  /// The Live Photos of one folder's entries: the index of each motion's still by the motion's index.
  static std::map<std::size_t, std::size_t> livePhotoStills(const std::vector<std::filesystem::path>& content,
                                                            const std::vector<FileAttributes>& attributes,
                                                            const TakeoutMetadataNames& names);
  /// Gives the media of `key`, read without metadata, the metadata a copy of it carries.
  void adoptMetadata(const std::string& key, const GooglePhotoModels::PhotoMetadata& gMetadata);
  void addPeopleKeywords(const std::string& versionUuid, const std::vector<GooglePhotoModels::Person>& people);

  std::filesystem::path root_;
  TakeoutMediaKeys keys_;
  /// The keys of the images read, by path, so that an edited copy finds its original.
  std::map<std::filesystem::path, std::string> imageKeysByPath_;
  std::map<std::filesystem::path, std::string> videoKeysByPath_;
  /// The key of each image of the folder being read, copies of earlier photos included.
  std::map<std::filesystem::path, std::string> stillKeysByPath_;
  /// The motion of each Live Photo's still, by the still's key.
  std::map<std::string, std::string> motionKeysByStill_;
  GooglePhotoKeywordIdGenerator keywordIds_;
  /// Another load (a run loads its source once to check it, then to convert it) decodes again
  /// only the JSON files that changed since.
  std::map<std::string, DecodedMetadataFile> decodedMetadataFiles_;
  /// Of the load under way: the photo metadata files no file beside them pairs with, by path, with
  /// their titles, and the names of the takeout's other files, folded to lower case.
  std::map<std::string, std::string> unpairedMetadata_;
  std::set<std::string> fileNames_;
};

}  // namespace tremoline::kit
