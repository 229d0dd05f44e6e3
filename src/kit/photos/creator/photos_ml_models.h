#pragma once

// The conversion models whose destination is Apple Photos: the Aperture ("AA_AP_"), Lightroom
// Classic ("LR_AP_") and Luminar ("LU_AP_") families. Each model is looked for once, on first use;
// a missing model gives no prediction, and the writer's fixed rescaling applies instead.

#include <memory>
#include <optional>

#include "kit/adjustments/family_ml_models.h"

namespace tremoline::kit {

enum class PhotosModelFamily { aperture, lightroom, luminar };

/// The family that serves a source kind: Aperture, Lightroom Classic, Luminar 4, AI and Neo; none
/// for the others.
std::optional<PhotosModelFamily> photosModelFamily(const CatalogType& source);
/// The names of a family into Apple Photos ("AA", "AP").
ModelFamilyNames photosFamilyNames(PhotosModelFamily family);

/// The models of one source into Apple Photos: white balance from the source's family; exposure
/// and dynamic range from it for Aperture only; the identity models for everything else.
class PhotosMLModelContext final : public FamilyMLModelContext {
 public:
  PhotosMLModelContext(const CatalogType& source, PhotosModelFamily family,
                       std::shared_ptr<const ModelLibrary> library);
  /// The models of `source` over the standard models folder; null for a kind without a family.
  static std::shared_ptr<const PhotosMLModelContext> make(const CatalogType& source);

  /// Whether any model the context would ask can be loaded.
  bool anyModelAvailable() const;
};

}  // namespace tremoline::kit
