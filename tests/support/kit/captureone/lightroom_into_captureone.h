#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "kit/captureone/creator/captureone_catalog_creator.h"

namespace tremoline::tests {

/// Converts the Lightroom catalog at `catalog` into a new Capture One catalog "Converted" in `out`,
/// reading the catalog only (its masters' files need not be here). `adjust` sets the run's options.
kit::CaptureOneConversionOutcome convertLightroomIntoCaptureOne(
    const std::string& catalog, const std::filesystem::path& out,
    kit::CaptureOneLibraryVersion version = kit::CaptureOneLibraryVersion::v23,
    const std::function<void(kit::CaptureOneCatalogCreatorOptions&)>& adjust = {});

}  // namespace tremoline::tests
