/*
 * Loads JSON under a size limit and a nesting limit. The path overload checks and reads the file,
 * then hands its bytes to the vector overload, which checks the size and parses. Read failures end
 * as std::system_error, refused or malformed text as MetaJSONError.
 */
#include "kit/metadata/meta_json.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <system_error>

namespace tremoline::kit {

nlohmann::json MetaJSON::json(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw std::system_error(errno, std::generic_category(), "cannot read " + path);
  // Checked before reading, so an oversized file is refused without being loaded into memory.
  if (static_cast<uint64_t>(info.st_size) > kMaxFileBytes) throw MetaJSONError("JSON file too large: " + path);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::system_error(errno, std::generic_category(), "cannot read " + path);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::system_error(EIO, std::generic_category(), "cannot read " + path);
  return json(bytes, path);
}

nlohmann::json MetaJSON::json(const std::vector<uint8_t>& bytes, const std::string& source) {
  if (bytes.size() > kMaxFileBytes) throw MetaJSONError("JSON too large: " + source);
  bool tooDeep = false;
  auto limitDepth = [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
    // Returning false only discards values while the parser reads on, so the flag must outlive the
    // callback and be checked after the parse.
    if (depth > kMaxDepth) tooDeep = true;
    return !tooDeep;
  };
  try {
    auto value = nlohmann::json::parse(bytes.begin(), bytes.end(), limitDepth);
    if (tooDeep) throw MetaJSONError("JSON nested too deep: " + source);
    return value;
  } catch (const nlohmann::json::parse_error& error) {
    throw MetaJSONError("invalid JSON in " + source + ": " + error.what());
  }
}

}  // namespace tremoline::kit
