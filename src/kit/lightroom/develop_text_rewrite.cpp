#include "kit/lightroom/develop_text_rewrite.h"

#include <string.h>

#include <array>

namespace tremoline::kit::lightroom_detail {

namespace {

// On ASCII without the vertical tab, ICU's \s is exactly these five.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool isWord(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// [\s\d\R\.,d"]: inside brackets ICU reads \R as the letter R.
bool isListCharacter(char c) {
  return isBlank(c) || (c >= '0' && c <= '9') || c == 'R' || c == '.' || c == ',' || c == 'd' || c == '"';
}

// glibc's memmem: string_view::find compares at every occurrence of the first character, and a
// develop text holds hundreds of quotes and blanks.
std::size_t findText(std::string_view in, std::string_view needle, std::size_t from) {
  if (from > in.size()) return std::string_view::npos;
  const void* found = memmem(in.data() + from, in.size() - from, needle.data(), needle.size());
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - in.data()) : std::string_view::npos;
}

// Length of one \R line break at `at` (CR LF as one), or 0.
std::size_t lineBreakAt(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  if (text[at] == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
  return text[at] == '\n' || text[at] == '\f' ? 1 : 0;
}

// "<name> = \{([^\}]+)\},\R" replaced by nothing.
std::string dropTables(std::string_view in, std::string_view opening) {
  std::string out;
  out.reserve(in.size());
  std::size_t copied = 0, from = 0;
  while (true) {
    const auto at = findText(in, opening, from);
    if (at == std::string_view::npos) break;
    const auto body = at + opening.size();
    const auto close = in.find('}', body);
    std::size_t end = 0;
    if (close != std::string_view::npos && close > body && close + 1 < in.size() && in[close + 1] == ',') {
      const auto lineBreak = lineBreakAt(in, close + 2);
      if (lineBreak) end = close + 2 + lineBreak;
    }
    if (!end) {
      from = at + 1;
      continue;
    }
    out.append(in.substr(copied, at - copied));
    copied = from = end;
  }
  out.append(in.substr(copied));
  return out;
}

// "([^\s]+) (=)" replaced by "\"$1\" :". The run cannot hold a blank, so a match needs " =" right
// after a whole run; a run without it cannot match from any of its characters.
std::string quoteKeys(std::string_view in) {
  std::string out;
  out.reserve(in.size() + in.size() / 8);
  std::size_t i = 0;
  while (i < in.size()) {
    if (isBlank(in[i])) {
      std::size_t end = i + 1;
      while (end < in.size() && isBlank(in[end])) ++end;
      out.append(in.substr(i, end - i));
      i = end;
      continue;
    }
    std::size_t end = i;
    while (end < in.size() && !isBlank(in[end])) ++end;
    if (end + 1 < in.size() && in[end] == ' ' && in[end + 1] == '=') {
      out += '"';
      out.append(in.substr(i, end - i));
      out += "\" :";
      i = end + 2;
    } else {
      out.append(in.substr(i, end - i));
      i = end;
    }
  }
  return out;
}

// "(\"\w*\") : \{ ([\s\d\R\.,d\"]*?) \}" replaced by "$1 : [ $2 ]".
std::string plainLists(std::string_view in) {
  static constexpr std::string_view kOpening = " : { ";
  std::string out;
  out.reserve(in.size());
  std::size_t copied = 0, from = 0;
  while (true) {
    const auto quote = in.find('"', from);
    if (quote == std::string_view::npos) break;
    from = quote + 1;
    std::size_t k = quote + 1;
    while (k < in.size() && isWord(in[k])) ++k;
    if (k >= in.size() || in[k] != '"') continue;
    const auto keyEnd = k + 1;
    if (in.substr(keyEnd, kOpening.size()) != kOpening) continue;
    const auto body = keyEnd + kOpening.size();
    // Shortest: the first " }" reached through list characters only.
    std::size_t i = body;
    bool found = false;
    while (i < in.size()) {
      if (in[i] == ' ' && i + 1 < in.size() && in[i + 1] == '}') {
        found = true;
        break;
      }
      if (!isListCharacter(in[i])) break;
      ++i;
    }
    if (!found) continue;
    out.append(in.substr(copied, quote - copied));
    out.append(in.substr(quote, keyEnd - quote));
    out += " : [ ";
    out.append(in.substr(body, i - body));
    out += " ]";
    copied = from = i + 2;
  }
  out.append(in.substr(copied));
  return out;
}

// "(\"<key>\") : (\{ \{)(\X*?)(\} \})" replaced by "$1 : [ { $3 } ]", and the one-brace form of
// "Dabs". Without a closing after an opening, no later opening can match either.
void listsOfTables(std::string& text, std::string_view key, bool singleBrace) {
  const std::string opening = std::string(key) + (singleBrace ? " : {" : " : { {");
  const std::string_view closing = singleBrace ? "}" : "} }";
  const std::string_view in = text;
  if (findText(in, opening, 0) == std::string_view::npos) return;
  std::string out;
  out.reserve(in.size() + 16);
  std::size_t copied = 0, from = 0;
  while (true) {
    const auto at = findText(in, opening, from);
    if (at == std::string_view::npos) break;
    const auto body = at + opening.size();
    const auto close = findText(in, closing, body);
    if (close == std::string_view::npos) break;
    out.append(in.substr(copied, at - copied));
    out.append(key);
    out += singleBrace ? " : [ " : " : [ { ";
    out.append(in.substr(body, close - body));
    out += singleBrace ? " ]" : " } ]";
    copied = from = close + closing.size();
  }
  out.append(in.substr(copied));
  text = std::move(out);
}

constexpr std::array<std::string_view, 10> kListsOfTables{
    "\"Masks\"",
    "\"RedEyeInfo\"",
    "\"CorrectionMasks\"",
    "\"PaintBasedCorrections\"",
    "\"GradientBasedCorrections\"",
    "\"CircularGradientBasedCorrections\"",
    "\"MaskGroupBasedCorrections\"",
    "\"AreaModels\"",
    "\"RetouchAreas\"",
    "\"RetouchInfo\"",
};

}  // namespace

std::optional<std::string> rewriteDevelopTextDirectly(std::string_view working) {
  for (const char c : working) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\v') return std::nullopt;
  }
  std::string text = dropTables(working, "Group = {");
  text = dropTables(text, "SortName = {");
  text = quoteKeys(text);
  text = plainLists(text);
  listsOfTables(text, "\"Dabs\"", true);
  // Every other list of tables opens with this: most texts have none, and need no search per key.
  if (findText(text, "\" : { {", 0) != std::string_view::npos) {
    for (const auto key : kListsOfTables) listsOfTables(text, key, false);
  }
  return text;
}

}  // namespace tremoline::kit::lightroom_detail
