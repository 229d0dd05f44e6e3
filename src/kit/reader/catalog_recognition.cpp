#include "kit/reader/catalog_recognition.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "kit/model/catalog_errors.h"
#include "kit/model/model_log.h"
#include "kit/support/file_utilities.h"
#include "platform/plist/plist.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit {

namespace {

namespace fs = std::filesystem;

CatalogError noCatalogAtPath() {
  return CatalogError::cannotLoad(
      platform::localized("CatalogHelperFactory.NoCatalogAtPath", "No file at specified path."));
}

void checkAccess(const CatalogProbe& probe) {
  if (!probe.exists()) throw noCatalogAtPath();
  if (!probe.isReadable()) throw CatalogError(CatalogError::Case::insufficientFilePrivileges);
}

bool isApertureExtension(const std::string& ext) { return ext == "aplibrary" || ext == "migratedaplibrary"; }

constexpr std::string_view kKindOperation = "getCatalogType(forContentAtPath:)";
constexpr std::string_view kReaderOperation = "getCatalogHelper(forContentAtPath:configuration:)";

CatalogError photosVersionTooOld(const CatalogProbe& probe, std::int64_t version, std::string_view operation) {
  KespCatalogKitModule::log(
      platform::LogLevel::error,
      [&] { return "Failed to detect the Apple Photos version for catalog at path " + probe.path(); },
      {operation, __FILE__, __LINE__});
  // The version alone does not tell the user what to do: Photos on a newer macOS upgrades it.
  return CatalogError::unsupportedVersion(std::to_string(version) + ", " +
                                          platform::localized("ApplePhotos.Error.Reason.UpgradeInNewerPhotos"));
}

// iPhoto's packages hold the Aperture database family, not a folder tree of photos: taken for a
// folder tree, their thumbnails and previews would be converted as photos.
void refuseIPhotoLibrary(const CatalogProbe& probe) {
  if (probe.lowerExtension() != "photolibrary") return;
  throw CatalogError::cannotLoad(probe.path() + ": " + platform::localized("CatalogHelperFactory.Error.IPhotoLibrary"));
}

std::string trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A takeout names its photos folder in the account's language ("Google Fotos", "Zdjęcia Google"),
// so beside the export's index page that folder is told by its metadata files. The look is bounded:
// recognition stays quick on big folder trees.
constexpr std::size_t kTakeoutFoldersLooked = 64;
constexpr std::size_t kTakeoutEntriesLooked = 1000;
constexpr std::size_t kTakeoutAlbumsLooked = 8;
constexpr std::size_t kTakeoutFilesReadPerAlbum = 2;
constexpr std::size_t kTakeoutFilesRead = 8;
constexpr std::uintmax_t kTakeoutFileMaxSize = 64 * 1024;

bool isHiddenName(const std::string& name) { return name.empty() || name.front() == '.'; }

bool hasJsonExtension(const std::string& name) {
  if (name.size() < 5) return false;
  std::string tail = name.substr(name.size() - 5);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".json";
}

// A photos folder holds album and year folders, each with the metadata files of its photos.
bool holdsTakeoutMetadata(const fs::path& folder, const std::function<bool(const std::string&)>& isMetadata) {
  std::size_t entries = 0;
  std::size_t albums = 0;
  std::size_t read = 0;
  std::error_code ec;
  const fs::directory_iterator end;
  for (fs::directory_iterator it(folder, ec);
       !ec && it != end && entries < kTakeoutEntriesLooked && albums < kTakeoutAlbumsLooked && read < kTakeoutFilesRead;
       it.increment(ec), ++entries) {
    std::error_code typeError;
    if (isHiddenName(it->path().filename().string()) || !it->is_directory(typeError)) continue;
    ++albums;
    std::size_t looked = 0;
    std::size_t readHere = 0;
    std::error_code listError;
    for (fs::directory_iterator inner(it->path(), listError);
         !listError && inner != end && looked < kTakeoutEntriesLooked && readHere < kTakeoutFilesReadPerAlbum &&
         read < kTakeoutFilesRead;
         inner.increment(listError), ++looked) {
      if (!hasJsonExtension(inner->path().filename().string())) continue;
      // A regular file first: opening a pipe of that name would wait for ever.
      std::error_code fileError;
      if (!inner->is_regular_file(fileError) || fileError) continue;
      const auto size = inner->file_size(fileError);
      if (fileError || size > kTakeoutFileMaxSize) continue;
      ++readHere;
      ++read;
      if (isMetadata(inner->path().string())) return true;
    }
  }
  return false;
}

// The folder an archive of a takeout unpacks to: "Takeout", or "Takeout 2", "Takeout 3" as macOS
// names the next ones unpacked beside it.
bool isArchiveFolderName(const std::string& name) {
  if (name == "Takeout") return true;
  if (name.size() < 9 || name.compare(0, 8, "Takeout ") != 0) return false;
  return std::all_of(name.begin() + 8, name.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool startsWithTakeout(const std::string& name) {
  if (name.size() < 7) return false;
  std::string head = name.substr(0, 7);
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return head == "takeout";
}

TakeoutDetection detectTakeoutHere(const CatalogProbe& probe);

// A folder whose only entry is an archive's "Takeout" folder (as Windows and unzip unpack
// "takeout-…-001.zip"): that archive's photos folder.
std::optional<std::string> wrappedArchiveRoot(const CatalogProbe& probe) {
  std::vector<std::string> names;
  for (const auto& name : probe.children())
    if (!isHiddenName(name)) names.push_back(name);
  if (names.size() != 1 || names.front() != "Takeout") return std::nullopt;
  const auto inner = detectTakeoutHere(CatalogProbe((fs::path(trimmed(probe.path())) / "Takeout").string()));
  if (!inner.isTakeout) return std::nullopt;
  return inner.rootPath;
}

// The archives of a takeout unpacked one by one beside each other, by name.
std::vector<std::string> unpackedArchives(const CatalogProbe& probe) {
  std::vector<std::string> archives;
  const fs::path folder(trimmed(probe.path()));
  std::size_t looked = 0;
  for (const auto& name : probe.children()) {
    if (looked == kTakeoutFoldersLooked) break;
    std::error_code ec;
    if (!startsWithTakeout(name) || !fs::is_directory(folder / name, ec)) continue;
    ++looked;
    const CatalogProbe archive((folder / name).string());
    if ((isArchiveFolderName(name) && detectTakeoutHere(archive).isTakeout) || wrappedArchiveRoot(archive))
      archives.push_back(name);
  }
  std::sort(archives.begin(), archives.end());
  return archives;
}

// The rules for a takeout's own folders: its export folder, its photos folder.
TakeoutDetection detectTakeoutHere(const CatalogProbe& probe) {
  TakeoutDetection detection;
  if (!probe.isDirectory()) return detection;
  if (probe.hasChild("print-subscriptions.json") && probe.hasChild("shared_album_comments.json")) {
    detection.isTakeout = true;
    detection.rootPath = trimmed(probe.path());
    return detection;
  }
  std::error_code ec;
  if (probe.fileName() != "Google Photos" && probe.hasChild("archive_browser.html", true) &&
      fs::is_directory(fs::path(probe.path()) / "Google Photos", ec)) {
    detection.isTakeout = true;
    detection.rootPath = (fs::path(trimmed(probe.path())) / "Google Photos").string();
    return detection;
  }
  if (probe.fileName() == "Google Photos") {
    detection.isTakeout = !probe.children().empty();
    return detection;
  }
  const auto isMetadata = CatalogKindRegistry::shared().takeoutMetadataProbe();
  if (!isMetadata) return detection;
  const fs::path folder(trimmed(probe.path()));
  // The export folder: its photos folder is the one of its folders that holds a takeout's metadata.
  // Only the first archive of a split takeout holds the index page; the others are told by name.
  if (probe.hasChild("archive_browser.html", true) || isArchiveFolderName(probe.fileName())) {
    std::size_t looked = 0;
    for (const auto& name : probe.children()) {
      if (looked == kTakeoutFoldersLooked) break;
      if (isHiddenName(name) || !fs::is_directory(folder / name, ec)) continue;
      ++looked;
      if (holdsTakeoutMetadata(folder / name, isMetadata)) {
        detection.isTakeout = true;
        detection.rootPath = (folder / name).string();
        return detection;
      }
    }
  }
  // The photos folder itself, in an export folder: chosen through a link, the one the link points into.
  const fs::path exportFolder = fs::path(catalogPathFollowingLink(folder.string())).parent_path();
  if ((fs::is_regular_file(exportFolder / "archive_browser.html", ec) ||
       isArchiveFolderName(exportFolder.filename().string())) &&
      holdsTakeoutMetadata(folder, isMetadata))
    detection.isTakeout = true;
  return detection;
}

struct FileKind {
  const char* extension;
  ReaderKind reader;
  const CatalogType& (*kind)();
  const char* failureKey;
  const char* failureDefault;
};

const FileKind kFileKinds[] = {
    {"lrcat", ReaderKind::lightroom, &CatalogType::lightroom, "CatalogHelperFactory.LightroomError",
     "Unable to create the Lightroom helper because of an error."},
    {"luminar", ReaderKind::luminar4, &CatalogType::luminar4, "CatalogHelperFactory.Luminar4Error",
     "Unable to create the Luminar4 helper because of an error"},
    {"luminarai", ReaderKind::luminarAI, &CatalogType::luminarAI, "CatalogHelperFactory.LuminarAIError",
     "Unable to create the Luminar AI helper because of an error"},
    {"luminarneo", ReaderKind::luminarNeo, &CatalogType::luminarNeo, "CatalogHelperFactory.LuminarNeoError",
     "Unable to create the Luminar Neo helper because of an error"},
    {"ivc", ReaderKind::iView, &CatalogType::iViewMedia, "CatalogHelperFactory.IViewError",
     "Unable to create the iViewMedia helper because of an error"},
    {"mpcatalog", ReaderKind::mediaPro, &CatalogType::mediaPro, "CatalogHelperFactory.MediaProError",
     "Unable to create the PhaseOne MediaPro helper because of an error"},
};

constexpr const char* kCaptureOneErrorKey = "CatalogHelperFactory.CaptureOneError";
constexpr const char* kCaptureOneErrorDefault = "Unable to create the CaptureOne helper because of an error";
constexpr const char* kFileSystemErrorKey = "CatalogHelperFactory.FileSystemError";
constexpr const char* kFileSystemErrorDefault = "Unable to create the file system helper because of an error";

}  // namespace

std::optional<std::int64_t> photosLibrarySchemaVersion(const std::string& libraryPath) {
  fs::path file = fs::path(libraryPath) / "database" / "DataModelVersion.plist";
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  try {
    auto value = platform::Plist::read(file);
    const auto* entry = value.find("LibrarySchemaVersion");
    if (entry == nullptr || !entry->isInteger()) return std::nullopt;
    return entry->integer();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool isCaptureOneSessionFolder(const CatalogProbe& probe) {
  if (!probe.isDirectory()) return false;
  // Whatever the entry is (a folder, an unreadable file): the folder is a session, and one that cannot
  // be opened is an error naming its database, never a plain folder tree read without it.
  std::error_code ec;
  return fs::exists(fs::symlink_status(fs::path(probe.path()) / (probe.fileName() + ".cosessiondb"), ec));
}

TakeoutDetection detectGooglePhotosTakeout(const CatalogProbe& probe) {
  auto detection = detectTakeoutHere(probe);
  if (detection.isTakeout || !probe.isDirectory()) return detection;
  if (const auto root = wrappedArchiveRoot(probe)) {
    detection.isTakeout = true;
    detection.rootPath = root;
    return detection;
  }
  if (auto archives = unpackedArchives(probe); archives.size() > 1) detection.splitArchives = std::move(archives);
  return detection;
}

TakeoutDetection detectGooglePhotosTakeout(const std::string& folderPath) {
  return detectGooglePhotosTakeout(CatalogProbe(folderPath));
}

std::string splitTakeoutDescription(const std::string& folderPath, const std::vector<std::string>& archives) {
  std::string names;
  for (const auto& name : archives) names += (names.empty() ? "\"" : ", \"") + name + "\"";
  return trimmed(folderPath) + ": " +
         platform::localized("CatalogHelperFactory.Error.SplitTakeout",
                             "a Google Photos takeout unpacked archive by archive") +
         " (" + names + "); " +
         platform::localized("CatalogHelperFactory.Error.SplitTakeout.Remedy",
                             "extract every archive into one folder, so that they make one Takeout folder, and "
                             "convert that");
}

namespace {

// Each archive of a split takeout holds only some of its photos and of their metadata files: the
// folder holding them all, read as a folder tree, would drop every metadata file.
void refuseSplitTakeout(const TakeoutDetection& detection, const CatalogProbe& probe) {
  if (detection.splitArchives.empty()) return;
  throw CatalogError::cannotLoad(splitTakeoutDescription(probe.path(), detection.splitArchives));
}

}  // namespace

namespace {

// A link whose own name says another kind than what it points to ("Wedding" for "Wedding.lrcat",
// "Trip.lrcat" for a Capture One package): what it points to decides, and is what is read.
std::optional<CatalogProbe> linkedTargetNamedOtherwise(const CatalogProbe& probe) {
  const auto target = catalogPathFollowingLink(probe.path());
  if (target == probe.path() || lowerPathExtension(target) == probe.lowerExtension()) return std::nullopt;
  return CatalogProbe(target);
}

}  // namespace

CatalogType recognizeCatalogKind(const CatalogProbe& probe) {
  if (const auto target = linkedTargetNamedOtherwise(probe)) return recognizeCatalogKind(*target);
  checkAccess(probe);
  refuseIPhotoLibrary(probe);
  const std::string& ext = probe.lowerExtension();
  if (isApertureExtension(ext)) return CatalogType::aperture();
  if (ext == "cocatalog") return CatalogType::captureOne();
  if (ext == "cosessiondb") return CatalogType::captureOneSession();
  if (probe.isPackage()) {
    if (ext != "photoslibrary") throw CatalogError(CatalogError::Case::unsupportedCatalogType);
    auto version = photosLibrarySchemaVersion(probe.path());
    if (!version) {
      throw CatalogError::unsupportedVersion(
          platform::localized("CatalogHelperFactory.ApplePhotosError.UndeterminedVersion", "Undetermined"));
    }
    if (*version >= 5000) return CatalogType::newApplePhotos();
    if (*version >= 4000) return CatalogType::photosLegacy();
    throw photosVersionTooOld(probe, *version, kKindOperation);
  }
  if (probe.isDirectory()) {
    if (isCaptureOneSessionFolder(probe)) return CatalogType::captureOneSession();
    const auto takeout = detectGooglePhotosTakeout(probe);
    if (takeout.isTakeout) return CatalogType::googlePhotos();
    refuseSplitTakeout(takeout, probe);
    return CatalogType::fileSystem();
  }
  for (const auto& kind : kFileKinds) {
    if (ext == kind.extension) return kind.kind();
  }
  if (ext == "cocatalogdb") return CatalogType::captureOne();
  throw CatalogError(CatalogError::Case::unsupportedCatalogType);
}

ReaderChoice recognizeReader(const CatalogProbe& probe) {
  if (const auto target = linkedTargetNamedOtherwise(probe)) return recognizeReader(*target);
  checkAccess(probe);
  refuseIPhotoLibrary(probe);
  const std::string& ext = probe.lowerExtension();
  const std::string path = trimmed(probe.path());
  if (probe.isPackage()) {
    if (isApertureExtension(ext)) {
      return {ReaderKind::aperture, CatalogType::aperture(), path, "CatalogHelperFactory.ApertureError",
              "Unable to create the Aperture helper because of an error."};
    }
    if (ext == "photoslibrary") {
      auto version = photosLibrarySchemaVersion(path);
      if (!version) {
        throw CatalogError::cannotLoad(
            platform::localized("CatalogHelperFactory.ApplePhotosError.CannotDetermineVersion",
                                "Unable to create the Apple Photos helper because the version cannot be inferred."));
      }
      // A library of the current format is read by the current reader only: handing it to the
      // older-format reader would misread its schema.
      if (*version >= 5000) {
        return {ReaderKind::newApplePhotos, CatalogType::newApplePhotos(), path,
                "CatalogHelperFactory.ApplePhotosError.CannotDetermineVersion",
                "Unable to create the Apple Photos helper because the version cannot be inferred."};
      }
      if (*version >= 4000) {
        return {ReaderKind::applePhotos, CatalogType::photosLegacy(), path,
                "CatalogHelperFactory.ApplePhotosError.CannotDetermineVersion",
                "Unable to create the Apple Photos helper because the version cannot be inferred."};
      }
      throw photosVersionTooOld(probe, *version, kReaderOperation);
    }
    if (ext == "cocatalog") {
      return {ReaderKind::captureOneCatalog, CatalogType::captureOne(), path, kCaptureOneErrorKey,
              kCaptureOneErrorDefault};
    }
    throw CatalogError(CatalogError::Case::unsupportedCatalogType);
  }
  if (probe.isDirectory()) {
    if (isCaptureOneSessionFolder(probe)) {
      return {ReaderKind::captureOneSession, CatalogType::captureOneSession(), path, kCaptureOneErrorKey,
              kCaptureOneErrorDefault};
    }
    auto takeout = detectGooglePhotosTakeout(probe);
    if (takeout.isTakeout) {
      return {ReaderKind::googlePhotos, CatalogType::googlePhotos(), takeout.rootPath.value_or(path),
              kFileSystemErrorKey, kFileSystemErrorDefault};
    }
    refuseSplitTakeout(takeout, probe);
    return {ReaderKind::finder, CatalogType::fileSystem(), path, kFileSystemErrorKey, kFileSystemErrorDefault};
  }
  // A database named through a link stands for the package or session folder its file lies in.
  const auto databaseFolder = [&] {
    const auto database = catalogPathFollowingLink(path);
    return database == path ? probe.parentPath() : fs::path(database).parent_path().string();
  };
  if (ext == "cocatalogdb") {
    return {ReaderKind::captureOneCatalog, CatalogType::captureOne(), databaseFolder(), kCaptureOneErrorKey,
            kCaptureOneErrorDefault};
  }
  if (ext == "cosessiondb") {
    return {ReaderKind::captureOneSession, CatalogType::captureOneSession(), databaseFolder(),
            "CatalogHelperFactory.CaptureOneSessionError",
            "Unable to create the CaptureOne Session helper because of an error."};
  }
  for (const auto& kind : kFileKinds) {
    if (ext == kind.extension) return {kind.reader, kind.kind(), path, kind.failureKey, kind.failureDefault};
  }
  throw CatalogError(CatalogError::Case::unsupportedCatalogType);
}

std::pair<std::optional<bool>, std::optional<std::string>> googlePhotosTakeout(std::string_view path) {
  auto kind = CatalogType::fromURL(path);
  if (!kind || *kind != CatalogType::fileSystem()) return {std::nullopt, std::nullopt};
  std::string folder(path);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  auto detection = detectGooglePhotosTakeout(folder);
  if (!detection.isTakeout) return {false, std::nullopt};
  return {true, detection.rootPath};
}

}  // namespace tremoline::kit
