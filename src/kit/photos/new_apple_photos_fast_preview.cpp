// A quick look at a Photos library: the small derivatives Photos keeps in the package, oldest
// first, read without the library's lists.

#include <chrono>
#include <filesystem>
#include <fstream>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "core/db/row.h"
#include "core/imaging/image_source.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "kit/reader/preview_image_streams.h"
#include "kit/support/file_utilities.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

namespace {

// A derivative is a few hundred kilobytes; anything far larger is no thumbnail of Photos'.
constexpr std::uintmax_t kMaximumDerivativeBytes = 16u * 1024u * 1024u;

// Hidden, trashed and invisible assets are no part of what the library shows.
constexpr std::string_view kPreviewAssets =
    "select ZUUID from ZASSET WHERE ZTRASHEDSTATE = 0 AND ZHIDDEN = 0 AND ZVISIBILITYSTATE = 0";

std::optional<std::vector<std::uint8_t>> derivativeBytes(const fs::path& path) {
  return regularFileBytes(path, kMaximumDerivativeBytes);
}

}  // namespace

PreviewImageStream NewApplePhotosCatalogHelper::fetchPreviewImages(const std::vector<std::string>& forIds,
                                                                   std::size_t limit) {
  std::set<std::string> assets;
  // Versions are named after their assets.
  for (auto id : forIds) {
    if (id.ends_with("-MV")) id.resize(id.size() - 3);
    assets.insert(std::move(id));
  }
  return previewImages(std::nullopt, limit, assets);
}

PreviewImageStream NewApplePhotosCatalogHelper::fetchPreviewImages(std::optional<Date> from, std::size_t limit) {
  return previewImages(from, limit, {});
}

PreviewImageStream NewApplePhotosCatalogHelper::previewImages(std::optional<Date> from, std::size_t limit,
                                                              const std::set<std::string>& onlyAssets) {
  if (!dbQueue()) throw CatalogError::cannotLoad("Catalog is not loaded");
  std::vector<std::vector<std::uint8_t>> images;
  if (limit == 0) return streamOf(std::move(images));
  std::string sql(kPreviewAssets);
  core::db::StatementArguments arguments;
  if (from) {
    sql += " AND ZDATECREATED >= ?";
    const auto unix = std::chrono::duration<double>(from->time_since_epoch()).count();
    arguments = core::db::StatementArguments{unix - 978307200.0};
  }
  sql += " ORDER BY ZDATECREATED";
  const fs::path derivatives = catalogDerivativesUrl();
  try {
    dbQueue()->read([&](core::db::Database& db) {
      auto statement = db.prepare(sql);
      statement.bind(arguments);
      while (images.size() < limit && statement.step()) {
        const core::db::Row row = statement.row();
        const auto* uuid = row.value(0).text();
        // A uuid becomes a file name only when it is one.
        if (!uuid || uuid->empty() || uuid->find('/') != std::string::npos || uuid->find("..") != std::string::npos)
          continue;
        if (!onlyAssets.empty() && !onlyAssets.count(*uuid)) continue;
        auto bytes = derivativeBytes(derivatives / std::string(1, uuid->front()) / (*uuid + "_1_105_c.jpeg"));
        if (!bytes) continue;
        const auto source = core::ImageSource::fromData(*bytes);
        if (!source || !source->cgImage(0)) continue;
        images.push_back(std::move(*bytes));
      }
    });
  } catch (const std::exception& error) {
    // What was read before the failure is still shown.
    TREMOLINE_KIT_LOG(platform::LogLevel::error,
                      std::string("An Error occur when fetching Catalog Paths: ") + error.what());
  }
  return streamOf(std::move(images));
}

}  // namespace tremoline::kit
