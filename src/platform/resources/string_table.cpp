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
      if (it.key().size() > 1 && it.key().front() == '@') {
        std::vector<std::string> notes;
        if (it.value().is_string()) {
          notes.push_back(it.value().get<std::string>());
        } else if (it.value().is_array() &&
                   std::all_of(it.value().begin(), it.value().end(), [](const auto& v) { return v.is_string(); })) {
          for (const auto& note : it.value()) notes.push_back(note.get<std::string>());
        } else {
          throw ResourceError("The string table " + file.string() + " holds a comment that is not text for the key " +
                              it.key().substr(1));
        }
        table.comments_.insert_or_assign(it.key().substr(1), std::move(notes));
        continue;
      }
      if (!it.value().is_string()) {
        throw ResourceError("The string table " + file.string() + " holds a non-text value for the key " + it.key());
      }
      table.texts_.insert_or_assign(it.key(), it.value().get<std::string>());
    }
  }
  return table;
}

const StringTable& StringTable::shared() {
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

bool StringTable::contains(std::string_view key) const { return texts_.find(key) != texts_.end(); }

void StringTable::insert(std::string key, std::string text) {
  texts_.insert_or_assign(std::move(key), std::move(text));
}

std::vector<std::string> StringTable::comments(std::string_view key) const {
  if (auto it = comments_.find(key); it != comments_.end()) return it->second;
  return {};
}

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
  char buffer[512];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, precision);
  if (r.ec != std::errc()) return arg.text();
  return std::string(buffer, r.ptr);
}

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

}  // namespace tremoline::platform
