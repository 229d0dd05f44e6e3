/*
 * Gives each distinct metadata text one row in its interned table and builds the search index
 * stored beside it. lightroomInternedValueId is the way in: it gets an id from the generator and,
 * for a new text only, adds the value to the open batch task, which it queues as a post task when
 * it has to make one. The batch and the single-value task both insert through the same helper, so
 * their rows have the same form. The batch keeps views, not copies, and therefore shares ownership
 * of the generator's texts.
 */
#include "kit/lightroom/tasks/lr_interned_value_creation_task.h"

#include <algorithm>
#include <any>
#include <array>
#include <memory>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/adobe_lr_entity_generator.h"
#include "kit/lightroom/tasks/lr_task_support.h"

namespace tremoline::kit {
namespace {

using Table = LRInternedValueCreationTask::Table;

// Sole source of the table names, read in both directions by rawValue and tableFromRawValue. A new
// enumerator needs an entry here and a larger array size; without an entry rawValue gives an empty
// name and the INSERT is malformed.
constexpr std::array<std::pair<Table, std::string_view>, 10> kTables{{
    {Table::ExifCameraModel, "AgInternedExifCameraModel"},
    {Table::ExifCameraSN, "AgInternedExifCameraSN"},
    {Table::ExifLens, "AgInternedExifLens"},
    {Table::IptcCity, "AgInternedIptcCity"},
    {Table::IptcCountry, "AgInternedIptcCountry"},
    {Table::IptcCreator, "AgInternedIptcCreator"},
    {Table::IptcIsoCountryCode, "AgInternedIptcIsoCountryCode"},
    {Table::IptcJobIdentifier, "AgInternedIptcJobIdentifier"},
    {Table::IptcLocation, "AgInternedIptcLocation"},
    {Table::IptcState, "AgInternedIptcState"},
}};

// All separators are ASCII, so splitting byte by byte cannot cut a multi-byte UTF-8 character.
// Tabs and line breaks are not among them: inside a text they stay part of a piece.
constexpr std::string_view kSeparators = " #_[](){},;:+=*";

// White space and line breaks, ASCII and the common Unicode ones (no-break, line and paragraph
// separators, ideographic space), as the trim of the search index takes them.
std::size_t leadingSpace(std::string_view text) {
  // The result is the byte length of one space character, 1 to 3, or 0 when there is none, so the
  // caller repeats the call until it gets 0.
  static constexpr std::string_view kWide[] = {"\xC2\x85", "\xC2\xA0", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE3\x80\x80"};
  if (text.empty()) return 0;
  if (std::string_view(" \t\n\r\v\f").find(text.front()) != std::string_view::npos) return 1;
  for (const auto wide : kWide)
    if (text.substr(0, wide.size()) == wide) return wide.size();
  return 0;
}

std::size_t trailingSpace(std::string_view text) {
  static constexpr std::string_view kWide[] = {"\xC2\x85", "\xC2\xA0", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE3\x80\x80"};
  if (text.empty()) return 0;
  if (std::string_view(" \t\n\r\v\f").find(text.back()) != std::string_view::npos) return 1;
  // In valid UTF-8 each of these sequences starts with a lead byte, so a match at the end is a
  // whole character and not the tail of another.
  for (const auto wide : kWide)
    if (text.size() >= wide.size() && text.substr(text.size() - wide.size()) == wide) return wide.size();
  return 0;
}

std::string_view rawValue(Table table) { return LRInternedValueCreationTask::rawValue(table); }

void insertInternedValue(core::db::Database& db, std::int64_t localId, Table table, std::string_view value) {
  // The table name comes from the closed list above, never from catalog data.
  const std::string sql =
      "INSERT INTO " + std::string(rawValue(table)) + " (id_local,searchIndex,value)\nVALUES (?,?,?)";
  db.execute(sql, {localId, lightroomSearchIndex(value), std::string(value)});
}

}  // namespace

// For example "New York (NY)" is lower-cased, split into new, york and ny, sorted to new, ny, york
// and written as "/tnew/tny/tyork/t".
std::string lightroomSearchIndex(std::string_view value) {
  const std::string lowered = lightroomLowercased(value);
  // A view into lowered, which must outlive it; trimming only moves the view's ends.
  std::string_view text = lowered;
  while (const auto n = leadingSpace(text)) text.remove_prefix(n);
  while (const auto n = trailingSpace(text)) text.remove_suffix(n);

  std::vector<std::string> pieces;
  std::size_t start = 0;
  // Runs one step past the last byte so that the final piece is closed too; the size test comes
  // first and keeps text[i] in range.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || kSeparators.find(text[i]) != std::string_view::npos) {
      // Adjacent separators leave i equal to start, which drops the empty piece between them.
      if (i > start) pieces.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // Byte order of UTF-8 is code-point order.
  std::stable_sort(pieces.begin(), pieces.end());
  std::string index = "/t";
  for (const auto& piece : pieces) index += piece + "/t";
  // Without pieces the loop adds no closing mark, so it is added here to give "/t/t".
  if (pieces.empty()) index += "/t";
  return index;
}

std::string_view LRInternedValueCreationTask::rawValue(Table table) {
  for (const auto& [candidate, name] : kTables)
    if (candidate == table) return name;
  return {};
}

std::optional<LRInternedValueCreationTask::Table> LRInternedValueCreationTask::tableFromRawValue(std::string_view raw) {
  for (const auto& [table, name] : kTables)
    if (name == raw) return table;
  return std::nullopt;
}

LRInternedValueCreationTask::LRInternedValueCreationTask(std::int64_t localId, std::int64_t imageId, Table table,
                                                         std::string text)
    : local_id(localId), image_id(imageId), type(table), value(std::move(text)) {}

std::string LRInternedValueCreationTask::debugDescription() const {
  return "LRInternedValueCreationTask ( local_id:" + std::to_string(local_id) +
         " image_id:" + std::to_string(image_id) + " table:" + std::string(rawValue(type)) + " value:" + value;
}

std::unique_ptr<TaskResult> LRInternedValueCreationTask::run(core::db::Database& db,
                                                             CoordinatorTaskContext& /*context*/,
                                                             ConversionCoordinator& /*coordinator*/) {
  insertInternedValue(db, local_id, type, value);
  return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
}

bool LRInternedValuesCreationTask::add(std::int64_t localId, std::int64_t imageId, Table table,
                                       std::string_view value) {
  if (ran_ || values_.size() >= kCapacity) return false;
  // Space for the full capacity is taken once, at the first value, so later additions never
  // reallocate.
  if (values_.empty()) {
    values_.reserve(kCapacity);
    firstImageId_ = imageId;
  }
  // Only the pointer and length are kept; they stay valid because texts_ shares ownership of the
  // storage.
  values_.push_back({localId, value.data(), static_cast<std::uint32_t>(value.size()), table});
  return true;
}

std::unique_ptr<TaskResult> LRInternedValuesCreationTask::run(core::db::Database& db,
                                                              CoordinatorTaskContext& /*context*/,
                                                              ConversionCoordinator& /*coordinator*/) {
  // Set before the inserts, so add refuses further values even if one of them throws.
  ran_ = true;
  for (const auto& value : values_) insertInternedValue(db, value.localId, value.table, value.view());
  return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
}

std::string LRInternedValuesCreationTask::debugDescription() const {
  if (values_.empty()) return "LRInternedValueCreationTask ( no value )";
  const auto& first = values_.front();
  std::string text = "LRInternedValueCreationTask ( local_id:" + std::to_string(first.localId) +
                     " image_id:" + std::to_string(firstImageId_) + " table:" + std::string(rawValue(first.table)) +
                     " value:" + std::string(first.view());
  // Three values give " +2 values", since the first is already described.
  if (values_.size() > 1) text += " +" + std::to_string(values_.size() - 1) + " values";
  return text;
}

std::int64_t lightroomInternedValueId(ConversionCoordinator& coordinator, AdobeLREntityGenerator& generator,
                                      Table table, const std::string& value, std::int64_t imageId) {
  const auto drawn = generator.internedValueId(static_cast<std::size_t>(table), value);
  // The text already has an id and was handed to a batch when that id was drawn, so nothing is
  // queued again.
  if (!drawn.drawn) return drawn.id;
  auto& open = generator.openInternedValues();
  // The generator does not own the batch: lock gives null once the task is gone. A batch that is
  // full or has run refuses the value, so the 2049th value starts a new one.
  auto task = open.lock();
  if (!task || !task->add(drawn.id, imageId, table, drawn.text)) {
    task = std::make_shared<LRInternedValuesCreationTask>(generator.internedTexts());
    // Passes drawn.text and not value: the batch needs a view into the generator's texts, while
    // the caller's string may be gone before the post phase.
    task->add(drawn.id, imageId, table, drawn.text);
    // open refers to the generator's own handle, so this assignment makes later calls fill the new
    // batch.
    open = task;
    coordinator.addTask(task, CoordinatorTaskType::postTask);
  }
  return drawn.id;
}

}  // namespace tremoline::kit
