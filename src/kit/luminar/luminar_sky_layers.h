#pragma once

// The two sky tools of Luminar (AI Sky Replacement and Augmented Sky AI) written back from the
// Luminar-only adjustments a version read from a Luminar catalog carries: their effect, their layer
// and the texture file each names, which the writer copies into the new catalog.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/luminar/luminar4_state.h"
#include "kit/luminar/luminar4_writable_state.h"
#include "kit/luminar/luminar_layer_identifier.h"

namespace tremoline::kit {

class LuminarImageAdjustmentStack;
class LuminarNativeAdjustment;
struct LuminarTool;

/// Where the textures of a written catalog go: its History/resources folder, and which source
/// files can be copied there (a sky whose texture cannot be is not written).
struct LuminarResourcePlacement {
  LuminarResourcePlacement(std::string folder = {}, std::function<bool(const LuminarResourceToCopy&)> check = {})
      : resourcesFolder(std::move(folder)), canCopy(std::move(check)) {}

  std::string resourcesFolder;
  std::function<bool(const LuminarResourceToCopy&)> canCopy;

  /// Whether the file can come along (any file, without `canCopy`). Each file is checked once per
  /// placement: a history asks for the same sky's texture again in every state and every test.
  bool canTake(const LuminarResourceToCopy& file) const;

 private:
  mutable std::map<std::pair<std::string, std::string>, bool> answers_;
};

/// The sky tools, in the order their layers are written.
const std::vector<LayerStateIdentifier>& luminarSkyLayers();

/// The "Texture" parameter of a sky: type 6 with the texture's name, Luminar's cached name (the
/// prefix and the file name for a sky read from Luminar 4, the path for the later generations) and
/// the path it is read from, `writtenPath` when given.
LuminarEffectParameter luminarSkyTextureParameter(const LuminarNativeAdjustment& sky, const LuminarTool& tool,
                                                  const std::optional<std::string>& writtenPath = std::nullopt);

/// The one effect of a sky layer from the stack's adjustment of that layer; without one (no stack,
/// no entry, an entry of another tool) an effect without parameters, logged as an error.
LuminarEffect luminarSkyEffect(LayerStateIdentifier sky, const LuminarImageAdjustmentStack* stack,
                               const std::optional<std::string>& writtenPath = std::nullopt);

/// A sky's texture file as a written catalog gets it: the file to copy and the path of its copy.
struct LuminarPlacedTexture {
  LuminarResourceToCopy file;
  std::string writtenPath;
};

/// The texture of the stack's sky of that tool, placed in `placement`'s folder; none without such a
/// sky or when its texture cannot be copied.
std::optional<LuminarPlacedTexture> luminarPlacedSkyTexture(const LuminarImageAdjustmentStack& stack,
                                                            LayerStateIdentifier sky,
                                                            const LuminarResourcePlacement& placement);

/// The sky layers a state written from the stack holds, each enabled as the source's was, with the
/// texture each names placed in `placement`'s folder; `resources` gets the files to copy. A sky
/// without a texture that can be copied is left out (logged).
std::vector<LuminarLayerState> luminarSkyLayerStates(const LuminarImageAdjustmentStack& stack,
                                                     const std::string& canvas,
                                                     const LuminarResourcePlacement& placement,
                                                     std::vector<LuminarResourceToCopy>& resources);

/// Whether the stack holds a sky `luminarSkyLayerStates` writes.
bool hasWritableLuminarSky(const ImageAdjustmentStack& stack, const LuminarResourcePlacement& placement);

}  // namespace tremoline::kit
