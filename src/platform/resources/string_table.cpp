/*
 * Reads a language folder's JSON files into one table and turns its texts into finished messages.
 * Loading checks the entries and merges them into maps for texts, singular forms and translators'
 * notes. The free functions at the end take a pattern from the process-wide table, built at first
 * use, and hand it with the arguments to the formatter. That one scans the pattern once, left to
 * right, and copies whatever it cannot fill.
 */
#include "platform/resources/string_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/logging/platform_log.h"
#include "platform/resources/resources.h"

namespace tremoline::platform {

// Works all or nothing: the table is a local returned after the last file, so an exception from
// one bad entry leaves the caller without a half-merged result.
StringTable StringTable::load(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    throw ResourceError("The string-table folder " + folder.string() + " does not exist");
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().extension() == ".json" && entry.is_regular_file()) files.push_back(entry.path());
  }
  if (ec) throw ResourceError("Cannot list the string-table folder " + folder.string() + ": " + ec.message());
  // Directory order is unspecified; sorting makes the winner of a duplicate key predictable. If
  // "a.json" and "b.json" both hold a key, the text of "b.json" stays.
  std::sort(files.begin(), files.end());
  StringTable table;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ResourceError("Cannot read the string table " + file.string());
    nlohmann::json json;
    try {
      json = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
      throw ResourceError("The string table " + file.string() + " is not valid JSON: " + e.what());
    }
    if (!json.is_object()) throw ResourceError("The string table " + file.string() + " is not a JSON object");
    for (auto it = json.begin(); it != json.end(); ++it) {
      const auto bad = [&](const std::string& why) {
        return ResourceError("The string table " + file.string() + " " + why + " for the key " + it.key());
      };
      const auto& value = it.value();
      if (it.key().size() > 1 && it.key().front() == '@') {
        // "@Key" is the translators' note on "Key": a text, or one text per place the key is used.
        std::vector<std::string> notes;
        if (value.is_string()) {
          notes.push_back(value.get<std::string>());
        } else if (value.is_array() && std::all_of(value.begin(), value.end(), [](const auto& v) { return v.is_string(); })) {
          for (const auto& note : value) notes.push_back(note.get<std::string>());
        } else {
          throw ResourceError("The string table " + file.string() + " holds a comment that is not text for the key " +
                              it.key().substr(1));
        }
        table.comments_.insert_or_assign(it.key().substr(1), std::move(notes));
        continue;
      }
      if (value.is_string()) {
        table.texts_.insert_or_assign(it.key(), value.get<std::string>());
        // An earlier file may have given this key forms. Its singular has to go, or lookupPlural
        // with a count of 1 would return the old form instead of the new text.
        table.singulars_.erase(it.key());
        continue;
      }
      if (!value.is_object()) throw bad("holds a non-text value");
      for (auto member = value.begin(); member != value.end(); ++member) {
        if (member.key() != "text" && member.key() != "comment" && member.key() != "one" && member.key() != "other") {
          throw bad("holds an unknown member \"" + member.key() + "\"");
        }
        if (!member.value().is_string()) throw bad("holds a non-text \"" + member.key() + "\"");
      }
      const bool hasText = value.contains("text");
      const bool hasForms = value.contains("other");
      // The equality is true when "text" and "other" are both present and when both are absent.
      // The second test refuses "one" without "other", as other counts would have no form. "other"
      // alone passes and then serves a count of 1 too.
      if (hasText == hasForms || (value.contains("one") && !hasForms)) {
        throw bad("needs either a \"text\" or the forms \"one\" and \"other\"");
      }
      table.texts_.insert_or_assign(it.key(), value.at(hasText ? "text" : "other").get<std::string>());
      if (value.contains("one")) {
        table.singulars_.insert_or_assign(it.key(), value.at("one").get<std::string>());
      } else {
        table.singulars_.erase(it.key());
      }
      if (value.contains("comment")) {
        table.comments_.insert_or_assign(it.key(), std::vector<std::string>{value.at("comment").get<std::string>()});
      }
    }
  }
  return table;
}

const StringTable& StringTable::shared() {
  // The lambda turns exceptions into an empty table, so the static counts as initialised and a
  // failed load is not tried again in this process. Concurrent first calls wait for the one load.
  static const StringTable table = [] {
    try {
      auto folder = Resources::shared().folder("strings/en");
      if (!folder) {
        TREMOLINE_PLATFORM_LOG(LogLevel::error, "The string tables are missing from " +
                                                    Resources::shared().root().string() + "/strings/en");
        return StringTable();
      }
      return load(*folder);
    } catch (const std::exception& e) {
      TREMOLINE_PLATFORM_LOG(LogLevel::error, std::string("The string tables cannot be loaded: ") + e.what());
      return StringTable();
    }
  }();
  return table;
}

std::string StringTable::lookup(std::string_view key, std::string_view fallback) const {
  if (auto it = texts_.find(key); it != texts_.end()) return it->second;
  return std::string(fallback.empty() ? key : fallback);
}

std::string StringTable::lookupPlural(std::string_view key, std::int64_t count, std::string_view fallback) const {
  // Counts such as 0 and -1 go straight to the general text, and so does 1 when the entry has no
  // singular.
  if (count == 1) {
    if (auto it = singulars_.find(key); it != singulars_.end()) return it->second;
  }
  return lookup(key, fallback);
}

std::vector<std::string> StringTable::comments(std::string_view key) const {
  if (auto it = comments_.find(key); it != comments_.end()) return it->second;
  return {};
}

std::string StringTable::comment(std::string_view key) const {
  std::string joined;
  for (const auto& note : comments(key)) joined += (joined.empty() ? "" : "\n") + note;
  return joined;
}

bool StringTable::contains(std::string_view key) const { return texts_.find(key) != texts_.end(); }

void StringTable::insert(std::string key, std::string text) {
  texts_.insert_or_assign(std::move(key), std::move(text));
}

// The text keeps every digit, while the double rounds beyond 2^53: 9007199254740993 is stored as
// that text but as the number 9007199254740992, which "%f" uses. The buffer suffices, as the
// longest value, "-9223372036854775808", has 20 characters.
FormatArg::FormatArg(long long value) : isNumber_(true), number_(static_cast<double>(value)) {
  char buffer[32];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  text_.assign(buffer, r.ptr);
}

FormatArg::FormatArg(unsigned long long value) : isNumber_(true), number_(static_cast<double>(value)) {
  char buffer[32];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  text_.assign(buffer, r.ptr);
}

FormatArg::FormatArg(double value) : isNumber_(true), number_(value) {
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  text_.assign(buffer, r.ptr);
}

namespace {

std::string fixed(const FormatArg& arg, int precision) {
  if (!arg.isNumber()) return arg.text();
  double v = arg.number();
  if (!std::isfinite(v)) return arg.text();
  // Room for the largest double: 309 digits, a point, a sign and the 17 decimals that formatText
  // admits at most make 328 characters.
  char buffer[512];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, precision);
  if (r.ec != std::errc()) return arg.text();
  return std::string(buffer, r.ptr);
}

// Reads up to six digits at pos and moves pos behind them; false when there are none. The limit
// keeps the value at 999999 or less, so it cannot overflow. A seventh digit stays unread, which
// makes the caller's test for "}" or "$" fail.
bool parseNumber(std::string_view text, std::size_t& pos, std::size_t& value) {
  std::size_t start = pos;
  value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 6) {
    value = value * 10 + static_cast<std::size_t>(text[pos] - '0');
    ++pos;
  }
  return pos > start;
}

}  // namespace

std::string formatText(std::string_view pattern, const std::vector<FormatArg>& args) {
  std::string out;
  out.reserve(pattern.size() + 16);
  std::size_t nextArg = 0;
  std::size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    if (c == '{') {
      std::size_t pos = i + 1, index = 0;
      if (parseNumber(pattern, pos, index) && pos < pattern.size() && pattern[pos] == '}' && index < args.size()) {
        out += args[index].text();
        i = pos + 1;
        continue;
      }
      // Only the brace is copied and the scan goes on right behind it, so "{%d}" with 5 gives
      // "{5}".
      out.push_back(c);
      ++i;
      continue;
    }
    if (c != '%') {
      out.push_back(c);
      ++i;
      continue;
    }
    // A "%" sequence: [n$][.p](l|ll|h)?conversion
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out.push_back('%');
      i += 2;
      continue;
    }
    std::size_t pos = i + 1;
    std::optional<std::size_t> explicitIndex;
    {
      std::size_t save = pos, n = 0;
      // Zero is refused because n - 1 would wrap around. Digits without a "$" are given back:
      // "%12d" then meets "1" as its conversion and comes out as written.
      if (parseNumber(pattern, pos, n) && pos < pattern.size() && pattern[pos] == '$' && n >= 1) {
        explicitIndex = n - 1;
        ++pos;
      } else {
        pos = save;
      }
    }
    int precision = -1;
    if (pos < pattern.size() && pattern[pos] == '.') {
      std::size_t p = pos + 1, n = 0;
      // Above 17, or without digits, pos stays on the point, which is no known conversion, so
      // "%.20f" is left literal.
      if (parseNumber(pattern, p, n) && n <= 17) {
        precision = static_cast<int>(n);
        pos = p;
      }
    }
    while (pos < pattern.size() && (pattern[pos] == 'l' || pattern[pos] == 'h' || pattern[pos] == 'q') && pos - i < 8) {
      ++pos;
    }
    if (pos >= pattern.size()) {
      out.append(pattern.substr(i));
      break;
    }
    char conv = pattern[pos];
    bool known = conv == '@' || conv == 's' || conv == 'd' || conv == 'i' || conv == 'u' || conv == 'f';
    std::size_t index = explicitIndex ? *explicitIndex : nextArg;
    if (!known || index >= args.size()) {
      // Unknown sequences ("%n" among them) and missing arguments stay as written.
      out.append(pattern.substr(i, pos - i + 1));
      i = pos + 1;
      continue;
    }
    // A numbered placeholder does not move the running position: "%2$@ %@" with "a" and "b" gives
    // "b a".
    if (!explicitIndex) ++nextArg;
    if (conv == 'f') {
      out += fixed(args[index], precision < 0 ? 6 : precision);
    } else {
      out += args[index].text();
    }
    i = pos + 1;
  }
  return out;
}

std::string localized(std::string_view key, std::string_view fallback) {
  return StringTable::shared().lookup(key, fallback);
}

std::string localizedFormat(std::string_view key, std::string_view fallback,
                            std::initializer_list<FormatArg> arguments) {
  return formatText(StringTable::shared().lookup(key, fallback), std::vector<FormatArg>(arguments));
}

std::string localizedPlural(std::string_view key, std::int64_t count, std::initializer_list<FormatArg> more) {
  // The count takes position 0, so the first further argument is "{1}" or "%2$@". No fallback is
  // passed: a missing key yields the key itself as the pattern.
  std::vector<FormatArg> arguments{FormatArg(static_cast<long long>(count))};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return formatText(StringTable::shared().lookupPlural(key, count), arguments);
}

}  // namespace tremoline::platform
