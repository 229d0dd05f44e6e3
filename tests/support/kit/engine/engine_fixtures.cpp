/*
 * Makes the files and databases a conversion test needs, and runs one export while recording what
 * it reports. A test makes a temporary folder first, since the options, the template database and
 * the destination path all lie below it. The options feed a creator whose second database is
 * opened and closed around the skeleton's own, and the coordinator's export fills a record through
 * callbacks. Failures are thrown as runtime errors that name the path.
 */
#include "support/kit/engine/engine_fixtures.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/db/database.h"
#include "core/db/database_queue.h"
#include "kit/conversion/catalog_creator_result.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  // mkdtemp replaces the six X's in this buffer with the name it made, so the path is taken from
  // the buffer after the call.
  std::string pattern = (fs::temp_directory_path() / "tremoline-engine-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("Cannot make a temporary folder " + pattern);
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("Cannot write " + path.string());
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read " + path.string());
  std::ostringstream text;
  // An empty file sets the fail bit of `text`, not of `in`, and still gives an empty string.
  text << in.rdbuf();
  return text.str();
}

void makeTemplateCatalog(const fs::path& path) {
  core::db::Database db(path.string());
  db.execute(
      "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, phase TEXT);"
      "CREATE TABLE secondaryItems (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
      // A second row of a name makes SQLite itself end the whole transaction.
      "CREATE TABLE guardedItems (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE ON CONFLICT ROLLBACK);");
  db.close();
}

std::vector<std::string> tableNames(const fs::path& database, const std::string& table) {
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readOnly;
  core::db::Database db(database.string(), configuration);
  std::vector<std::string> names;
  for (const auto& row : db.fetchAll("SELECT name FROM " + core::db::quoteIdentifier(table) + " ORDER BY id")) {
    names.push_back(row.require<std::string>(0));
  }
  return names;
}

CreatorDatabases TestCreator::openDatabases() {
  // Checked before anything opens, so a set failure leaves no database to close.
  if (openFailure_) throw std::runtime_error(*openFailure_);
  auto databases = CatalogCreator_Template::openDatabases();
  if (secondaryPath_) {
    // A repeated open hands out the same queue until closeDatabases drops it.
    if (!secondary_) secondary_ = std::make_shared<core::db::DatabaseQueue>(secondaryPath_->string());
    databases.secondary = secondary_;
  }
  return databases;
}

void TestCreator::closeDatabases() {
  // Counts calls, including those that find nothing open.
  ++closeCount_;
  if (secondary_) {
    secondary_->close();
    secondary_.reset();
  }
  CatalogCreator_Template::closeDatabases();
}

CatalogCreator_TemplateOptions testCreatorOptions(const TempFolder& folder) {
  const fs::path templatePath = folder / "template.sqlite";
  // The CREATE TABLE statements fail on a database that has the tables, so a second call for one
  // folder keeps the first template.
  if (!fs::exists(templatePath)) makeTemplateCatalog(templatePath);
  CatalogCreator_TemplateOptions options("Out", (folder / "dest").string());
  options.databaseTemplateUrl = templatePath.string();
  return options;
}

ExportRecord runExport(ConversionCoordinator& coordinator) {
  ExportRecord record;
  // The callbacks hold a reference to the local record, so they must all have run before this
  // function returns.
  auto observable = coordinator.exportCatalog([&record](CatalogCreatorResult&& result) {
    ++record.completionCalls;
    record.result = std::move(result);
  });
  auto subscription = observable.subscribe(
      [&record](const CatalogCreationState& state) { record.states.push_back(state); },
      [&record](std::exception_ptr error) { record.error = error; }, [&record] { record.completed = true; });
  return record;
}

}  // namespace tremoline::kit::testing
