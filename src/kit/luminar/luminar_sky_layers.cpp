/*
 * Turns the sky adjustments kept in a Luminar stack into layers for a written state. For each sky,
 * the tool table names the layer and type to look for, the stack supplies the adjustment, and the
 * adjustment names its texture file. The texture decides whether a sky is written:
 * luminarSkyLayerStates and hasWritableLuminarSky both rest on copyableTexture, so they agree when
 * given the same placement. A written sky becomes one layer around one effect, whose parameters
 * follow the rows of the tool's table.
 */
#include "kit/luminar/luminar_sky_layers.h"

#include <filesystem>
#include <string_view>

#include "kit/luminar/luminar_definitions.h"
#include "kit/luminar/luminar_native_adjustments.h"
#include "kit/luminar/luminar_tools.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {
namespace {

using L = LayerStateIdentifier;

// What Luminar shows beside a parameter that carries no value of its own (a sky replacement's
// landscape sliders, hidden until a texture is chosen) or that is no plain slider.
struct Presentation {
  // Compared with the key of a row in the tool's table. An entry here adds no parameter by itself:
  // without a matching row it has no effect.
  std::string_view key;
  // False leaves the parameter's own hidden setting untouched instead of clearing it; the empty
  // optionals below work the same way.
  bool hidden;
  std::optional<std::string_view> name;
  std::optional<std::string_view> hiddenCondition;
  std::optional<std::string_view> type;
};
constexpr std::string_view kTextureUnchanged = "Texture.hasChanges = false";
constexpr Presentation kSkyReplacement[] = {
    {"Contrast", true, "Landscape Contrast", kTextureUnchanged, std::nullopt},
    {"Exposure", true, "Landscape Exposure", kTextureUnchanged, std::nullopt},
    {"Texture1", true, std::nullopt, std::nullopt, std::nullopt},
    {"TextureOld", true, std::nullopt, std::nullopt, std::nullopt},
    {"Tint", true, "Sky Tint", kTextureUnchanged, std::nullopt},
    {"ToneGradient", true, std::nullopt, std::nullopt, std::nullopt},
};
constexpr Presentation kAugmentedSky[] = {
    {"FlipH", false, "Flip Object", std::nullopt, "Checkbox"},
};

// The generic lambda is there because the two tables are arrays of different lengths. Every sky
// other than the replacement is looked up in the augmented table, so a third sky tool would need
// its own branch. Null means the parameter gets no special presentation.
const Presentation* presentationOf(L sky, std::string_view key) {
  const auto find = [&](const auto& table) -> const Presentation* {
    for (const auto& row : table)
      if (row.key == key) return &row;
    return nullptr;
  };
  return sky == L::SkyReplacementAiAdjustmentLayer ? find(kSkyReplacement) : find(kAugmentedSky);
}

// Turns a failure to read the tool table into null, which the callers treat like a stack without
// that sky, so one bad table does not abort the writing of a whole state.
const LuminarTool* toolOf(L sky) {
  try {
    return LuminarTools::shared().tool(sky);
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error, std::string("The Luminar tools cannot be read: ") + error.what());
    return nullptr;
  }
}

// The stack's adjustment of a sky layer, when it is one of that tool.
const LuminarNativeAdjustment* skyOf(const LuminarImageAdjustmentStack* stack, const LuminarTool& tool) {
  if (!stack || !stack->nativeAdjustments) return nullptr;
  const auto found = stack->nativeAdjustments->find(tool.layer);
  // Finding the layer is not enough: the entry may be empty or belong to another tool, and its
  // fields would then be read under the wrong names. The pointer returned stays owned by the
  // stack.
  if (found == stack->nativeAdjustments->end() || !found->second || found->second->type() != tool.type) return nullptr;
  return found->second.get();
}

// Builds the layer around the sky with neutral settings. The caller still has to set whether it is
// enabled and its effects. Both identifiers are drawn anew on each call, so writing the same stack
// twice gives layers with different identifiers.
LuminarLayerState skyLayer(L sky, const std::string& canvas) {
  LuminarLayerState layer;
  layer.amount = 1.0;
  layer.blendModeIdentifier = "Normal";
  layer.effectsAmount = 1.0;
  layer.historyBrushCount = 0;
  layer.identifier = platform::randomUUIDText();
  layer.layerIdentifier = std::string(rawValue(sky));
  layer.layerUUID = platform::randomUUIDText();
  layer.maskEnabled = true;
  layer.name = std::string(layerName(sky).value_or(rawValue(sky)));
  layer.preferredCanvasSize = canvas;
  // Luminar draws the augmented sky's object as a layer of effects.
  if (sky == L::AugmentedSkyAiAdjustmentLayer) layer.isEffectsLayerState = true;
  return layer;
}

// The texture file of a sky, when it is one the written catalog can get.
std::optional<LuminarResourceToCopy> copyableTexture(const LuminarNativeAdjustment& sky,
                                                     const LuminarResourcePlacement& placement) {
  const auto files = sky.resourcesToCopy();
  if (!files || files->empty()) return std::nullopt;
  if (!placement.canTake(files->front())) return std::nullopt;
  return files->front();
}

}  // namespace

bool LuminarResourcePlacement::canTake(const LuminarResourceToCopy& file) const {
  if (!canCopy) return true;
  auto key = std::make_pair(file.name, file.originalPath);
  // The key holds the source path as well as the name, so two files called sky.jpg in different
  // folders get separate answers. An answer is never asked again: a file that becomes available
  // later needs a new placement.
  if (const auto found = answers_.find(key); found != answers_.end()) return found->second;
  const bool answer = canCopy(file);
  answers_.emplace(std::move(key), answer);
  return answer;
}

const std::vector<LayerStateIdentifier>& luminarSkyLayers() {
  static const std::vector<LayerStateIdentifier> skies{L::SkyReplacementAiAdjustmentLayer,
                                                       L::AugmentedSkyAiAdjustmentLayer};
  return skies;
}

// Only the path entry follows writtenPath; the cached name keeps the source path. For a later
// generation, with path /a/sky.jpg and writtenPath /b/sky.jpg, the cached name is /a/sky.jpg and
// the path /b/sky.jpg.
LuminarEffectParameter luminarSkyTextureParameter(const LuminarNativeAdjustment& sky, const LuminarTool& tool,
                                                  const std::optional<std::string>& writtenPath) {
  const std::string name = sky.text("textureName").value_or("");
  const std::string path = sky.text("texturePath").value_or("");
  // Luminar 4 finds the texture by the name of its copy in the catalog; the later generations by
  // its path. Every generation's reader takes the path too.
  auto texture = LuminarEffectParameter::resourceParameter(
      std::map<std::string, std::string>{{kLuminarTextureNameKey, name}, {kLuminarTextureCachedNameKey, path}});
  // Whichever constructor is used must leave the string dictionary set, because the path is then
  // stored through it without a check.
  if (sky.appVersion() == LuminarAppVersion::luminar4) {
    texture = tool.layer == L::AugmentedSkyAiAdjustmentLayer
                  ? LuminarEffectParameter::skySFXResourceParameter(name, path)
                  : LuminarEffectParameter::skyTextureResourceParameter(name, path);
  }
  (*texture.optionalDataAsStringDictionary)[kLuminarTexturePathKey] = writtenPath.value_or(path);
  return texture;
}

LuminarEffect luminarSkyEffect(LayerStateIdentifier sky, const LuminarImageAdjustmentStack* stack,
                               const std::optional<std::string>& writtenPath) {
  LuminarEffect effect;
  const auto* tool = toolOf(sky);
  if (!tool) return effect;
  effect.Identifier = tool->effects.empty() ? std::string() : tool->effects.front();
  const auto* adjustment = skyOf(stack, *tool);
  // The effect returned here already has its identifier but no parameters, whereas an unreadable
  // tool table gives a wholly default effect.
  if (!adjustment) {
    KespCatalogKitModule::log(platform::LogLevel::error, [&] {
      return "Could not access the " + tool->type + " object from the stack. It should have been present";
    });
    return effect;
  }
  for (const auto& row : tool->parameters) {
    if (row.key == "Texture") {
      effect.Parameters[row.key] = luminarSkyTextureParameter(*adjustment, *tool, writtenPath);
      continue;
    }
    LuminarEffectParameter parameter;
    const auto* field = row.field ? tool->field(*row.field) : nullptr;
    std::optional<double> value;
    // A row's fixed value wins when the row is marked constant or has no field to read. Otherwise
    // the adjustment decides, and the fixed value of a row that has a field is ignored.
    if (row.write && (row.constant || !field)) {
      value = *row.write;
    } else if (field && field->kind == LuminarToolField::Kind::switchValue) {
      // Luminar keeps switches as 10 for on.
      value = adjustment->flag(field->name) ? 10.0 : 0.0;
    } else if (field) {
      value = adjustment->number(field->name);
    }
    // A row that yields no value still becomes a parameter, carrying only its presentation, so the
    // effect keeps an entry for every row of the table.
    if (value) {
      parameter.optionalDataType = 0;
      parameter.value = value;
    }
    if (const auto* shown = presentationOf(sky, row.key)) {
      if (shown->hidden) parameter.hidden = true;
      if (shown->name) parameter.name = std::string(*shown->name);
      if (shown->hiddenCondition) parameter.hiddenCondition = std::string(*shown->hiddenCondition);
      if (shown->type) parameter.type = std::string(*shown->type);
    }
    effect.Parameters[row.key] = std::move(parameter);
  }
  return effect;
}

std::optional<LuminarPlacedTexture> luminarPlacedSkyTexture(const LuminarImageAdjustmentStack& stack,
                                                            LayerStateIdentifier sky,
                                                            const LuminarResourcePlacement& placement) {
  const auto* tool = toolOf(sky);
  const auto* adjustment = tool ? skyOf(&stack, *tool) : nullptr;
  if (!adjustment) return std::nullopt;
  auto texture = copyableTexture(*adjustment, placement);
  if (!texture) return std::nullopt;
  // The path has to be built before the return statement, which moves the texture and its name
  // away.
  std::string written = (std::filesystem::path(placement.resourcesFolder) / texture->name).string();
  return LuminarPlacedTexture{std::move(*texture), std::move(written)};
}

std::vector<LuminarLayerState> luminarSkyLayerStates(const LuminarImageAdjustmentStack& stack,
                                                     const std::string& canvas,
                                                     const LuminarResourcePlacement& placement,
                                                     std::vector<LuminarResourceToCopy>& resources) {
  std::vector<LuminarLayerState> layers;
  for (const auto sky : luminarSkyLayers()) {
    const auto* tool = toolOf(sky);
    const auto* adjustment = tool ? skyOf(&stack, *tool) : nullptr;
    // A sky the stack does not hold is passed over silently; only one that is present but cannot
    // be copied is worth a warning.
    if (!adjustment) continue;
    const auto texture = luminarPlacedSkyTexture(stack, sky, placement);
    if (!texture) {
      // Without its texture Luminar would show the sky as missing: the tool stays a loss.
      KespCatalogKitModule::log(platform::LogLevel::warning, [&] {
        return "The " + tool->type + " is not written: its texture " + adjustment->text("texturePath").value_or("") +
               " cannot be copied into the catalog";
      });
      continue;
    }
    auto layer = skyLayer(sky, canvas);
    layer.enabled = adjustment->isEnabled();
    layer.effectsArray = std::vector<LuminarEffect>{luminarSkyEffect(sky, &stack, texture->writtenPath)};
    layers.push_back(std::move(layer));
    // Added only together with its layer, so no file is copied for a sky that was left out. Files
    // already in the list are kept.
    resources.push_back(texture->file);
  }
  return layers;
}

bool hasWritableLuminarSky(const ImageAdjustmentStack& stack, const LuminarResourcePlacement& placement) {
  // Stacks of other catalogs hold no Luminar adjustments, so the cast failing is an ordinary
  // answer, not an error.
  const auto* luminar = dynamic_cast<const LuminarImageAdjustmentStack*>(&stack);
  if (!luminar) return false;
  for (const auto sky : luminarSkyLayers()) {
    const auto* tool = toolOf(sky);
    const auto* adjustment = tool ? skyOf(luminar, *tool) : nullptr;
    if (adjustment && copyableTexture(*adjustment, placement)) return true;
  }
  return false;
}

}  // namespace tremoline::kit
