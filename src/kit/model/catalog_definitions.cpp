/*
 * Computes the derived properties of master, version and video definitions from their simpler
 * accessors, along with free helpers for rotation, sidecar files and ordering. Missing input
 * mostly comes back as nullopt, null, zero or no rotation instead of an exception. Rotations all
 * pass through quarterTurnsFromDegrees, and white balance readings pass through rawExtension,
 * which decides whether a master can be measured, and measuredCCT, which logs the outcome. Sizes
 * prefer stored values and open the image file only as a last resort.
 */
#include "kit/model/catalog_definitions.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "core/imaging/image_source.h"
#include "kit/metadata/raw/cct.h"
#include "kit/model/model_log.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit {

namespace {

std::string lastPathComponent(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

int rotationDegrees(std::optional<EXIF::EXIFOrientation> orientation) {
  // The dereferenced value selects the overload for a plain orientation, so this does not call
  // itself. A missing orientation counts as 0 degrees.
  return orientation ? rotationDegrees(*orientation) : 0;
}

core::Rotation90 quarterTurns(std::optional<EXIF::EXIFOrientation> orientation) {
  return quarterTurnsFromDegrees(rotationDegrees(orientation));
}

// Only the exact values 90, 180 and 270 turn the image. Angles are not wrapped, so 450 and -90
// give noRotation just as 0 does.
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
  // Written as !(height > 0) so that NaN is refused along with zero and negative heights. 3000 by
  // 2000 gives 1.5.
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

// The kit:: prefix is needed: inside the class the bare name finds this member, which hides the
// free function.
int MasterDefinition::rotationDegrees() const { return kit::rotationDegrees(orientation()); }

core::Rotation90 MasterDefinition::orientationQuarterTurns() const { return quarterTurns(orientation()); }

std::optional<CGSize> MasterDefinition::pixelSize() const {
  auto w = pixelWidth();
  auto h = pixelHeight();
  if (!w || !h) return std::nullopt;
  return CGSize{*w, *h};
}

// Takes the first sidecar that can be read, in the order of xmpSidecarPaths, not the newer of the
// two. For "a.nef" the date of "a.xmp" wins even if "a.nef.xmp" was changed later.
std::optional<Date> MasterDefinition::xmpSidecarModificationDate() const {
  auto path = masterPath();
  if (!path) return std::nullopt;
  for (const auto& sidecar : xmpSidecarPaths(*path)) {
    if (auto date = fileModificationDate(sidecar)) return date;
  }
  return std::nullopt;
}

// Dimensions are rounded to the nearest whole number, halves away from zero, so 4000.5 by 3000
// reads "(4001 x 3000px)". If either one is missing, both are shown as question marks.
std::string MasterDefinition::sizeDescription() const {
  auto format = rawValue(fileFormat());
  auto w = fileWidth();
  auto h = fileHeight();
  if (!w || !h) return format + " (? x ? px)";
  return format + " (" + std::to_string(static_cast<long long>(std::llround(*w))) + " x " +
         std::to_string(static_cast<long long>(std::llround(*h))) + "px)";
}

namespace {

// The lower-cased extension of a raw master's path, with its dot; none for a master without a
// measurable white balance (no path, not raw, HEIC or HEIF).
std::optional<std::string> rawExtension(const MasterDefinition& master, const std::optional<std::string>& path) {
  if (!path || !master.isTrulyRaw()) return std::nullopt;
  std::string extension = std::filesystem::path(*path).extension().string();
  for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".heic" || extension == ".heif") return std::nullopt;
  // An empty extension is still a value, so a raw master whose file name has none counts as
  // measurable.
  return extension;
}

// Raw formats LibRaw reads from the file alone (the same from its bytes as from its path); others may
// take a companion file beside it, which only a reading by path finds.
bool isSelfContainedRaw(const std::string& extension) {
  // Entries must be lower-case and start with the dot, because they are compared as they stand
  // with the result of rawExtension.
  static constexpr std::string_view kSelfContained[] = {".arw", ".cr2", ".cr3", ".dng", ".nef", ".nrw",
                                                        ".orf", ".pef", ".raf", ".rw2", ".srw"};
  return std::find(std::begin(kSelfContained), std::end(kSelfContained), extension) != std::end(kSelfContained);
}

// Both ways of reading, by path and from bytes, end here, so a failure is logged alike and becomes
// a null pointer.
std::shared_ptr<const CCT> measuredCCT(const std::optional<CCT>& cct, const std::string& name) {
  if (!cct) {
    TREMOLINE_MODEL_LOG(platform::LogLevel::error, "Computed CCT from RAW for " + name + " failed!");
    return nullptr;
  }
  TREMOLINE_MODEL_LOG(platform::LogLevel::debug, "Computed CCT from RAW for " + name);
  return std::make_shared<const CCT>(*cct);
}

}  // namespace

std::shared_ptr<const CCT> MasterDefinition::computeCCT() const {
  auto path = masterPath();
  if (!rawExtension(*this, path)) return nullptr;
  return rawFileCCT(*path);
}

// Applies the same test as computeCCT(), so true means that a reading will be tried, not that it
// will succeed.
bool MasterDefinition::measuresCCT() const { return rawExtension(*this, masterPath()).has_value(); }

std::shared_ptr<const CCT> MasterDefinition::rawFileCCT(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  std::error_code ec;
  // The error_code overload does not throw; a path whose state cannot be determined is treated
  // like a missing file. That is logged as information, apart from the error for a file that is
  // there but cannot be measured.
  if (!std::filesystem::exists(path, ec)) {
    TREMOLINE_MODEL_LOG(platform::LogLevel::info, "Skipping CCT for missing RAW file: " + name);
    return nullptr;
  }
  return measuredCCT(CCT::fromRawFile(path), name);
}

// Uses bytes the caller has already loaded, which must be the content of the file at masterPath().
// A ".nef" is measured from them directly. For an extension outside the self-contained list the
// bytes are ignored and the file is read by its path, so that a companion file can be found.
std::shared_ptr<const CCT> MasterDefinition::computeCCT(const std::vector<std::uint8_t>& fileBytes) const {
  auto path = masterPath();
  const auto extension = rawExtension(*this, path);
  if (!extension) return nullptr;
  if (!isSelfContainedRaw(*extension)) return computeCCT();
  return measuredCCT(CCT::fromRawData(fileBytes, *path), std::filesystem::path(*path).filename().string());
}

// Sources are tried from cheapest to dearest: the stored size, then the properties of a master
// that also implements HasMasterFileProperties, then the image file itself. Each step falls
// through when it lacks a size, so properties without one still lead to the file.
std::optional<CGSize> MasterDefinition::resolvedPixelSize() const {
  if (auto size = pixelSize()) return size;
  if (const auto* reading = dynamic_cast<const HasMasterFileProperties*>(this)) {
    if (auto properties = reading->masterIOProperties()) {
      if (auto size = properties->imageSize()) return size;
    }
  }
  auto path = masterPath();
  if (!path) return std::nullopt;
  auto source = core::ImageSource::fromURL(*path);
  if (!source) return std::nullopt;
  auto properties = source->properties(0);
  return properties ? properties->imageSize() : std::nullopt;
}

std::optional<CGFloat> MasterDefinition::resolvedPixelWidth() const {
  // A stored width is used even when the height is missing, although pixelSize() needs both. With
  // only a width of 6000 stored, this returns 6000 while resolvedPixelHeight() goes on to the
  // other sources.
  if (auto width = pixelWidth()) return width;
  auto size = resolvedPixelSize();
  return size ? std::optional<CGFloat>(size->width) : std::nullopt;
}

std::optional<CGFloat> MasterDefinition::resolvedPixelHeight() const {
  if (auto height = pixelHeight()) return height;
  auto size = resolvedPixelSize();
  return size ? std::optional<CGFloat>(size->height) : std::nullopt;
}

std::optional<std::array<double, 4>> MasterDefinition::whiteBalanceMultipliers() const {
  auto path = masterPath();
  auto temperature = cct();
  if (!path || !temperature) return std::nullopt;
  auto values = CCT::multipliers(*path, temperature->temperature(), temperature->tint());
  // Exactly three values are required, since they are indexed below; the fourth is fixed at 1.0.
  // Values of 2.0, 1.0 and 1.5 become {2.0, 1.0, 1.5, 1.0}.
  if (!values || values->size() != 3) return std::nullopt;
  return std::array<double, 4>{(*values)[0], (*values)[1], (*values)[2], 1.0};
}

// Returns the first candidate whose larger side reaches the minimum, going from mini thumbnail to
// thumbnail to preview. Class 3 asks for 256 pixels: a 160 by 120 mini thumbnail is passed over
// and a 320 by 240 thumbnail is returned. If none is large enough the result is nullopt, not the
// largest one found. Classes outside 0 to 5 are clamped, so 9 asks for 1024.
std::optional<MasterDefinition::Thumbnail> MasterDefinition::bestThumbnail(int minimumSizeClass) const {
  static constexpr int kMinimumSizes[] = {32, 64, 128, 256, 512, 1024};
  int minimum = kMinimumSizes[std::clamp(minimumSizeClass, 0, 5)];
  for (const auto& candidate : {miniThumbnailPath(), thumbnailPath(), previewPath()}) {
    if (!candidate) continue;
    std::string extension = std::filesystem::path(*candidate).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Raw files other than DNG are passed over before any file access.
    if (extension != "dng" && isRawFileExtension(extension)) continue;
    std::error_code ec;
    if (!std::filesystem::exists(*candidate, ec)) continue;
    auto source = core::ImageSource::fromURL(*candidate);
    if (!source) continue;
    auto properties = source->properties(0);
    // An unknown size counts as 0, which is below even the smallest minimum, so such an image is
    // not chosen.
    double width = properties ? properties->pixelWidth().value_or(0) : 0;
    double height = properties ? properties->pixelHeight().value_or(0) : 0;
    double larger = std::max(width, height);
    if (larger >= minimum) {
      std::string name = std::filesystem::path(*candidate).filename().string();
      TREMOLINE_MODEL_LOG(platform::LogLevel::debug, "bestThumbnail for a minimum size:" + std::to_string(minimum) +
                                                         " returned " + name +
                                                         " of size:" + std::to_string(static_cast<int>(larger)));
      // The opened source is moved into the result, so the caller can decode from it without
      // opening the file again.
      return Thumbnail{*candidate, std::make_shared<const core::ImageSource>(std::move(*source))};
    }
  }
  return std::nullopt;
}

core::Rotation90 VersionDefinition::rotationQuarterTurns() const { return quarterTurnsFromDegrees(rotation()); }

std::optional<int> VersionDefinition::masterRotationDegrees() const {
  auto orientation = masterOrientation();
  // A missing orientation stays nullopt here, whereas the free function would turn it into 0 and
  // make it look like an upright image.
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
  // Unknown, infinite and NaN durations all become 0, so callers can do arithmetic with the
  // result. A negative duration is passed through.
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
  // Reached only by a value outside the enumerators, which is treated as unset.
  return "__UNSET__";
}

std::optional<std::vector<std::shared_ptr<Organizable>>> Organizable::pathComponents(
    const OrganizablePathResolver* resolver, bool includingSelf) const {
  // Without a resolver the result is an empty list, not nullopt, so testing for a value does not
  // reveal that the path could not be looked up.
  if (resolver == nullptr) return std::vector<std::shared_ptr<Organizable>>{};
  return resolver->path(uuid(), includingSelf);
}

// Returns indexes into `items`, each parent before its children and siblings by order number. The
// null entries are left out and every other index appears once. For A, then B and C as children of
// A with order numbers 2 and 1, the result is 0, 2, 1.
std::vector<std::size_t> sourceSiblingOrder(const std::vector<std::shared_ptr<const Organizable>>& items) {
  // emplace keeps the first entry for a repeated uuid, so children naming that uuid are attached
  // to its first holder.
  std::unordered_map<std::string, std::size_t> position;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i]) position.emplace(items[i]->uuid(), i);
  // Children by their parent's position; those whose parent is not listed stand at the top.
  std::vector<std::vector<std::size_t>> children(items.size() + 1);
  // No item has the index items.size(), so the extra last list can hold the top level.
  const std::size_t top = items.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i]) continue;
    const auto parent = items[i]->parentUuid();
    const auto found = parent ? position.find(*parent) : position.end();
    // An item naming itself as parent also goes to the top; as its own child it could not be
    // reached from there.
    children[found == position.end() || found->second == i ? top : found->second].push_back(i);
  }
  for (auto& list : children)
    std::stable_sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) {
      const auto first = items[a]->orderNumber(), second = items[b]->orderNumber();
      // Numbered items come before unnumbered ones. Two without a number compare as equal, and the
      // stable sort leaves them in input order: none, 5, 1 becomes 1, 5, none.
      return first && (!second || *first < *second);
    });
  std::vector<std::size_t> order;
  std::vector<bool> placed(items.size(), false);
  // Used as a stack and therefore filled in reverse, so that the first sibling is popped first.
  std::vector<std::size_t> pending(children[top].rbegin(), children[top].rend());
  while (!pending.empty()) {
    const auto at = pending.back();
    pending.pop_back();
    if (placed[at]) continue;
    placed[at] = true;
    order.push_back(at);
    // Children land above the remaining siblings, so a whole subtree is listed before the next
    // sibling.
    pending.insert(pending.end(), children[at].rbegin(), children[at].rend());
  }
  // Items whose parents form a loop, such as A under B and B under A, cannot be reached from the
  // top. They are appended in input order so that none is lost.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!placed[i] && items[i]) order.push_back(i);
  return order;
}

// Builds both usual sidecar names without checking that they exist: "/p/a.nef" gives "/p/a.xmp"
// and "/p/a.nef.xmp". The order matters to xmpSidecarModificationDate, which takes the first hit.
// An empty path or one ending in a slash gives no names.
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
  // Any failure of stat, be it a missing file or a folder that may not be searched, reads as no
  // date. Symbolic links are followed, so the date is that of the target.
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  auto since = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
  // The cast drops whatever part of the nanoseconds is finer than Date can hold.
  return Date(std::chrono::duration_cast<Date::duration>(since));
}

}  // namespace tremoline::kit
