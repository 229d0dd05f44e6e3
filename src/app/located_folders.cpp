/*
 * Keeps, per catalog, the local folders chosen for its volumes and root folders, in memory and in
 * a JSON file. The constructor reads the file once; from then on the map in memory is what lookups
 * use, and each change rewrites the whole file from it. Catalog paths pass through one key
 * function on every lookup and change, so that both meet at the same entry. Public calls take the
 * mutex themselves, while the private save relies on its caller holding it.
 */
#include "app/located_folders.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "app/file_writing.h"
#include "kit/model/catalog_location.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::app {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A file larger than this is none of ours.
constexpr std::uintmax_t kMaxFileSize = 8u << 20;

// Made absolute first, so a relative and an absolute spelling of a catalog path share one entry.
// If that fails, the path is standardised as given.
std::string keyOf(const std::string& catalogPath) {
  std::error_code ec;
  const auto absolute = fs::absolute(catalogPath, ec);
  return kit::standardizedPath(ec ? catalogPath : absolute.string());
}

// Checks the folder and returns the form that is stored. Both locate methods call it before they
// lock or change anything, so a bad folder leaves the map and the file as they were.
std::string folderOf(const std::string& folder) {
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) {
    throw std::invalid_argument(folder.empty() ? std::string("no folder was chosen") : folder + " is not a folder");
  }
  const auto absolute = fs::absolute(folder, ec);
  return kit::standardizedPath(ec ? folder : absolute.string());
}

// Either member may be missing and is then empty. A wrong shape throws, which costs the
// constructor this one catalog and not the rest of the file.
LocatedCatalog decode(const Json& value) {
  LocatedCatalog catalog;
  if (!value.is_object()) throw std::runtime_error("an entry is not an object");
  if (const auto volumes = value.find("volumes"); volumes != value.end()) {
    if (!volumes->is_object()) throw std::runtime_error("volumes is not an object");
    for (const auto& [name, folder] : volumes->items()) {
      if (!folder.is_string()) throw std::runtime_error("the folder of the volume " + name + " is not a text");
      catalog.volumes[name] = folder.get<std::string>();
    }
  }
  if (const auto folders = value.find("folders"); folders != value.end()) {
    if (!folders->is_array()) throw std::runtime_error("folders is not a list");
    for (const auto& pair : *folders) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        throw std::runtime_error("a folder is not a pair of texts");
      }
      catalog.folders.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  }
  return catalog;
}

}  // namespace

// A relative XDG_DATA_HOME is ignored, as if it were not set.
fs::path LocatedFolders::defaultPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && *data == '/') return fs::path(data) / "tremoline" / "located-folders.json";
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr ? home : "/") / ".local" / "share" / "tremoline" / "located-folders.json";
}

LocatedFolders::LocatedFolders(fs::path file) : path_(std::move(file)) {
  std::error_code ec;
  if (!fs::exists(path_, ec)) return;
  const auto size = fs::file_size(path_, ec);
  // The size is checked before the file is read into memory; exactly 8 MiB still passes.
  if (ec || size > kMaxFileSize) {
    loadError_ = "cannot read " + path_.string() + (ec ? ": " + ec.message() : ": larger than 8 MiB");
    return;
  }
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // Parsing without exceptions gives a discarded value for bad JSON. A file that could not be
  // opened leaves the text empty and ends up here too.
  const Json document = Json::parse(text.str(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    loadError_ = path_.string() + " is not a file of located folders (no JSON object)";
    return;
  }
  for (const auto& [key, value] : document.items()) {
    try {
      // The right side is evaluated first, so a throwing decode adds no entry under this key.
      catalogs_[key] = decode(value);
    } catch (const std::exception& e) {
      kit::KespCatalogKitModule::log(platform::LogLevel::warning, [&, catalogKey = key] {
        return "the located folders of " + catalogKey + " in " + path_.string() + " are left out: " + e.what();
      });
    }
  }
}

std::optional<std::string> LocatedFolders::loadError() const {
  std::lock_guard lock(mutex_);
  return loadError_;
}

// Returns a copy, which stays valid when another thread changes the map after the lock is
// released.
LocatedCatalog LocatedFolders::catalog(const std::string& catalogPath) const {
  std::lock_guard lock(mutex_);
  const auto found = catalogs_.find(keyOf(catalogPath));
  return found == catalogs_.end() ? LocatedCatalog{} : found->second;
}

void LocatedFolders::locateVolume(const std::string& catalogPath, const std::string& volumeName,
                                  const std::string& folder) {
  if (volumeName.empty()) throw std::invalid_argument("a volume has no name to locate it by");
  const auto local = folderOf(folder);
  std::lock_guard lock(mutex_);
  // The map changes before the file is written, so the choice stays in memory even when save
  // throws.
  catalogs_[keyOf(catalogPath)].volumes[volumeName] = local;
  save();
}

void LocatedFolders::locateFolder(const std::string& catalogPath, const std::string& recordedRoot,
                                  const std::string& folder) {
  // The normalised form serves only as a test; the root is stored exactly as it was passed in.
  if (!platform::VolumeService::normalizedRecordedPath(recordedRoot)) {
    throw std::invalid_argument(recordedRoot + " is not a folder as a catalog records one");
  }
  const auto local = folderOf(folder);
  std::lock_guard lock(mutex_);
  auto& folders = catalogs_[keyOf(catalogPath)].folders;
  // Locating a root again replaces its entry and moves it to the end: A→/x, B→/y with A now at /z
  // becomes B→/y, A→/z. Roots are compared as exact text.
  std::erase_if(folders, [&](const auto& entry) { return entry.first == recordedRoot; });
  folders.emplace_back(recordedRoot, local);
  save();
}

// catalog() locks and unlocks by itself, so the mutex is not held while the volume service is
// called.
void LocatedFolders::applyTo(const std::string& catalogPath, platform::VolumeService& volumes) const {
  const auto located = catalog(catalogPath);
  volumes.setVolumeMap(located.volumes);
  volumes.setPathMap(located.folders);
}

// Must be called with `mutex_` held and must not lock it, as std::mutex is not recursive.
void LocatedFolders::save() const {
  Json document = Json::object();
  for (const auto& [key, catalog] : catalogs_) {
    if (catalog.empty()) continue;
    Json folders = Json::array();
    // A list of two texts, the shape that decode demands; the order of the folders is kept.
    for (const auto& [from, to] : catalog.folders) folders.push_back(Json::array({from, to}));
    document[key] = {{"volumes", catalog.volumes}, {"folders", folders}};
  }
  std::error_code ec;
  // The error is not looked at here: if the folder is missing after this, writing the file fails
  // and throws.
  fs::create_directories(path_.parent_path(), ec);
  // Paths may hold bytes that are not UTF-8, on which dump would throw by default; `replace`
  // writes U+FFFD for them.
  writeFileAtomically(path_, document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

}  // namespace tremoline::app
