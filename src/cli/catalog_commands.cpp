// `tremoline identify` and `tremoline scan`: which catalog lies at a path, and which catalogs lie
// below a folder.

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "kit/model/catalog_browser_query.h"
#include "kit/model/catalog_errors.h"
#include "kit/reader/catalog_kind_registry.h"
#include "kit/reader/catalog_probe.h"
#include "kit/reader/catalog_recognition.h"

namespace {

namespace fs = std::filesystem;
using namespace tremoline;

struct Identification {
  std::string path;
  std::optional<kit::CatalogType> kind;
  std::optional<kit::ReaderChoice> reader;
  bool readerAvailable = false;
  std::optional<std::string> error;
  std::optional<std::string> warning;
};

bool isDatabaseFile(const kit::CatalogType& kind, const kit::CatalogProbe& probe) {
  if (probe.isDirectory()) return false;
  return kind == kit::CatalogType::lightroom() || kind == kit::CatalogType::luminar4() ||
         kind == kit::CatalogType::luminarAI() || kind == kit::CatalogType::luminarNeo() ||
         probe.lowerExtension() == "cocatalogdb" || probe.lowerExtension() == "cosessiondb";
}

Identification identify(const std::string& path) {
  Identification result;
  result.path = path;
  kit::CatalogProbe probe(path);
  try {
    result.kind = kit::recognizeCatalogKind(probe);
  } catch (const kit::KitError& error) {
    result.error = error.localizedDescription();
    return result;
  }
  try {
    result.reader = kit::recognizeReader(probe);
    result.readerAvailable = kit::CatalogKindRegistry::shared().reader(result.reader->reader).has_value();
  } catch (const kit::KitError& error) {
    result.error = error.localizedDescription();
  }
  if (isDatabaseFile(*result.kind, probe) && !probe.hasSQLiteHeader()) {
    result.warning = "the file is not an SQLite database (damaged or misnamed)";
  }
  return result;
}

int runIdentify(cli::CommandContext& context) {
  if (context.arguments.empty()) throw cli::UsageError{"expected at least one path"};
  std::vector<Identification> results;
  for (const auto& path : context.arguments) results.push_back(identify(path));
  bool allRecognised = std::all_of(results.begin(), results.end(), [](const auto& r) { return !r.error; });
  if (context.json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& r : results) {
      nlohmann::ordered_json item;
      item["path"] = r.path;
      if (r.kind) {
        item["kind"] = r.kind->name();
        item["rawValue"] = r.kind->rawValue();
      }
      if (r.reader) {
        item["reader"] = std::string(kit::readerClassName(r.reader->reader));
        item["readerPath"] = r.reader->path;
        item["readerAvailable"] = r.readerAvailable;
      }
      if (r.warning) item["warning"] = *r.warning;
      if (r.error) item["error"] = *r.error;
      list.push_back(item);
    }
    context.out << list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else {
    for (const auto& r : results) {
      context.out << r.path << ": ";
      if (r.kind) context.out << r.kind->name() << " (kind " << r.kind->rawValue() << ")";
      if (r.reader) {
        context.out << ", reader " << kit::readerClassName(r.reader->reader);
        if (!r.readerAvailable) context.out << " (not in this build)";
      }
      if (r.error) context.out << (r.kind ? "; " : "") << "not readable: " << *r.error;
      if (r.warning) context.out << "; warning: " << *r.warning;
      context.out << '\n';
    }
  }
  return allRecognised ? cli::kExitSuccess : cli::kExitFailure;
}

struct Found {
  std::string kind;
  std::int64_t rawValue;
  std::string path;
};

int runScan(cli::CommandContext& context) {
  if (context.arguments.size() != 1) throw cli::UsageError{"expected one folder"};
  std::string root = context.arguments.front();
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    context.err << "tremoline scan: not a folder: " << root << '\n';
    return cli::kExitFailure;
  }
  std::vector<kit::CatalogType> kinds;
  for (auto desktop : kit::allDesktopCatalogTypes()) kinds.push_back(kit::rawValue(desktop));
  auto volume =
      kit::CatalogVolume::fromURL(fs::absolute(root).string(), true).value_or(kit::CatalogVolume::startupVolume());
  kit::CatalogBrowserQuery query(kinds, volume, fs::absolute(root).lexically_normal().string());

  std::mutex mutex;
  std::condition_variable done;
  bool ended = false;
  std::optional<std::string> failure;
  std::vector<std::string> paths;
  auto token = query.scan().subscribe(
      [&](const kit::CatalogEvent& event) {
        std::lock_guard lock(mutex);
        if (event.event == kit::CatalogEventType::CatalogAdded && event.location.url()) {
          paths.push_back(*event.location.url());
        }
        if (event.event == kit::CatalogEventType::CatalogFirstQueryPhaseEnded) {
          ended = true;
          done.notify_all();
        }
      },
      [&](std::exception_ptr error) {
        std::lock_guard lock(mutex);
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          failure = e.what();
        }
        ended = true;
        done.notify_all();
      });
  {
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return ended; });
  }
  query.stop();
  if (failure) {
    context.err << "tremoline scan: " << *failure << '\n';
    return cli::kExitFailure;
  }

  std::vector<Found> found;
  for (auto path : paths) {
    // A session's database stands for its folder.
    fs::path p(path);
    if (kit::lowerPathExtension(path) == "cosessiondb" && p.parent_path().filename() == p.stem()) {
      path = p.parent_path().string();
    }
    try {
      auto kind = kit::recognizeCatalogKind(kit::CatalogProbe(path));
      found.push_back({kind.name(), kind.rawValue(), path});
    } catch (const kit::KitError& error) {
      context.err << "tremoline scan: " << path << ": " << error.localizedDescription() << '\n';
    }
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.path < b.path; });
  found.erase(std::unique(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.path == b.path; }),
              found.end());
  if (context.json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& f : found) list.push_back({{"kind", f.kind}, {"rawValue", f.rawValue}, {"path", f.path}});
    context.out << list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else {
    for (const auto& f : found) context.out << f.kind << '\t' << f.path << '\n';
  }
  return cli::kExitSuccess;
}

const bool registeredIdentify = cli::registerCommand(
    {"identify", "tell the catalog kind and reader of each path", "PATH... [--json]", runIdentify});
const bool registeredScan =
    cli::registerCommand({"scan", "list the catalogs found below a folder", "DIR [--json]", runScan});

}  // namespace
