#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tremoline::platform {

/// Localised texts by key, merged from every "*.json" file of one language folder
/// ("strings/en/core.json", "strings/en/lightroom.json" ...; each a JSON object key -> entry).
/// An entry is the text itself, or an object that keeps the translators' comment with the text:
/// {"text": "...", "comment": "..."}; a text that varies with a count gives its forms instead of
/// "text": {"one": "%d catalog found", "other": "%d catalogs found", "comment": "..."}.
/// A member "@<key>" holds the translators' comment of "<key>" apart from it, as a text or, for a
/// key used in several places, a list of texts (one per use); it is never a text itself. A comment
/// may stand without a text: the key whose English is the caller's fallback still gets its note.
class StringTable {
 public:
  StringTable() = default;

  /// Loads and merges the folder's JSON files in name order (a later file wins on a duplicate key).
  /// Throws ResourceError naming the file that is not a JSON object of texts, or a missing folder.
  static StringTable load(const std::filesystem::path& folder);
  /// The table of "strings/en" under the shared resources; empty (and the problem logged) when the
  /// resources or the folder are missing or a file is bad, so lookups still give their fallbacks.
  static const StringTable& shared();

  /// The text for the key; if the key is missing: the fallback, or the key itself when the fallback
  /// is empty.
  std::string lookup(std::string_view key, std::string_view fallback = {}) const;
  /// The form of the text for `count` ("one" for 1, else "other"; an entry without forms gives its
  /// one text); the fallback or the key when the key is missing.
  std::string lookupPlural(std::string_view key, std::int64_t count, std::string_view fallback = {}) const;
  bool contains(std::string_view key) const;
  std::size_t size() const { return texts_.size(); }
  void insert(std::string key, std::string text);
  /// The translators' comments on the key, in the order the table gives them; empty without any.
  std::vector<std::string> comments(std::string_view key) const;
  /// The comments joined by line breaks; empty when the tables give none.
  std::string comment(std::string_view key) const;
  std::size_t commentCount() const { return comments_.size(); }

 private:
  std::map<std::string, std::string, std::less<>> texts_;
  /// The singular of the entries that have forms (their "other" is in texts_).
  std::map<std::string, std::string, std::less<>> singulars_;
  std::map<std::string, std::vector<std::string>, std::less<>> comments_;
};

/// One argument of `formatText`, held as text; numbers are written without the locale.
class FormatArg {
 public:
  FormatArg(std::string_view text) : text_(text) {}
  FormatArg(const char* text) : text_(text ? text : "") {}
  FormatArg(const std::string& text) : text_(text) {}
  FormatArg(int value) : FormatArg(static_cast<long long>(value)) {}
  FormatArg(long value) : FormatArg(static_cast<long long>(value)) {}
  FormatArg(long long value);
  FormatArg(unsigned value) : FormatArg(static_cast<unsigned long long>(value)) {}
  FormatArg(unsigned long value) : FormatArg(static_cast<unsigned long long>(value)) {}
  FormatArg(unsigned long long value);
  FormatArg(double value);
  const std::string& text() const { return text_; }
  bool isNumber() const { return isNumber_; }
  double number() const { return number_; }

 private:
  std::string text_;
  bool isNumber_ = false;
  double number_ = 0;
};

/// Fills placeholders of a pattern from our own tables with the arguments, without printf:
/// "{0}", "{1}" ... by position; "%@", "%s", "%d", "%i", "%u", "%ld", "%lld", "%lu", "%llu" and
/// "%f"/"%.Nf" take the next argument; "%1$@"-style takes the numbered one (from 1); "%%" is "%".
/// Any other "%" sequence, and a placeholder without an argument, stays literal. Argument texts are
/// inserted as they are and never scanned for placeholders.
std::string formatText(std::string_view pattern, const std::vector<FormatArg>& arguments);
inline std::string formatText(std::string_view pattern, std::initializer_list<FormatArg> arguments) {
  return formatText(pattern, std::vector<FormatArg>(arguments));
}

/// Looks the key up in the shared table and fills its placeholders.
std::string localized(std::string_view key, std::string_view fallback = {});
std::string localizedFormat(std::string_view key, std::string_view fallback,
                            std::initializer_list<FormatArg> arguments);
/// The form of the key's text for `count`, its placeholders filled with the count first, then the
/// other arguments ("%d catalogs found" with 3: "3 catalogs found").
std::string localizedPlural(std::string_view key, std::int64_t count, std::initializer_list<FormatArg> more = {});

}  // namespace tremoline::platform
