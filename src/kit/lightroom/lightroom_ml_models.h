#pragma once

// The conversion models whose destination is Lightroom Classic: the Aperture family ("AA_LR_")
// and the Luminar family ("LU_LR_"). Each model is looked for once, on first use; a model that is
// missing gives no prediction (the grey mix keeps the source value of its channel instead).

#include <memory>
#include <optional>
#include <string>

#include "kit/adjustments/family_ml_models.h"

namespace tremoline::kit {

/// The two trained families into Lightroom Classic.
enum class LightroomModelFamily { aperture, luminar };
/// The names of a family into Lightroom ("AA_LR_" or "LU_LR_").
ModelFamilyNames lightroomFamilyNames(LightroomModelFamily family);
/// The family that serves a source kind: Aperture, Luminar 4 and Luminar AI; none for the others.
std::optional<LightroomModelFamily> lightroomModelFamily(const CatalogType& source);

/// The five models of one family, over one model library whose usage the conversion reports; the
/// black-and-white mix has Lightroom's eight channels.
class LightroomMLModelContext final : public FamilyMLModelContext {
 public:
  LightroomMLModelContext(LightroomModelFamily family, std::shared_ptr<const ModelLibrary> library);
  /// The family of `source` over the standard models folder; null for a kind without a family.
  static std::shared_ptr<const MLModelContext> make(const CatalogType& source);
};

}  // namespace tremoline::kit
