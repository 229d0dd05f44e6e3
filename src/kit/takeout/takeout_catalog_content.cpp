#include "kit/takeout/takeout_catalog_content.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/imaging/image_similarity.h"
#include "kit/support/file_utilities.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "kit/sidecars/sidecar_definitions.h"
#include "kit/takeout/takeout_pairing.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {

namespace {

namespace fs = std::filesystem;

std::optional<std::string> extensionOf(const fs::path& path) {
  const std::string extension = path.extension().string();
  if (extension.size() < 2) return std::nullopt;
  return extension.substr(1);
}

std::string md5Hex(const std::string& text) { return platform::Digest::hexOf(platform::DigestAlgorithm::md5, text); }

std::string lowercased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

// One stat per entry: it tells folders apart and gives a media file its number, size and date.
TakeoutCatalogContent::FileAttributes TakeoutCatalogContent::attributesOf(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  const auto since = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
  const auto changed = std::chrono::seconds(info.st_ctim.tv_sec) + std::chrono::nanoseconds(info.st_ctim.tv_nsec);
  return {S_ISDIR(info.st_mode), static_cast<std::uint64_t>(info.st_ino), static_cast<std::uint64_t>(info.st_size),
          Date(std::chrono::duration_cast<Date::duration>(since)),
          Date(std::chrono::duration_cast<Date::duration>(changed))};
}

namespace {

bool isWindowsFolderFile(const fs::path& path) {
  std::string name = path.filename().string();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name == "thumbs.db" || name == "desktop.ini";
}

}  // namespace

TakeoutCatalogContent::TakeoutCatalogContent(fs::path root) : root_(std::move(root)) {}

void TakeoutCatalogContent::load() {
  unpairedMetadata_.clear();
  fileNames_.clear();
  // Each load names what it could not read of the metadata files as they are now, once.
  failures.clear();
  droppedMembers.clear();
  const auto unread =
      GooglePhotoFoldersScanner(root_, [this](const fs::path& folder, const std::vector<fs::path>& content) {
        processTakeoutDirectory(folder, content);
      }).scan();
  for (const auto& [path, why] : unread) unreadFolders[path] = why;
  // An album folder may hold the metadata file of a photo that lies in another folder.
  metadataWithoutPhoto.clear();
  for (const auto& [path, title] : unpairedMetadata_)
    if (!fileNames_.count(lowercased(title))) metadataWithoutPhoto[path] = title;
}

void TakeoutCatalogContent::processTakeoutDirectory(const fs::path& folder, const std::vector<fs::path>& content) {
  std::vector<FileAttributes> attributes;
  attributes.reserve(content.size());
  for (const auto& entry : content) attributes.push_back(attributesOf(entry));
  std::vector<fs::path> jsonFiles;
  std::map<std::string, const FileAttributes*> jsonAttributes;
  for (std::size_t i = 0; i < content.size(); ++i) {
    std::string extension = extensionOf(content[i]).value_or("");
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "json" && !attributes[i].isDirectory) {
      jsonFiles.push_back(content[i]);
      jsonAttributes[content[i].string()] = &attributes[i];
    }
  }
  // A file decoded before is taken again while the file system tells of no change to it.
  const auto read = [&](const fs::path& path) -> TakeoutMetadataFile {
    const auto found = jsonAttributes.find(path.string());
    const FileAttributes* now = found == jsonAttributes.end() ? nullptr : found->second;
    const bool known = now && now->fileNumber && now->size && now->modified && now->changed;
    if (known) {
      const auto decoded = decodedMetadataFiles_.find(path.string());
      if (decoded != decodedMetadataFiles_.end() && decoded->second.fileNumber == *now->fileNumber &&
          decoded->second.size == *now->size && decoded->second.modified == *now->modified &&
          decoded->second.changed == *now->changed)
        return decoded->second.file;
    }
    TakeoutMetadataFile file = readTakeoutMetadataFile(path);
    if (known)
      decodedMetadataFiles_[path.string()] = {*now->fileNumber, *now->size, *now->modified, *now->changed, file};
    return file;
  };
  auto metadata = processFolderMetadataFiles(jsonFiles, read);
  failures.insert(failures.end(), metadata.failures.begin(), metadata.failures.end());
  droppedMembers.insert(droppedMembers.end(), metadata.droppedMembers.begin(), metadata.droppedMembers.end());
  TakeoutContainer& folderContainer = container(folder, metadata);
  // Only JSON files read as photo metadata can pair.
  std::vector<std::string> jsonNames;
  jsonNames.reserve(metadata.metadataByPath.size());
  for (const auto& [jsonPath, photo] : metadata.metadataByPath)
    jsonNames.push_back(fs::path(jsonPath).filename().string());
  const TakeoutMetadataNames names(jsonNames);
  // Every other file, of a kind read or not, answers to its metadata file.
  std::set<std::string> paired;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (attributes[i].isDirectory || jsonAttributes.count(content[i].string())) continue;
    const std::string name = content[i].filename().string();
    fileNames_.insert(lowercased(name));
    if (const auto json = names.metadataFileFor(name)) paired.insert(*json);
  }
  for (const auto& [jsonPath, photo] : metadata.metadataByPath)
    if (!paired.count(fs::path(jsonPath).filename().string())) unpairedMetadata_[jsonPath] = photo.title;

  // Originals first, so that each edited copy finds the one it was made from; Live Photos' motions
  // after the stills they belong to. Motions have no metadata, so no key depends on this order.
  const auto stills = livePhotoStills(content, attributes, names);
  std::vector<std::size_t> order;
  order.reserve(content.size());
  for (std::size_t i = 0; i < content.size(); ++i)
    if (!takeoutOriginalNameOfEditedCopy(content[i].filename().string()) && !stills.count(i)) order.push_back(i);
  for (const auto& [motion, still] : stills) order.push_back(motion);
  for (std::size_t i = 0; i < content.size(); ++i)
    if (takeoutOriginalNameOfEditedCopy(content[i].filename().string())) order.push_back(i);
  stillKeysByPath_.clear();
  for (const std::size_t i : order) {
    const auto& entry = content[i];
    if (attributes[i].isDirectory) continue;
    const auto extension = extensionOf(entry);
    const bool isMedia = imageTypeFromFileExtension(extension) != ImageType::Unknown ||
                         videoTypeFromFileExtension(extension) != VideoType::Unknown;
    // Everything else in a takeout's folders is something the user kept in Google Photos, but for
    // the files Windows leaves in a folder it has shown.
    if (!isMedia) {
      if (!jsonAttributes.count(entry.string()) && !isWindowsFolderFile(entry)) unreadFiles.insert(entry.string());
      continue;
    }
    // Reading a capture time opens the file: a pipe would hold the load for ever.
    if (const auto refusal = masterFileRefusal(entry.string());
        refusal && refusal->which != MasterFileRefusal::Case::missing) {
      TREMOLINE_KIT_LOG(platform::LogLevel::error, refusal->message);
      refusedMedia[entry.string()] = refusal->message;
      continue;
    }
    if (const auto image = imageTypeFromFileExtension(extension); image != ImageType::Unknown)
      processMediaFile(entry, attributes[i], TakeoutMediaKind::image, image, VideoType::Unknown, folderContainer,
                       metadata, names);
    else if (const auto video = videoTypeFromFileExtension(extension); video != VideoType::Unknown) {
      const auto still = stills.find(i);
      processMediaFile(entry, attributes[i], TakeoutMediaKind::video, ImageType::Unknown, video, folderContainer,
                       metadata, names, still == stills.end() ? nullptr : &content[still->second]);
    }
  }
}

// A takeout keeps a Live Photo as its still ("IMG_1234.HEIC", with the metadata) and beside it, under
// the same name, its motion ("IMG_1234.MP4" or ".MOV") with no metadata of its own. A video with
// metadata of its own was uploaded as a video; edited copies and names held by more than one still
// are left alone.
std::map<std::size_t, std::size_t> TakeoutCatalogContent::livePhotoStills(const std::vector<fs::path>& content,
                                                                          const std::vector<FileAttributes>& attributes,
                                                                          const TakeoutMetadataNames& names) {
  const auto isEdited = [](const fs::path& path) {
    return takeoutOriginalNameOfEditedCopy(path.filename().string()).has_value();
  };
  std::map<std::string, std::vector<std::size_t>> stillsByStem;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (attributes[i].isDirectory || isEdited(content[i])) continue;
    const auto type = imageTypeFromFileExtension(extensionOf(content[i]));
    if (type == ImageType::HEIC || type == ImageType::JPG) stillsByStem[content[i].stem().string()].push_back(i);
  }
  std::map<std::size_t, std::size_t> stills;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (attributes[i].isDirectory || isEdited(content[i])) continue;
    const auto type = videoTypeFromFileExtension(extensionOf(content[i]));
    if (type != VideoType::MP4 && type != VideoType::MOV) continue;
    const auto found = stillsByStem.find(content[i].stem().string());
    if (found == stillsByStem.end() || found->second.size() != 1) continue;
    // A long name's metadata file is cut to a beginning the still and its motion share: it is the
    // still's, not the motion's own.
    if (const auto json = names.metadataFileFor(content[i].filename().string());
        json && json != names.metadataFileFor(content[found->second.front()].filename().string()))
      continue;
    stills[i] = found->second.front();
  }
  return stills;
}

TakeoutContainer& TakeoutCatalogContent::container(const fs::path& folder, const TakeoutFolderMetadata& metadata) {
  const auto attributes = attributesOf(folder);
  if (!attributes.fileNumber)
    TREMOLINE_KIT_LOG(platform::LogLevel::error, "Could not get file attributes at " + folder.string());
  const std::string nodeUuid = std::to_string(attributes.fileNumber.value_or(0));
  const std::string name = folder.filename().string();
  TakeoutContainer made;
  made.nodeUuid = nodeUuid;
  made.name = name;
  made.url = folder;
  if (metadata.albumMetadata) {
    made.kind = TakeoutContainer::Kind::album;
    // The export makes the folder name from the title, replacing characters a file name cannot hold
    // and cutting long ones: the title is the album's name as the user gave it.
    if (!metadata.albumMetadata->title.empty()) made.name = metadata.albumMetadata->title;
    made.uuid = nodeUuid;
    made.metadata = metadata.albumMetadata;
    made.signature = metadata.albumMetadata->signature();
    return albums[made.uuid] = std::move(made);
  }
  if (!projectsRoot) {
    TakeoutContainer root;
    root.kind = TakeoutContainer::Kind::projectsRoot;
    root.uuid = core::makeUUIDString();
    root.nodeUuid = nodeUuid;
    root.name = localizedString("CatalogHelper.GooglePhotos.GoogleProjects", "Google Projects",
                                "The name of the 'Google Projects' folder.");
    root.url = folder;
    root.parentUuid = "AllProjects";
    projectsRoot = std::move(root);
  }
  made.kind = TakeoutContainer::Kind::project;
  made.uuid = md5Hex(name);
  made.parentUuid = projectsRoot->uuid;
  return projects[made.uuid] = std::move(made);
}

void TakeoutCatalogContent::processMediaFile(const fs::path& path, const FileAttributes& attributes,
                                             TakeoutMediaKind kind, ImageType imageType, VideoType videoType,
                                             TakeoutContainer& container, const TakeoutFolderMetadata& metadata,
                                             const TakeoutMetadataNames& names, const fs::path* stillPath) {
  if (!attributes.fileNumber)
    TREMOLINE_KIT_LOG(platform::LogLevel::error, "Could not get file attributes at " + path.string());

  // A Live Photo's motion has no metadata of its own; a file it seems to pair with is its still's.
  std::optional<GooglePhotoModels::PhotoMetadata> gMetadata;
  if (const auto paired = stillPath ? std::nullopt : names.metadataFileFor(path.filename().string()))
    gMetadata = metadata.metadataByPath.at((path.parent_path() / *paired).string());

  // An edited copy of a photo or a video, beside its original of the same kind.
  std::optional<std::string> original;
  const auto& originals = kind == TakeoutMediaKind::image ? imageKeysByPath_ : videoKeysByPath_;
  if (const auto name = takeoutOriginalNameOfEditedCopy(path.filename().string()))
    if (const auto found = originals.find(path.parent_path() / *name); found != originals.end())
      original = found->second;

  // A motion whose still was read (here or, as a copy, in an earlier folder) is known by that still.
  std::optional<std::string> stillKey;
  if (stillPath)
    if (const auto found = stillKeysByPath_.find(*stillPath); found != stillKeysByPath_.end()) stillKey = found->second;

  // The export writes a photo into each folder that shows it, not always with its metadata file: the
  // same name with the same bytes in another folder is that photo again.
  std::optional<std::string> copyGroup;
  if (stillKey)
    copyGroup = "motion:" + *stillKey;
  else
    copyGroup = "name:" + path.filename().string();
  auto resolution = keys_.resolve(
      TakeoutMediaFile{path.string(), kind, gMetadata ? std::optional(gMetadata->signature()) : std::nullopt,
                       attributes.fileNumber, attributes.size, original.has_value()},
      copyGroup);
  // An edited copy with its original's bytes still is a version of its own, so that writers can say
  // what they do with it.
  const bool sameBytesAsOriginal = original && resolution.isCopy && resolution.key == *original;
  if (sameBytesAsOriginal) resolution = {md5Hex("edited:" + path.string()), false};
  if (kind == TakeoutMediaKind::image && !original) stillKeysByPath_[path] = resolution.key;
  // One more folder holding a photo already read; read first where its metadata file was left out, it
  // takes the metadata now.
  if (resolution.isCopy) {
    container.versionsUuids.insert(resolution.key);
    if (gMetadata) adoptMetadata(resolution.key, *gMetadata);
    return;
  }

  TakeoutMedia media;
  media.key = resolution.key;
  media.url = path;
  media.kind = kind;
  media.imageType = imageType;
  media.videoType = videoType;
  media.fileSystemFileNumber = std::to_string(attributes.fileNumber.value_or(0));
  media.fileSize = attributes.size.value_or(0);
  media.lastEditedDate = attributes.modified;
  media.gMetadata = gMetadata;
  if (gMetadata) {
    if (gMetadata->people && !gMetadata->people->empty()) addPeopleKeywords(media.key, *gMetadata->people);
    // An edited copy is the same photo as its original: the timeline counts it once.
    if (const auto taken = media.photoTakenDate(); taken && !original) ++timeline[*taken];
  }
  container.versionsUuids.insert(media.key);
  // A still has one motion: another one (other bytes in another folder) stays a video of its own.
  if (stillKey && motionKeysByStill_.emplace(*stillKey, media.key).first->second == media.key)
    media.stillKey = stillKey;
  if (original) {
    media.editedCopyOf = original;
    media.sameBytesAsOriginal = sameBytesAsOriginal;
    (kind == TakeoutMediaKind::image ? editedImages : editedVideos)[media.key] = std::move(media);
    return;
  }
  (kind == TakeoutMediaKind::image ? imageKeysByPath_ : videoKeysByPath_)[path] = media.key;
  auto& map = kind == TakeoutMediaKind::image ? images : videos;
  map[media.key] = std::move(media);
}

void TakeoutCatalogContent::adoptMetadata(const std::string& key, const GooglePhotoModels::PhotoMetadata& gMetadata) {
  for (auto* map : {&images, &videos, &editedImages, &editedVideos}) {
    const auto found = map->find(key);
    if (found == map->end()) continue;
    auto& media = found->second;
    if (media.gMetadata) return;
    media.gMetadata = gMetadata;
    if (gMetadata.people && !gMetadata.people->empty()) addPeopleKeywords(key, *gMetadata.people);
    if (const auto taken = media.photoTakenDate(); taken && !media.editedCopyOf) ++timeline[*taken];
    return;
  }
}

void TakeoutCatalogContent::addPeopleKeywords(const std::string& versionUuid,
                                              const std::vector<GooglePhotoModels::Person>& people) {
  auto& uuids = keywordsUuidsByVersionsUuids[versionUuid];
  for (const auto& person : people) {
    const std::string hash = md5Hex(person.name);
    const auto id = keywordIds_.keywordId(hash);
    keywordManager->add(
        CatalogKeyword(id, hash, person.name, std::nullopt, person.name, true, CatalogKeywordType::person));
    uuids.insert(hash);
  }
}

void TakeoutCatalogContent::addFileKeywords(const std::string& versionUuid, const std::vector<std::string>& paths,
                                            const std::vector<std::string>& people) {
  auto& uuids = keywordsUuidsByVersionsUuids[versionUuid];
  for (const auto& path : paths) {
    const auto pieces = keywordPathLevels(path);
    // A person the takeout names already tags the photo under that name.
    if (pieces.size() == 1 && uuids.count(md5Hex(pieces.front()))) continue;
    std::optional<std::int64_t> parent;
    std::string prefix, uuid;
    for (const auto& name : pieces) {
      prefix += (prefix.empty() ? "" : "|") + name;
      uuid = md5Hex("FSKeyword" + prefix);
      const auto id = keywordIds_.keywordId(uuid);
      const bool person = name == pieces.back() && std::find(people.begin(), people.end(), name) != people.end();
      if (!keywordManager->keyword(uuid))
        keywordManager->add(CatalogKeyword(id, uuid, name, parent, name, name == pieces.back(),
                                           person ? std::optional(CatalogKeywordType::person) : std::nullopt));
      parent = id;
    }
    if (!uuid.empty()) uuids.insert(uuid);
  }
}

CatalogPhotoCount TakeoutCatalogContent::photoCount() const {
  CatalogPhotoCount count;
  for (const auto& [key, media] : images) {
    if (media.imageType == ImageType::RAW)
      ++count.rawMasterCount;
    else if (media.imageType == ImageType::JPG)
      ++count.jpegMasterCount;
    else
      ++count.otherMasterCount;
  }
  count.versionCount = static_cast<std::int64_t>(images.size() + editedImages.size());
  return count;
}

CatalogVideoCount TakeoutCatalogContent::videoCount() const {
  // A Live Photo's motion counts with its still, as the writers count it.
  std::int64_t motions = 0;
  for (const auto& [key, media] : videos)
    if (media.stillKey) ++motions;
  CatalogVideoCount count;
  count.supportedVideoCount = static_cast<std::int64_t>(videos.size()) - motions;
  count.versionCount = static_cast<std::int64_t>(videos.size() + editedVideos.size()) - motions;
  return count;
}

// The range of the photos; videos count in the timeline but not here.
std::optional<TakeoutCatalogContent::Date> TakeoutCatalogContent::earliestPhotoTakenDate() const {
  std::optional<Date> earliest;
  for (const auto& [key, media] : images)
    if (const auto taken = media.photoTakenDate(); taken && (!earliest || *taken < *earliest)) earliest = taken;
  return earliest;
}

std::optional<TakeoutCatalogContent::Date> TakeoutCatalogContent::latestPhotoTakenDate() const {
  std::optional<Date> latest;
  for (const auto& [key, media] : images)
    if (const auto taken = media.photoTakenDate(); taken && (!latest || *taken > *latest)) latest = taken;
  return latest;
}

}  // namespace tremoline::kit
