/*
 * Opens a single variant in Capture One and hands new master files to it, both by running scripts
 * against a catalog database on disk. Each factory resolves the given path to a database file and
 * returns null if there is none, so an object made that way starts with a database path and a
 * document name. Opening goes from UUID to row key through a read-only query, then to a script
 * call; ingesting needs no query and goes straight to the script. Both report through an optional
 * completion that runs before the method returns, with the database path on success and an error
 * value otherwise.
 */
#include "kit/captureone/captureone_opener.h"

#include <filesystem>

#include "core/db/configuration.h"
#include "core/db/database.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/captureone/captureone_queries.h"
#include "kit/captureone/captureone_record_decoding.h"
#include "kit/captureone/captureone_scripts.h"
#include "kit/model/catalog_errors.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/automation/script_runner.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
using platform::LogLevel;

namespace {

// The error_code overload keeps filesystem failures from throwing: a missing path, a directory or
// an unreadable parent all give false.
bool isFile(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

bool isCaptureOneInstalled() { return false; }

std::unique_ptr<CaptureOneCatalogOpener> CaptureOneCatalogOpener::make(const std::string& path, bool session,
                                                                       std::function<bool()> isInstalled) {
  const auto database =
      session ? CaptureOneSessionHelper::sessionDatabaseURL(path) : CaptureOneCatalogHelper::databaseURL(path);
  if (!database || !isFile(*database)) return nullptr;
  // The name comes from the path the caller gave, not from the resolved database. For example,
  // "/p/Work.ext" gives "Work" for a catalog and "Work.ext" for a session.
  const fs::path given(path);
  // Capture One lists a catalog by its name, a session by its database's full file name.
  const auto name = session ? given.filename().string() : given.stem().string();
  // An empty std::function throws when called, so it is replaced here and openVersion can call
  // isInstalled_ without testing it.
  if (!isInstalled) isInstalled = isCaptureOneInstalled;
  return std::unique_ptr<CaptureOneCatalogOpener>(
      new CaptureOneCatalogOpener(*database, name, session, std::move(isInstalled)));
}

CaptureOneCatalogOpener::CaptureOneCatalogOpener(std::string path, std::string documentName, bool session,
                                                 std::function<bool()> isInstalled)
    : _path(std::move(path)),
      _documentName(std::move(documentName)),
      session_(session),
      isInstalled_(std::move(isInstalled)) {}

CatalogType CaptureOneCatalogOpener::catalogType() const {
  return session_ ? CatalogType::captureOneSession() : CatalogType::captureOne();
}

// Looks for an entry named "writelock" in the folder that holds the database. If the check itself
// fails, the answer is false, the same as when there is no lock.
bool CaptureOneCatalogOpener::isCatalogOpenInApp() const {
  std::error_code error;
  return fs::exists(fs::path(_path).parent_path() / "writelock", error);
}

// Returns no value both when the database cannot be opened and when the query throws, so the
// caller cannot tell them apart; only the log does. No exception derived from std::exception
// leaves this method.
std::optional<std::int64_t> CaptureOneCatalogOpener::lookupVariantId(const std::string& variantUUID) const {
  try {
    core::db::Configuration configuration;
    configuration.label = session_ ? "CaptureOneSession opener" : "CaptureOne opener";
    // Without a live write-ahead log the file is read as it is, so no file appears beside it.
    std::error_code error;
    // SQLite names the log by adding "-wal" to the full database name, so "a.db" is paired with
    // "a.db-wal". Immutable mode ignores that log, and commits still held in it would be missed,
    // so the mode is used only when no log is found.
    const bool liveLog = fs::exists(_path + "-wal", error);
    configuration.openMode = core::db::OpenMode::readOnly;
    configuration.immutable = !liveLog;
    // The optional lets the inner try cover the opening alone while the connection stays alive for
    // the query below.
    std::optional<core::db::Database> opened;
    try {
      opened.emplace(_path, configuration);
    } catch (const std::exception& error) {
      TREMOLINE_KIT_LOG(LogLevel::error, "Failed to open the database for C1 catalog at " + _path +
                                             " in the CatalogOpener. Error is: " + error.what());
      return std::nullopt;
    }
    auto& db = *opened;
    return db.fetchValue<std::int64_t>(
        captureone_detail::sqlText(captureone_detail::CaptureOneSQLQuery::variantForUUIDQuery),
        core::db::StatementArguments{variantUUID});
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to resolve the ID of the variant '" + variantUUID +
                                            "' because of error: " + error.what());
    return std::nullopt;
  }
}

void CaptureOneCatalogOpener::openVersion(const std::string& variantUUID,
                                          std::function<void(CatalogOpenResult)> completion) {
  // Errors are wrapped in an exception_ptr and passed to the completion, never thrown. Capturing
  // by reference is enough because the lambda is used only during this call.
  const auto fail = [&](CatalogOpenError::Case which, std::string reason = {}) {
    if (completion) completion(std::make_exception_ptr(CatalogOpenError(which, std::move(reason))));
  };
  if (!isInstalled_()) return fail(CatalogOpenError::Case::targetAppIsNotInstalled);
  const auto variantId = lookupVariantId(variantUUID);
  // Tests whether a key was found, not its value, so a row key of 0 would still go on to the
  // script.
  if (!variantId) return fail(CatalogOpenError::Case::failedToFindVersionForOpening);
  // The row key, the database and the name go to the handler as arguments, never into its text.
  const auto call = captureOneOpenVariantCall(std::to_string(*variantId), _path, _documentName, session_);
  const auto outcome = platform::ScriptRunner::shared().run(call);
  // Completed and scriptError both leave the switch and reach the success call at the end; the
  // other two outcomes return early, so the completion runs only once.
  switch (outcome.status) {
    case platform::ScriptRunResult::Status::completed:
      break;
    case platform::ScriptRunResult::Status::scriptError:
      // The script shows its own dialogs; an error it reports does not undo the opening.
      TREMOLINE_KIT_LOG(LogLevel::error, "An error as occured when we try to open a picture in capture One: " +
                                             outcome.errorDescription);
      break;
    case platform::ScriptRunResult::Status::compileFailed: {
      // An empty description becomes "-", so the log line and the error always carry some text.
      const std::string reason = outcome.errorDescription.empty() ? "-" : outcome.errorDescription;
      TREMOLINE_KIT_LOG(LogLevel::error, "Failed to compile AppleScript: " + reason);
      return fail(CatalogOpenError::Case::failedToCreateAndCompileAppleScript, reason);
    }
    case platform::ScriptRunResult::Status::applicationNotInstalled:
      return fail(CatalogOpenError::Case::unexpectedError);
  }
  if (completion) completion(_path);
}

// Handles catalogs only, so the document name is always the file name without its extension, as in
// the opener's catalog case.
std::shared_ptr<CaptureOneCatalogAutomator> CaptureOneCatalogAutomator::make(const std::string& path,
                                                                             std::function<bool()> isInstalled) {
  const auto database = CaptureOneCatalogHelper::databaseURL(path);
  if (!database || !isFile(*database)) return nullptr;
  if (!isInstalled) isInstalled = isCaptureOneInstalled;
  return std::make_shared<CaptureOneCatalogAutomator>(*database, fs::path(path).stem().string(),
                                                      std::move(isInstalled));
}

CaptureOneCatalogAutomator::CaptureOneCatalogAutomator(std::string path, std::string documentName,
                                                       std::function<bool()> isInstalled)
    : _path(std::move(path)), _documentName(std::move(documentName)), isInstalled_(std::move(isInstalled)) {}

CatalogType CaptureOneCatalogAutomator::catalogType() const { return CatalogType::captureOne(); }

// Success means the script was run with the paths, not that each file was imported. Failures
// arrive as ingestionError values rather than the exception pointers openVersion uses.
void CaptureOneCatalogAutomator::ingestNewMasterFiles(const std::vector<MasterToIngest>& mastersToIngest,
                                                      const std::function<void(AutomatorResult)>& completion) {
  if (!isInstalled_()) {
    if (completion) completion(CatalogAutomatorError::ingestionError("CaptureOne not installed"));
    return;
  }
  // Only the path of each master is passed on, in the given order and with duplicates kept. An
  // empty list still runs the script, with no paths.
  std::vector<std::string> paths;
  paths.reserve(mastersToIngest.size());
  for (const auto& master : mastersToIngest) paths.push_back(master.path);
  const auto outcome = platform::ScriptRunner::shared().run(captureOneImportCall(paths, _path, _documentName));
  switch (outcome.status) {
    case platform::ScriptRunResult::Status::completed:
      break;
    case platform::ScriptRunResult::Status::scriptError:
      // Capture One refusing a file is its own business: the files were handed over.
      TREMOLINE_KIT_LOG(LogLevel::error, "An error has occured when we tried to ingest a picture in capture One: " +
                                             outcome.errorDescription);
      break;
    case platform::ScriptRunResult::Status::compileFailed: {
      const std::string reason = outcome.errorDescription.empty() ? "-" : outcome.errorDescription;
      TREMOLINE_KIT_LOG(LogLevel::error, "Error in script " + reason);
      if (completion) completion(CatalogAutomatorError::ingestionError(reason));
      return;
    }
    // The runner can report the application missing even after the check at the top passed, so the
    // same message is given here.
    case platform::ScriptRunResult::Status::applicationNotInstalled:
      if (completion) completion(CatalogAutomatorError::ingestionError("CaptureOne not installed"));
      return;
  }
  if (completion) completion(_path);
}

}  // namespace tremoline::kit
