#pragma once

// The Luminar AI edit histories our writer stores for a version: "Original", "Crop: Apply",
// "Tremoline Import" with the develop-derived layers, then one state per Luminar-only tool, each
// holding the tools before it too. The layers are built from the neutral adjustments and, for a
// Luminar source, from the tools it carries beside them.

#include <optional>
#include <string>
#include <vector>

#include "kit/luminar/luminar4_writable_state.h"
#include "kit/luminar/luminar_layer_identifier.h"

namespace tremoline::kit {

class ImageAdjustmentStack;
class MLModelContext;
struct CCT;
class LuminarImageAdjustmentStack;
class LuminarNativeAdjustment;
struct LuminarResourcePlacement;
struct LuminarTool;

/// One Luminar AI state being written.
struct LuminarAIWritableState final : LuminarDocumentWritableState {
  LuminarAIWritableState() : LuminarDocumentWritableState(true) {}
};

/// The XML property list of a Luminar AI state: every effect with all its parameter fields, every
/// layer with its empty history-brush list and the two AI keys.
std::string luminarAIStateText(const Luminar4State& state);

/// The effects of a tool's layer, in layer order, from the stack's adjustment of that tool (none:
/// the tool's defaults). Records the source state stored come back as they were.
std::vector<LuminarEffect> luminarToolEffects(const LuminarTool& tool, const LuminarNativeAdjustment* adjustment);

class LuminarAILayerStateFactory {
 public:
  /// The history of a version in order, exactly the last state current; empty for a version
  /// without edits. A sky is written only where `resources` can take its texture: the state names
  /// the copy there and lists the file.
  /// `fileRotation` as for `luminarStateOrientation`.
  static std::vector<LuminarAIWritableState> writableStates(const std::string& imagePath,
                                                            const VersionDefinition& version,
                                                            const LuminarResourcePlacement* resources = nullptr,
                                                            std::optional<std::int64_t> fileRotation = std::nullopt,
                                                            std::optional<core::CGSize> fileSize = std::nullopt,
                                                            const MLModelContext* models = nullptr,
                                                            const CCT* cct = nullptr);
  /// A whole state for one stack; `restrictToNativeLayers` limits the Luminar-only tools written
  /// (none: all of them); the textures of its skies go into `files`.
  static Luminar4State state(const std::string& stateId, const std::string& imagePath,
                             const ImageAdjustmentStack& stack,
                             const std::optional<std::vector<LayerStateIdentifier>>& restrictToNativeLayers,
                             const LuminarResourcePlacement* resources = nullptr,
                             std::vector<LuminarResourceToCopy>* files = nullptr,
                             std::optional<std::int64_t> fileRotation = std::nullopt,
                             std::optional<core::CGSize> fileSize = std::nullopt,
                             const MLModelContext* models = nullptr, const CCT* cct = nullptr);
  /// The image layer and its sub-layers: develop, colour, landscape, black and white, the tools.
  static LuminarLayerState mainLayer(const std::string& imagePath, const ImageAdjustmentStack& stack,
                                     const std::optional<std::vector<LayerStateIdentifier>>& restrictToNativeLayers,
                                     const LuminarResourcePlacement* resources = nullptr,
                                     std::vector<LuminarResourceToCopy>* files = nullptr,
                                     const MLModelContext* models = nullptr, const CCT* cct = nullptr);
  /// The growing lists of the stack's tools, one per tool state; none when it carries no tools. A
  /// sky whose texture `resources` cannot take is no tool of the history.
  static std::optional<std::vector<std::vector<LayerStateIdentifier>>> nativeAdjustmentPrefixes(
      const LuminarImageAdjustmentStack& stack, const LuminarResourcePlacement* resources = nullptr);

  /// With `models`, the develop values are the pair's predictions where it has them; `cct` is the
  /// master's as-shot white balance.
  static LuminarLayerState developLayer(const ImageAdjustmentStack& stack, const MLModelContext* models = nullptr,
                                        const CCT* cct = nullptr);
  static LuminarLayerState extendedColorLayer(const ImageAdjustmentStack& stack);
  static LuminarLayerState landscapeEnhancerLayer(const ImageAdjustmentStack& stack);
  static LuminarLayerState bwChannelsLayer(const ImageAdjustmentStack& stack, const MLModelContext* models = nullptr);
  /// The layer of one Luminar-only tool; none for an identifier without a Luminar AI layer. A
  /// sky's texture is named as the sky builder names it, read from `texturePath` when given.
  static std::optional<LuminarLayerState> nativeLayer(LayerStateIdentifier identifier,
                                                      const LuminarImageAdjustmentStack& stack,
                                                      const std::optional<std::string>& texturePath = std::nullopt);
  /// The tools a state can hold, in the order they are written.
  static const std::vector<LayerStateIdentifier>& nativeLayerOrder();
};

}  // namespace tremoline::kit
