// Thumbnails of masters and versions at a chosen size, and the fast and fallback routes of a master.

#include <algorithm>
#include <filesystem>

#include "core/imaging/image_source.h"
#include "core/imaging/image_utilities.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/conversion/thumbnail_helper.h"
#include "kit/metadata/file_types.h"
#include "kit/metadata/raw/libraw_helper.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/engine_support.h"
#include "kit/reader/preview_capabilities.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
using Kind = VersionThumbnail::Origin::Kind;
using Fidelity = VersionThumbnail::Fidelity;
using Origin = VersionThumbnail::Origin;

namespace {

// The error_code form answers false when the path cannot be examined, where the plain form would
// throw.
bool fileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Turns the enum position into the EXIF number, which starts at 1: position 2 becomes 3, a half
// turn. The fast routes have their own copy of this mapping, so a change here must be made there
// too.
std::optional<uint32_t> orientationValue(std::optional<EXIF::EXIFOrientation> orientation) {
  if (!orientation) return std::nullopt;
  return static_cast<uint32_t>(static_cast<int>(*orientation) + 1);
}

// Takes the bytes by value so that they can be moved into the image source. Missing data, fewer
// than three bytes, or a start other than the JPEG marker FF D8 gives none, and the length test
// must stay ahead of the index reads.
std::optional<core::CGImage> decodeJPEG(std::optional<std::vector<uint8_t>> data) {
  if (!data || data->size() < 3 || (*data)[0] != 0xFF || (*data)[1] != 0xD8) return std::nullopt;
  auto source = core::ImageSource::fromData(std::move(*data));
  if (!source) return std::nullopt;
  return source->cgImage(0);
}

// The raw decoder's embedded JPEG with its long side.
std::optional<std::pair<core::CGImage, double>> embeddedJPEG(const std::string& path) {
  auto raw = LibRawHelper::open(path);
  if (!raw) return std::nullopt;
  const auto embedded = raw->thumbnail();
  if (!embedded) return std::nullopt;
  // The bytes are checked and decoded here, while the long side comes from what the raw decoder
  // reports. Callers compare that reported figure with their limits.
  auto picture = decodeJPEG(embedded->imageData());
  if (!picture) return std::nullopt;
  return std::make_pair(std::move(*picture), embedded->longDimension());
}

// A version's thumbnail at an explicit scale; a target of 0 keeps the image's size.
core::CGImage scaled(const core::CGImage& image, core::ResizeMethod method, std::optional<uint32_t> orientation,
                     double target) {
  // A target of 0 must not reach resized as a length, so the picture is only turned. This is the
  // value targetPixels gives without a size.
  if (target <= 0) return image.byFixingOrientation(orientation);
  return image.resized(method, orientation, target);
}

std::string errorText(const std::exception& error) { return error.what(); }

// Versions that still show the master as shot: no geometry, local or development change.
std::vector<VersionDefinitionPtr> uneditedVersions(HasVersions& reader, const MasterDefinition& master) {
  std::vector<VersionDefinitionPtr> result;
  // A reader that answers none is treated like one with no versions, so the result is simply
  // empty.
  for (const auto& version : reader.versions(master).value_or(std::vector<VersionDefinitionPtr>{})) {
    // Null entries are dropped here, so callers can use the pointers in the result directly. The
    // reader's order is kept, which matters to the callers that take just the first one.
    if (!version) continue;
    // A version without an adjustment stack counts as unedited. With a stack, a single non-default
    // group among the three is enough to leave the version out.
    const auto stack = version->adjustments();
    if (!stack || (!stack->hasNonDefaultGeometry() && !stack->hasNonDefaultLocalCorrections() &&
                   !stack->hasNonDefaultDevelopment())) {
      result.push_back(version);
    }
  }
  return result;
}

}  // namespace

// Differs from targetPixels only without a size: a source must then still have 32 pixels on its
// longer side, while the target of 0 means no scaling. With a size both give the same number, for
// instance 256.
double ThumbnailHelper::thresholdPixels(std::optional<core::ThumbnailsSize> size) {
  return size ? pixels(size, false) : 32;
}

double ThumbnailHelper::targetPixels(std::optional<core::ThumbnailsSize> size) {
  return size ? pixels(size, false) : 0;
}

VersionThumbnail ThumbnailHelper::thumbnail(const std::string& atPath, std::optional<uint32_t> orientation,
                                            std::optional<core::ThumbnailsSize> ofSize, core::ResizeMethod method,
                                            Fidelity fidelity, Origin origin) const {
  // Checked up front so that a missing file is reported with its path in the message, ahead of the
  // decoding errors below.
  if (!fileExists(atPath)) throw ThumbnailHelperError(ThumbnailHelperError::Case::invalidPath, atPath);
  const double target = targetPixels(ofSize);
  core::CGImage picture = [&] {
    // The file's own orientation is used only when the caller gives none. Using both would turn
    // the picture twice, because a given orientation is applied after this block.
    if (target > 0) return core::ImageUtilities::downscaledImage(atPath, method, !orientation.has_value(), target);
    // No size asked for: the whole image, upright by the file's own orientation when none is given.
    auto source = core::ImageSource::fromURL(atPath);
    if (!source) throw core::CGImageResizeError(core::ResizeErrorCode::noSuchFile);
    auto whole = source->cgImage(0);
    if (!whole) throw core::CGImageResizeError(core::ResizeErrorCode::imageReadingFailed);
    // Returned as stored, since the given orientation is applied once for both branches below.
    if (orientation) return *whole;
    return whole->rotated(core::rotation90FromSource(*source));
  }();
  if (orientation) picture = picture.byFixingOrientation(orientation);
  return VersionThumbnail(std::move(picture), fidelity, origin);
}

VersionThumbnail ThumbnailHelper::thumbnail(const std::vector<uint8_t>& fromData, std::optional<uint32_t> orientation,
                                            std::optional<core::ThumbnailsSize> ofSize, core::ResizeMethod method,
                                            Fidelity fidelity, Origin origin) const {
  // Empty data gets its own error, so it can be told apart from data that is present but cannot be
  // decoded.
  if (fromData.empty()) throw ThumbnailHelperError(ThumbnailHelperError::Case::invalidData);
  const double target = targetPixels(ofSize);
  core::CGImage picture = [&] {
    if (target > 0) return core::ImageUtilities::downscaledImage(fromData, method, false, target);
    auto source = core::ImageSource::fromData(fromData);
    // A source that cannot be opened and one without a first image both end as none, and the next
    // line reports them with the same error.
    auto whole = source ? source->cgImage(0) : std::nullopt;
    if (!whole) throw core::CGImageResizeError(core::ResizeErrorCode::imageReadingFailed);
    return *whole;
  }();
  // Without an orientation the full-size picture stays as decoded: unlike the path overload, this
  // one reads no turn from the source.
  if (orientation) picture = picture.byFixingOrientation(orientation);
  return VersionThumbnail(std::move(picture), fidelity, origin);
}

VersionThumbnail ThumbnailHelper::thumbnail(const core::CGImage& fromImage, core::Rotation90 rotation,
                                            std::optional<core::ThumbnailsSize> ofSize, Origin origin,
                                            core::ResizeMethod method) const {
  const double target = targetPixels(ofSize);
  // Takes a quarter-turn rotation and not an EXIF number, which suits a master's
  // orientationQuarterTurns. Without a size the picture is only rotated.
  auto picture = target > 0 ? fromImage.resized(method, rotation, target) : fromImage.rotated(rotation);
  return VersionThumbnail(std::move(picture), Fidelity::high, origin);
}

// Tries the sources in a fixed order, and a failure in one of the first three only moves on to the
// next. Errors from the last one, the master file, reach the caller. The master's path is not
// needed until the first two sources have been passed, so a master without a path can still get a
// thumbnail.
std::optional<VersionThumbnail> ThumbnailHelper::thumbnail(const MasterDefinition& master,
                                                           std::optional<core::ThumbnailsSize> ofSize,
                                                           CatalogHelper* helper, core::ResizeMethod method) const {
  const double threshold = thresholdPixels(ofSize);
  const auto orientation = orientationValue(master.orientation());
  if (const auto preview = master.previewPath(); preview && fileExists(*preview)) {
    try {
      // An unreadable size becomes 0 by 0 and fails the test below, because the threshold is at
      // least 32. For a threshold of 256, a preview of 1024 by 768 is used and one of 200 by 150
      // is passed over.
      const auto size = core::ImageUtilities::imageSize(*preview).value_or(CGSize{0, 0});
      if (std::max(size.width, size.height) >= threshold) {
        // The false keeps the preview file's own orientation out of it, and the master's
        // orientation from the catalog is applied instead.
        auto picture = core::ImageUtilities::thumbnail(*preview, false, threshold).byFixingOrientation(orientation);
        engine_detail::logger().log(platform::LogLevel::debug,
                                    "Built Master Thumbnail of size " +
                                        core::formattedRangeWithPrecision(picture.size(), 1) +
                                        " from master Preview of size " + core::formattedRangeWithPrecision(size, 1) +
                                        " with orientation correction:" + std::to_string(orientation.value_or(1)),
                                    TREMOLINE_LOG_SITE);
        return VersionThumbnail(std::move(picture), Fidelity::high, Origin::of(Kind::master));
      }
    } catch (const std::exception&) {
      // A preview file that cannot be read leaves the other sources.
    }
  }
  if (auto* versions = helper ? dynamic_cast<HasVersions*>(helper) : nullptr) {
    for (const auto& version : uneditedVersions(*versions, master)) {
      if (!version) continue;
      try {
        // Calls the overload for versions, which returns a thumbnail or throws, so the loop goes
        // on only after an exception. A picture marked highButSmaller is accepted here as well.
        // That overload may itself fall back on the version's master file, in which case the
        // result is marked uneditedOriginal.
        if (auto t = thumbnail(*version, ofSize, helper, method)) return t;
      } catch (const std::exception&) {
        // The next version may do.
      }
    }
  }
  const auto path = master.masterPath();
  if (!path) throw ThumbnailHelperError(ThumbnailHelperError::Case::missingPath);
  if (isRawFilePath(*path)) {
    try {
      // An embedded JPEG below the threshold is ignored, not treated as an error: with a threshold
      // of 1024, one of 160 pixels leaves the work to the master file.
      if (auto embedded = embeddedJPEG(*path); embedded && embedded->second >= threshold) {
        return thumbnail(embedded->first, master.orientationQuarterTurns(), ofSize, Origin::of(Kind::embeddedPreview),
                         core::ResizeMethod::coreGraphics);
      }
    } catch (const std::exception&) {
      // The master file itself is the last source.
    }
  }
  // Passing 1 when the catalog has no orientation means a value is always given, so the file's own
  // orientation is never applied on this route and the pixels stay as stored.
  return thumbnail(*path, orientation.value_or(1), ofSize, method, Fidelity::high, Origin::of(Kind::master));
}

// Looks for a preview of the matching quality, then for the best one that decodes, and last for
// the master file. Unlike the master overload it catches nothing, so an error while reading a
// chosen source ends the call and the later sources are not tried.
std::optional<VersionThumbnail> ThumbnailHelper::thumbnail(const VersionDefinition& version,
                                                           std::optional<core::ThumbnailsSize> ofSize,
                                                           CatalogHelper* helper, core::ResizeMethod method) const {
  // A reader that knows versions is required even when the picture would come from the master
  // file. Previews are a further ability, tested separately below.
  if (!helper || !dynamic_cast<HasVersions*>(helper)) {
    throw ThumbnailHelperError(ThumbnailHelperError::Case::cannotResolveVersion);
  }
  const double threshold = thresholdPixels(ofSize);
  const double target = targetPixels(ofSize);
  if (auto* previews = dynamic_cast<HasPreviews*>(helper)) {
    if (auto preview = previews->smallestPreview(version, previewQuality(ofSize))) {
      const auto orientation = orientationValue(preview->orientation());
      const auto origin = Origin::preview(preview->quality());
      // A preview may carry a path, data or an image. The path is taken only if its file exists,
      // so a stale path falls through to the data.
      if (preview->path() && fileExists(*preview->path())) {
        return thumbnail(*preview->path(), orientation, ofSize, method, Fidelity::high, origin);
      }
      // Only data marked as JPEG goes to the overload for encoded data. For other types the
      // preview itself is asked for a picture below.
      if (preview->data() && preview->dataType() == PreviewDataType::jpegData) {
        return thumbnail(*preview->data(), orientation, ofSize, method, Fidelity::high, origin);
      }
      if (auto picture = preview->image()) {
        return VersionThumbnail(scaled(*picture, method, orientation, target), Fidelity::high, origin);
      }
    }
    engine_detail::logger().log(platform::LogLevel::info,
                                "Target size preview not found. Will fallback on smaller previews", TREMOLINE_LOG_SITE);
    auto all = previews->allPreviews(version).value_or(std::vector<VersionPreview>{});
    // Puts the highest quality first, so the loop below stops at the best preview that can be
    // decoded. The sort is stable, so previews of equal quality stay in the reader's order.
    std::stable_sort(all.begin(), all.end(), [](const VersionPreview& a, const VersionPreview& b) {
      return static_cast<int>(a.quality()) > static_cast<int>(b.quality());
    });
    for (const auto& preview : all) {
      auto picture = preview.image();
      if (!picture) continue;
      auto result = scaled(*picture, method, orientationValue(preview.orientation()), target);
      // Judged on the finished picture: a result 400 pixels long for a threshold of 1024 is marked
      // highButSmaller, telling the caller that a larger one was wanted. Without a size the
      // threshold is 32.
      const auto fidelity = result.maxDimension() < threshold ? Fidelity::highButSmaller : Fidelity::high;
      return VersionThumbnail(std::move(result), fidelity, Origin::preview(preview.quality()));
    }
  }
  // The master file does not show the version's adjustments, hence the fidelity uneditedOriginal
  // even when the version has been edited.
  if (const auto path = version.masterPath()) {
    return thumbnail(*path, orientationValue(version.masterOrientation()), ofSize, method, Fidelity::uneditedOriginal,
                     Origin::of(Kind::master));
  }
  throw ThumbnailHelperError(ThumbnailHelperError::Case::failedToBuildAnything);
}

std::optional<VersionThumbnail> ThumbnailHelper::embeddedThumbnail(const std::string& ofMasterAt,
                                                                   std::optional<core::ThumbnailsSize> maximumSize,
                                                                   const MasterDefinition& master,
                                                                   double minimumSize) const {
  auto embedded = embeddedJPEG(ofMasterAt);
  if (!embedded) return std::nullopt;
  // Too small is an error here, while no embedded JPEG at all is just none. The caller
  // fastThumbnailImage does not catch it, so this exception also ends its search before the master
  // file is decoded.
  if (embedded->second < minimumSize) throw ThumbnailHelperError(ThumbnailHelperError::Case::failedToGenerateSize);
  core::CGImage picture = std::move(embedded->first);
  // The empty maximum is tested first, since thresholdPixels would turn it into 32 and shrink the
  // picture. With a maximum of 256, an embedded JPEG of 1620 pixels is reduced and one of 200
  // keeps its size.
  if (maximumSize && embedded->second > thresholdPixels(maximumSize)) {
    picture = picture.resized(core::ResizeMethod::fastest, core::Rotation90::noRotation, thresholdPixels(maximumSize));
  }
  // Turning comes after shrinking, so fewer pixels have to be moved. A quarter turn does not
  // change the longer side, so the maximum still holds.
  picture = picture.rotated(master.orientationQuarterTurns());
  return VersionThumbnail(std::move(picture), Fidelity::high, Origin::of(Kind::embeddedPreview));
}

// Goes from the master's preview file to the preview of an unedited version, then to the embedded
// JPEG and the master file. Only reading the preview file is guarded by a catch; errors from the
// later sources reach the caller.
std::optional<VersionThumbnail> ThumbnailHelper::fastThumbnailImage(
    const MasterDefinition& forMaster, CatalogHelper* helper, std::optional<core::ThumbnailsSize> minimumSize,
    std::optional<core::ThumbnailsSize> maximumSize) const {
  const double minimum = pixels(minimumSize, true);
  const auto path = forMaster.masterPath();
  // Required from the start, even when the preview file alone would be enough. The other master
  // route asks for the path only when it gets that far.
  if (!path) throw ThumbnailHelperError(ThumbnailHelperError::Case::missingPath);
  const auto orientation = orientationValue(forMaster.orientation());

  const auto preview = forMaster.previewPath();
  // A raw preview file would need the raw decoder; DNG previews are read like images.
  if (preview && !(isRawFilePath(*preview) && !isDNGPath(*preview)) && fileExists(*preview)) {
    try {
      const auto size = core::ImageUtilities::imageSize(*preview).value_or(CGSize{0, 0});
      const double longer = std::max(size.width, size.height);
      if (longer > 0 && longer >= minimum) {
        std::optional<core::CGImage> picture;
        // Without a maximum the preview is taken at its full size. With a maximum of 512, a
        // preview 2048 pixels long is read at 512 and one of exactly 512 is taken whole.
        if (maximumSize && longer > pixels(maximumSize, false)) {
          picture = core::ImageUtilities::thumbnail(*preview, false, pixels(maximumSize, false));
        } else {
          picture = core::ImageUtilities::firstImage(*preview);
        }
        if (picture) {
          return VersionThumbnail(
              picture->byFixingOrientation(orientation), Fidelity::high,
              isDNGPath(*preview) ? Origin::of(Kind::dngMasterPreview) : Origin::preview(PreviewQuality::unknown));
        }
      }
    } catch (const std::exception&) {
      // An unreadable preview file leaves the other sources.
    }
  }

  if (auto* previews = helper ? dynamic_cast<HasPreviews*>(helper) : nullptr) {
    const auto unedited = uneditedVersions(*previews, forMaster);
    if (!unedited.empty() && unedited.front()) {
      const auto maximum = maximumSize ? std::optional<double>(pixels(maximumSize, false)) : std::nullopt;
      // Only the first unedited version is asked. If it has no preview, or one below the minimum,
      // the overload gives none and the search moves on to the master's file.
      if (auto t = fastThumbnailImage(previews->smallestPreview(*unedited.front(), previewQuality(minimumSize)),
                                      maximum, minimum)) {
        return t;
      }
    }
  }

  // Checked only now because the sources above do not read the master file: a master whose file
  // cannot be reached can still get its thumbnail from a preview.
  if (!fileExists(*path)) throw ThumbnailHelperError(ThumbnailHelperError::Case::invalidPath, *path);
  if (isRawFilePath(*path) || isTIFFPath(*path)) {
    // None means there is no usable embedded JPEG, and the file itself is decoded next.
    if (auto t = embeddedThumbnail(*path, maximumSize, forMaster, minimum)) return t;
  }
  // The picture is scaled to the minimum size, or to mini without one, and the maximum plays no
  // part. An empty orientation is passed on as it is, so the file's own orientation then applies,
  // unlike in the other master route.
  return thumbnail(*path, orientation, minimumSize.value_or(core::ThumbnailsSize::mini), core::ResizeMethod::fastest,
                   Fidelity::high, Origin::of(Kind::master));
}

// Offers a master's thumbnail through one of its versions and does not let a failure of that
// thumbnail reach the caller: the exception is logged and becomes none. A reader without versions,
// or with no candidate, gives none without an error in the log.
std::optional<VersionThumbnail> ThumbnailHelper::fastFallbackThumbnail(
    const MasterDefinition& forMaster, CatalogHelper* helper, std::optional<core::ThumbnailsSize> minimumSize,
    std::optional<core::ThumbnailsSize> maximumSize) const {
  auto* versions = helper ? dynamic_cast<HasVersions*>(helper) : nullptr;
  if (!versions) return std::nullopt;
  auto& log = engine_detail::logger();
  log.log(platform::LogLevel::debug, "--> fastThumbnailImage (fallback mode)", TREMOLINE_LOG_SITE);
  auto candidates = uneditedVersions(*versions, forMaster);
  // Each wider list is asked for only when the one before it is empty. The first candidate found
  // is the only one tried, so a failure with it does not lead on to the next list.
  if (candidates.empty()) candidates = versions->versionsWithoutGeometryChange(forMaster);
  if (candidates.empty()) candidates = versions->versionsWithPreviewFiles(forMaster);
  // The lists that come straight from the reader have not been filtered for null pointers, so the
  // first entry is checked before it is used.
  if (candidates.empty() || !candidates.front()) return std::nullopt;
  try {
    // The overload for versions returns a thumbnail or throws, so there is no empty result to test
    // for here.
    auto t = fastThumbnailImage(*candidates.front(), helper, minimumSize, maximumSize);
    log.log(platform::LogLevel::debug,
            "--> successful fallback on non-edited version: " + t.origin().localizedName() + " / " +
                localizedName(t.fidelity()),
            TREMOLINE_LOG_SITE);
    return t;
  } catch (const std::exception& error) {
    log.log(platform::LogLevel::error,
            "Failed to create fast fallback thumbnail for master " + forMaster.masterPath().value_or("unknown") +
                " because of error: " + errorText(error) + ".",
            TREMOLINE_LOG_SITE);
    return std::nullopt;
  }
}

}  // namespace tremoline::kit
