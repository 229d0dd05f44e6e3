#include "app/conversion_session.h"

#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

#include "app/app_info.h"
#include "app/conversion_screen_model.h"
#include "app/file_writing.h"
#include "app/master_reachability.h"
#include "app/volume_checks.h"
#include "core/db/database_error.h"
#include "core/imaging/ml_support.h"
#include "core/util/file_system_helpers.h"
#include "kit/captureone/captureone_camera_names.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_destinations.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/conversion/destination_space.h"
#include "kit/conversion/partial_catalog.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/model/catalog_app.h"
#include "kit/model/catalog_volume.h"
#include "kit/model/version_preview.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_info.h"
#include "kit/reader/catalog_recognition.h"
#include "kit/reader/catalog_signature.h"
#include "kit/reader/preview_capabilities.h"
#include "kit/reader/recorded_volume_roots.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "kit/support/kit_error.h"
#include "platform/progress/progress.h"
#include "platform/resources/string_table.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::app {
namespace {

namespace fs = std::filesystem;

// "dir/" and "dir/." name the folder "dir".
fs::path withoutTrailingSlash(fs::path path) {
  while (path.has_relative_path() && path.filename().empty()) path = path.parent_path();
  return path;
}

// The folder a source lives in: the source itself when it is a folder (a folder tree or a package),
// else the folder that holds the catalog file, with its previews and journals.
fs::path sourceTree(const fs::path& source) {
  std::error_code ec;
  return fs::is_directory(source, ec) ? source : source.parent_path();
}

std::string describe(std::exception_ptr error, std::string* technical) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    if (technical != nullptr) *technical = e.what();
    return kit::localizedDescriptionOf(e);
  } catch (...) {
    if (technical != nullptr) *technical = "unknown error";
    return "unknown error";
  }
}

// The run's three logs in the export folder, with `suffix` ("-1") after the first part of each name.
RunLogFiles logFilesIn(const fs::path& folder, const std::string& suffix) {
  return {(folder / ("Tremoline" + suffix + ".log")).string(), (folder / ("conversion" + suffix + ".log.csv")).string(),
          (folder / ("conversion" + suffix + ".log.txt")).string()};
}

bool existsHere(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// The first free suffix ("", "-1", "-2" ...) for this run's logs in a folder that holds a run's logs.
std::string freeLogSuffix(const fs::path& folder) {
  for (unsigned long long n = 0;; ++n) {
    const std::string suffix = n == 0 ? std::string() : "-" + std::to_string(n);
    const auto logs = logFilesIn(folder, suffix);
    if (!existsHere(logs.textLog) && !existsHere(logs.issueLog) && !existsHere(logs.resultText)) return suffix;
  }
}

// "<name>", "<name>-1", "<name>-2" ...: the first that nothing in `parent` holds.
fs::path freeFolderIn(const fs::path& parent, const std::string& name) {
  for (unsigned long long n = 0;; ++n) {
    const fs::path candidate = parent / (n == 0 ? name : name + "-" + std::to_string(n));
    if (!existsHere(candidate.string())) return candidate;
  }
}

// "2026-12-17T09:55:02.1234+0000": the start of a run with the zone it was read in.
std::string startTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  char zone[8];
  std::strftime(zone, sizeof zone, "%z", &local);
  const auto tenths =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000 / 100;
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%04lld", static_cast<long long>(tenths));
  return std::string(date) + fraction + zone;
}

// The block of one application: where it is installed, whether it is, and its version ("-" for what
// cannot be told).
std::string applicationBlock(std::string_view format, const kit::CatalogType& kind) {
  std::string path = "-", installed = "-", version = "-";
  if (const auto* app = kind.appType()) {
    const auto url = app->applicationURL();
    path = url.value_or("-");
    installed = url ? "yes" : "no";
    if (const auto v = app->installedVersion()) version = v->text();
  }
  return platform::formatText(format, {path, installed, version});
}

const std::string kHyphens(81, '-');

}  // namespace

std::string name(SessionState state) {
  switch (state) {
    case SessionState::idle:
      return "idle";
    case SessionState::preparing:
      return "preparing";
    case SessionState::checking:
      return "checking";
    case SessionState::running:
      return "running";
    case SessionState::finished:
      return "finished";
    case SessionState::failed:
      return "failed";
    case SessionState::cancelled:
      return "cancelled";
    case SessionState::refused:
      return "refused";
  }
  return "idle";
}

std::string name(SessionOutcome outcome) {
  switch (outcome) {
    case SessionOutcome::completed:
      return "completed";
    case SessionOutcome::failed:
      return "failed";
    case SessionOutcome::cancelled:
      return "cancelled";
    case SessionOutcome::refused:
      return "refused";
    case SessionOutcome::unanswered:
      return "unanswered";
  }
  return "failed";
}

std::string name(ProgressKind kind) {
  switch (kind) {
    case ProgressKind::masters:
      return "masters";
    case ProgressKind::versions:
      return "versions";
    case ProgressKind::videos:
      return "videos";
    case ProgressKind::faces:
      return "faces";
    case ProgressKind::albums:
      return "albums";
  }
  return "masters";
}

const std::vector<std::string>& preflightQuestionIds() {
  static const std::vector<std::string> ids = {"photos-source", "iview-source",    "captureone-calibration",
                                               "previews-all",  "no-previews",     "masters-synced",
                                               "photo-streams", "volumes-offline", "missing-root-folders"};
  return ids;
}

bool SessionQuestion::proceeds(const std::string& choice) const {
  return std::find(choices.begin(), choices.end(), choice) != choices.end() &&
         std::find(stopping.begin(), stopping.end(), choice) == stopping.end();
}

std::vector<std::string> sourceFolders(const std::string& source) {
  std::error_code ec;
  const fs::path given = withoutTrailingSlash(fs::absolute(source, ec).lexically_normal());
  std::vector<std::string> folders{sourceTree(given).string()};
  // A catalog given through a link keeps its journals and previews beside the file the link names.
  if (const auto real = fs::weakly_canonical(given, ec); !ec && sourceTree(real) != sourceTree(given))
    folders.push_back(sourceTree(real).string());
  return folders;
}

std::vector<std::string> sourceDamageSince(std::uint64_t mark, const std::string& source,
                                           const std::string& destination) {
  std::vector<std::string> texts;
  std::error_code ec;
  const auto temporary = fs::temp_directory_path(ec);
  const auto folders = sourceFolders(source);
  // The databases name the files they opened, links resolved.
  std::error_code realError;
  const auto real = fs::weakly_canonical(source, realError);
  for (const auto& [file, message] : core::db::databasesCorruptSince(mark)) {
    if (file.empty() || (!destination.empty() && isInsideFolder(file, destination))) continue;
    // The source's own files, or the working copies readers make of them; the catalogs another
    // part of the program reads meanwhile are not this source's.
    const bool sourceFile = file == source || (!realError && fs::path(file) == real);
    const bool ownFile = sourceFile || std::any_of(folders.begin(), folders.end(), [&file = file](const auto& folder) {
                           return isInsideFolder(file, folder);
                         });
    if (!ownFile && (ec || !isInsideFolder(file, temporary.string()))) continue;
    // A working copy's path says nothing to the user; a file of the source's own tree does.
    texts.push_back("The catalog " + source + " is damaged (" + (ownFile && !sourceFile ? file + ": " : std::string()) +
                    message + ")");
  }
  return texts;
}

bool isInsideFolder(const std::string& inner, const std::string& outer) {
  std::error_code ec;
  const auto a = withoutTrailingSlash(fs::weakly_canonical(inner, ec));
  const auto b = withoutTrailingSlash(fs::weakly_canonical(outer, ec));
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
    if (ai == a.end() || *ai != *bi) return false;
  }
  return true;
}

std::string conversionLogHeader(const kit::CatalogHelper& reader, const Destination& destination,
                                const ConversionOptions& options) {
  std::vector<std::string> lines;
  struct utsname system {};
  ::uname(&system);
  lines.push_back(std::string(system.sysname) + " " + system.release);
  struct sysinfo memory {};
  ::sysinfo(&memory);
  lines.push_back("Memory: " + std::to_string(static_cast<unsigned long long>(memory.totalram) * memory.mem_unit) +
                  " bytes #Processors: " + std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)) + "/" +
                  std::to_string(::sysconf(_SC_NPROCESSORS_CONF)) + " ");
  lines.push_back(kHyphens);
  lines.push_back(versionText());
  lines.push_back(kit::KespCatalogKitModule::versionBanner());
  auto& helper = const_cast<kit::CatalogHelper&>(reader);
  if (const auto info = helper.getInfo(); info && info->photoCount && info->videoCount) {
    const kit::CatalogHelperConfiguration none;
    lines.push_back(kHyphens);
    lines.push_back("Theoretical master count: " + std::to_string(info->expectedMasterCount(none)));
    lines.push_back("Theoretical version count: " + std::to_string(info->expectedVersionCount(none)));
    lines.push_back("Theoretical video count: " + std::to_string(info->videoCount->masterVideoCount()));
    lines.push_back("Theoretical video version count: " + std::to_string(info->videoCount->versionCount));
    lines.push_back("Theoretical album count: " + std::to_string(info->albumCount));
  }
  lines.push_back(kHyphens);
  lines.push_back(optionsDescription(options));
  lines.push_back(kHyphens);
  lines.push_back(applicationBlock(platform::localized("Source Application: %@\nisInstalled: %@\nVersion: %@"),
                                   reader.getCatalogType()));
  lines.push_back(kHyphens);
  lines.push_back(applicationBlock(platform::localized("Destination Application: %@\nisInstalled: %@\nVersion: %@"),
                                   destination.kind));
  lines.push_back(kHyphens);
  const auto catalogName = reader.getCatalogName();
  lines.push_back(platform::formatText(
      platform::localized("Conversion of the library: %@\nSource: %@\nStarted: %@"),
      {catalogName.empty() ? std::string("-") : catalogName, reader.getCatalogType().name(), startTime()}));
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

ConversionSession::ConversionSession(SessionRequest request, Observer observer)
    : request_(std::move(request)), observer_(std::move(observer)) {}

bool ConversionSession::cancelRequested() const {
  return cancelled_ || (request_.cancelRequested && request_.cancelRequested());
}

void ConversionSession::setState(SessionState state) {
  state_ = state;
  if (observer_.stateChanged) observer_.stateChanged(state);
}

void ConversionSession::emit(SessionProgress progress) {
  std::lock_guard lock(emitMutex_);
  if (progress.totals.empty()) progress.totals = totals_;
  if (observer_.progress) observer_.progress(progress);
}

SessionReport ConversionSession::finish(SessionReport report, SessionState state) {
  if (lock_) {
    // A folder made for a run that wrote nothing into it goes again.
    std::error_code ec;
    if (madeOutputFolder_ && fs::is_empty(lock_->folder(), ec)) fs::remove(lock_->folder(), ec);
    lock_.reset();
  }
  madeOutputFolder_ = false;
  setState(state);
  return report;
}

bool ConversionSession::lockOutputFolder(SessionReport& report, const fs::path& output) {
  // The run holding a folder above takes everything new in it for its own, this run's too.
  if (const auto above = heldFolderAbove(output.string())) {
    report.outcome = SessionOutcome::refused;
    report.message = "--out " + output.string() + " lies inside " + above->folder() + ", in use by another conversion" +
                     (above->holder() ? " (process " + std::to_string(*above->holder()) + ")" : std::string()) +
                     "; wait for it to end or choose another folder";
    return false;
  }
  std::error_code ec;
  if (!fs::exists(output, ec)) {
    fs::create_directories(output, ec);
    if (ec) {
      report.outcome = SessionOutcome::failed;
      report.message = "cannot make the export folder " + output.string() + ": " + ec.message();
      return false;
    }
    madeOutputFolder_ = true;
  }
  try {
    lock_ = std::make_unique<ExportFolderLock>(output.string());
  } catch (const ExportFolderLock::Busy& busy) {
    // The other run uses the folder, also one this run made a moment ago.
    madeOutputFolder_ = false;
    report.outcome = SessionOutcome::refused;
    report.message = "--out " + output.string() + " is in use by another conversion" +
                     (busy.holder() ? " (process " + std::to_string(*busy.holder()) + ")" : std::string()) +
                     "; wait for it to end or choose another folder";
    return false;
  } catch (const std::exception& e) {
    report.outcome = SessionOutcome::failed;
    report.message = "cannot lock the export folder " + output.string() + ": " + e.what();
    return false;
  }
  return true;
}

bool ConversionSession::prepare(SessionReport& report, kit::CatalogHelperPtr& reader, bool writing) {
  setState(SessionState::preparing);
  const auto& table = request_.table ? *request_.table : DestinationTable::shared();
  report.destination = table.find(request_.destination);
  if (report.destination == nullptr) {
    report.outcome = SessionOutcome::refused;
    report.message = "destination '" + request_.destination + "' is not available; this build writes: " + table.names();
    return false;
  }
  const auto& destination = *report.destination;
  const fs::path source = withoutTrailingSlash(fs::absolute(request_.sourcePath).lexically_normal());
  std::error_code ec;
  if (!fs::exists(source, ec)) {
    report.outcome = SessionOutcome::failed;
    report.message = request_.sourcePath + ": no such file or folder";
    return false;
  }
  bool skipFileMetadata = false;
  for (const auto& setting : request_.settings) {
    if (setting.option->id == "skip-file-metadata" && setting.value == "yes") skipFileMetadata = true;
  }
  reader = kit::CatalogHelperFactory::getCatalogHelper(source.string(), readerConfiguration(skipFileMetadata));
  if (!reader) {
    report.outcome = SessionOutcome::failed;
    report.message = request_.sourcePath + ": no catalog this build can read";
    return false;
  }
  const auto sourceKind = reader->getCatalogType();
  report.sourceKind = sourceKind;
  report.sourcePath = source.string();
  if (!kit::canRunConversion(sourceKind, destination.kind)) {
    std::string possible;
    for (const auto& row : table.destinations()) {
      if (!kit::canRunConversion(sourceKind, row.kind)) continue;
      possible += (possible.empty() ? "" : ", ") + row.name;
    }
    report.outcome = SessionOutcome::refused;
    report.message =
        "a " + sourceKind.name() + " catalog cannot be converted into '" + destination.name + "'; " +
        (possible.empty() ? std::string("this build writes no destination it can go to") : "it can go to: " + possible);
    return false;
  }
  try {
    report.options = applySettings(destination, request_.settings, sourceKind);
  } catch (const std::invalid_argument& e) {
    report.outcome = SessionOutcome::refused;
    report.message = e.what();
    return false;
  }
  // The name comes from the resolved source path, never empty or hidden.
  if (report.options->fileConvertedName.empty()) {
    std::string base =
        fs::is_directory(source, ec) && sourceKind.isFolderTree() ? source.filename().string() : source.stem().string();
    while (!base.empty() && base.front() == '.') base.erase(base.begin());
    report.options->fileConvertedName = base.empty() ? "Converted" : base;
  }
  // The styles made from presets are written outside --out: never into the source either.
  if (const auto& styles = report.options->stylesFolderPath;
      !styles.empty() && report.options->presetConversionOption != kit::PresetsConversionType::Never) {
    const auto folder = fs::absolute(core::expandingTildeInPath(styles), ec).lexically_normal();
    for (const auto& tree : sourceFolders(source.string())) {
      if (!isInsideFolder(folder.string(), tree)) continue;
      report.outcome = SessionOutcome::refused;
      report.message =
          "--styles-folder " + styles + " lies inside the source's folder " + tree + "; choose a folder outside it";
      return false;
    }
  }
  if (const auto& presets = report.options->lightroomPresetsFolderPath;
      !presets.empty() && report.options->presetConversionOption != kit::PresetsConversionType::Never &&
      !fs::is_directory(core::expandingTildeInPath(presets), ec)) {
    report.outcome = SessionOutcome::refused;
    report.message = "--lightroom-presets " + presets + " is not a folder; give the folder of the Lightroom presets";
    return false;
  }
  if (!request_.outputFolder.empty() || writing) {
    const fs::path output(request_.outputFolder);
    if (output.empty()) {
      report.outcome = SessionOutcome::refused;
      report.message = "--out is required";
      return false;
    }
    for (const auto& tree : sourceFolders(source.string())) {
      if (!isInsideFolder(output.string(), tree)) continue;
      report.outcome = SessionOutcome::refused;
      report.message =
          "--out " + output.string() + " lies inside the source's folder " + tree + "; choose a folder outside it";
      return false;
    }
    if (isInsideFolder(source.string(), output.string())) {
      report.outcome = SessionOutcome::refused;
      report.message =
          "--out " + output.string() + " holds the source " + source.string() + "; choose a folder beside it";
      return false;
    }
    if (fs::exists(output, ec) && !fs::is_directory(output, ec)) {
      report.outcome = SessionOutcome::refused;
      report.message = "--out " + output.string() + " is not a folder";
      return false;
    }
    auto& options = *report.options;
    // A run holds its export folder from here to its end: two runs into one folder would merge.
    if (writing && !lockOutputFolder(report, output)) return false;
    fs::path exportFolder = output;
    std::string logSuffix;
    if (fs::is_directory(output, ec) && !fs::is_empty(output, ec)) {
      if (!options.mergeIntoExportFolder && !options.forceIntoExportFolder) {
        report.outcome = SessionOutcome::refused;
        report.message = "--out " + output.string() + " is not empty; choose an empty or new folder, or add " +
                         (destination.accepts("merge") ? "--merge to merge into what it holds (identical files are "
                                                         "kept) or "
                                                       : "") +
                         "--force to write into a new folder of a free name inside it";
        return false;
      }
      if (options.forceIntoExportFolder) {
        // Beside what the folder holds: the run gets a new export folder of a free name in it, as every
        // run of the desktop program does.
        exportFolder = freeFolderIn(output, exportFolderName());
      } else {
        // A merge goes into the tree of the same name; its logs never replace an earlier run's.
        logSuffix = freeLogSuffix(output);
      }
      // A merge, too, copies anew what an unfinished catalog holds: it never takes that catalog up.
      for (const auto& partial : kit::partialCatalogsIn(output.string(), 3)) {
        report.warnings.push_back("--out " + output.string() + " holds the unfinished catalog " + partial +
                                  " of an interrupted run; this run writes beside it into " + exportFolder.string());
      }
    }
    report.logFiles = logFilesIn(exportFolder, logSuffix);
    options.catalogFolderPath = exportFolder.string();
  }
  return true;
}

namespace {

// The bytes of the masters (and videos) a run would copy, as far as their files are found: the
// figure the free space of the destination is checked against.
std::uint64_t bytesToCopy(const kit::CatalogHelperPtr& reader, bool withVideos, const std::function<bool()>& stop) {
  std::uint64_t total = 0;
  const auto add = [&](const std::optional<std::string>& path) {
    struct stat info {};
    if (path && ::stat(path->c_str(), &info) == 0 && S_ISREG(info.st_mode))
      total += static_cast<std::uint64_t>(info.st_size);
  };
  if (auto* masters = kit::capability<kit::HasMasters>(reader)) {
    for (const auto& master : masters->masters(nullptr)) {
      if (stop()) return total;
      add(master->masterPath());
    }
  }
  if (auto* videos = kit::capability<kit::HasVideos>(reader); videos && withVideos) {
    for (const auto& video : videos->videos(nullptr)) {
      if (stop()) return total;
      add(video->videoPath());
    }
  }
  return total;
}

// Whether the entries a run made are its own log files alone (with the folder it made for them).
bool onlyLogsIn(const std::vector<std::string>& created, const RunLogFiles& logs, const fs::path& madeFolder) {
  const std::set<std::string> own{logs.textLog, logs.issueLog, logs.resultText};
  for (const auto& entry : created) {
    if (!madeFolder.empty() && fs::path(entry) == madeFolder) continue;
    if (!own.count(entry)) return false;
  }
  return !created.empty();
}

// A damaged page of a source database that a reader read past: what it held is missing from the
// run, so it is named in the run's report and the run is not complete.
void addSourceDamage(kit::CatalogCreatorResult& result, std::uint64_t mark, const std::string& source,
                     const fs::path& output) {
  for (auto& text : sourceDamageSince(mark, source, output.string())) {
    result.addIssue(kit::CatalogCreatorIssueCategory::catalogContent,
                    kit::CatalogCreatorIssueSubCategory::corruptedDataInSource(),
                    kit::CatalogObjectProxy::named(kit::CatalogObjectProxy::Case::library,
                                                   std::move(text) + ": what its damaged part holds is not converted"));
  }
}

// Removes what lies below `folder` and is not in `held` (a new folder with all it holds).
// Removes `path` with all below it: false when anything of it is still there.
bool removedWhole(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  const auto status = fs::symlink_status(path, ec);
  return status.type() == fs::file_type::not_found;
}

// Removes what lies below `folder` besides the entries it `held`; the entries that could not be removed.
std::vector<std::string> removeAddedBelow(const fs::path& folder, const std::set<std::string>& held) {
  std::vector<fs::path> added;
  std::error_code walk;
  for (fs::recursive_directory_iterator it(folder, walk), end; !walk && it != end; it.increment(walk)) {
    if (held.count(it->path().string())) continue;
    added.push_back(it->path());
    it.disable_recursion_pending();
  }
  std::vector<std::string> left;
  for (const auto& path : added) {
    if (!removedWhole(path)) left.push_back(path.string());
  }
  return left;
}

// Whether anything lies below `folder` that it did not hold, besides the entries of `besides` (with
// all below them); a folder that cannot be listed whole may hold some.
bool addedBelow(const fs::path& folder, const std::set<std::string>& held, const std::vector<std::string>& besides) {
  const std::set<std::string> skipped(besides.begin(), besides.end());
  std::error_code walk;
  for (fs::recursive_directory_iterator it(folder, walk), end; !walk && it != end; it.increment(walk)) {
    const auto path = it->path().string();
    if (held.count(path)) continue;
    if (!skipped.count(path)) return true;
    it.disable_recursion_pending();
  }
  return static_cast<bool>(walk);
}

// A folder tree without one photo or video is most often the folder of a catalog given instead of
// the catalog: converting it would write an empty catalog and call that a success.
std::optional<std::string> emptyFolderTreeMessage(const kit::CatalogHelperPtr& reader, const std::string& folder) {
  auto* masters = kit::capability<kit::HasMasters>(reader);
  auto* videos = kit::capability<kit::HasVideos>(reader);
  if ((masters && !masters->masters(nullptr).empty()) || (videos && !videos->videos(nullptr).empty())) {
    return std::nullopt;
  }
  std::string message = "no photos or videos were found in the folder " + folder;
  std::vector<std::string> catalogs;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end && catalogs.size() < 3; it.increment(ec)) {
    try {
      const auto kind = kit::recognizeCatalogKind(kit::CatalogProbe(it->path().string()));
      if (kind != kit::CatalogType::fileSystem()) catalogs.push_back(it->path().string());
    } catch (const std::exception&) {
      // Not a catalog.
    }
  }
  std::sort(catalogs.begin(), catalogs.end());
  if (!catalogs.empty()) {
    message += "; it holds the catalog " + catalogs.front() + ": give the catalog's own path";
  }
  return message;
}

}  // namespace

bool ConversionSession::preflight(SessionReport& report, const kit::CatalogHelperPtr& reader) {
  setState(SessionState::checking);
  try {
    if (!reader->load(kit::CatalogLoadingHint::migration)) {
      report.outcome = SessionOutcome::failed;
      report.message = "cannot load the catalog " + request_.sourcePath;
      return false;
    }
  } catch (const std::exception& e) {
    kit::KespCatalogKitModule::log(platform::LogLevel::error, [&] {
      return "Unexpected error when checking the catalog " + reader->getCatalogName();
    });
    report.outcome = SessionOutcome::failed;
    report.technicalMessage = e.what();
    report.message = kit::localizedDescriptionOf(e);
    return false;
  }
  // The summary and the checks take no cancellation of their own: on a large catalog they read for
  // seconds, so a stop ends their queries, and what they throw then is the stop.
  struct EndInterruption {
    kit::HasInterruptibleReads* reads;
    ~EndInterruption() {
      if (reads) reads->interruptReadsWhen(nullptr);
    }
  } interruption{kit::capability<kit::HasInterruptibleReads>(reader)};
  if (interruption.reads) interruption.reads->interruptReadsWhen(&stopAsked_);
  try {
    return preflightChecks(report, reader);
  } catch (const std::exception&) {
    if (!cancelRequested()) throw;
    report.outcome = SessionOutcome::cancelled;
    return false;
  }
}

bool ConversionSession::preflightChecks(SessionReport& report, const kit::CatalogHelperPtr& reader) {
  const auto stopped = [&] {
    if (!cancelRequested()) return false;
    report.outcome = SessionOutcome::cancelled;
    return true;
  };
  try {
    report.sourceInfo = reader->getInfo();
    if (auto* timeline = kit::capability<kit::HasTimeline>(reader)) report.countOnDates = timeline->getPhotoDates();
    report.sourceOrganisation = organisationCounts(*reader);
    if (const auto signature = reader->signature()) report.sourceSignature = signature->hash();
  } catch (const std::exception& e) {
    // The summary serves the cache and the history only; the run does not depend on it.
    if (!cancelRequested()) {
      kit::KespCatalogKitModule::log(platform::LogLevel::warning,
                                     [&] { return "no summary of " + request_.sourcePath + ": " + e.what(); });
    }
  }
  if (stopped()) {
    // Counts a stop cut short describe no catalog.
    report.sourceInfo.reset();
    report.sourceOrganisation.reset();
    report.countOnDates.clear();
    report.sourceSignature.reset();
    return false;
  }
  const auto& options = *report.options;
  std::vector<SessionQuestion> questions;
  const auto sourceKind = reader->getCatalogType();
  if (sourceKind == kit::CatalogType::fileSystem()) {
    if (auto message = emptyFolderTreeMessage(reader, request_.sourcePath)) {
      report.outcome = SessionOutcome::failed;
      report.message = *message;
      return false;
    }
  }
  if (sourceKind == kit::CatalogType::newApplePhotos()) {
    questions.push_back({"photos-source",
                         "Apple Photos keeps some edits and shared items where they cannot be read; the conversion "
                         "carries what the library holds on disk",
                         {"continue", "cancel"},
                         {"cancel"}});
  } else if (sourceKind == kit::CatalogType::iViewMedia() || sourceKind == kit::CatalogType::mediaPro()) {
    questions.push_back({"iview-source",
                         "an iView MediaPro catalog keeps no edits; the conversion carries its files and metadata",
                         {"continue", "cancel"},
                         {"cancel"}});
  }
  // Capture One's film curves and camera profiles come from its installation. Where none is given
  // (always so on this system unless a copy of its folder is named) there is nothing to ask about;
  // an installation whose data cannot be read is told before the run.
  if (report.destination->kind == kit::CatalogType::captureOne() &&
      kit::CaptureOneDataHelper::applicationURL().has_value()) {
    const auto& calibration = kit::CaptureOneDataHelper::shared();
    if (!calibration.isLoaded() && calibration.loadingError()) {
      const std::string reason = calibration.loadingError()->localizedDescription();
      questions.push_back({"captureone-calibration",
                           "Capture One's calibration data cannot be read: " + reason +
                               "; the catalog is converted without its film curves and camera profiles",
                           {"continue", "cancel"},
                           {"cancel"},
                           {},
                           {},
                           reason});
    }
  }
  if (options.previewImportType != kit::PreviewImportType::Never) {
    if (kit::capability<kit::HasPreviews>(reader) != nullptr) {
      if (options.previewImportType == kit::PreviewImportType::Always) {
        questions.push_back({"previews-all",
                             "--previews always imports every preview of the source, also where the master is better",
                             {"continue", "review-options"},
                             {"review-options"}});
      }
    } else {
      questions.push_back({"no-previews",
                           "the source has no previews to import, although --previews asks for them",
                           {"continue", "abort"},
                           {"abort"}});
    }
  }
  const auto constraints = kit::CatalogCreatorConstraintsHelper::shared().constraints(report.destination->kind);
  auto* cloud = kit::capability<kit::HasCloudSynchronization>(reader);
  if (constraints && cloud != nullptr && cloud->hasActiveCloudSynchronization()) {
    if (constraints->contains(kit::CatalogCreatorConstraints::requiresAllMastersSynced)) {
      questions.push_back(
          {"masters-synced",
           report.destination->description + " needs every master of a synchronised catalog downloaded to this disk",
           {"continue", "abort"},
           {"abort"},
           {}});
    }
    if (constraints->contains(kit::CatalogCreatorConstraints::shouldHandleICloudAssets)) {
      auto* configurable = kit::capability<kit::ConfigurableCatalogHelper>(reader);
      questions.push_back({"photo-streams",
                           "the catalog holds photos of shared cloud streams; process them too, or leave them out",
                           {"process", "ignore", "abort"},
                           {"abort"},
                           [configurable](const std::string& answer) {
                             if (answer == "process" && configurable != nullptr) {
                               configurable->addConfigurationOption(kit::CatalogHelperConfigurationOption(
                                   kit::CatalogHelperConfigurationOption::Case::processPhotoStreams));
                             }
                           }});
    }
  }
  if (stopped()) return false;
  for (auto& warning : mapWarnings(*reader, kit::catalogVolumeService())) report.warnings.push_back(std::move(warning));
  std::size_t offlineMasters = 0;
  if (auto* volumes = kit::capability<kit::HasVolumes>(reader)) {
    std::string lines;
    std::vector<LocatableItem> offline;
    // Read once a volume looks offline: the masters that no map or other rule finds here.
    std::optional<std::vector<std::string>> unreachable;
    const bool hasMaps =
        !kit::catalogVolumeService().volumeMap().empty() || !kit::catalogVolumeService().pathMap().empty();
    for (const auto& volume : volumes->fileVolumes()) {
      if (!volume || volume->isOnline()) continue;
      const auto catalogVolume = kit::CatalogVolume::fromURL(volume->url(), true);
      if (!catalogVolume || catalogVolume->isOnline()) continue;
      auto count = volumes->masterCount(*volume);
      // A volume whose masters the maps reach is asked about no more. Without a map nothing changes:
      // a reader that gives no path for an offline master must not make its volume look reached.
      if (count > 0 && hasMaps) {
        if (!unreachable) unreachable = unreachableMasterPaths(*reader);
        auto* roots = kit::capability<kit::HasRecordedVolumeRoots>(reader);
        count = std::min<std::int64_t>(
            count, pathsOnVolume(*unreachable, volume->url(), kit::catalogVolumeService(),
                                 roots ? roots->recordedRoots(*volume) : std::vector<std::string>{}));
      }
      if (count <= 0) continue;
      offlineMasters += static_cast<std::size_t>(count);
      offline.push_back({LocatableItem::Kind::volume, catalogVolume->name(), count});
      lines += (lines.empty() ? "" : "\n") + std::string(" \xE2\x80\xA2 ") + catalogVolume->name() + " (" +
               std::to_string(count) + " masters)";
    }
    if (!lines.empty()) {
      report.findings.push_back("volumes offline:\n" + lines);
      if (constraints && constraints->contains(kit::CatalogCreatorConstraints::requiresAllVolumesOnline)) {
        report.outcome = SessionOutcome::refused;
        report.message = "some volumes cannot be accessed:\n" + lines + "\n" + report.destination->description +
                         " needs every volume online; attach them or map them with --volume-map";
        return false;
      }
      if (constraints && constraints->contains(kit::CatalogCreatorConstraints::requiresAllVolumesOnlineCanProceed)) {
        // Capture One keeps such masters where they lie and shows them offline; Luminar leaves them out.
        const auto fate = !report.destination->keepsOfflineMasters ? OfflineMasters::leftOut
                          : options.copyReferencedMasterFiles      ? OfflineMasters::linkedUncopied
                                                                   : OfflineMasters::linked;
        const std::string said =
            fate == OfflineMasters::leftOut ? "the masters on them would be left out"
            : fate == OfflineMasters::linkedUncopied
                ? "their masters cannot be copied: the converted catalog keeps them where they are, shown as offline"
                : "the converted catalog keeps their masters where they are, shown as offline";
        questions.push_back({"volumes-offline",
                             "some volumes cannot be accessed:\n" + lines + "\n" + said,
                             {"ignore-offline-masters", "cancel"},
                             {"cancel"},
                             {},
                             offline,
                             {},
                             fate});
      } else if (options.copyReferencedMasterFiles) {
        questions.push_back({"volumes-offline",
                             "some volumes cannot be accessed:\n" + lines +
                                 "\ntheir masters cannot be copied and stay referenced where they were",
                             {"convert-anyway", "cancel"},
                             {"cancel"},
                             {},
                             offline,
                             {},
                             OfflineMasters::linkedUncopied});
      } else {
        questions.push_back(
            {"volumes-offline",
             "some volumes cannot be accessed:\n" + lines + "\nthe converted catalog keeps the links to their masters",
             {"proceed", "cancel"},
             {"cancel"},
             {},
             offline,
             {},
             OfflineMasters::linked});
      }
    }
  }
  if (stopped()) return false;
  // Copying needs the masters' folders; roots on offline volumes were asked about above. A root
  // recorded on another machine is often reached per master (catalog-relative paths, maps): once
  // its masters are read, a reader gives its roots where they were found. So only when a recorded
  // root is missing are the masters read here (the run then takes them from the reader's cache),
  // and only roots still missing are asked about.
  if (auto* masters = kit::capability<kit::HasMasters>(reader)) {
    if (options.copyReferencedMasterFiles) {
      auto missing = masters->missingMasterRootFolders(true);
      if (!missing.empty()) {
        // A stop asked for while the masters are read ends the read at once.
        try {
          masters->masters(&stopAsked_);
          missing = masters->missingMasterRootFolders(true);
        } catch (const std::exception& e) {
          // The run reports a reading failure itself; the roots are then judged as recorded.
          kit::KespCatalogKitModule::log(platform::LogLevel::warning, [&] {
            return "cannot read the masters of " + request_.sourcePath + ": " + e.what();
          });
        }
        if (cancelRequested()) {
          report.outcome = SessionOutcome::cancelled;
          return false;
        }
      }
      if (!missing.empty()) {
        kit::KespCatalogKitModule::log(platform::LogLevel::warning,
                                       [&] { return core::ml::prettyLogText("Missing Master Root Folders", missing); });
        std::string list;
        std::vector<LocatableItem> roots;
        for (const auto& folder : missing) {
          list += "\n  " + folder;
          roots.push_back({LocatableItem::Kind::folder, folder, 0});
        }
        report.findings.push_back("master root folders not found:" + list);
        questions.push_back({"missing-root-folders",
                             "Master root folders missing: " + std::to_string(missing.size()) +
                                 " of the master root folders of the " + sourceKind.appName().value_or("??") +
                                 " catalog cannot be found:" + list + "\nthe masters in them cannot be copied",
                             {"continue", "cancel"},
                             {"cancel"},
                             {},
                             roots});
      }
    }
  }
  (void)offlineMasters;
  for (const auto& question : questions) {
    std::optional<std::string> answer;
    if (observer_.answer) answer = observer_.answer(question);
    if (!answer) {
      report.unansweredQuestions.push_back(question);
      if (checking_) continue;
      report.outcome = SessionOutcome::unanswered;
      report.unanswered = question;
      report.message = question.text;
      return false;
    }
    if (std::find(question.choices.begin(), question.choices.end(), *answer) == question.choices.end()) {
      std::string choices;
      for (const auto& c : question.choices) choices += (choices.empty() ? "" : ", ") + c;
      report.outcome = SessionOutcome::refused;
      report.message = "'" + *answer + "' is no answer to " + question.id + "; it takes: " + choices;
      return false;
    }
    if (!question.proceeds(*answer)) {
      report.stoppedAt = question.id;
      report.outcome = SessionOutcome::refused;
      report.message = "stopped at " + question.id + " (" + *answer + "); nothing was written";
      return false;
    }
    if (question.onAnswer) question.onAnswer(*answer);
  }
  return true;
}

SessionReport ConversionSession::check() {
  checking_ = true;
  SessionReport report;
  kit::CatalogHelperPtr reader;
  const auto damageMark = core::db::corruptDatabaseMark();
  if (!prepare(report, reader, false)) {
    return finish(std::move(report),
                  report.outcome == SessionOutcome::failed ? SessionState::failed : SessionState::refused);
  }
  if (!preflight(report, reader)) {
    const auto state = report.outcome == SessionOutcome::failed      ? SessionState::failed
                       : report.outcome == SessionOutcome::cancelled ? SessionState::cancelled
                                                                     : SessionState::refused;
    return finish(std::move(report), state);
  }
  // Counted as `info` counts them, so that both name the same offline folders and the same maps.
  if (auto reach = masterReachability(*reader, [this] { return cancelRequested(); })) {
    report.totalMasters = reach->total;
    report.reachableMasters = reach->reachable;
    report.masterReachability = std::move(reach);
  }
  if (!report.options || !report.options->ignoreVideos)
    if (auto reach = videoReachability(*reader, [this] { return cancelRequested(); }); reach && reach->total > 0)
      report.videoReachability = std::move(reach);
  if (cancelRequested()) {
    report.outcome = SessionOutcome::cancelled;
    return finish(std::move(report), SessionState::cancelled);
  }
  // What the destination cannot hold, from the table the run's report takes its losses from.
  if (report.unansweredQuestions.empty()) {
    try {
      const auto creatorOptions = report.destination->creatorOptions(*report.options);
      const auto* row = creatorOptions ? kit::DestinationCapabilities::of(*creatorOptions)
                                       : kit::DestinationCapabilities::of(report.destination->kind);
      if (row != nullptr) {
        // With the writer's options, as the run's own report finds them (where copies go).
        for (const auto& entry : kit::foreseeDestinationLosses(reader, *row, creatorOptions.get())) {
          if (entry.loss == nullptr) continue;
          ForeseenLoss loss{
              kit::displayName(entry.loss->feature), entry.loss->what, entry.loss->reason, entry.items.size(), {}};
          for (const auto& item : entry.items) {
            if (loss.first.size() >= 3) break;
            loss.first.push_back(item.displayName());
          }
          report.foreseenLosses.push_back(std::move(loss));
        }
      }
    } catch (const std::exception& e) {
      report.lossesUnforeseen = kit::localizedDescriptionOf(e);
    }
  }
  if (cancelRequested()) {
    report.outcome = SessionOutcome::cancelled;
    return finish(std::move(report), SessionState::cancelled);
  }
  report.sourceDamage = sourceDamageSince(damageMark, report.sourcePath);
  for (const auto& text : report.sourceDamage)
    report.findings.push_back(text + ": a conversion leaves out what its damaged part holds");
  // Every question met is listed; the check stops like a conversion would at the first one.
  if (!report.unansweredQuestions.empty()) {
    report.outcome = SessionOutcome::unanswered;
    report.unanswered = report.unansweredQuestions.front();
    report.message = report.unanswered->text;
    return finish(std::move(report), SessionState::refused);
  }
  report.outcome = SessionOutcome::completed;
  return finish(std::move(report), SessionState::finished);
}

SessionReport ConversionSession::convert() {
  SessionReport report;
  kit::CatalogHelperPtr reader;
  // Damage the reader met and went on without, from recognising the source to the writer's end.
  const auto damageMark = core::db::corruptDatabaseMark();
  const auto endWith = [&](SessionReport& r) {
    switch (r.outcome) {
      case SessionOutcome::failed:
        return finish(std::move(r), SessionState::failed);
      case SessionOutcome::cancelled:
        return finish(std::move(r), SessionState::cancelled);
      case SessionOutcome::completed:
        return finish(std::move(r), SessionState::finished);
      default:
        return finish(std::move(r), SessionState::refused);
    }
  };
  if (!prepare(report, reader, true)) return endWith(report);
  if (cancelRequested()) {
    report.outcome = SessionOutcome::cancelled;
    return endWith(report);
  }
  if (!preflight(report, reader)) return endWith(report);
  if (report.sourceInfo) {
    const auto& info = *report.sourceInfo;
    std::lock_guard lock(emitMutex_);
    if (info.photoCount) {
      totals_.emplace_back(ProgressKind::masters, info.expectedMasterCount(reader->configuration()));
      totals_.emplace_back(ProgressKind::versions, info.expectedVersionCount(reader->configuration()));
    }
    if (info.videoCount) totals_.emplace_back(ProgressKind::videos, info.videoCount->masterVideoCount());
    totals_.emplace_back(ProgressKind::albums, info.albumCount);
  }
  const auto& destination = *report.destination;
  // The writer gets a copy: nothing the caller changes later reaches the run.
  const ConversionOptions options = *report.options;
  const fs::path output(options.catalogFolderPath);

  // The export folder, and what was in it before, so a clean-up removes only this run's entries.
  std::error_code ec;
  std::set<std::string> before;
  const bool madeFolder =
      !fs::exists(output, ec) || (madeOutputFolder_ && lock_ && fs::path(lock_->folder()) == output);
  if (madeFolder) {
    fs::create_directories(output, ec);
    if (ec) {
      report.outcome = SessionOutcome::failed;
      report.message = "cannot make the export folder " + output.string() + ": " + ec.message();
      return endWith(report);
    }
  } else {
    for (const auto& entry : fs::directory_iterator(output, ec)) before.insert(entry.path().filename().string());
    if (ec) {
      report.outcome = SessionOutcome::failed;
      report.message = "cannot list the export folder " + output.string() + ": " + ec.message();
      kit::KespCatalogKitModule::log(platform::LogLevel::error, [&] {
        return "Unexpected error when launching a catalog conversion : " + report.message;
      });
      return endWith(report);
    }
  }
  // A merge also writes into folders that were there: what it adds below them is told from what was.
  std::optional<std::set<std::string>> heldBelow;
  if (!madeFolder && options.mergeIntoExportFolder) {
    heldBelow.emplace();
    std::error_code walk;
    for (fs::recursive_directory_iterator it(output, walk), end; !walk && it != end; it.increment(walk))
      heldBelow->insert(it->path().string());
    // Without the whole listing nothing below the folder is taken for this run's.
    if (walk) heldBelow.reset();
  }
  const auto collectCreated = [&] {
    report.created.clear();
    if (madeFolder) report.created.push_back(output.string());
    std::error_code listError;
    for (const auto& entry : fs::directory_iterator(output, listError)) {
      if (!before.count(entry.path().filename().string())) report.created.push_back(entry.path().string());
    }
  };

  auto creatorOptions = destination.creatorOptions(options);
  std::shared_ptr<kit::CatalogCreator> creator = creatorOptions ? destination.makeCreator(*creatorOptions) : nullptr;
  if (!creator) {
    report.outcome = SessionOutcome::failed;
    report.message = "no writer for " + destination.description + " in this build";
    collectCreated();
    if (madeFolder) fs::remove(output, ec);
    return endWith(report);
  }
  // The header describes this run: it is written once the writer exists.
  try {
    writeFileAtomically(report.logFiles.textLog, conversionLogHeader(*reader, destination, options));
  } catch (const std::exception& e) {
    report.logErrors.push_back(e.what());
  }

  setState(SessionState::running);
  emit({"reading", 0.0, std::nullopt});
  // While the source is read, each of its three kinds moves its own bar and a third of the first fifth.
  struct Reading {
    std::mutex mutex;
    std::array<double, 3> fractions{0, 0, 0};
    bool over = false;
  };
  // Shared with the reader's blocks, which a reader may still call once this run has ended.
  const auto reading = std::make_shared<Reading>();
  std::vector<std::shared_ptr<kit::ProgressNotificationToken>> readingTokens;
  if (auto* withProgress = kit::capability<kit::CatalogHelperWithProgress>(reader)) {
    const std::pair<kit::ProgressScope, ProgressKind> scopes[] = {
        {kit::ProgressScope::masterScanning, ProgressKind::masters},
        {kit::ProgressScope::versionScanning, ProgressKind::versions},
        {kit::ProgressScope::videoScanning, ProgressKind::videos}};
    for (const auto& [scope, kind] : scopes) {
      readingTokens.push_back(withProgress->addProgressBlock(
          scope, [this, reading, kind = kind](const std::shared_ptr<platform::Progress>& progress) {
            if (!progress) return;
            const double fraction = std::clamp(progress->fractionCompleted(), 0.0, 1.0);
            SessionProgress event{"reading", std::nullopt, std::nullopt, {{kind, fraction}}};
            // Held while the event goes out, so that once reading is over no block reaches the session.
            std::lock_guard lock(reading->mutex);
            if (reading->over) return;
            reading->fractions[static_cast<std::size_t>(kind)] = fraction;
            const auto& f = reading->fractions;
            event.fraction = (f[0] + f[1] + f[2]) / 3 * 0.2;
            emit(std::move(event));
          }));
    }
  }
  const auto endReading = [&] {
    {
      std::lock_guard lock(reading->mutex);
      reading->over = true;
    }
    // A reader asked again while writing must not move the reading bars back.
    for (const auto& token : readingTokens)
      if (token) token->invalidate();
    readingTokens.clear();
  };
  bool writerStarted = false;
  const auto onState = [&](const kit::CatalogCreationState& state) {
    writerStarted = true;
    SessionProgress progress{"writing", std::nullopt, state.message};
    if (state.mainProgress) progress.fraction = std::clamp(*state.mainProgress, 0.0, 1.0) * 0.8 + 0.2;
    const std::pair<const std::optional<double>*, ProgressKind> kinds[] = {
        {&state.masterProgress, ProgressKind::masters},
        {&state.versionProgress, ProgressKind::versions},
        {&state.videoProgress, ProgressKind::videos},
        {&state.albumProgress, ProgressKind::albums}};
    for (const auto& [value, kind] : kinds) {
      if (*value) progress.kinds.emplace_back(kind, std::clamp(**value, 0.0, 1.0));
    }
    if (state.completionStatus) {
      using Bits = kit::CatalogCreationStateCompletion;
      const std::pair<std::uint8_t, ProgressKind> bits[] = {{Bits::masters, ProgressKind::masters},
                                                            {Bits::versions, ProgressKind::versions},
                                                            {Bits::videos, ProgressKind::videos},
                                                            {Bits::faces, ProgressKind::faces},
                                                            {Bits::albums, ProgressKind::albums}};
      for (const auto& [bit, kind] : bits) {
        if (state.completionStatus->contains(bit)) progress.finished.push_back(kind);
      }
    }
    emit(progress);
  };
  // Copies that cannot fit are refused once the source is read and before anything is copied, with
  // the figure.
  const bool copies = options.copyReferencedMasterFiles || options.embedMediaInLibrary ||
                      destination.kind == kit::CatalogType::fileSystem();
  std::optional<std::string> noRoom;
  std::optional<std::string> written;
  auto run = kit::runConversion(
      reader, creator, onState, [this, &noRoom] { return noRoom || cancelRequested(); },
      [&] {
        endReading();
        if (copies && !cancelRequested()) {
          const auto needed = bytesToCopy(reader, !options.ignoreVideos, [this] { return cancelRequested(); });
          const auto free =
              request_.freeSpace ? request_.freeSpace(output.string()) : kit::freeSpaceAt(output.string());
          if (free && needed > *free) {
            noRoom = "--out " + output.string() + ": " + kit::noSpaceMessage(output.string(), needed - *free) +
                     " (the copies take " + std::to_string((needed + 999999) / 1000000) + " MB, " +
                     std::to_string(*free / 1000000) + " MB are free)";
            return;
          }
        }
        emit({"writing", 0.2, std::nullopt});
      });
  if (noRoom && !cancelRequested()) {
    // Refused before the export began: what preparing the destination made goes again.
    report.outcome = SessionOutcome::refused;
    report.refusedForRoom = true;
    report.message = *noRoom;
    collectCreated();
    for (auto it = report.created.rbegin(); it != report.created.rend(); ++it) fs::remove_all(*it, ec);
    report.created.clear();
    return endWith(report);
  }
  endReading();
  written = creator->outputCatalogURL();
  if (destination.kind == kit::CatalogType::fileSystem()) {
    if (const auto* folders = dynamic_cast<const kit::FoldersCatalogCreatorOptions*>(creatorOptions.get())) {
      written = (output / options.fileConvertedName).string();
      (void)folders;
    }
  }
  report.writtenPath = written;
  if (destination.mastersPlacement && written) report.mastersPlacement = destination.mastersPlacement(*creator);
  if (report.mastersPlacement && destination.kind == kit::CatalogType::fileSystem()) {
    kit::KespCatalogKitModule::log(platform::LogLevel::debug,
                                   [&] { return "FOLDER ===> " + kit::fileURLString(*report.mastersPlacement, true); });
  }
  const bool cancelled = cancelRequested();
  report.result = std::move(run.result);
  if (run.error && !(cancelled && report.result)) {
    report.message = describe(run.error, &report.technicalMessage);
    if (!cancelled) {
      kit::KespCatalogKitModule::log(platform::LogLevel::error, [&] {
        return "The coordinator failed to export the data because of error: " +
               (report.technicalMessage.empty() ? report.message : report.technicalMessage);
      });
    }
    report.outcome = cancelled ? SessionOutcome::cancelled : SessionOutcome::failed;
  } else if (!report.result) {
    report.outcome = cancelled ? SessionOutcome::cancelled : SessionOutcome::failed;
    report.message = cancelled ? "cancelled" : "the conversion ended without a result";
  } else {
    // A stop that came once the writer had finished cancels the run, not its result: the catalog
    // took its own name whole, and the summary says so.
    report.outcome = cancelled || report.result->isCancelled() ? SessionOutcome::cancelled : SessionOutcome::completed;
    if (report.outcome == SessionOutcome::completed) {
      kit::KespCatalogKitModule::log(platform::LogLevel::info, [] { return "The coordinator completed the export"; });
    }
  }
  if (report.result) addSourceDamage(*report.result, damageMark, report.sourcePath, output);
  collectCreated();
  // A full destination ends the run as a failure naming the cause; what it wrote goes again, so
  // that neither partial files nor a catalog missing most of its photos stay behind.
  if (run.outOfSpace && !cancelled) {
    report.outcome = SessionOutcome::failed;
    std::vector<std::string> left;
    for (auto it = report.created.rbegin(); it != report.created.rend(); ++it) {
      if (!removedWhole(*it)) left.push_back(*it);
    }
    if (heldBelow) {
      for (auto& path : removeAddedBelow(output, *heldBelow)) left.push_back(std::move(path));
    }
    if (left.empty()) {
      report.message = *run.outOfSpace + "; what this run wrote into " + output.string() + " was removed";
      report.created.clear();
      report.writtenPath.reset();
      report.removedWhatItWrote = true;
      return endWith(report);
    }
    // What stays is named: nobody should find it weeks later and take it for a whole conversion.
    std::string named;
    for (const auto& path : left) named += (named.empty() ? "" : ", ") + path;
    report.message =
        *run.outOfSpace + "; what this run wrote into " + output.string() + " could not all be removed, left: " + named;
    report.created = left;
    if (report.writtenPath && !fs::exists(fs::symlink_status(*report.writtenPath, ec))) report.writtenPath.reset();
    return endWith(report);
  }
  // A failed run leaves what it wrote; its unfinished catalog keeps its working name and is named, so
  // that nobody takes it for a whole one.
  if (report.outcome == SessionOutcome::failed) {
    for (const auto& partial : kit::partialCatalogsIn(output.string(), 3)) {
      const auto relative = fs::path(partial).lexically_relative(output);
      if (relative.empty() || before.count(relative.begin()->string())) continue;
      report.message += "; the unfinished catalog " + partial + " was left under its working name";
    }
  }
  // A cancel before anything was converted leaves the folder as it was: only this run's entries go.
  // So does one whose writer took its unfinished catalog away again: what is left is its log alone.
  bool takenAway = false;
  if (report.outcome == SessionOutcome::cancelled) {
    for (const auto& entry : report.created) kit::removeEmptyFolders({entry});
    collectCreated();
    // A merge writes its copies into folders that were there: its logs alone at the top say nothing
    // of what it added below them.
    const bool nothing = !report.result ||
                         (report.result->masterCount().actual == 0 && report.result->videoCount().actual == 0) ||
                         (onlyLogsIn(report.created, report.logFiles, madeFolder ? output : fs::path()) &&
                          !(heldBelow && addedBelow(output, *heldBelow, report.created)));
    if (nothing) {
      takenAway = true;
      std::vector<std::string> left;
      for (auto it = report.created.rbegin(); it != report.created.rend(); ++it) {
        if (!removedWhole(*it)) left.insert(left.begin(), *it);
      }
      report.created = left;
      report.writtenPath.reset();
      // What stays is named, as after a full destination: nobody should take it for a conversion.
      if (!left.empty()) {
        std::string named;
        for (const auto& path : left) named += (named.empty() ? "" : ", ") + path;
        report.message += std::string(report.message.empty() ? "" : "; ") + "what this run wrote into " +
                          output.string() + " could not all be removed, left: " + named;
      }
    }
  }
  // What the run read and wrote is no longer needed: the logs and the front end's report come from
  // the result alone, and must not add to what the run held at its end.
  creator.reset();
  reader.reset();
  // The issue log and the result's text beside what was written, each whole or not at all.
  if (report.result && !takenAway && !report.created.empty() && fs::is_directory(output, ec)) {
    try {
      writeFileAtomically(report.logFiles.issueLog, [&](const TextSink& write) {
        report.result->writeIssueLogCSV(kit::CatalogCreatorResult::issueLogCategories(), write);
      });
    } catch (const std::exception& e) {
      kit::KespCatalogKitModule::log(platform::LogLevel::severe, [&] {
        return std::string("Unable to write log file because of an unexpected error: ") + e.what();
      });
      report.logErrors.push_back(e.what());
    }
    try {
      writeFileAtomically(report.logFiles.resultText, report.result->description() + "\n");
    } catch (const std::exception& e) {
      report.logErrors.push_back(e.what());
    }
  }
  return endWith(report);
}

}  // namespace tremoline::app
