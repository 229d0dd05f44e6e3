/*
 * Makes the package a conversion writes into, either from SQL and property list templates or by
 * copying a given package, and then serves the writer on that package's database.
 * PhotosOutputStore::read takes a snapshot of tables, columns, triggers and entity numbers, which
 * insert and the trigger functions work from. The snapshot is not refreshed, so it has to be read
 * before dropStoreTriggers removes the triggers, or restoreStoreTriggers has no texts to bring
 * them back with. raiseKeyMaxima works on the tables as they stand, so it counts just the rows
 * inserted before it runs.
 */
#include "kit/photos/creator/photos_library_template.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "core/db/database.h"
#include "kit/photos/photos_entities.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"
#include "platform/plist/plist.h"

namespace tremoline::kit {
namespace fs = std::filesystem;
namespace {

// The limit is 8 MiB, or 8,388,608 bytes; a file of exactly that size still passes.
constexpr std::uintmax_t kMaxTemplateFileSize = 8u * 1024u * 1024u;
// A template package is small; a larger one is not one.
constexpr std::size_t kMaxPackageEntries = 10'000;

// The size is checked before the file is opened, so an oversized file is refused without being
// loaded into memory. Failures carry the path, since the caller reads several templates in a row.
std::string readTemplateFile(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error)
    throw std::runtime_error("Cannot read the library template file " + path.string() + ": " + error.message());
  if (size > kMaxTemplateFileSize)
    throw std::runtime_error("The library template file " + path.string() + " is too large");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open the library template file " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// mkdir that fails when anything is there already, so nothing we did not make is ever claimed.
void makeFreshFolder(const fs::path& path) {
  if (::mkdir(path.c_str(), 0755) != 0)
    throw std::system_error(errno, std::generic_category(), "Cannot create the folder " + path.string());
}

// The folders of an empty package beside its database.
const std::vector<std::string> kPackageFolders = {
    "database",
    "database/search",
    "originals",
    "private",
    "private/com.apple.Photos",
    "resources",
    "resources/derivatives",
    "resources/derivatives/masters",
    "resources/derivatives/thumbs",
    "resources/journals",
    "resources/renders",
    "scopes",
};

// Gives NULL whatever the arguments are; one body serves all the names registered below.
void noOpFunction(sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_null(context); }

// Quotes a name as an SQL identifier, doubling the quotes inside it: a"b becomes "a""b".
// Identifiers cannot be bound as parameters, so they have to go into the statement text this way.
std::string sqlName(const std::string& name) {
  std::string out = "\"";
  for (const char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

}  // namespace

// The folder is found through schema.sql alone. The other template files are not looked for here;
// build throws when one of them cannot be read.
std::optional<fs::path> PhotosLibraryTemplate::folder() {
  const auto schema = KespCatalogKitModule::resource("schema", "sql", "templates/photos");
  if (!schema) return std::nullopt;
  return schema->parent_path();
}

void PhotosLibraryTemplate::build(const fs::path& templateFolder, const fs::path& bundle) {
  // Everything is read before anything is made: a missing file leaves no package behind.
  const std::string schema = readTemplateFile(templateFolder / "schema.sql");
  const std::string rows = readTemplateFile(templateFolder / "rows.sql");
  const std::string modelText = readTemplateFile(templateFolder / "metadata.plist");
  const std::string versions = readTemplateFile(templateFolder / "DataModelVersion.plist");
  // The template keeps the model as a property list text, while Z_PLIST gets it in binary form.
  // Parsing here also means that a malformed list throws before any folder exists.
  const auto model = platform::Plist::parse(modelText, (templateFolder / "metadata.plist").string());
  const auto modelBytes = platform::Plist::serialize(model, platform::PlistFormat::binary);

  // This stays outside the try block. When the bundle already exists the call throws, and the
  // cleanup below would otherwise delete a package that was there before.
  makeFreshFolder(bundle);
  try {
    // mkdir makes one level at a time, so the list has to name each parent before its children, as
    // "resources/derivatives" comes before "resources/derivatives/masters".
    for (const auto& sub : kPackageFolders) makeFreshFolder(bundle / sub);
    {
      std::ofstream out(bundle / "database" / "DataModelVersion.plist", std::ios::binary);
      out << versions;
      if (!out) throw std::runtime_error("Cannot write " + (bundle / "database" / "DataModelVersion.plist").string());
    }
    const fs::path databasePath = bundle / "database" / "Photos.sqlite";
    core::db::Configuration configuration;
    configuration.openMode = core::db::OpenMode::readWriteCreate;
    configuration.foreignKeysEnabled = false;
    configuration.label = "Photos.sqlite";
    core::db::Database db(databasePath.string(), configuration);
    // Each library is a store of its own.
    const std::string storeUUID = platform::randomUUIDText();
    // One transaction covers the schema, the rows and the identifiers. The two updates have no
    // WHERE and change only rows that exist, so they must follow the rows script. Both tables get
    // the same store identifier.
    db.inTransaction([&](core::db::Database& d) {
      d.execute(schema);
      d.execute(rows);
      d.execute("UPDATE Z_METADATA SET Z_UUID = ?, Z_PLIST = ?",
                {storeUUID, core::db::Blob(modelBytes.begin(), modelBytes.end())});
      d.execute("UPDATE ZMIGRATIONHISTORY SET ZSTOREUUID = ?", {storeUUID});
    });
    // SQLite cannot switch to WAL inside a transaction, so this waits for the commit. The mode is
    // recorded in the database file and holds for later connections.
    db.execute("PRAGMA journal_mode=WAL");
    db.close();
  } catch (...) {
    // The database object has already been destroyed by unwinding when the folder is removed. An
    // error of the removal is dropped so that the first failure is the one the caller sees.
    std::error_code ignored;
    fs::remove_all(bundle, ignored);
    throw;
  }
}

void PhotosLibraryTemplate::copyPackage(const fs::path& from, const fs::path& bundle) {
  std::error_code error;
  // symlink_status does not follow links, so a link to a folder is refused too. A path that cannot
  // be examined ends in the same message.
  if (!fs::is_directory(fs::symlink_status(from, error)))
    throw std::runtime_error("The library template " + from.string() + " is not a folder");
  // Outside the try block for the same reason as in build: a bundle that was already there must
  // not be removed.
  makeFreshFolder(bundle);
  try {
    std::size_t entries = 0;
    // The iterator yields a folder before its contents, so the parent is in place when a child is
    // copied. It does not descend into linked folders, and a link itself falls through to the
    // refusal below.
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
      // Files and folders both count: the 10,000th entry is still copied and the 10,001st throws.
      if (++entries > kMaxPackageEntries)
        throw std::runtime_error("The library template " + from.string() + " holds too many files");
      const auto relative = it->path().lexically_relative(from);
      const auto status = it->symlink_status();
      if (fs::is_directory(status)) {
        makeFreshFolder(bundle / relative);
      } else if (fs::is_regular_file(status)) {
        fs::copy_file(it->path(), bundle / relative, fs::copy_options::none);
        // A copied file can inherit read-only permissions from the template; the owner needs write
        // access to change it afterwards.
        fs::permissions(bundle / relative, fs::perms::owner_write, fs::perm_options::add);
      } else {
        throw std::runtime_error("The library template holds " + it->path().string() +
                                 ", which is no regular file or folder");
      }
    }
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(bundle, ignored);
    throw;
  }
}

// Reads the whole picture of the store in one go. Tables created later are unknown to hasTable and
// make insert throw.
PhotosOutputStore PhotosOutputStore::read(core::db::Database& db) {
  PhotosOutputStore store;
  // Copies of the store share this cache through the pointer. A store made without read has none,
  // and insert then builds its text on each call.
  store.insertPlans = std::make_shared<InsertPlans>();
  std::vector<std::string> tables;
  db.forEachRow("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid", {},
                [&](const core::db::Row& row) { tables.push_back(row.get<std::string>(0).value_or("")); });
  for (const auto& table : tables) {
    auto& names = store.columns[table];
    for (const auto& column : db.columns(table)) names.insert(column.name);
  }
  // The creation texts are kept because dropping a trigger also removes its text from
  // sqlite_master.
  db.forEachRow("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND sql IS NOT NULL ORDER BY rowid", {},
                [&](const core::db::Row& row) {
                  store.triggers.emplace_back(row.get<std::string>(0).value_or(""),
                                              row.get<std::string>(1).value_or(""));
                });
  db.forEachRow("SELECT Z_ENT, Z_NAME FROM Z_PRIMARYKEY", {}, [&](const core::db::Row& row) {
    store.entities[row.get<std::string>(1).value_or("")] = row.get<std::int64_t>(0).value_or(0);
  });
  return store;
}

bool PhotosOutputStore::hasColumn(const std::string& table, const std::string& column) const {
  const auto found = columns.find(table);
  return found != columns.end() && found->second.count(column) > 0;
}

// Looks up the number this library gives the entity instead of assuming a fixed one. Writing a row
// under a wrong number would make it another kind of object, so a missing name throws.
std::int64_t PhotosOutputStore::entity(NewApplePhotosEntity kind) const {
  const std::string name(entityName(kind));
  const auto found = entities.find(name);
  if (found == entities.end())
    throw std::runtime_error("The Photos library has no entity \"" + name + "\" in its Z_PRIMARYKEY table");
  return found->second;
}

// The cached statement texts. A plan is keyed by the columns the caller names, not by those the
// table has, so a call finds its plan without checking the columns again.
struct PhotosOutputStore::InsertPlans {
  struct Plan {
    std::string table;
    std::vector<std::string> names;
    // Which of the named columns the table has, in the order given.
    std::vector<bool> kept;
    std::string sql;
  };
  // Guards the map and its lists. The plans are const once made and are read without the lock.
  std::mutex mutex;
  // Plans live as long as the store and never move.
  std::unordered_map<std::size_t, std::vector<std::unique_ptr<const Plan>>> byShape;
};

// Adapts rows whose column names are owned strings. The views made here point into `values`, which
// stays alive for the whole call.
void PhotosOutputStore::insert(core::db::Database& db, std::string_view table,
                               const std::vector<std::pair<std::string, core::db::DatabaseValue>>& values) const {
  ColumnValues named;
  named.reserve(values.size());
  for (const auto& [column, value] : values) named.emplace_back(column, value);
  insert(db, table, named);
}

// Finds or makes the plan for this table and list of names, then binds the values the plan keeps.
// The order of the names is part of the shape: the same columns in another order get a plan of
// their own.
void PhotosOutputStore::insert(core::db::Database& db, std::string_view table, const ColumnValues& values) const {
  // A cheap key (the table's name and the names' lengths); the names themselves are compared.
  std::size_t shape = std::hash<std::string_view>{}(table);
  // Different names can share a key: Z_ENT and Z_OPT both have five letters, so swapping one for
  // the other gives the same number. sameShape tells such plans apart within the list.
  for (const auto& entry : values) shape = shape * 31u + entry.first.size();
  const auto sameShape = [&](const InsertPlans::Plan& plan) {
    if (plan.table != table || plan.names.size() != values.size()) return false;
    for (std::size_t i = 0; i < values.size(); ++i)
      if (plan.names[i] != values[i].first) return false;
    return true;
  };
  const auto makePlan = [&] {
    const auto found = columns.find(std::string(table));
    if (found == columns.end()) throw std::runtime_error("The Photos library has no table " + std::string(table));
    InsertPlans::Plan made;
    made.table = table;
    std::string names;
    std::string marks;
    // For Z_PK, ZFOO and Z_ENT on a table without ZFOO, kept becomes true, false, true and the
    // text names two columns with two marks. A left-out column is silent; only a missing table
    // throws.
    for (const auto& [column, value] : values) {
      made.names.emplace_back(column);
      const bool kept = found->second.count(std::string(column)) > 0;
      made.kept.push_back(kept);
      if (!kept) continue;
      names += (names.empty() ? "" : ", ") + std::string(column);
      marks += marks.empty() ? "?" : ", ?";
    }
    made.sql = "INSERT INTO " + std::string(table) + " (" + names + ") VALUES (" + marks + ")";
    return made;
  };
  InsertPlans::Plan unshared;
  const InsertPlans::Plan* plan = &unshared;
  if (insertPlans) {
    // The lock ends with this block, yet the plan stays usable after it: each plan has its own
    // allocation and none is removed, so a growing list moves just the pointers.
    std::lock_guard lock(insertPlans->mutex);
    auto& candidates = insertPlans->byShape[shape];
    const auto same = std::find_if(candidates.begin(), candidates.end(),
                                   [&](const auto& candidate) { return sameShape(*candidate); });
    if (same == candidates.end()) {
      candidates.push_back(std::make_unique<const InsertPlans::Plan>(makePlan()));
      plan = candidates.back().get();
    } else {
      plan = same->get();
    }
  } else {
    unshared = makePlan();
  }
  core::db::Statement statement = db.cachedStatement(plan->sql);
  // SQLite numbers parameters from 1. The index moves on only for kept columns, so in the case of
  // true, false, true the first and third values go to parameters 1 and 2.
  int index = 1;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (plan->kept[i]) statement.bind(index++, values[i].second);
  statement.execute();
}

std::map<std::string, std::int64_t> PhotosOutputStore::lastLocalIds(core::db::Database& db) {
  std::map<std::string, std::int64_t> last;
  for (const auto table : allNewApplePhotosTables()) {
    // The kit:: prefix is needed because inside this class the plain name finds the member
    // function entity, which hides the free one.
    const auto kind = kit::entity(table);
    if (const auto value = lastLocalId(kind, db)) last[std::string(tableName(kind))] = *value;
  }
  return last;
}

const std::vector<NewApplePhotosEntity>& requiredPhotosEntities() {
  using E = NewApplePhotosEntity;
  // Built on first use and kept until the program ends, so the returned reference stays valid.
  static const std::vector<NewApplePhotosEntity> entities = {E::Asset,
                                                             E::AdditionalAssetAttributes,
                                                             E::ExtendedAttributes,
                                                             E::UnmanagedAdjustment,
                                                             E::Keyword,
                                                             E::Album,
                                                             E::Folder,
                                                             E::GenericAlbum,
                                                             E::AlbumList,
                                                             E::ImportSession,
                                                             E::InternalResource,
                                                             E::FileSystemBookmark,
                                                             E::FileSystemVolume};
  return entities;
}

// SQLite keeps such functions per connection, so each connection that may fire these triggers
// needs its own call. The -1 accepts any number of arguments.
void registerCoreDataTriggerFunctions(core::db::Database& db) {
  for (const char* name :
       {"NSCoreDataDATriggerInsertUpdatedAffectedObjectValue", "NSCoreDataDATriggerUpdatedAffectedObjectValue",
        "NSCoreDataTriggerUpdateAffectedObjectValue"}) {
    const int status = sqlite3_create_function_v2(db.handle(), name, -1, SQLITE_UTF8, nullptr, noOpFunction, nullptr,
                                                  nullptr, nullptr);
    if (status != SQLITE_OK)
      throw std::runtime_error(std::string("Cannot register the SQL function ") + name + ": " + sqlite3_errstr(status));
  }
}

// The check beforehand lets this run twice or after a trigger has already gone, where a bare DROP
// TRIGGER would fail.
void dropStoreTriggers(core::db::Database& db, const PhotosOutputStore& store) {
  for (const auto& [name, sql] : store.triggers) {
    if (db.fetchValue<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?", {name})
            .value_or(0) > 0)
      db.execute("DROP TRIGGER " + sqlName(name));
  }
}

// Only names are compared: a trigger present under the same name is left as it is, whatever its
// body. Creating it again would fail.
void restoreStoreTriggers(core::db::Database& db, const PhotosOutputStore& store) {
  for (const auto& [name, sql] : store.triggers) {
    if (db.fetchValue<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?", {name})
            .value_or(0) == 0)
      db.execute(sql);
  }
}

// Core Data keeps the rows of derived entities in the table of their root, so only entities with
// Z_SUPER 0 are visited. The roots are gathered first, so that Z_PRIMARYKEY is not updated while
// it is being read.
void raiseKeyMaxima(core::db::Database& db) {
  std::vector<std::pair<std::int64_t, std::string>> roots;
  db.forEachRow("SELECT Z_ENT, Z_NAME FROM Z_PRIMARYKEY WHERE Z_SUPER = 0", {}, [&](const core::db::Row& row) {
    roots.emplace_back(row.get<std::int64_t>(0).value_or(0), row.get<std::string>(1).value_or(""));
  });
  for (const auto& [entity, name] : roots) {
    // Core Data's table name is Z and the entity name in capitals: GenericAlbum gives
    // ZGENERICALBUM.
    std::string table = "Z";
    for (const char c : name) table += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!db.hasTable(table) || !db.hasColumn(table, "Z_PK")) continue;
    // The maximum is never lowered: with Z_MAX 40, a greatest key of 57 raises it to 57 and one of
    // 30 changes nothing. For an empty table MAX is NULL, the comparison is not true and the row
    // stays as it was.
    db.execute("UPDATE Z_PRIMARYKEY SET Z_MAX = (SELECT MAX(Z_PK) FROM " + sqlName(table) +
                   ") WHERE Z_ENT = ? AND (SELECT MAX(Z_PK) FROM " + sqlName(table) + ") > Z_MAX",
               {entity});
  }
}

}  // namespace tremoline::kit
