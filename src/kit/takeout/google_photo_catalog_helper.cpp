/*
 * Serves a Google Photos takeout folder as a catalog of photos, videos, edited copies, albums,
 * projects and keywords, looked up by id. load() has content_ scan the folder and builds the
 * definition objects from it; until then the lookups find nothing. The files' own metadata is read
 * lazily: handing out a master or video passes through readMaster or readVideo, which also adds
 * the file's keywords to content_. Methods that need those keywords or values therefore ask for
 * the masters first. One mutex guards the loaded state, and it must be recursive, as public
 * methods call each other while holding it.
 */
#include "kit/takeout/google_photo_catalog_helper.h"

#include <cmath>
#include <filesystem>

#include "kit/model/catalog_volume.h"
#include "kit/reader/catalog_info.h"
#include "kit/reader/catalog_recognition.h"
#include "kit/reader/catalog_signature.h"
#include "kit/reader/skipped_capture_times.h"
#include "kit/sidecars/finder_file_metadata.h"

namespace tremoline::kit {

namespace {

namespace fs = std::filesystem;

// The added slash keeps siblings apart: "/x/Takeout 2/a.jpg" is not below "/x/Takeout". A folder
// given without a closing slash is not below itself, and an empty folder name has every path below
// it.
bool isBelow(const std::string& path, const std::string& folder) {
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  return path.compare(0, prefix.size(), prefix) == 0;
}

bool startsWithTakeout(const std::string& name) {
  // Ignores case, so "Takeout 2" and "takeout-20231104T101010Z-001" both pass.
  if (name.size() < 7) return false;
  std::string head = name.substr(0, 7);
  // tolower is undefined for negative values other than EOF, which a plain char may hold for
  // non-ASCII bytes; hence the cast through unsigned char.
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return head == "takeout";
}

// What the archives of one export share in their folder names: "takeout-20231104T101010Z" of
// "takeout-20231104T101010Z-001"; "Takeout" of "Takeout" and "Takeout 2" as macOS names them.
std::string exportOfArchive(const std::string& name) {
  if (name == "Takeout" || name.rfind("Takeout ", 0) == 0) return "Takeout";
  // Without a hyphen rfind gives npos, and the whole name stands for the export.
  return name.substr(0, name.rfind('-'));
}

// The other archives of the split takeout whose photos folder is `given`, by folder name.
std::vector<std::string> otherArchivesOf(const fs::path& given) {
  // Chosen through a link, the archive is where the link points: its name and its siblings are there.
  std::error_code error;
  auto root = fs::canonical(given, error);
  if (error) root = given;
  fs::path archive;
  // The outer folder must be tried first. In "takeout-20231104T101010Z-001/Takeout/Google Photos"
  // the parent "Takeout" would pass the second test too, but the other archives lie beside the
  // dated folder. In "Downloads/Takeout 2/Google Photos" the parent is the archive. Other layouts
  // give no siblings.
  if (root.parent_path().filename() == "Takeout" && startsWithTakeout(root.parent_path().parent_path().filename()))
    archive = root.parent_path().parent_path();
  else if (startsWithTakeout(root.parent_path().filename()))
    archive = root.parent_path();
  else
    return {};
  const std::string name = archive.filename().string();
  std::vector<std::string> others;
  // From the archives found in the same parent folder, this one and those of another export, such
  // as one with another time stamp, are left out.
  for (const auto& sibling : detectGooglePhotosTakeout(archive.parent_path().string()).splitArchives)
    if (sibling != name && exportOfArchive(sibling) == exportOfArchive(name)) others.push_back(sibling);
  return others;
}

// Takeouts write 0/0 for no position.
bool isPlace(const std::optional<GooglePhotoModels::Geo>& geo) {
  // Both coordinates must be exactly zero to be refused, so a point on the equator such as 0/6.5
  // stays a place. A missing coordinate makes it none.
  return geo && geo->latitude && geo->longitude && !(*geo->latitude == 0.0 && *geo->longitude == 0.0);
}

// Within about a metre: "geoData" repeats the camera's place when nobody changed it.
bool samePlace(const GooglePhotoModels::Geo& a, const GooglePhotoModels::Geo& b) {
  // Both arguments must have passed isPlace, as the coordinates are dereferenced unchecked.
  // 0.00001 degree of latitude is about 1.1 m; towards the poles the same step in longitude covers
  // less ground.
  return std::fabs(*a.latitude - *b.latitude) < 1e-5 && std::fabs(*a.longitude - *b.longitude) < 1e-5;
}

// The people a file's own XMP shows, which name its person keywords.
std::vector<std::string> peopleShown(const FinderFileMetadata& metadata) {
  if (!metadata.iptc || !metadata.iptc->extended.peopleShown) return {};
  return *metadata.iptc->extended.peopleShown;
}

// isBelow does not match the folder itself, hence the separate comparison. The order of `folders`
// is kept.
std::vector<std::string> foldersIn(const std::vector<std::string>& folders, const std::string& inFolder) {
  std::vector<std::string> result;
  for (const auto& folder : folders)
    if (folder == inFolder || isBelow(folder, inFolder)) result.push_back(folder);
  return result;
}

}  // namespace

// Gives null when the path is no folder or cannot be examined. The helper comes back empty: the
// caller has to call load() before asking for content.
std::shared_ptr<GooglePhotoCatalogHelper> GooglePhotoCatalogHelper::make(
    const std::string& path, const CatalogHelperConfiguration& configuration) {
  std::error_code error;
  if (!fs::is_directory(path, error)) return nullptr;
  // Makes the path independent of the working directory and drops "." and ".." without resolving
  // links. Closing slashes go too, as getCatalogName() takes the last part of this path, which
  // would be empty after a slash; "/" alone is kept.
  const auto absolute = fs::absolute(path, error).lexically_normal();
  std::string root = absolute.string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return std::make_shared<GooglePhotoCatalogHelper>(root, configuration);
}

// content_ is built from the member rootPath_, since the parameter has been moved from by then;
// rootPath_ must therefore stay declared before content_, as members are initialised in order of
// declaration.
GooglePhotoCatalogHelper::GooglePhotoCatalogHelper(std::string rootPath, CatalogHelperConfiguration configuration)
    : rootPath_(std::move(rootPath)), configuration_(std::move(configuration)), content_(rootPath_) {}

// Builds masters before edited copies and videos before edited videos, because each copy is
// attached to an original found in the maps filled just before. The hint is ignored, and the
// result is true even when files failed; those are told by loadFailures() and readingLosses().
bool GooglePhotoCatalogHelper::load(CatalogLoadingHint) {
  std::lock_guard lock(mutex_);
  content_.load();
  // A second load makes new definitions, which read their files again when handed out.
  readMasters_.clear();
  // The cached totals belong to the earlier content.
  summary_.reset();
  for (const auto& [key, media] : content_.images) {
    auto master = std::make_shared<GooglePhotoMasterDefinition>(media);
    masters_[key] = master;
    // A photo's version shares the key of its master, so one id finds both.
    versions_[key] = std::make_shared<GooglePhotoVersionDefinition>(master);
  }
  // Emptied because the loop appends: a second load would otherwise list each edited copy twice.
  editedKeysByMaster_.clear();
  for (const auto& [key, media] : content_.editedImages) {
    // Each entry of editedImages must name its original, as editedCopyOf is dereferenced
    // unchecked. A copy whose original is not among the masters gets no version.
    const auto original = masters_.find(*media.editedCopyOf);
    if (original == masters_.end()) continue;
    editedVersions_[key] = std::make_shared<GooglePhotoEditedVersionDefinition>(original->second, media);
    editedKeysByMaster_[original->first].push_back(key);
  }
  for (const auto& [key, media] : content_.videos) {
    auto video = std::make_shared<GooglePhotoVideoMasterDefinition>(media);
    // The moving part of a photo is given the metadata of its still, when that still was found
    // among the images.
    if (media.stillKey)
      if (const auto still = content_.images.find(*media.stillKey); still != content_.images.end())
        video->setStillMetadata(still->second.gMetadata);
    videoMasters_[key] = video;
    videoVersions_[key] = std::make_shared<GooglePhotoVideoVersionDefinition>(video);
  }
  editedKeysByVideo_.clear();
  for (const auto& [key, media] : content_.editedVideos) {
    // Unlike edited photos, an edited video is attached to the original's version, not to its
    // master, so videoVersions_ must be filled by now.
    const auto original = videoVersions_.find(*media.editedCopyOf);
    if (original == videoVersions_.end()) continue;
    editedVideoVersions_[key] = std::make_shared<GooglePhotoEditedVideoVersionDefinition>(original->second, media);
    editedKeysByVideo_[original->first].push_back(key);
  }
  for (const auto& [uuid, album] : content_.albums) albums_[uuid] = std::make_shared<GooglePhotoAlbum>(album);
  for (const auto& [uuid, project] : content_.projects)
    projects_[uuid] = std::make_shared<GooglePhotoProjectDefinition>(project);
  // Looks at the folders around the archive as they are on disk now; readingLosses() reports the
  // names found here.
  otherArchives_ = otherArchivesOf(rootPath_);
  loaded_ = true;
  return true;
}

std::vector<std::string> GooglePhotoCatalogHelper::loadFailures() const {
  std::lock_guard lock(mutex_);
  return content_.failures;
}

// Turns what load() noted and what the files' own metadata showed into messages for the user. It
// calls neither readMaster nor readVideo, so the losses drawn from a file's own metadata depend on
// its master or video having been handed out before.
std::vector<HasReadingLosses::Loss> GooglePhotoCatalogHelper::readingLosses() const {
  std::lock_guard lock(mutex_);
  std::vector<Loss> losses;
  for (const auto& [path, message] : content_.refusedMedia) {
    losses.push_back(
        {Loss::Kind::leftOut, CatalogObjectProxy::Case::master, fs::path(path).filename().string(), message});
  }
  for (const auto& path : content_.unreadFiles)
    losses.push_back({Loss::Kind::leftOut, CatalogObjectProxy::Case::master, fs::path(path).filename().string(),
                      "Not a photo or video of a kind the conversion reads: " + path});
  // Named by the title where the metadata file gives one, else by the name of the metadata file.
  for (const auto& [path, title] : content_.metadataWithoutPhoto)
    losses.push_back({Loss::Kind::leftOut, CatalogObjectProxy::Case::master,
                      title.empty() ? fs::path(path).filename().string() : title,
                      "No file of the takeout answers to the metadata file " + path +
                          " (Google left its photo out of the export, or gave it another name): its time, place, "
                          "description and people are not converted"});
  // A metadata file that cannot be read loses the photo's dates, places and descriptions.
  for (const auto& failure : content_.failures) {
    // A failure is text alone, with no photo's id, so it is filed under the catalog's name.
    losses.push_back({Loss::Kind::leftOut, CatalogObjectProxy::Case::library, getCatalogName(), failure});
  }
  for (const auto& [path, why] : content_.unreadFolders) losses.push_back(unreadFolderLoss(path, why));
  // A member of the wrong type loses what it held (a date, a place) while the file's others are read.
  for (const auto& dropped : content_.droppedMembers) {
    losses.push_back({Loss::Kind::valueLost, CatalogObjectProxy::Case::library, getCatalogName(), dropped});
  }
  // The model's albums have no description, as no destination's albums hold one.
  for (const auto& [uuid, album] : content_.albums) {
    if (album.metadata && album.metadata->description && !album.metadata->description->empty())
      losses.push_back({Loss::Kind::valueLost, CatalogObjectProxy::Case::album, album.name,
                        "Not carried: album descriptions \xE2\x80\x94 no destination holds an album's description"});
    if (album.metadata &&
        ((album.metadata->location && !album.metadata->location->empty()) || isPlace(album.metadata->geoData)))
      losses.push_back({Loss::Kind::valueLost, CatalogObjectProxy::Case::album, album.name,
                        "Not carried: album places \xE2\x80\x94 no destination holds an album's location"});
    if (album.metadata && album.metadata->enrichmentCount > 0)
      losses.push_back({Loss::Kind::valueLost, CatalogObjectProxy::Case::album, album.name,
                        "Not carried: album text and place blocks added in Google Photos \xE2\x80\x94 no "
                        "destination's albums hold them"});
  }
  // Google keeps deleted photos a while and exports them with the others; no destination has a bin.
  for (const auto* media : {&content_.images, &content_.videos, &content_.editedImages, &content_.editedVideos})
    for (const auto& [key, file] : *media) {
      // An absent flag counts as false. The photo's key goes along with the loss. The checks in
      // this loop are independent, so one file can yield several entries.
      if (file.gMetadata && file.gMetadata->trashed.value_or(false))
        losses.push_back({Loss::Kind::valueLost, CatalogObjectProxy::Case::master, file.url.filename().string(),
                          "Deleted in Google Photos (in its trash): converted as an ordinary photo", key});
      // The camera's place wins (see the master definition); another one set in Google Photos is dropped.
      if (file.gMetadata && isPlace(file.gMetadata->geoDataExif) && isPlace(file.gMetadata->geoData) &&
          !samePlace(*file.gMetadata->geoDataExif, *file.gMetadata->geoData))
        losses.push_back({Loss::Kind::valueLost, CatalogObjectProxy::Case::master, file.url.filename().string(),
                          "Not carried: a place set in Google Photos that differs from the one the camera recorded "
                          "\xE2\x80\x94 the camera's is kept",
                          key});
      // The model has no archived state: the photo converts as any other.
      if (file.gMetadata && file.gMetadata->archived.value_or(false))
        losses.push_back({Loss::Kind::valueLost, CatalogObjectProxy::Case::master, file.url.filename().string(),
                          "Archived in Google Photos (hidden from its photo view): converted as an ordinary photo",
                          key});
    }
  // A fraction the file's own XMP gives as the rating is held as the nearest stars.
  const auto fractionLoss = [&](const FinderFileMetadata* metadata, CatalogObjectProxy::Case object,
                                const std::string& name, const std::string& uuid) {
    if (!metadata || !metadata->ratingFraction_) return;
    // The stars can be absent, which reads "no stars"; 1 gives "1 star" and 3 gives "3 stars".
    const auto stars = metadata->starRating();
    losses.push_back({Loss::Kind::valueLost, object, name,
                      "The rating " + *metadata->ratingFraction_ + " of " + name +
                          " is no whole number of stars: it has " +
                          (stars ? std::to_string(*stars) + (*stars == 1 ? " star" : " stars") : "no stars"),
                      uuid});
  };
  // Walks the masters, not the versions: an edited copy carries its original's metadata and would
  // repeat the same loss.
  for (const auto& [key, master] : masters_)
    fractionLoss(master->fsMetadata().get(), CatalogObjectProxy::Case::master, master->fileName().value_or(key), key);
  for (const auto& [key, video] : videoMasters_)
    fractionLoss(video->fsMetadata().get(), CatalogObjectProxy::Case::videoVersion, video->fileName().value_or(key),
                 key);
  const auto beyondScaleLoss = [&](std::optional<int> rating, CatalogObjectProxy::Case object, const std::string& name,
                                   const std::string& uuid) {
    if (!rating) return;
    losses.push_back({Loss::Kind::valueLost, object, name, ratingBeyondScaleText(*rating, name, "it"), uuid});
  };
  const auto unknownLabelLoss = [&](const std::optional<std::string>& label, CatalogObjectProxy::Case object,
                                    const std::string& name, const std::string& uuid) {
    if (!label) return;
    losses.push_back({Loss::Kind::valueLost, object, name, unknownLabelText(*label, name, "it"), uuid});
  };
  // A camera place the file holds, where the takeout names none, stands too.
  for (const auto& [key, master] : masters_)
    if (const auto& metadata = master->fsMetadata(); metadata && metadata->placeSetAside)
      losses.push_back({Loss::Kind::valueLost, CatalogObjectProxy::Case::master, master->fileName().value_or(key),
                        "Not carried: a place set in Google Photos that differs from the one the camera recorded "
                        "\xE2\x80\x94 the camera's is kept",
                        key});
  // The reader keeps a takeout's people as keywords, without the places of their faces.
  for (const auto& [key, master] : masters_)
    if (const auto& metadata = master->fsMetadata(); metadata && !metadata->faceRegions.empty()) {
      const auto name = master->fileName().value_or(key);
      // One region reads as "the face region", three as "the 3 face regions".
      const auto count = metadata->faceRegions.size();
      losses.push_back({Loss::Kind::valueLost, CatalogObjectProxy::Case::master, name,
                        "Not carried: the " +
                            (count == 1 ? std::string("face region") : std::to_string(count) + " face regions") +
                            " of the file's own XMP in " + name +
                            "; the people it names are kept only where the photo carries them as keywords",
                        key});
    }
  for (const auto& [key, master] : masters_) {
    beyondScaleLoss(master->ratingBeyondScale(), CatalogObjectProxy::Case::master, master->fileName().value_or(key),
                    key);
    unknownLabelLoss(master->unknownLabelText(), CatalogObjectProxy::Case::master, master->fileName().value_or(key),
                     key);
    // The first label is handed over apart from the others, which make up the second argument. The
    // test for an empty list must stay, since front() is undefined on one.
    if (const auto& labels = master->labelsBeyondOne(); !labels.empty()) {
      const auto name = master->fileName().value_or(key);
      losses.push_back({Loss::Kind::valueLost, CatalogObjectProxy::Case::master, name,
                        labelsBeyondOneText(labels.front(), {labels.begin() + 1, labels.end()}, "file " + name), key});
    }
  }
  for (const auto& [key, video] : videoMasters_) {
    beyondScaleLoss(video->ratingBeyondScale(), CatalogObjectProxy::Case::videoVersion, video->fileName().value_or(key),
                    key);
    unknownLabelLoss(video->unknownLabelText(), CatalogObjectProxy::Case::videoVersion, video->fileName().value_or(key),
                     key);
  }
  // A wall clock this machine's zone skips arrives an hour later.
  for (const auto& [key, master] : masters_)
    if (const auto recorded = master->skippedCaptureTime())
      losses.push_back(
          skippedCaptureTimeLoss(CatalogObjectProxy::Case::master, master->fileName().value_or(key), *recorded, key));
  for (const auto& [key, video] : videoMasters_)
    if (const auto recorded = video->skippedCaptureTime())
      losses.push_back(skippedCaptureTimeLoss(CatalogObjectProxy::Case::videoVersion, video->fileName().value_or(key),
                                              *recorded, key));
  for (const auto& [key, video] : videoMasters_)
    if (const auto unset = video->unsetClockTime())
      losses.push_back({Loss::Kind::valueLost, CatalogObjectProxy::Case::videoVersion, *video->fileName(),
                        "Not carried: the time \"" + *unset + "\" in " + *video->fileName() +
                            " is that of a camera clock never set, so the video has no capture date",
                        key});
  // Each archive of a split takeout holds only some of its photos.
  if (!otherArchives_.empty()) {
    // Archives named A and B give "A", "B": each name is quoted, and the comma is set before each
    // but the first.
    std::string names;
    for (const auto& name : otherArchives_) names += (names.empty() ? "\"" : ", \"") + name + "\"";
    losses.push_back({Loss::Kind::leftOut, CatalogObjectProxy::Case::library, getCatalogName(),
                      "One archive of a split takeout was read: the photos of the archives " + names +
                          " beside it are not in this conversion; extract every archive into one folder and "
                          "convert that"});
  }
  return losses;
}

// Takes no lock, as it reads only rootPath_, which the constructor sets. For "/data/Google Photos"
// the name is "Google Photos".
std::string GooglePhotoCatalogHelper::getCatalogName() const { return fs::path(rootPath_).filename().string(); }

std::optional<TakeoutContainer> GooglePhotoCatalogHelper::projectsRoot() const {
  std::lock_guard lock(mutex_);
  return content_.projectsRoot;
}

// The file's own metadata is read once, when a master is first handed out.
void GooglePhotoCatalogHelper::readMaster(GooglePhotoMasterDefinition& master) {
  // The caller holds mutex_. The mark is set before anything is read, so a master counts as done
  // even when the configuration skips reading, and the keywords below are added once per load.
  if (!readMasters_.insert(master.uuid()).second) return;
  // With this option none of the file's own keywords reach content_ either.
  if (configuration_.contains(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)) return;
  master.readIOProperties(
      configuration_.contains(CatalogHelperConfigurationOption::Case::restrictMetadataFromDiskToGeometry));
  // The file's own keywords tag its version and the edited copies, which carry its metadata.
  if (const auto& metadata = master.fsMetadata(); metadata && metadata->keywords) {
    const auto people = peopleShown(*metadata);
    content_.addFileKeywords(master.uuid(), *metadata->keywords, people);
    if (const auto edited = editedKeysByMaster_.find(master.uuid()); edited != editedKeysByMaster_.end())
      for (const auto& key : edited->second) content_.addFileKeywords(key, *metadata->keywords, people);
  }
}

void GooglePhotoCatalogHelper::readVideo(GooglePhotoVideoMasterDefinition& video) {
  // Photos and videos share readMasters_; the prefix keeps a video from being taken for read when
  // a photo has the same id.
  if (!readMasters_.insert("video:" + video.uuid()).second) return;
  if (configuration_.contains(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)) return;
  // The option that restricts photos to their geometry is not consulted for videos.
  video.readIOProperties();
  if (const auto& metadata = video.fsMetadata(); metadata && metadata->keywords) {
    const auto people = peopleShown(*metadata);
    content_.addFileKeywords(video.uuid(), *metadata->keywords, people);
    if (const auto edited = editedKeysByVideo_.find(video.uuid()); edited != editedKeysByVideo_.end())
      for (const auto& key : edited->second) content_.addFileKeywords(key, *metadata->keywords, people);
  }
}

// Goes through each master and video first, as the files' own keywords enter content_ only when a
// file is read. The first call after a load can take long, and with null tokens it cannot be
// cancelled. The manager returned is shared, not copied.
std::shared_ptr<KeywordManager> GooglePhotoCatalogHelper::keywordManager() {
  std::lock_guard lock(mutex_);
  masters(nullptr);
  videos(nullptr);
  return content_.keywordManager;
}

// Writers ask for the summary again and again while they convert: what the load found is summed up
// once per load; the volume is looked up each time, as it may go offline.
const CatalogInfo& GooglePhotoCatalogHelper::summary() {
  // The caller must hold mutex_, and the reference is good until the next load() resets summary_.
  if (summary_) return *summary_;
  CatalogInfo info(getCatalogType(), rootPath_);
  // The same fixed text as in signature(); no database version is read from a takeout.
  info.databaseVersion = "0";
  info.photoCount = content_.photoCount();
  info.videoCount = content_.videoCount();
  info.albumCount = static_cast<std::int64_t>(content_.albums.size());
  info.startDate = content_.earliestPhotoTakenDate();
  info.endDate = content_.latestPhotoTakenDate();
  // Adds up photos, videos and the edited copies of both; a file whose size is unknown counts as 0
  // bytes.
  std::uint64_t size = 0;
  for (const auto& [key, media] : content_.images) size += media.fileSize.value_or(0);
  for (const auto& [key, media] : content_.videos) size += media.fileSize.value_or(0);
  for (const auto& [key, media] : content_.editedImages) size += media.fileSize.value_or(0);
  for (const auto& [key, media] : content_.editedVideos) size += media.fileSize.value_or(0);
  info.sizeOnDisk = size;
  // The assignment yields the optional itself, so the returned reference points at the stored
  // summary, not at the local one.
  return *(summary_ = std::move(info));
}

std::optional<CatalogInfo> GooglePhotoCatalogHelper::getInfo() {
  std::lock_guard lock(mutex_);
  // A copy, so that the volume looked up now stays out of the cached summary.
  CatalogInfo info = summary();
  info.volume = CatalogVolume::fromURL(rootPath_, true);
  return info;
}

std::shared_ptr<CatalogSignature> GooglePhotoCatalogHelper::signature() {
  std::lock_guard lock(mutex_);
  // Counts come from the maps, dates from the summary. 100 photos of which 5 have one edited copy
  // make 100 masters and 105 versions.
  const auto& info = summary();
  return std::make_shared<CatalogSignature>(
      false, "FileSystem", std::string("0"), static_cast<int64_t>(masters_.size()),
      static_cast<int64_t>(versions_.size() + editedVersions_.size()), static_cast<int64_t>(videoMasters_.size()),
      static_cast<int64_t>(videoVersions_.size() + editedVideoVersions_.size()), static_cast<int64_t>(albums_.size()),
      std::nullopt, info.startDate,
      info.endDate);
}

std::vector<std::string> GooglePhotoCatalogHelper::masterFolders() {
  std::lock_guard lock(mutex_);
  // The set drops repeats and sorts: 300 photos in one folder give that folder once.
  std::set<std::string> folders;
  for (const auto& [key, master] : masters_) folders.insert(fs::path(*master->masterPath()).parent_path().string());
  return {folders.begin(), folders.end()};
}

std::optional<std::vector<std::string>> GooglePhotoCatalogHelper::masterFolders(const std::string& inFolder) {
  // The lock is held only inside masterFolders(); the filter works on the returned copy. The
  // result always holds a list, and a folder unknown to the takeout gives an empty one.
  return foldersIn(masterFolders(), inFolder);
}

std::optional<MasterRootFolder> GooglePhotoCatalogHelper::masterRootFolder(const std::string& forMasterPath) {
  // There is one root, the takeout's own folder; a path outside it has none.
  if (!isBelow(forMasterPath, rootPath_)) return std::nullopt;
  return MasterRootFolder{rootPath_};
}

std::set<std::string> GooglePhotoCatalogHelper::masterIds() {
  std::lock_guard lock(mutex_);
  std::set<std::string> ids;
  for (const auto& [key, master] : masters_) ids.insert(key);
  return ids;
}

std::vector<MasterDefinitionPtr> GooglePhotoCatalogHelper::masters(CancellationToken cancellation) {
  std::lock_guard lock(mutex_);
  std::vector<MasterDefinitionPtr> list;
  for (const auto& [key, master] : masters_) {
    // Asked before each file, as reading is the slow part. On cancelling, the masters read so far
    // are returned, and a later call reads just those still unread.
    if (cancellation && cancellation->isCancelled()) break;
    readMaster(*master);
    list.push_back(master);
  }
  return list;
}

FilesSize GooglePhotoCatalogHelper::masterFilesSize() {
  std::lock_guard lock(mutex_);
  FilesSize size;
  // Counts the original photos alone, all as referenced; edited copies and videos are left out, so
  // the figure can be smaller than sizeOnDisk of the summary.
  for (const auto& [key, media] : content_.images) size.referenced += media.fileSize.value_or(0);
  return size;
}

// Handing out a master reads its file first. Other methods here rely on that: they call this for
// the reading and ignore the result or just test it for null.
MasterDefinitionPtr GooglePhotoCatalogHelper::master(const std::string& forId) {
  std::lock_guard lock(mutex_);
  auto found = masters_.find(forId);
  if (found == masters_.end()) return nullptr;
  readMaster(*found->second);
  return found->second;
}

std::set<std::string> GooglePhotoCatalogHelper::versionIds() {
  std::lock_guard lock(mutex_);
  std::set<std::string> ids;
  for (const auto& [key, version] : versions_) ids.insert(key);
  for (const auto& [key, version] : editedVersions_) ids.insert(key);
  return ids;
}

std::vector<VersionDefinitionPtr> GooglePhotoCatalogHelper::versions(CancellationToken cancellation) {
  std::lock_guard lock(mutex_);
  // Versions carry what their masters read from the files.
  masters(cancellation);
  // Cancelling cuts the reading short, not this list: versions are listed even where their master
  // is still unread.
  std::vector<VersionDefinitionPtr> list;
  for (const auto& [key, version] : versions_) list.push_back(version);
  for (const auto& [key, version] : editedVersions_) list.push_back(version);
  return list;
}

std::optional<std::vector<VersionDefinitionPtr>> GooglePhotoCatalogHelper::versions(const MasterDefinition& forMaster) {
  std::lock_guard lock(mutex_);
  // Reads the file and tests the id in one call; an unknown master gives no list rather than an
  // empty one.
  if (!master(forMaster.uuid())) return std::nullopt;
  auto found = versions_.find(forMaster.uuid());
  if (found == versions_.end()) return std::nullopt;
  // The unedited version comes first, then the edited copies. at() finds each key because load()
  // fills editedVersions_ and editedKeysByMaster_ together.
  std::vector<VersionDefinitionPtr> list{found->second};
  if (const auto edited = editedKeysByMaster_.find(forMaster.uuid()); edited != editedKeysByMaster_.end())
    for (const auto& key : edited->second) list.push_back(editedVersions_.at(key));
  return list;
}

VersionDefinitionPtr GooglePhotoCatalogHelper::version(const std::string& forId) {
  std::lock_guard lock(mutex_);
  // An edited copy has an id of its own, under which no master needs to exist, so it is looked for
  // first. Its original is read instead, as that file's metadata and keywords serve the copy.
  if (const auto edited = editedVersions_.find(forId); edited != editedVersions_.end()) {
    master(edited->second->masterUuid());
    return edited->second;
  }
  if (!master(forId)) return nullptr;
  auto found = versions_.find(forId);
  return found == versions_.end() ? nullptr : found->second;
}

bool GooglePhotoCatalogHelper::hasVersion(const std::string& forId) {
  std::lock_guard lock(mutex_);
  // Tests the id without reading a file, unlike version().
  return versions_.count(forId) > 0 || editedVersions_.count(forId) > 0;
}

std::vector<VideoMasterDefinitionPtr> GooglePhotoCatalogHelper::videos(CancellationToken cancellation) {
  std::lock_guard lock(mutex_);
  std::vector<VideoMasterDefinitionPtr> list;
  for (const auto& [key, video] : videoMasters_) {
    if (cancellation && cancellation->isCancelled()) break;
    readVideo(*video);
    list.push_back(video);
  }
  return list;
}

std::set<std::string> GooglePhotoCatalogHelper::videoIds() {
  std::lock_guard lock(mutex_);
  std::set<std::string> ids;
  for (const auto& [key, video] : videoMasters_) ids.insert(key);
  return ids;
}

VideoMasterDefinitionPtr GooglePhotoCatalogHelper::video(const std::string& forId) {
  std::lock_guard lock(mutex_);
  auto found = videoMasters_.find(forId);
  if (found == videoMasters_.end()) return nullptr;
  readVideo(*found->second);
  return found->second;
}

std::vector<std::string> GooglePhotoCatalogHelper::videoFolders() {
  std::lock_guard lock(mutex_);
  std::set<std::string> folders;
  // Takes the folders of the video masters; an edited video in another folder does not add that
  // folder.
  for (const auto& [key, video] : videoMasters_) folders.insert(fs::path(*video->masterPath()).parent_path().string());
  return {folders.begin(), folders.end()};
}

std::optional<std::vector<std::string>> GooglePhotoCatalogHelper::videoFolders(const std::string& inFolder) {
  return foldersIn(videoFolders(), inFolder);
}

std::optional<MasterRootFolder> GooglePhotoCatalogHelper::videoRootFolder(const std::string& forVideoPath) {
  return masterRootFolder(forVideoPath);
}

std::set<std::string> GooglePhotoCatalogHelper::videoVersionIds() {
  std::lock_guard lock(mutex_);
  std::set<std::string> ids;
  for (const auto& [key, version] : videoVersions_) ids.insert(key);
  for (const auto& [key, version] : editedVideoVersions_) ids.insert(key);
  return ids;
}

std::vector<VideoVersionDefinitionPtr> GooglePhotoCatalogHelper::videoVersions(CancellationToken cancellation) {
  std::lock_guard lock(mutex_);
  // Called for the reading alone; its list is dropped.
  videos(cancellation);
  std::vector<VideoVersionDefinitionPtr> list;
  for (const auto& [key, version] : videoVersions_) list.push_back(version);
  for (const auto& [key, version] : editedVideoVersions_) list.push_back(version);
  return list;
}

std::optional<std::vector<VideoVersionDefinitionPtr>> GooglePhotoCatalogHelper::videoVersions(
    const VideoMasterDefinition& forVideo) {
  std::lock_guard lock(mutex_);
  if (!video(forVideo.uuid())) return std::nullopt;
  auto found = videoVersions_.find(forVideo.uuid());
  if (found == videoVersions_.end()) return std::nullopt;
  // The original's version comes first, then its edited copies, whose keys load() entered in both
  // maps.
  std::vector<VideoVersionDefinitionPtr> list{found->second};
  if (const auto edited = editedKeysByVideo_.find(forVideo.uuid()); edited != editedKeysByVideo_.end())
    for (const auto& key : edited->second) list.push_back(editedVideoVersions_.at(key));
  return list;
}

VideoVersionDefinitionPtr GooglePhotoCatalogHelper::videoVersion(const std::string& forId) {
  std::lock_guard lock(mutex_);
  if (const auto edited = editedVideoVersions_.find(forId); edited != editedVideoVersions_.end()) {
    // The copy is built on its original's version, so the original is the file to read.
    video(edited->second->masterUuid());
    return edited->second;
  }
  if (!video(forId)) return nullptr;
  auto found = videoVersions_.find(forId);
  return found == videoVersions_.end() ? nullptr : found->second;
}

std::vector<std::string> GooglePhotoCatalogHelper::folderIds() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> ids;
  // Albums play the part of the organisation folders too, so folder ids and album ids are the
  // same.
  for (const auto& [uuid, album] : albums_) ids.push_back(uuid);
  return ids;
}

OrganizationFolderPtr GooglePhotoCatalogHelper::folder(const std::string& forId) {
  std::lock_guard lock(mutex_);
  auto found = albums_.find(forId);
  return found == albums_.end() ? nullptr : found->second;
}

std::optional<bool> GooglePhotoCatalogHelper::isRootFolder(const std::string& forId) {
  std::lock_guard lock(mutex_);
  // Albums do not nest here: a known id is at the top level, while an unknown one gives no answer.
  if (!albums_.count(forId)) return std::nullopt;
  return true;
}

std::set<std::string> GooglePhotoCatalogHelper::albumIds() {
  std::lock_guard lock(mutex_);
  std::set<std::string> ids;
  for (const auto& [uuid, album] : albums_) ids.insert(uuid);
  return ids;
}

std::vector<AlbumDefinitionPtr> GooglePhotoCatalogHelper::albums() {
  std::lock_guard lock(mutex_);
  std::vector<AlbumDefinitionPtr> list;
  for (const auto& [uuid, album] : albums_) list.push_back(album);
  return list;
}

AlbumDefinitionPtr GooglePhotoCatalogHelper::album(const std::string& forId) {
  std::lock_guard lock(mutex_);
  auto found = albums_.find(forId);
  return found == albums_.end() ? nullptr : found->second;
}

std::set<std::string> GooglePhotoCatalogHelper::projectIds() {
  std::lock_guard lock(mutex_);
  std::set<std::string> ids;
  for (const auto& [uuid, project] : projects_) ids.insert(uuid);
  return ids;
}

std::vector<ProjectDefinitionPtr> GooglePhotoCatalogHelper::projects() {
  std::lock_guard lock(mutex_);
  std::vector<ProjectDefinitionPtr> list;
  for (const auto& [uuid, project] : projects_) list.push_back(project);
  return list;
}

ProjectDefinitionPtr GooglePhotoCatalogHelper::project(const std::string& forId) {
  std::lock_guard lock(mutex_);
  auto found = projects_.find(forId);
  return found == projects_.end() ? nullptr : found->second;
}

AlbumDefinitionPtr GooglePhotoCatalogHelper::syntheticAlbum(const std::string& forProjectId) {
  std::lock_guard lock(mutex_);
  auto found = projects_.find(forProjectId);
  // The project object itself serves as its album, the same one project() returns.
  return found == projects_.end() ? nullptr : found->second;
}

std::optional<bool> GooglePhotoCatalogHelper::isRootProject(const std::string& forId) {
  std::lock_guard lock(mutex_);
  auto found = projects_.find(forId);
  if (found == projects_.end()) return std::nullopt;
  // A project without a parent id lies at the top; an unknown id gives no answer instead of false.
  return !found->second->parentUuid().has_value();
}

std::optional<std::vector<CatalogKeyword>> GooglePhotoCatalogHelper::keywords(const PhotoDefinition* forPhoto) {
  if (!forPhoto) return std::nullopt;
  // First finds the file that belongs to the id: an edited copy leads to its original, a plain id
  // to its own master or video. That reading must come before the table is looked up below, or the
  // file's keywords would be absent from the result.
  std::lock_guard lock(mutex_);
  // The file's own keywords are known once its master has read it.
  if (const auto edited = editedVersions_.find(forPhoto->uuid()); edited != editedVersions_.end())
    master(edited->second->masterUuid());
  else if (const auto edited = editedVideoVersions_.find(forPhoto->uuid()); edited != editedVideoVersions_.end())
    video(edited->second->masterUuid());
  else if (masters_.count(forPhoto->uuid()))
    master(forPhoto->uuid());
  else if (videoMasters_.count(forPhoto->uuid()))
    video(forPhoto->uuid());
  // A set, so a keyword that both the motion and its still carry is listed once: {a, b} and {b, c}
  // give a, b and c.
  std::set<std::string> uuids;
  if (auto found = content_.keywordsUuidsByVersionsUuids.find(forPhoto->uuid());
      found != content_.keywordsUuidsByVersionsUuids.end())
    uuids = found->second;
  // A motion is shown with its still and is tagged as it is.
  if (const auto motion = videoMasters_.find(forPhoto->uuid()); motion != videoMasters_.end())
    if (const auto still = motion->second->stillMasterUuid(); still && masters_.count(*still)) {
      // The still's file has to be read too, as reading the motion does not enter the still's
      // keywords.
      master(*still);
      if (auto found = content_.keywordsUuidsByVersionsUuids.find(*still);
          found != content_.keywordsUuidsByVersionsUuids.end())
        uuids.insert(found->second.begin(), found->second.end());
    }
  // No entry in the table means no answer; an entry that is empty gives an empty list. A motion
  // without an entry of its own still gets the keywords of its still.
  if (uuids.empty() && !content_.keywordsUuidsByVersionsUuids.count(forPhoto->uuid())) return std::nullopt;
  std::vector<CatalogKeyword> list;
  // An id the keyword manager does not know is passed over.
  for (const auto& uuid : uuids)
    if (auto keyword = content_.keywordManager->keyword(uuid)) list.push_back(*keyword);
  return list;
}

std::vector<core::CountOnDate> GooglePhotoCatalogHelper::getPhotoDates() {
  std::lock_guard lock(mutex_);
  std::vector<core::CountOnDate> dates;
  // The days and counts come ready from content_, so no file is read here.
  for (const auto& [date, count] : content_.timeline) dates.emplace_back(date, count);
  return dates;
}

}  // namespace tremoline::kit
