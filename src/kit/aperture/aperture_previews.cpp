/*
 * Hands out the JPEG files that an Aperture library keeps beside its database, in two ways. The
 * stream functions query RKVersion directly, look up a thumbnail path per row and return the bytes
 * of those that decode. The functions that take a version run no query themselves: they test the
 * paths that the version object already carries and describe the files found as VersionPreview
 * records. An open database is needed for the stream alone.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "core/db/row.h"
#include "core/imaging/image_source.h"
#include "kit/aperture/aperture_catalog_helper.h"
#include "kit/reader/preview_image_streams.h"
#include "kit/support/file_utilities.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace {

namespace fs = std::filesystem;

// A preview is copied like a master, so only a regular file counts.
bool isFile(const std::optional<std::string>& path) {
  if (!path || path->empty()) return false;
  // With the error code overload a missing file or an unreadable folder answers false instead of
  // throwing, so callers need no try block.
  std::error_code ec;
  return fs::is_regular_file(*path, ec);
}

VersionPreview previewOf(const std::string& uuid, PreviewQuality quality, const std::string& path,
                         std::optional<double> width = std::nullopt, std::optional<double> height = std::nullopt) {
  return VersionPreview(uuid, quality, ImageType::JPG, width, height, path, std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt);
}

// A thumbnail is some tens of kilobytes; anything far larger is no thumbnail of Aperture's.
constexpr std::uintmax_t kMaximumThumbnailBytes = 16u * 1024u * 1024u;

// The text ends inside its WHERE clause, so a further condition can be appended with AND, but it
// has to come before the ORDER BY.
constexpr const char* kFastPreviewQuery =
    "select UUID, masterUuid from RKVersion WHERE isInTrash == 0 AND imageDate IS NOT NULL ";

std::optional<std::vector<std::uint8_t>> thumbnailBytes(const std::string& path) {
  auto bytes = regularFileBytes(path, kMaximumThumbnailBytes);
  if (!bytes) return std::nullopt;
  // Only a picture that decodes is handed out.
  const auto source = core::ImageSource::fromData(*bytes);
  // Asking for picture 0 forces a decode; a file with a readable header and broken pixel data is
  // dropped here.
  if (!source || !source->cgImage(0)) return std::nullopt;
  return bytes;
}

}  // namespace

PreviewImageStream ApertureCatalogHelper::fetchPreviewImages(const std::vector<std::string>& forIds,
                                                             std::size_t limit) {
  // The ids become a set: duplicates collapse and the caller's order is lost, the pictures coming
  // by imageDate. An empty list means no filter, not an empty result.
  return previewImages(std::nullopt, limit, {forIds.begin(), forIds.end()});
}

PreviewImageStream ApertureCatalogHelper::fetchPreviewImages(std::optional<Date> from, std::size_t limit) {
  return previewImages(from, limit, {});
}

PreviewImageStream ApertureCatalogHelper::previewImages(std::optional<Date> from, std::size_t limit,
                                                        const std::set<std::string>& onlyIds) {
  if (!dbQueue()) throw CatalogError::cannotLoad("Catalog is not loaded");
  std::vector<std::vector<std::uint8_t>> images;
  if (limit == 0) return streamOf(std::move(images));
  std::string sql = kFastPreviewQuery;
  core::db::StatementArguments arguments;
  if (from) {
    sql += " AND imageDate >= ? ";
    const auto unix = std::chrono::duration<double>(from->time_since_epoch()).count();
    // The bound is shifted to the scale it is compared on: a Unix time of 978307260 is bound as
    // 60.
    arguments = core::db::StatementArguments{unix - 978307200.0};
  }
  sql += " ORDER BY imageDate ";
  const auto thumbnails = (fs::path(getCatalogURL()) / "Thumbnails").string();
  try {
    dbQueue()->read([&](core::db::Database& db) {
      auto statement = db.prepare(sql);
      statement.bind(arguments);
      // The limit counts pictures kept, not rows read, so rows skipped below do not use it up. It
      // is tested before step(), which spares a read once enough are found.
      while (images.size() < limit && statement.step()) {
        const core::db::Row row = statement.row();
        const auto* uuid = row.value(0).text();
        // A version without its uuid has no thumbnail to look up.
        if (!uuid || uuid->empty()) continue;
        if (!onlyIds.empty()) {
          const auto* master = row.value(1).text();
          // An id may name a version or a master. A master's id lets through all its versions that
          // the query returns, so one id can give several pictures.
          if (!onlyIds.contains(*uuid) && !(master && onlyIds.contains(*master))) continue;
        }
        const auto proxies = imageProxies(*uuid);
        if (!proxies.thumbnail || proxies.thumbnail->empty()) continue;
        // The recorded path is the library's: it never leads out of its "Thumbnails" folder.
        const auto path = platform::VolumeService::resolveInside(thumbnails, *proxies.thumbnail);
        if (!path) continue;
        if (auto bytes = thumbnailBytes(*path)) images.push_back(std::move(*bytes));
      }
    });
  } catch (const std::exception& error) {
    // What was read before the failure is still shown.
    TREMOLINE_KIT_LOG(platform::LogLevel::error,
                      std::string("An Error occur when fetching Catalog Paths: ") + error.what());
  }
  return streamOf(std::move(images));
}

std::optional<VersionPreview> ApertureCatalogHelper::fullSizePreview(const VersionDefinition& forVersion) {
  const auto* version = dynamic_cast<const AperturePhotoVersionDefinition*>(&forVersion);
  if (!version) return std::nullopt;
  const auto path = version->previewPath();
  if (!isFile(path)) return std::nullopt;
  const auto width = version->pixelWidth();
  const auto height = version->pixelHeight();
  return previewOf(version->uuid(), PreviewQuality::fullSize, *path,
                   width ? std::optional<double>(*width) : std::nullopt,
                   height ? std::optional<double>(*height) : std::nullopt);
}

std::optional<std::vector<VersionPreview>> ApertureCatalogHelper::allPreviews(const VersionDefinition& forVersion) {
  const auto* version = dynamic_cast<const AperturePhotoVersionDefinition*>(&forVersion);
  if (!version) return std::nullopt;
  std::vector<VersionPreview> previews;
  const std::pair<std::optional<std::string>, PreviewQuality> files[] = {
      {version->thumbnailPath(), PreviewQuality::smallSize},
      {version->miniThumbnailPath(), PreviewQuality::miniSize},
      {version->previewPath(), PreviewQuality::largeSize}};
  for (const auto& [path, quality] : files) {
    if (isFile(path)) previews.push_back(previewOf(version->uuid(), quality, *path));
  }
  // When the preview file exists it is listed twice: above as largeSize without dimensions, and
  // here as fullSize with the version's pixel size.
  if (auto full = fullSizePreview(forVersion)) previews.push_back(std::move(*full));
  return previews;
}

bool ApertureCatalogHelper::hasPreview(const VersionDefinition& forVersion) {
  const auto* version = dynamic_cast<const AperturePhotoVersionDefinition*>(&forVersion);
  if (!version) return false;
  return isFile(version->previewPath()) || isFile(version->thumbnailPath()) || isFile(version->miniThumbnailPath());
}

}  // namespace tremoline::kit
