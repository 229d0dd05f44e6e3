#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tremoline::core {

/// The components of a path as the platform path rules split it: "/" first for an absolute path,
/// no empty components, no component for a trailing slash.
std::vector<std::string> pathComponents(std::string_view path);
/// Components joined again ("/" first makes the path absolute).
std::string pathWithComponents(const std::vector<std::string>& components);

/// The path relative to a base folder ("../" where they part); unchanged when the base is absent, "/"
/// or unrelated.
std::string relativePath(std::string_view path, std::optional<std::string_view> base, bool leadingSlash);
std::string removingTrailingSlashes(std::string_view path);
std::string removingLeadingSlashes(std::string_view path);
std::string withTrailingSlash(std::string_view path);
std::string withLeadingSlash(std::string_view path);
/// "." and ".." resolved, duplicate and trailing slashes removed (lexically; the disk is not read).
std::string standardizedPath(std::string_view path);
/// The path without "/Volumes/<name>"; unchanged when it has no volume part.
std::string removingVolumePrefix(std::string_view path);
/// Each ancestor from the outermost inwards, ending with the whole path; absent when `absolute` is set
/// and the path is relative.
std::optional<std::vector<std::string>> ancestorPaths(std::string_view path, bool absolute);
/// "name<suffix>.ext" (the dot is written even without an extension).
std::string insertingSuffixBeforeExtension(std::string_view name, std::string_view suffix);
/// Removal at character boundaries: a prefix that ends inside a character (a base letter whose accent
/// follows) is not removed.
std::string removingPrefix(std::string_view text, std::string_view prefix);
std::string removingSuffix(std::string_view text, std::string_view suffix);
std::string trimmingTrailingWhitespace(std::string_view text);
/// Every backslash followed by a slash becomes a slash.
std::string unescapingSlashes(std::string_view text);
/// True when the text holds a character outside ASCII letters, digits, white space, "(" and the range
/// ")" to "/" (that is ) * + , - . /).
bool containsSpecialCharacters(std::string_view text);
/// The file extension after the last dot of the last component (empty when none).
std::string pathExtension(std::string_view path);
std::string deletingPathExtension(std::string_view path);
std::string lastPathComponent(std::string_view path);
std::string appendingPathComponent(std::string_view path, std::string_view component);
/// The text of `std::filesystem::path(base) / name`, made without building paths: `name` itself when
/// `base` is empty or `name` absolute, else the two joined by one "/" unless `base` ends with one.
std::string filesystemJoined(std::string_view base, std::string_view name);

/// A name from a catalog made safe as one path component: "/", "\\" and control characters become
/// "_", "", "." and ".." become "_", and a name longer than a file system takes (255 bytes) is cut at
/// a character boundary, keeping its extension.
std::string sanitizedPathComponent(std::string_view name);
/// `stem` followed by `tail`, the stem giving up whole characters where the whole would pass the
/// longest name a file system takes (255 bytes); the tail stays whole.
std::string joinedWithinLongestName(std::string_view stem, std::string_view tail);
/// `name` with the number `n` before its extension ("a.jpg", 2: "a2.jpg"; with `separator` "-":
/// "a-2.jpg"; 0 leaves it as it is), the stem cut at a character boundary where the whole would pass
/// 255 bytes.
std::string numberedPathComponent(std::string_view name, unsigned long long n, std::string_view separator = {});
/// A name or path as a Mac's file system compares names (and Windows' by case): two that give the
/// same key cannot lie side by side there. Case of any letter and composition are folded.
std::string fileSystemNameKey(std::string_view name);
/// Whether a name from outside can stand as one path component as it is: not empty, not "." or "..",
/// no "/" and no NUL (other characters, backslashes and control characters included, are left to
/// the caller).
bool isPlainPathComponent(std::string_view name);
/// Whether a recorded path can name a file at all: not empty, no NUL and no other control character.
bool isUsablePathText(std::string_view path);
/// Whether `path` lies inside `destination` (or is it), after "." and ".." are resolved and the links
/// of the parts that exist are followed (a relative path is taken from the working folder).
bool pathStaysInside(std::string_view path, std::string_view destination);
/// The form of an existing `destination` that `pathStaysInside` compares with, for callers that
/// check many paths against one folder; absent when the folder is not there (yet).
std::optional<std::string> resolvedExistingDestination(std::string_view destination);
/// `pathStaysInside` against a destination already given by `resolvedExistingDestination`.
bool pathStaysInsideResolved(std::string_view path, const std::string& resolvedDestination);

}  // namespace tremoline::core
