#pragma once

// The develop presets that ship inside a Lightroom Classic installation: XMP files under the
// application's Contents/Resources/Settings folder.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "kit/reader/metadata_sync.h"
#include "kit/support/kit_error.h"

namespace tremoline::kit {

/// No Lightroom Classic application could be found.
class LightroomCatalogError : public KitError {
 public:
  enum class Case { LightroomNotInstalled };
  explicit LightroomCatalogError(Case errorCase);
  Case errorCase() const { return case_; }

 private:
  Case case_;
};

/// The bundle identifier of Lightroom Classic.
inline constexpr const char* kLightroomClassicBundleIdentifier = "com.adobe.LightroomClassicCC7";

/// The presets folder of the installed application; none when it is not installed.
std::optional<std::filesystem::path> installedLightroomPresetsFolder();

/// One preset file read; none (with a log line) when it is not a valid develop preset.
std::optional<PresetDefinition> readLightroomPreset(const std::filesystem::path& file);

/// Walks the folder depth first (hidden items skipped, packages not entered) and stores every valid
/// preset under its name, replacing an earlier one of the same name. A missing folder reads nothing.
void loadLightroomPresets(const std::filesystem::path& folder, std::map<std::string, PresetDefinition>& presets);

}  // namespace tremoline::kit
