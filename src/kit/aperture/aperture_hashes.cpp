#include "kit/aperture/aperture_hashes.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "core/db/row.h"
#include "kit/reader/catalog_signature.h"
#include "kit/reader/loose_row_values.h"
#include "kit/reader/sqlite_database_catalog_helper.h"

namespace tremoline::kit::aperture_hashes {

namespace {

using core::db::Database;
using core::db::DatabaseValue;
using core::db::Row;
using namespace loose_row;

// The shortest text that reads back to the same double, with ".0" for whole values.
std::string realText(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
  std::string text = error == std::errc() ? std::string(buffer, end) : std::to_string(value);
  if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// A column read as text: a number is written as a number part; NULL or bytes give none.
std::optional<std::string> textPart(const Row& row, std::string_view column) {
  const auto& value = valueOf(row, column);
  if (value.text()) return textOf(row, column);
  if (const auto* i = value.integer()) return std::to_string(*i);
  if (const auto* r = value.real()) return realText(*r);
  return std::nullopt;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) text += '/';
    text += parts[i];
  }
  return text;
}

// Rows whose text columns are NULL are left out; the others digest as they are.
void appendTexts(Database& db, const char* sql, std::initializer_list<std::string_view> columns,
                 std::vector<std::string>& parts) {
  db.forEachRow(sql, {}, [&](const Row& row) {
    std::vector<std::string> row_parts;
    for (const auto column : columns) {
      auto part = textPart(row, column);
      if (!part) return;
      row_parts.push_back(std::move(*part));
    }
    parts.insert(parts.end(), row_parts.begin(), row_parts.end());
  });
}

}  // namespace

std::string importHash(Database& db) {
  std::vector<std::string> parts;
  appendTexts(db, "SELECT imp.uuid, imp.importTime\nFROM RKImportGroup imp\nORDER BY imp.modelId desc\nLIMIT 10",
              {"uuid", "importTime"}, parts);
  return CatalogSignature::digest(joined(parts));
}

std::string albumMetaHash(Database& db) {
  std::vector<std::string> parts;
  appendTexts(db,
              "SELECT al.name, al.albumType, al.uuid, al.albumSubclass\nFROM RKAlbum al\nWHERE al.isMagic=0 AND "
              "al.albumSubclass=3 AND al.isInTrash=0 AND al.isHidden=0\nORDER BY al.uuid",
              {"uuid", "name"}, parts);
  return CatalogSignature::digest(joined(parts));
}

std::string adjustmentHash(Database& db) {
  std::vector<std::string> parts;
  // A count that cannot be taken adds nothing; it never fails the hash.
  const auto count = [&](const char* sql, const char* label) {
    try {
      if (const auto value = SQLiteDatabaseCatalogHelper::fetchInt(db, sql)) {
        parts.emplace_back(label);
        parts.push_back(std::to_string(*value));
      }
    } catch (const std::exception&) {
    }
  };
  count("SELECT count(*) as numrows\nFROM RKImageAdjustment", "Adjustments Count");
  count("SELECT count(*) as numrows\nFROM RKImageMask", "Masks Count");
  db.forEachRow("SELECT modelId, uuid, versionUUid, name\nFROM RKImageAdjustment\nORDER by modelId desc\nLIMIT 10", {},
                [&](const Row& row) {
                  const auto uuid = textPart(row, "uuid");
                  const auto version = textPart(row, "versionUUid");
                  if (!uuid || !version) return;
                  parts.push_back(*uuid);
                  parts.push_back(*version);
                  parts.push_back(textPart(row, "name").value_or("Unnamed"));
                });
  return CatalogSignature::digest(joined(parts));
}

std::string masterHash(Database& db) {
  std::vector<std::string> parts;
  db.forEachRow("SELECT modelId, uuid, fileModificationDate\nFROM RKMaster\nORDER by modelId desc\nLIMIT 10", {},
                [&](const Row& row) {
                  const auto uuid = textPart(row, "uuid");
                  if (!uuid) return;
                  const auto& date = valueOf(row, "fileModificationDate");
                  std::optional<std::int64_t> seconds;
                  if (const auto* i = date.integer()) seconds = *i;
                  // Only a real inside the 64-bit range is truncated toward zero.
                  if (const auto* r = date.real();
                      r && std::isfinite(*r) && *r >= -9223372036854775808.0 && *r < 9223372036854775808.0)
                    seconds = static_cast<std::int64_t>(*r);
                  if (!seconds) return;
                  parts.push_back(*uuid);
                  parts.push_back(std::to_string(*seconds));
                });
  return CatalogSignature::digest(joined(parts));
}

std::string versionHash(Database& db) {
  std::vector<std::string> parts;
  db.forEachRow(
      "select MAX(exportImageChangeDate) as lastImageChange, MAX(exportMetadataChangeDate) as lastMetaDataChange\nFROM "
      "RKVersion",
      {}, [&](const Row& row) {
        for (const auto column : {"lastImageChange", "lastMetaDataChange"}) {
          if (const auto value = realOf(row, column)) parts.push_back(realText(*value));
        }
      });
  db.forEachRow(
      "SELECT uuid, adjSeqNum, exportImageChangeDate, exportMetadataChangeDate\nFROM RKVersion\nORDER by "
      "exportImageChangeDate desc\nLIMIT 10",
      {}, [&](const Row& row) {
        const auto uuid = textPart(row, "uuid");
        if (!uuid) return;
        parts.push_back(*uuid);
        parts.push_back(std::to_string(integerOf(row, "adjSeqNum").value_or(0)));
      });
  return CatalogSignature::digest(joined(parts));
}

}  // namespace tremoline::kit::aperture_hashes
