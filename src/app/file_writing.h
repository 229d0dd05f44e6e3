#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tremoline::app {

/// Writes `text` as the whole of `path`: into a temporary file beside it, flushed to the disk, then
/// renamed over it, so a reader sees the old content or the new, never a part. Throws
/// std::runtime_error naming the file when it cannot be written; the old file then stays.
void writeFileAtomically(const std::filesystem::path& path, const std::string& text);

/// Hands `produce` a sink for the file's text, piece by piece.
using TextSink = std::function<void(std::string_view)>;

/// The same, with the text made by `produce` as it goes: a file of millions of lines is never held
/// whole. Whatever `produce` throws removes the temporary file and is thrown on.
void writeFileAtomically(const std::filesystem::path& path, const std::function<void(const TextSink&)>& produce);

}  // namespace tremoline::app
