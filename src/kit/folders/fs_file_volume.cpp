#include "kit/folders/fs_file_volume.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tremoline::kit {

namespace fs = std::filesystem;

namespace {

bool isUTF8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

std::string sidecarFilePath(const std::string& catalogFolder) {
  return (fs::path(catalogFolder) / kCatalogMarkerFileName).string();
}

bool sidecarFileExists(const std::string& catalogFolder) {
  std::error_code error;
  return fs::exists(sidecarFilePath(catalogFolder), error);
}

std::optional<CatalogSidecar> readSidecarFile(const std::string& catalogFolder) {
  const std::string path = sidecarFilePath(catalogFolder);
  if (!sidecarFileExists(catalogFolder)) return std::nullopt;
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  if (!stream && !stream.eof()) throw std::runtime_error("cannot read " + path);
  // A marker is a few dozen bytes: anything large is no marker.
  if (text.str().size() > (1u << 20)) throw std::runtime_error("the catalog marker " + path + " is too large");
  if (!isUTF8(text.str())) return std::nullopt;
  return CatalogSidecar::decodeJSON(text.str());
}

}  // namespace tremoline::kit
