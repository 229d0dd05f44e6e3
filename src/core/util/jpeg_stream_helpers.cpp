/*
 * Cuts JPEG streams out of a byte buffer by searching for their start and end markers, without
 * parsing the segments between. Picking the largest stream and measuring sizes both build on the
 * full forward scan, while the last stream is found by its own backward search. The hexadecimal
 * and JSON text helpers stand apart, except that the end marker is itself decoded from hexadecimal
 * text.
 */
#include "core/util/jpeg_stream_helpers.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/imaging/image_source.h"

namespace tremoline::core {

namespace {

const Bytes kStart = {0xFF, 0xD8, 0xFF};

// Decoded on the first call and kept, so the reference stays valid for later callers.
const Bytes& endMarker() {
  static const Bytes marker = hexDecodedData("FFD9");
  return marker;
}

size_t find(const Bytes& data, const Bytes& marker, size_t from) {
  // Keeps the start iterator within the buffer; a search from the very end finds nothing.
  if (from >= data.size()) return std::string::npos;
  auto it = std::search(data.begin() + static_cast<std::ptrdiff_t>(from), data.end(), marker.begin(), marker.end());
  return it == data.end() ? std::string::npos : static_cast<size_t>(it - data.begin());
}

// The end is exclusive: a match must lie wholly before it. std::find_end answers with that same
// end when nothing matches, hence the comparison below.
size_t findLast(const Bytes& data, const Bytes& marker, size_t end) {
  if (end < marker.size()) return std::string::npos;
  auto it = std::find_end(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(end), marker.begin(), marker.end());
  return it == data.begin() + static_cast<std::ptrdiff_t>(end) ? std::string::npos
                                                               : static_cast<size_t>(it - data.begin());
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::vector<Bytes> jpegImages(const Bytes& data) {
  std::vector<Bytes> streams;
  size_t position = 0;
  while (true) {
    const size_t start = find(data, kStart, position);
    if (start == std::string::npos) break;
    // Starts after all three start bytes, because their last FF could otherwise pair with a
    // following D9. For FF D8 FF E0 FF D9 the search runs from 3, finds 4, and the stream stops at
    // 6.
    const size_t end = find(data, endMarker(), start + kStart.size());
    // With no end marker left, no later start could be completed either, so the scan ends.
    if (end == std::string::npos) break;
    const size_t stop = end + endMarker().size();
    streams.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(start),
                         data.begin() + static_cast<std::ptrdiff_t>(stop));
    position = stop;
  }
  return streams;
}

std::optional<Bytes> lastJPEGImage(const Bytes& data) {
  const size_t end = findLast(data, endMarker(), data.size());
  if (end == std::string::npos) return std::nullopt;
  // Takes the nearest start before the last end marker. An unfinished stream at the tail is passed
  // over, since its start lies after that marker.
  const size_t start = findLast(data, kStart, end);
  if (start == std::string::npos) return std::nullopt;
  return Bytes(data.begin() + static_cast<std::ptrdiff_t>(start),
               data.begin() + static_cast<std::ptrdiff_t>(end + endMarker().size()));
}

std::optional<Bytes> largestJPEGImage(const Bytes& data) {
  auto streams = jpegImages(data);
  if (streams.empty()) return std::nullopt;
  // Ascending and stable, so among streams of equal size the one latest in the buffer is returned.
  std::stable_sort(streams.begin(), streams.end(), [](const Bytes& a, const Bytes& b) { return a.size() < b.size(); });
  return streams.back();
}

std::vector<CGSize> jpegImageSizes(const Bytes& data) {
  std::vector<CGSize> sizes;
  for (auto& stream : jpegImages(data)) {
    auto source = ImageSource::fromData(std::move(stream));
    // Streams that cannot be read are dropped, so positions in the result need not match those of
    // jpegImages.
    if (!source) continue;
    auto properties = source->properties(0);
    if (!properties) continue;
    if (auto size = properties->imageSize()) sizes.push_back(*size);
  }
  return sizes;
}

std::string hexEncodedString(const Bytes& data, HexEncodingOptions options) {
  const char* digits = options.contains(HexEncodingOptions::upperCase) ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  text.reserve(data.size() * 2);
  for (uint8_t b : data) {
    text += digits[b >> 4];
    text += digits[b & 0xF];
  }
  return text;
}

Bytes hexDecodedData(std::string_view text) {
  Bytes out;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = hexValue(text[i]);
    if (hi < 0) break;
    // A lone last digit becomes a byte of its own: "FFD" gives FF 0D.
    if (i + 1 >= text.size()) {
      out.push_back(static_cast<uint8_t>(hi));
      break;
    }
    const int lo = hexValue(text[i + 1]);
    // A bad second character drops its whole pair, so "FFDx" gives only FF.
    if (lo < 0) break;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return out;
}

std::optional<std::string> prettyPrintedJSONString(const Bytes& data) {
  try {
    // Nesting is bounded so that hostile input cannot exhaust the stack.
    auto parsed =
        nlohmann::json::parse(data.begin(), data.end(), [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
          // Throws because returning false would only discard the value and let parsing go on; the
          // catch below turns this into the same empty result as a syntax error.
          if (depth > 256) throw std::runtime_error("JSON nested too deeply");
          return true;
        });
    // nlohmann::json keeps object keys sorted, so members may come out in another order than in
    // the input.
    return parsed.dump(2);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace tremoline::core
