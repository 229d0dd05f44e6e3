#pragma once

// Luminar 4 edit-state files in code: a root layer holding the develop layer (develop sub-layer,
// blacks and whites, clarity, curves) and the other adjustment layers, as Luminar 4 writes them.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/plist/plist_value.h"

namespace tremoline::tests {

struct LuminarStateSpec {
  bool raw = false;
  std::string whiteBalancePreset = "As Shot";
  /// Develop effect parameters by key ("Exposure", "Temperature" ...), as stored values.
  std::map<std::string, double> develop = {};
  std::map<std::string, double> blacksWhites = {};
  std::optional<double> clarity = {};
  /// Curve numbers by channel ("RGB", "R" ...), the first being the unused 0.5.
  std::map<std::string, std::vector<double>> curves = {};
  bool curveEnabled = true;
  std::map<std::string, double> extendedColor = {};
  /// Black-and-white channel sliders ("lRed", "sBlue" ...); no layer when empty.
  std::map<std::string, double> bwChannels = {};
  bool bwEnabled = true;
  /// Further root layers by identifier ("AIStructureEffect" ...), each with one empty effect.
  std::vector<std::string> otherLayers = {};
  /// Further root layers as they stand (`luminarToolLayer`), after `otherLayers`.
  std::vector<platform::PlistValue> toolLayers = {};
  std::int64_t orientation = 1;
  /// cropRectX, cropRectY, cropRectWidht, cropRectHeight, imageSizeWidht, imageSizeHeight, rotation.
  std::optional<std::vector<double>> crop = {};
};

/// One effect: its identifier and its parameters by key, each a record ("Value" ...) as stored.
struct LuminarEffectSpec {
  std::string identifier;
  std::map<std::string, platform::PlistValue> parameters;
};
/// A parameter record holding only a value.
platform::PlistValue luminarValue(double value);
/// A root layer of a creative or AI tool, as Luminar 4 writes it.
platform::PlistValue luminarToolLayer(const std::string& identifier, const std::vector<LuminarEffectSpec>& effects,
                                      bool enabled = true);

platform::PlistValue luminarStatePlist(const LuminarStateSpec& recipe);
/// Writes "<guid>.state" into the History folder beside the catalog, as XML.
std::string writeLuminar4State(const std::string& catalogFolder, const std::string& guid,
                               const LuminarStateSpec& recipe);

/// The document as Luminar AI writes it: every layer also holds "LocalAdjustment" and "PlainIndex".
platform::PlistValue luminarAIStatePlist(const LuminarStateSpec& recipe);
std::string writeLuminarAIState(const std::string& catalogFolder, const std::string& guid,
                                const LuminarStateSpec& recipe);
/// A root layer for every Luminar-only tool of Luminar AI: each parameter the tools description
/// names holds a value of its own (switches on, the face selector three faces) and a name as
/// Luminar shows it; the skies name the two textures by file name and path; the film grain is off.
std::vector<platform::PlistValue> luminarAIToolLayers(const std::string& skyTexture, const std::string& objectTexture);

}  // namespace tremoline::tests
