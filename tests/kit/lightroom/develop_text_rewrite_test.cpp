#include "kit/lightroom/develop_text_rewrite.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "kit/lightroom/lightroom_default_develop_settings.h"

namespace tremoline::kit::lightroom_detail {
namespace {

// The direct rewrites must give what the patterns give, byte for byte, on every text they accept.
void expectSameAsPatterns(const std::string& working) {
  const auto direct = rewriteDevelopTextDirectly(working);
  ASSERT_TRUE(direct) << working;
  EXPECT_EQ(*direct, rewriteDevelopTextWithPatterns(working)) << "text: " << working;
}

TEST(DevelopTextRewrite, AgreesWithThePatternsOnTrickyTexts) {
  const std::array<std::string, 22> texts{
      " { AutoLateralCA = 0,\nRedEyeInfo = {  },\nToneCurvePV2012 = { 0,\n0,\n255,\n255 },\nWhites2012 = 0 }",
      " { Look = { Amount = 1,\nGroup = { [\"x-default\"] = \"Profiles\" },\nName = \"Adobe Color\" } }",
      // A Group entry that is the last of its table, or whose braces are empty, stays.
      " { Look = { Group = { [\"x-default\"] = \"Profiles\" } },\nA = 1 }",
      " { Group = {},\nSortName = { a },\r\nX = 1 }",
      " { SortName = { a },\rGroup = { b },\fMaskGroup = { c },\nY = 2 }",
      // A value holding " =" and a run of several equals signs.
      " { Name = \"a = b\",\nx==y = 3,\na =b =c }",
      " { RedEyeInfo = { },\nPoints = { 1,\n-2 },\nE = { 1e5 },\nR = { R,\nd,\n\"x\" } }",
      " { \"\" = { 1 },\nK = { 1,\n2 }}",
      " { GradientBasedCorrections = { { CorrectionActive = true,\nCorrectionMasks = { { What = \"Mask/Gradient\",\n"
      "ZeroX = 0.4 },\n{ What = \"Mask/Gradient\" } },\nWhat = \"Correction\" },\n{ CorrectionActive = false,\n"
      "CorrectionMasks = { { What = \"Mask/Gradient\" } } } },\nZ = 1 }",
      " { RetouchAreas = { { Masks = { { Dabs = { \"d 0.5 0.5\",\n\"d 0.6 0.6\" },\nWhat = \"Mask/Brush\" } },\n"
      "SpotType = \"heal\" } } }",
      " { PaintBasedCorrections = { { CorrectionMasks = { { Dabs = { } } } } } }",
      " { Masks = { { a = 1 }",
      " { CorrectionMasks = { { a = 1 } } } } }",
      " { MaskGroupBasedCorrections = { { AreaModels = { { x = 1 } } } } }",
      " { RetouchInfo = { { spotType = \"clone\" } },\nRedEyeInfo = { { pupilSize = 0.2 } } }",
      " { CircularGradientBasedCorrections = { {  } } }",
      " {\tTab = 1,\r\nCrlf = { 1,\r\n2 } }",
      "",
      " ",
      " = = = ",
      "\"k\" : { 1 }",
      " { a = \"\\\"\",\nb = { \"q\" } }",
  };
  for (const auto& text : texts) expectSameAsPatterns(text);
  for (const auto version :
       {LRLibraryVersion::v8, LRLibraryVersion::v9, LRLibraryVersion::v10, LRLibraryVersion::v12}) {
    for (const auto* text : {&defaultDevelopSettings(version), &rawDefaultDevelopSettings(version)}) {
      if (text->empty()) continue;
      expectSameAsPatterns(text->substr(text->find('=') + 1));
    }
  }
}

// Random texts made of the pieces the patterns look for, in any order.
TEST(DevelopTextRewrite, AgreesWithThePatternsOnRandomTexts) {
  static constexpr std::array<const char*, 50> kPieces{"Group = { a },\n",
                                                       "Group = {},\n",
                                                       "SortName = { x },\r\n",
                                                       "Group = { ",
                                                       "SortName = {",
                                                       "Key = ",
                                                       "a =",
                                                       " =",
                                                       "=",
                                                       "{ ",
                                                       " }",
                                                       "{  }",
                                                       "} }",
                                                       "}",
                                                       "{ {",
                                                       "0,\n",
                                                       "1.5,\n",
                                                       "-2",
                                                       "R",
                                                       "d",
                                                       "\"",
                                                       "\"k\"",
                                                       " : { ",
                                                       " : ",
                                                       "\"Masks\" : { { ",
                                                       "Masks = { { ",
                                                       "Dabs = { ",
                                                       "\"Dabs\" : {",
                                                       "CorrectionMasks = { { ",
                                                       "RetouchInfo = { {",
                                                       "RedEyeInfo = {  }",
                                                       "GradientBasedCorrections = { { ",
                                                       ",\n",
                                                       "\r",
                                                       "\r\n",
                                                       "\f",
                                                       "\t",
                                                       " ",
                                                       "x-y",
                                                       "[\"x-default\"] = \"P\"",
                                                       "What = \"Correction\"",
                                                       "AreaModels = { { ",
                                                       "_w9",
                                                       "., ",
                                                       "MaskGroupBasedCorrections = { { ",
                                                       "PaintBasedCorrections = { { ",
                                                       "CircularGradientBasedCorrections = { { ",
                                                       "RetouchAreas = { { ",
                                                       ",",
                                                       "},"};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 40);
  for (int round = 0; round < 20000; ++round) {
    std::string text = " { ";
    for (int i = length(random); i > 0; --i) text += kPieces[piece(random)];
    expectSameAsPatterns(text);
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
}

TEST(DevelopTextRewrite, LeavesTextsBeyondAsciiToThePatterns) {
  EXPECT_FALSE(rewriteDevelopTextDirectly(" { Name = \"Caf\xC3\xA9\" }"));
  // ICU's definitions of white space disagree on the vertical tab.
  EXPECT_FALSE(rewriteDevelopTextDirectly(" { A = 1,\vB = 2 }"));
  EXPECT_EQ(rewriteDevelopTextWithPatterns(" { Name = \"Caf\xC3\xA9\" }"), " { \"Name\" : \"Caf\xC3\xA9\" }");
}

}  // namespace
}  // namespace tremoline::kit::lightroom_detail
