/*
 * Turns the develop settings Lightroom stores for one photo version into an adjustment stack, and
 * lets stacks with equal settings share memory. A record is decoded to settings, applied to a
 * neutral adjustment, extended with curves and local edits, and then split into parts whose larger
 * groups may come from an interner's pools. Pools find equal groups by comparing content as lists
 * of 64-bit words, under a lock per shard. A failed decoding still gives a stack, marked partial
 * and carrying the reason. The camera's white balance is applied last, because storing the parts
 * would overwrite it. A version can also defer the work and decode again from its photo source on
 * demand.
 */
#include "kit/lightroom/lightroom_image_adjustment_stack.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <functional>
#include <numbers>
#include <vector>

#include "core/imaging/image_source.h"
#include "kit/adjustments/camera_white_balance.h"
#include "kit/adjustments/older_process_tone.h"
#include "kit/lightroom/develop_settings.h"
#include "kit/lightroom/lightroom_definitions.h"
#include "kit/metadata/image_property_keys.h"
#include "kit/model/dg_control_point.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

namespace {

// Shortest text that reads back to the same double, with ".0" after a whole number.
std::string shortest(double value) {
  // The longest shortest form of a double is 24 characters, so the conversion can't run out of
  // room and its error code isn't checked.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // A point or an exponent already marks the text as a real number, and the letter n catches "inf"
  // and "nan". So 4032 becomes "4032.0", while 0.5 and 1e+22 stay as they are.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

// The content of a group as words, every double by its bits: equal words, equal output. Written
// into a buffer of the caller's, reused from one group to the next.
class ContentWords {
 public:
  // Clearing keeps the buffer's capacity, so later groups seldom allocate. It also means that one
  // buffer can serve only one list at a time: a second ContentWords on it wipes what the first
  // wrote.
  explicit ContentWords(std::vector<std::uint64_t>& words) : words_(words) { words_.clear(); }
  void number(std::uint64_t value) { words_.push_back(value); }
  void flag(bool value) { number(value ? 1 : 0); }
  // Comparing bits keeps 0.0 and -0.0 apart, although == calls them equal, and lets a NaN match a
  // NaN with the same bits. A group thus gets back exactly the values it came with.
  void real(double value) { number(std::bit_cast<std::uint64_t>(value)); }
  // The flag goes first so that an absent value differs from zero: absent gives the single word 0,
  // while 0.0 gives 1 and then 0. It also keeps the following fields from sliding into the gap
  // unnoticed.
  void real(const std::optional<double>& value) {
    flag(value.has_value());
    if (value) real(*value);
  }
  // Packs eight bytes to a word, the first byte highest. A text of 10 characters gives three
  // words: the size 10, one word of eight bytes and one of two. Without the size, a short last
  // word could not be told from the same bytes preceded by zero bytes.
  void text(std::string_view value) {
    number(value.size());
    for (std::size_t at = 0; at < value.size(); at += 8) {
      std::uint64_t word = 0;
      for (std::size_t k = at; k < std::min(value.size(), at + 8); ++k)
        word = (word << 8) | static_cast<unsigned char>(value[k]);
      number(word);
    }
  }
  void kind(const CatalogType& type) {
    number(static_cast<std::uint64_t>(type.rawValue()));
    text(type.shortName());
    text(type.name());
  }
  // Mixes are compared by what they hold, not by their address, so two separately allocated mixes
  // with equal values count as the same. A null mix leaves only its flag.
  void mix(const std::shared_ptr<ColorMix>& mix) {
    flag(mix != nullptr);
    if (!mix) return;
    kind(mix->source());
    number(static_cast<std::uint64_t>(rawValue(mix->type())));
    for (const double value : {mix->redValue, mix->orangeValue, mix->yellowValue, mix->greenValue, mix->blueValue,
                               mix->purpleValue, mix->magentaValue, mix->cyanValue})
      real(value);
    flag(mix->isActive);
  }
  void curve(const std::optional<Curve>& curve) {
    flag(curve.has_value());
    if (!curve) return;
    number(curve->size());
    for (const auto& point : *curve) {
      // A null point still writes its flag, so a curve with a gap keeps its count and the places
      // of its other points and can't match a curve without the gap.
      flag(point != nullptr);
      if (!point) continue;
      real(point->x());
      real(point->y());
      flag(point->editable());
    }
  }
  void correction(const HSLCorrection& value) {
    number(static_cast<std::uint64_t>(value.hue));
    number(static_cast<std::uint64_t>(value.saturation));
    number(static_cast<std::uint64_t>(value.luminance));
  }

 private:
  std::vector<std::uint64_t>& words_;
};

// Order counts, since each step mixes the running seed back in, and the seed starts from the
// number of words. Different lists may still collide, so the hash only picks candidates and the
// words themselves decide.
std::size_t hashOf(const std::vector<std::uint64_t>& words) {
  std::size_t seed = words.size();
  for (const auto word : words) seed ^= word * 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  return seed;
}

// A new field in one of these groups must be added to its words below, or equal words would no
// longer mean equal groups.
static_assert(sizeof(PhotoDevelopmentAdjustment) == 1880, "a field was added: update LightroomDevelopParts");
// The sizes follow the type layout of the platform and its standard library, so a new toolchain
// can trip these checks without a new field. A small field that fits into existing padding leaves
// the size as it was, so the words need a look at each change to a group.
static_assert(sizeof(PhotoDevelopmentAdjustment::Details) == 184, "a field was added: update its words");
static_assert(sizeof(PhotoDevelopmentAdjustment::Structure) == 32, "a field was added: update its words");
static_assert(sizeof(PhotoDevelopmentAdjustment::Curves) == 176, "a field was added: update its words");
static_assert(sizeof(PhotoDevelopmentAdjustment::BWChannelMixer) == 120, "a field was added: update its words");
static_assert(sizeof(PhotoDevelopmentAdjustment::HSLChannelMixer) == 96, "a field was added: update its words");
static_assert(sizeof(PhotoDevelopmentAdjustment::ColorGrading) == 128, "a field was added: update its words");
static_assert(sizeof(CreativeVignetting) == 104, "a field was added: update its words");
static_assert(sizeof(Devignetting) == 48, "a field was added: update its words");
static_assert(sizeof(ColorMix) == 104, "a field was added: update its words");
static_assert(sizeof(HSLCorrection) == 24, "a field was added: update its words");

// The wordsOf overloads write fields in a fixed order without tags. That is enough because each
// group type has its own pool, so words of two different types are not compared with each other.
void wordsOf(const PhotoDevelopmentAdjustment::Details& group, std::vector<std::uint64_t>& into) {
  ContentWords words(into);
  words.flag(group.isEnabled);
  for (const auto* value :
       {&group.sharpening, &group.sharpeningRadius, &group.sharpeningDetail, &group.noiseReductionAmount,
        &group.noiseReductionRadius, &group.noiseReductionDetail, &group.noiseReductionContrast,
        &group.colorNoiseReduction, &group.colorNoiseReductionDetail, &group.colorNoiseReductionSmoothness})
    words.real(*value);
  words.flag(group.isDefaultSharpeningForApp);
}

void wordsOf(const PhotoDevelopmentAdjustment::Structure& group, std::vector<std::uint64_t>& into) {
  ContentWords words(into);
  words.flag(group.isEnabled);
  words.real(group.definition);
}

void wordsOf(const PhotoDevelopmentAdjustment::Curves& group, std::vector<std::uint64_t>& into) {
  ContentWords words(into);
  words.flag(group.isEnabled);
  for (const auto* curve : {&group.rgbCurve, &group.redCurve, &group.greenCurve, &group.blueCurve, &group.lumaCurve})
    words.curve(*curve);
}

void wordsOf(const PhotoDevelopmentAdjustment::BWChannelMixer& group, std::vector<std::uint64_t>& into) {
  ContentWords words(into);
  words.flag(group.isEnabled);
  words.mix(group.bwColorMix);
  words.mix(group.altColorMix);
  // This flag marks whether the optional mix follows, so a group without one differs from a group
  // whose offsets are all zero.
  words.flag(group.applePhotoColorMix.has_value());
  if (const auto& apple = group.applePhotoColorMix) {
    words.kind(apple->source);
    for (const double value : {apple->offsetTone, apple->offsetGrain, apple->offsetStrength, apple->offetNeutralGamma,
                               apple->inputBlackAndWhite})
      words.real(value);
  }
}

void wordsOf(const PhotoDevelopmentAdjustment::HSLChannelMixer& group, std::vector<std::uint64_t>& into) {
  ContentWords words(into);
  words.flag(group.isEnabled);
  words.mix(group.hueReference);
  words.mix(group.hueColorMix);
  words.mix(group.saturationColorMix);
  words.mix(group.lightnessColorMix);
  words.real(group.smoothness);
}

void wordsOf(const PhotoDevelopmentAdjustment::ColorGrading& group, std::vector<std::uint64_t>& into) {
  ContentWords words(into);
  words.flag(group.isEnabled);
  for (const auto* correction : {&group.highlights, &group.midTones, &group.shadows, &group.global})
    words.correction(*correction);
  words.number(static_cast<std::uint64_t>(group.balance));
  words.number(static_cast<std::uint64_t>(group.blending));
}

void wordsOf(const CreativeVignetting& group, std::vector<std::uint64_t>& into) {
  ContentWords words(into);
  words.flag(group.isEnabled);
  for (const auto* value : {&group.amount, &group.midpoint, &group.feather, &group.roundness, &group.highlights})
    words.real(*value);
  words.number(static_cast<std::uint64_t>(group.type));
}

void wordsOf(const Devignetting& group, std::vector<std::uint64_t>& into) {
  ContentWords words(into);
  words.flag(group.isEnabled);
  words.real(group.amount);
  words.real(group.midpoint);
}

// A pool's entry is weak, and a weak pointer keeps the block its control sits in: a group made
// by make_shared stays in memory until its entry is swept, long after the last stack let it go.
// In a block of its own it goes with that stack, and the entry keeps only the control.
template <class Group>
std::shared_ptr<const Group> ownBlock(Group&& group) {
  return std::shared_ptr<const Group>(new Group(std::move(group)));
}

template <class Group>
std::shared_ptr<const Group> shared(const Group& group, LightroomDevelopInterner* interner) {
  // Without an interner each group gets a copy of its own, and the result reads the same either
  // way. The pointer is to const because other stacks may hold the same group: a change means
  // making a new group, not writing to this one.
  return interner ? interner->intern(group) : std::make_shared<const Group>(group);
}

template <class Group>
std::shared_ptr<const Group> sharedIfAny(const std::optional<Group>& group, LightroomDevelopInterner* interner) {
  // An absent group stays a null pointer, which adjustment() turns back into an empty optional.
  // Absent and present with neutral values therefore remain two different states.
  return group ? shared(*group, interner) : nullptr;
}

// Lens profile, distortion, chromatic aberration and fringe corrections, and perspective
// transforms (Upright's among them), under their panels' switches: the neutral model holds none of
// their values, and a writer's own text has them at rest.
bool holdsLensOrPerspectiveCorrections(const AdobeDevelopSettings& s) {
  // A missing value counts as being at rest. Rest is 0 except for the scale, which is a
  // percentage: a PerspectiveScale of 100 is no edit, while 105 is one.
  const auto moved = [](const auto& value, double rest = 0) { return value && static_cast<double>(*value) != rest; };
  // A missing panel switch counts as on. Only a switch explicitly turned off makes the panel's
  // values count for nothing.
  if (s.EnableLensCorrections.value_or(true) &&
      (s.LensProfileEnable != 0 || moved(s.LensManualDistortionAmount) || moved(s.AutoLateralCA) ||
       moved(s.DefringePurpleAmount) || moved(s.DefringeGreenAmount)))
    return true;
  return s.EnableTransform.value_or(true) &&
         (moved(s.PerspectiveUpright) || moved(s.PerspectiveVertical) || moved(s.PerspectiveHorizontal) ||
          moved(s.PerspectiveRotate) || moved(s.PerspectiveScale, 100) || moved(s.PerspectiveAspect) ||
          moved(s.PerspectiveX) || moved(s.PerspectiveY));
}

// The calibration panel and the parametric tone curve, under their switches.
bool holdsCalibrationOrParametricCurve(const AdobeDevelopSettings& s) {
  const auto moved = [](const auto& value) { return value && *value != 0; };
  if (s.EnableCalibration.value_or(true) &&
      (moved(s.ShadowTint) || moved(s.RedHue) || moved(s.RedSaturation) || moved(s.GreenHue) ||
       moved(s.GreenSaturation) || moved(s.BlueHue) || moved(s.BlueSaturation)))
    return true;
  return s.EnableToneCurve.value_or(true) && (moved(s.ParametricShadows) || moved(s.ParametricDarks) ||
                                              moved(s.ParametricLights) || moved(s.ParametricHighlights));
}

// The older processes' tone, with the file kind's default as its rest.
bool holdsOlderProcessTone(const AdobeDevelopSettings& s, bool isRaw) {
  // Only the leading whole number of the process version matters: "6.7" gives 6 and "11.0" gives
  // 11, as parsing stops at the point. An empty text or one that starts with no digit fails to
  // parse and reports no older tone.
  int major = 0;
  const auto& process = s.ProcessVersion;
  const auto parsed = std::from_chars(process.data(), process.data() + process.size(), major);
  if (parsed.ec != std::errc()) return false;
  // Looks a setting up by name for the shared tone check. A setting the text lacks and a name not
  // listed here both come back empty, so a name the check starts to ask for must be added here
  // too.
  const auto value = [&](std::string_view name) -> std::optional<double> {
    const auto real = [](const auto& field) -> std::optional<double> {
      return field ? std::optional<double>(static_cast<double>(*field)) : std::nullopt;
    };
    if (name == "Exposure") return real(s.Exposure);
    if (name == "FillLight") return real(s.FillLight);
    if (name == "HighlightRecovery") return real(s.HighlightRecovery);
    if (name == "Clarity") return real(s.Clarity);
    if (name == "Brightness") return real(s.Brightness);
    if (name == "Contrast") return real(s.Contrast);
    if (name == "Shadows") return real(s.Shadows);
    return std::nullopt;
  };
  // Its point curve is read only as the 2012 one: a linear or the default medium-contrast one is no edit.
  static const std::vector<double> linear{0, 0, 255, 255};
  static const std::vector<double> mediumContrast{0, 0, 32, 22, 64, 56, 128, 128, 192, 196, 255, 255};
  const bool curved = s.ToneCurve && *s.ToneCurve != linear && *s.ToneCurve != mediumContrast;
  // The qualifier is needed: unqualified, the name would find only the function of the same name
  // in this unnamed namespace, which hides the one in kit and takes other arguments.
  return kit::holdsOlderProcessTone(major, value, isRaw, curved);
}

}  // namespace

// Finds a held group with the same words or makes one. The hash picks both the shard and the
// entries to look at, and the words settle whether an entry matches. The shard stays locked from
// the search to the insertion, so two threads with equal groups can't both add one. As make runs
// under that lock, it must not intern into the same pool again, or it could wait for itself.
template <class Group>
template <class Make>
std::shared_ptr<const Group> LightroomDevelopInterner::Pool<Group>::intern(const Group& group, Make&& make) {
  // Per thread: a group's words are made at each call, the candidates' again to compare.
  thread_local std::vector<std::uint64_t> wanted, found;
  wordsOf(group, wanted);
  const std::size_t hash = hashOf(wanted);
  Shard& shard = shards_[hash % shards_.size()];
  std::lock_guard lock(shard.mutex);
  auto [it, last] = shard.groups.equal_range(hash);
  while (it != last) {
    // Locking the weak pointer keeps the group alive while its words are compared, even if its
    // last stack lets go meanwhile. Entries whose group is gone are removed on the way, and erase
    // hands back the next one, so the loop must not advance again.
    auto held = it->second.lock();
    if (!held) {
      it = shard.groups.erase(it);
      continue;
    }
    wordsOf(*held, found);
    if (found == wanted) return held;
    ++it;
  }
  std::shared_ptr<const Group> made = make();
  // A catalog read a part at a time meets ever new groups: a full shard drops the groups no stack
  // holds any more, and starts again when most are still held (so that it is not swept at each
  // group); the groups already handed out stay with their stacks.
  if (shard.groups.size() >= kMaxSharedPerShard) {
    std::erase_if(shard.groups, [](const auto& entry) { return entry.second.expired(); });
    // With a limit of 1000, a sweep that leaves 499 entries keeps them, and one that leaves 500
    // clears the shard. Clearing costs only sharing: an equal group met later is made anew, and
    // comparisons by value are unaffected.
    if (shard.groups.size() >= kMaxSharedPerShard / 2) shard.groups.clear();
  }
  shard.groups.emplace(hash, made);
  return made;
}

template <class Group>
std::shared_ptr<const Group> LightroomDevelopInterner::Pool<Group>::intern(const Group& group) {
  // ownBlock moves from what it is given and needs a temporary for its type to be deduced, so the
  // group is copied here first. The copy is made only when no equal group was found.
  return intern(group, [&] { return ownBlock(Group(group)); });
}

// Gives one shared point for each x, y and editable flag. Unlike the groups, points are held by
// strong pointers, so they live until their shard is cleared. The point handed out is not const
// but may sit in many curves, so changing it in place would change them all.
std::shared_ptr<DGControlPoint> LightroomDevelopInterner::point(const std::shared_ptr<DGControlPoint>& point) {
  if (!point) return point;
  const PointKey key{std::bit_cast<std::uint64_t>(point->x()), std::bit_cast<std::uint64_t>(point->y()),
                     point->editable() ? 1u : 0u};
  PointShard& shard = points_[PointKeyHash{}(key) % points_.size()];
  std::lock_guard lock(shard.mutex);
  // A point already known is returned even from a full shard; only a new one makes the shard start
  // again. Curves that hold cleared points keep them alive through their own pointers.
  if (shard.points.size() >= kMaxSharedPerShard && !shard.points.count(key)) shard.points.clear();
  auto& shared = shard.points[key];
  if (!shared) shared = std::make_shared<DGControlPoint>(*point);
  return shared;
}

std::size_t LightroomDevelopInterner::PointKeyHash::operator()(const PointKey& key) const {
  // Only the first coordinate is multiplied, so that swapped coordinates such as (10, 20) and (20,
  // 10) don't fall together as they would with a plain xor. The product wraps around, which is
  // well defined for unsigned numbers.
  return std::hash<std::uint64_t>{}(std::get<0>(key) * 0x9e3779b97f4a7c15ULL ^ std::get<1>(key)) ^ std::get<2>(key);
}

std::shared_ptr<const PhotoDevelopmentAdjustment::Details> LightroomDevelopInterner::intern(
    const PhotoDevelopmentAdjustment::Details& group) {
  return details_.intern(group);
}
std::shared_ptr<const PhotoDevelopmentAdjustment::Structure> LightroomDevelopInterner::intern(
    const PhotoDevelopmentAdjustment::Structure& group) {
  return structure_.intern(group);
}
std::shared_ptr<const PhotoDevelopmentAdjustment::Curves> LightroomDevelopInterner::intern(
    const PhotoDevelopmentAdjustment::Curves& group) {
  // Points take only 256 × 256 places: the curves that differ still share them.
  return curves_.intern(group, [&] {
    // The caller's curves must keep their own points, so the pointers are replaced in a copy. The
    // shared points have equal values, so the copy still has the words it was looked up by. This
    // takes a point shard's lock while the pool's is held; point() takes no pool lock, so the two
    // can't block each other.
    auto copy = group;
    for (auto* curve : {&copy.rgbCurve, &copy.redCurve, &copy.greenCurve, &copy.blueCurve, &copy.lumaCurve}) {
      if (!*curve) continue;
      for (auto& each : **curve) each = point(each);
    }
    return ownBlock(std::move(copy));
  });
}
std::shared_ptr<const PhotoDevelopmentAdjustment::BWChannelMixer> LightroomDevelopInterner::intern(
    const PhotoDevelopmentAdjustment::BWChannelMixer& group) {
  return bwChannelMixer_.intern(group);
}
std::shared_ptr<const PhotoDevelopmentAdjustment::HSLChannelMixer> LightroomDevelopInterner::intern(
    const PhotoDevelopmentAdjustment::HSLChannelMixer& group) {
  return hslChannelMixer_.intern(group);
}
std::shared_ptr<const PhotoDevelopmentAdjustment::ColorGrading> LightroomDevelopInterner::intern(
    const PhotoDevelopmentAdjustment::ColorGrading& group) {
  return colorGrading_.intern(group);
}
std::shared_ptr<const CreativeVignetting> LightroomDevelopInterner::intern(const CreativeVignetting& group) {
  return vignetting_.intern(group);
}
std::shared_ptr<const Devignetting> LightroomDevelopInterner::intern(const Devignetting& group) {
  return devignetting_.intern(group);
}

// The neutral parts are built once, through the other constructor, and then copied. Stacks made
// this way share the same neutral groups, and the five groups that adjustment() reads without a
// check are not null.
LightroomDevelopParts::LightroomDevelopParts() {
  static const LightroomDevelopParts neutral(PhotoDevelopmentAdjustment(CatalogType::lightroom()), nullptr);
  *this = neutral;
}

// Splits an adjustment into small parts held by value and larger groups held by pointer.
// adjustment() is its inverse, so a field added here must be put back there or it is lost on the
// way through.
LightroomDevelopParts::LightroomDevelopParts(const PhotoDevelopmentAdjustment& adjustment,
                                             LightroomDevelopInterner* interner)
    : presetName(adjustment.presetName),
      light(adjustment.light),
      color(adjustment.color),
      cameraWB(adjustment.cameraWB),
      effects(adjustment.effects),
      details(shared(adjustment.details, interner)),
      structure(shared(adjustment.structure, interner)),
      curves(shared(adjustment.curves, interner)),
      bwChannelMixer(shared(adjustment.bwChannelMixer, interner)),
      hslChannelMixer(shared(adjustment.hslChannelMixer, interner)),
      colorGrading(sharedIfAny(adjustment.colorGrading, interner)),
      vignetting(sharedIfAny(adjustment.vignetting, interner)),
      devignetting(sharedIfAny(adjustment.devignetting, interner)) {
  const CatalogType& lightroom = CatalogType::lightroom();
  // The names are compared beside ==, so a model that counts as equal but carries other names is
  // stored too, not replaced by the usual one when the adjustment is rebuilt.
  const bool usualModel = adjustment.model == lightroom && adjustment.model.name() == lightroom.name() &&
                          adjustment.model.shortName() == lightroom.shortName();
  // The rare block is allocated only when one of its four values departs from the usual. For the
  // others a null pointer says it all: the Lightroom model and no collection, group or levels.
  if (!usualModel || adjustment.presetCollection || adjustment.presetGroup || adjustment.levels) {
    rare = std::make_shared<const Rare>(
        Rare{adjustment.model, adjustment.presetCollection, adjustment.presetGroup, adjustment.levels});
  }
}

PhotoDevelopmentAdjustment LightroomDevelopParts::adjustment() const {
  PhotoDevelopmentAdjustment adjustment(rare ? rare->model : CatalogType::lightroom());
  if (rare) {
    adjustment.presetCollection = rare->presetCollection;
    adjustment.presetGroup = rare->presetGroup;
    adjustment.levels = rare->levels;
  } else {
    // Reset explicitly, so that nothing the constructor may have put there shows up as if it had
    // been in the original adjustment.
    adjustment.presetCollection.reset();
    adjustment.presetGroup.reset();
    adjustment.levels.reset();
  }
  adjustment.presetName = presetName;
  adjustment.light = light;
  adjustment.color = color;
  adjustment.cameraWB = cameraWB;
  adjustment.details = *details;
  adjustment.structure = *structure;
  adjustment.effects = effects;
  adjustment.curves = *curves;
  adjustment.bwChannelMixer = *bwChannelMixer;
  adjustment.hslChannelMixer = *hslChannelMixer;
  adjustment.colorGrading = colorGrading ? std::optional(*colorGrading) : std::nullopt;
  adjustment.vignetting = vignetting ? std::optional(*vignetting) : std::nullopt;
  adjustment.devignetting = devignetting ? std::optional(*devignetting) : std::nullopt;
  return adjustment;
}

// Takes what is known from the version alone, before any settings are decoded. A missing master
// width or height becomes 0, and a missing orientation means no rotation and no mirroring.
LightroomImageAdjustmentStack::LightroomImageAdjustmentStack(const LightroomVersionDefinition& version)
    : originalImageSize_{version.masterFileWidth().value_or(0), version.masterFileHeight().value_or(0)},
      originalImageIsRaw_(version._hasRawMaster),
      originalImageRotation_(rotationDegrees(version.masterOrientation())),
      combinedRotation_(version.lrOrientation ? degrees(*version.lrOrientation) : 0) {
  // The turn of a mirrored code is degrees(); the flip before it gives the code back (see
  // orientationOf), a horizontal one for "BA" and "DC", a vertical one for "AD" and "CB".
  if (!version.lrOrientation) return;
  switch (*version.lrOrientation) {
    case LRImageOrientation::BA:
    case LRImageOrientation::DC:
      mirroring_ = FlipType::FlipHorizontal;
      break;
    case LRImageOrientation::AD:
    case LRImageOrientation::CB:
      mirroring_ = FlipType::FlipVertical;
      break;
    default:
      break;
  }
}

// The flip is built at each call from the stored mirroring, so there is no second copy to keep in
// step. Codes that only turn the image give none.
std::optional<FlipAdjustment> LightroomImageAdjustmentStack::flipAdjustment() const {
  if (mirroring_ == FlipType::noFlip) return std::nullopt;
  FlipAdjustment flip;
  flip.model = CatalogType::lightroom();
  flip.isEnabled = true;
  flip.type = mirroring_;
  return flip;
}

std::string LightroomImageAdjustmentStack::description() const {
  std::string text = "Original Size : [↔︎:" + shortest(originalImageSize_.width) +
                     " ↕︎:" + shortest(originalImageSize_.height);
  if (originalImageRotation_ != 0) text += " rot90:" + std::to_string(originalImageRotation_);
  text += "]";
  text += std::string("\nOriginal File is RAW : ") + (originalImageIsRaw_ ? "Yes" : "No");
  text += "\nCrop : " + (cropAdjustment_ ? cropAdjustment_->description() : "none");
  text += "\nStraighten : " + (straightenAdjustment_ ? straightenAdjustment_->description() : "none");
  const auto flip = flipAdjustment();
  text += "\nFlip : " + (flip ? flip->description() : std::string("none"));
  // The full adjustment is put together again from its parts for this line, copying the shared
  // groups, so the text is meant for occasional use rather than a tight loop.
  text += "\nDevelop Adj: " + developParts_.adjustment().description();
  text += "\nLocal Adj: " + (localAdjustment_ ? localAdjustment_->description() : "none");
  text += "\nRedEye Adj: " + (redEyeAdjustment_ ? redEyeAdjustment_->description() : "none");
  text += "\nGradient Adj: " + (gradientBasedCorrections_ ? gradientBasedCorrections_->description() : "none");
  text += "\nCircular Gradient Adj: " +
          (circularGradientBasedCorrections_ ? circularGradientBasedCorrections_->description() : "none");
  text += "\nPaint Adj: " + (paintBasedCorrections_ ? paintBasedCorrections_->description() : "none");
  return text;
}

// If the file's properties can't be had, the white balance stays as it was. The overload taking
// properties does the actual work.
void applyCameraWhiteBalance(PhotoDevelopmentAdjustment::CameraWB& cameraWB, const std::string& masterPath) {
  if (const auto properties = masterFileProperties(masterPath)) applyCameraWhiteBalance(cameraWB, *properties);
}

void applyLightroomCrop(CropAdjustment& crop, const AdobeDevelopSettings& settings) {
  // Degrees become radians with the sign turned: a CropAngle of 2.5 gives about -0.0436. A missing
  // angle stays missing and is not passed on as 0.
  const std::optional<double> angle =
      settings.CropAngle ? std::optional<double>(*settings.CropAngle * std::numbers::pi / -180.0) : std::nullopt;
  // Edges are fractions of the image, so missing ones stand for the full frame, from 0 to 1 both
  // ways.
  const double left = settings.CropLeft.value_or(0);
  const double top = settings.CropTop.value_or(0);
  const double right = settings.CropRight.value_or(1);
  const double bottom = settings.CropBottom.value_or(1);
  const bool synthetic = settings.cropIsFullFrameOrSynthetic(crop.originalSize);
  crop.isSyntheticFromRotation = synthetic;
  // Reads the original and new sizes from the crop itself, so the caller must set them before
  // calling this function.
  crop.applyCropEdges(angle, synthetic, true, true, crop.originalSize, crop.newSize, left, top, right, bottom);
}

std::shared_ptr<LightroomImageAdjustmentStack> LightroomVersionDefinition::buildAdjustmentsFromData(
    const std::optional<Adobe_imageDevelopSettings>& record, bool isRaw, bool skipReadMetadataFromDisk,
    LightroomDevelopInterner* interner, const core::ImageProperties* masterProperties) {
  // Without a record the result is null and the version keeps the adjustments it had. A record
  // that fails to decode still gives a stack, which replaces them.
  auto stack = decodeAdjustments(record, isRaw, skipReadMetadataFromDisk, interner, masterProperties);
  if (stack) _adjustments = stack;
  return stack;
}

bool LightroomVersionDefinition::checkAdjustmentsFromData(const std::optional<Adobe_imageDevelopSettings>& record,
                                                          bool isRaw, bool skipReadMetadataFromDisk,
                                                          LightroomDevelopInterner* interner,
                                                          const core::ImageProperties* masterProperties) {
  // False means either no record or a failed decoding. Only the second stores a stack in the
  // version; success stores nothing, so a caller that wants the adjustments has to decode them
  // separately.
  if (!record) return false;
  // What follows the text's decoding never fails: a text that decodes makes a whole stack.
  std::exception_ptr failure;
  try {
    (void)asSettings(*record, uuid());
    return true;
  } catch (...) {
    // The failure is kept and thrown again from inside decodeAdjustments, so its handlers sort it
    // and log it just as they would for a direct decoding.
    failure = std::current_exception();
  }
  // The text's own failure, not a second decoding (which would log it again).
  _adjustments = decodeAdjustments(
      record, [&]() -> AdobeDevelopSettings { std::rethrow_exception(failure); }, isRaw, skipReadMetadataFromDisk,
      interner, masterProperties);
  return false;
}

std::shared_ptr<LightroomImageAdjustmentStack> LightroomVersionDefinition::decodeAdjustments(
    const std::optional<Adobe_imageDevelopSettings>& record, bool isRaw, bool skipReadMetadataFromDisk,
    LightroomDevelopInterner* interner, const core::ImageProperties* masterProperties) const {
  if (!record) return nullptr;
  // The lambda refers to the record of this call, which is fine because it is run before
  // decodeAdjustments returns and is not kept.
  return decodeAdjustments(
      record, [&] { return asSettings(*record, uuid()); }, isRaw, skipReadMetadataFromDisk, interner, masterProperties);
}

std::shared_ptr<LightroomImageAdjustmentStack> LightroomVersionDefinition::decodeAdjustments(
    const std::optional<Adobe_imageDevelopSettings>& record, const std::function<AdobeDevelopSettings()>& decode,
    bool isRaw, bool skipReadMetadataFromDisk, LightroomDevelopInterner* interner,
    const core::ImageProperties* masterProperties) const {
  auto stack = std::make_shared<LightroomImageAdjustmentStack>(*this);
  const CatalogType& lightroom = CatalogType::lightroom();
  try {
    const AdobeDevelopSettings settings = decode();
    PhotoDevelopmentAdjustment develop(lightroom);
    applyLightroomSettings(develop, settings, isRaw);

    // A list that is present but empty counts as no edit, here and for the retouch, gradient,
    // paint and mask lists below.
    if (settings.RedEyeInfo && !settings.RedEyeInfo->empty()) {
      RedEyeDevelopmentAdjustment redEye(lightroom);
      redEye.isEnabled = true;
      redEye.spotCount = static_cast<std::int64_t>(settings.RedEyeInfo->size());
      stack->redEyeAdjustment_ = redEye;
    }
    const bool hasRetouchInfo = settings.RetouchInfo && !settings.RetouchInfo->empty();
    const bool hasRetouchAreas = settings.RetouchAreas && !settings.RetouchAreas->empty();
    // Spots are edits of the photo: a destination that writes none has to name them.
    if (hasRetouchInfo || (hasRetouchAreas && !stack->localAdjustment_)) {
      LocalDevelopmentAdjustment local(lightroom);
      local.isEnabled = true;
      local.hasActiveAdjustments = true;
      stack->localAdjustment_ = local;
    }
    if (settings.GradientBasedCorrections && !settings.GradientBasedCorrections->empty()) {
      GradientBasedCorrections gradients(lightroom);
      gradients.isEnabled = settings.EnableGradientBasedCorrections.value_or(true);
      gradients.gradientCount = static_cast<std::int64_t>(settings.GradientBasedCorrections->size());
      stack->gradientBasedCorrections_ = gradients;
    }
    if (settings.CircularGradientBasedCorrections && !settings.CircularGradientBasedCorrections->empty()) {
      CircularGradientBasedCorrections gradients(lightroom);
      gradients.isEnabled = settings.EnableCircularGradientBasedCorrections.value_or(true);
      gradients.gradientCount = static_cast<std::int64_t>(settings.CircularGradientBasedCorrections->size());
      stack->circularGradientBasedCorrections_ = gradients;
    }
    if (settings.PaintBasedCorrections && !settings.PaintBasedCorrections->empty()) {
      PaintBasedCorrections paint(lightroom);
      // Paint has no panel switch here, so its state comes from the entries: one active correction
      // among several inactive ones is enough to enable the whole.
      paint.isEnabled = false;
      for (const auto& entry : *settings.PaintBasedCorrections) paint.isEnabled |= entry.CorrectionActive;
      paint.areaCount = static_cast<std::int64_t>(settings.PaintBasedCorrections->size());
      stack->paintBasedCorrections_ = paint;
    }
    // Grain has no neutral value: the version says it carries a tool its destination is not given.
    if (settings.GrainAmount && *settings.GrainAmount != 0) stack->hasNonSupportedAdjustments_ = true;
    // Nor do the lens and perspective corrections: the writers put them at rest.
    if (holdsLensOrPerspectiveCorrections(settings)) stack->hasNonSupportedAdjustments_ = true;
    if (holdsOlderProcessTone(settings, isRaw)) stack->hasNonSupportedAdjustments_ = true;
    if (holdsCalibrationOrParametricCurve(settings)) stack->hasNonSupportedAdjustments_ = true;
    // The current generations keep every local correction as a mask group; the masks' kinds are
    // not told apart, so they count as the version's local adjustments.
    if (settings.MaskGroupBasedCorrections && !settings.MaskGroupBasedCorrections->empty()) {
      // This replaces the adjustment made for spots above instead of adding to it, which is why
      // the spots' state is carried over. A group that doesn't say whether it is active counts as
      // active.
      LocalDevelopmentAdjustment local(lightroom);
      local.isEnabled = true;
      // Spots read above stay active beside masks that are all switched off.
      local.hasActiveAdjustments = hasRetouchInfo || hasRetouchAreas;
      for (const auto& group : *settings.MaskGroupBasedCorrections)
        local.hasActiveAdjustments |= group.CorrectionActive.value_or(true);
      stack->localAdjustment_ = local;
    }
    {
      auto& curves = develop.curves;
      if (settings.EnableToneCurve.value_or(true)) {
        curves.isEnabled = true;
        // The curves come from the record itself, not from the decoded settings. They must be in
        // place before the parts are made below, since those take copies and later changes to
        // develop would not reach the stack.
        auto found = toneCurves(*record);
        curves.rgbCurve = std::move(found.rgb);
        curves.redCurve = std::move(found.red);
        curves.greenCurve = std::move(found.green);
        curves.blueCurve = std::move(found.blue);
      } else {
        curves.isEnabled = false;
      }
    }
    stack->developParts_ = LightroomDevelopParts(develop, interner);
    if (settings.CropAngle) {
      StraightenAdjustment straighten;
      straighten.model = lightroom;
      straighten.isEnabled = true;
      // This angle stays in degrees, with the sign turned: a CropAngle of 2.5 gives -2.5. An angle
      // of 0 that is written out still makes a straighten adjustment.
      straighten.rotation = -*settings.CropAngle;
      stack->straightenAdjustment_ = straighten;
    }
    const auto fileWidth = masterFileWidth();
    const auto fileHeight = masterFileHeight();
    // The size needs both sides. If one is missing, the version can still be marked as cropped,
    // but the crop's edges are not worked out.
    const std::optional<core::CGSize> masterSize =
        fileWidth && fileHeight ? std::optional<core::CGSize>(core::CGSize{*fileWidth, *fileHeight}) : std::nullopt;
    if (!settings.cropIsFullFrameOrSynthetic(masterSize)) {
      CropAdjustment crop;
      crop.model = lightroom;
      if (masterSize) {
        crop.originalSize = *masterSize;
        if (_pixelWidth && _pixelHeight) {
          const bool swap = lrOrientation && swapsDimensions(*lrOrientation);
          // The stored size is swapped for a quarter turn, to bring it back to the unturned sides
          // of the master: 2000 by 3000 becomes 3000 by 2000.
          crop.newSize = swap ? core::CGSize{*_pixelHeight, *_pixelWidth} : core::CGSize{*_pixelWidth, *_pixelHeight};
        }
        applyLightroomCrop(crop, settings);
      }
      stack->cropAdjustment_ = crop;
    }
    // Set last, so the stack counts as fully read only once each step before it has gone through.
    stack->origin_ = DataOrigin::originalOK;
  } catch (const LightroomError& error) {
    // The version stays unedited; the reason travels with the stack so the conversion can report it.
    stack = std::make_shared<LightroomImageAdjustmentStack>(*this);
    stack->origin_ = DataOrigin::originalPartial;
    stack->decodingError = error.detail().empty() ? std::string(error.what()) : error.detail();
    // Each tail begins with the bracket that closes "(master = " in logAdjustmentsFailure, so a
    // new case needs it too.
    std::string tail;
    switch (error.errorCase()) {
      case LightroomError::Case::unableToConvertAdjustmentToJSON:
        tail = ") because of a JSON conversion error. The error was : " + error.detail();
        break;
      case LightroomError::Case::malformedAdjustmentsInDB:
        tail = ") because of malformed data found in the DB. The error was : " + error.detail();
        break;
      case LightroomError::Case::noAdjustmentsInDB:
        tail = ") because of no data was found in the DB.";
        break;
      default:
        tail = ") because of an unexpected error. The error was : " + error.localizedDescription();
        break;
    }
    logAdjustmentsFailure(tail);
  } catch (const std::exception& error) {
    // Any other failure of one text costs that version its settings, never the whole reading.
    return adjustmentsWithoutData(error.what(), skipReadMetadataFromDisk, masterProperties);
  }
  finishAdjustments(stack, skipReadMetadataFromDisk, masterProperties);
  return stack;
}

void LightroomVersionDefinition::deferAdjustments(std::shared_ptr<const LightroomPhotoSource> source, bool isRaw) {
  // The flag is taken before the source is moved away, when the pointer would already be empty. A
  // null source thus switches deferring off, and either way the adjustments held so far are
  // dropped.
  _adjustmentsDeferred = source != nullptr;
  setPhotoSource(std::move(source));
  _developIsRaw = isRaw;
  _adjustments.reset();
}

// Decodes afresh at each call and keeps nothing, as it is const. The result is null when the
// version isn't deferred or its source has no record for it; holdAdjustments() is the way to keep
// the stack.
std::shared_ptr<LightroomImageAdjustmentStack> LightroomVersionDefinition::redecodedAdjustments() const {
  const auto& source = photoSource();
  if (!_adjustmentsDeferred || !source) return nullptr;
  const auto record = source->record(modelId);
  if (!record) return nullptr;
  const bool skip = source->skipsReadingMetadataFromDisk();
  // The master's file properties, as the reading took them (they are read once and kept).
  const bool takesCameraWhiteBalance = !skip && masterFilePath() && !masterFileIsOffline() && _hasRawMaster;
  const auto* master = takesCameraWhiteBalance ? _master.get() : nullptr;
  return decodeAdjustments(record, _developIsRaw, skip, source->interner(),
                           master ? master->fileProperties() : nullptr);
}

void LightroomVersionDefinition::holdAdjustments() {
  // Does nothing when adjustments are already held, so calling it again neither decodes twice nor
  // replaces them. If nothing could be decoded, the next call tries again.
  if (!_adjustments && _adjustmentsDeferred) _adjustments = redecodedAdjustments();
}

void LightroomVersionDefinition::logAdjustmentsFailure(const std::string& tail) const {
  KespCatalogKitModule::log(
      platform::LogLevel::error,
      [&] {
        const auto master = masterPath();
        // Only the file's name is logged, not its folders, and a dash stands for a missing path.
        // The tail supplies the closing bracket and the reason.
        return "Cannot build the adjustements for LR virtual copy 'uuid=" + uuid() +
               "' (master = " + (master ? std::filesystem::path(*master).filename().string() : std::string("-")) + tail;
      },
      {"buildAdjustmentsFromData(_:isRaw:skipReadMetadataFromDisk:)", "Catalogs/Adobe Lightroom/LightroomCatalogHelper",
       __LINE__});
}

std::shared_ptr<LightroomImageAdjustmentStack> LightroomVersionDefinition::buildAdjustmentsWithoutData(
    const std::string& reason, bool skipReadMetadataFromDisk, const core::ImageProperties* masterProperties) {
  _adjustments = adjustmentsWithoutData(reason, skipReadMetadataFromDisk, masterProperties);
  return _adjustments;
}

// The stack keeps neutral develop parts but still gets the version's size, rotation and mirroring.
// It is returned without being stored; buildAdjustmentsWithoutData does that.
std::shared_ptr<LightroomImageAdjustmentStack> LightroomVersionDefinition::adjustmentsWithoutData(
    const std::string& reason, bool skipReadMetadataFromDisk, const core::ImageProperties* masterProperties) const {
  auto stack = std::make_shared<LightroomImageAdjustmentStack>(*this);
  stack->origin_ = DataOrigin::originalPartial;
  stack->decodingError = reason;
  logAdjustmentsFailure(") because of an unexpected error. The error was : " + reason);
  finishAdjustments(stack, skipReadMetadataFromDisk, masterProperties);
  return stack;
}

// Must run after the develop parts are in place, since assigning them would discard the values set
// here. The white balance is held by value in the parts, so writing to it touches this stack alone
// and not one that shares its groups.
void LightroomVersionDefinition::finishAdjustments(const std::shared_ptr<LightroomImageAdjustmentStack>& stack,
                                                   bool skipReadMetadataFromDisk,
                                                   const core::ImageProperties* masterProperties) const {
  // The camera's own white-balance mode and light source, also for settings that did not decode.
  const auto* path = masterFilePath();
  // The camera's values are taken only for a raw master that is online, has a path and may be read
  // from disk. Properties passed in by the caller save reading them through the path.
  if (!skipReadMetadataFromDisk && path && !masterFileIsOffline() && _hasRawMaster) {
    if (masterProperties) {
      applyCameraWhiteBalance(stack->developParts_.cameraWB, *masterProperties);
    } else {
      applyCameraWhiteBalance(stack->developParts_.cameraWB, (*path)->text());
    }
  }
}

}  // namespace tremoline::kit
