#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace tremoline::kit {

/// A JSON text that does not parse, nests too deep or is too large; the message names the source.
class MetaJSONError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// JSON helpers for metadata files. Parsing is bounded in depth and size, since the files come from outside.
struct MetaJSON {
  static constexpr int kMaxDepth = 256;
  static constexpr uint64_t kMaxFileBytes = uint64_t{256} << 20;

  /// The file parsed as JSON. Throws std::system_error naming the file when it cannot be read and
  /// MetaJSONError naming it when it is no bounded JSON.
  static nlohmann::json json(const std::string& path);
  /// The bytes parsed as JSON; `source` names them in errors.
  static nlohmann::json json(const std::vector<uint8_t>& bytes, const std::string& source = "JSON data");

  /// The file decoded as T through its nlohmann from_json; a decoding failure throws MetaJSONError naming the file.
  template <typename T>
  static T decode(const std::string& path) {
    return decodeValue<T>(json(path), path);
  }
  /// The value written back to JSON text and decoded as T.
  template <typename T>
  static T decode(const nlohmann::json& value) {
    std::string text = value.dump();
    return decodeValue<T>(json(std::vector<uint8_t>(text.begin(), text.end())), "JSON value");
  }

 private:
  template <typename T>
  static T decodeValue(const nlohmann::json& value, const std::string& source) {
    try {
      return value.get<T>();
    } catch (const nlohmann::json::exception& error) {
      throw MetaJSONError("cannot decode " + source + ": " + error.what());
    }
  }
};

}  // namespace tremoline::kit
