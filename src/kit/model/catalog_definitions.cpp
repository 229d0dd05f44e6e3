#include "kit/model/catalog_definitions.h"

#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include "platform/resources/string_table.h"

namespace tremoline::kit {

namespace {

std::string lastPathComponent(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

std::string PhotoMetadata::description() const { return title().value_or(""); }

std::string PhotoMetadata::starRatingText() const {
  auto rating = starRating();
  if (!rating) return platform::localized("Unrated", "Unrated status for the starRating property");
  std::string text;
  for (int i = 0; i < *rating; ++i) text += "\u272A";
  return text;
}

int rotationDegrees(std::optional<EXIF::EXIFOrientation> orientation) {
  if (!orientation) return 0;
  switch (*orientation) {
    case EXIF::EXIFOrientation::TopLeft:
    case EXIF::EXIFOrientation::TopRight:
      return 0;
    case EXIF::EXIFOrientation::BottomRight:
    case EXIF::EXIFOrientation::BottomLeft:
      return 180;
    case EXIF::EXIFOrientation::LeftTop:
    case EXIF::EXIFOrientation::RightTop:
      return 90;
    case EXIF::EXIFOrientation::RightBottom:
    case EXIF::EXIFOrientation::LeftBottom:
      return 270;
  }
  return 0;
}

core::Rotation90 quarterTurns(std::optional<EXIF::EXIFOrientation> orientation) {
  return quarterTurnsFromDegrees(rotationDegrees(orientation));
}

core::Rotation90 quarterTurnsFromDegrees(std::optional<int> degrees) {
  if (!degrees) return core::Rotation90::noRotation;
  switch (*degrees) {
    case 90:
      return core::Rotation90::rotation90;
    case 180:
      return core::Rotation90::rotation180;
    case 270:
      return core::Rotation90::rotation270;
    default:
      return core::Rotation90::noRotation;
  }
}

std::optional<CGFloat> aspectRatio(std::optional<CGFloat> width, std::optional<CGFloat> height) {
  if (!width || !height || !(*height > 0)) return std::nullopt;
  return *width / *height;
}

std::string MasterDefinition::fileNameOrName() const {
  if (auto name = fileName()) return *name;
  return "Master(uuid:" + uuid();
}

std::optional<std::string> MasterDefinition::displayName() const {
  if (auto original = originalFileName()) return original;
  return fileName();
}

std::optional<std::string> MasterDefinition::masterFileName() const {
  auto path = masterPath();
  if (!path) return std::nullopt;
  return lastPathComponent(*path);
}

int MasterDefinition::rotationDegrees() const { return kit::rotationDegrees(orientation()); }

core::Rotation90 MasterDefinition::orientationQuarterTurns() const { return quarterTurns(orientation()); }

std::optional<CGSize> MasterDefinition::pixelSize() const {
  auto w = pixelWidth();
  auto h = pixelHeight();
  if (!w || !h) return std::nullopt;
  return CGSize{*w, *h};
}

std::optional<Date> MasterDefinition::xmpSidecarModificationDate() const {
  auto path = masterPath();
  if (!path) return std::nullopt;
  for (const auto& sidecar : xmpSidecarPaths(*path)) {
    if (auto date = fileModificationDate(sidecar)) return date;
  }
  return std::nullopt;
}

core::Rotation90 VersionDefinition::rotationQuarterTurns() const { return quarterTurnsFromDegrees(rotation()); }

std::optional<int> VersionDefinition::masterRotationDegrees() const {
  auto orientation = masterOrientation();
  if (!orientation) return std::nullopt;
  return kit::rotationDegrees(orientation);
}

std::optional<CGSize> VersionDefinition::pixelSize() const {
  auto w = pixelWidth();
  auto h = pixelHeight();
  if (!w || !h) return std::nullopt;
  return CGSize{*w, *h};
}

std::optional<CGFloat> VersionDefinition::maxPixelDimension() const {
  auto w = pixelWidth();
  auto h = pixelHeight();
  if (!w || !h) return std::nullopt;
  return std::max(*w, *h);
}

std::optional<CGSize> VersionDefinition::masterFileSize() const {
  auto w = masterFileWidth();
  auto h = masterFileHeight();
  if (!w || !h) return std::nullopt;
  return CGSize{*w, *h};
}

std::optional<CGSize> VersionDefinition::masterPixelSize() const {
  auto w = masterPixelWidth();
  auto h = masterPixelHeight();
  if (!w || !h) return std::nullopt;
  return CGSize{*w, *h};
}

std::optional<std::string> VideoMasterDefinition::displayName() const {
  if (auto original = originalFileName()) return original;
  return fileName();
}

core::Rotation90 VideoMasterDefinition::rotationQuarterTurns() const { return quarterTurnsFromDegrees(rotation()); }

double VideoMasterDefinition::finiteDuration() const {
  auto value = duration();
  if (!value || !std::isfinite(*value)) return 0;
  return *value;
}

core::Rotation90 VideoVersionDefinition::rotationQuarterTurns() const { return quarterTurnsFromDegrees(rotation()); }

std::string rootUuid(OrganizableRootType type) {
  switch (type) {
    case OrganizableRootType::unset:
      return "__UNSET__";
    case OrganizableRootType::albums:
      return "__ALBUMS__";
    case OrganizableRootType::projects:
      return "__PROJECTS__";
  }
  return "__UNSET__";
}

std::optional<std::vector<std::shared_ptr<Organizable>>> Organizable::pathComponents(
    const OrganizablePathResolver* resolver, bool includingSelf) const {
  if (resolver == nullptr) return std::vector<std::shared_ptr<Organizable>>{};
  return resolver->path(uuid(), includingSelf);
}

std::vector<std::string> xmpSidecarPaths(const std::string& path) {
  if (path.empty()) return {};
  std::filesystem::path p(path);
  if (!p.has_filename()) return {};
  std::filesystem::path replaced = p;
  replaced.replace_extension("xmp");
  return {replaced.string(), path + ".xmp"};
}

std::optional<Date> fileModificationDate(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  auto since = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
  return Date(std::chrono::duration_cast<Date::duration>(since));
}

}  // namespace tremoline::kit
