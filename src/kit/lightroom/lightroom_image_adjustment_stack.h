#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/model/heap_optional.h"

namespace tremoline::kit {

struct AdobeDevelopSettings;
class LightroomDevelopInterner;
class LightroomVersionDefinition;

/// A develop adjustment kept in parts. What differs from one version to the next stays in place;
/// the groups most versions have alike, or never have, are shared read-only objects, one for each
/// distinct content when they go through a LightroomDevelopInterner.
struct LightroomDevelopParts {
  // What Lightroom's settings never fill; null while it is the default.
  struct Rare {
    CatalogType model;
    std::optional<std::string> presetCollection, presetGroup;
    std::optional<LevelsDevelopmentAdjustment> levels;
  };

  std::shared_ptr<const Rare> rare;
  std::optional<std::string> presetName;
  PhotoDevelopmentAdjustment::Light light;
  PhotoDevelopmentAdjustment::Color color;
  PhotoDevelopmentAdjustment::CameraWB cameraWB;
  PhotoDevelopmentAdjustment::Effects effects;
  std::shared_ptr<const PhotoDevelopmentAdjustment::Details> details;
  std::shared_ptr<const PhotoDevelopmentAdjustment::Structure> structure;
  std::shared_ptr<const PhotoDevelopmentAdjustment::Curves> curves;
  std::shared_ptr<const PhotoDevelopmentAdjustment::BWChannelMixer> bwChannelMixer;
  std::shared_ptr<const PhotoDevelopmentAdjustment::HSLChannelMixer> hslChannelMixer;
  // Null where the adjustment has none.
  std::shared_ptr<const PhotoDevelopmentAdjustment::ColorGrading> colorGrading;
  std::shared_ptr<const CreativeVignetting> vignetting;
  std::shared_ptr<const Devignetting> devignetting;

  /// The parts of Lightroom's default adjustment, shared by every stack made without settings.
  LightroomDevelopParts();
  /// The parts of `adjustment`; shared with earlier equal parts through `interner` when given.
  LightroomDevelopParts(const PhotoDevelopmentAdjustment& adjustment, LightroomDevelopInterner* interner);
  /// The whole adjustment again, equal to the one the parts were made from.
  PhotoDevelopmentAdjustment adjustment() const;
};

/// Hands out one shared object for each distinct content of a develop group, bit for bit (0 and
/// -0 differ), so that the versions of a catalog with alike settings hold one copy. Safe from
/// any thread.
class LightroomDevelopInterner {
 public:
  std::shared_ptr<const PhotoDevelopmentAdjustment::Details> intern(const PhotoDevelopmentAdjustment::Details& group);
  std::shared_ptr<const PhotoDevelopmentAdjustment::Structure> intern(
      const PhotoDevelopmentAdjustment::Structure& group);
  std::shared_ptr<const PhotoDevelopmentAdjustment::Curves> intern(const PhotoDevelopmentAdjustment::Curves& group);
  std::shared_ptr<const PhotoDevelopmentAdjustment::BWChannelMixer> intern(
      const PhotoDevelopmentAdjustment::BWChannelMixer& group);
  std::shared_ptr<const PhotoDevelopmentAdjustment::HSLChannelMixer> intern(
      const PhotoDevelopmentAdjustment::HSLChannelMixer& group);
  std::shared_ptr<const PhotoDevelopmentAdjustment::ColorGrading> intern(
      const PhotoDevelopmentAdjustment::ColorGrading& group);
  std::shared_ptr<const CreativeVignetting> intern(const CreativeVignetting& group);
  std::shared_ptr<const Devignetting> intern(const Devignetting& group);

  /// How many shards a pool is split into, and how many shared objects one keeps for groups to
  /// come: every builder interns each group of each version, most of them groups not met before.
  static constexpr std::size_t kShards = 64;
  static constexpr std::size_t kMaxSharedPerShard = 512;

  /// One pool of shared groups of a type, split by hash so that builders seldom wait on each other.
  template <class Group>
  class Pool {
   public:
    std::shared_ptr<const Group> intern(const Group& group);
    /// As intern, with `make` giving the shared copy of a group not seen before.
    template <class Make>
    std::shared_ptr<const Group> intern(const Group& group, Make&& make);

   private:
    struct Shard {
      std::mutex mutex;
      // Weak: a group goes with the last stack holding it, as a catalog's stacks let go do.
      std::unordered_multimap<std::size_t, std::weak_ptr<const Group>> groups;
    };
    std::array<Shard, kShards> shards_;
  };

 private:
  Pool<PhotoDevelopmentAdjustment::Details> details_;
  Pool<PhotoDevelopmentAdjustment::Structure> structure_;
  Pool<PhotoDevelopmentAdjustment::Curves> curves_;
  Pool<PhotoDevelopmentAdjustment::BWChannelMixer> bwChannelMixer_;
  Pool<PhotoDevelopmentAdjustment::HSLChannelMixer> hslChannelMixer_;
  Pool<PhotoDevelopmentAdjustment::ColorGrading> colorGrading_;
  Pool<CreativeVignetting> vignetting_;
  Pool<Devignetting> devignetting_;

  // The one shared point at each place (x and y bits, editable).
  std::shared_ptr<DGControlPoint> point(const std::shared_ptr<DGControlPoint>& point);
  using PointKey = std::tuple<std::uint64_t, std::uint64_t, unsigned>;
  struct PointKeyHash {
    std::size_t operator()(const PointKey& key) const;
  };
  struct PointShard {
    std::mutex mutex;
    std::unordered_map<PointKey, std::shared_ptr<DGControlPoint>, PointKeyHash> points;
  };
  std::array<PointShard, kShards> points_;
};

/// The neutral adjustment stack of one Lightroom version. Made from the version's geometry, then
/// filled once by the version's adjustment builder; read only afterwards.
class LightroomImageAdjustmentStack final : public ImageAdjustmentStack {
 public:
  explicit LightroomImageAdjustmentStack(const LightroomVersionDefinition& version);

  DataOrigin origin_ = DataOrigin::unspecified;
  bool hasNonSupportedAdjustments_ = false;
  bool hasStandardAdjustmentsAppliedLocally_ = false;
  core::CGSize originalImageSize_;
  bool originalImageIsRaw_ = false;
  /// Lightroom keeps a flip in the orientation code: a mirrored code is the turn and this flip.
  FlipType mirroring_ = FlipType::noFlip;
  std::int64_t originalImageRotation_ = 0;
  std::int64_t combinedRotation_ = 0;
  HeapOptional<CropAdjustment> cropAdjustment_;
  HeapOptional<StraightenAdjustment> straightenAdjustment_;
  LightroomDevelopParts developParts_;
  HeapOptional<RedEyeDevelopmentAdjustment> redEyeAdjustment_;
  std::optional<RawDecodeAdjustment> rawDecodeAdjustment_ = RawDecodeAdjustment{};
  HeapOptional<GradientBasedCorrections> gradientBasedCorrections_;
  HeapOptional<CircularGradientBasedCorrections> circularGradientBasedCorrections_;
  HeapOptional<PaintBasedCorrections> paintBasedCorrections_;
  HeapOptional<LocalDevelopmentAdjustment> localAdjustment_;
  /// Why the develop text could not be read, when it could not (the stack is then partial).
  std::optional<std::string> decodingError;

  std::string debugDescription() const override { return description(); }
  std::string description() const override;
  core::CGSize originalImageSize() const override { return originalImageSize_; }
  bool originalImageIsRaw() const override { return originalImageIsRaw_; }
  bool hasNonSupportedAdjustments() const override { return hasNonSupportedAdjustments_; }
  void setHasNonSupportedAdjustments(bool value) override { hasNonSupportedAdjustments_ = value; }
  bool hasStandardAdjustmentsAppliedLocally() const override { return hasStandardAdjustmentsAppliedLocally_; }
  void setHasStandardAdjustmentsAppliedLocally(bool value) override { hasStandardAdjustmentsAppliedLocally_ = value; }
  bool hasNativeAdjustments() const override { return false; }
  bool hasEnabledNativeAdjustments() const override { return false; }
  std::int64_t originalImageRotation() const override { return originalImageRotation_; }
  std::int64_t combinedRotation() const override { return combinedRotation_; }
  std::optional<CropAdjustment> cropAdjustment() const override { return cropAdjustment_; }
  std::optional<StraightenAdjustment> straightenAdjustment() const override { return straightenAdjustment_; }
  std::optional<FlipAdjustment> flipAdjustment() const override;
  std::optional<PhotoDevelopmentAdjustment> developAdjustment() const override { return developParts_.adjustment(); }
  std::optional<RedEyeDevelopmentAdjustment> redEyeAdjustment() const override { return redEyeAdjustment_; }
  std::optional<RawDecodeAdjustment> rawDecodeAdjustment() const override { return rawDecodeAdjustment_; }
  std::optional<GradientBasedCorrections> gradientBasedCorrections() const override {
    return gradientBasedCorrections_;
  }
  std::optional<CircularGradientBasedCorrections> circularGradientBasedCorrections() const override {
    return circularGradientBasedCorrections_;
  }
  std::optional<PaintBasedCorrections> paintBasedCorrections() const override { return paintBasedCorrections_; }
  std::optional<LocalDevelopmentAdjustment> localAdjustment() const override { return localAdjustment_; }
  DataOrigin origin() const override { return origin_; }
};

/// The white-balance mode and light source of the EXIF block of the file at the path; a file without
/// them, or that cannot be read, leaves the group as it is.
void applyCameraWhiteBalance(PhotoDevelopmentAdjustment::CameraWB& cameraWB, const std::string& masterPath);

/// Completes a crop whose original and new sizes are set from the settings' crop edges and angle.
void applyLightroomCrop(CropAdjustment& crop, const AdobeDevelopSettings& settings);

}  // namespace tremoline::kit
