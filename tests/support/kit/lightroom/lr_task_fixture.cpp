/*
 * Serves masters and versions from in-memory rows through the reader interface, and runs Lightroom
 * writer tasks against a new catalog in a temporary folder. The reader turns its rows into shared
 * definitions once, at construction, and later lookups hand out those same objects. The bench
 * passes one context and one coordinator to each task it runs, so what one task registers is there
 * for the next. Ids for hand-written rows and for tasks come from the creator's one entity
 * generator. `problems` closes the catalog, so it belongs at the end of a test.
 */
#include "support/kit/lightroom/lr_task_fixture.h"

#include "kit/lightroom/tasks/lr_folder_tasks.h"
#include "kit/lightroom/tasks/lr_update_adobe_variable_task.h"
#include "support/kit/engine/blank_definitions.h"
#include "support/kit/lightroom/lightroom_catalog_invariants.h"

namespace tremoline::kit::testing {
namespace {

// The test is on the optional and not on its text, so a caption that is present but empty still
// gives a metadata object.
std::shared_ptr<const PhotoMetadata> metadataOf(const std::optional<std::string>& caption) {
  if (!caption) return nullptr;
  return std::make_shared<LRFixtureMetadata>(*caption);
}

class FixtureMaster final : public BlankMaster {
 public:
  explicit FixtureMaster(LRFixtureMasterRow row) : row_(std::move(row)), metadata_(metadataOf(row_.caption)) {}
  std::string uuid() const override { return row_.uuid; }
  std::optional<std::string> fileName() const override {
    if (!row_.masterPath) return std::nullopt;
    // Without a "/" `rfind` gives `npos`, and adding 1 wraps to 0, so "a.jpg" comes back whole.
    // For "/P/a.jpg" the last slash is at 2 and the name starts at 3.
    return row_.masterPath->substr(row_.masterPath->rfind('/') + 1);
  }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return metadata_; }
  std::optional<std::string> masterPath() const override { return row_.masterPath; }
  std::optional<std::string> caption() const override { return row_.caption; }

 private:
  // Must stay declared before `metadata_`: members are initialised in declaration order, and
  // `metadata_` is built from `row_.caption`.
  LRFixtureMasterRow row_;
  std::shared_ptr<const PhotoMetadata> metadata_;
};

class FixtureVersion final : public BlankVersion {
 public:
  explicit FixtureVersion(LRFixtureVersionRow row) : row_(std::move(row)), metadata_(metadataOf(row_.caption)) {}
  std::string uuid() const override { return row_.uuid; }
  std::shared_ptr<const PhotoMetadata> metadata() const override { return metadata_; }
  std::string masterUuid() const override { return row_.masterUuid; }
  std::optional<std::string> caption() const override { return row_.caption; }
  bool isMasterVersion() const override { return row_.isMasterVersion; }

 private:
  LRFixtureVersionRow row_;
  std::shared_ptr<const PhotoMetadata> metadata_;
};

}  // namespace

// Sets the description alone; keywords and faces are ignored, and whatever else `iptc` already
// holds stays as it was.
void LRFixtureMetadata::complete(IPTC& iptc, const KeywordList&, const FaceList&) const {
  iptc.content.description = caption_;
}

MasterDefinitionPtr makeFixtureMaster(const LRFixtureMasterRow& row) { return std::make_shared<FixtureMaster>(row); }

LRFixtureReader::LRFixtureReader(LRFixtureCatalog catalog) : catalog_(std::move(catalog)) {
  // Loops over the member, since the parameter has been moved from by now.
  for (const auto& row : catalog_.masters) masters_.push_back(std::make_shared<FixtureMaster>(row));
  for (const auto& row : catalog_.versions) versions_.push_back(std::make_shared<FixtureVersion>(row));
}

std::vector<MasterRootFolder> LRFixtureReader::masterRootFolders() {
  std::vector<MasterRootFolder> roots;
  for (const auto& path : catalog_.rootFolders) roots.push_back({path});
  return roots;
}

std::optional<MasterRootFolder> LRFixtureReader::masterRootFolder(const std::string& forMasterPath) {
  // The added "/" keeps root "/P" from claiming "/Photos/a.jpg", and searching at position 0 makes
  // `rfind` a prefix test. The first match in list order wins, so a nested root such as "/P/Trip"
  // has to be listed before "/P" to be found.
  for (const auto& path : catalog_.rootFolders)
    if (forMasterPath.rfind(path + "/", 0) == 0) return MasterRootFolder{path};
  return std::nullopt;
}

std::set<std::string> LRFixtureReader::masterIds() {
  std::set<std::string> ids;
  for (const auto& master : masters_) ids.insert(master->uuid());
  return ids;
}

MasterDefinitionPtr LRFixtureReader::master(const std::string& forId) {
  // Scans in row order, so of two rows with one uuid the first is returned; an unknown id gives
  // null.
  for (const auto& master : masters_)
    if (master->uuid() == forId) return master;
  return nullptr;
}

std::set<std::string> LRFixtureReader::versionIds() {
  std::set<std::string> ids;
  for (const auto& version : versions_) ids.insert(version->uuid());
  return ids;
}

std::optional<std::vector<VersionDefinitionPtr>> LRFixtureReader::versions(const MasterDefinition& forMaster) {
  // An unknown master and a known one without versions both give `nullopt`, so a caller never
  // receives an empty list. The match is by uuid, so a master made outside this reader works too.
  if (!master(forMaster.uuid())) return std::nullopt;
  std::vector<VersionDefinitionPtr> found;
  for (const auto& version : versions_)
    if (version->masterUuid() == forMaster.uuid()) found.push_back(version);
  if (found.empty()) return std::nullopt;
  return found;
}

VersionDefinitionPtr LRFixtureReader::version(const std::string& forId) {
  for (const auto& version : versions_)
    if (version->uuid() == forId) return version;
  return nullptr;
}

// `folder` is the first member, so it exists before the options take its path and is destroyed
// after everything that uses it. The creator is handed a pointer to the `options` member, not to a
// local.
LRTaskBench::LRTaskBench(std::shared_ptr<CatalogHelper> source, LRLibraryVersion version) : reader(std::move(source)) {
  options.emplace("Trip", version, folder.path().string());
  creator = LightroomCatalogCreator::make(&*options);
  creator->prepare();
  coordinator = std::make_unique<ConversionCoordinator>(reader, nullptr);
  // Shares the creator's generator, so ids drawn by tasks and by the helpers below come from one
  // source.
  context = std::make_unique<LRTaskContext>(reader->getCatalogType(), version, creator->entityGenerator(),
                                            folder.path().string(), 100, false, true);
}

std::unique_ptr<LRTaskBench> LRTaskBench::over(LRFixtureCatalog catalog, LRLibraryVersion version) {
  auto reader = std::make_shared<LRFixtureReader>(std::move(catalog));
  auto bench = std::make_unique<LRTaskBench>(reader, version);
  // Registration happens here and not in the constructor, so a bench constructed directly starts
  // with none of its reader's items registered.
  for (const auto& master : reader->allMasters()) bench->coordinator->registerMasterPhoto(master->uuid(), master);
  for (const auto& v : reader->allVersions()) bench->coordinator->registerVersionPhoto(v->uuid(), v);
  return bench;
}

std::unique_ptr<TaskResult> LRTaskBench::run(SQLiteDatabaseCoordinatorTask& task) {
  return creator->openDatabases().main->write(
      [&](core::db::Database& db) { return task.run(db, *context, *coordinator); });
}

CatalogCreatorResult LRTaskBench::runAll() {
  CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
  coordinator->runAllTasks(*creator, *context, nullptr, result);
  return result;
}

std::int64_t LRTaskBench::writeImage(const std::string& versionUuid) {
  auto& generator = *creator->entityGenerator();
  const std::int64_t image = generator.nextLocalId();
  creator->openDatabases().main->write([&](core::db::Database& db) {
    // The first call alone writes the root, folder and file rows, parents first because each row
    // refers to the id before it. Later calls reuse `fileId_`, so all images of a bench point at
    // the one file "/P/a.jpg".
    if (!fileId_) {
      const auto root = generator.nextLocalId();
      const auto libraryFolder = generator.nextLocalId();
      fileId_ = generator.nextLocalId();
      db.execute("INSERT INTO AgLibraryRootFolder (id_local, id_global, absolutePath, name) VALUES (?, ?, '/P/', 'P')",
                 {root, "ROOT-" + std::to_string(root)});
      db.execute("INSERT INTO AgLibraryFolder (id_local, id_global, pathFromRoot, rootFolder) VALUES (?, ?, '', ?)",
                 {libraryFolder, "FOLDER-" + std::to_string(libraryFolder), root});
      db.execute(
          "INSERT INTO AgLibraryFile (id_local, id_global, baseName, extension, folder, idx_filename, "
          "lc_idx_filename, lc_idx_filenameExtension, originalFilename) VALUES (?, ?, 'a', 'jpg', ?, 'a.jpg', "
          "'a.jpg', 'jpg', 'a.jpg')",
          {*fileId_, "FILE-" + std::to_string(*fileId_), libraryFolder});
    }
    db.execute("INSERT INTO Adobe_images (id_local, id_global, rootFile) VALUES (?, ?, ?)",
               {image, "IMAGE-" + versionUuid, *fileId_});
  });
  // Reached only when the write has not thrown, so a failed insert leaves the version
  // unregistered.
  coordinator->registerObject(image, versionUuid);
  return image;
}

GenericEntity LRTaskBench::declareRootFolder(const std::string& rootPath) {
  auto& generator = *creator->entityGenerator();
  // The entity is made from the path with its closing "/", while the task below takes it without:
  // for "/P" that is "/P/" here and "/P" there.
  const auto root = generator.makeEntity(rootPath + "/", std::string("MasterFolder"));
  const auto folder = generator.makeEntity("", std::string("LibraryFolder"));
  LRDeclareRootFolderTask rootTask(root.id_local, root.uuid, rootPath, false);
  LRDeclareLibraryFolderTask folderTask(folder.id_local, folder.uuid, "", root.id_local);
  // The root goes first, because the folder task refers to the root's local id.
  run(rootTask);
  run(folderTask);
  return folder;
}

std::int64_t LRTaskBench::count(const std::string& table) {
  // The table name is joined into the SQL because a name cannot be bound as an argument. An empty
  // table counts 0, so -1 means the query gave no value.
  return value<std::int64_t>("SELECT count(*) FROM " + table).value_or(-1);
}

std::vector<std::string> LRTaskBench::problems() {
  // Needs the database still open, and comes after the test's own tasks so that the counter is
  // written once they have drawn their ids. The checker then reads the closed catalog from its
  // path.
  run(*LRUpdateAdobeVariableTask::entityCounter(creator->entityGenerator()));
  creator->close();
  return lightroomCatalogProblems(*creator->databaseURL());
}

}  // namespace tremoline::kit::testing
