/*
 * Small helpers around running models: wording and framing log text, deriving identifiers from
 * text, and reading or copying local files behind a URL-session style interface. Both URL
 * functions first turn the URL into a local path through the same check and report failure by
 * throwing URLSessionError. Apart from the constant identifier prefix and a hex table, the
 * functions keep no state between calls.
 */
#include "core/imaging/ml_support.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/imaging/image_source.h"
#include "core/module/kesp_core_module.h"
#include "platform/crypto/digest.h"

namespace tremoline::core::ml {

std::string computeUnitsLogName(std::optional<int> units) {
  if (!units) return "Unspecified";
  switch (*units) {
    case 0:
      return "cpu only";
    case 1:
      return "cpu and gpu";
    case 2:
      return "all";
    case 3:
      return "cpu and ANE";
    default:
      return "unknown ML compute unit";
  }
}

MLModelConfiguration MLModelConfiguration::standard(std::optional<int> units,
                                                    std::optional<std::string> preferredMetalDevice) {
  // The message lambda reads both parameters by reference, so logging has to come before the
  // return below moves preferredMetalDevice out.
  KespCoreModule::log(
      platform::LogLevel::info,
      [&] {
        return "Running MLConfiguration predictions using the configuration:\n  - compute units: " +
               computeUnitsLogName(units) + "\n  - Metal device: " + preferredMetalDevice.value_or("Unspecified");
      },
      TREMOLINE_LOG_SITE);
  return MLModelConfiguration{units, std::move(preferredMetalDevice)};
}

std::string prettyLogText(std::string_view title, const std::vector<std::string>& content) {
  const std::string equals(41, '='), dashes(41, '-');
  std::string text = "\n" + equals + "\n" + std::string(title) + "\n" + dashes;
  for (const auto& line : content) text += "\n" + line;
  return text + "\n" + equals;
}

void prettyLog(platform::Logger& logger, platform::LogLevel level, std::string_view title,
               const std::vector<std::string>& content) {
  // The log site is fixed here, so entries name this function and line rather than those of the
  // caller.
  logger.log(
      level, [&] { return prettyLogText(title, content); },
      platform::LogSite{"prettyLog(level:title:content:)", __FILE__, __LINE__});
}

const std::string& identifierNamespacePrefix() {
  static const std::string prefix = "org.tremoline";
  return prefix;
}

std::string hashedIdentifier(std::string_view a, std::string_view b) {
  const std::string input = identifierNamespacePrefix() + std::string(a) + std::string(b);
  auto digest = platform::Digest::of(platform::DigestAlgorithm::sha256,
                                     std::span(reinterpret_cast<const uint8_t*>(input.data()), input.size()));
  // A UUID holds 16 bytes, so only the first half of the 32-byte SHA-256 digest is used.
  uint8_t bytes[16];
  for (int i = 0; i < 16; ++i) bytes[i] = digest[static_cast<size_t>(i)];
  // The high half of byte 6 carries the UUID version and the top two bits of byte 8 the variant:
  // 0xA7 becomes 0x57, and 0xFF becomes 0xBF. Changing either mask changes identifiers already
  // derived from the same texts.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x50);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  static const char* hex = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    // Dashes go before bytes 4, 6, 8 and 10, which gives the usual 8-4-4-4-12 digit groups.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += hex[bytes[i] >> 4];
    text += hex[bytes[i] & 0xF];
  }
  return text;
}

namespace {

std::string localPathOrThrow(std::string_view url) {
  auto path = localPathFromURL(url);
  if (!path) throw URLSessionError("Remote URLs are not supported, only local file: URLs: " + std::string(url));
  return *path;
}

}  // namespace

std::pair<std::vector<uint8_t>, URLResponse> urlSessionData(std::string_view url) {
  const std::string path = localPathOrThrow(url);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw URLSessionError("Cannot read " + path);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw URLSessionError("Cannot read " + path);
  // The length is taken before the vector is moved into the result; afterwards it could no longer
  // be relied on.
  const auto length = static_cast<int64_t>(bytes.size());
  return {std::move(bytes), URLResponse{std::string(url), length}};
}

std::pair<std::string, URLResponse> urlSessionDownload(std::string_view url) {
  const std::string path = localPathOrThrow(url);
  std::error_code ec;
  // With an error code, a missing path or a directory yields false here instead of a filesystem
  // exception.
  if (!std::filesystem::is_regular_file(path, ec)) throw URLSessionError("Cannot read " + path);
  std::string folder = (std::filesystem::temp_directory_path() / "tremoline-download-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so folder holds the real, unique name from
  // here on.
  if (::mkdtemp(folder.data()) == nullptr) throw URLSessionError("Cannot make a temporary folder");
  const std::filesystem::path target = std::filesystem::path(folder) / std::filesystem::path(path).filename();
  std::filesystem::copy_file(path, target, ec);
  if (ec) {
    // The caller never learns the folder's name when the copy fails, so it is removed here before
    // throwing.
    std::filesystem::remove_all(folder, ec);
    throw URLSessionError("Cannot copy " + path);
  }
  const auto size = static_cast<int64_t>(std::filesystem::file_size(target, ec));
  return {target.string(), URLResponse{std::string(url), size}};
}

}  // namespace tremoline::core::ml
