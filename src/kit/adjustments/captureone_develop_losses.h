#pragma once

// What of a version's edits a Capture One catalog can hold, from the neutral adjustment model: the
// writer grades and converts by it, and the run's report names what a version loses.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/adjustments/photo_development_adjustment.h"
#include "kit/metadata/file_types.h"

namespace tremoline::kit {

/// How far Capture One's exposure goes either way, in stops.
inline constexpr double kCaptureOneExposureStops = 4;

/// The points Capture One keeps of a curve, as its curve text writes them ("0.250,0.200"): repeated
/// points, a second point at one x and points beyond x = 1.005 are left out.
std::vector<std::string> captureOneCurvePoints(const Curve& curve);
/// How many points `captureOneCurvePoints` keeps: a curve needs two.
std::size_t captureOneCurvePointCount(const Curve& curve);

/// The white-balance multipliers a Capture One catalog gave an edited white of a file of this kind
/// (a raw one, or a rendered one), which a Capture One catalog takes back as they are.
std::optional<std::array<float, 3>> captureOneOwnMultipliers(const PhotoDevelopmentAdjustment::WB& wb, bool raw);

/// What of a version's edits no Capture One setting holds, in the report's words ("vibrance 20",
/// "a curve of one point (blue)"): empty when every edit comes across, as it is or converted.
/// `masterType` is the master file's kind: a white balance needs the trained conversion models for
/// raw files and rendered ones, which do not ship.
std::vector<std::string> captureOneDevelopLosses(const ImageAdjustmentStack& stack, ImageType masterType);

}  // namespace tremoline::kit
