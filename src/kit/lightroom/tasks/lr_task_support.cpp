/*
 * Gives the Lightroom tasks a row check, the catalog's clock, lower-casing and relative folder
 * paths. The functions keep no state of their own; the path function splits both paths with
 * components and compares them part by part.
 */
#include "kit/lightroom/tasks/lr_task_support.h"

#include <chrono>
#include <vector>

#include "core/db/database.h"
#include "core/util/text_encoding.h"

namespace tremoline::kit {

bool lightroomRowExists(core::db::Database& db, std::string_view sql, std::int64_t id) {
  core::db::Statement statement = db.cachedStatement(sql);
  statement.bind(1, id);
  return statement.step();
}

double lightroomNow() {
  // 978307200 seconds lie between 1970-01-01 and 2001-01-01 (UTC).
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // The double keeps fractions of a second: a Unix time of 978307201.5 gives 1.5.
  return std::chrono::duration<double>(now).count() - 978307200.0;
}

std::string lightroomLowercased(std::string_view text) { return core::unicodeLowercased(text); }

namespace {

std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // After a trailing slash start equals the size; the part is then empty and dropped, so /a//b/
  // gives a and b.
  while (start <= path.size()) {
    const std::size_t end = path.find('/', start);
    const std::string_view part =
        path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!part.empty()) parts.emplace_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::optional<std::string> lightroomPathRelative(std::string_view path, std::string_view base) {
  const bool trailing = !path.empty() && path.back() == '/';
  const auto pathParts = components(path);
  const auto baseParts = components(base);
  std::size_t common = 0;
  while (common < pathParts.size() && common < baseParts.size() && pathParts[common] == baseParts[common]) ++common;
  // A base of "/" shares everything: the result is the path without its leading slash.
  if (common == 0 && !baseParts.empty()) return std::nullopt;
  // From base /a/d to path /a/b/c/ one part is shared: one ../ climbs out of d, then b/c/ follows,
  // giving ../b/c/. Equal paths give an empty string, which gets no slash.
  std::string result;
  for (std::size_t i = common; i < baseParts.size(); ++i) result += "../";
  for (std::size_t i = common; i < pathParts.size(); ++i) {
    result += pathParts[i];
    if (i + 1 < pathParts.size()) result += "/";
  }
  if (trailing && !result.empty() && result.back() != '/') result += "/";
  return result;
}

}  // namespace tremoline::kit
