/*
 * Makes small labelled pictures from image files, decoded images and catalog previews, taking a
 * quick source as long as it meets a minimum size. The version route asks the reader for a preview
 * and, without one, turns to the version's own files. Both ways end in the overload for a path or
 * the one for a decoded image, which check the minimum, shrink to the maximum and then apply the
 * orientation. Those overloads answer none when a source will not do, so that a caller can try
 * another, while the version route throws when it has no picture to give.
 */
#include "kit/conversion/thumbnail_helper.h"

#include <algorithm>
#include <filesystem>

#include "core/imaging/image_source.h"
#include "core/imaging/image_utilities.h"
#include "kit/metadata/file_types.h"
#include "kit/metadata/raw/libraw_helper.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/engine_support.h"
#include "kit/reader/preview_capabilities.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
using engine_detail::localized;
using Kind = VersionThumbnail::Origin::Kind;

// Previews start at 100 so that they cannot collide with the fixed codes 0 to 4 of the other
// kinds. The quality in second position gives 101. fromIntValue reads these numbers back, so the
// two must change together.
int VersionThumbnail::Origin::intValue() const {
  switch (kind) {
    case Kind::preview:
      // Its position in the quality order: unknown is first.
      return 100 + static_cast<int>(quality);
    case Kind::master:
      return 0;
    case Kind::file:
      return 1;
    case Kind::embeddedPreview:
      return 2;
    case Kind::dngMasterPreview:
      return 3;
    case Kind::oneOnemasterPreview:
      return 4;
  }
  // Reached only by a kind outside the enum. fromIntValue reads 99 back as a preview of unknown
  // quality.
  return 99;
}

VersionThumbnail::Origin VersionThumbnail::Origin::fromIntValue(int value) {
  // Kind has preview at position 0, so the codes are one below the enum positions: 0 becomes
  // position 1, master, and 4 becomes position 5, oneOnemasterPreview. Reordering Kind would break
  // this line without touching intValue, which names each kind.
  if (value >= 0 && value <= 4) return of(static_cast<Kind>(value + 1));
  // The upper bound admits five qualities, so 102 gives position 2. A quality added at position 5
  // would read back as unknown until the bound is raised.
  if (value >= 100 && value <= 104) return preview(static_cast<PreviewQuality>(value - 100));
  return preview(PreviewQuality::unknown);
}

std::string VersionThumbnail::Origin::shortName() const {
  switch (kind) {
    case Kind::preview:
      return "preview";
    case Kind::master:
      return "master";
    case Kind::file:
      return "file";
    case Kind::embeddedPreview:
      return "embedded preview";
    case Kind::dngMasterPreview:
      return "DNG Master preview";
    case Kind::oneOnemasterPreview:
      return "1:1 from master";
  }
  return {};
}

std::string VersionThumbnail::Origin::localizedName() const {
  switch (kind) {
    case Kind::preview:
      return localized("Origin.Preview");
    case Kind::master:
      return localized("Origin.Master");
    case Kind::file:
      return localized("Origin.File");
    case Kind::embeddedPreview:
      return localized("Origin.EmbeddedPreview");
    case Kind::dngMasterPreview:
      return localized("Origin.DNGMaster");
    case Kind::oneOnemasterPreview:
      return localized("Origin.OneOneMaster");
  }
  return {};
}

std::string localizedName(VersionThumbnail::Fidelity fidelity) {
  switch (fidelity) {
    case VersionThumbnail::Fidelity::unknown:
      return localized("Fidelity.Unknown", "unknown");
    case VersionThumbnail::Fidelity::uneditedOriginal:
      return localized("Fidelity.UneditedOriginal", "Unedited original");
    case VersionThumbnail::Fidelity::high:
      return localized("Fidelity.High", "High");
    case VersionThumbnail::Fidelity::highButSmaller:
      return localized("Fidelity.HighButSmaller", "High but scaled down");
  }
  return {};
}

std::optional<core::CGImage> VersionThumbnail::image() const {
  // A thumbnail that holds a file is decoded on each call and the result is not kept, so a caller
  // that needs the picture twice does better to hold on to it.
  if (image_) return image_;
  if (!imageURL_) return std::nullopt;
  return core::ImageUtilities::firstImage(*imageURL_);
}

bool VersionThumbnail::writeOrCopy(const std::string& destination, core::ImageWriteFormat format,
                                   double compressionQuality, bool createSymLink) const {
  std::error_code ec;
  fs::create_directories(fs::path(destination).parent_path(), ec);
  // A thumbnail that holds only a file is handed on as it is: format and compressionQuality have
  // no effect on this branch.
  if (!image_ && imageURL_) {
    // Drops an error from creating the folders, so that the check below speaks only of the copy or
    // link. A folder that could not be made shows up there as a failed copy.
    ec.clear();
    if (createSymLink) {
      // The link refers to the source file by its path and stops working once that file is moved
      // or deleted.
      fs::create_symlink(*imageURL_, destination, ec);
    } else {
      // With copy_options::none an existing destination is an error and is not overwritten.
      // Creating a link over an existing name fails as well.
      fs::copy_file(*imageURL_, destination, fs::copy_options::none, ec);
    }
    if (ec) {
      engine_detail::logger().log(platform::LogLevel::error,
                                  "Failed to copy thumbnail  because of error: " + ec.message(), TREMOLINE_LOG_SITE);
      return false;
    }
    return true;
  }
  // The constructors fill either the image or the path, so here the image is held in memory and no
  // file is decoded.
  const auto picture = image();
  return picture && picture->write(destination, format, compressionQuality);
}

// The message depends on the path alone: errors thrown without one share the same text, and
// which() is what tells them apart.
ThumbnailHelperError::ThumbnailHelperError(Case which, std::string path)
    : KitError(path.empty() ? "Thumbnail error" : "No image file at " + path), case_(which) {}

double ThumbnailHelper::pixels(std::optional<core::ThumbnailsSize> size, bool asMinimum) {
  // As a minimum, no size still refuses pictures under 16 pixels. Otherwise 0 stands for no size,
  // and callers must not use it as a length to scale to.
  if (!size) return asMinimum ? 16 : 0;
  // The size's enum value is the index, so the entries must follow the enum's order with one entry
  // for each size. Index 3 gives 256.
  static const double table[] = {32, 64, 128, 256, 512, 1024, 2048};
  return table[static_cast<int>(*size)];
}

// Neighbouring sizes share a quality, so small and medium both ask for smallSize. Without a size
// the lowest quality named here is enough.
PreviewQuality ThumbnailHelper::previewQuality(std::optional<core::ThumbnailsSize> size) {
  using S = core::ThumbnailsSize;
  if (!size) return PreviewQuality::miniSize;
  switch (*size) {
    case S::tiny:
    case S::mini:
      return PreviewQuality::miniSize;
    case S::small:
    case S::medium:
      return PreviewQuality::smallSize;
    case S::mediumLarge:
    case S::large:
      return PreviewQuality::largeSize;
    case S::huge:
      return PreviewQuality::fullSize;
  }
  return PreviewQuality::miniSize;
}

namespace {
bool isDNG(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  // The cast to unsigned char matters because tolower is undefined for negative values, which a
  // plain char can hold for bytes outside ASCII. A name ending in .DNG matches too.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".dng";
}
}  // namespace

// The size is read first, so a file that is too small is refused before a picture is asked for.
// With a minimum of 64 and a maximum of 256, a 4000 by 3000 file is read as a thumbnail at 256, a
// 200 by 150 one is taken whole, and a 48 by 32 one gives none.
std::optional<VersionThumbnail> ThumbnailHelper::fastThumbnailImage(const std::string& atPath,
                                                                    std::optional<double> maximumSize,
                                                                    std::optional<uint32_t> orientation,
                                                                    double minimumSize) const {
  std::error_code ec;
  if (!fs::exists(atPath, ec)) return std::nullopt;
  try {
    const auto size = core::ImageUtilities::imageSize(atPath);
    // Files the image decoders cannot read may still carry a preview the raw decoder finds.
    if (!size || std::min(size->width, size->height) <= 0) {
      // The maximum is not passed on, because that route has its own limit of 256 pixels.
      return embeddedPreviewThumbnail(atPath, orientation, minimumSize);
    }
    const double longer = std::max(size->width, size->height);
    if (longer < minimumSize) return std::nullopt;
    std::optional<core::CGImage> picture;
    if (maximumSize && longer > *maximumSize) {
      // The flag is true only when no orientation was given. With one given, the file's own turn
      // would be added to the one applied below.
      picture = core::ImageUtilities::thumbnail(atPath, !orientation.has_value(), *maximumSize);
    } else {
      picture = core::ImageUtilities::firstImage(atPath);
    }
    if (!picture) return std::nullopt;
    if (orientation) picture = picture->byFixingOrientation(orientation);
    return VersionThumbnail(*picture, VersionThumbnail::Fidelity::high,
                            isDNG(atPath) ? VersionThumbnail::Origin::of(Kind::dngMasterPreview)
                                          : VersionThumbnail::Origin::preview(PreviewQuality::unknown));
  } catch (const std::exception&) {
    // Decoding errors become none, so callers can go on to their next source.
    return std::nullopt;
  }
}

namespace {
// The JPEG the raw decoder finds embedded in a file, with its long side; none when there is none.
std::optional<std::pair<core::CGImage, double>> decodedEmbeddedJPEG(const std::string& path) {
  auto raw = LibRawHelper::open(path);
  if (!raw) return std::nullopt;
  const auto embedded = raw->thumbnail();
  if (!embedded) return std::nullopt;
  auto data = embedded->imageData();
  // The length test comes first to keep the index reads inside the data. FF D8 are the bytes that
  // open a JPEG, so a preview stored in another form is refused here.
  if (!data || data->size() < 3 || (*data)[0] != 0xFF || (*data)[1] != 0xD8) return std::nullopt;
  auto source = core::ImageSource::fromData(std::move(*data));
  if (!source) return std::nullopt;
  auto picture = source->cgImage(0);
  if (!picture) return std::nullopt;
  return std::make_pair(std::move(*picture), embedded->longDimension());
}
}  // namespace

std::optional<VersionThumbnail> ThumbnailHelper::embeddedPreviewThumbnail(const std::string& atPath,
                                                                          std::optional<uint32_t> orientation,
                                                                          double minimumSize) const {
  std::error_code ec;
  if (!fs::exists(atPath, ec)) return std::nullopt;
  // Other kinds of file stop here, which lets fastThumbnailImageForFile try this route without
  // checking the kind itself.
  if (!isRawFilePath(atPath) && !isTIFFPath(atPath)) return std::nullopt;
  try {
    auto embedded = decodedEmbeddedJPEG(atPath);
    // The minimum is compared with the long side of the embedded image before it is resized: one
    // of 1600 pixels meets a minimum of 1024, and the result is still limited to 256.
    if (!embedded || embedded->second < minimumSize) return std::nullopt;
    const auto rotation =
        core::rotation90FromOrientation(orientation ? std::optional<int64_t>(*orientation) : std::nullopt);
    // Embedded previews are only good for small thumbnails, whatever size was asked for.
    auto picture = embedded->first.resized(core::ResizeMethod::coreGraphics, rotation, 256);
    return VersionThumbnail(std::move(picture), VersionThumbnail::Fidelity::high,
                            VersionThumbnail::Origin::of(Kind::embeddedPreview));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<VersionThumbnail> ThumbnailHelper::fastThumbnailImageForFile(const std::string& atPath,
                                                                           std::optional<double> maximumSize,
                                                                           std::optional<uint32_t> orientation,
                                                                           double minimumSize) const {
  std::error_code ec;
  if (!fs::exists(atPath, ec)) return std::nullopt;
  if (auto t = embeddedPreviewThumbnail(atPath, orientation, minimumSize)) return t;
  return fastThumbnailImage(atPath, maximumSize, orientation, minimumSize);
}

std::optional<VersionThumbnail> ThumbnailHelper::fastThumbnailImage(const core::CGImage& fromImage,
                                                                    std::optional<double> maximumSize,
                                                                    std::optional<uint32_t> orientation,
                                                                    double minimumSize) const {
  // The longer side is measured before the orientation is applied. A quarter turn swaps width and
  // height but leaves the longer side the same, so the limits hold either way.
  const double longer = static_cast<double>(std::max(fromImage.width(), fromImage.height()));
  if (longer < minimumSize) return std::nullopt;
  try {
    core::CGImage picture = fromImage;
    if (maximumSize && longer > *maximumSize) {
      picture = picture.resized(core::ResizeMethod::fastest, std::nullopt, *maximumSize);
    }
    if (orientation) picture = picture.byFixingOrientation(orientation);
    return VersionThumbnail(picture, VersionThumbnail::Fidelity::high,
                            VersionThumbnail::Origin::preview(PreviewQuality::unknown));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

namespace {
std::optional<uint32_t> orientationValue(std::optional<EXIF::EXIFOrientation> orientation) {
  if (!orientation) return std::nullopt;
  // EXIF counts orientations from 1 and the enum from 0: position 0 becomes 1, an image stored
  // upright, and position 5 becomes 6.
  return static_cast<uint32_t>(static_cast<int>(*orientation) + 1);
}
}  // namespace

std::optional<VersionThumbnail> ThumbnailHelper::fastThumbnailImage(const std::optional<VersionPreview>& fromPreview,
                                                                    std::optional<double> maximumSize,
                                                                    double minimumSize) const {
  // Accepting none lets a caller pass the answer of smallestPreview straight in.
  if (!fromPreview) return std::nullopt;
  const auto orientation = orientationValue(fromPreview->orientation());
  if (fromPreview->path()) {
    // A file that is missing, unreadable or too small does not end the search: the preview's own
    // image is tried next.
    if (auto t = fastThumbnailImage(*fromPreview->path(), maximumSize, orientation, minimumSize)) return t;
  }
  if (auto picture = fromPreview->image()) return fastThumbnailImage(*picture, maximumSize, orientation, minimumSize);
  return std::nullopt;
}

VersionThumbnail ThumbnailHelper::fastThumbnailImage(const VersionDefinition& version, CatalogHelper* helper,
                                                     std::optional<core::ThumbnailsSize> minimumSize,
                                                     std::optional<core::ThumbnailsSize> maximumSize) const {
  const double minimum = pixels(minimumSize, true);
  // Stays empty without a maximum. Passing the 0 that pixels gives would make the overloads below
  // shrink the picture to nothing.
  const std::optional<double> maximum = maximumSize ? std::optional<double>(pixels(maximumSize, false)) : std::nullopt;
  if (auto* previews = helper ? dynamic_cast<HasPreviews*>(helper) : nullptr) {
    if (auto preview = previews->smallestPreview(version, previewQuality(minimumSize))) {
      const auto orientation = orientationValue(preview->orientation());
      if (preview->path()) {
        if (auto t = fastThumbnailImage(*preview->path(), maximum, orientation, minimum)) return *t;
      }
      if (preview->data()) {
        if (auto picture = preview->image()) {
          if (auto t = fastThumbnailImage(*picture, maximum, orientation, minimum)) return *t;
        }
      }
      // Once the reader has named a preview, its failure is final: the version's own files below
      // are used only when the reader offers none or has no previews.
      throw ThumbnailHelperError(ThumbnailHelperError::Case::failedToGenerateSize);
    }
  }
  // The first path that is set is the one used. If its file then gives no picture, the remaining
  // paths are not tried and the call throws.
  auto path = version.previewPath();
  if (!path) path = version.thumbnailPath();
  if (!path) path = version.miniThumbnailPath();
  if (!path) throw ThumbnailHelperError(ThumbnailHelperError::Case::cannotAccessPreview);
  if (auto t = fastThumbnailImage(*path, maximum, orientationValue(version.masterOrientation()), minimum)) return *t;
  throw ThumbnailHelperError(ThumbnailHelperError::Case::cannotAccessPreview);
}

}  // namespace tremoline::kit
