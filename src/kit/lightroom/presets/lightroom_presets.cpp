/*
 * Reads develop presets from XMP files into a map keyed by preset name. The folder walk filters
 * hidden items and packages and passes each .xmp file to the single-file reader, which checks
 * size, XML and required fields in that order. A file that fails is logged and skipped, so one bad
 * preset does not end the walk. Problems with the walk itself are logged too and leave the presets
 * read up to then in the map.
 */
#include "kit/lightroom/presets/lightroom_presets.h"

#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <set>

#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/apps/app_locator.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
using platform::LogLevel;

LightroomCatalogError::LightroomCatalogError(Case errorCase)
    : KitError("LightroomCatalogError.LightroomNotInstalled"), case_(errorCase) {}

namespace {

// Preset files are small; anything larger is no preset.
constexpr std::uintmax_t kMaximumPresetBytes = 16 * 1024 * 1024;

std::optional<std::string> trimmedText(pugi::xml_node node) {
  // A missing node gives no value, but one holding only white space gives an empty string. The
  // validity check below tests for presence alone, so an empty name or group still counts as
  // given.
  if (!node) return std::nullopt;
  std::string text = node.child_value();
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::optional<std::string> attribute(pugi::xml_node node, const char* name) {
  const auto found = node.attribute(name);
  if (!found) return std::nullopt;
  return std::string(found.value());
}

std::optional<std::string> firstAltItem(pugi::xml_node description, const char* name) {
  // pugixml answers a missing child with a null node, so the chain needs no checks between its
  // steps. Only the first list item is read, whatever its language.
  return trimmedText(description.child(name).child("rdf:Alt").child("rdf:li"));
}

bool isPackage(const fs::path& path) {
  static const std::set<std::string> extensions = {".app",    ".bundle",   ".framework",
                                                   ".plugin", ".lrplugin", ".lrdevplugin"};
  return extensions.count(path.extension().string()) > 0;
}

}  // namespace

std::optional<fs::path> installedLightroomPresetsFolder() {
  const auto application = platform::AppLocator::shared().applicationPath(kLightroomClassicBundleIdentifier);
  if (!application) return std::nullopt;
  // Normalising works on the text of the path alone; whether the folder exists shows only when it
  // is walked.
  return (*application / "Contents" / "Resources" / "Settings").lexically_normal();
}

std::optional<PresetDefinition> readLightroomPreset(const fs::path& file) {
  const auto name = file.stem().string();
  const auto failed = [&]() -> std::optional<PresetDefinition> {
    TREMOLINE_KIT_LOG(LogLevel::error, "Failed to parse preset at path " + file.string());
    return std::nullopt;
  };
  std::error_code error;
  const auto size = fs::file_size(file, error);
  // The size is tested before any byte is read, so an oversized file never reaches memory. A file
  // of exactly 16 MiB is still accepted.
  if (error || size > kMaximumPresetBytes) return failed();
  std::ifstream in(file, std::ios::binary);
  if (!in) return failed();
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  pugi::xml_document document;
  if (!document.load_buffer(bytes.data(), bytes.size())) return failed();
  // pugixml matches names as plain text, prefix included, so the elements must be spelled with
  // "rdf:" and "crs:" exactly. If one is absent, the description is a null node, the lookups below
  // find nothing and the file is skipped as no valid preset.
  const auto description = document.document_element().child("rdf:RDF").child("rdf:Description");
  const auto presetName = firstAltItem(description, "crs:Name");
  const auto presetType = attribute(description, "crs:PresetType");
  const auto cluster = attribute(description, "crs:Cluster");
  const auto group = firstAltItem(description, "crs:Group");
  const auto uuid = attribute(description, "crs:UUID");
  // The preset type may be missing, but if it is there it must not be empty. Cluster, group and
  // UUID only have to be present.
  const bool valid =
      presetName && description.first_attribute() && !(presetType && presetType->empty()) && cluster && group && uuid;
  if (!valid) {
    TREMOLINE_KIT_LOG(LogLevel::debug, "Skip " + name + ": not a valid LR Preset.");
    return std::nullopt;
  }
  return PresetDefinition{*uuid, *presetName, *cluster, file.string(), std::nullopt};
}

void loadLightroomPresets(const fs::path& folder, std::map<std::string, PresetDefinition>& presets) {
  std::error_code error;
  fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
  if (error) {
    TREMOLINE_KIT_LOG(LogLevel::error, ">>>> Error While Scanning Volume \n - url: " + folder.string() +
                                           "\n - error: " + error.message());
  }
  // After a failed start the loop body does not run. Each increment sets the error anew before the
  // condition is tested, so an entry whose kind could not be read does not stop the walk, while a
  // failed increment does.
  for (auto it = walk; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const auto& path = it->path();
    if (path.filename().string().rfind('.', 0) == 0) {
      // Skipping the entry alone would still let the next increment descend into it; recursion has
      // to be turned off while the iterator stands on the hidden folder.
      if (it->is_directory(error)) it.disable_recursion_pending();
      continue;
    }
    const bool directory = it->is_directory(error);
    if (directory && !isPackage(path)) {
      TREMOLINE_KIT_LOG(LogLevel::debug, "Processing Presets folder " + path.filename().string());
      continue;
    }
    if (directory) it.disable_recursion_pending();
    if (path.extension() != ".xmp" || directory) continue;
    if (auto preset = readLightroomPreset(path)) presets.insert_or_assign(preset->name, std::move(*preset));
  }
  if (error) {
    TREMOLINE_KIT_LOG(LogLevel::error, ">>>> Error While Scanning Volume \n - url: " + folder.string() +
                                           "\n - error: " + error.message());
  }
  // The count is the size of the whole map, including presets it held before this call.
  TREMOLINE_KIT_LOG(LogLevel::debug, "Processed " + std::to_string(presets.size()) + " presets...");
}

}  // namespace tremoline::kit
