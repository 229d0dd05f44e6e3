#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/logging/logger.h"

namespace tremoline::core::ml {

/// "cpu only", "cpu and gpu", "all", "cpu and ANE", "unknown ML compute unit"; "Unspecified" when absent.
std::string computeUnitsLogName(std::optional<int> units);

/// How predictions run: compute units and the preferred device, when chosen.
struct MLModelConfiguration {
  std::optional<int> computeUnits;
  std::optional<std::string> preferredDevice;
  /// A configuration with the defaults and the given units; logs what it will use.
  static MLModelConfiguration standard(std::optional<int> units, std::optional<std::string> preferredMetalDevice);
};

/// One framed entry: an empty line, a rule of "=", the title, a rule of "-", the lines, the "=" rule.
std::string prettyLogText(std::string_view title, const std::vector<std::string>& content);
void prettyLog(platform::Logger& logger, platform::LogLevel level, std::string_view title,
               const std::vector<std::string>& content);

/// The namespace every name-based identifier starts from.
const std::string& identifierNamespacePrefix();
/// A version-5-style UUID text from the SHA-256 of prefix + a + b: the same texts always give the same identifier.
std::string hashedIdentifier(std::string_view a, std::string_view b);

/// Thrown by the URL-session forms: remote URLs are not supported here, only local "file:" URLs.
class URLSessionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A response of the URL-session forms.
struct URLResponse {
  std::string url;
  int64_t expectedContentLength = 0;
};

/// The bytes at a "file:" URL (or a plain path); any other scheme throws URLSessionError.
std::pair<std::vector<uint8_t>, URLResponse> urlSessionData(std::string_view url);
/// A copy of the file at a "file:" URL in a private temporary folder; the caller removes it.
std::pair<std::string, URLResponse> urlSessionDownload(std::string_view url);

}  // namespace tremoline::core::ml
