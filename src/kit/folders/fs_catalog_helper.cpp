/*
 * Presents a plain folder tree as a catalog, telling images and videos apart by file extension
 * alone. The constructor fixes the normalised root path and its volume, and load() scans below
 * that root to fill the sets of files and folders. The counts, size and signature are worked out
 * from the file set on each call without a new scan, so they describe the tree as of the last
 * load() and find no files before it.
 */
#include "kit/folders/fs_catalog_helper.h"

#include <filesystem>

#include "kit/finder/finder_catalog_integrity.h"
#include "kit/folders/recursive_folders_scanner.h"
#include "kit/metadata/file_types.h"
#include "kit/reader/catalog_info.h"
#include "kit/reader/catalog_signature.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

namespace {

std::string lowered(std::string text) {
  // The cast to unsigned char matters because std::tolower is undefined for negative values, which
  // bytes outside ASCII can be where char is signed.
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool isImage(const std::string& path) { return imageTypeFromFileExtension(pathExtension(path)) != ImageType::Unknown; }
bool isVideo(const std::string& path) { return videoTypeFromFileExtension(pathExtension(path)) != VideoType::Unknown; }

// Works on the text alone, so symbolic links are not resolved: "/a/b/../c/" becomes "/a/c". The
// size check keeps the root "/" from being trimmed to an empty string.
std::string standardized(const std::string& path) {
  std::string text = fs::path(path).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

bool FSCatalogHelper::canRead(const std::string& path) {
  std::error_code error;
  if (!fs::is_directory(path, error)) return false;
  return CatalogVolume::fromURL(standardized(fs::absolute(path, error).string()), true).has_value();
}

FSCatalogHelper::FSCatalogHelper(const std::string& path, CatalogHelperConfiguration configuration)
    : configuration_(std::move(configuration)) {
  std::error_code error;
  url_ = standardized(fs::absolute(path, error).string());
  volume_ = CatalogVolume::fromURL(url_, true);
  using Option = CatalogHelperConfigurationOption::Case;
  skipReadRAWDataFromDisk_ = configuration_.contains(Option::skipReadRawDataFromDisk);
  skipReadMetadataFromDisk_ = configuration_.contains(Option::skipReadMetadataFromDisk);
}

bool FSCatalogHelper::load(CatalogLoadingHint) {
  RecursiveFoldersScanner scanner(url_);
  scanner.scan();
  // Clearing first makes a repeated load replace the earlier result, so files deleted since then
  // drop out. An empty tree still loads successfully.
  filesUrls_.clear();
  for (const auto& file : scanner.files) {
    if (isImage(file) || isVideo(file)) filesUrls_.insert(file);
  }
  foldersUrls_ = std::set<std::string>(scanner.folders.begin(), scanner.folders.end());
  return true;
}

std::string FSCatalogHelper::getCatalogName() const { return fs::path(url_).stem().string(); }

CatalogPhotoCount FSCatalogHelper::photoCount() const {
  CatalogPhotoCount count;
  std::int64_t images = 0;
  for (const auto& file : filesUrls_) {
    if (!isImage(file)) continue;
    ++images;
    const std::string extension = lowered(pathExtension(file));
    if (rawFileExtensions().count(extension)) {
      ++count.rawMasterCount;
    } else if (extension == "jpg" || extension == "jpeg" || extension == "jpeg2000") {
      ++count.jpegMasterCount;
    }
  }
  // Whatever is neither RAW nor JPEG is left over here: 10 images with 6 RAW and 3 JPEG give 1
  // other. Each image file counts as one version, so a RAW and JPEG of the same shot are two.
  count.otherMasterCount = images - count.rawMasterCount - count.jpegMasterCount;
  count.versionCount = images;
  return count;
}

CatalogVideoCount FSCatalogHelper::videoCount() const {
  CatalogVideoCount count;
  for (const auto& file : filesUrls_) {
    if (isVideo(file)) ++count.supportedVideoCount;
  }
  count.versionCount = count.supportedVideoCount;
  return count;
}

std::uint64_t FSCatalogHelper::sizeOnDisk() const {
  std::uint64_t size = 0;
  for (const auto& file : filesUrls_) {
    // A file whose identity cannot be obtained adds nothing to the sum.
    if (auto identity = fileIdentity(file)) size += identity->size;
  }
  return size;
}

std::optional<CatalogInfo> FSCatalogHelper::getInfo() {
  CatalogInfo info(getCatalogType(), url_);
  info.volume = volume_;
  info.databaseVersion.emplace("0");
  info.photoCount = photoCount();
  info.videoCount = videoCount();
  // The album count is set only when this object also offers HasAlbums.
  if (auto* albums = capability<HasAlbums>(this))
    info.albumCount = static_cast<std::int64_t>(albums->albumIds().size());
  info.sizeOnDisk = sizeOnDisk();
  return info;
}

std::shared_ptr<CatalogSignature> FSCatalogHelper::signature() {
  const auto files = static_cast<std::int64_t>(filesUrls_.size());
  std::int64_t videos = 0;
  for (const auto& file : filesUrls_) videos += isVideo(file) ? 1 : 0;
  std::int64_t albums = 0;
  if (auto* withAlbums = capability<HasAlbums>(this)) albums = static_cast<std::int64_t>(withAlbums->albumIds().size());
  return std::make_shared<CatalogSignature>(false, "FileSystem", std::string("0"), files, files, videos, videos, albums,
                                            std::nullopt, std::nullopt, std::nullopt);
}

}  // namespace tremoline::kit
