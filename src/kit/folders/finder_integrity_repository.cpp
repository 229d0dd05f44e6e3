// The integrity snapshots of the folder reader, one store folder per root folder.

#include <cstdlib>
#include <filesystem>

#include "kit/folders/finder_catalog_helper.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

namespace {

std::string standardized(const std::string& path) {
  std::string text = fs::path(path).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::string FileIntegrityRepository::defaultStoreFolder() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
    return (fs::path(data) / "tremoline" / "folder-integrity").string();
  }
  const char* home = std::getenv("HOME");
  return (fs::path(home ? home : "/tmp") / ".local" / "share" / "tremoline" / "folder-integrity").string();
}

std::string FileIntegrityRepository::folderFor(const std::string& rootFolderPath) const {
  return (fs::path(storeFolder_) /
          platform::Digest::hexOf(platform::DigestAlgorithm::sha256, standardized(rootFolderPath)))
      .string();
}

void FileIntegrityRepository::saveIntegrity(const FinderCatalogIntegrity& integrity, FinderFile::Date date) {
  FinderCatalogIntegrity copy = integrity;
  copy.snapshotDate = date;
  IntegrityFileParser parser(integrity.rootFolderUrl(), folderFor(integrity.rootFolderUrl()));
  parser.write(copy, IntegrityFiles::integrityFile);
}

std::optional<FinderCatalogIntegrity> FileIntegrityRepository::integrity(const std::string& rootFolderPath) {
  IntegrityFileParser parser(rootFolderPath, folderFor(rootFolderPath));
  return parser.read(IntegrityFiles::integrityFile);
}

}  // namespace tremoline::kit
