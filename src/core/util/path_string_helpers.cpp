/*
 * Works on paths and names as plain strings, with a last group of functions that also consults the
 * disk. pathComponents() splits and appendingPathComponent() joins, and the relative and ancestor
 * forms are built from both. Removing a prefix, a suffix or trailing white space decodes UTF-8, so
 * that a cut falls between characters. Over-long names are shortened in joinedWithinLongestName().
 * The containment checks make a path absolute, resolve it through resolvedForCheck() and compare
 * it with the resolved destination part by part. No state is kept between calls.
 */
#include "core/util/path_string_helpers.h"

#include <sys/stat.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tremoline::core {

namespace {

// Decodes one UTF-8 code point at i; invalid bytes give U+FFFD and advance by one.
char32_t decodeAt(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  // Tests the bounds as well as the byte, so a sequence cut off by the end of the text is not read
  // past it and falls through to the single-byte step at the bottom.
  auto cont = [&](size_t k) { return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  if ((b0 & 0xE0) == 0xC0 && cont(i + 1)) {
    const char32_t c = ((b0 & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
    i += 2;
    // An overlong form is consumed whole but reported as U+FFFD: C1 81 would give 0x41, which is
    // below 0x80.
    return c >= 0x80 ? c : 0xFFFD;
  }
  if ((b0 & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
    const char32_t c = ((b0 & 0x0F) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
                       (static_cast<unsigned char>(s[i + 2]) & 0x3F);
    i += 3;
    return c >= 0x800 ? c : 0xFFFD;
  }
  if ((b0 & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
    const char32_t c = ((b0 & 0x07) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 12) |
                       ((static_cast<unsigned char>(s[i + 2]) & 0x3F) << 6) |
                       (static_cast<unsigned char>(s[i + 3]) & 0x3F);
    i += 4;
    return c >= 0x10000 && c <= 0x10FFFF ? c : 0xFFFD;
  }
  ++i;
  return 0xFFFD;
}

// Code points that attach to the character before them.
bool extendsCharacter(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0x200D ||
         (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F);
}

// The end of the text counts as a boundary, so a prefix equal to the whole text can be removed. In
// "e" followed by U+0301, index 1 is no start, because the accent belongs to the letter.
bool startsCharacter(std::string_view s, size_t at) {
  if (at >= s.size()) return true;
  size_t i = at;
  return !extendsCharacter(decodeAt(s, i));
}

bool isWhitespace(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::vector<std::string> pathComponents(std::string_view path) {
  std::vector<std::string> components;
  size_t i = 0;
  if (!path.empty() && path.front() == '/') {
    components.emplace_back("/");
    while (i < path.size() && path[i] == '/') ++i;
  }
  while (i < path.size()) {
    const size_t end = path.find('/', i);
    const size_t stop = end == std::string_view::npos ? path.size() : end;
    if (stop > i) components.emplace_back(path.substr(i, stop - i));
    i = stop;
    while (i < path.size() && path[i] == '/') ++i;
  }
  return components;
}

std::string pathWithComponents(const std::vector<std::string>& components) {
  std::string out;
  for (const auto& c : components) out = appendingPathComponent(out, c);
  return out;
}

// Joins with one slash at the seam, whatever slashes `path` ends with or `component` starts with:
// "a//" and "/b" give "a/b".
std::string appendingPathComponent(std::string_view path, std::string_view component) {
  std::string base = removingTrailingSlashes(path);
  // A path of slashes alone has lost them all by now; it must stay the root, or the result would
  // turn relative.
  if (path == "/" || (!path.empty() && base.empty())) base = "/";
  std::string piece(component);
  while (!piece.empty() && piece.front() == '/') piece.erase(piece.begin());
  if (component == "/") return base.empty() ? "/" : base;
  if (base.empty()) return piece;
  if (base == "/") return "/" + piece;
  if (piece.empty()) return base;
  return base + "/" + piece;
}

std::string filesystemJoined(std::string_view base, std::string_view name) {
  if (base.empty() || (!name.empty() && name.front() == '/')) return std::string(name);
  std::string out;
  out.reserve(base.size() + 1 + name.size());
  out += base;
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string removingTrailingSlashes(std::string_view path) {
  size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  return std::string(path.substr(0, end));
}

std::string removingLeadingSlashes(std::string_view path) {
  size_t start = 0;
  while (start < path.size() && path[start] == '/') ++start;
  return std::string(path.substr(start));
}

std::string withTrailingSlash(std::string_view path) {
  if (!path.empty() && path.back() == '/') return std::string(path);
  return std::string(path) + "/";
}

std::string withLeadingSlash(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  return "/" + std::string(path);
}

std::string standardizedPath(std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string> stack;
  for (const auto& c : pathComponents(path)) {
    if (c == "/" || c == ".") continue;
    if (c == "..") {
      // A ".." cancels the folder before it, but not an earlier ".." that was kept. With nothing
      // to cancel it is dropped at the root and kept in a relative path: "/a/../../b" gives "/b",
      // "a/../../b" gives "../b".
      if (!stack.empty() && stack.back() != "..") {
        stack.pop_back();
      } else if (!absolute) {
        stack.push_back(c);
      }
      continue;
    }
    stack.push_back(c);
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < stack.size(); ++i) {
    if (i > 0) out += '/';
    out += stack[i];
  }
  return out;
}

std::string relativePath(std::string_view path, std::optional<std::string_view> base, bool leadingSlash) {
  if (!base || *base == "/") return std::string(path);
  // The closing slash keeps a base "/a/b" from matching "/a/bc" as text.
  const std::string b = withTrailingSlash(*base);
  const bool baseHasSlash = !base->empty() && base->back() == '/';
  if (path.substr(0, b.size()) == b) {
    std::string rest(path.substr(b.size()));
    if (leadingSlash && !baseHasSlash && (rest.empty() || rest.front() != '/')) return "/" + rest;
    return rest;
  }
  const std::vector<std::string> baseComponents = pathComponents(removingTrailingSlashes(*base));
  const std::vector<std::string> components = pathComponents(path);
  if (baseComponents.empty() || components.empty() || baseComponents.front() != components.front()) {
    return std::string(path);
  }
  // Shared leading parts are skipped, then one ".." stands for each base part that is left: base
  // "/a/d" and path "/a/b/c" share "/" and "a", which gives "../b/c".
  size_t k = 0;
  while (k < baseComponents.size() && k < components.size() && baseComponents[k] == components[k]) ++k;
  std::vector<std::string> joined(baseComponents.size() - k, "..");
  joined.insert(joined.end(), components.begin() + static_cast<std::ptrdiff_t>(k), components.end());
  std::string text = pathWithComponents(joined);
  if (leadingSlash && !baseHasSlash && (text.empty() || text.front() != '/')) text = "/" + text;
  // Splitting into components dropped a trailing slash, so it is put back here.
  if (!path.empty() && path.back() == '/' && (text.empty() || text.back() != '/')) text += '/';
  return text;
}

std::string removingVolumePrefix(std::string_view path) {
  constexpr std::string_view kVolumes = "/Volumes/";
  if (path.substr(0, kVolumes.size()) != kVolumes || path.size() <= kVolumes.size()) return std::string(path);
  // Standardizing comes first because ".." may step out of the volume: "/Volumes/A/../../x"
  // becomes "/x", and then nothing is cut.
  std::string s = standardizedPath(path);
  if (s.substr(0, kVolumes.size()) == kVolumes) {
    // "/Volumes/Disk/a" leaves "/a". "/Volumes/Disk" leaves empty text, which becomes "/" below if
    // the given path ended with a slash.
    const size_t end = s.find('/', kVolumes.size());
    s = end == std::string::npos ? std::string() : s.substr(end);
  }
  if (path.back() == '/') s = withTrailingSlash(s);
  return s;
}

std::optional<std::vector<std::string>> ancestorPaths(std::string_view path, bool absolute) {
  if (absolute && (path.empty() || path.front() != '/')) return std::nullopt;
  // With the outer slashes gone the root itself is not listed: "/a/b" gives "/a" and "/a/b", or
  // "a" and "a/b" when `absolute` is false. The root alone gives an empty list.
  const std::string trimmed = removingTrailingSlashes(removingLeadingSlashes(path));
  std::string accumulator = absolute ? "/" : "";
  std::vector<std::string> result;
  for (const auto& c : pathComponents(trimmed)) {
    accumulator = appendingPathComponent(accumulator, c);
    result.push_back(accumulator);
  }
  return result;
}

std::string lastPathComponent(std::string_view path) {
  auto components = pathComponents(path);
  return components.empty() ? std::string() : components.back();
}

std::string pathExtension(std::string_view path) {
  const std::string last = lastPathComponent(path);
  const size_t dot = last.find_last_of('.');
  // A dot at the very start or end makes no extension: ".profile" and "a." give empty text, while
  // "a.tar.gz" gives "gz".
  if (dot == std::string::npos || dot == 0 || dot + 1 == last.size()) return {};
  return last.substr(dot + 1);
}

std::string deletingPathExtension(std::string_view path) {
  const std::string ext = pathExtension(path);
  std::string base = removingTrailingSlashes(path);
  if (ext.empty()) return base;
  // Without trailing slashes the text ends in the extension, so its length plus the dot can be cut
  // off: "d/a.jpg/" gives "d/a".
  return base.substr(0, base.size() - ext.size() - 1);
}

std::string insertingSuffixBeforeExtension(std::string_view name, std::string_view suffix) {
  return deletingPathExtension(name) + std::string(suffix) + "." + pathExtension(name);
}

std::string removingPrefix(std::string_view text, std::string_view prefix) {
  if (prefix.empty() || text.substr(0, prefix.size()) != prefix || !startsCharacter(text, prefix.size())) {
    return std::string(text);
  }
  return std::string(text.substr(prefix.size()));
}

std::string removingSuffix(std::string_view text, std::string_view suffix) {
  if (suffix.empty() || suffix.size() > text.size() || text.substr(text.size() - suffix.size()) != suffix) {
    return std::string(text);
  }
  const size_t at = text.size() - suffix.size();
  // A suffix that begins with a combining mark belongs partly to the letter before it, so the text
  // stays whole. At 0 there is no letter before it and everything goes.
  if (at > 0 && !startsCharacter(text, at)) return std::string(text);
  return std::string(text.substr(0, at));
}

// Decodes forwards and keeps `end` just past the last character that is not white space.
// Undecodable bytes come out as U+FFFD, which is not white space, so they are kept.
std::string trimmingTrailingWhitespace(std::string_view text) {
  size_t end = 0, i = 0;
  while (i < text.size()) {
    const char32_t c = decodeAt(text, i);
    if (!isWhitespace(c)) end = i;
  }
  return std::string(text.substr(0, end));
}

std::string unescapingSlashes(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The output is not scanned again: two backslashes and a slash become one backslash and a
    // slash.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '/') {
      out += '/';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool containsSpecialCharacters(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const char32_t c = decodeAt(text, i);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || isWhitespace(c) ||
                       c == '(' || (c >= ')' && c <= '/');
    if (!plain) return true;
  }
  return false;
}

std::string fileSystemNameKey(std::string_view name) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  if (U_SUCCESS(status)) {
    // Folding may decompose a letter again: the key is composed after it.
    auto folded = nfc->normalize(nfc->normalize(text, status).foldCase(), status);
    if (U_SUCCESS(status)) text = folded;
  }
  // If normalizing failed, case alone is folded, so the caller still gets a key.
  if (U_FAILURE(status)) text.foldCase();
  std::string key;
  text.toUTF8String(key);
  return key;
}

std::string sanitizedPathComponent(std::string_view name) {
  constexpr std::size_t kLongestName = 255;
  std::string out;
  out.reserve(name.size());
  for (const char ch : name) {
    const auto u = static_cast<unsigned char>(ch);
    // One byte replaces one byte, so the length stays the same. The bytes of multi-byte UTF-8
    // characters are all 0x80 or above and pass unchanged.
    out.push_back(ch == '/' || ch == '\\' || u < 0x20 || u == 0x7F ? '_' : ch);
  }
  if (out.empty() || out == "." || out == "..") return "_";
  if (out.size() <= kLongestName) return out;
  std::string extension;
  // The extension is protected from the cut only if its dot is not the first byte and at most 15
  // bytes follow it; a longer one is shortened with the rest of the name.
  if (const auto dot = out.rfind('.'); dot != std::string::npos && dot > 0 && out.size() - dot <= 16) {
    extension = out.substr(dot);
  }
  return joinedWithinLongestName(std::string_view(out).substr(0, out.size() - extension.size()), extension);
}

std::string joinedWithinLongestName(std::string_view stem, std::string_view tail) {
  constexpr std::size_t kLongestName = 255;
  if (stem.size() + tail.size() <= kLongestName) return std::string(stem) + std::string(tail);
  // A 300-byte stem with a 4-byte tail keeps 251 bytes; a tail of 255 bytes or more leaves no
  // stem. Whenever `keep` is above 0 here it is below the stem's size, so stem[keep], the first
  // byte to be dropped, can be read. While that is a continuation byte, the cut moves back.
  std::size_t keep = tail.size() < kLongestName ? kLongestName - tail.size() : 0;
  // Never end inside a UTF-8 sequence.
  while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
  return std::string(stem.substr(0, keep)) + std::string(tail);
}

std::string numberedPathComponent(std::string_view name, unsigned long long n, std::string_view separator) {
  if (n == 0) return std::string(name);
  const std::filesystem::path path{std::string(name)};
  // Separator and number travel in the tail with the extension, so shortening a long name takes
  // nothing from them and different numbers stay distinct.
  return joinedWithinLongestName(path.stem().string(),
                                 std::string(separator) + std::to_string(n) + path.extension().string());
}

bool isPlainPathComponent(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool isUsablePathText(std::string_view path) {
  if (path.empty()) return false;
  for (const char ch : path) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters
    // without this cast.
    const auto u = static_cast<unsigned char>(ch);
    if (u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

namespace {

// `std::filesystem::weakly_canonical` of an absolute path, cheaper where the parent folder exists:
// that one realpath() and an lstat() of the last part, instead of a status() of every prefix
// followed by the realpath() of the longest existing one (a check per written file made those
// most of a folder tree's system calls). A last part that is a link, or a parent that is not
// there, takes the general way; both ways give the same path.
std::filesystem::path resolvedForCheck(const std::filesystem::path& absolute, std::error_code& error) {
  namespace fs = std::filesystem;
  const fs::path name = absolute.filename();
  if (!name.empty() && name != "." && name != ".." && absolute.has_parent_path()) {
    if (char* parent = ::realpath(absolute.parent_path().c_str(), nullptr)) {
      fs::path resolved(parent);
      std::free(parent);
      struct stat status {};
      // A last part that does not exist has no link to follow, so it is appended as it is. Any
      // other lstat() error goes to the general way.
      if (::lstat(absolute.c_str(), &status) == 0 ? !S_ISLNK(status.st_mode) : errno == ENOENT) {
        error.clear();
        return resolved / name;
      }
    }
  }
  return fs::weakly_canonical(absolute, error);
}

}  // namespace

// Failing to make either path absolute or to resolve it answers false, so a caller cannot tell
// such an error from a path that lies outside.
bool pathStaysInside(std::string_view path, std::string_view destination) {
  namespace fs = std::filesystem;
  if (path.empty() || destination.empty()) return false;
  std::error_code error;
  const fs::path candidate = fs::absolute(fs::path(path), error);
  if (error) return false;
  const fs::path root = fs::absolute(fs::path(removingTrailingSlashes(destination)), error);
  if (error) return false;
  // Links are followed where the parts exist, so a linked folder cannot lead out.
  const fs::path resolved = resolvedForCheck(candidate, error);
  if (error) return false;
  const fs::path resolvedRoot = resolvedForCheck(root, error);
  if (error) return false;
  const fs::path relative = resolved.lexically_relative(resolvedRoot);
  // The comparison is by whole parts: "/out2" against "/out" gives "../out2" and is outside, the
  // folder itself gives "." and is inside, and a name such as "..a" is not mistaken for "..".
  return !relative.empty() && *relative.begin() != "..";
}

// A relative destination is fixed against the working folder of the moment, so the result keeps
// its meaning if that folder changes later.
std::optional<std::string> resolvedExistingDestination(std::string_view destination) {
  namespace fs = std::filesystem;
  if (destination.empty()) return std::nullopt;
  std::error_code error;
  const fs::path root = fs::absolute(fs::path(removingTrailingSlashes(destination)), error);
  if (error) return std::nullopt;
  // For a folder that is there, realpath() is what the check's resolution gives.
  char* real = ::realpath(root.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string resolved(real);
  std::free(real);
  return resolved;
}

// Only `path` is resolved on each call. The destination is compared as it stands, so it must
// already be in resolved form: a link left in it would make paths inside look outside.
bool pathStaysInsideResolved(std::string_view path, const std::string& resolvedDestination) {
  namespace fs = std::filesystem;
  if (path.empty() || resolvedDestination.empty()) return false;
  std::error_code error;
  const fs::path candidate = fs::absolute(fs::path(path), error);
  if (error) return false;
  const fs::path resolved = resolvedForCheck(candidate, error);
  if (error) return false;
  const fs::path relative = resolved.lexically_relative(fs::path(resolvedDestination));
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace tremoline::core
