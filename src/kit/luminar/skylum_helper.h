#pragma once

// Luminar's sliders from −100 to +100 whose position 0 is not the middle of their value range
// (the white-balance temperature: position 0 is the as-shot temperature).

namespace tremoline::kit {

struct SkylumHelper {
  /// The exponential curve through (−100, minimum), (0, middle), (+100, maximum): a slider position
  /// to a value, or with `inverse` a value to a position. Positions and values are held inside
  /// their ranges, so no position or value is ever infinite or not a number; a curve that cannot be
  /// drawn (middle not strictly inside, or halfway) gives the middle, or position 0.
  static double exponentialMapping(bool inverse, double value, double minimum, double maximum, double middle);
  /// The two straight pieces through (minimum, minimum), (0, middle), (maximum, maximum), held
  /// inside the range likewise.
  static double linearMapping(bool inverse, double value, double minimum, double maximum, double middle);
};

}  // namespace tremoline::kit
