/*
 * Turns column names into positions and reads or moves values out of a decoded row. Name lookups
 * go through an index built once per result set and shared by its rows, so a row itself carries
 * just a pointer to it and its values. A lookup by name becomes a position first, and the values
 * are then read by that position. A row made without columns has no names and no values, and the
 * accessors here allow for the missing pointer. Positions and names that do not exist become range
 * errors, values of the wrong kind mismatch errors.
 */
#include "core/db/row.h"

#include <algorithm>

#include "core/db/database_error.h"

namespace tremoline::core::db {

namespace {

// Bytes outside A to Z stay as they are, whatever the locale, so UTF-8 names are not damaged.
// indexOf() folds its key by the same rule; the two must stay alike.
std::string lowered(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

// columnNames() returns a reference, so a row without columns needs an empty list that outlives
// the call.
const std::vector<std::string>& noNames() {
  static const std::vector<std::string> empty;
  return empty;
}

}  // namespace

// Builds both indexes. For the names Id, name, ID the sorted list is (id, 0), (id, 2), (name, 1),
// and exact_ maps Id to 0, name to 1 and ID to 0 as well.
RowColumns::RowColumns(std::vector<std::string> names) : names_(std::move(names)) {
  lowered_.reserve(names_.size());
  for (int i = 0; i < static_cast<int>(names_.size()); ++i) lowered_.emplace_back(lowered(names_[i]), i);
  // Stable, so the leftmost of equal names comes first.
  std::stable_sort(lowered_.begin(), lowered_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Each name as written, with the leftmost column of its lower-cased name: what the lookup below
  // gives it, found by plain comparison.
  std::vector<int> leftmost(names_.size());
  // Each round takes one run of equal lower-cased names, from k up to end. Its first entry holds
  // the smallest position, which is given to the whole run.
  for (std::size_t k = 0; k < lowered_.size();) {
    std::size_t end = k;
    while (end < lowered_.size() && lowered_[end].first == lowered_[k].first)
      leftmost[lowered_[end++].second] = lowered_[k].second;
    k = end;
  }
  exact_.reserve(names_.size());
  // A name written twice the same way keeps its first entry; both would carry the same position
  // anyway.
  for (std::size_t i = 0; i < names_.size(); ++i) exact_.emplace(names_[i], leftmost[i]);
}

std::optional<int> RowColumns::indexOf(std::string_view name) const {
  // Readers mostly ask with the name as the query writes it.
  if (const auto exact = exact_.find(name); exact != exact_.end()) return exact->second;
  // Compared as if lower-cased, without making the lower-cased copy: rows are read by name for
  // every column of every row.
  const auto compare = [](std::string_view stored, std::string_view key) {
    const std::size_t common = std::min(stored.size(), key.size());
    for (std::size_t i = 0; i < common; ++i) {
      char k = key[i];
      if (k >= 'A' && k <= 'Z') k = static_cast<char>(k - 'A' + 'a');
      // Compared as unsigned bytes, as std::string does in the sort above. With signed characters
      // the binary search would go astray on names with non-ASCII letters.
      if (stored[i] != k) return static_cast<unsigned char>(stored[i]) < static_cast<unsigned char>(k) ? -1 : 1;
    }
    return stored.size() < key.size() ? -1 : stored.size() > key.size() ? 1 : 0;
  };
  const auto found =
      std::lower_bound(lowered_.begin(), lowered_.end(), name,
                       [&](const auto& entry, std::string_view k) { return compare(entry.first, k) < 0; });
  // The search stops at the first entry not less than the name, which may be a different, greater
  // one.
  if (found == lowered_.end() || compare(found->first, name) != 0) return std::nullopt;
  return found->second;
}

Row::Row(std::shared_ptr<const RowColumns> columns, std::vector<DatabaseValue> values)
    : columns_(std::move(columns)), values_(std::move(values)) {}

const std::string& Row::columnName(int index) const {
  if (!columns_ || index < 0 || index >= columns_->count()) {
    throw DatabaseError(ResultCode::range, "no column at index " + std::to_string(index) + " in a row of " +
                                               std::to_string(columnCount()) + " columns");
  }
  return columns_->name(index);
}

const std::vector<std::string>& Row::columnNames() const { return columns_ ? columns_->names() : noNames(); }

bool Row::hasColumn(std::string_view name) const { return columnIndex(name).has_value(); }

std::optional<int> Row::columnIndex(std::string_view name) const {
  if (!columns_) return std::nullopt;
  return columns_->indexOf(name);
}

const DatabaseValue& Row::value(int index) const {
  if (index < 0 || index >= columnCount()) {
    throw DatabaseError(ResultCode::range, "no column at index " + std::to_string(index) + " in a row of " +
                                               std::to_string(columnCount()) + " columns");
  }
  return values_[static_cast<std::size_t>(index)];
}

const DatabaseValue& Row::value(std::string_view name) const {
  const auto index = columnIndex(name);
  if (!index) throw DatabaseError(ResultCode::range, "no column named \"" + std::string(name) + "\" in the row");
  return values_[static_cast<std::size_t>(*index)];
}

std::optional<std::string> Row::takeText(std::string_view name) {
  const auto index = columnIndex(name);
  if (!index) return std::nullopt;
  return values_[static_cast<std::size_t>(*index)].takeText();
}

// The typed getters pass -1 when a name gives no position. Such an index is printed as a number,
// because asking for its name or value would throw a range error in place of this one.
void Row::throwMismatch(int index, const char* expected) const {
  const std::string name = index >= 0 && index < columnCount() ? columnName(index) : std::to_string(index);
  const std::string found = index >= 0 && index < columnCount() ? value(index).description() : "?";
  throw DatabaseError(ResultCode::mismatch, "column \"" + name + "\" holds " + found + ", not " + expected);
}

void Row::throwNull(int index) const {
  const std::string name = index >= 0 && index < columnCount() ? columnName(index) : std::to_string(index);
  throw DatabaseError(ResultCode::mismatch, "column \"" + name + "\" is NULL");
}

}  // namespace tremoline::core::db
