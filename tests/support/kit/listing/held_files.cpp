/*
 * Compares the files on disk behind the master and video rows of two listings. Rows pair by match
 * key, and each row leads to a path that counts only if a regular file is there. One pass reports
 * files whose bytes did not come through; the other grants per-row allowances for sizes that
 * differ. expectSameContent adds the first to its differences and judges each master or video size
 * by the second alone.
 */
#include "support/kit/listing/held_files.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <system_error>

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

namespace {

const char* const kFileSections[] = {"masters", "videos"};

// Uses the error_code overload, so a file that vanishes or cannot be read gives none instead of
// throwing.
std::optional<std::uintmax_t> sizeOf(const fs::path& file) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  return error ? std::nullopt : std::optional(size);
}

bool sameBytes(const fs::path& a, const fs::path& b) {
  const auto sizeA = sizeOf(a), sizeB = sizeOf(b);
  // Unequal sizes settle it without reading; an unknown size counts as different.
  if (!sizeA || !sizeB || *sizeA != *sizeB) return false;
  std::ifstream one(a, std::ios::binary), two(b, std::ios::binary);
  if (!one || !two) return false;
  char x[1 << 14], y[1 << 14];
  // Reads in blocks of 16384 bytes: a file of 20000 gives 16384, then 3616, and that short read
  // sets eof and ends the loop. gcount limits the comparison to the bytes just read.
  while (one && two) {
    one.read(x, sizeof x);
    two.read(y, sizeof y);
    if (one.gcount() != two.gcount() || !std::equal(x, x + one.gcount(), y)) return false;
  }
  // A read error also ends the loop, so only reaching the end of both files proves them equal.
  return one.eof() && two.eof();
}

std::string bytesText(const std::optional<fs::path>& file) {
  if (!file) return "null";
  const auto size = sizeOf(*file);
  return size ? std::to_string(*size) + " bytes" : "null";
}

// The rows of the second listing's section that pair with the match key.
std::vector<const ListingRow*> partners(const ListingSection* section, const std::string& matchKey) {
  // The pointers lead into the section's rows, so the listing must outlive them.
  std::vector<const ListingRow*> rows;
  if (section)
    for (const auto& row : section->rows)
      if (row.matchKey == matchKey) rows.push_back(&row);
  return rows;
}

}  // namespace

std::optional<fs::path> heldFile(const std::string& section, const ListingRow& row) {
  const auto* field = row.field(section == "masters" ? "resolvedPath" : "path");
  const auto* path = field ? std::get_if<std::string>(&field->value) : nullptr;
  std::error_code error;
  // A missing field, a value that is not text, an empty path and a directory all count as no file.
  if (!path || path->empty() || !fs::is_regular_file(*path, error)) return std::nullopt;
  return fs::path(*path);
}

std::vector<ContentDifference> heldFileDifferences(const CatalogListing& expected, const CatalogListing& actual) {
  std::vector<ContentDifference> differences;
  for (const char* name : kFileSections) {
    const auto* rows = expected.section(name);
    if (!rows) continue;
    for (const auto& row : rows->rows) {
      const auto source = heldFile(name, row);
      if (!source) continue;
      const auto written = partners(actual.section(name), row.matchKey);
      // A row the destination does not hold is a difference of rows, compared apart.
      if (written.empty()) continue;
      std::optional<fs::path> other;
      bool same = false;
      // Several rows can share a key, so one identical file among them is enough; otherwise the
      // first file found stands for the destination in the report.
      for (const auto* candidate : written) {
        const auto file = heldFile(name, *candidate);
        if (file && sameBytes(*source, *file)) same = true;
        if (file && !other) other = file;
      }
      if (same) continue;
      auto otherText = bytesText(other);
      // Two differing files of 2048 bytes would both read "2048 bytes", which hides the
      // difference.
      if (other && otherText == bytesText(source)) otherText = "other bytes";
      differences.push_back({name, row.matchKey, "file", bytesText(source), otherText});
    }
  }
  return differences;
}

// Where only the source has its file, nothing is allowed.
std::vector<AllowedLoss> sizesOfTheFilesHeld(const CatalogListing& expected, const CatalogListing& actual,
                                             bool measuresItsFiles) {
  std::vector<AllowedLoss> allowed;
  for (const char* name : kFileSections) {
    const auto* rows = expected.section(name);
    if (!rows) continue;
    for (const auto& row : rows->rows) {
      const auto source = heldFile(name, row);
      for (const auto* candidate : partners(actual.section(name), row.matchKey)) {
        const auto file = heldFile(name, *candidate);
        const auto* recorded = candidate->field("size");
        const auto* bytes = recorded ? std::get_if<std::int64_t>(&recorded->value) : nullptr;
        if (file) {
          const auto size = sizeOf(*file);
          if (bytes && size && static_cast<std::uintmax_t>(*bytes) == *size && (!source || sizeOf(*source) == size)) {
            allowed.push_back(
                {name, "size", "the destination records the size of the file it holds", "=" + row.matchKey});
            // The "=" allowance covers the key's every row, so one is enough.
            break;
          }
        } else if (!source) {
          // Nothing to measure: a destination that only measures its files has no size of it (null);
          // one that records sizes keeps the source's, or writes 0 where the source knew none. Any
          // other figure is made up.
          const auto* had = row.field("size");
          // An absent field and a null one both mean the size was unknown.
          const bool knew = had && !std::holds_alternative<std::monostate>(had->value);
          if (measuresItsFiles && (!recorded || std::holds_alternative<std::monostate>(recorded->value))) {
            allowed.push_back(
                {name, "size", "the destination measures its files and cannot reach this one", "=" + row.matchKey});
            break;
          }
          // A source size of 5000 read back as 0 gets no allowance here.
          if (!knew && bytes && *bytes == 0) {
            allowed.push_back({name, "size", "the destination records 0 for a size nobody knows", "=" + row.matchKey,
                               false, "null", false, "0"});
            break;
          }
        }
      }
    }
  }
  return allowed;
}

}  // namespace tremoline::kit::testing
