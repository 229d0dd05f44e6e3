/*
 * Pins the table of model members against expectations written out by hand. Two tests walk
 * allModelMembers() for rules about names, repeated inputs and family sizes; the others fetch
 * chosen members through findModelMember() and compare their inputs, outputs, value properties and
 * conversion flag with literals. No state is shared between the tests, so their order does not
 * matter. A renamed or reordered input of a chosen member therefore fails here.
 */
#include "kit/mlmodels/model_registry.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace tremoline::kit {
namespace {

// Copies the inputs into owning strings so whole lists compare in order. EXPECT is used because
// gtest's fatal ASSERT macros need a function returning void; execution continues after it, hence
// the null check.
std::vector<std::string> inputsOf(std::string_view member) {
  const ModelMember* found = findModelMember(member);
  EXPECT_NE(found, nullptr) << member;
  if (found == nullptr) return {};
  return {found->inputs.begin(), found->inputs.end()};
}

TEST(ModelRegistry, EveryMemberHasAUniqueNameAndItsFeatures) {
  std::set<std::string_view> names;
  for (const auto& member : allModelMembers()) {
    EXPECT_TRUE(names.insert(member.name).second) << "duplicate " << member.name;
    EXPECT_FALSE(member.inputs.empty()) << member.name;
    EXPECT_FALSE(member.valueProperty.empty()) << member.name;
    std::set<std::string_view> features(member.inputs.begin(), member.inputs.end());
    // The set drops repeats: inputs {a, b, a} would give 2 against a list size of 3.
    EXPECT_EQ(features.size(), member.inputs.size()) << "repeated input in " << member.name;
    // Compares addresses, so the lookup must return the table's own element; a copy with equal
    // fields would fail.
    EXPECT_EQ(findModelMember(member.name), &member);
  }
  EXPECT_EQ(findModelMember("AA_AP_BlacksTuri "), nullptr) << "lookup must be exact";
  EXPECT_EQ(findModelMember("aa_ap_blacksturi"), nullptr);
}

TEST(ModelRegistry, FamiliesHaveTheirSizes) {
  std::map<std::string, int> counts;
  for (const auto& member : allModelMembers()) {
    std::string name(member.name);
    // rfind(prefix, 0) == 0 means "starts with". The three named cases lack the five-character
    // family code, so cutting them would give keys such as "Captu", while "AA_AP_BlacksTuri" cuts
    // to "AA_AP".
    std::string family = name.rfind("CaptureOne", 0) == 0  ? "CaptureOne"
                         : name.rfind("LRGrayMix", 0) == 0 ? "LRGrayMix"
                         : name.rfind("nLRRGB", 0) == 0    ? "LU_LR"
                                                           : name.substr(0, 5);
    ++counts[family];
  }
  EXPECT_EQ(counts["AA_AP"], 14);
  EXPECT_EQ(counts["AA_CO"], 21);
  EXPECT_EQ(counts["AA_LR"], 22);
  EXPECT_EQ(counts["AA_LU"], 20);
  EXPECT_EQ(counts["CaptureOne"], 6);
  EXPECT_EQ(counts["LRGrayMix"], 10);
  EXPECT_EQ(counts["LR_AP"], 14);
  EXPECT_EQ(counts["LR_CO"], 25);
  EXPECT_EQ(counts["LR_LU"], 20);
  EXPECT_EQ(counts["LU_AP"], 14);
  EXPECT_EQ(counts["LU_CO"], 21);
  EXPECT_EQ(counts["LU_LR"], 24);  // 22 plus the two "aa"-prefixed RGB members
  // The twelve counts above add up to 211. A member of a family not listed there would leave them
  // passing and be caught by this total.
  EXPECT_EQ(allModelMembers().size(), 211u);
}

TEST(ModelRegistry, InputListsKeepTheirExactSpellingAndOrder) {
  struct Case {
    std::string_view member;
    std::vector<std::string> inputs;
    std::string_view output;
  };
  // Similar names can take different inputs: AA_AP_BlacksTuri reads aa.whites but
  // AA_AP_HighlightsTuri does not, and the XInc member takes inc_temp and inc_tint with no make.
  const std::vector<Case> cases = {
      {"AA_AP_BlacksTuri",
       {"aa.exposure", "aa.brightness", "aa.blacks", "aa.whites", "aa.highlights", "aa.shadows"},
       "blacks"},
      {"AA_AP_HighlightsTuri",
       {"aa.exposure", "aa.brightness", "aa.blacks", "aa.highlights", "aa.shadows"},
       "highlights"},
      {"AA_CO_TristimulusXTuri", {"aa.make", "aa.temp", "aa.tint", "aa.exposure"}, "triX"},
      {"AA_CO_TristimulusXIncTuri", {"aa.inc_temp", "aa.inc_tint", "aa.exposure"}, "triX"},
      {"AA_CO_TristimulusXCamCorrectedTuri", {"aa.make", "aa.temp", "aa.tint", "aa.exposure"}, "triXcorr"},
      {"CaptureOneXFromTempAndTintTuri", {"Temp_i", "Tint_i"}, "X"},
      {"CaptureOneXFromTempAndTintRAWTuri", {"Temp", "Tint"}, "X"},
      {"LR_CO_Blacks_Generator", {"lr.exp", "lr.blacks", "lr.whites"}, "blacks"},
      {"LR_CO_Highlights_Generator", {"lr.exposure", "lr.highlights", "lr.shadows"}, "highlights"},
      {"LR_LU_GrayMixCyanTuri",
       {"lr.bw.red", "lr.bw.green", "lr.bw.blue", "lr.bw.aqua", "lr.bw.purple", "lr.bw.orange", "lr.bw.yellow",
        "lr.bw.magenta", "lr.exposure", "lr.contrast"},
       "bw.cyan"},
      {"AA_LR_GrayMixCyanTuri", {"aa.bw.red", "aa.bw.green", "aa.bw.blue", "aa.exposure", "aa.contrast"}, "bw.cyan"},
      {"LU_CO_GrayMixRedTuri",
       {"lu.bw.red", "lu.bw.green", "lu.bw.blue", "lu.bw.yellow", "lu.bw.cyan", "lu.bw.magenta", "lu.exposure",
        "lu.contrast"},
       "bw.red"},
      {"LU_CO_TristimulusXIncTuri", {"lu.inc_temp", "lu.inc_tint", "lu.exposure"}, "triX"},
      {"LR_AP_nRGBTintTuri",
       {"lr.rgb_temperature", "lr.rgb_tint", "lr.exposure", "lr.saturation", "lr.vibrance"},
       "rgb_tint"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inputsOf(c.member), c.inputs) << c.member;
    // ASSERT ends the test here, so an empty optional is not dereferenced below; later cases then
    // go unchecked.
    ASSERT_TRUE(findModelMember(c.member)->output.has_value()) << c.member;
    EXPECT_EQ(*findModelMember(c.member)->output, c.output) << c.member;
  }
}

TEST(ModelRegistry, FeatureNameTraps) {
  // The blacks and whites generators spell exposure "lr.exp"; every other member "lr.exposure".
  EXPECT_FALSE(findModelMember("LR_CO_Blacks_Generator")->inputIndex("lr.exposure"));
  // Position 0 is a valid answer, so it is compared by value; a missing name must convert to false
  // instead.
  EXPECT_EQ(findModelMember("LR_CO_Blacks_Generator")->inputIndex("lr.exp"), 0u);
  EXPECT_FALSE(findModelMember("LR_CO_Highlights_Generator")->inputIndex("lr.exp"));
  // Lightroom grey members read aqua, never cyan; the names are case-sensitive.
  const ModelMember* grey = findModelMember("LR_CO_GrayMixCyanTuri");
  EXPECT_FALSE(grey->inputIndex("lr.bw.cyan"));
  EXPECT_FALSE(grey->inputIndex("LR.BW.AQUA"));
  EXPECT_EQ(grey->inputIndex("lr.bw.aqua"), 3u);
  // The RGB white-balance members take no plain temperature.
  EXPECT_FALSE(findModelMember("AA_AP_nRGBTemperatureTuri")->inputIndex("aa.temp"));
  // The Aperture-prefixed Luminar members spell "temp-normalized" with a hyphen.
  const ModelMember* rgb = findModelMember("nLRRGBTintTuri");
  EXPECT_EQ(rgb->inputIndex("aa.temp-normalized"), 0u);
  // Both the dot and the hyphen become underscores.
  EXPECT_EQ(featureFieldName(rgb->inputs[0]), "aa_temp_normalized");
  EXPECT_FALSE(rgb->output.has_value());
  EXPECT_EQ(rgb->valueProperty, "rgb_tint");
  EXPECT_EQ(findModelMember("AA_AP_nRGBTemperatureTuri")->valueProperty, "rgb_temperature");
  EXPECT_EQ(findModelMember("AA_CO_GrayMixBlueTuri")->valueProperty, "bw_blue");
}

TEST(ModelRegistry, MembersNoConversionLoadsAreMarked) {
  // The flag is set per member, not per family: LR_AP_ExposureTuri is unmarked while
  // LR_AP_TemperatureTuri below is marked.
  for (std::string_view name : {"AA_AP_GrayMixExposureTuri", "LR_AP_ExposureTuri", "LRGrayMixAquaTuri",
                                "LR_CO_BlacksTuri", "CaptureOneJPEGTempFromXYZTuri", "LU_AP_GrayMixContrastTuri"}) {
    EXPECT_FALSE(findModelMember(name)->usedByConversions) << name;
  }
  for (std::string_view name : {"LR_AP_TemperatureTuri", "CaptureOneXFromTempAndTintTuri", "LR_CO_Whites_Generator",
                                "AA_LR_GrayMixContrastTuri", "LU_LR_GrayMixPurpleTuri"}) {
    EXPECT_TRUE(findModelMember(name)->usedByConversions) << name;
  }
}

}  // namespace
}  // namespace tremoline::kit
