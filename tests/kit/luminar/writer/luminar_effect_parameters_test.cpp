// The parameters whose presentation our Luminar writer supplies itself: the white-balance sliders
// placed around the as-shot white balance, exposure in Luminar's steps, the channel mixers and the
// sky images; and a written state that carries them and reads back unchanged.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "kit/adjustments/color_mix.h"
#include "kit/luminar/luminar4_writable_state.h"
#include "kit/luminar/luminar_ai_layer_state_factory.h"
#include "kit/luminar/luminar_layer_builders.h"
#include "kit/luminar/luminar_native_adjustments.h"
#include "kit/metadata/raw/cct.h"
#include "support/kit/kit_log_lines.h"

namespace tremoline::kit {
namespace {

using P = LuminarEffectParameter;
using BW = BWChannelsAdjustmentSubLayer;
using EC = ExtendedColorAdjustmentSubLayer;

// Places are measured from the as-shot value, not from the middle of the range: as shot sits at 0,
// 25000 at 100 and 2000 at -100. The scale is not straight in kelvins: from 5000 to 6500 is 1500
// of the 20000 up to the warm end, which would be 7.5, but the expected place is 18.6687.
TEST(LuminarEffectParameters, TemperatureIsPlacedOnTheSliderAroundTheAsShotTemperature) {
  // An empty expected value means the parameter must have no place at all, which is a different
  // result from a place of 0.
  struct Case {
    const char* name;
    double asShot, requested;
    std::optional<double> expected;
  } cases[] = {
      {"as shot", 5000, 5000, 0.0},
      {"warm end", 5000, 25000, 100.0},
      {"cool end", 5000, 2000, -100.0},
      {"daylight from 5000", 5000, 6500, 18.6687},
      {"5500 from 6500", 6500, 5500, -13.0243},
      // Beyond the slider's ends the place is held at the nearer end.
      {"below the cool end", 5000, 1000, -100.0},
      {"far below the cool end", 5000, 10, -100.0},
      {"beyond the warm end", 5000, 40000, 100.0},
      // An as-shot temperature the slider cannot centre on has no place at all.
      {"as shot at the cool end", 2000, 5000, std::nullopt},
      {"as shot below the slider", 1500, 5000, std::nullopt},
      {"as shot at the warm end", 25000, 5000, std::nullopt},
      {"as shot of no number", NAN, 5000, std::nullopt},
      {"no requested number", 5000, NAN, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CCT cct(c.asShot, 0);
    const auto p = P::temperatureParameter(c.requested, &cct);
    // Presence is asserted first because the lines below dereference the optional. A case that
    // should have no place stops being checked there, apart from its stored value.
    ASSERT_EQ(p.normalizedValue.has_value(), c.expected.has_value());
    if (c.expected) {
      EXPECT_TRUE(std::isfinite(*p.normalizedValue));
      EXPECT_NEAR(*p.normalizedValue, *c.expected, 1e-3);
    }
    // The stored value is the requested temperature itself, even when the place was held at an
    // end: a request of 40000 keeps 40000 with a place of 100. NaN needs its own branch because it
    // does not equal itself.
    EXPECT_TRUE(std::isnan(c.requested) ? std::isnan(*p.value) : *p.value == c.requested);
  }
}

// A null white balance still yields a full slider description; just the place is absent. The log
// lines are checked as text, so the number formats and the word nil are part of what is tested.
TEST(LuminarEffectParameters, TemperatureFieldsWithAndWithoutAnAsShotWhiteBalance) {
  testing::KitLogLines log;
  const CCT cct(5000, 0);
  const auto placed = P::temperatureParameter(5000, &cct);
  const auto unplaced = P::temperatureParameter(6500, nullptr);
  EXPECT_TRUE(log.has(platform::LogLevel::debug,
                      {"temperatureParameter(_:cct:)",
                       ">>> NormalizedValue n = 0.0 for temperature 5000.0 and CCT: T=5000.000K t=0.000"}))
      << log.all();
  EXPECT_TRUE(log.has(platform::LogLevel::debug, {">>> NormalizedValue n = nil for temperature 6500.0 and nil"}))
      << log.all();
  EXPECT_EQ(unplaced.normalizedValue, std::nullopt);
  // The fields in this loop must not depend on whether a place was found. The non-linear default
  // stays 6500 even for the parameter placed around 5000.
  for (const auto& p : {placed, unplaced}) {
    EXPECT_EQ(p.gradient, (LuminarGradient{2, LuminarGradient::temperatureColors()}));
    EXPECT_EQ(p.optionalDataType, 0);
    EXPECT_EQ(p.valueFill, false);
    EXPECT_EQ(p.nonlinearForRaw, true);
    EXPECT_EQ(p.defaultForNonlinearRaw, 6500);
    EXPECT_EQ(p.numberMultiplier, std::nullopt);
  }
  // Without a place: no normalized value and no non-linear flag.
  const auto bare = P::temperatureParameter(15);
  EXPECT_EQ(bare.normalizedValue, std::nullopt);
  // Leaving the argument out differs from passing a null white balance: the null above gave a flag
  // of true, while here the flag is unset. Swapping one call form for the other changes the
  // resulting parameter.
  EXPECT_EQ(bare.nonlinearForRaw, std::nullopt);
  EXPECT_EQ(bare.defaultForNonlinearRaw, 6500);
  // The as-shot parameter sits at 0 with the camera's temperature, or none without one.
  EXPECT_EQ(P::asShotTemperatureParameter(&cct).value, 5000);
  // The place is 0 in both cases, so a missing camera temperature shows in the value and not in
  // the place.
  EXPECT_EQ(P::asShotTemperatureParameter(&cct).normalizedValue, 0);
  EXPECT_EQ(P::asShotTemperatureParameter(nullptr).value, std::nullopt);
  EXPECT_EQ(P::asShotTemperatureParameter(nullptr).normalizedValue, 0);
}

// The two sides have their own scale, as they differ in width unless the as-shot tint is 0. Around
// 10, a tint of 55 is 45 of the 90 steps up to 100, giving 50; a tint of -45 is 55 of the 110
// steps down to -100, giving -50. With an as-shot tint at either end one side has no width, so no
// place is given, even for a request on the other side.
TEST(LuminarEffectParameters, TintIsLinearOnEachSideOfTheAsShotTint) {
  struct Case {
    double asShot, requested;
    std::optional<double> expected;
  } cases[] = {
      {10, 10, 0.0},
      {10, 55, 50.0},
      {10, -45, -50.0},
      {10, 100, 100.0},
      {10, -100, -100.0},
      {0, 25, 25.0},
      {10, 150, 100.0},
      {10, -300, -100.0},
      {100, 100, std::nullopt},
      {100, 50, std::nullopt},
      {-100, -100, std::nullopt},
      {-100, 50, std::nullopt},
      {NAN, 5, std::nullopt},
      {10, NAN, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.asShot) + " " + std::to_string(c.requested));
    const CCT cct(5000, c.asShot);
    const auto p = P::tintParameter(c.requested, &cct);
    // As with temperature, this has to stop the test on a mismatch, since the place is
    // dereferenced next.
    ASSERT_EQ(p.normalizedValue.has_value(), c.expected.has_value());
    if (c.expected) {
      EXPECT_TRUE(std::isfinite(*p.normalizedValue));
      EXPECT_NEAR(*p.normalizedValue, *c.expected, 1e-9);
    }
  }
  // Without a white balance the tint keeps its value and gradient and loses its place. Its
  // non-linear flag is an explicit false here, where temperature has true.
  const auto p = P::tintParameter(7, nullptr);
  EXPECT_EQ(p.normalizedValue, std::nullopt);
  EXPECT_EQ(p.value, 7);
  EXPECT_EQ(p.gradient, (LuminarGradient{std::nullopt, LuminarGradient::tintColors()}));
  EXPECT_EQ(p.nonlinearForRaw, false);
  EXPECT_EQ(p.valueFill, false);
}

// The stored value is a count of steps and the multiplier turns it back into exposure: 1 / 0.05 =
// 20 is stored, and 20 * 0.05 = 1 is the scaled value. Code that reads the value without the
// multiplier sees 20 instead of 1.
TEST(LuminarEffectParameters, ExposureIsStoredInStepsOfFiveHundredths) {
  const auto p = P::exposureParameter(1);
  EXPECT_DOUBLE_EQ(*p.value, 20);
  EXPECT_DOUBLE_EQ(*p.scaledValue(), 1);
  EXPECT_EQ(p.numberFormat, "0.00");
  EXPECT_EQ(p.numberMultiplier, 0.05);
  EXPECT_EQ(p.gradient, (LuminarGradient{std::nullopt, {"#404243", "#C3C3C3"}}));
  // A negative exposure must survive the same round trip: -2.35 is 47 steps below zero. The
  // comparison allows for floating-point rounding, as 0.05 has no exact binary form.
  EXPECT_DOUBLE_EQ(*P::exposureParameter(-2.35).scaledValue(), -2.35);
  const auto contrast = P::contrastParameter(12);
  EXPECT_EQ(contrast.name, "Smart Contrast");
  EXPECT_EQ(contrast.value, 12);
  EXPECT_EQ(contrast.gradient, std::nullopt);
}

// The first letter of a key picks the kind of slider, l for luminance and s for saturation, and
// the rest names the channel. The Violet channel is shown as "Magenta", so keys and labels cannot
// be derived from one another.
TEST(LuminarEffectParameters, BlackAndWhiteSlidersByChannel) {
  struct Case {
    BW::Parameter parameter;
    const char* name;
    const char* color;
    const char* prefix;
  } cases[] = {
      {BW::Parameter::lRed, "Red", "#ff0000", "Luminance"},
      {BW::Parameter::sYellow, "Yellow", "#fcff00", "Saturation"},
      {BW::Parameter::lGreen, "Green", "#00ff10", "Luminance"},
      {BW::Parameter::sCyan, "Cyan", "#00fff6", "Saturation"},
      {BW::Parameter::lBlue, "Blue", "#004dff", "Luminance"},
      {BW::Parameter::lViolet, "Magenta", "#ff00c3", "Luminance"},
      {BW::Parameter::sViolet, "Magenta", "#ff00c3", "Saturation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(BW::parameterKey(c.parameter)));
    const auto p = P::bwChannelParameter(c.parameter, 37);
    EXPECT_EQ(p.name, c.name);
    EXPECT_EQ(p.gradient, (LuminarGradient{std::nullopt, {"#404243", c.color}}));
    EXPECT_EQ(p.historyPrefix, c.prefix);
    EXPECT_EQ(p.value, 37);
    EXPECT_EQ(p.valueFill, false);
    // The prefix is turned into a std::string so that the text is compared; comparing two C
    // strings with == would compare their addresses.
    const bool saturation = std::string(c.prefix) == "Saturation";
    // Saturation sliders carry a visible range of 0 to 200. Luminance sliders must leave both
    // limits unset, not fill in a default range.
    EXPECT_EQ(p.visibleMin, saturation ? std::optional<double>(0) : std::nullopt);
    EXPECT_EQ(p.visibleMax, saturation ? std::optional<double>(200) : std::nullopt);
  }
  // "Apply" has no channel: the given value is not used.
  LuminarEffectParameter apply;
  // The expected object sets just these two fields, so the equality below also proves that name,
  // gradient and the other compared fields stay at their defaults, and that 37 was dropped.
  apply.optionalDataType = 0;
  apply.value = 0;
  EXPECT_EQ(P::bwChannelParameter(BW::Parameter::Apply, 37), apply);
  // Every key names its own case, and the keys of a channel are made from its raw text.
  for (const auto parameter : BW::allParameters()) EXPECT_EQ(BW::parameter(BW::parameterKey(parameter)), parameter);
  // The key is the one-letter prefix joined to the channel's raw text, capital included. The
  // lookup by text is case-sensitive, so "violet" finds no channel.
  EXPECT_EQ(BW::key(BW::BWChannelColors::Violet, "s"), "sViolet");
  EXPECT_EQ(BW::color("violet"), std::nullopt);
}

// The gradient depends on both the channel and the component: blue saturation runs from grey to
// blue, while blue luminance runs from dark to light through nearly the same blue.
TEST(LuminarEffectParameters, ColourChannelSlidersTakeTheirTableGradient) {
  const auto p = P::colorChannelParameter(EC::ColorChannelColors::Blue, EC::ColorChannelComponent::Saturation, 4);
  EXPECT_EQ(p.gradient, (LuminarGradient{std::nullopt, {"#3F3F3F", "#3E4256", "#243EC1"}}));
  EXPECT_EQ(p.name, "Saturation");
  EXPECT_EQ(p.historyPrefix, "Saturation");
  EXPECT_EQ(p.value, 4);
  EXPECT_EQ(P::colorChannelParameter(EC::ColorChannelColors::Blue, EC::ColorChannelComponent::Luminance, 0).gradient,
            (LuminarGradient{std::nullopt, {"#1C1C1C", "#243ec0", "#9da3c1"}}));
  // A colour tab holds three sliders, as the orange one below does, so 24 gradients serve eight
  // colours. Adding or removing a colour changes this count.
  EXPECT_EQ(colorChannelGradients().size(), 24u);
  const auto orange = EC::tabGroup(EC::ColorChannelColors::Orange);
  EXPECT_EQ(orange, (LuminarEffectTabGroup{"#e7a359", "Orange", {"hOrange", "sOrange", "lOrange"}, std::nullopt}));
  // Red is the tab marked as selected at the start. Orange leaves the flag unset rather than
  // false, and the equality above tells those two apart.
  EXPECT_EQ(EC::tabGroup(EC::ColorChannelColors::Red).SelectedByDefault, true);
  const auto method = P::methodParameter();
  EXPECT_EQ(method.hidden, true);
  EXPECT_EQ(method.name, "Method");
  EXPECT_EQ(method.discreteValues, (std::vector<std::string>{"Auto #1", "Auto #2", "Manual"}));
}

// Two names are stored with the image. The original name is the first argument as given; the
// cached name is built from the last part of the path behind a fixed prefix, so "/…/sky.jpg"
// becomes "MIPLResource_%-%SkyTextures%-%sky.jpg" whatever the first argument says.
TEST(LuminarEffectParameters, SkyImagesAreNamedAsLuminar4CopiesThem) {
  const auto texture = P::skyTextureResourceParameter("Sunset.jpg", "/Users/Ann/Skies/2020/sky.jpg");
  EXPECT_EQ(texture.optionalDataType, 6);
  EXPECT_EQ(texture.value, 0);
  EXPECT_EQ(texture.optionalDataAsStringDictionary,
            (std::map<std::string, std::string>{
                {"MPParameterOptionalDataOrigFileNameKey", "Sunset.jpg"},
                {"MPCachedFileNameOptionalDataKey", "MIPLResource_%-%SkyTextures%-%sky.jpg"}}));
  // Effects images have one more segment, "Screen", between the kind and the file name. The
  // original name may lack an extension, since the cached name takes its extension from the path.
  const auto effects = P::skySFXResourceParameter("Birds", "/Volumes/Photos/Skies/birds.png");
  EXPECT_EQ(effects.optionalDataAsStringDictionary->at("MPCachedFileNameOptionalDataKey"),
            "MIPLResource_%-%SkySFX%-%Screen%-%birds.png");
  // A copy already under Luminar's name keeps it, as the copied file does.
  EXPECT_EQ(P::skyTextureResourceParameter("a", "/r/MIPLResource_%-%SkyTextures%-%a.jpg")
                .optionalDataAsStringDictionary->at("MPCachedFileNameOptionalDataKey"),
            "MIPLResource_%-%SkyTextures%-%a.jpg");
}

// ---- written states ----

const LuminarEffectParameter* find(const std::vector<LuminarLayerState>& layers, std::string_view effect,
                                   std::string_view key) {
  // Searches depth first: a layer's own effects, then its sublayers, then the next layer. The
  // result points into the given layers, so the caller must keep them alive and unchanged while
  // using it. Null means that no matching effect has the key.
  for (const auto& layer : layers) {
    // The empty list is a named const object so that the conditional below yields a reference.
    // With a temporary in its place the loop would run over a copy of the effects, and the
    // returned pointer would dangle.
    static const std::vector<LuminarEffect> none;
    for (const auto& e : layer.effectsArray ? *layer.effectsArray : none) {
      if (e.Identifier != effect) continue;
      // An effect with the right identifier but without the key does not end the search; a later
      // effect or a sublayer may still supply it.
      if (const auto found = e.Parameters.find(std::string(key)); found != e.Parameters.end()) return &found->second;
    }
    if (layer.subLayersStates)
      if (const auto* found = find(*layer.subLayersStates, effect, key)) return found;
  }
  return nullptr;
}

// Builds a fresh stack at each call, so a test may change its own copy freely. The temperature of
// 6500 and tint of 55 are chosen to go with an as-shot white balance of 5000 and 10, which puts
// the sliders at 18.6687 and 50.
LuminarImageAdjustmentStack editedRaw() {
  LuminarImageAdjustmentStack stack;
  stack.originalImageSize_ = {6000, 4000};
  stack.originalImageIsRaw_ = true;
  auto develop = std::make_unique<PhotoDevelopmentAdjustment>(CatalogType::lightroom());
  develop->light.exposure = 1;
  develop->color.saturation = 10;
  auto& wb = develop->color.wb;
  wb.isEnabled = true;
  wb.whiteBalance = WhiteBalance::custom;
  wb.setTemperature(6500);
  wb.setTint(55);
  auto mix = std::make_shared<ColorMix>(CatalogType::lightroom(), ColorMixType::FullColorMix);
  // Magenta and purple get different amounts so that a mix-up shows: the written lViolet slider
  // must hold magenta's 30, not purple's 10.
  mix->setValue(30, ColorMixColor::magenta);
  mix->setValue(10, ColorMixColor::purple);
  develop->bwChannelMixer.isEnabled = true;
  develop->bwChannelMixer.bwColorMix = mix;
  stack.developAdjustment_ = std::move(develop);
  return stack;
}

// The state goes through its text form before it is inspected, so the fields must survive both
// writing and decoding. Both formats decode to the same state type, which lets one set of checks
// serve the two.
TEST(LuminarEffectParameters, AWrittenStateCarriesThePlacedSlidersAndReadsBackUnchanged) {
  const auto stack = editedRaw();
  const CCT cct(5000, 10);
  for (const bool ai : {false, true}) {
    SCOPED_TRACE(ai ? "Luminar AI" : "Luminar 4");
    const auto state =
        ai ? Luminar4State::decodeAI(luminarAIStateText(LuminarAILayerStateFactory::state(
                                         "S", "/Photos/IMG_1.CR2", stack, std::nullopt, nullptr, nullptr, std::nullopt,
                                         std::nullopt, nullptr, &cct)),
                                     "state")
           : Luminar4State::decode(
                 luminarStateText(Luminar4LayerStateFactory::state("/Photos/IMG_1.CR2", stack, nullptr, nullptr,
                                                                   std::nullopt, std::nullopt, nullptr, &cct)),
                 "state");
    ASSERT_TRUE(state.layers);

    const auto& layers = *state.layers;
    const auto* temperature = find(layers, "MIPLRawDevelopCommonEffectID", "Temperature");
    const auto* tint = find(layers, "MIPLRawDevelopCommonEffectID", "Tint");
    const auto* exposure = find(layers, "MIPLRawDevelopCommonEffectID", "Exposure");
    // These pointers lead into the decoded state of this pass of the loop and end with it. They
    // are asserted before use because find returns null for a missing slider.
    ASSERT_TRUE(temperature && tint && exposure);
    // A missing place becomes NaN, which fails a nearness check, so the test reports a failure
    // instead of reading an empty optional.
    EXPECT_NEAR(temperature->normalizedValue.value_or(NAN), 18.6687, 1e-3);
    EXPECT_EQ(temperature->gradient, (LuminarGradient{2, LuminarGradient::temperatureColors()}));
    EXPECT_NEAR(tint->normalizedValue.value_or(NAN), 50, 1e-9);
    EXPECT_DOUBLE_EQ(exposure->value.value_or(NAN), 20);
    EXPECT_EQ(exposure->numberMultiplier, 0.05);
    const auto* violet = find(layers, "MIPLBWChannels_v1_Effect", "lViolet");
    const auto* saturation = find(layers, "MIPLBWChannels_v1_Effect", "sViolet");
    const auto* apply = find(layers, "MIPLBWChannels_v1_Effect", "Apply");
    ASSERT_TRUE(violet && saturation && apply);
    EXPECT_EQ(violet->name, "Magenta");
    EXPECT_EQ(violet->value, 30);
    EXPECT_EQ(saturation->visibleMax, 200);
    // The Apply parameter made by bwChannelParameter has no label of its own, so this text is
    // added on the way to the written state.
    EXPECT_EQ(apply->name, "Convert to B&W");
    const auto* hsl = find(layers, "MIPLChannelsEffect", "sBlue");
    ASSERT_TRUE(hsl);
    EXPECT_EQ(hsl->gradient, (LuminarGradient{std::nullopt, {"#3F3F3F", "#3E4256", "#243EC1"}}));

    // Our reader takes back what was written.
    const LuminarAIStateProxy aiProxy(state);
    // The two proxies wrap the same decoded state; the update below picks the one that matches the
    // format under test.
    const Luminar4StateProxy luminar4Proxy(state);
    PhotoDevelopmentAdjustment read(CatalogType::luminar4());
    updateFromLuminarState(read, ai ? &aiProxy : &luminar4Proxy);
    // The reader must undo the step scaling: the slider holds 20, and 20 * 0.05 gives back the
    // exposure of 1. Temperature and tint come back as plain values, not as slider places.
    EXPECT_DOUBLE_EQ(read.light.exposure.value_or(NAN), 1);
    EXPECT_DOUBLE_EQ(read.color.wb.temperature().value_or(NAN), 6500);
    EXPECT_DOUBLE_EQ(read.color.wb.tint().value_or(NAN), 55);
    ASSERT_TRUE(read.bwChannelMixer.bwColorMix);
    EXPECT_DOUBLE_EQ(read.bwChannelMixer.bwColorMix->value(ColorMixColor::magenta), 30);
  }
}

// A slider place cannot be worked out without the as-shot white balance, so a stack that came from
// Luminar carries a record of the places it had. This test writes once with the white balance and
// once without it, and expects the same places.
TEST(LuminarEffectParameters, ALuminarSourceKeepsItsSliderPlacesWithoutAnAsShotWhiteBalance) {
  // A first state placed around the camera's white balance, read as a Luminar source reads it...
  const CCT cct(5000, 10);
  const auto first = Luminar4LayerStateFactory::state("/Photos/IMG_1.CR2", editedRaw(), nullptr, nullptr, std::nullopt,
                                                      std::nullopt, nullptr, &cct);
  const Luminar4StateProxy proxy(Luminar4State::decode(luminarStateText(first), "state"));
  auto source = editedRaw();
  // The record is stored under the develop sublayer. In spite of its name it brings back the place
  // of the tint as well as that of the temperature, as the checks below show.
  source.setNativeAdjustment(LayerStateIdentifier::DevelopAdjustmentSubLayer,
                             LuminarNativeAdjustment::whiteBalanceTemperature(proxy));
  // ...is written again where no master tells the as-shot white balance: the places stay.
  const auto again = Luminar4LayerStateFactory::state("/Photos/IMG_1.CR2", source);
  const auto* temperature = find(*again.layers, "MIPLRawDevelopCommonEffectID", "Temperature");
  const auto* tint = find(*again.layers, "MIPLRawDevelopCommonEffectID", "Tint");
  ASSERT_TRUE(temperature && tint);
  EXPECT_DOUBLE_EQ(temperature->value.value_or(NAN), 6500);
  EXPECT_NEAR(temperature->normalizedValue.value_or(NAN), 18.6687, 1e-3);
  EXPECT_DOUBLE_EQ(tint->value.value_or(NAN), 55);
  EXPECT_NEAR(tint->normalizedValue.value_or(NAN), 50, 1e-9);
  // The same stack without the source's record has no places.
  const auto plain = Luminar4LayerStateFactory::state("/Photos/IMG_1.CR2", editedRaw());
  // This is the control case: with the same edits but no record and no white balance the place is
  // empty, so the places above can be credited to the record.
  EXPECT_EQ(find(*plain.layers, "MIPLRawDevelopCommonEffectID", "Temperature")->normalizedValue, std::nullopt);
}

// Collecting the keys in a set lets the tests compare exact contents without regard to order; both
// a missing and an extra slider then fail.
std::set<std::string> keysOf(const LuminarEffect& effect) {
  std::set<std::string> keys;
  for (const auto& [key, parameter] : effect.Parameters) keys.insert(key);
  return keys;
}

// Raw and other images share six tone sliders. Raw adds six more, making twelve, and uses another
// effect identifier; other images add just "Smart Tone", making seven.
TEST(LuminarEffectParameters, TheDevelopEffectCarriesLuminarsSlidersGroupsAndPresets) {
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw" : "not raw");
    auto stack = editedRaw();
    // The flag is overridden on a stack whose edits stay the same, so differences between the two
    // passes come from the kind of image alone.
    stack.originalImageIsRaw_ = raw;
    const auto effect = luminar_detail::developEffect(stack, stack.developAdjustment());
    EXPECT_EQ(effect.Identifier, raw ? "MIPLRawDevelopCommonEffectID" : "MIPLDevelopCommonEffectID");
    const std::set<std::string> tone{"Contrast", "Exposure", "Highlights", "Shadows", "Temperature", "Tint"};
    auto expected = tone;
    if (raw)
      expected.insert(
          {"Brightness", "Denoise_Boost", "Denoise_Color", "Denoise_Denoise", "Denoise_Luminosity", "Texture"});
    else
      expected.insert("Smart Tone");
    EXPECT_EQ(keysOf(effect), expected);
    ASSERT_TRUE(effect.Groups && effect.AdvancedGroups && effect.Presets);
    EXPECT_EQ(*effect.Groups, (std::vector<LuminarEffectParameterGroup>{
                                  {{"Temperature", "Tint"}}, {{"Exposure", "Contrast", "Highlights", "Shadows"}}}));
    // The first advanced group exists for both kinds of image. For a non-raw one it is present but
    // empty, not left out.
    EXPECT_EQ(effect.AdvancedGroups->front().Parameters,
              raw ? std::vector<std::string>{"Texture"} : std::vector<std::string>{});
    EXPECT_EQ(effect.Parameters.at("Highlights").gradient,
              (LuminarGradient{std::nullopt, LuminarGradient::neutralColors()}));
    std::vector<std::string> names;
    for (const auto& preset : *effect.Presets) names.push_back(preset.Name);
    if (!raw) {
      EXPECT_EQ(names, std::vector<std::string>{"As Shot"});
      // The checks after this point index into the longer preset list and look up "Texture",
      // neither of which a non-raw effect has.
      continue;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"As Shot", "separator", "Daylight", "Cloudy", "Shade", "Tungsten",
                                               "Fluorescent", "Flash"}));
    // The separator is an entry of the preset list without any parameters, so code that walks the
    // presets must test for them before reading. It also shifts the positions: Cloudy is at index
    // 3, not 2.
    EXPECT_EQ((*effect.Presets)[1].Parameters, std::nullopt);
    const auto& cloudy = (*effect.Presets)[3].Parameters;
    ASSERT_TRUE(cloudy && cloudy->count("Temperature"));
    EXPECT_EQ(cloudy->at("Temperature").Value, 0.0);
    EXPECT_EQ(cloudy->at("Tint").Value, 0.00546417);
    EXPECT_EQ(effect.Parameters.at("Texture").skipUpdateLowResOnChange, true);
  }
}

// The layer is enabled but has no mix, and that alone empties the parameters. The tabs and groups
// still name their sliders, so a key listed in a group need not exist in the parameters.
TEST(LuminarEffectParameters, ABlackAndWhiteLayerWithoutAMixOfItsOwnHasItsTabsButNoSliders) {
  PhotoDevelopmentAdjustment develop(CatalogType::lightroom());
  develop.bwChannelMixer.isEnabled = true;
  const auto effect = luminar_detail::bwChannelsEffect(develop);
  EXPECT_TRUE(effect.Parameters.empty());
  ASSERT_TRUE(effect.ExtendedTabGroups && effect.ExtendedTabGroups->size() == 1);
  const auto& tabs = effect.ExtendedTabGroups->front();
  EXPECT_EQ(tabs.Identifier, "BWTabGroups");
  ASSERT_EQ(tabs.TabGroups.size(), 2u);
  EXPECT_EQ(tabs.TabGroups[0],
            (LuminarEffectTabGroup{
                std::nullopt, "Luminance", {"lRed", "lYellow", "lGreen", "lCyan", "lBlue", "lViolet"}, std::nullopt}));
  EXPECT_EQ(tabs.TabGroups[1].Parameters,
            (std::vector<std::string>{"sRed", "sYellow", "sGreen", "sCyan", "sBlue", "sViolet"}));
  // The group refers to the tabs by their identifier, "BWTabGroups", next to a plain parameter
  // key. The two texts must stay equal for the reference to hold.
  EXPECT_EQ(effect.Groups, (std::vector<LuminarEffectParameterGroup>{{{"Apply", "BWTabGroups"}}}));
  // With a mix but no second one, the saturation sliders stand at 0 within their range.
  develop.bwChannelMixer.bwColorMix =
      std::make_shared<ColorMix>(CatalogType::lightroom(), ColorMixType::FullColorMix);
  const auto mixed = luminar_detail::bwChannelsEffect(develop);
  // Six luminance sliders, six saturation sliders and Apply make 13. The saturation sliders are
  // written even though nothing supplies values for them.
  EXPECT_EQ(mixed.Parameters.size(), 13u);
  EXPECT_EQ(mixed.Parameters.at("sCyan").value, 0);
  EXPECT_EQ(mixed.Parameters.at("sCyan").visibleMax, 200);
}

}  // namespace
}  // namespace tremoline::kit
