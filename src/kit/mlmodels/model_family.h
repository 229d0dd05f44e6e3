#pragma once

// The names of the trained conversion-model families. Every family is named by two codes, source
// and destination ("AA", "LU"): its members are "AA_LU_<setting>Turi" and their features
// "aa.<setting>".

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "kit/mlmodels/model_library.h"

namespace tremoline::kit {

/// A family by its two-letter codes; a literal type, so that a pair's holder can carry it.
struct ModelFamilyCode {
  char source[3];
  char destination[3];
};

/// The member and feature prefixes of one family.
class ModelFamilyNames {
 public:
  ModelFamilyNames(std::string_view source, std::string_view destination);
  ModelFamilyNames(const ModelFamilyCode& code) : ModelFamilyNames(code.source, code.destination) {}  // NOLINT

  /// "AA_LU_".
  const std::string& memberPrefix() const { return memberPrefix_; }
  /// "aa.".
  const std::string& featurePrefix() const { return featurePrefix_; }
  /// The member of a setting: "AA_LU_" + "Shadows" + "Turi".
  std::string member(std::string_view setting, std::string_view suffix = "Turi") const;
  ModelSlot slot(const std::shared_ptr<const ModelLibrary>& library, std::string_view setting,
                 std::string_view suffix = "Turi") const;

 private:
  std::string memberPrefix_;
  std::string featurePrefix_;
};

// The values of one request named by setting, without the family's prefix. Each map holds every
// name a family gives the value (Lightroom calls cyan "aqua", its generators call the exposure
// "exp"): a member takes only the names of its own inputs.
namespace model_inputs {
std::map<std::string, double> whiteSettings(double temperature, double tint, double exposure);
std::map<std::string, double> rgbSettings(double rgbTemperature, double rgbTint, double exposure, double saturation,
                                          double vibrance);
std::map<std::string, double> toneSettings(double temperature, double tint, double exposure, double contrast);
std::map<std::string, double> colourSettings(double temperature, double tint, double exposure, double saturation,
                                             double vibrance);
std::map<std::string, double> rangeSettings(double exposure, double brightness, double highlights, double shadows,
                                            double blacks, double whites);
std::map<std::string, double> greySettings(double red, double green, double blue, double cyan, double yellow,
                                           double magenta, double orange, double purple, double exposure,
                                           double contrast);
}  // namespace model_inputs

}  // namespace tremoline::kit
