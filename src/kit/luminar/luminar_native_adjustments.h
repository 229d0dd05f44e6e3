#pragma once

// The Luminar-only adjustments of a version: one value per creative or AI layer of its edit state
// (film grain, sky replacement, face ...), read through the state proxy with the tool descriptions
// of `LuminarTools`, and the white-balance temperature and tint of the develop layer. They travel
// beside the neutral adjustments; a Luminar writer rebuilds its layers from them.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/luminar/luminar4_state.h"
#include "kit/luminar/luminar4_writable_state.h"
#include "kit/luminar/luminar_layer_identifier.h"
#include "kit/luminar/luminar_tools.h"

namespace tremoline::kit {

class LuminarImageAdjustmentStack;

/// One Luminar-only adjustment. Its `type` names what it mirrors ("LuminarFilmGrain",
/// "LuminarWBTemperature" ...); its fields are those of the tool's description.
class LuminarNativeAdjustment {
 public:
  static constexpr const char* kWBTemperature = "LuminarWBTemperature";

  /// The value of a tool's layer; none for a sky whose texture is not named by both its file
  /// name and its path.
  static std::optional<LuminarNativeAdjustment> fromStateProxy(const LuminarTool& tool, const LuminarStateProxy& proxy);
  /// The same, with the layer status asked for another kind (the glow a generation keeps apart).
  static std::optional<LuminarNativeAdjustment> read(const LuminarTool& tool, const LuminarStateProxy& proxy,
                                                     LayerStateIdentifier statusLayer);
  /// The develop layer's temperature and tint, scaled as Luminar shows them.
  static LuminarNativeAdjustment whiteBalanceTemperature(const LuminarStateProxy& proxy);

  const std::string& type() const { return type_; }
  /// The tool it was read with; none for the white balance.
  const LuminarTool* tool() const { return tool_; }
  LuminarAppVersion appVersion() const { return appVersion_; }
  bool isEnabled() const { return isEnabled_; }
  bool hasMask() const { return hasMask_; }

  /// A number field (0 when the type has none of that name).
  double number(std::string_view field) const;
  /// The white balance's normalised temperature ("n_temperature") and tint ("n_tint").
  std::optional<double> optionalNumber(std::string_view field) const;
  bool flag(std::string_view field) const;
  std::optional<std::string> text(std::string_view field) const;
  std::optional<std::vector<std::string>> list(std::string_view field) const;

  /// A parameter record of the tool's layer as the state stored it, by its effect and its stored
  /// key; none when the state has no such record. A Luminar writer gives these back as they were,
  /// the fields above holding only what the other catalogs can use.
  const LuminarEffectParameter* storedParameter(std::string_view effect, std::string_view key) const;
  const std::map<std::pair<std::string, std::string>, LuminarEffectParameter>& storedParameters() const {
    return stored_;
  }

  /// The files a Luminar writer copies into the catalog for it: the sky textures; none for the
  /// other kinds.
  std::optional<std::vector<LuminarResourceToCopy>> resourcesToCopy() const;
  /// "Film Grain[On] (amount=20.000, roughness=30.000, size=20.000)".
  std::string description() const;

  bool operator==(const LuminarNativeAdjustment&) const = default;

 private:
  std::string type_;
  const LuminarTool* tool_ = nullptr;
  LuminarAppVersion appVersion_ = LuminarAppVersion::luminar4;
  bool isEnabled_ = false;
  bool hasMask_ = false;
  std::map<std::string, double, std::less<>> numbers_;
  std::map<std::string, std::optional<double>, std::less<>> optionalNumbers_;
  std::map<std::string, bool, std::less<>> flags_;
  std::map<std::string, std::string, std::less<>> texts_;
  std::map<std::string, std::vector<std::string>, std::less<>> lists_;
  std::map<std::pair<std::string, std::string>, LuminarEffectParameter> stored_;
};

/// Reads the Luminar-only layers of a state into the stack: the layer count, one value per layer
/// present (stored under its layer, `hasMasks` raised for a masked one), the develop layer's white
/// balance, and `hasNonSupportedAdjustments` for every tool layer present. Nothing without a proxy.
void applyNativeAdjustments(LuminarImageAdjustmentStack& stack, const LuminarStateProxy* proxy);

/// The name a texture's copy has in a catalog's History/resources: the tool's prefix and the file's
/// name, or the file's name alone when it already carries the prefix (a catalog we wrote).
std::string luminarResourceName(const std::string& prefix, const std::string& path);

/// The files a Luminar writer copies for the stack's adjustments (their sky textures); none when the
/// stack holds no Luminar-only adjustment.
std::optional<std::vector<LuminarResourceToCopy>> luminarResourcesToCopy(const LuminarImageAdjustmentStack& stack);

/// A parameter of a Luminar 4 or AI layer, found as the tool's description says: the layer among
/// the root layer's sub-layers, its first effect or the named one, the key. Shared by the proxies.
std::optional<LuminarEffectParameter> luminarLayerParameter(const LuminarLayerState* layer,
                                                            const LuminarToolParameter& parameter);

}  // namespace tremoline::kit
