/*
 * Finds the marker file in a catalog's root folder and turns its text into a sidecar record, with
 * the checks on the file and its text made before decoding.
 */
#include "kit/folders/fs_file_volume.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/util/text_encoding.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

std::string sidecarFilePath(const std::string& catalogFolder) {
  return (fs::path(catalogFolder) / kCatalogMarkerFileName).string();
}

bool sidecarFileExists(const std::string& catalogFolder) {
  std::error_code error;
  return fs::exists(sidecarFilePath(catalogFolder), error);
}

std::optional<CatalogSidecar> readSidecarFile(const std::string& catalogFolder) {
  const std::string path = sidecarFilePath(catalogFolder);
  // A folder without a marker leaves here, before the file is opened, so that the read error below
  // concerns a marker that exists.
  if (!sidecarFileExists(catalogFolder)) return std::nullopt;
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  if (!stream && !stream.eof()) throw std::runtime_error("cannot read " + path);
  // A marker is a few dozen bytes: anything large is no marker.
  if (text.str().size() > (1u << 20)) throw std::runtime_error("the catalog marker " + path + " is too large");
  // Tested ahead of the decoder, so text in another encoding counts as no marker and raises no
  // decoding error.
  if (!core::isValidUTF8(text.str())) return std::nullopt;
  return CatalogSidecar::decodeJSON(text.str());
}

}  // namespace tremoline::kit
