#pragma once

// Fixtures of the conversion-engine tests: private temporary folders, a template catalog made in
// code, and a test creator (the creator skeleton with a way to queue tasks and a second database).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/catalog_creator_template.h"
#include "kit/conversion/conversion_coordinator.h"

namespace tremoline::core::db {
class DatabaseQueue;
}

namespace tremoline::kit::testing {

/// A private folder (mode 0700) removed with everything in it when the object goes away.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

/// Writes a small file with the given content, creating its folder.
void writeFile(const std::filesystem::path& path, const std::string& content);
std::string readFile(const std::filesystem::path& path);

/// An empty destination catalog: table "items" (id, name unique, phase) and table "secondaryItems" (id, name).
void makeTemplateCatalog(const std::filesystem::path& path);
/// The "name" column of a table, in id order.
std::vector<std::string> tableNames(const std::filesystem::path& database, const std::string& table);

/// A skeleton creator that queues the tasks it is given and, on request, opens a second database.
class TestCreator final : public CatalogCreator_Template {
 public:
  using TaskAdder = std::function<void(ConversionCoordinator&, YOURTaskContext&)>;

  explicit TestCreator(CatalogCreator_TemplateOptions options) : CatalogCreator_Template(std::move(options)) {}

  void setTaskAdder(TaskAdder adder) { adder_ = std::move(adder); }
  /// A second database receiving follow-up tasks.
  void setSecondaryDatabase(std::filesystem::path path) { secondaryPath_ = std::move(path); }
  /// Makes `openDatabases` throw this text.
  void setOpenFailure(std::string message) { openFailure_ = std::move(message); }

  CreatorDatabases openDatabases() override;
  void closeDatabases() override;
  int closeCount() const { return closeCount_; }

 protected:
  void addTasks(ConversionCoordinator& coordinator, YOURTaskContext& context) override {
    if (adder_) adder_(coordinator, context);
  }

 private:
  TaskAdder adder_;
  std::optional<std::filesystem::path> secondaryPath_;
  std::optional<std::string> openFailure_;
  std::shared_ptr<core::db::DatabaseQueue> secondary_;
  int closeCount_ = 0;
};

/// Options of a test export named "Out" into the folder, with the template catalog made there.
CatalogCreator_TemplateOptions testCreatorOptions(const TempFolder& folder);

/// What one export told its subscriber and its completion handler.
struct ExportRecord {
  std::vector<CatalogCreationState> states;
  std::exception_ptr error;
  bool completed = false;
  int completionCalls = 0;
  std::optional<CatalogCreatorResult> result;
};

/// Subscribes to the coordinator's export and runs it on this thread.
ExportRecord runExport(ConversionCoordinator& coordinator);

}  // namespace tremoline::kit::testing
