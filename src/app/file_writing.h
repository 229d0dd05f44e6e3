#pragma once

#include <filesystem>
#include <string>

namespace tremoline::app {

/// Writes `text` as the whole of `path`: into a temporary file beside it, flushed to the disk, then
/// renamed over it, so a reader sees the old content or the new, never a part. Throws
/// std::runtime_error naming the file when it cannot be written; the old file then stays.
void writeFileAtomically(const std::filesystem::path& path, const std::string& text);

}  // namespace tremoline::app
