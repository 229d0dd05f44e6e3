#include "kit/folders/finder_catalog_helper.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/util/path_string_helpers.h"
#include "kit/folders/fs_file_volume.h"
#include "kit/folders/recursive_folders_scanner.h"
#include "kit/metadata/file_types.h"
#include "kit/metadata/metadata_types.h"
#include "kit/reader/catalog_signature.h"
#include "kit/reader/skipped_capture_times.h"
#include "kit/sidecars/finder_file_metadata.h"
#include "kit/sidecars/on1_preview_databases.h"
#include "kit/sidecars/sidecar_definitions.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

namespace {

// The people a photo's sidecar shows.
std::vector<std::string> peopleShown(const FinderFileMetadata& metadata) {
  if (!metadata.iptc || !metadata.iptc->extended.peopleShown) return {};
  return *metadata.iptc->extended.peopleShown;
}

// A named region of a master's file: on every version of the master.
class FinderDetectedFace final : public DetectedFaceInMaster, public virtual CatalogObject {
 public:
  FinderDetectedFace(std::string masterId, std::size_t index, std::string personUuid, core::CGRect rect, ImageTurn turn)
      : masterId_(std::move(masterId)), index_(index), personUuid_(std::move(personUuid)), rect_(rect), turn_(turn) {}
  std::string uuid() const override { return masterId_ + "|" + std::to_string(index_) + "|" + personUuid_; }
  std::string masterId() const override { return masterId_; }
  std::string faceUuid() const override { return personUuid_; }
  // MWG regions are measured on the image as shown, after the photo's orientation.
  core::CGRect rect() const override { return rect_; }
  core::CGRect storedRect() const override { return rectOnStoredImage(rect_, turn_); }
  std::optional<double> confidence() const override { return std::nullopt; }
  int rotation() const override { return turn_.rotation; }
  bool mirrored() const override { return turn_.mirrored; }

 private:
  std::string masterId_;
  std::size_t index_;
  std::string personUuid_;
  core::CGRect rect_;
  ImageTurn turn_;
};

class FinderPerson final : public FaceDefinition {
 public:
  FinderPerson(std::string uuid, std::string name) : uuid_(std::move(uuid)), name_(std::move(name)) {}
  std::string uuid() const override { return uuid_; }
  std::string name() const override { return name_; }

 private:
  std::string uuid_;
  std::string name_;
};

std::string standardized(const std::string& path) {
  std::string text = fs::path(path).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string lowered(std::string text) {
  for (auto& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

std::string lowerExtension(const std::string& path) { return lowered(pathExtension(path)); }

// A name as a Mac's or Windows' file system compares it: another case (an accented letter's too) or a
// decomposed "é" is the same name there.
std::string nameKey(const std::string& name) { return core::fileSystemNameKey(name); }

enum class MediaKind { none, image, video, sidecar };

MediaKind mediaKind(const std::string& path) {
  const std::string extension = lowerExtension(path);
  if (extension.empty()) return MediaKind::none;
  if (sideCarTypeFromExtension(extension)) return MediaKind::sidecar;
  if (videoTypeFromFileExtension(extension) != VideoType::Unknown) return MediaKind::video;
  if (imageTypeFromFileExtension(extension) != ImageType::Unknown) return MediaKind::image;
  return MediaKind::none;
}

std::string stemOf(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  const auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The sidecars named after a file ("IMG.xmp", "IMG.CR3.xmp"), which its kinds' readers sort out
// further; of XMP sidecars, one named after another file of the stem ("IMG.JPG.xmp" beside
// IMG.CR3) is that file's, and a file with an XMP sidecar of its full name leaves the stem's to the
// other file (a RAW+JPEG pair's raw).
std::vector<std::string> sidecarsOfFile(const std::string& path, const std::vector<std::string>& candidates) {
  const std::string name = nameKey(fs::path(path).filename().string());
  std::vector<std::string> own;
  bool fullNameXMP = false;
  for (const auto& sidecar : candidates) {
    const std::string owner = stemOf(sidecar);
    const bool namesAFile = mediaKind(owner) == MediaKind::image || mediaKind(owner) == MediaKind::video;
    if (namesAFile && lowerExtension(sidecar) == "xmp") {
      if (nameKey(owner) != name) continue;
      fullNameXMP = true;
    }
    own.push_back(sidecar);
  }
  if (fullNameXMP) {
    own.erase(std::remove_if(own.begin(), own.end(),
                             [&](const std::string& sidecar) {
                               const std::string owner = stemOf(sidecar);
                               return lowerExtension(sidecar) == "xmp" && mediaKind(owner) != MediaKind::image &&
                                      mediaKind(owner) != MediaKind::video;
                             }),
              own.end());
  }
  return own;
}

// Why a sidecar beside photos of its name that none of them takes is not read, and the photo it
// was written for: a stem's XMP that a full-name XMP stands in for ("IMG.xmp" beside IMG.JPG and
// IMG.JPG.xmp), or a duplicate darktable keeps of an image ("IMG_01.JPG.xmp" beside IMG.JPG).
std::optional<std::pair<std::string, std::string>> unreadSidecarOwner(const std::string& sidecar,
                                                                      const std::vector<std::string>& media) {
  const std::string owner = stemOf(sidecar);
  const std::string name = fs::path(sidecar).filename().string();
  const bool namesAFile = mediaKind(owner) == MediaKind::image || mediaKind(owner) == MediaKind::video;
  if (!namesAFile) {
    for (const auto& path : media) {
      if (stemOf(path) == owner)
        return std::pair{path, "The sidecar " + name + " is not read: the one named after the whole file name is"};
    }
    return std::nullopt;
  }
  // darktable names its duplicates' XMP files "<name>_<number>.<extension>.xmp".
  if (lowerExtension(sidecar) != "xmp") return std::nullopt;
  const std::string ownerStem = stemOf(owner);
  const auto underscore = ownerStem.rfind('_');
  if (underscore == std::string::npos || underscore + 1 == ownerStem.size() ||
      !std::all_of(ownerStem.begin() + static_cast<std::ptrdiff_t>(underscore) + 1, ownerStem.end(),
                   [](unsigned char c) { return std::isdigit(c); }))
    return std::nullopt;
  const std::string original = nameKey(ownerStem.substr(0, underscore) + owner.substr(ownerStem.size()));
  for (const auto& path : media) {
    if (nameKey(fs::path(path).filename().string()) == original)
      return std::pair{path, "The sidecar " + name + ", a duplicate of this image, is not read"};
  }
  return std::nullopt;
}

// The stars a rating is held as, for the report.
std::string heldStarsText(const std::shared_ptr<const PhotoMetadata>& metadata) {
  const auto stars = metadata ? metadata->starRating() : std::nullopt;
  if (!stars) return "no stars";
  return std::to_string(*stars) + (*stars == 1 ? " star" : " stars");
}

}  // namespace

// ---- reader ----

std::shared_ptr<FinderCatalogHelper> FinderCatalogHelper::make(const std::string& path,
                                                               const CatalogHelperConfiguration& configuration) {
  std::error_code error;
  if (!fs::is_directory(path, error)) return nullptr;
  const std::string root = standardized(fs::absolute(path, error).string());
  auto integrity = FinderCatalogIntegrity::forRootFolder(root);
  if (!integrity) return nullptr;
  return std::make_shared<FinderCatalogHelper>(root, std::move(*integrity), configuration);
}

FinderCatalogHelper::FinderCatalogHelper(std::string rootPath, FinderCatalogIntegrity integrity,
                                         CatalogHelperConfiguration configuration)
    : FSCatalogHelper(rootPath, configuration),
      rootPath_(std::move(rootPath)),
      integrity_(std::move(integrity)),
      configuration_(std::move(configuration)) {}

// The processor count less two, as the master scan of folder catalogs allows; at least one.
namespace {

// The folder part of a path as the file system paths of a scan spell it ("/a/b" of "/a/b/c.jpg"),
// without parsing the whole path: it is asked several times for every file.
std::string parentFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || path.back() == '/' || path.find("//") != std::string::npos) {
    return fs::path(path).parent_path().string();
  }
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The recorded date text behind a version's capture time when this machine's zone skips its wall
// clock (the time then shown is an hour later).
std::optional<std::string> skippedCaptureTimeText(const FinderMasterDefinition& master,
                                                  const FinderVersionDefinition& version) {
  const auto date = version.captureDate();
  if (!date) return std::nullopt;
  std::vector<std::string> paths;
  for (const auto& path : {version.sideCarPath(), master.masterPath()})
    if (path) paths.push_back(*path);
  return skippedFileCaptureTimeText(*date, paths);
}

// The loss of a photo or video a sidecar's date names no day of: (the date's text, the sidecar).
HasReadingLosses::Loss undatedLoss(CatalogObjectProxy::Case object, std::string item,
                                   const std::pair<std::string, std::string>& unread, std::string ofUuid) {
  const char* what = object == CatalogObjectProxy::Case::videoVersion ? "video" : "photo";
  return {HasReadingLosses::Loss::Kind::valueLost, object, std::move(item),
          "Not carried: the date \"" + unread.first + "\" in " + unread.second + " names no day, so the " + what +
              " has no capture date",
          std::move(ofUuid)};
}

}  // namespace

unsigned FinderCatalogHelper::readConcurrency(unsigned hardwareThreads) {
  return hardwareThreads > 2 ? hardwareThreads - 2 : 1u;
}

bool FinderCatalogHelper::load(CatalogLoadingHint) {
  std::lock_guard lock(mutex_);
  if (isRootScanned_) return true;
  if (isPartiallyLoaded_) {
    // A full load after a partial one starts again from a clean state.
    auto fresh = FinderCatalogIntegrity::forRootFolder(rootPath_);
    if (!fresh) return false;
    integrity_ = std::move(*fresh);
    masters_.clear();
    masterOrder_.clear();
    readMasters_.clear();
    versions_.clear();
    versionIdsByMaster_.clear();
    videoMasters_.clear();
    videoOrder_.clear();
    readVideos_.clear();
    videoVersions_.clear();
    folders_.clear();
    folderOrder_.clear();
    sideCarsByMediaPath_.clear();
    facesByMaster_.clear();
    personNames_.clear();
    filesUrls_.clear();
    foldersUrls_.clear();
    isPartiallyLoaded_ = false;
  }
  integritySnapshot_ = repository_ ? repository_->integrity(rootPath_) : std::nullopt;
  if (integritySnapshot_) {
    // The tree keeps the identity it had at the last load.
    integrity_.setCatalogIntegrityUuid(integritySnapshot_->rootFolder().uuid);
  }
  scan();
  isRootScanned_ = true;
  return true;
}

void FinderCatalogHelper::saveIntegritySnapshot(std::optional<FinderFile::Date> date) {
  std::lock_guard lock(mutex_);
  // A partial load records only some files: saving it would lose the identities of the others.
  if (isPartiallyLoaded_) throw CatalogError::cannotSave("Must not save a partial SnapShot Integrity");
  if (!repository_ || !isRootScanned_) return;
  repository_->saveIntegrity(integrity_, date.value_or(std::chrono::system_clock::now()));
}

std::optional<FinderFile> FinderCatalogHelper::integrityRecord(const std::string& path, FinderFile::FileType type) {
  if (type == FinderFile::FileType::file) {
    if (auto found = prefetchedRecords_.find(path); found != prefetchedRecords_.end()) {
      auto record = std::move(found->second);
      prefetchedRecords_.erase(found);
      return record;
    }
  }
  const std::string parentPath = parentFolderOf(path);
  const FinderFile* parent = integrity_.folderAtPath(parentPath);
  auto record =
      FinderFile::fromFileSystem(path, type, parent ? std::optional<std::string>(parent->nodeUuid) : std::nullopt);
  if (!record) {
    // A file that is there but whose dates cannot be read gets no identifier; one that is gone is
    // only skipped by the caller.
    std::error_code error;
    if (fs::symlink_status(path, error).type() != fs::file_type::not_found && !error)
      TREMOLINE_KIT_LOG(platform::LogLevel::severe, "Could not compute a file identifier for file at " + path);
    return std::nullopt;
  }
  if (integritySnapshot_) {
    // A folder keeps its identity when renamed or moved (same node); a file when it is the same
    // file, or lies where the snapshot's file lay.
    const FinderFile* previous = type == FinderFile::FileType::folder ? integritySnapshot_->folderWithNodeOf(&*record)
                                                                      : integritySnapshot_->snapshotFile(&*record);
    if (!previous && type == FinderFile::FileType::folder) {
      if (const auto relative = integrity_.relativePathOf(path)) previous = integritySnapshot_->folder(*relative);
    }
    if (previous) record->uuid = previous->uuid;
  }
  return record;
}

void FinderCatalogHelper::processFolder(const std::string& path) {
  auto record = integrityRecord(path, FinderFile::FileType::folder);
  if (!record) {
    TREMOLINE_KIT_LOG(platform::LogLevel::severe, "Could not compute folder at " + path);
    return;
  }
  integrity_.addFolder(*record);
  foldersUrls_.insert(path);
  const FinderFile* parent = integrity_.folderAtPath(parentFolderOf(path));
  auto folder = std::make_shared<FinderOrganizationFolder>(
      *record, path, parent ? std::optional<std::string>(parent->uuid) : std::nullopt);
  if (!folders_.count(record->uuid)) folderOrder_.push_back(record->uuid);
  folders_[record->uuid] = folder;
}

std::optional<std::string> FinderCatalogHelper::processMediaFile(const std::string& path,
                                                                 const std::vector<std::string>& found) {
  const std::vector<std::string> sidecars = sideCarsToRead(found);
  const MediaKind kind = mediaKind(path);
  auto record = integrityRecord(path, FinderFile::FileType::file);
  if (!record) {
    TREMOLINE_KIT_LOG(platform::LogLevel::severe, "Could not compute file at " + path);
    return std::nullopt;
  }
  integrity_.addFile(*record);
  filesUrls_.insert(path);
  std::optional<FinderFile::Date> newestSidecar;
  for (const auto& sidecar : sidecars) {
    // "IMG.xmp" of a raw and JPEG pair belongs to both files but is one record of the tree.
    std::optional<FinderFile> sidecarRecord;
    const auto relative = integrity_.relativePathOf(sidecar);
    if (const FinderFile* known = relative ? integrity_.file(*relative) : nullptr) {
      sidecarRecord = *known;
    } else if ((sidecarRecord = integrityRecord(sidecar, FinderFile::FileType::file))) {
      integrity_.addFile(*sidecarRecord);
      filesUrls_.insert(sidecar);
    }
    if (sidecarRecord) {
      if (!newestSidecar || sidecarRecord->contentModificationDate > *newestSidecar) {
        newestSidecar = sidecarRecord->contentModificationDate;
      }
    }
  }
  sideCarsByMediaPath_[path] = sidecars;
  if (kind == MediaKind::image) {
    auto master = std::make_shared<FinderMasterDefinition>(*record, path,
                                                           imageTypeFromFileExtension(pathExtension(path)), sidecars);
    if (newestSidecar) master->setLastMetadataSyncDate(newestSidecar);
    if (!masters_.count(master->uuid())) masterOrder_.push_back(master->uuid());
    masters_[master->uuid()] = master;
  } else if (kind == MediaKind::video) {
    auto video = std::make_shared<FinderVideoMasterDefinition>(
        *record, path, videoTypeFromFileExtension(pathExtension(path)), sidecars);
    if (!videoMasters_.count(video->uuid())) videoOrder_.push_back(video->uuid());
    videoMasters_[video->uuid()] = video;
    auto version = std::make_shared<FinderVideoVersionDefinition>(*video);
    videoVersions_[version->uuid()] = version;
    if (const FinderFile* parent = integrity_.folderAtPath(parentFolderOf(path))) {
      if (auto folder = folders_.find(parent->uuid); folder != folders_.end())
        folder->second->addVersion(version->uuid());
    }
  }
  return record->uuid;
}

// A phone keeps a Live Photo as its still ("IMG_0001.HEIC") and, beside it under the same name, its
// motion ("IMG_0001.MOV"); a name two stills share pairs nothing. Told by the names alone, so that
// the tree's counts need no file opened: the motion counts with its still.
void FinderCatalogHelper::pairLivePhotos(const std::map<std::string, std::string>& uuidsByPath) {
  std::map<std::string, std::vector<std::string>> stillsByStem;
  for (const auto& [path, uuid] : uuidsByPath) {
    const auto type = imageTypeFromFileExtension(pathExtension(path));
    if ((type == ImageType::HEIC || type == ImageType::JPG) && masters_.count(uuid))
      stillsByStem[stemOf(path)].push_back(uuid);
  }
  for (const auto& [path, uuid] : uuidsByPath) {
    const auto type = videoTypeFromFileExtension(pathExtension(path));
    if (type != VideoType::MOV && type != VideoType::MP4) continue;
    const auto stills = stillsByStem.find(stemOf(path));
    const auto video = videoMasters_.find(uuid);
    if (stills == stillsByStem.end() || stills->second.size() != 1 || video == videoMasters_.end()) continue;
    video->second->setStillMasterUuid(stills->second.front());
  }
}

void FinderCatalogHelper::scan() {
  // One walk of the tree: folders are recorded as they are met (a folder before what it holds),
  // files are gathered by folder, so sidecars are matched with the media files beside them.
  std::map<std::string, std::vector<std::string>> filesByFolder;
  std::vector<std::string> folderOrder{rootPath_};
  RecursiveFoldersScanner scanner(rootPath_);
  std::size_t fileCount = 0;
  std::size_t folderCount = 0;
  scanner.scan(
      [&](const std::string& path, const FolderEntryValues& values) {
        ++fileCount;
        if (values.isPackage) return;
        filesByFolder[parentFolderOf(path)].push_back(path);
      },
      [&](const std::string& path, const FolderEntryValues&) {
        ++folderCount;
        processFolder(path);
        folderOrder.push_back(path);
      });
  TREMOLINE_KIT_LOG(platform::LogLevel::info, "Finished scanning the folder " + rootPath_ +
                                                  "\n   - files: " + std::to_string(fileCount) +
                                                  "\n   - folders: " + std::to_string(folderCount) + "\n");
  for (const auto& [path, why] : scanner.unreadFolders) {
    std::lock_guard lock(lossesMutex_);
    sideCarLosses_.try_emplace("unread:" + path, unreadFolderLoss(path, why));
  }
  // A link could lead out of the tree or round in a loop, so none is followed; one to a folder or
  // to a photo or video is named, as what it leads to is not read.
  for (const auto& link : scanner.links) {
    std::error_code error;
    const bool toFolder = fs::is_directory(link, error);
    const MediaKind kind = mediaKind(link);
    if (!toFolder && kind != MediaKind::image && kind != MediaKind::video) continue;
    std::lock_guard lock(lossesMutex_);
    sideCarLosses_.try_emplace(
        "link:" + link, Loss{Loss::Kind::leftOut,
                             toFolder                   ? CatalogObjectProxy::Case::folder
                             : kind == MediaKind::video ? CatalogObjectProxy::Case::videoMaster
                                                        : CatalogObjectProxy::Case::master,
                             fs::path(link).filename().string(),
                             std::string("A symbolic link, not followed: ") + (toFolder ? "the folder" : "the file") +
                                 " it leads to is not read (" + link + ")"});
  }
  prefetchRecords(filesByFolder);
  for (const auto& folder : folderOrder) {
    auto found = filesByFolder.find(folder);
    if (found == filesByFolder.end()) continue;
    std::vector<std::string> media;
    std::map<std::string, std::vector<std::string>> sidecarsByStem;
    for (const auto& path : found->second) {
      const MediaKind kind = mediaKind(path);
      if (kind == MediaKind::sidecar) {
        // "IMG.xmp" and "IMG.CR3.xmp" both belong to IMG.CR3 (and to an IMG.JPG beside it: the
        // DxO reader keeps only the files named after its own image).
        std::string key = stemOf(path);
        if (mediaKind(key) == MediaKind::image || mediaKind(key) == MediaKind::video) key = stemOf(key);
        sidecarsByStem[key].push_back(path);
      } else if (kind != MediaKind::none) {
        media.push_back(path);
      } else if (auto loss = unreadMediaFormatLoss(path)) {
        std::lock_guard lock(lossesMutex_);
        sideCarLosses_.try_emplace("format:" + path, std::move(*loss));
      }
    }
    // Lightroom and the Windows and Mac tools pair an XMP file with its image whatever the case
    // of its name (IMG_0001.JPG beside img_0001.xmp, ÉTÉ.JPG beside été.xmp), or its Unicode form
    // on a Mac, and so do PhotoLab and ON1 on those disks; the trees come from them: a sidecar whose
    // stem no file here has exactly is its image's when only the case or the form differs, unless
    // the image has one of that kind of its exact name.
    std::set<std::string> mediaStems;
    for (const auto& path : media) mediaStems.insert(stemOf(path));
    std::map<std::string, std::vector<std::string>> byFoldedStem;
    for (const auto& [stem, sidecars] : sidecarsByStem) {
      if (mediaStems.count(stem)) continue;
      for (const auto& sidecar : sidecars) byFoldedStem[nameKey(stem)].push_back(sidecar);
    }
    std::set<std::string> filed;
    std::map<std::string, std::string> uuidsByPath;
    for (const auto& path : media) {
      std::vector<std::string> candidates;
      if (auto match = sidecarsByStem.find(stemOf(path)); match != sidecarsByStem.end()) candidates = match->second;
      std::set<std::string> kinds;
      for (const auto& sidecar : candidates) kinds.insert(lowerExtension(sidecar));
      // Most folders have no sidecar of another spelling: no key is made for their files then.
      if (auto folded = byFoldedStem.empty() ? byFoldedStem.end() : byFoldedStem.find(nameKey(stemOf(path)));
          folded != byFoldedStem.end()) {
        for (const auto& sidecar : folded->second) {
          if (!kinds.count(lowerExtension(sidecar))) candidates.push_back(sidecar);
        }
      }
      std::vector<std::string> sidecars;
      if (!candidates.empty()) sidecars = sidecarsOfFile(path, candidates);
      filed.insert(sidecars.begin(), sidecars.end());
      if (auto uuid = processMediaFile(path, sidecars)) uuidsByPath[path] = std::move(*uuid);
    }
    pairLivePhotos(uuidsByPath);
    // A sidecar written for a photo here that the photo does not take is named, not dropped unsaid.
    for (const auto& [stem, sidecars] : sidecarsByStem) {
      for (const auto& sidecar : sidecars) {
        if (filed.count(sidecar)) continue;
        const auto owner = unreadSidecarOwner(sidecar, media);
        if (!owner) continue;
        std::lock_guard lock(lossesMutex_);
        sideCarLosses_.try_emplace(sidecar, Loss{Loss::Kind::leftOut, CatalogObjectProxy::Case::version,
                                                 fs::path(owner->first).filename().string(), owner->second});
      }
    }
  }
  // Sidecars of no media file are not filed.
  prefetchedRecords_.clear();
}

void FinderCatalogHelper::prefetchRecords(const std::map<std::string, std::vector<std::string>>& filesByFolder) {
  // Each file's record (a look at the disk, its dates, its place in the snapshot) is independent
  // of the others, so they are made on several threads; filing them stays in the scan's order.
  std::vector<std::string> paths;
  for (const auto& [folder, files] : filesByFolder) {
    for (const auto& path : files) {
      if (mediaKind(path) != MediaKind::none) paths.push_back(path);
    }
  }
  std::vector<std::optional<FinderFile>> records(paths.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < paths.size(); i = next++) {
      records[i] = integrityRecord(paths[i], FinderFile::FileType::file);
    }
  };
  const unsigned threads =
      std::min<unsigned>(readConcurrency(std::thread::hardware_concurrency()), static_cast<unsigned>(paths.size()));
  std::vector<std::thread> workers;
  for (unsigned i = 1; i < threads; ++i) workers.emplace_back(work);
  work();
  for (auto& worker : workers) worker.join();
  prefetchedRecords_.clear();
  for (std::size_t i = 0; i < paths.size(); ++i) prefetchedRecords_.emplace(paths[i], std::move(records[i]));
}

bool FinderCatalogHelper::loadPartially(const std::set<std::string>& masterUuids) {
  std::lock_guard lock(mutex_);
  integritySnapshot_ = repository_ ? repository_->integrity(rootPath_) : std::nullopt;
  if (!integritySnapshot_) return false;
  if (isRootScanned_) {
    // Everything is read already: the masters asked for are there or they do not exist.
    for (const auto& uuid : masterUuids) {
      if (!masters_.count(uuid) && !videoMasters_.count(uuid)) return false;
    }
    return true;
  }
  integrity_.setCatalogIntegrityUuid(integritySnapshot_->rootFolder().uuid);
  const auto& snapshot = *integritySnapshot_;
  for (const auto& record : snapshot.folders()) {
    auto path = snapshotPath(record);
    std::error_code error;
    if (!path || integrity_.folderAtPath(*path) || !fs::is_directory(*path, error)) continue;
    processFolder(*path);
  }
  std::vector<std::string> media;
  std::map<std::string, std::vector<std::string>> sidecarsByMedia;
  std::map<std::string, std::vector<std::string>> sidecarsByKey;
  for (const auto& record : snapshot.files()) {
    const bool sidecar = sideCarTypeFromExtension(lowerExtension(record.name)).has_value();
    if (!sidecar && !masterUuids.count(record.uuid)) continue;
    auto path = snapshotPath(record);
    if (!path) continue;
    if (sidecar) {
      sidecarsByKey[(fs::path(*path).parent_path() / stemOf(*path)).string()].push_back(*path);
    } else {
      media.push_back(*path);
    }
  }
  if (media.size() != masterUuids.size()) return false;
  for (const auto& path : media) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
  }
  for (const auto& path : media) {
    std::vector<std::string> sidecars;
    const fs::path p(path);
    for (const auto& key : {(p.parent_path() / stemOf(path)).string(), path}) {
      if (auto found = sidecarsByKey.find(key); found != sidecarsByKey.end()) {
        sidecars.insert(sidecars.end(), found->second.begin(), found->second.end());
      }
    }
    processMediaFile(path, sidecars);
  }
  isPartiallyLoaded_ = true;
  return true;
}

void FinderCatalogHelper::ensureLoaded() const {
  if (!isRootScanned_ && !isPartiallyLoaded_) throw CatalogError::cannotLoad("Catalog is not loaded");
}

void FinderCatalogHelper::registerVersionInFolder(const FinderMasterDefinition& master,
                                                  const std::string& versionUuid) {
  const FinderFile* parent = integrity_.folderAtPath(parentFolderOf(*master.masterPath()));
  if (!parent) return;
  folderUuidByVersionUuid_[versionUuid] = parent->uuid;
  if (auto folder = folders_.find(parent->uuid); folder != folders_.end()) folder->second->addVersion(versionUuid);
}

void FinderCatalogHelper::readMasters(const std::vector<std::shared_ptr<FinderMasterDefinition>>& list,
                                      CancellationToken cancellation) {
  std::vector<std::shared_ptr<FinderMasterDefinition>> toRead;
  for (const auto& master : list) {
    if (!readMasters_.count(master->uuid())) toRead.push_back(master);
  }
  if (toRead.empty()) return;
  const bool readMetadata = !configuration_.contains(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk);
  // The versions each master's sidecars describe are made by the thread that read the master:
  // sidecars are parsed there too, and only filing them stays in order.
  std::vector<std::optional<std::vector<std::shared_ptr<FinderVersionDefinition>>>> built(toRead.size());
  if (readMetadata) {
    std::atomic<std::size_t> next{0};
    const unsigned threads =
        std::min<unsigned>(readConcurrency(std::thread::hardware_concurrency()), static_cast<unsigned>(toRead.size()));
    const auto work = [&] {
      for (std::size_t i = next++; i < toRead.size(); i = next++) {
        if (cancellation && cancellation->isCancelled()) return;
        toRead[i]->readIOProperties(true);
        built[i] = buildVersions(*toRead[i]);
      }
    };
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < threads; ++i) workers.emplace_back(work);
    work();
    for (auto& worker : workers) worker.join();
  }
  // The enriched masters are what later listings hand out: reading them again would cost the
  // disk work and, worse, lose their metadata and capture dates.
  for (std::size_t i = 0; i < toRead.size(); ++i) {
    const auto& master = toRead[i];
    if (readMetadata && !master->hasReadProperties()) continue;  // cancelled before this one
    if (!built[i]) built[i] = buildVersions(*master);
    readMasters_.insert(master->uuid());
    if (master->fsMetadata && master->fsMetadata->keywords) {
      keywordIdsByPhoto_[master->uuid()] = keywordIds(*master->fsMetadata->keywords, peopleShown(*master->fsMetadata));
    } else {
      keywordIdsByPhoto_[master->uuid()] = {};
    }
    auto& ids = versionIdsByMaster_[master->uuid()];
    ids.clear();
    for (auto& version : *built[i]) {
      if (const auto& unread = version->unreadDate(); unread && !version->captureDate()) {
        std::lock_guard lock(lossesMutex_);
        sideCarLosses_.try_emplace(
            "date:" + version->uuid(),
            undatedLoss(CatalogObjectProxy::Case::version, master->fileNameOrName(), *unread, version->uuid()));
      }
      if (const auto skipped = skippedCaptureTimeText(*master, *version)) {
        std::lock_guard lock(lossesMutex_);
        sideCarLosses_.try_emplace("time:" + version->uuid(),
                                   skippedCaptureTimeLoss(CatalogObjectProxy::Case::version, master->fileNameOrName(),
                                                          *skipped, version->uuid()));
      }
      // What the version cannot hold of its file's or sidecar's values is named in the report.
      const auto file = master->masterPath().value_or(master->fileNameOrName());
      const auto loseValue = [&](const std::string& key, std::string text) {
        std::lock_guard lock(lossesMutex_);
        sideCarLosses_.try_emplace(key + ":" + version->uuid(),
                                   Loss{Loss::Kind::valueLost, CatalogObjectProxy::Case::version,
                                        master->fileNameOrName(), std::move(text), version->uuid()});
      };
      if (const auto rating = version->ratingBeyondScale())
        loseValue("rating", ratingBeyondScaleText(*rating, version->sideCarPath().value_or(file), "the version"));
      if (const auto& fraction = version->ratingFraction())
        loseValue("rating", "The rating " + *fraction + " of " + version->sideCarPath().value_or(file) +
                                " is no whole number of stars: the version has " + heldStarsText(version->metadata()));
      // A sidecar's colour stands for the file's; without one the file's own label is lost.
      if (const auto& label = master->unknownLabelText(); label && version->colorTag() == PhotoColorTag::clear)
        loseValue("label", unknownLabelText(*label, "the file " + file, "the version"));
      if (const auto& labels = master->labelsBeyondOne();
          !labels.empty() && version->colorTag() == photoColorTagFromLabel(labels.front()))
        loseValue("labels", labelsBeyondOneText(labels.front(), {labels.begin() + 1, labels.end()}, "file " + file));
      if (const auto& languages = master->otherLanguageTexts(); !languages.empty()) {
        std::string texts;
        for (const auto& text : languages) texts += (texts.empty() ? "the " : "; the ") + text;
        std::lock_guard lock(lossesMutex_);
        sideCarLosses_.try_emplace(
            "languages:" + master->uuid(),
            Loss{Loss::Kind::valueLost, CatalogObjectProxy::Case::version, master->fileNameOrName(),
                 texts + " of the file " + file + " (a catalog keeps one language of each text, the default one)",
                 master->uuid()});
      }
      ids.push_back(version->uuid());
      registerVersionInFolder(*master, version->uuid());
      // A DxO item or ON1 photo is tagged on its own, also with nothing.
      const auto metadata = std::dynamic_pointer_cast<const FinderFileMetadata>(version->metadata());
      if (metadata && metadata->keywords)
        keywordIdsByPhoto_[version->uuid()] = keywordIds(*metadata->keywords, peopleShown(*metadata));
      else if (version->uuid() != master->uuid())
        keywordIdsByPhoto_[version->uuid()] = {};
      versions_[version->uuid()] = std::move(version);
    }
    registerFaces(*master);
  }
}

std::vector<std::int64_t> FinderCatalogHelper::keywordIds(const std::vector<std::string>& keywordPaths,
                                                          const std::vector<std::string>& people) {
  std::vector<std::int64_t> ids;
  for (const auto& path : keywordPaths) {
    const auto pieces = keywordPathLevels(path);
    std::optional<std::int64_t> parent;
    std::string prefix;
    for (const auto& name : pieces) {
      prefix += (prefix.empty() ? "" : "|") + name;
      std::int64_t id;
      if (auto found = keywordIdByPath_.find(prefix); found != keywordIdByPath_.end()) {
        id = found->second;
      } else {
        id = static_cast<std::int64_t>(keywordIdByPath_.size()) + 1;
        keywordIdByPath_[prefix] = id;
        // Applied as such when it is the leaf, or has the leaf's name ("A|B|A"); the first record
        // of a keyword stays.
        // A person is the leaf a photo names as shown ("People|Anna" with Anna in the image).
        const bool person = name == pieces.back() && std::find(people.begin(), people.end(), name) != people.end();
        const auto uuid = platform::Digest::hexOf(platform::DigestAlgorithm::md5, "FSKeyword" + prefix);
        keywordManager_->add(CatalogKeyword(id, uuid, name, parent, name, name == pieces.back(),
                                            person ? std::optional(CatalogKeywordType::person) : std::nullopt));
        // The people of a tree are those its photos show, with or without a region.
        if (person) personNames_.emplace(uuid, name);
      }
      parent = id;
    }
    if (parent) ids.push_back(*parent);
  }
  return ids;
}

std::optional<CatalogKeyword> FinderCatalogHelper::personKeyword(const std::string& name) {
  if (name.find('|') == std::string::npos) {
    const auto ids = keywordIds({name}, {name});
    return ids.empty() ? std::nullopt : keywordManager_->keyword(ids.front());
  }
  // A region's name is a person's, not a keyword path: "AC|DC" stays one person at the top, under
  // a key and a uuid no path of the tree has.
  const std::string key = "\x1F" + name;
  auto found = keywordIdByPath_.find(key);
  if (found == keywordIdByPath_.end()) {
    const auto id = static_cast<std::int64_t>(keywordIdByPath_.size()) + 1;
    found = keywordIdByPath_.emplace(key, id).first;
    const auto uuid = platform::Digest::hexOf(platform::DigestAlgorithm::md5, "FSPerson" + name);
    keywordManager_->add(CatalogKeyword(id, uuid, name, std::nullopt, name, true, CatalogKeywordType::person));
  }
  return keywordManager_->keyword(found->second);
}

void FinderCatalogHelper::registerFaces(const FinderMasterDefinition& master) {
  auto& faces = facesByMaster_[master.uuid()];
  faces.clear();
  if (!master.fsMetadata) return;
  const auto& regions = master.fsMetadata->faceRegions;
  // The master's keywords and those of its versions (the master version shares its uuid).
  std::vector<std::vector<std::int64_t>*> tagged{&keywordIdsByPhoto_[master.uuid()]};
  for (const auto& version : versionIdsByMaster_[master.uuid()]) {
    if (version != master.uuid()) tagged.push_back(&keywordIdsByPhoto_[version]);
  }
  // A sidecar's regions are on the photo as that sidecar turns it.
  const auto orientation =
      master.fsMetadata->faceRegionsOrientation ? master.fsMetadata->faceRegionsOrientation : master.orientation();
  const auto turn = orientation ? imageTurn(*orientation) : ImageTurn{};
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const auto& region = regions[i];
    // A region's name is a person tagged on the photo, as the applications that draw regions keep it;
    // Lightroom names it by the person's own name wherever the keyword is filed ("People|Anna").
    // The one at the top of the tree first, as the name alone reads.
    // Other tools tag the person with a plain keyword of the name: that keyword is the person.
    std::optional<CatalogKeyword> keyword, plain;
    for (const auto* ids : tagged) {
      for (const auto id : *ids) {
        auto candidate = keywordManager_->keyword(id);
        if (!candidate || candidate->name != region.name) continue;
        auto& slot = candidate->type == CatalogKeywordType::person ? keyword : plain;
        if (!slot || (slot->parent && !candidate->parent)) slot = std::move(candidate);
      }
    }
    if (!keyword) keyword = std::move(plain);
    if (!keyword) keyword = personKeyword(region.name);
    if (!keyword) continue;
    if (keyword->type != CatalogKeywordType::person) {
      keywordManager_->setType(keyword->id, CatalogKeywordType::person);
      keyword->type = CatalogKeywordType::person;
    }
    for (auto* ids : tagged) {
      if (std::find(ids->begin(), ids->end(), keyword->id) == ids->end()) ids->push_back(keyword->id);
    }
    personNames_[keyword->_uuid] = keyword->name.value_or(region.name);
    faces.push_back(std::make_shared<FinderDetectedFace>(
        master.uuid(), i, keyword->_uuid, core::CGRect(region.x, region.y, region.width, region.height), turn));
  }
}

std::vector<FaceDefinitionPtr> FinderCatalogHelper::people() {
  std::lock_guard lock(mutex_);
  std::vector<FaceDefinitionPtr> people;
  for (const auto& [uuid, name] : personNames_) people.push_back(std::make_shared<FinderPerson>(uuid, name));
  return people;
}

std::vector<DetectedFacePtr> FinderCatalogHelper::detectedFaces() {
  std::lock_guard lock(mutex_);
  std::vector<DetectedFacePtr> all;
  for (const auto& uuid : masterOrder_) {
    if (auto found = facesByMaster_.find(uuid); found != facesByMaster_.end())
      all.insert(all.end(), found->second.begin(), found->second.end());
  }
  return all;
}

DetectedFacePtr FinderCatalogHelper::detectedFace(const std::string& withUuid) {
  std::lock_guard lock(mutex_);
  const auto bar = withUuid.find('|');
  if (bar == std::string::npos) return nullptr;
  const auto found = facesByMaster_.find(withUuid.substr(0, bar));
  if (found == facesByMaster_.end()) return nullptr;
  for (const auto& face : found->second) {
    if (const auto* object = dynamic_cast<const CatalogObject*>(face.get()); object && object->uuid() == withUuid)
      return face;
  }
  return nullptr;
}

std::vector<DetectedFacePtr> FinderCatalogHelper::detectedFaces(const std::string& forId) {
  std::vector<DetectedFacePtr> faces;
  for (const auto& face : detectedFaces()) {
    if (face->faceUuid() == forId) faces.push_back(face);
  }
  return faces;
}

std::vector<DetectedFacePtr> FinderCatalogHelper::detectedFaces(const MasterDefinition& inMaster) {
  std::lock_guard lock(mutex_);
  const auto found = facesByMaster_.find(inMaster.uuid());
  return found == facesByMaster_.end() ? std::vector<DetectedFacePtr>{} : found->second;
}

// The people shown, each once, as every reader names them: writers look a person up by this.
std::vector<std::string> FinderCatalogHelper::detectedFaceUuids(const MasterDefinition& inMaster) {
  std::vector<std::string> uuids;
  for (const auto& face : detectedFaces(inMaster))
    if (std::find(uuids.begin(), uuids.end(), face->faceUuid()) == uuids.end()) uuids.push_back(face->faceUuid());
  return uuids;
}

std::vector<FileVolumePtr> FinderCatalogHelper::fileVolumes() {
  auto volume = CatalogVolume::fromURL(rootPath_, true);
  if (!volume) return {};
  return {std::make_shared<FSFileVolume>(*volume)};
}

std::int64_t FinderCatalogHelper::masterCount(const FileVolume&) {
  std::lock_guard lock(mutex_);
  return static_cast<std::int64_t>(masters_.size());
}

std::shared_ptr<ON1PreviewDatabases> FinderCatalogHelper::previewDatabasesCreatingIfNeeded() {
  std::lock_guard lock(previewDatabasesMutex_);
  // Tried again while absent: ON1 may have made its store since.
  if (!on1PreviewDatabases_) on1PreviewDatabases_ = ON1PreviewDatabases::make();
  return on1PreviewDatabases_;
}

std::vector<HasReadingLosses::Loss> FinderCatalogHelper::readingLosses() const {
  std::lock_guard lock(lossesMutex_);
  std::vector<Loss> losses;
  for (const auto& [path, loss] : sideCarLosses_) losses.push_back(loss);
  return losses;
}

void FinderCatalogHelper::unLoadPreviewDatabases() {
  std::lock_guard lock(previewDatabasesMutex_);
  on1PreviewDatabases_.reset();
}

void FinderCatalogHelper::addON1Preview(FinderVersionDefinition& version) {
  auto databases = previewDatabasesCreatingIfNeeded();
  if (!databases) return;
  auto record = databases->getPreviewData(version.uuid());
  if (!record || !record->height || !record->width || record->id.empty()) return;
  // The preview's name comes from ON1's store: only a plain file name is used as one.
  if (record->id.find('/') != std::string::npos || record->id == "." || record->id == "..") return;
  const std::string path =
      (fs::path(ON1PreviewDatabases::previewFilesFolder()) / record->id.substr(0, 3) / (record->id + ".jpg")).string();
  TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[VersionPreview] largesize preview " + path);
  version.setPreview(path, static_cast<CGFloat>(*record->width), static_cast<CGFloat>(*record->height));
}

std::vector<std::shared_ptr<FinderVersionDefinition>> FinderCatalogHelper::buildVersions(
    const FinderMasterDefinition& master) {
  struct Found {
    SideCarValues values;
    SideCarType type;
    std::string path;
  };
  const std::string masterPath = *master.masterPath();
  if (!keepsVersionsOf(master)) return {};
  std::vector<Found> found;
  for (const auto& sidecar : master.sideCars()) {
    const auto type = sideCarTypeFromExtension(lowerExtension(sidecar));
    if (!type) continue;
    // What would hold the run (a huge file, a pipe) is left out and reported, the master kept.
    if (const auto refusal = sideCarRefusal(sidecar)) {
      TREMOLINE_KIT_LOG(platform::LogLevel::error, *refusal);
      std::lock_guard lock(lossesMutex_);
      sideCarLosses_.try_emplace(
          sidecar, Loss{Loss::Kind::leftOut, CatalogObjectProxy::Case::version, master.fileNameOrName(), *refusal});
      continue;
    }
    // Whether the file gave this image nothing: it may be one it cannot read.
    bool gaveNothing = false;
    if (*type == SideCarType::xmp) {
      auto values = readXMPSideCar(sidecar);
      gaveNothing = !values;
      if (values) found.push_back({std::move(*values), *type, sidecar});
    } else if (*type == SideCarType::on1) {
      auto list = readON1SideCarVersions(sidecar, masterPath);
      gaveNothing = !list || list->empty();
      if (list) {
        for (auto& values : *list) found.push_back({std::move(values), *type, sidecar});
      }
    } else if (*type == SideCarType::dxo) {
      // DxO names its file after the whole image name: another image's file is none of this one's.
      // A name that differs only in case is this image's unless a file of its exact name is beside it.
      std::string owner = masterPath;
      const std::string named = sidecar.substr(0, sidecar.size() - std::min<std::size_t>(sidecar.size(), 4));
      std::error_code error;
      if (sidecar.compare(0, masterPath.size(), masterPath) != 0 && nameKey(named) == nameKey(masterPath) &&
          (!fs::exists(named, error) || fs::equivalent(named, masterPath, error)))
        owner = named;
      gaveNothing = sidecar.compare(0, owner.size(), owner) == 0;
      if (auto list = readDxOSideCar(sidecar, owner, master.sideCars())) {
        for (auto& values : *list) {
          // An item without an identifier is no version of its own.
          if (values.versionUuid) {
            found.push_back({std::move(values), *type, sidecar});
            gaveNothing = false;
          }
        }
      }
    }
    if (gaveNothing) {
      if (const auto failure = sideCarReadFailure(*type, sidecar)) {
        TREMOLINE_KIT_LOG(platform::LogLevel::error, *failure);
        std::lock_guard lock(lossesMutex_);
        sideCarLosses_.try_emplace(
            sidecar, Loss{Loss::Kind::leftOut, CatalogObjectProxy::Case::version, master.fileNameOrName(), *failure});
      }
    }
  }
  using Option = CatalogHelperConfigurationOption::Case;
  if (found.empty()) {
    if (configuration_.contains(Option::finderExcludeVersionWithoutAppSpecificSideCar)) return {};
    return {std::make_shared<FinderVersionDefinition>(master)};
  }
  if (configuration_.contains(Option::finderExcludeXmpVersion) && found.size() >= 2) {
    std::vector<Found> kept;
    for (auto& item : found) {
      if (item.type != SideCarType::xmp) kept.push_back(item);
    }
    if (kept.empty()) {
      // Of XMP sidecars alone, the one written last stands for the image.
      const Found* newest = nullptr;
      std::optional<fs::file_time_type> newestTime;
      for (const auto& item : found) {
        std::error_code error;
        const auto time = fs::last_write_time(item.path, error);
        if (error) continue;
        if (!newestTime || time > *newestTime) {
          newestTime = time;
          newest = &item;
        }
      }
      if (!newest) return {std::make_shared<FinderVersionDefinition>(master)};
      return {std::make_shared<FinderVersionDefinition>(master, newest->values, newest->type, newest->path)};
    }
    found = std::move(kept);
  }
  // DxO PhotoLab and ON1 write the image's metadata to an XMP file beside their own settings: one
  // without develop settings is no edit of its own but the values of the version they name first.
  std::vector<Found> metadataOnly;
  if (std::any_of(found.begin(), found.end(), [](const Found& item) { return item.type != SideCarType::xmp; })) {
    std::vector<Found> kept;
    for (auto& item : found) {
      if (item.type == SideCarType::xmp && !item.values.adjustments)
        metadataOnly.push_back(std::move(item));
      else
        kept.push_back(std::move(item));
    }
    found = std::move(kept);
  }
  std::vector<std::shared_ptr<FinderVersionDefinition>> versions;
  std::set<std::string> seen;
  // What the model cannot hold of a sidecar's values is named in the run's report.
  const auto reportLosses = [&](const Found& item, const std::string& uuid) {
    const auto lose = [&](const std::string& key, std::string text) {
      std::lock_guard lock(lossesMutex_);
      sideCarLosses_.try_emplace(key, Loss{Loss::Kind::valueLost, CatalogObjectProxy::Case::version,
                                           master.fileNameOrName(), std::move(text), master.uuid()});
    };
    if (!item.values.otherLanguageTexts.empty()) {
      std::string texts;
      for (const auto& text : item.values.otherLanguageTexts) texts += (texts.empty() ? "the " : "; the ") + text;
      lose(item.path + "\nlanguages",
           texts + " of the sidecar " + item.path + " (a catalog keeps one language of each text, the default one)");
    }
    // A label of the user's own set has no colour the model holds.
    if (item.values.label && !sideCarLabelIsKnown(*item.values.label))
      lose(item.path + "\n" + uuid, unknownLabelText(*item.values.label, "the sidecar " + item.path, "the version"));
    if (!item.values.labelsBeyondOne.empty() && item.values.label)
      lose(item.path + "\nlabels",
           labelsBeyondOneText(*item.values.label, item.values.labelsBeyondOne, "sidecar " + item.path));
  };
  for (const auto& item : found) {
    auto version = std::make_shared<FinderVersionDefinition>(master, item.values, item.type, item.path);
    if (item.type == SideCarType::on1 && item.values.adjustments && item.values.versionUuid) {
      addON1Preview(*version);
    }
    if (item.type == SideCarType::dxo && item.values.adjustments && item.values.versionUuid) {
      version->assignPreviews(readDxOPreviews(item.path, *item.values.versionUuid), item.values.orientation);
    }
    // Two sidecars naming the same version give it once.
    if (!seen.insert(version->uuid()).second) continue;
    reportLosses(item, version->uuid());
    versions.push_back(std::move(version));
  }
  const bool hasMaster =
      std::any_of(versions.begin(), versions.end(), [](const auto& v) { return v->isMasterVersion(); });
  if (!hasMaster && !versions.empty()) {
    const auto now = std::chrono::system_clock::now();
    const auto dateOf = [&](const FinderVersionDefinition& version) {
      if (auto edited = version.lastEditedDate()) return *edited;
      if (auto captured = version.captureDate()) return *captured;
      return now;
    };
    std::stable_sort(versions.begin(), versions.end(),
                     [&](const auto& a, const auto& b) { return dateOf(*a) > dateOf(*b); });
    versions.front()->setIsMasterVersion(true);
  }
  if (!metadataOnly.empty()) {
    const auto ownFile = [](const auto& version) { return version->sideCarType() != SideCarType::xmp; };
    auto first = std::find_if(versions.begin(), versions.end(),
                              [&](const auto& version) { return version->isMasterVersion() && ownFile(version); });
    if (first == versions.end()) first = std::find_if(versions.begin(), versions.end(), ownFile);
    if (first != versions.end()) {
      for (const auto& item : metadataOnly) {
        (*first)->layOverMetadataSideCar(item.values, item.path);
        reportLosses(item, (*first)->uuid());
      }
    }
  }
  return versions;
}

bool FinderCatalogHelper::masterFullyLoaded() const {
  std::lock_guard lock(mutex_);
  return isRootScanned_ && readMasters_.size() == masters_.size();
}

std::vector<MasterDefinitionPtr> FinderCatalogHelper::masters(CancellationToken cancellation) {
  return masters(cancellation, std::nullopt);
}

std::vector<MasterDefinitionPtr> FinderCatalogHelper::masters(
    CancellationToken cancellation, const std::optional<std::set<std::string>>& restrictedTo) {
  std::lock_guard lock(mutex_);
  ensureLoaded();
  std::vector<std::shared_ptr<FinderMasterDefinition>> list;
  for (const auto& uuid : masterOrder_) {
    if (restrictedTo && !restrictedTo->count(uuid)) continue;
    list.push_back(masters_.at(uuid));
  }
  readMasters(list, cancellation);
  std::shared_ptr<MasterTrigger> target;
  {
    std::lock_guard targetLock(targetMutex_);
    target = target_;
  }
  if (target) {
    const double n = static_cast<double>(list.size());
    for (std::size_t k = 0; k < list.size(); ++k) target->trigger(list[k], static_cast<double>(k + 1) / n);
  }
  return {list.begin(), list.end()};
}

void FinderCatalogHelper::attachMasterTrigger(std::shared_ptr<MasterTrigger> trigger) {
  std::lock_guard lock(targetMutex_);
  target_ = std::move(trigger);
}

void FinderCatalogHelper::detachMasterTrigger() {
  std::lock_guard lock(targetMutex_);
  target_.reset();
}

std::set<std::string> FinderCatalogHelper::masterIds() {
  std::lock_guard lock(mutex_);
  ensureLoaded();
  return {masterOrder_.begin(), masterOrder_.end()};
}

MasterDefinitionPtr FinderCatalogHelper::master(const std::string& forId) {
  std::lock_guard lock(mutex_);
  ensureLoaded();
  auto found = masters_.find(forId);
  if (found == masters_.end()) return nullptr;
  readMasters({found->second}, nullptr);
  return found->second;
}

FilesSize FinderCatalogHelper::masterFilesSize() {
  std::lock_guard lock(mutex_);
  FilesSize size;
  for (const auto& [uuid, master] : masters_) {
    if (auto identity = fileIdentity(*master->masterPath())) size.referenced += identity->size;
  }
  return size;
}

std::vector<std::string> FinderCatalogHelper::masterFolders() {
  std::lock_guard lock(mutex_);
  std::set<std::string> folders;
  for (const auto& [uuid, master] : masters_) folders.insert(fs::path(*master->masterPath()).parent_path().string());
  return {folders.begin(), folders.end()};
}

std::optional<std::vector<std::string>> FinderCatalogHelper::masterFolders(const std::string& inFolder) {
  const std::string prefix = standardized(inFolder) + "/";
  std::vector<std::string> result;
  for (const auto& folder : masterFolders()) {
    if ((folder + "/").compare(0, prefix.size(), prefix) == 0) result.push_back(folder);
  }
  return result;
}

std::optional<MasterRootFolder> FinderCatalogHelper::masterRootFolder(const std::string& forMasterPath) {
  if (!integrity_.relativePathOf(forMasterPath)) return std::nullopt;
  return MasterRootFolder{rootPath_};
}

std::set<std::string> FinderCatalogHelper::versionIds() {
  masters(nullptr);
  std::lock_guard lock(mutex_);
  std::set<std::string> ids;
  for (const auto& [uuid, version] : versions_) ids.insert(uuid);
  return ids;
}

std::vector<VersionDefinitionPtr> FinderCatalogHelper::versions(CancellationToken cancellation) {
  masters(cancellation);
  std::lock_guard lock(mutex_);
  std::vector<VersionDefinitionPtr> list;
  for (const auto& uuid : masterOrder_) {
    auto ids = versionIdsByMaster_.find(uuid);
    if (ids == versionIdsByMaster_.end()) continue;
    for (const auto& id : ids->second) {
      if (auto found = versions_.find(id); found != versions_.end()) list.push_back(found->second);
    }
  }
  return list;
}

std::optional<std::vector<VersionDefinitionPtr>> FinderCatalogHelper::versions(const MasterDefinition& forMaster) {
  std::lock_guard lock(mutex_);
  ensureLoaded();
  auto found = masters_.find(forMaster.uuid());
  if (found == masters_.end()) return std::nullopt;
  readMasters({found->second}, nullptr);
  std::vector<VersionDefinitionPtr> list;
  if (auto ids = versionIdsByMaster_.find(forMaster.uuid()); ids != versionIdsByMaster_.end()) {
    for (const auto& id : ids->second) {
      if (auto version = versions_.find(id); version != versions_.end()) list.push_back(version->second);
    }
  }
  return list;
}

VersionDefinitionPtr FinderCatalogHelper::version(const std::string& forId) {
  std::lock_guard lock(mutex_);
  // The version of a file carries its master's identifier; versions of sidecars need every
  // master read to be known.
  if (!master(forId)) masters(nullptr);
  auto found = versions_.find(forId);
  return found == versions_.end() ? nullptr : found->second;
}

bool FinderCatalogHelper::hasVersion(const std::string& forId) { return version(forId) != nullptr; }

std::vector<VideoMasterDefinitionPtr> FinderCatalogHelper::videos(CancellationToken cancellation) {
  std::lock_guard lock(mutex_);
  ensureLoaded();
  std::vector<VideoMasterDefinitionPtr> list;
  const bool readMetadata = !configuration_.contains(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk);
  for (const auto& uuid : videoOrder_) {
    if (cancellation && cancellation->isCancelled()) break;
    auto video = videoMasters_.at(uuid);
    if (readMetadata && !readVideos_.count(uuid)) {
      video->readIOProperties();
      readVideos_.insert(uuid);
      // A sidecar the video's values could not be read from is named, as a photo's is.
      for (const auto& sidecar : video->sideCars()) {
        if (sideCarTypeFromExtension(lowerExtension(sidecar)) != SideCarType::xmp) continue;
        if (const auto failure = sideCarReadFailure(SideCarType::xmp, sidecar)) {
          std::lock_guard lock(lossesMutex_);
          sideCarLosses_.try_emplace(sidecar, Loss{Loss::Kind::leftOut, CatalogObjectProxy::Case::videoVersion,
                                                   video->fileName().value_or(uuid), *failure});
        }
      }
      if (const auto& unread = video->unreadDate()) {
        std::lock_guard lock(lossesMutex_);
        sideCarLosses_.try_emplace("date:" + uuid, undatedLoss(CatalogObjectProxy::Case::videoVersion,
                                                               video->fileName().value_or(uuid), *unread, uuid));
      } else if (const auto& unset = video->unsetClockTime()) {
        const auto name = video->fileName().value_or(uuid);
        std::lock_guard lock(lossesMutex_);
        sideCarLosses_.try_emplace(
            "date:" + uuid, HasReadingLosses::Loss{
                                HasReadingLosses::Loss::Kind::valueLost, CatalogObjectProxy::Case::videoVersion, name,
                                "Not carried: the time \"" + *unset + "\" in " + name +
                                    " is that of a camera clock never set, so the video has no capture date",
                                uuid});
      }
      if (const auto& skipped = video->skippedCaptureTime()) {
        std::lock_guard lock(lossesMutex_);
        sideCarLosses_.try_emplace("time:" + uuid,
                                   skippedCaptureTimeLoss(CatalogObjectProxy::Case::videoVersion,
                                                          video->fileName().value_or(uuid), *skipped, uuid));
      }
      if (const auto rating = video->ratingBeyondScale()) {
        std::lock_guard lock(lossesMutex_);
        sideCarLosses_.try_emplace(
            "rating:" + uuid,
            Loss{Loss::Kind::valueLost, CatalogObjectProxy::Case::videoVersion, video->fileName().value_or(uuid),
                 ratingBeyondScaleText(*rating, video->videoPath().value_or(uuid), "the video"), uuid});
      }
      if (const auto& fraction = video->ratingFraction()) {
        std::lock_guard lock(lossesMutex_);
        sideCarLosses_.try_emplace(
            "rating:" + uuid,
            Loss{Loss::Kind::valueLost, CatalogObjectProxy::Case::videoVersion, video->fileName().value_or(uuid),
                 "The rating " + *fraction + " of " + video->videoPath().value_or(uuid) +
                     " is no whole number of stars: the video has " + heldStarsText(video->metadata()),
                 uuid});
      }
      videoVersions_[uuid] = std::make_shared<FinderVideoVersionDefinition>(*video);
      // The keywords its sidecar names, for the video and its one version (which shares its uuid).
      if (video->fsMetadata && video->fsMetadata->keywords)
        keywordIdsByPhoto_[uuid] = keywordIds(*video->fsMetadata->keywords, peopleShown(*video->fsMetadata));
    }
    list.push_back(video);
  }
  return list;
}

std::set<std::string> FinderCatalogHelper::videoIds() {
  std::lock_guard lock(mutex_);
  ensureLoaded();
  return {videoOrder_.begin(), videoOrder_.end()};
}

VideoMasterDefinitionPtr FinderCatalogHelper::video(const std::string& forId) {
  std::lock_guard lock(mutex_);
  ensureLoaded();
  auto found = videoMasters_.find(forId);
  return found == videoMasters_.end() ? nullptr : found->second;
}

std::vector<std::string> FinderCatalogHelper::videoFolders() {
  std::lock_guard lock(mutex_);
  std::set<std::string> folders;
  for (const auto& [uuid, video] : videoMasters_) folders.insert(fs::path(*video->videoPath()).parent_path().string());
  return {folders.begin(), folders.end()};
}

std::optional<std::vector<std::string>> FinderCatalogHelper::videoFolders(const std::string& inFolder) {
  const std::string prefix = standardized(inFolder) + "/";
  std::vector<std::string> result;
  for (const auto& folder : videoFolders()) {
    if ((folder + "/").compare(0, prefix.size(), prefix) == 0) result.push_back(folder);
  }
  return result;
}

std::optional<MasterRootFolder> FinderCatalogHelper::videoRootFolder(const std::string& forVideoPath) {
  return masterRootFolder(forVideoPath);
}

std::set<std::string> FinderCatalogHelper::videoVersionIds() { return videoIds(); }

std::vector<VideoVersionDefinitionPtr> FinderCatalogHelper::videoVersions(CancellationToken cancellation) {
  videos(cancellation);
  std::lock_guard lock(mutex_);
  std::vector<VideoVersionDefinitionPtr> list;
  for (const auto& uuid : videoOrder_) list.push_back(videoVersions_.at(uuid));
  return list;
}

std::optional<std::vector<VideoVersionDefinitionPtr>> FinderCatalogHelper::videoVersions(
    const VideoMasterDefinition& forVideo) {
  std::lock_guard lock(mutex_);
  auto found = videoVersions_.find(forVideo.uuid());
  if (found == videoVersions_.end()) return std::nullopt;
  return std::vector<VideoVersionDefinitionPtr>{found->second};
}

VideoVersionDefinitionPtr FinderCatalogHelper::videoVersion(const std::string& forId) {
  std::lock_guard lock(mutex_);
  auto found = videoVersions_.find(forId);
  return found == videoVersions_.end() ? nullptr : found->second;
}

std::vector<std::string> FinderCatalogHelper::folderIds() {
  std::lock_guard lock(mutex_);
  ensureLoaded();
  return folderOrder_;
}

OrganizationFolderPtr FinderCatalogHelper::folder(const std::string& forId) {
  std::lock_guard lock(mutex_);
  auto found = folders_.find(forId);
  return found == folders_.end() ? nullptr : found->second;
}

// A folder tree has no top level of its own to tell apart: its folders answer nothing here.
std::optional<bool> FinderCatalogHelper::isRootFolder(const std::string&) { return std::nullopt; }

std::optional<bool> FinderCatalogHelper::isRootAlbum(const std::string& forId) {
  std::lock_guard lock(mutex_);
  auto found = folders_.find(forId);
  if (found == folders_.end()) return std::nullopt;
  return found->second->parentUuid() == integrity_.rootFolder().uuid;
}

std::set<std::string> FinderCatalogHelper::albumIds() {
  auto ids = folderIds();
  return {ids.begin(), ids.end()};
}

std::vector<AlbumDefinitionPtr> FinderCatalogHelper::albums() {
  std::lock_guard lock(mutex_);
  std::vector<AlbumDefinitionPtr> list;
  for (const auto& uuid : folderOrder_) list.push_back(folders_.at(uuid));
  return list;
}

AlbumDefinitionPtr FinderCatalogHelper::album(const std::string& forId) {
  std::lock_guard lock(mutex_);
  auto found = folders_.find(forId);
  return found == folders_.end() ? nullptr : found->second;
}

std::shared_ptr<KeywordManager> FinderCatalogHelper::keywordManager() { return keywordManager_; }

std::optional<std::vector<CatalogKeyword>> FinderCatalogHelper::keywords(const PhotoDefinition* forPhoto) {
  if (!forPhoto) return std::nullopt;
  std::lock_guard lock(mutex_);
  // A version of a sidecar's own (a DxO item, an ON1 photo) has its own keywords; the others are
  // their master's.
  auto found = keywordIdsByPhoto_.find(forPhoto->uuid());
  if (found == keywordIdsByPhoto_.end())
    if (auto* version = dynamic_cast<const VersionDefinition*>(forPhoto))
      found = keywordIdsByPhoto_.find(version->masterUuid());
  if (found == keywordIdsByPhoto_.end()) return std::nullopt;
  std::vector<CatalogKeyword> list;
  for (auto id : found->second) {
    if (auto keyword = keywordManager_->keyword(id)) list.push_back(*keyword);
  }
  return list;
}

void FinderCatalogHelper::setCatalogUUID(std::string uuid) {
  auto& root = integrity_.rootFolder();
  root.catalogIntegrityUuid = uuid;
  root.uuid = std::move(uuid);
}

std::optional<std::vector<VersionPreview>> FinderCatalogHelper::allPreviews(const VersionDefinition& forVersion) {
  const auto* version = dynamic_cast<const FinderVersionDefinition*>(&forVersion);
  if (!version || !version->sideCarPath()) return std::nullopt;
  std::vector<VersionPreview> previews;
  // Only ON1 renders previews of its versions; the version carries it once its store was read.
  if (version->sideCarType() == SideCarType::on1 && version->previewPath()) {
    previews.emplace_back(version->uuid(), PreviewQuality::largeSize, ImageType::JPG, version->previewWidth(),
                          version->previewHeight(), version->previewPath(), std::nullopt, std::nullopt, std::nullopt,
                          std::nullopt);
  }
  // DxO's previews are looked for again: PhotoLab may have rendered or exported since the load.
  if (version->sideCarType() == SideCarType::dxo) {
    auto dxo = readDxOPreviews(*version->sideCarPath(), version->uuid());
    previews.insert(previews.end(), dxo.begin(), dxo.end());
  }
  return previews;
}

std::optional<VersionPreview> FinderCatalogHelper::fullSizePreview(const VersionDefinition& forVersion) {
  const auto previews = allPreviews(forVersion);
  if (!previews) return std::nullopt;
  // The later of two previews of one quality wins, as in the map of all previews.
  for (auto it = previews->rbegin(); it != previews->rend(); ++it) {
    if (it->quality() == PreviewQuality::fullSize) return *it;
  }
  return std::nullopt;
}

bool FinderCatalogHelper::hasPreview(const VersionDefinition& forVersion) {
  return forVersion.fullSizePreviewPath().has_value() || forVersion.previewPath().has_value();
}

std::vector<std::string> FinderCatalogHelper::sideCars(const std::string& mediaPath) const {
  std::lock_guard lock(mutex_);
  auto found = sideCarsByMediaPath_.find(mediaPath);
  return found == sideCarsByMediaPath_.end() ? std::vector<std::string>{} : found->second;
}

std::optional<CatalogInfo> FinderCatalogHelper::getInfo() {
  // The first and last dates are the versions' capture dates: the versions are built, outside the
  // lock, when they are not yet.
  std::optional<Date> startDate, endDate;
  for (const auto& version : versions(nullptr)) {
    const auto date = version->captureDate();
    if (!date) continue;
    if (!startDate || *date < *startDate) startDate = date;
    if (!endDate || *date > *endDate) endDate = date;
  }
  std::lock_guard lock(mutex_);
  CatalogInfo info(getCatalogType(), rootPath_);
  info.startDate = startDate;
  info.endDate = endDate;
  info.catalogUUID = catalogUUID();
  CatalogPhotoCount photos;
  for (const auto& [uuid, master] : masters_) {
    if (master->isTrulyRaw()) {
      ++photos.rawMasterCount;
    } else if (master->fileFormat() == ImageType::JPG) {
      ++photos.jpegMasterCount;
    } else {
      ++photos.otherMasterCount;
    }
  }
  photos.versionCount = static_cast<std::int64_t>(masters_.size());
  info.photoCount = photos;
  CatalogVideoCount videos;
  for (const auto& [uuid, video] : videoMasters_) {
    if (video->stillMasterUuid()) continue;
    if (video->videoFormat() == VideoType::Unknown) {
      ++videos.unsupportedVideoCount;
    } else {
      ++videos.supportedVideoCount;
    }
    ++videos.versionCount;
  }
  info.videoCount = videos;
  info.albumCount = static_cast<std::int64_t>(folders_.size());
  info.volume = CatalogVolume::fromURL(rootPath_, true);
  info.databaseVersion.emplace("0");
  info.sizeOnDisk = sizeOnDiskLocked();
  return info;
}

std::uint64_t FinderCatalogHelper::sizeOnDiskLocked() const {
  // A file not read yet is measured on disk, so the summary does not depend on what was listed.
  const auto sizeOf = [](std::optional<std::uint64_t> known, const std::optional<std::string>& path) {
    if (known) return *known;
    if (!path) return std::uint64_t{0};
    auto identity = fileIdentity(*path);
    return identity ? identity->size : std::uint64_t{0};
  };
  std::uint64_t size = 0;
  for (const auto& [uuid, master] : masters_) size += sizeOf(master->fileSize(), master->masterPath());
  for (const auto& [uuid, video] : videoMasters_) size += sizeOf(video->fileSize(), video->videoPath());
  return size;
}

std::shared_ptr<CatalogSignature> FinderCatalogHelper::signature() {
  std::lock_guard lock(mutex_);
  if (!isRootScanned_) throw CatalogError(CatalogError::Case::cannotComputeSignature);
  return std::make_shared<CatalogSignature>(
      false, "Finder", std::nullopt, static_cast<int64_t>(masters_.size()), static_cast<int64_t>(masters_.size()),
      static_cast<int64_t>(videoMasters_.size()), static_cast<int64_t>(videoMasters_.size()),
      static_cast<int64_t>(folders_.size()), std::nullopt, std::nullopt, std::nullopt);
}

CatalogType FinderCatalogHelper::getCatalogType() const { return CatalogType::fileSystem(); }

std::string FinderCatalogHelper::getCatalogName() const { return fs::path(rootPath_).filename().string(); }

}  // namespace tremoline::kit
