// The image row of a master or video: the part of it that needs no database.

#include <cmath>
#include <filesystem>

#include "core/imaging/cg_image.h"
#include "core/util/number_date_helpers.h"
#include "kit/captureone/captureone_constants.h"
#include "kit/captureone/captureone_records.h"
#include "kit/captureone/creator/captureone_task_context.h"
#include "kit/captureone/tasks/captureone_database_task.h"
#include "kit/metadata/exif.h"
#include "kit/metadata/meta_container.h"
#include "kit/reader/catalog_helper.h"

namespace tremoline::kit {

using namespace captureone_detail;
namespace fs = std::filesystem;

namespace captureone_tasks {

namespace {

std::optional<std::int64_t> imageClassification(ImageType type) {
  switch (type) {
    case ImageType::DNG:
    case ImageType::RAW:
      return 17;
    case ImageType::JPG:
      return 19;
    default:
      return std::nullopt;
  }
}

template <class Code>
std::optional<std::int64_t> exifCode(const std::optional<Code>& code) {
  if (!code) return std::nullopt;
  return static_cast<std::int64_t>(*code);
}

std::optional<std::string> altitudeText(const std::optional<double>& altitude) {
  if (!altitude) return std::nullopt;
  return core::formatted(*altitude, 3);
}

}  // namespace

namespace {

// The capture time of a master: the latest of its versions' times, else its own.
std::optional<Date> imageCaptureDate(const PhotoDefinition& definition, CatalogHelper* reader) {
  const auto* master = dynamic_cast<const MasterDefinition*>(&definition);
  const auto* video = dynamic_cast<const VideoMasterDefinition*>(&definition);
  std::optional<Date> captureDate = master ? master->captureDate() : video ? video->captureDate() : std::nullopt;
  if (master) {
    if (auto* versions = dynamic_cast<HasVersions*>(reader)) {
      if (const auto list = versions->versions(*master)) {
        std::optional<Date> latest;
        for (const auto& version : *list) {
          if (!version) continue;
          const auto date = version->captureDate();
          if (date && (!latest || *date > *latest)) latest = date;
        }
        if (latest) captureDate = latest;
      }
    }
  }
  return captureDate;
}

}  // namespace

ZIMAGE imageRowAhead(const PhotoDefinition& definition, const std::string& fileName,
                     const std::shared_ptr<MetaContainer>& container, CatalogHelper* reader) {
  const auto* master = dynamic_cast<const MasterDefinition*>(&definition);
  const auto* video = dynamic_cast<const VideoMasterDefinition*>(&definition);
  const std::optional<Date> captureDate = imageCaptureDate(definition, reader);
  std::optional<EXIF> exif;
  if (container) exif = container->exif;

  ZIMAGE row;
  row.Z_ENT = entity::image;
  if (const auto metadata = definition.metadata()) row.ZAUTHOR = metadata->creator();
  row.ZIMAGEUUID = definition.uuid();
  row.ZINDEX = 0;
  row.ZDISPLAYNAME = fs::path(fileName).stem().string();
  row.ZISINSIDECATALOG = false;
  row.ZIMAGEFILENAME = fileName;
  row.ZISTRASHED = false;
  if (!master && !video) return row;
  const auto width = master ? master->fileWidth() : video->fileWidth();
  const auto height = master ? master->fileHeight() : video->fileHeight();
  // Beyond any image a size is a damaged row's, and a cast of it no number at all.
  const auto pixels = [](std::optional<CGFloat> size) -> std::int64_t {
    return size && std::fabs(*size) <= core::CGImage::kMaxDimension ? static_cast<std::int64_t>(*size) : 0;
  };
  row.ZWIDTH = pixels(width);
  row.ZHEIGHT = pixels(height);
  const auto size = master ? master->fileSize() : video->fileSize();
  row.ZFILE_SIZE = static_cast<std::int64_t>(size.value_or(0));
  if (master) {
    row.ZIMAGECLASSIFICATION = imageClassification(master->fileFormat());
    row.ZEXP_FORMAT = std::string(captureOneFormatName(master->fileFormat()));
    row.ZEXP_COLORSPACE = master->isTrulyRaw() ? std::string("--") : master->colorSpaceName().value_or("--");
  } else {
    row.ZIMAGECLASSIFICATION = 6;
    row.ZEXP_FORMAT = "MOVIE";
  }
  if (captureDate) row.ZEXP_DATE = C1DateHelper::c1Time(*captureDate);
  double pixelSize = 1.0;
  if (exif) {
    row.ZEXP_FOCALLENGTH = exif->photo.focalLength;
    row.ZEXP_APERTURE = exif->exposure.aperture;
    row.ZEXP_SHUTTERSPEED = exif->exposure.exposureTime;
    row.ZISO = exif->exposure.ISO;
    if (exif->exposure.exposureBiasValue)
      row.ZEXP_EXPOSURECOMPENSATION = EXIF::rationalText(*exif->exposure.exposureBiasValue);
    row.ZCAMERA_SOFTWARE = exif->photo.software;
    row.ZCAMERA_SERIAL = exif->photo.serialNumber;
    row.ZCAMERA_MODEL = exif->photo.model;
    row.ZCAMERA_MAKE = exif->photo.make;
    row.ZCAMERA_LENS = exif->photo.lens;
    row.ZEXP_FLASHMODE = exif->flash.flashCode();
    row.ZEXP_EXPOSUREPROG = exifCode(exif->exposure.exposureProgram);
    row.ZEXP_WHITEBALANCE = exifCode(exif->exposure.whiteBalance);
    row.ZEXP_METERINGMODE = exifCode(exif->exposure.meteringMode);
    row.ZEXP_EXPOSUREMODE = exifCode(exif->exposure.exposureMode);
    row.ZGPSALTITUDE = altitudeText(exif->gps.altitude);
    row.ZGPSLATITUDE = exif->gps.latitudeText();
    row.ZGPSLONGITUDE = exif->gps.longitudeText();
    if (exif->image.pixelWidth && *exif->image.pixelWidth > 0)
      pixelSize = 36000.0 / static_cast<double>(*exif->image.pixelWidth);
  }
  row.ZPIXELWIDTH = pixelSize;
  row.ZPIXELHEIGHT = pixelSize;
  return row;
}

}  // namespace captureone_tasks
}  // namespace tremoline::kit
