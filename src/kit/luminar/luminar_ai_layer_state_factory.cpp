/*
 * Turns the adjustments of one version into a chain of Luminar AI history documents. The entry
 * point asks which kinds of edit exist, then builds one whole state per history step; a state
 * holds a single image layer whose children are the develop, colour, landscape, black-and-white
 * and native tool layers. Tool layers are filled from shared tool descriptions, with the source's
 * stored records or field values laid over them. A restriction list passed down the calls decides
 * which native tools a state may show, so successive states can add one tool at a time. Skies also
 * need a texture placement, and their files are collected along the way.
 */
#include "kit/luminar/luminar_ai_layer_state_factory.h"

#include <algorithm>
#include <filesystem>

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/adjustments/version_adjustment_stacks.h"
#include "kit/luminar/luminar_definitions.h"
#include "kit/luminar/luminar_layer_builders.h"
#include "kit/luminar/luminar_native_adjustments.h"
#include "kit/luminar/luminar_sky_layers.h"
#include "kit/luminar/luminar_tools.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {
namespace {

using namespace luminar_detail;
using L = LayerStateIdentifier;
using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;

// Names the state that brings in the develop edits, and stands in for a tool's state when its
// identifier has no layer name.
constexpr const char* kImportStateName = "Tremoline Import";

// The tool descriptions; none (logged) when they cannot be read: the layers are then written
// without the tools' effects, and the conversion goes on.
const LuminarTools* tools() {
  // The failure is turned into a null pointer here, so callers have to test the result before
  // using it. An exception let through would end the whole history instead of costing some layers
  // their effects.
  try {
    return &LuminarTools::shared();
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error, std::string("The Luminar tools cannot be read: ") + error.what());
    return nullptr;
  }
}

// Every layer Luminar AI writes carries its two keys, the layer being global and unnumbered.
LuminarLayerState aiLayer(std::string name, std::optional<std::string> identifier, const std::string& canvas) {
  auto l = layer(std::move(name), std::move(identifier), canvas);
  // Starts as false here; builders of layers that do hold effects of that kind switch it on after
  // this call.
  l.isEffectsLayerState = false;
  l.localAdjustment = false;
  l.plainIndex = 0;
  return l;
}

// Gives a finished layer tree the two Luminar AI keys. It is needed for sub-layers that come from
// the shared builders rather than from aiLayer, and it goes down through all children, so it has
// to run after the tree is assembled.
void markAI(LuminarLayerState& l) {
  l.localAdjustment = false;
  l.plainIndex = 0;
  // A flag that is already true stays true: the Optics and Light layers set it before the tree is
  // marked, and overwriting it would lose that.
  if (!l.isEffectsLayerState) l.isEffectsLayerState = false;
  if (l.subLayersStates)
    for (auto& child : *l.subLayersStates) markAI(child);
}

// A group counts when it is both switched on and holding values. An enabled but empty group, or a
// filled one that is switched off, does not make the develop layer visible.
bool hasActiveGroups(const PhotoDevelopmentAdjustment& develop) {
  for (const auto& group : develop.adjustmentGroups()) {
    if (group && group->groupIsEnabled() && group->hasValues()) return true;
  }
  return false;
}

// Null covers three cases alike: the stack has no native adjustments, the identifier is not among
// them, or its entry holds no object. The pointer is borrowed from the stack and must not outlive
// it.
const LuminarNativeAdjustment* nativeOf(const LuminarImageAdjustmentStack& stack, L identifier) {
  if (!stack.nativeAdjustments) return nullptr;
  const auto found = stack.nativeAdjustments->find(identifier);
  return found == stack.nativeAdjustments->end() ? nullptr : found->second.get();
}

// Reads the adjustment's value for a parameter through the field the tool description links to it.
// None means there is no such link or the field is of another kind, and the caller then falls back
// to the description's fixed value.
std::optional<double> fieldValue(const LuminarTool& tool, const LuminarToolParameter& parameter,
                                 const LuminarNativeAdjustment& adjustment) {
  if (!parameter.field) return std::nullopt;
  const auto* field = tool.field(*parameter.field);
  if (!field) return std::nullopt;
  switch (field->kind) {
    case LuminarToolField::Kind::number:
      return adjustment.number(field->name);
    case LuminarToolField::Kind::switchValue:
      // A switch is stored as a number: on gives 10.0, off gives 0.0. Off is therefore a real
      // value and does not trigger the fallback.
      return adjustment.flag(field->name) ? 10.0 : 0.0;
    default:
      return std::nullopt;
  }
}

// One record of a tool's effect: the source state's own record where it kept one, else the
// description's, its value from the adjustment's field, a fixed value, or none.
std::optional<LuminarEffectParameter> toolParameter(const LuminarTool& tool, const LuminarToolParameter& parameter,
                                                    const LuminarNativeAdjustment* adjustment) {
  const std::string& effect = tool.effectOf(parameter);
  const LuminarEffectParameter* stored =
      adjustment ? adjustment->storedParameter(effect, parameter.searchedKey()) : nullptr;
  // Luminar 4 and AI keep a record whole. Neo keeps a name, a value and a curve only: the rest of
  // the record comes from the description, else Luminar AI would get records without presentation.
  if (stored &&
      (adjustment->appVersion() != LuminarAppVersion::luminarNeo || !parameter.written || parameter.isResource))
    return *stored;
  // From here on the record is built from the description, so a parameter the description does not
  // write yields nothing unless the test above already returned a stored record.
  if (!parameter.written) return std::nullopt;
  // A sky's texture names the copy in the written catalog: its layer sets it.
  if (parameter.isResource) return std::nullopt;
  // The default build is for a tool with no adjustment of its own. As soon as an adjustment is
  // present the normal build is used, even when none of its fields supplies a value.
  const auto& build = !adjustment && parameter.buildDefault ? *parameter.buildDefault : parameter.build;
  LuminarEffectParameter record = build.fields ? *build.fields : LuminarEffectParameter{};
  // Must come before the stored value is copied: a record declared to have no value stays without
  // one, even if a Neo source kept a value for it.
  if (build.withoutValue) return record;
  if (stored) {
    // Type and curve replace the description's when the source has them, while the value is
    // replaced unconditionally, so a stored record without a value clears the description's.
    if (stored->optionalDataType) record.optionalDataType = stored->optionalDataType;
    if (stored->optionalDataAsDoubleArray) record.optionalDataAsDoubleArray = stored->optionalDataAsDoubleArray;
    record.value = stored->value;
    // A value goes out with a data type beside it; 0 is filled in when neither the source nor the
    // description gave one.
    if (record.value && !record.optionalDataType) record.optionalDataType = 0;
    return record;
  }
  std::optional<double> value;
  // A constant parameter ignores the adjustment and takes the description's fixed value. Otherwise
  // the field wins: a switch that is on gives 10.0 even where the fixed value differs. With
  // neither, the record is returned with no value added.
  if (adjustment && !parameter.constant) value = fieldValue(tool, parameter, *adjustment);
  if (!value) value = parameter.write;
  if (value) {
    if (!record.optionalDataType) record.optionalDataType = 0;
    record.value = *value;
  }
  return record;
}

struct NativeRow {
  L identifier;
  // The tool whose layer is written: Luminar AI keeps its glow in a glow-Orton layer.
  L tool;
  const char* name;
};

// Maps a source identifier to the tool that describes it and the layer name to write. Null means
// nativeLayer cannot build the layer. The landscape enhancer has no row because nativeLayer hands
// it to its own builder first.
const NativeRow* nativeRow(L identifier) {
  static constexpr NativeRow rows[] = {
      {L::EnhanceAiAdjustmentLayer, L::EnhanceAiAdjustmentLayer, "Enhance AI"},
      {L::StructureAiAdjustmentLayer, L::StructureAiAdjustmentLayer, "Structure AI"},
      {L::SkyReplacementAiAdjustmentLayer, L::SkyReplacementAiAdjustmentLayer, "Sky AI"},
      {L::FaceAiAdjustmentLayer, L::FaceAiAdjustmentLayer, "Face AI"},
      {L::SkinAiAdjustmentLayer, L::SkinAiAdjustmentLayer, "AI Skin Enhancer"},
      {L::SunLightRaysAdjustmentLayer, L::SunLightRaysAdjustmentLayer, "Sunrays"},
      {L::GlowEffectAdjustmentLayer, L::GlowOrtonEffectAdjustmentLayer, "Glow"},
      {L::MateLookAdjustmentLayer, L::MateLookAdjustmentLayer, "Matte Look"},
      {L::MysticalEffectAdjustmentLayer, L::MysticalEffectAdjustmentLayer, "Mystical"},
      {L::DramaticEffectAdjustmentLayer, L::DramaticEffectAdjustmentLayer, "Dramatic"},
      {L::FilmGrainAdjustmentLayer, L::FilmGrainAdjustmentLayer, "Film Grain"},
      {L::DenoiseLaplacianEffect, L::DenoiseLaplacianEffect, "Denoise"},
      {L::DetailsEnhancerAdjustmentLayer, L::DetailsEnhancerAdjustmentLayer, "Details Enhancer"},
      {L::HighKeyAdjustmentLayer, L::HighKeyAdjustmentLayer, "High Key"},
      {L::AdvancedContrastAdjustmentLayer, L::AdvancedContrastAdjustmentLayer, "Supercontrast"},
      {L::AugmentedSkyAiAdjustmentLayer, L::AugmentedSkyAiAdjustmentLayer, "Augmented Sky AI"},
  };
  for (const auto& row : rows) {
    if (row.identifier == identifier) return &row;
  }
  return nullptr;
}

bool isSky(L identifier) {
  const auto& skies = luminarSkyLayers();
  return std::find(skies.begin(), skies.end(), identifier) != skies.end();
}

// A sky whose texture cannot come along is not written: Luminar would show it as missing.
std::optional<LuminarPlacedTexture> placedSky(const LuminarImageAdjustmentStack& stack, L sky,
                                              const LuminarResourcePlacement* resources) {
  if (!resources) return std::nullopt;
  return luminarPlacedSkyTexture(stack, sky, *resources);
}

// No list allows everything, an empty list allows nothing. The two must not be confused: the
// import state passes an empty list to hold back all native tools, while Original passes none.
bool allows(const std::optional<std::vector<L>>& restriction, L identifier) {
  return !restriction || std::find(restriction->begin(), restriction->end(), identifier) != restriction->end();
}

}  // namespace

std::string luminarAIStateText(const Luminar4State& state) { return luminarStateText(state, true); }

// Builds the effects of one tool in the order the description lists them, one per listed
// identifier. If there is neither a matching adjustment nor defaults, the effects are still
// returned but without parameters, so the layer keeps its expected shape.
std::vector<LuminarEffect> luminarToolEffects(const LuminarTool& tool, const LuminarNativeAdjustment* adjustment) {
  // An adjustment of another type is treated as absent, because its fields do not belong to this
  // description; the tool's defaults are used then. This matters where a row writes its layer with
  // a different tool, as Glow does.
  const LuminarNativeAdjustment* own = adjustment && adjustment->type() == tool.type ? adjustment : nullptr;
  std::vector<LuminarEffect> effects;
  effects.reserve(tool.effects.size());
  const bool empty = !own && !tool.hasDefaults();
  if (empty) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error,
                      "Could not access the " + tool.type + " object from the stack. It should have been present");
  }
  for (const auto& identifier : tool.effects) {
    auto built = effect(identifier);
    if (!empty) {
      for (const auto& parameter : tool.parameters) {
        // All parameters of the tool sit in one list, so each effect picks out its own. A
        // parameter that yields no record leaves its key out rather than writing an empty one.
        if (tool.effectOf(parameter) != identifier) continue;
        if (auto record = toolParameter(tool, parameter, own))
          built.Parameters[std::string(parameter.searchedKey())] = std::move(*record);
      }
    }
    effects.push_back(std::move(built));
  }
  return effects;
}

// ---- the develop-derived layers ----

LuminarLayerState LuminarAILayerStateFactory::developLayer(const ImageAdjustmentStack& stack,
                                                           const MLModelContext* models, const CCT* cct) {
  const std::string canvas = canvasText(stack);
  // A tool switched off in the source brings none of its values.
  const auto develop = shownDevelopAdjustment(stack.developAdjustment());
  auto optics = aiLayer("Optics", "LensCorrectionAdjustmentSubLayer", canvas);
  optics.isEffectsLayerState = true;
  const auto* described = tools();
  if (described && described->lensCorrection()) {
    // A copy is changed, not the shared description, which other conversions read too. Clearing
    // the preset leaves the lens correction with no profile selected.
    auto lens = *described->lensCorrection();
    lens.SelectedPresetId.clear();
    optics.effectsArray = std::vector<LuminarEffect>{std::move(lens)};
  } else {
    optics.effectsArray = std::vector<LuminarEffect>{effect("MIPLLensCorrectionEffect")};
  }
  auto light = aiLayer("Light", luminar_layers::kDevelopSubLayer, canvas);
  light.isEffectsLayerState = true;
  light.effectsArray = std::vector<LuminarEffect>{developEffect(stack, develop, models, cct)};
  light.subLayersStates = lightSubLayers(develop, canvas, models);
  auto top = aiLayer("Develop Layer", luminar_layers::kDevelopLayer, canvas);
  // The layer is written in any case and hidden when no group is in force. Since the shown
  // adjustments are tested, a tool switched off in the source cannot make it visible.
  top.hidden = !(develop && hasActiveGroups(*develop));
  top.subLayersStates = std::vector<LuminarLayerState>{std::move(optics), std::move(light)};
  // Has to follow the assembly above, because the sub-layers of Light come from a shared builder
  // and get their Luminar AI keys here.
  markAI(top);
  return top;
}

LuminarLayerState LuminarAILayerStateFactory::extendedColorLayer(const ImageAdjustmentStack& stack) {
  auto color = aiLayer("Color", luminar_layers::kExtendedColor, canvasText(stack));
  const auto develop = shownDevelopAdjustment(stack.developAdjustment());
  if (develop) {
    // The flag is raised for a customized white balance, a saturation or a vibrance. Without one
    // of these the effects are still written, but the layer keeps the flag false.
    color.isEffectsLayerState =
        develop->color.wb.isCustomized() || isSet(develop->color.saturation) || isSet(develop->color.vibrance);
    color.effectsArray = extendedColorEffects(*develop);
  } else {
    color.effectsArray = extendedColorEffects(PhotoDevelopmentAdjustment(CatalogType::luminarAI()));
  }
  return color;
}

LuminarLayerState LuminarAILayerStateFactory::landscapeEnhancerLayer(const ImageAdjustmentStack& stack) {
  auto landscape = aiLayer("Landscape Enhancer", luminar_layers::kLandscapeEnhancer, canvasText(stack));
  const auto* luminar = dynamic_cast<const LuminarImageAdjustmentStack*>(&stack);
  const auto* native = luminar ? nativeOf(*luminar, L::LandscapeEnhancerAdjustmentLayer) : nullptr;
  const auto develop = stack.developAdjustment();
  // A dehaze in a switched-off effects group does not count. For example, 30 in an enabled group
  // with no native tool gives an enabled layer whose Amount is 30; with the group off, the layer
  // is disabled and Amount is left as the description has it.
  const bool dehaze = develop && develop->effects.isEnabled && develop->effects.dehaze.has_value();
  // The source's own tool is on or off as it was: switching a tool on that the user switched off
  // would apply what it holds.
  landscape.enabled = native ? native->isEnabled() : dehaze;
  std::vector<LuminarEffect> effects;
  if (const auto* described = tools()) {
    if (const auto* tool = described->tool(L::LandscapeEnhancerAdjustmentLayer)) {
      effects = luminarToolEffects(*tool, native);
      // Another catalog's landscape layer is Luminar's own default one, its foliage hue grouped apart.
      if (!luminar && effects.size() == 3)
        effects[2].AdvancedGroups = std::vector<LuminarEffectParameterGroup>{{{"Shift"}}};
    }
  }
  // Without the tool's own values the develop dehaze is what the layer does: it goes into the dehaze
  // effect, or an enabled layer would read back and show as no dehaze at all.
  if (!native && dehaze && !effects.empty()) {
    // The entry is created if the description gave none, and the type is filled in for that case.
    // An existing record keeps its other keys and changes its value alone.
    auto& amount = effects.front().Parameters["Amount"];
    if (!amount.optionalDataType) amount.optionalDataType = 0;
    amount.value = *develop->effects.dehaze;
  }
  landscape.effectsArray = std::move(effects);
  return landscape;
}

LuminarLayerState LuminarAILayerStateFactory::bwChannelsLayer(const ImageAdjustmentStack& stack,
                                                              const MLModelContext* models) {
  auto bw = aiLayer("B&W Conversion", luminar_layers::kBWChannels, canvasText(stack));
  const auto develop = stack.developAdjustment();
  bw.enabled = develop && develop->bwChannelMixer.isEnabled;
  // The effect is written from a default adjustment when the stack has none, so the layer has its
  // effect even while disabled.
  bw.effectsArray = std::vector<LuminarEffect>{
      bwChannelsEffect(develop ? *develop : PhotoDevelopmentAdjustment(CatalogType::luminarAI()), models)};
  return bw;
}

std::optional<LuminarLayerState> LuminarAILayerStateFactory::nativeLayer(
    LayerStateIdentifier identifier, const LuminarImageAdjustmentStack& stack,
    const std::optional<std::string>& texturePath) {
  if (identifier == L::LandscapeEnhancerAdjustmentLayer) return landscapeEnhancerLayer(stack);
  const auto* row = nativeRow(identifier);
  if (!row) return std::nullopt;
  const auto* described = tools();
  const auto* tool = described ? described->tool(row->tool) : nullptr;
  if (!tool) return std::nullopt;
  const auto* adjustment = nativeOf(stack, identifier);
  // The layer name comes from the row but the identifier from the tool, so a glow is called "Glow"
  // while being stored as the tool's own layer.
  auto native = aiLayer(row->name, std::string(rawValue(tool->layer)), canvasText(stack));
  native.enabled = adjustment && adjustment->isEnabled();
  native.isEffectsLayerState = identifier == L::AugmentedSkyAiAdjustmentLayer;
  native.effectsArray = luminarToolEffects(*tool, adjustment);
  // The stored texture map names the source's file; the written one names the copy, with the
  // entries the sky builder gives every Luminar destination. The rest of a Luminar 4 or AI record
  // stays as stored; Neo's record holds nothing else Luminar AI uses.
  if (isSky(identifier) && adjustment && adjustment->type() == tool->type) {
    for (auto& effect : *native.effectsArray) {
      for (const auto& parameter : tool->parameters) {
        // Only the resource parameter of the effect it belongs to is replaced; the sky's other
        // values stay as luminarToolEffects built them.
        if (!parameter.isResource || tool->effectOf(parameter) != effect.Identifier) continue;
        const std::string key(parameter.searchedKey());
        auto texture = luminarSkyTextureParameter(*adjustment, *tool, texturePath);
        const auto* stored = adjustment->storedParameter(effect.Identifier, key);
        // For Luminar 4 and AI the stored record is the base, and three of its keys are taken from
        // the new texture. For Neo, or with nothing stored, the builder's texture is used as it
        // is.
        if (stored && adjustment->appVersion() != LuminarAppVersion::luminarNeo) {
          auto record = *stored;
          record.optionalDataType = texture.optionalDataType;
          record.value = texture.value;
          record.optionalDataAsStringDictionary = std::move(texture.optionalDataAsStringDictionary);
          texture = std::move(record);
        }
        effect.Parameters[key] = std::move(texture);
      }
    }
  }
  return native;
}

const std::vector<LayerStateIdentifier>& LuminarAILayerStateFactory::nativeLayerOrder() {
  static const std::vector<L> order{
      L::EnhanceAiAdjustmentLayer,        L::StructureAiAdjustmentLayer,     L::SkyReplacementAiAdjustmentLayer,
      L::FaceAiAdjustmentLayer,           L::SkinAiAdjustmentLayer,          L::SunLightRaysAdjustmentLayer,
      L::GlowEffectAdjustmentLayer,       L::MateLookAdjustmentLayer,        L::MysticalEffectAdjustmentLayer,
      L::DramaticEffectAdjustmentLayer,   L::FilmGrainAdjustmentLayer,       L::LandscapeEnhancerAdjustmentLayer,
      L::DenoiseLaplacianEffect,          L::DetailsEnhancerAdjustmentLayer, L::HighKeyAdjustmentLayer,
      L::AdvancedContrastAdjustmentLayer, L::AugmentedSkyAiAdjustmentLayer,  L::GlowOrtonEffectAdjustmentLayer};
  return order;
}

// ---- the state ----

LuminarLayerState LuminarAILayerStateFactory::mainLayer(const std::string& imagePath, const ImageAdjustmentStack& stack,
                                                        const std::optional<std::vector<L>>& restrictToNativeLayers,
                                                        const LuminarResourcePlacement* resources,
                                                        std::vector<LuminarResourceToCopy>* files,
                                                        const MLModelContext* models, const CCT* cct) {
  const std::string canvas = canvasText(stack);
  auto main = aiLayer(std::filesystem::path(imagePath).filename().string(), std::nullopt, canvas);
  main.texturePath = imagePath;
  std::vector<LuminarLayerState> children{developLayer(stack, models, cct)};
  const auto develop = stack.developAdjustment();
  const auto* luminar = dynamic_cast<const LuminarImageAdjustmentStack*>(&stack);
  // True when the source has the tool and this state may show it. Both the landscape decision and
  // the native loop use this one test, so they agree on which tools the state holds.
  const auto written = [&](L identifier) {
    return luminar && allows(restrictToNativeLayers, identifier) && nativeOf(*luminar, identifier);
  };
  if (develop && (isSet(develop->color.saturation) || isSet(develop->color.vibrance)))
    children.push_back(extendedColorLayer(stack));
  // The landscape layer goes in for a dehaze only: clarity and texture are the develop layer's, and an
  // empty landscape layer reads back as a Luminar-only tool. Where the state holds the source's own
  // landscape tool, that one carries the dehaze: two would apply it twice.
  if (develop && isSet(develop->effects.dehaze) && !written(L::LandscapeEnhancerAdjustmentLayer))
    children.push_back(landscapeEnhancerLayer(stack));
  if (develop && hasBlackAndWhiteLayer(*develop)) children.push_back(bwChannelsLayer(stack, models));
  if (luminar) {
    for (const auto identifier : nativeLayerOrder()) {
      if (!written(identifier)) continue;
      std::optional<std::string> texturePath;
      if (isSky(identifier)) {
        const auto placed = placedSky(*luminar, identifier, resources);
        if (!placed) {
          TREMOLINE_KIT_LOG(platform::LogLevel::warning,
                            "The " + std::string(layerName(identifier).value_or(rawValue(identifier))) +
                                " of image at path " + imagePath +
                                " is not written: its texture cannot be copied into the catalog");
          // Skipping here keeps the rest of the image's layers; the missing sky costs one layer,
          // not the state.
          continue;
        }
        texturePath = placed->writtenPath;
        // The file is listed at the moment its layer is accepted, so a state asks for copies of
        // just the textures its skies refer to.
        if (files) files->push_back(placed->file);
      }
      if (auto native = nativeLayer(identifier, *luminar, texturePath)) {
        children.push_back(std::move(*native));
      } else {
        TREMOLINE_KIT_LOG(platform::LogLevel::warning,
                          "Image at path " + imagePath + " has native enrichment for " +
                              std::string(layerName(identifier).value_or(rawValue(identifier))) +
                              " but the state layer generation is not supported.");
      }
    }
  }
  main.subLayersStates = std::move(children);
  return main;
}

Luminar4State LuminarAILayerStateFactory::state(
    const std::string& stateId, const std::string& imagePath, const ImageAdjustmentStack& stack,
    const std::optional<std::vector<L>>& restrictToNativeLayers, const LuminarResourcePlacement* resources,
    std::vector<LuminarResourceToCopy>* files, std::optional<std::int64_t> fileRotation,
    std::optional<core::CGSize> fileSize, const MLModelContext* models, const CCT* cct) {
  Luminar4State state;
  state.stateId = stateId;
  state.activeLayerIndex = 0;
  // No Luminar AI is installed here to name its build.
  state.creationInfo = LuminarStateCreationInfo{"Unknown", "Mac", "1.5.2"};
  state.cropDescription = luminarCropInfo(stack, fileSize);
  state.kMPHistoryDictionaryOrientationKey = luminarStateOrientation(stack, fileRotation);
  state.layers = std::vector<LuminarLayerState>{
      mainLayer(imagePath, stack, restrictToNativeLayers, resources, files, models, cct)};
  return state;
}

// Lists the growing tool sets for the history steps. Tools A, B and C give {A}, {A, B} and {A, B,
// C}. No result means the stack has no native adjustments at all; an empty list means it has them
// but none can be a step.
std::optional<std::vector<std::vector<LayerStateIdentifier>>> LuminarAILayerStateFactory::nativeAdjustmentPrefixes(
    const LuminarImageAdjustmentStack& stack, const LuminarResourcePlacement* resources) {
  if (!stack.nativeAdjustments) return std::nullopt;
  // The tools in the identifiers' own order, so a history is the same whatever the source's order;
  // the develop layer's white balance is no tool of its own.
  const auto& order = nativeLayerOrder();
  std::vector<std::vector<L>> prefixes;
  std::vector<L> prefix;
  for (const auto& [identifier, value] : *stack.nativeAdjustments) {
    if (!value || std::find(order.begin(), order.end(), identifier) == order.end()) continue;
    // The same placement test as in mainLayer. Without it a dropped sky would still get a history
    // step that changes nothing.
    if (isSky(identifier) && !placedSky(stack, identifier, resources)) continue;
    prefix.push_back(identifier);
    prefixes.push_back(prefix);
  }
  return prefixes;
}

std::vector<LuminarAIWritableState> LuminarAILayerStateFactory::writableStates(
    const std::string& imagePath, const VersionDefinition& version, const LuminarResourcePlacement* resources,
    std::optional<std::int64_t> fileRotation, std::optional<core::CGSize> fileSize, const MLModelContext* models,
    const CCT* cct) {
  std::vector<LuminarAIWritableState> states;
  const auto summary = Luminar4LayerStateFactory::adjustmentSummary(version, fileRotation);
  // A version without adjustments may still be turned or cropped, so its geometry stack stands in
  // for them.
  const auto stack = version.adjustments() ? version.adjustments() : geometryAdjustmentStack(version);
  if (!stack) return states;
  if (!summary.hasAnyEdit) return states;
  // Appends one state and returns a reference into the vector. The next call may move the
  // elements, so the reference must be used before then.
  const auto add = [&](const ImageAdjustmentStack& from, const std::string& name,
                       const std::optional<std::vector<L>>& restriction) -> LuminarAIWritableState& {
    LuminarAIWritableState written;
    std::vector<LuminarResourceToCopy> files;
    written.state = state(platform::randomUUIDText(), imagePath, from, restriction, resources, &files, fileRotation,
                          fileSize, models, cct);
    // The resources stay unset, not an empty list, when the state has no files to copy.
    if (!files.empty()) written._resources = std::move(files);
    written._fileUUID = platform::randomUUIDText();
    written._stateName = name;
    states.push_back(std::move(written));
    return states.back();
  };
  if (const auto unedited = emptyAdjustmentStack(version)) add(*unedited, "Original", std::nullopt)._isOriginal = true;
  if (summary.hasGeometryEdit) {
    if (const auto geometry = geometryAdjustmentStack(version)) add(*geometry, "Crop: Apply", std::nullopt);
  }
  if (summary.hasDevelopEdit || summary.hasNativeEdit) {
    const auto* luminar = dynamic_cast<const LuminarImageAdjustmentStack*>(stack.get());
    const auto prefixes = luminar ? nativeAdjustmentPrefixes(*luminar, resources) : std::nullopt;
    if (prefixes) {
      // An empty list, so the develop edits arrive first without native tools. With a crop and two
      // tools the history can run: Original, Crop: Apply, Tremoline Import, first tool, second
      // tool.
      add(*stack, kImportStateName, std::vector<L>{});
      for (const auto& prefix : *prefixes) {
        // A prefix holds at least the tool that was just added, so its last element exists and
        // names the step. The full stack is passed each time; the prefix alone limits what is
        // shown.
        auto& written = add(*stack, std::string(layerName(prefix.back()).value_or(kImportStateName)), prefix);
        written._stateData = "by Tremoline";
      }
    } else {
      add(*stack, kImportStateName, std::nullopt);
    }
  }
  // Exactly the last state is what Luminar shows.
  if (!states.empty()) states.back()._isCurrent = true;
  return states;
}

}  // namespace tremoline::kit
