/*
 * Runs one conversion into a Photos library and gathers its creator, outcome and library folder,
 * reporting a run that fell short as a failure of the calling test.
 */
#include "support/kit/photos/into_photos_run.h"

#include <gtest/gtest.h>

#include "kit/support/observable_extensions.h"

namespace tremoline::kit::testing {

core::db::Database IntoPhotosRun::database() const {
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readOnly;
  return core::db::Database((bundle / "database" / "Photos.sqlite").string(), configuration);
}

IntoPhotosRun convertIntoPhotos(const std::shared_ptr<kit::CatalogHelper>& reader,
                                const kit::NewApplePhotosCatalogCreatorOptions& options) {
  IntoPhotosRun run;
  run.creator = kit::NewApplePhotosCatalogCreator::make(&static_cast<const kit::CatalogCreatorOptions&>(options));
  run.outcome = kit::runConversion(reader, run.creator);
  // Taken before the outcome is judged, so a failed run still shows the folder it made.
  if (run.creator->bundleURL()) run.bundle = *run.creator->bundleURL();
  // ADD_FAILURE does not stop the test, so callers get the run back either way and must check
  // `written` before calling database().
  if (run.outcome.error) {
    ADD_FAILURE() << "the run into Photos failed: " << kit::errorDescription(run.outcome.error);
  } else if (!run.outcome.result) {
    ADD_FAILURE() << "the run into Photos ended without a result";
  } else if (run.bundle.empty()) {
    ADD_FAILURE() << "the run into Photos made no library";
  } else {
    run.written = true;
  }
  return run;
}

}  // namespace tremoline::kit::testing
