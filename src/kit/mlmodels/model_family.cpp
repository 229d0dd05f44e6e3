/*
 * Builds the names a family's models are looked up by, and the maps of setting values they are fed
 * from. The two codes give a member prefix and a lower-case feature prefix, which slot() hands to
 * a ModelSlot. At prediction the slot strips the feature prefix from each model input and looks up
 * the rest in one of these maps, so a map key must match that rest letter for letter.
 */
#include "kit/mlmodels/model_family.h"

#include <algorithm>
#include <cctype>

namespace tremoline::kit {

ModelFamilyNames::ModelFamilyNames(std::string_view source, std::string_view destination)
    : memberPrefix_(std::string(source) + "_" + std::string(destination) + "_"), featurePrefix_(source) {
  // The lambda takes unsigned char because std::tolower is undefined for negative char values.
  std::transform(featurePrefix_.begin(), featurePrefix_.end(), featurePrefix_.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The dot ends the code, so the prefix test in ModelSlot::predict matches a whole code and the
  // text after it is the bare setting name.
  featurePrefix_ += ".";
}

std::string ModelFamilyNames::member(std::string_view setting, std::string_view suffix) const {
  return memberPrefix_ + std::string(setting) + std::string(suffix);
}

ModelSlot ModelFamilyNames::slot(const std::shared_ptr<const ModelLibrary>& library, std::string_view setting,
                                 std::string_view suffix) const {
  // Nothing is read from disk here; the holder inside the slot loads on first use. The holder
  // cannot be copied or moved, so the slot has to be built directly in the return statement.
  return ModelSlot(library, member(setting, suffix), featurePrefix_);
}

namespace model_inputs {

namespace {
// Takes the map by value, so the caller's map stays as it was while two entries are added or
// overwritten.
std::map<std::string, double> withColour(std::map<std::string, double> settings, double saturation, double vibrance) {
  settings["saturation"] = saturation;
  settings["vibrance"] = vibrance;
  return settings;
}
}  // namespace

std::map<std::string, double> whiteSettings(double temperature, double tint, double exposure) {
  return {{"temp", temperature}, {"tint", tint}, {"exposure", exposure}};
}
std::map<std::string, double> rgbSettings(double rgbTemperature, double rgbTint, double exposure, double saturation,
                                          double vibrance) {
  return withColour({{"rgb_temperature", rgbTemperature}, {"rgb_tint", rgbTint}, {"exposure", exposure}}, saturation,
                    vibrance);
}
std::map<std::string, double> toneSettings(double temperature, double tint, double exposure, double contrast) {
  auto settings = whiteSettings(temperature, tint, exposure);
  settings["contrast"] = contrast;
  return settings;
}
std::map<std::string, double> colourSettings(double temperature, double tint, double exposure, double saturation,
                                             double vibrance) {
  return withColour(whiteSettings(temperature, tint, exposure), saturation, vibrance);
}
std::map<std::string, double> rangeSettings(double exposure, double brightness, double highlights, double shadows,
                                            double blacks, double whites) {
  return {{"exposure", exposure}, {"exp", exposure},  {"brightness", brightness}, {"highlights", highlights},
          {"shadows", shadows},   {"blacks", blacks}, {"whites", whites}};
}
std::map<std::string, double> greySettings(double red, double green, double blue, double cyan, double yellow,
                                           double magenta, double orange, double purple, double exposure,
                                           double contrast) {
  // The "bw." part belongs to the setting name: with prefix "aa.", an input "aa.bw.red" is looked
  // up as "bw.red". Exposure and contrast carry no such part.
  return {{"bw.red", red},       {"bw.green", green},    {"bw.blue", blue},       {"bw.cyan", cyan},
          {"bw.aqua", cyan},     {"bw.yellow", yellow},  {"bw.magenta", magenta}, {"bw.orange", orange},
          {"bw.purple", purple}, {"exposure", exposure}, {"contrast", contrast}};
}

}  // namespace model_inputs

}  // namespace tremoline::kit
