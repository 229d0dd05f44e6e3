#pragma once

// The change-record tables of a Lightroom Classic catalog, for tests of change detection.

#include <cstdint>
#include <string>

#include "core/db/database.h"

namespace tremoline::tests {

/// Adds the image and collection change-counter tables and the develop-history table.
void addLightroomChangeTables(core::db::Database& db);
/// A change record of an image: `changedAtTime` is local wall-clock text, `offsetSeconds` its
/// distance from UTC, as Lightroom writes them.
void recordImageChange(core::db::Database& db, std::int64_t image, std::int64_t counter,
                       const std::string& changedAtTime, std::int64_t offsetSeconds);
void recordCollectionChange(core::db::Database& db, std::int64_t collection, std::int64_t counter);
void recordCollectionImageChange(core::db::Database& db, std::int64_t collection, std::int64_t image,
                                 std::int64_t counter);
/// A develop step created at seconds since 2001-01-01 UTC.
void addDevelopHistoryStep(core::db::Database& db, std::int64_t image, double dateCreated);

}  // namespace tremoline::tests
