/*
 * Holds the edits that stand beside the main develop settings: levels in full, local edits as a
 * flag, red-eye spots, gradients and painted areas as counts, plus raw-decode numbers and two
 * vignettes. Each adjustment group answers two separate questions, whether it is switched on and
 * whether it holds an edit. Neither answer looks at the other, so a caller that wants edits in
 * effect has to ask both. The levels, local and counted types also carry a catalog kind; the
 * vignettes and raw-decode settings do not.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/adjustments/adjustment_protocols.h"

namespace tremoline::kit {

/// Levels of four channels, each five (input, output) points on a 0..1 scale.
struct LevelsDevelopmentAdjustment final : ConvertibleAdjustment, AdjustmentGroup {
  // src is the input position and dest the output it maps to, so 0.25 -> 0.3 lifts the quarter
  // tone. Nothing here clamps either number to the scale.
  struct Point {
    double src = 0;
    double dest = 0;
    bool operator==(const Point&) const = default;
  };
  /// One channel; the default is the identity.
  struct Channel {
    // At rest the inputs rise from low to high; nothing here keeps that order once the points are
    // set.
    Point low{0, 0};
    Point shadow{0.25, 0.25};
    Point mid{0.5, 0.5};
    Point highlight{0.75, 0.75};
    Point high{1, 1};
    /// True when any of the ten numbers differs from the identity (a NaN differs).
    bool differsFromIdentity() const;
    std::string description() const;
    // Compares member by member, so a channel holding a NaN is unequal even to its own copy.
    bool operator==(const Channel&) const = default;
  };

  Channel redChannel;
  Channel greenChannel;
  Channel blueChannel;
  Channel luminanceChannel;
  // Starts off, and filling the channels does not switch it on: hasValues can be true while the
  // group is still disabled.
  bool isEnabled = false;
  // Takes part in operator==, so the same points under two different catalog kinds make unequal
  // adjustments.
  CatalogType model;

  LevelsDevelopmentAdjustment() = default;
  // Inside the initialiser the parameter hides the member of the same name, so the move takes from
  // the parameter.
  explicit LevelsDevelopmentAdjustment(CatalogType model) : model(std::move(model)) {}

  // Refers to this object's own member, so the adjustment must outlive the reference; stacks hand
  // adjustments out by value, and a temporary one would take the kind with it.
  const CatalogType& adjustmentModel() const override { return model; }
  bool groupIsEnabled() const override { return isEnabled; }
  /// Any point of any channel moved; the enabled flag takes no part.
  bool hasValues() const override;
  std::string description() const override;
  bool operator==(const LevelsDevelopmentAdjustment& o) const {
    return redChannel == o.redChannel && greenChannel == o.greenChannel && blueChannel == o.blueChannel &&
           luminanceChannel == o.luminanceChannel && isEnabled == o.isEnabled && model == o.model;
  }
};

/// Whether a version has brush and mask adjustments.
struct LocalDevelopmentAdjustment final : ConvertibleAdjustment, AdjustmentGroup {
  bool isEnabled = false;
  CatalogType model;
  // Set separately from isEnabled. description() prints only the switch, so this flag cannot be
  // read from the text.
  bool hasActiveAdjustments = false;

  LocalDevelopmentAdjustment() = default;
  explicit LocalDevelopmentAdjustment(CatalogType model) : model(std::move(model)) {}
  const CatalogType& adjustmentModel() const override { return model; }
  bool groupIsEnabled() const override { return isEnabled; }
  bool hasValues() const override { return hasActiveAdjustments; }
  /// "LocalAdjustments[On]".
  std::string description() const override;
  bool operator==(const LocalDevelopmentAdjustment& o) const {
    return isEnabled == o.isEnabled && model == o.model && hasActiveAdjustments == o.hasActiveAdjustments;
  }
};

/// Number of red-eye spots.
struct RedEyeDevelopmentAdjustment final : ConvertibleAdjustment, AdjustmentGroup {
  bool isEnabled = false;
  CatalogType model;
  // The count is signed, and hasValues treats 0 and negative numbers alike as no spots.
  std::int64_t spotCount = 0;

  RedEyeDevelopmentAdjustment() = default;
  explicit RedEyeDevelopmentAdjustment(CatalogType model) : model(std::move(model)) {}
  const CatalogType& adjustmentModel() const override { return model; }
  bool groupIsEnabled() const override { return isEnabled; }
  bool hasValues() const override { return spotCount > 0; }
  /// "Red-Eyes[On] spots=3".
  std::string description() const override;
  bool operator==(const RedEyeDevelopmentAdjustment& o) const {
    return isEnabled == o.isEnabled && model == o.model && spotCount == o.spotCount;
  }
};

/// Number of linear gradients.
struct GradientBasedCorrections final : ConvertibleAdjustment, AdjustmentGroup {
  bool isEnabled = false;
  CatalogType model;
  // The gradients' positions and settings are not kept: two versions with 2 gradients each compare
  // equal if their switch and model agree, whatever those gradients do.
  std::int64_t gradientCount = 0;

  GradientBasedCorrections() = default;
  explicit GradientBasedCorrections(CatalogType model) : model(std::move(model)) {}
  const CatalogType& adjustmentModel() const override { return model; }
  bool groupIsEnabled() const override { return isEnabled; }
  bool hasValues() const override { return gradientCount > 0; }
  std::string description() const override;
  bool operator==(const GradientBasedCorrections& o) const {
    return isEnabled == o.isEnabled && model == o.model && gradientCount == o.gradientCount;
  }
};

/// Number of radial gradients.
struct CircularGradientBasedCorrections final : ConvertibleAdjustment, AdjustmentGroup {
  bool isEnabled = false;
  CatalogType model;
  // Counted apart from the linear gradients, which lets photosDevelopLosses name radial filters on
  // their own.
  std::int64_t gradientCount = 0;

  CircularGradientBasedCorrections() = default;
  explicit CircularGradientBasedCorrections(CatalogType model) : model(std::move(model)) {}
  const CatalogType& adjustmentModel() const override { return model; }
  bool groupIsEnabled() const override { return isEnabled; }
  bool hasValues() const override { return gradientCount > 0; }
  std::string description() const override;
  bool operator==(const CircularGradientBasedCorrections& o) const {
    return isEnabled == o.isEnabled && model == o.model && gradientCount == o.gradientCount;
  }
};

/// Number of painted areas.
struct PaintBasedCorrections final : ConvertibleAdjustment, AdjustmentGroup {
  bool isEnabled = false;
  CatalogType model;
  // Above 0 this makes photosDevelopLosses list brushed corrections, even while isEnabled is
  // false.
  std::int64_t areaCount = 0;

  PaintBasedCorrections() = default;
  explicit PaintBasedCorrections(CatalogType model) : model(std::move(model)) {}
  const CatalogType& adjustmentModel() const override { return model; }
  bool groupIsEnabled() const override { return isEnabled; }
  bool hasValues() const override { return areaCount > 0; }
  std::string description() const override;
  bool operator==(const PaintBasedCorrections& o) const {
    return isEnabled == o.isEnabled && model == o.model && areaCount == o.areaCount;
  }
};

/// Raw-decode settings of a stack.
struct RawDecodeAdjustment {
  // Neither amount appears in description(), so two settings that print alike can still be
  // unequal.
  double contrastAmount = 0;
  double boostAmount = 0;
  /// Always "Raw Decode Settings:\n".
  std::string description() const { return "Raw Decode Settings:\n"; }
  bool operator==(const RawDecodeAdjustment&) const = default;
};

/// Kinds of creative vignette.
enum class VignettingType {
  // The names come from a table that pairs each case with its text, not from these positions, so
  // reordering the cases does not change what a name means.
  Exposure,
  Gamma,
  HighlightPriority,
  ColorPriority,
  PaintOverlay,
  Circular,
  CircularOnCrop,
  EllipticOnCrop,
  AppDefault,
};
/// The case name.
std::string_view rawValue(VignettingType type);
/// Exact, case-sensitive.
std::optional<VignettingType> vignettingTypeFromRawValue(std::string_view raw);

/// Creative (post-crop) vignette.
struct CreativeVignetting final : AdjustmentGroup {
  bool isEnabled = false;
  // Absent and 0 are both no edit to hasValues, yet operator== keeps them apart: nullopt is
  // unequal to 0.0.
  std::optional<double> amount;
  // From here to roundness and highlights, the values refine a vignette but do not make one: a
  // feather of 50 without an amount leaves hasValues false.
  std::optional<double> midpoint;
  std::optional<double> feather;
  std::optional<double> roundness;
  std::optional<double> highlights;
  VignettingType type = VignettingType::AppDefault;

  bool groupIsEnabled() const override { return isEnabled; }
  /// An amount that is present and not 0.
  bool hasValues() const override { return amount && *amount != 0; }
  bool operator==(const CreativeVignetting& o) const {
    return isEnabled == o.isEnabled && amount == o.amount && midpoint == o.midpoint && feather == o.feather &&
           roundness == o.roundness && highlights == o.highlights && type == o.type;
  }
};

/// Lens vignetting correction.
struct Devignetting final : AdjustmentGroup {
  bool isEnabled = false;
  std::optional<double> amount;
  std::optional<double> midpoint;

  bool groupIsEnabled() const override { return isEnabled; }
  // Presence is tested first because reading an empty optional is undefined. The sign plays no
  // part, so -10 counts as much as 10, and a midpoint alone gives false.
  bool hasValues() const override { return amount && *amount != 0; }
  bool operator==(const Devignetting& o) const {
    return isEnabled == o.isEnabled && amount == o.amount && midpoint == o.midpoint;
  }
};

}  // namespace tremoline::kit
