#include "support/kit/photos/masked_photos_library.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <regex>

#include "core/db/database.h"
#include "kit/photos/tasks/new_apple_photos_tasks.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

// What differs from run to run: the identities the writer draws (and the letter folders named by
// them), the times of the run, and the run's own folders.
std::string maskedPhotosText(std::string text) {
  static const std::regex letterFolder("/[0-9A-F]/(?=[0-9A-Fa-f]{8}-)");
  static const std::regex uuid("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
  static const std::regex outFolder("(out|in)-(512|1|kept|let-go)\\b");
  static const std::regex seconds("\\b[0-9]+(\\.[0-9]+)?(e[+-][0-9]+)?\\b");
  // How long a step took ("less than a second", "1 seconds"): a slow machine crosses a second.
  static const std::regex took("took [^,\r\n]*");
  text = std::regex_replace(text, took, "took <time>");
  text = std::regex_replace(text, letterFolder, "/L/");
  text = std::regex_replace(text, uuid, "*");
  text = std::regex_replace(text, outFolder, "<out>");
  const double now = photosReferenceSeconds(std::chrono::system_clock::now());
  std::string kept;
  std::size_t from = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), seconds); it != std::sregex_iterator(); ++it) {
    const auto& match = *it;
    kept.append(text, from, static_cast<std::size_t>(match.position()) - from);
    // Not std::stod: the tests run under a locale whose decimal mark is not a point.
    double value = 0;
    const auto number = match.str();
    std::from_chars(number.data(), number.data() + number.size(), value);
    kept += std::fabs(value - now) < 2 * 86400.0 ? "<now>" : number;
    from = static_cast<std::size_t>(match.position() + match.length());
  }
  return kept + text.substr(from);
}

// Every row of every table of the library, each table in the order of its rows, and every file the
// run wrote with its size.
std::vector<std::string> maskedPhotosLibrary(const fs::path& out, const std::string& bundle) {
  std::vector<std::string> lines;
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readOnly;
  core::db::Database db((fs::path(bundle) / "database" / "Photos.sqlite").string(), configuration);
  for (const auto& table : db.fetchAll("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
    const auto name = table.get<std::string>(0).value_or("");
    std::string columns;
    for (const auto& column : db.columns(name))
      columns += (columns.empty() ? "" : " || ',' || ") + std::string("quote(\"") + column.name + "\")";
    if (columns.empty()) continue;
    for (const auto& row : db.fetchAll("SELECT " + columns + " FROM \"" + name + "\""))
      lines.push_back(name + "|" + maskedPhotosText(row.get<std::string>(0).value_or("")));
  }
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (!entry.is_regular_file() || entry.path().filename().string().rfind("Photos.sqlite", 0) == 0) continue;
    files.push_back(maskedPhotosText(fs::relative(entry.path(), out).string()) + " " +
                    std::to_string(entry.file_size()));
  }
  std::sort(files.begin(), files.end());
  lines.insert(lines.end(), files.begin(), files.end());
  return lines;
}

}  // namespace tremoline::kit::testing
