/*
 * Collects small JPEG previews straight from the preview files, using the catalog only to find
 * them. Each row's file id and digest give the path of a pyramid file, whose shortest JPEG stream
 * is copied out and kept if it decodes. Rows that fail at any of these steps are passed over
 * without an error. An exception while reading is logged, and the images gathered before it are
 * still returned.
 */
#include "kit/lightroom/previews/lightroom_fast_preview.h"

#include <ctime>
#include <filesystem>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "core/imaging/image_source.h"
#include "core/imaging/jpeg_stream_scanner.h"
#include "core/util/date_formatter.h"
#include "kit/lightroom/lightroom_codes.h"
#include "kit/lightroom/previews/mapped_file.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
using core::db::Database;
using core::db::Row;
using platform::LogLevel;

namespace {

// The columns are read by position below: file id, digest, image id. The inner joins drop images
// without a library file or develop settings, and an image with several settings rows appears once
// for each.
constexpr const char* kBaseQuery =
    "select\n    file.id_global,devset.digest,img.id_global\nfrom Adobe_images img\n"
    "inner join AgLibraryFile file on img.rootFile = file.id_local\n"
    "inner join Adobe_imageDevelopSettings devset on img.id_local = devset.image";

// "yyyy-MM-dd'T'HH:mm:ss" in the current zone: capture times are local wall-clock texts.
std::string localDateText(std::chrono::system_clock::time_point date) {
  const std::time_t seconds = core::shownSecond(date);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  // Fields of fixed width from year down to second make text order equal time order, as in
  // "2024-05-03T09:07:05", which the capture time comparison in the query relies on.
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
  return buffer;
}

std::optional<std::vector<std::uint8_t>> smallestStream(const std::string& path) {
  const lightroom_detail::MappedFile file(path);
  if (!file.readable()) return std::nullopt;
  const auto streams = core::jpegStreamRanges(file.bytes());
  if (streams.empty()) return std::nullopt;
  // Shortest first; ties keep their order in the file.
  auto smallest = streams.front();
  for (const auto& range : streams) {
    // The strict comparison keeps the earlier of equals: with lengths 900, 400 and 400 the second
    // stream is taken.
    if (range.size() < smallest.size()) smallest = range;
  }
  // The bytes are copied out because the mapped file goes away when this function returns.
  return file.copy(smallest);
}

}  // namespace

std::vector<std::vector<std::uint8_t>> fastCatalogPreviewImages(
    core::db::DatabaseReader& catalog, const std::string& previewsFolderPath,
    std::optional<std::chrono::system_clock::time_point> from, std::size_t limit,
    const std::optional<std::set<std::string>>& restrictTo, CancellationToken cancellation) {
  std::string sql = kBaseQuery;
  core::db::StatementArguments arguments;
  if (from) {
    // The bound is inclusive, and a stored time with a fraction, such as "09:07:05.12", sorts
    // after "09:07:05" and so passes. Images with a null capture time match only when no start
    // date is given.
    sql += " WHERE img.captureTime >= ? ";
    arguments = core::db::StatementArguments{localDateText(*from)};
  }
  sql += " ORDER BY img.captureTime ";
  std::vector<std::vector<std::uint8_t>> images;
  try {
    catalog.read([&](Database& db) {
      auto statement = db.prepare(sql);
      statement.bind(arguments);
      // The limit is applied while stepping, so only as many pyramid files are read as it needs.
      while (statement.step()) {
        // The limit counts images kept, not rows stepped, so skipped rows do not use it up.
        // Testing it before any work makes a limit of 0 return nothing.
        if (images.size() >= limit || (cancellation && cancellation->isCancelled())) break;
        const Row row = statement.row();
        const auto& fileId = row.value(0);
        const auto& digest = row.value(1);
        if (!fileId.text() || !digest.text() || fileId.text()->empty()) continue;
        if (restrictTo) {
          // The restriction is matched against the image's own id, not the file's id that leads to
          // the preview.
          const auto* photo = row.value(2).text();
          if (!photo || !restrictTo->count(*photo)) continue;
        }
        const auto relative = pyramidPreviewRelativePath(*fileId.text(), *digest.text());
        if (!relative) continue;
        auto stream = smallestStream((fs::path(previewsFolderPath) / *relative).string());
        if (!stream) continue;
        auto source = core::ImageSource::fromData(*stream);
        // The first image is decoded only as a test; what is kept is the original JPEG data, moved
        // out once the test has passed.
        if (!source || !source->cgImage(0)) continue;
        images.push_back(std::move(*stream));
      }
    });
    TREMOLINE_KIT_LOG(LogLevel::debug, std::string("End of fetching images (isCancelled: ") +
                                           (cancellation && cancellation->isCancelled() ? "true" : "false") + ")");
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error, "An Error occur when fetching Catalog Paths: " + std::string(error.what()));
  }
  return images;
}

}  // namespace tremoline::kit
