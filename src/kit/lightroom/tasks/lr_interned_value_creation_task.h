#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/conversion/coordinator_task.h"
#include "kit/conversion/one_statement_task.h"

namespace tremoline::kit {

class AdobeLREntityGenerator;

/// The search-index text Lightroom keeps beside a text: lower-cased, trimmed, split at each of
/// " #_[](){},;:+=*", empty pieces dropped, pieces sorted (duplicates kept), written as
/// "/t<piece>/t<piece>/t"; "/t/t" when nothing is left.
std::string lightroomSearchIndex(std::string_view value);

/// Inserts one value of an AgInterned table (camera model, lens, city ...), which the harvested
/// metadata rows of images refer to by id_local.
class LRInternedValueCreationTask final : public SQLiteDatabaseCoordinatorTask, public OneStatementTask {
 public:
  /// The tables; raw values are the table names.
  enum class LRInternedValueCreationTaskTable {
    ExifCameraModel,
    ExifCameraSN,
    ExifLens,
    IptcCity,
    IptcCountry,
    IptcCreator,
    IptcIsoCountryCode,
    IptcJobIdentifier,
    IptcLocation,
    IptcState,
  };
  using Table = LRInternedValueCreationTaskTable;

  static std::string_view rawValue(Table table);
  static std::optional<Table> tableFromRawValue(std::string_view raw);

  LRInternedValueCreationTask(std::int64_t local_id, std::int64_t image_id, Table type, std::string value);

  /// Throws the database layer's error unchanged.
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::string description() const override { return "LRInternedValueCreationTask"; }
  /// "LRInternedValueCreationTask ( local_id:<id> image_id:<id> table:<table> value:<value>".
  std::string debugDescription() const override;

  const std::int64_t local_id;
  const std::int64_t image_id;
  const Table type;
  const std::string value;
};

/// Inserts interned values in the order they were drawn, one post task for many: each post task
/// is its own savepoint and every few a commit, and a camera's serial number is a value per image.
/// The values are views of texts kept by their owner, which the task holds until it goes.
class LRInternedValuesCreationTask final : public SQLiteDatabaseCoordinatorTask {
 public:
  static constexpr std::size_t kCapacity = 2048;

  /// `texts` keeps the texts of the values added.
  explicit LRInternedValuesCreationTask(std::shared_ptr<const void> texts) : texts_(std::move(texts)) {}

  /// False once the task holds kCapacity values or has run: the next value needs a new task.
  /// `value` must lie in the texts the task was made with.
  bool add(std::int64_t localId, std::int64_t imageId, LRInternedValueCreationTask::Table table,
           std::string_view value);

  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::string description() const override { return "LRInternedValueCreationTask"; }
  /// The single task's text of the first value, then "+<n> values" for the others.
  std::string debugDescription() const override;

 private:
  // Held until the post phase for every value of the run: no copy of its text.
  struct Value {
    std::int64_t localId;
    const char* text;
    std::uint32_t size;
    LRInternedValueCreationTask::Table table;
    std::string_view view() const { return {text, size}; }
  };
  std::shared_ptr<const void> texts_;
  std::vector<Value> values_;
  // Of the first value, which alone the description names.
  std::int64_t firstImageId_ = 0;
  bool ran_ = false;
};

/// The id_local of an interned value, shared by every image of the conversion that has it. Values
/// are kept per table: one text in two tables (a city and a location both named "Paris") gets a
/// row in each. The first request of a (table, value) draws a new id and hands the value to the
/// coordinator's post tasks (an LRInternedValuesCreationTask); later requests give the same id.
/// The generator keeps the ids.
/// Meant for the database tasks, which run one at a time.
std::int64_t lightroomInternedValueId(ConversionCoordinator& coordinator, AdobeLREntityGenerator& generator,
                                      LRInternedValueCreationTask::Table table, const std::string& value,
                                      std::int64_t imageId);

}  // namespace tremoline::kit
