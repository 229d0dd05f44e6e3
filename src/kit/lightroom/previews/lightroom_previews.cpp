/*
 * Finds a photo's JPEG previews by pairing rows of the previews index with the JPEG streams of its
 * pyramid file. `LightroomPyramidLevel::fetch` reads the rows by ascending size, `chooseLevels`
 * maps them to qualities, and a row's `level` gives the stream to copy out of the mapped file.
 * When the index cannot be opened, streams are picked by their position alone and carry no pixel
 * size. A full-size DNG of an unaltered version takes precedence over the pyramid's own full
 * level. Failures while reading end as missing previews and do not reach the caller as exceptions.
 */
#include "kit/lightroom/previews/lightroom_previews.h"

#include <cmath>
#include <filesystem>
#include <span>

#include "core/db/database.h"
#include "core/db/database_pool.h"
#include "core/imaging/jpeg_stream_scanner.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/lightroom/lightroom_definitions.h"
#include "kit/lightroom/previews/mapped_file.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
using core::db::Database;
using core::db::Row;
using platform::LogLevel;

using lightroom_detail::MappedFile;

namespace {

// A size exists only when both sides are known; one missing side gives none instead of a zero.
std::optional<core::CGSize> sizeOf(std::optional<double> width, std::optional<double> height) {
  if (!width || !height) return std::nullopt;
  return core::CGSize{*width, *height};
}

// False for a missing path as well as for a missing file, a folder or a file system error; the
// `error_code` overload keeps such errors from being thrown.
bool fileExists(const std::optional<std::string>& path) {
  std::error_code error;
  return path && fs::is_regular_file(*path, error);
}

// The unedited version's full-size rendition (a smart-preview DNG), upright.
std::optional<VersionPreview> fullSizeFilePreview(const LightroomVersionDefinition& version) {
  const auto stack = version.adjustments();
  // A version without an adjustment stack counts as unaltered. Rotation alone rules the file out
  // too, because the preview below is handed over with 0 degrees.
  const bool altered = stack && (stack->hasNonDefaultAdjustments() || stack->isRotated());
  if (altered || !fileExists(version.fullSizePreviewPath())) return std::nullopt;
  return VersionPreview::withDegrees(version.uuid(), PreviewQuality::fullSize, ImageType::DNG,
                                     version.masterPixelSize(), version.fullSizePreviewPath(), std::nullopt,
                                     std::nullopt, 0, std::nullopt);
}

// The JPEG bytes are passed on as stored, with the version's rotation beside them; no pixels are
// turned here. `data` is moved into the preview, so it must already be a copy that outlives the
// file mapping.
VersionPreview streamPreview(const LightroomVersionDefinition& version, PreviewQuality quality,
                             std::optional<core::CGSize> size, std::vector<std::uint8_t> data) {
  return VersionPreview::withDegrees(version.uuid(), quality, ImageType::JPG, size, std::nullopt, std::move(data),
                                     PreviewDataType::jpegData, version.rotation(), std::nullopt);
}

// The level picked for each quality; an empty member means that no level is large enough, or for
// `full` that none matches the photo's own size.
struct ChosenLevels {
  std::optional<LightroomPyramidLevel> mini, small, large, full;
};

// Needs `levels` in ascending order, since the first level reaching a threshold wins and `back()`
// must be the largest. Levels of 160, 320, 640, 1280 and 2560 give mini 320, small 640 and large
// 1280; `full` becomes 2560 only for a photo whose long side is exactly 2560. One level can serve
// several qualities: with just 200 and 1500, mini, small and large are all 1500.
ChosenLevels chooseLevels(const std::vector<LightroomPyramidLevel>& levels, std::optional<double> pixelLongDimension) {
  ChosenLevels chosen;
  for (const auto& level : levels) {
    if (!chosen.mini && level.longDimension >= 240) chosen.mini = level;
    if (!chosen.small && level.longDimension >= 640) chosen.small = level;
    if (!chosen.large && level.longDimension >= 1280) chosen.large = level;
  }
  // NaN compares unequal, as it should.
  if (!levels.empty() && pixelLongDimension && *pixelLongDimension == levels.back().longDimension) {
    chosen.full = levels.back();
  }
  return chosen;
}

// The longer side in pixels, to be compared with a level's `longDimension`. Without both sides
// there is none, and then no level is accepted as the full one.
std::optional<double> pixelLongDimension(const VersionDefinition& version) {
  const auto width = version.pixelWidth(), height = version.pixelHeight();
  if (!width || !height) return std::nullopt;
  return std::max(*width, *height);
}

}  // namespace

// The positions follow the column list of the SELECT in `fetch`; change both together.
LightroomPyramidLevel LightroomPyramidLevel::decode(const Row& row) {
  return {row.require<std::string>(0), row.require<std::string>(1), row.require<std::int64_t>(2),
          row.require<double>(3),      row.require<double>(4),      row.require<double>(5)};
}

// In SQL `uuid = NULL` matches no row, so a missing uuid needs its own IS NULL clause. That clause
// has no placeholder, which is why the argument list below shrinks from two values to one. Callers
// rely on the ascending order, both for `chooseLevels` and for taking `levels.back()` as the
// largest.
std::vector<LightroomPyramidLevel> LightroomPyramidLevel::fetch(Database& db, const std::optional<std::string>& uuid,
                                                                const std::string& digest) {
  const std::string sql = std::string("SELECT uuid, digest, level, longDimension, width, height FROM PyramidLevel ") +
                          (uuid ? "WHERE uuid = ? " : "WHERE uuid IS NULL ") +
                          "AND digest = ? ORDER BY longDimension ASC";
  std::vector<LightroomPyramidLevel> levels;
  core::db::StatementArguments arguments =
      uuid ? core::db::StatementArguments{*uuid, digest} : core::db::StatementArguments{digest};
  db.forEachRow(sql, arguments, [&](const Row& row) { levels.push_back(decode(row)); });
  return levels;
}

LightroomPreviewFolders::LightroomPreviewFolders(std::string catalogPath) : catalogPath_(std::move(catalogPath)) {}

std::string LightroomPreviewFolders::previewsFolderPath() const {
  // `stem()` drops only the last extension: "/p/Trip.v2.lrcat" leads to "/p/Trip.v2
  // Previews.lrdata".
  const fs::path catalog(catalogPath_);
  return (catalog.parent_path() / (catalog.stem().string() + " Previews.lrdata")).string();
}

std::string LightroomPreviewFolders::smartPreviewsFolderPath() const {
  const fs::path catalog(catalogPath_);
  return (catalog.parent_path() / (catalog.stem().string() + " Smart Previews.lrdata")).string();
}

// Returns null when the file is absent, cannot be opened or is no database. `allPreviews` and
// `fullSizePreview` take null as the sign to work without the index.
std::unique_ptr<core::db::DatabasePool> LightroomPreviewFolders::openPreviewsDatabase(bool readOnly) const {
  const auto path = (fs::path(previewsFolderPath()) / "previews.db").string();
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return nullptr;
  core::db::Configuration configuration;
  configuration.openMode = readOnly ? core::db::OpenMode::readOnly : core::db::OpenMode::readWrite;
  configuration.foreignKeysEnabled = false;
  // Read in place without locks: a connection that took the log in would write its shared memory,
  // which stays beside the index, so a log beside it is not read (previews are a cache Lightroom
  // makes again).
  configuration.immutable = readOnly;
  configuration.label = "Lightroom - " + fs::path(catalogPath_).filename().string() + " - Previews";
  // Decided once, when the pool is made: raising the log level later does not start tracing on a
  // pool that is already open.
  if (KespCatalogKitModule::logger()->wouldLog(LogLevel::verbose)) {
    configuration.trace = [](const std::string& statement) { TREMOLINE_KIT_LOG(LogLevel::verbose, statement); };
  }
  try {
    auto pool = std::make_unique<core::db::DatabasePool>(path, configuration);
    // Opening is lazy: a file that is no database fails here.
    pool->read([](Database& db) { db.fetchOne("SELECT count(*) FROM sqlite_master"); });
    return pool;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// No value means that there is no pyramid file or the version is of another type. A reading
// failure instead gives a list, which may be empty or hold just the full-size DNG. The map keeps
// one preview per quality and sets the order of the result.
std::optional<std::vector<VersionPreview>> LightroomPreviewFolders::allPreviews(const VersionDefinition& any) const {
  const auto* version = dynamic_cast<const LightroomVersionDefinition*>(&any);
  if (!version || !fileExists(version->pyramidPreviewPath())) return std::nullopt;
  const auto pyramidPath = *version->pyramidPreviewPath();
  std::map<PreviewQuality, VersionPreview> previews;
  if (auto pool = openPreviewsDatabase(true)) {
    try {
      pool->read([&](Database& db) {
        const auto levels = LightroomPyramidLevel::fetch(db, version->pyramidUuid.value(), version->digest());
        const auto chosen = chooseLevels(levels, pixelLongDimension(*version));
        // The mapping ends with this scope, so `add` copies each stream out before the preview is
        // stored.
        MappedFile file(pyramidPath);
        if (!file.readable()) throw std::runtime_error("cannot read the pyramid file " + pyramidPath);
        const auto streams = core::jpegStreamRanges(file.bytes());
        const auto add = [&](PreviewQuality quality, const std::optional<LightroomPyramidLevel>& level,
                             std::optional<core::CGSize> size) {
          // Levels count from 1, so level 1 is stream 0. A level of 0 or less is dropped here,
          // before the subtraction and the cast to an unsigned index could turn it into a huge
          // number.
          if (!level || streams.empty() || level->level < 1) return;
          auto index = static_cast<std::size_t>(level->level - 1);
          if (index >= streams.size()) {
            // The index and the file disagree: the last stream stands in, without the level's size.
            TREMOLINE_KIT_LOG(LogLevel::warning, "Pyramid level " + std::to_string(level->level) + " of " +
                                                     pyramidPath + " is beyond its " + std::to_string(streams.size()) +
                                                     " JPEG streams");
            // For example level 6 in a file of 5 streams takes index 4. The row's width and height
            // describe another picture by then, hence the reset.
            index = streams.size() - 1;
            size.reset();
          }
          previews.insert_or_assign(quality, streamPreview(*version, quality, size, file.copy(streams[index])));
        };
        const auto levelSize = [](const std::optional<LightroomPyramidLevel>& level) {
          return level ? std::optional(core::CGSize{level->width, level->height}) : std::nullopt;
        };
        add(PreviewQuality::miniSize, chosen.mini, levelSize(chosen.mini));
        add(PreviewQuality::smallSize, chosen.small, levelSize(chosen.small));
        add(PreviewQuality::largeSize, chosen.large, levelSize(chosen.large));
        // The full level gets the version's own pixel size; the three smaller ones get the size in
        // their index row.
        add(PreviewQuality::fullSize, chosen.full, sizeOf(version->pixelWidth(), version->pixelHeight()));
      });
    } catch (const std::exception& error) {
      // The failure may come after some qualities were added; they are dropped so that no partial
      // set is returned.
      previews.clear();
      TREMOLINE_KIT_LOG(LogLevel::error, "Error while retrieving the previews: " + std::string(error.what()));
    }
  } else {
    // Without the index the streams are taken by position.
    MappedFile file(pyramidPath);
    if (file.readable()) {
      const auto streams = core::jpegStreamRanges(file.bytes());
      const auto n = streams.size();
      const auto add = [&](PreviewQuality quality, std::size_t index) {
        previews.insert_or_assign(quality, streamPreview(*version, quality, std::nullopt, file.copy(streams[index])));
      };
      // Five streams give mini 0, small 2, large 3 and full 4. With four, small and large are both
      // stream 2; with three there is no small; with one or two there is only mini. The checks on
      // `n` also keep `n - 2` from wrapping below zero.
      if (n >= 1) add(PreviewQuality::miniSize, 0);
      if (n >= 4) add(PreviewQuality::smallSize, 2);
      if (n >= 3) {
        add(PreviewQuality::largeSize, n - 2);
        add(PreviewQuality::fullSize, n - 1);
      }
    }
  }
  // Runs last so that the DNG replaces a full-size JPEG found above, and runs even when the index
  // could not be read.
  if (auto full = fullSizeFilePreview(*version)) previews.insert_or_assign(PreviewQuality::fullSize, std::move(*full));
  std::vector<VersionPreview> result;
  for (auto& [quality, preview] : previews) result.push_back(std::move(preview));
  return result;
}

// Tries the DNG first, then the pyramid's largest level. With an index it is stricter than without
// one: the level must match the photo's long side, otherwise there is no preview.
std::optional<VersionPreview> LightroomPreviewFolders::fullSizePreview(const VersionDefinition& any) const {
  const auto* version = dynamic_cast<const LightroomVersionDefinition*>(&any);
  if (!version) return std::nullopt;
  if (auto full = fullSizeFilePreview(*version)) return full;
  if (!fileExists(version->pyramidPreviewPath())) return std::nullopt;
  const auto pyramidPath = *version->pyramidPreviewPath();
  // Used only without the index, where the last stream is all that is needed. The bytes are copied
  // before the mapping closes on return.
  const auto lastStream = [&]() -> std::optional<std::vector<std::uint8_t>> {
    MappedFile file(pyramidPath);
    if (!file.readable()) throw std::runtime_error("cannot read the pyramid file " + pyramidPath);
    const auto last = core::lastJPEGStreamRange(file.bytes());
    if (!last) return std::nullopt;
    return file.copy(*last);
  };
  const auto make = [&](std::optional<core::CGSize> size, std::optional<std::vector<std::uint8_t>> data) {
    return VersionPreview::withDegrees(version->uuid(), PreviewQuality::fullSize, ImageType::JPG, size, std::nullopt,
                                       std::move(data), PreviewDataType::jpegData, version->rotation(), std::nullopt);
  };
  auto pool = openPreviewsDatabase(true);
  if (!pool) {
    // With no index there is nothing to compare the last stream with, so it is taken as it is and
    // its size is left unset.
    try {
      return make(std::nullopt, lastStream());
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  try {
    return pool->read([&](Database& db) -> std::optional<VersionPreview> {
      const auto levels = LightroomPyramidLevel::fetch(db, version->pyramidUuid.value(), version->digest());
      if (levels.empty()) return std::nullopt;
      const auto& full = levels.back();
      const auto longDimension = pixelLongDimension(*version);
      // An exact comparison: a photo 6000 pixels long whose largest level is 2048 has no full-size
      // preview here. An unknown long side also gives none.
      if (!longDimension || *longDimension != full.longDimension) return std::nullopt;
      const auto size = sizeOf(version->masterFileWidth(), version->masterFileHeight());
      MappedFile file(pyramidPath);
      if (!file.readable()) throw std::runtime_error("cannot read the pyramid file " + pyramidPath);
      const auto streams = core::jpegStreamRanges(file.bytes());
      if (streams.empty()) return make(size, std::nullopt);
      // The file's last stream is its full level, unless the file was cut before it: a smaller level
      // is no stand-in under the full size.
      if (full.level > 0 && static_cast<std::size_t>(full.level) > streams.size()) {
        TREMOLINE_KIT_LOG(LogLevel::warning, "Pyramid level " + std::to_string(full.level) + " of " + pyramidPath +
                                                 " is beyond its " + std::to_string(streams.size()) + " JPEG streams");
        return std::nullopt;
      }
      return make(size, file.copy(streams.back()));
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Error while retrieving the previews: " + std::string(error.what()));
    // An error with the index open does not fall back to the last stream, since its size could not
    // be confirmed.
    return std::nullopt;
  }
}

// Looks only at the file system and never opens the index or scans the file, so true does not
// promise that a JPEG stream will be found.
bool LightroomPreviewFolders::hasPreview(const VersionDefinition& any) const {
  const auto* version = dynamic_cast<const LightroomVersionDefinition*>(&any);
  if (!version || !version->pyramidPreviewPath()) return false;
  std::error_code error;
  const auto size = fs::file_size(*version->pyramidPreviewPath(), error);
  // `error` has to be tested too: on failure `file_size` returns the largest unsigned value, which
  // would pass as a size above 0.
  return !error && size > 0;
}

}  // namespace tremoline::kit
