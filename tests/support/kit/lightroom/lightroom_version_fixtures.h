/*
 * Stands in for catalog objects with plain structs whose virtual getters return either a public
 * field or a fixed constant. A test sets the fields, hands the objects over through pointers and
 * may give the lists of masters and versions to the reader, which serves them from memory.
 * Versions name their master by a string id, so the two ids must be kept equal by hand; the
 * defaults already pair V1 with M1 and VV1 with VM1. Metadata and adjustment stacks hang on their
 * owner as shared pointers to const and are null until set. The model context stands apart: it
 * serves tests of what happens when a prediction throws.
 */
#pragma once

// Definitions with every field settable, for the tests of the Lightroom writer's version tasks:
// masters, versions, videos, their photo metadata and adjustment stacks, and a reader that holds
// them (with or without faces).

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/adjustments/ml_model_context.h"
#include "kit/model/catalog_definitions.h"
#include "kit/reader/face_capabilities.h"
#include "support/kit/engine/blank_definitions.h"

namespace tremoline::kit::testing {

/// A photo's caption, copyright and rating.
struct FixturePhotoMetadata final : PhotoMetadata {
  // An empty optional means the photo has no such text, which differs from a text that is present
  // but has no characters. The two cases can be set separately here.
  std::optional<std::string> captionText, copyrightText;
  std::optional<int> rating;
  // Title, creator, usage terms and favorite are fixed as absent. Setting the fields above does
  // not change them, so a test of one of these needs a field added first.
  std::optional<std::string> title() const override { return std::nullopt; }
  std::optional<std::string> caption() const override { return captionText; }
  std::optional<std::string> copyright() const override { return copyrightText; }
  std::optional<std::string> creator() const override { return std::nullopt; }
  std::optional<std::string> usageTerms() const override { return std::nullopt; }
  std::optional<int> starRating() const override { return rating; }
  std::optional<bool> favorite() const override { return std::nullopt; }
};

/// The edits of a version; every group optional.
struct FixtureAdjustmentStack final : ImageAdjustmentStack {
  // Same 4000 x 3000 as the defaults of FixtureMaster and FixtureVersion. Nothing ties the three
  // together: a test that gives the master 6000 x 4000 must set this size as well, or the stack
  // describes another picture.
  core::CGSize size{4000, 3000};
  // One of three independent raw flags. A photo that is raw throughout needs this one,
  // FixtureMaster::raw and FixtureVersion::rawMaster set together.
  bool raw = false;
  // An empty group means the version has no such edit. A stack with every group empty is still a
  // stack, a different case from a FixtureVersion whose stack pointer is null.
  std::optional<CropAdjustment> crop;
  std::optional<StraightenAdjustment> straighten;
  std::optional<FlipAdjustment> flip;
  std::optional<PhotoDevelopmentAdjustment> develop;
  /// The turn of the master's file, which the picture a crop of most applications lies in has.
  std::int64_t fileRotation = 0;

  std::string debugDescription() const override { return "FixtureAdjustmentStack"; }
  std::string description() const override { return "FixtureAdjustmentStack"; }
  core::CGSize originalImageSize() const override { return size; }
  bool originalImageIsRaw() const override { return raw; }
  bool hasNonSupportedAdjustments() const override { return false; }
  // Drops its argument, so the getter above goes on answering false after a call with true. The
  // same holds for the pair that follows.
  void setHasNonSupportedAdjustments(bool) override {}
  bool hasStandardAdjustmentsAppliedLocally() const override { return false; }
  void setHasStandardAdjustmentsAppliedLocally(bool) override {}
  // These two flags do not look at the groups: a stack with a crop and a develop adjustment still
  // answers false to both. The edits show only through the getters of the groups themselves.
  bool hasNativeAdjustments() const override { return false; }
  bool hasEnabledNativeAdjustments() const override { return false; }
  std::int64_t originalImageRotation() const override { return fileRotation; }
  // Stays 0 whatever fileRotation holds: with fileRotation at 90, originalImageRotation() gives 90
  // and this still gives 0.
  std::int64_t combinedRotation() const override { return 0; }
  std::optional<CropAdjustment> cropAdjustment() const override { return crop; }
  std::optional<StraightenAdjustment> straightenAdjustment() const override { return straighten; }
  std::optional<FlipAdjustment> flipAdjustment() const override { return flip; }
  std::optional<PhotoDevelopmentAdjustment> developAdjustment() const override { return develop; }
  // From here on the groups are constants without a field, so a stack can carry no red eye, raw
  // decoding, gradient, brush or local edits.
  std::optional<RedEyeDevelopmentAdjustment> redEyeAdjustment() const override { return std::nullopt; }
  std::optional<RawDecodeAdjustment> rawDecodeAdjustment() const override { return std::nullopt; }
  std::optional<GradientBasedCorrections> gradientBasedCorrections() const override { return std::nullopt; }
  std::optional<CircularGradientBasedCorrections> circularGradientBasedCorrections() const override {
    return std::nullopt;
  }
  std::optional<PaintBasedCorrections> paintBasedCorrections() const override { return std::nullopt; }
  std::optional<LocalDevelopmentAdjustment> localAdjustment() const override { return std::nullopt; }
  DataOrigin origin() const override { return DataOrigin::unspecified; }
};

// Getters not overridden here keep the answers of BlankMaster. The defaults describe a landscape
// JPEG with no capture date, import session, orientation or metadata.
struct FixtureMaster final : BlankMaster {
  std::string id = "M1";
  // Held apart from the path: renaming the file in one leaves the old name in the other, so a test
  // that needs them to agree changes both.
  std::optional<std::string> name = "IMG_1.JPG";
  std::optional<std::string> path = "/Volumes/Disk/Photos/IMG_1.JPG";
  std::optional<Date> capture;
  std::optional<std::string> importSession;
  // Five separate values, none computed from another. Turning the picture to 3000 x 4000 means
  // swapping the file size and the pixel size and setting aspect to 0.75; otherwise aspectRatio()
  // still answers about 1.33. Each can also be emptied alone, to test a master of which only some
  // measures are known.
  std::optional<CGFloat> width = 4000, height = 3000, pixelW = 4000, pixelH = 3000, aspect = 4.0 / 3.0;
  std::optional<EXIF::EXIFOrientation> exifOrientation;
  // Independent of the format below: raw set to true still leaves fileFormat() at JPG until the
  // format is changed too.
  bool raw = false;
  ImageType format = ImageType::JPG;
  std::shared_ptr<const PhotoMetadata> photoMetadata;

  std::string uuid() const override { return id; }
  std::optional<std::string> fileName() const override { return name; }
  std::optional<Date> captureDate() const override { return capture; }
  std::optional<std::string> importUuid() const override { return importSession; }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return photoMetadata; }
  std::optional<std::string> masterPath() const override { return path; }
  std::optional<CGFloat> fileWidth() const override { return width; }
  std::optional<CGFloat> fileHeight() const override { return height; }
  std::optional<EXIF::EXIFOrientation> orientation() const override { return exifOrientation; }
  std::optional<CGFloat> pixelWidth() const override { return pixelW; }
  std::optional<CGFloat> pixelHeight() const override { return pixelH; }
  std::optional<CGFloat> aspectRatio() const override { return aspect; }
  bool isTrulyRaw() const override { return raw; }
  ImageType fileFormat() const override { return format; }
};

// Getters not overridden here keep the answers of BlankVersion. The master's size, orientation and
// raw flag are copies held in this struct, not looked up in a FixtureMaster, so a test that
// changes the master repeats the change here.
struct FixtureVersion final : BlankVersion {
  std::string id = "V1";
  // Must equal the id of the master the version belongs to; it is a plain string, and nothing here
  // checks that such a master exists.
  std::string master = "M1";
  std::optional<std::string> name;
  // Starts as true, so two versions built on one master both claim to be its master version until
  // a test clears the flag on one of them.
  bool masterVersion = true;
  std::optional<Date> capture;
  // Empty and 0 are different answers: the first says that no rotation is recorded, the second
  // that the recorded one is zero.
  std::optional<int> versionRotation;
  std::optional<EXIF::EXIFOrientation> masterExifOrientation;
  // Feeds both the file size and the pixel size getters, so they cannot differ on a version as
  // they can on FixtureMaster. Emptying masterPixelW takes away masterFileWidth() and
  // masterPixelWidth() at once.
  std::optional<CGFloat> masterPixelW = 4000, masterPixelH = 3000;
  bool rawMaster = false;
  PhotoStatusFlag flag = PhotoStatusFlag::none;
  PhotoColorTag tag = PhotoColorTag::clear;
  std::shared_ptr<const PhotoMetadata> photoMetadata;
  // Null stands for a version without adjustments. Since it points to const, a
  // FixtureAdjustmentStack is filled in before it is assigned here, and several versions may share
  // one.
  std::shared_ptr<const ImageAdjustmentStack> stack;

  std::string uuid() const override { return id; }
  PhotoStatusFlag flagStatus() const override { return flag; }
  PhotoColorTag colorTag() const override { return tag; }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return photoMetadata; }
  std::string masterUuid() const override { return master; }
  std::optional<std::string> versionName() const override { return name; }
  bool isMasterVersion() const override { return masterVersion; }
  std::optional<Date> captureDate() const override { return capture; }
  std::optional<CGFloat> masterFileWidth() const override { return masterPixelW; }
  std::optional<CGFloat> masterFileHeight() const override { return masterPixelH; }
  std::optional<EXIF::EXIFOrientation> masterOrientation() const override { return masterExifOrientation; }
  std::optional<CGFloat> masterPixelWidth() const override { return masterPixelW; }
  std::optional<CGFloat> masterPixelHeight() const override { return masterPixelH; }
  bool hasRawMaster() const override { return rawMaster; }
  std::optional<int> rotation() const override { return versionRotation; }
  std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return stack; }
};

// Has no blank base, unlike the photo structs, so it answers the whole interface itself, and a new
// pure virtual in VideoMasterDefinition must be overridden here before the struct can be created
// again.
struct FixtureVideoMaster final : VideoMasterDefinition {
  std::string id = "VM1";
  // Returned by both masterPath() and videoPath(); emptying it gives a video with neither.
  std::optional<std::string> path = "/Volumes/Disk/Videos/Clip.MOV";
  std::optional<Date> capture;
  std::optional<int> videoRotation;
  std::optional<double> length;
  // Returned as file size and as pixel size alike. The ratio 1920 / 1080 is the 16 / 9 that
  // FixtureVideoVersion holds, while aspectRatio() of this struct stays empty, so new sizes call
  // for a new aspect on the version.
  std::optional<CGFloat> width = 1920, height = 1080;
  // Changes name() alone: fileName() and originalFileName() go on answering "Clip.MOV", which lets
  // a test tell which of the names was used.
  std::optional<std::string> ownName = "Clip.MOV";

  std::string uuid() const override { return id; }
  std::optional<std::string> fileName() const override { return "Clip.MOV"; }
  std::optional<Date> captureDate() const override { return capture; }
  std::optional<std::string> importUuid() const override { return std::nullopt; }
  std::optional<std::string> projectName() const override { return std::nullopt; }
  // Null for every video master; texts and ratings of a video can be given only on its version.
  std::shared_ptr<const PhotoMetadata> metadata() const override { return nullptr; }
  // Follows the id, so masters with different ids also have different digests, and those sharing
  // an id share the digest.
  std::string digest() const override { return id; }
  std::optional<std::string> masterPath() const override { return path; }
  bool fileIsReference() const override { return true; }
  std::optional<std::string> name() const override { return ownName; }
  std::optional<std::string> videoPath() const override { return path; }
  VideoType videoFormat() const override { return VideoType::MOV; }
  std::optional<bool> isSupportedFormat() const override { return true; }
  std::optional<double> duration() const override { return length; }
  std::optional<std::uint64_t> fileSize() const override { return std::nullopt; }
  std::optional<std::string> originalFileName() const override { return "Clip.MOV"; }
  std::optional<CGFloat> fileWidth() const override { return width; }
  std::optional<CGFloat> fileHeight() const override { return height; }
  std::optional<int> rotation() const override { return videoRotation; }
  std::optional<CGFloat> pixelWidth() const override { return width; }
  std::optional<CGFloat> pixelHeight() const override { return height; }
  std::optional<CGFloat> aspectRatio() const override { return std::nullopt; }
};

struct FixtureVideoVersion final : VideoVersionDefinition {
  std::string id = "VV1";
  std::string master = "VM1";
  std::optional<std::string> name;
  // The only measure a video version gives. Its own and its master's widths and heights are empty
  // below, so sizes have to come from the video master.
  std::optional<CGFloat> aspect = 16.0 / 9.0;
  PhotoStatusFlag flag = PhotoStatusFlag::none;
  PhotoColorTag tag = PhotoColorTag::clear;
  std::shared_ptr<const PhotoMetadata> photoMetadata;

  std::string uuid() const override { return id; }
  PhotoStatusFlag flagStatus() const override { return flag; }
  PhotoColorTag colorTag() const override { return tag; }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return photoMetadata; }
  std::string digest() const override { return id; }
  std::optional<std::string> masterPath() const override { return std::nullopt; }
  std::string masterUuid() const override { return master; }
  std::optional<std::string> caption() const override { return std::nullopt; }
  std::optional<std::string> copyright() const override { return std::nullopt; }
  std::optional<std::string> versionName() const override { return name; }
  std::int64_t versionNumber() const override { return 0; }
  // Fixed, where FixtureVersion has a field for it: a second video version of the same master also
  // answers true.
  bool isMasterVersion() const override { return true; }
  std::optional<CGFloat> masterFileWidth() const override { return std::nullopt; }
  std::optional<CGFloat> masterFileHeight() const override { return std::nullopt; }
  std::optional<int> masterRotation() const override { return std::nullopt; }
  std::optional<CGFloat> masterPixelWidth() const override { return std::nullopt; }
  std::optional<CGFloat> masterPixelHeight() const override { return std::nullopt; }
  std::optional<CGFloat> masterAspectRatio() const override { return std::nullopt; }
  std::optional<CGFloat> pixelWidth() const override { return std::nullopt; }
  std::optional<CGFloat> pixelHeight() const override { return std::nullopt; }
  // No turn can be recorded on the version or as its master's here; a turned video is made with
  // FixtureVideoMaster::videoRotation.
  std::optional<int> rotation() const override { return std::nullopt; }
  std::optional<CGFloat> aspectRatio() const override { return aspect; }
  std::optional<std::string> thumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> miniThumbnailPath() const override { return std::nullopt; }
  std::optional<std::string> previewPath() const override { return std::nullopt; }
  std::optional<Date> lastEditedDate() const override { return std::nullopt; }
};

/// A reader of the given masters and versions whose versions named in `versionsWithFaces` have
/// detected faces.
class FixtureFaceReader final : public HasFacesInVersions {
 public:
  // Takes the lists by value, so adding to the caller's vectors afterwards does not reach the
  // reader.
  FixtureFaceReader(std::vector<MasterDefinitionPtr> masters, std::vector<VersionDefinitionPtr> versions,
                    std::set<std::string> versionsWithFaces);

  // Succeeds for any hint without doing work, since the content is handed over at construction.
  bool load(CatalogLoadingHint) override { return true; }
  std::optional<CatalogInfo> getInfo() override { return std::nullopt; }
  std::shared_ptr<CatalogSignature> signature() override { return nullptr; }
  // The catalog presents itself as an Aperture library, so code that branches on the source's type
  // takes its Aperture path with this reader.
  CatalogType getCatalogType() const override { return CatalogType::aperture(); }
  std::string getCatalogName() const override { return "Fixture"; }
  std::string getCatalogURL() const override { return "/fixture/Fixture.aplibrary"; }
  // Hands out a reference to the member below, valid only as long as the reader lives. It is
  // default-constructed, so no option is passed in by the test.
  const CatalogHelperConfiguration& configuration() const override { return configuration_; }

  std::vector<std::string> masterFolders() override { return {}; }
  std::optional<std::vector<std::string>> masterFolders(const std::string&) override { return std::nullopt; }
  std::vector<MasterRootFolder> masterRootFolders() override { return {}; }
  std::optional<MasterRootFolder> masterRootFolder(const std::string&) override { return std::nullopt; }
  std::set<std::string> masterIds() override;
  // Returns a copy of the whole list and ignores the token, so a cancelled call still gets
  // everything. The using declaration that follows keeps the base's other overloads callable,
  // which an override of the same name would otherwise hide; versions() below is built the same
  // way.
  std::vector<MasterDefinitionPtr> masters(CancellationToken) override { return masters_; }
  using HasMasters::masters;
  FilesSize masterFilesSize() override { return {}; }
  MasterDefinitionPtr master(const std::string& forId) override;
  std::set<std::string> versionIds() override;
  std::vector<VersionDefinitionPtr> versions(CancellationToken) override { return versions_; }
  std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition& forMaster) override;
  using HasVersions::versions;
  VersionDefinitionPtr version(const std::string& forId) override;
  // Decided by version(), so the two cannot disagree about which ids are held.
  bool hasVersion(const std::string& forId) override { return version(forId) != nullptr; }

  // The catalog-wide list and the two lookups by string are empty even for a reader with faces.
  // Only the overloads taking a VersionDefinition can reflect versionsWithFaces_.
  std::vector<DetectedFacePtr> detectedFaces() override { return {}; }
  DetectedFacePtr detectedFace(const std::string&) override { return nullptr; }
  std::vector<DetectedFacePtr> detectedFaces(const std::string&) override { return {}; }
  std::vector<DetectedFacePtr> detectedFaces(const VersionDefinition& inVersion) override;
  std::vector<std::string> detectedFaceUuids(const VersionDefinition& inVersion) override;

 private:
  std::vector<MasterDefinitionPtr> masters_;
  std::vector<VersionDefinitionPtr> versions_;
  std::set<std::string> versionsWithFaces_;
  CatalogHelperConfiguration configuration_;
};

/// Models that fail on every prediction.
struct FailingModelContext final : MLModelContext {
  // Throws where the signature would also allow an empty optional. That drives the caller's
  // handling of an exception, which a missing value would not reach.
  struct WB final : WhiteBalanceMLModel {
    std::optional<double> predictTemperature(double, double, double) const override {
      throw std::runtime_error("the model failed");
    }
    std::optional<double> predictTint(double, double, double) const override {
      throw std::runtime_error("the model failed");
    }
    std::optional<double> predictRGBTemperature(double, double, double, double, double) const override {
      throw std::runtime_error("the model failed");
    }
    std::optional<double> predictRGBTint(double, double, double, double, double) const override {
      throw std::runtime_error("the model failed");
    }
    std::optional<double> predictTristimulusX(EXIF::CameraMake, double, double, double) const override {
      throw std::runtime_error("the model failed");
    }
    std::optional<double> predictTristimulusZ(EXIF::CameraMake, double, double, double) const override {
      throw std::runtime_error("the model failed");
    }
    std::optional<double> predictIncrementalTristimulusX(double, double, double) const override {
      throw std::runtime_error("the model failed");
    }
    std::optional<double> predictIncrementalTristimulusZ(double, double, double) const override {
      throw std::runtime_error("the model failed");
    }
    std::optional<double> predictCameraCorrectedTristimulusX(EXIF::CameraMake, double, double, double) const override {
      throw std::runtime_error("the model failed");
    }
    std::optional<double> predictCameraCorrectedTristimulusZ(EXIF::CameraMake, double, double, double) const override {
      throw std::runtime_error("the model failed");
    }
  };
  struct Exposure final : ExposureMLModel {
    std::optional<double> predictExposure(double, double, double, double) const override {
      throw std::runtime_error("the model failed");
    }
    std::optional<double> predictContrast(double, double, double, double) const override {
      throw std::runtime_error("the model failed");
    }
    std::optional<double> predictSaturation(double, double, double, double, double) const override {
      throw std::runtime_error("the model failed");
    }
    std::optional<double> predictVibrance(double, double, double, double, double) const override {
      throw std::runtime_error("the model failed");
    }
  };
  // The message is the same as in the white balance and exposure models, so a test can see that a
  // prediction failed but not which one.
  struct Range final : DynamicRangeMLModel {
    std::optional<double> predictHighlights(double, double, double, double, double, double) const override {
      throw std::runtime_error("the model failed");
    }
    std::optional<double> predictShadows(double, double, double, double, double, double) const override {
      throw std::runtime_error("the model failed");
    }
    std::optional<double> predictBlacks(double, double, double, double, double, double) const override {
      throw std::runtime_error("the model failed");
    }
    std::optional<double> predictWhites(double, double, double, double, double, double) const override {
      throw std::runtime_error("the model failed");
    }
  };
  // Replaces the two overloads that take ten doubles. The using declarations keep the other
  // overloads of the base visible beside them; without these the overrides would hide them from
  // calls made on this type.
  struct Grey final : ExposureGreyMLModel {
    using ExposureGreyMLModel::predictGreyContrast;
    using ExposureGreyMLModel::predictGreyExposure;
    std::optional<double> predictGreyExposure(double, double, double, double, double, double, double, double, double,
                                              double) const override {
      throw std::runtime_error("the model failed");
    }
    std::optional<double> predictGreyContrast(double, double, double, double, double, double, double, double, double,
                                              double) const override {
      throw std::runtime_error("the model failed");
    }
  };
  // Fails with a text of its own, "no mix", so a failure here can be told from one in the models
  // above.
  struct Mix final : ColorMixMLModel {
    using ColorMixMLModel::prediction;
    std::shared_ptr<ColorMix> prediction(double, double, double, double, double, double, double, double, double,
                                         double) const override {
      throw std::runtime_error("no mix");
    }
  };
  // The getters return references to the members below, so the context must outlive whatever keeps
  // one. The models hold no state, and one context can serve any number of calls.
  const WhiteBalanceMLModel& whiteBalanceMLModel() const override { return wb; }
  const ExposureMLModel& exposureMLModel() const override { return exposure; }
  const DynamicRangeMLModel& dynamicRangeMLModel() const override { return range; }
  const ColorMixMLModel& grayMixMLModel() const override { return mix; }
  const ExposureGreyMLModel& exposureGreyMLModel() const override { return grey; }
  WB wb;
  Exposure exposure;
  Range range;
  Grey grey;
  Mix mix;
};

}  // namespace tremoline::kit::testing
