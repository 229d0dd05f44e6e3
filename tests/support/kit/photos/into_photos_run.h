#pragma once

// A whole run of a reader into a new Photos library and the store it wrote, which most tests of
// the Photos writer start from.

#include <filesystem>
#include <memory>

#include "core/db/database.h"
#include "kit/conversion/conversion_run.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator_options.h"

namespace tremoline::kit {
class CatalogHelper;
}

namespace tremoline::kit::testing {

/// What a run into Photos left.
struct IntoPhotosRun {
  std::shared_ptr<kit::NewApplePhotosCatalogCreator> creator;
  kit::ConversionRunOutcome outcome;
  /// The library's folder; empty where the run made none.
  std::filesystem::path bundle;
  /// Whether the run ended without error, with its result and a library; where not, a failure of
  /// the calling test says what went wrong.
  bool written = false;

  /// The library's Photos.sqlite, opened read-only.
  core::db::Database database() const;
};

/// Converts `reader` with a new writer of `options`.
IntoPhotosRun convertIntoPhotos(const std::shared_ptr<kit::CatalogHelper>& reader,
                                const kit::NewApplePhotosCatalogCreatorOptions& options);

}  // namespace tremoline::kit::testing
