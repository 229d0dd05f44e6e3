#include "kit/lightroom/lightroom_writer_constants.h"

#include <algorithm>
#include <vector>

#include "platform/crypto/digest.h"

namespace tremoline::kit::lightroom_writer {

namespace {

std::string newIdentifier() { return platform::randomUUIDText(); }

// Counts characters, not bytes, so that ordering by length treats accented text fairly.
std::size_t characterCount(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

}  // namespace

const std::string& firstRunIdentifier() {
  static const std::string identifier = newIdentifier();
  return identifier;
}
const std::string& secondRunIdentifier() {
  static const std::string identifier = newIdentifier();
  return identifier;
}
const std::string& thirdRunIdentifier() {
  static const std::string identifier = newIdentifier();
  return identifier;
}

const std::set<std::int64_t>& examinedSourceKinds() {
  static const std::set<std::int64_t> kinds{CatalogType::captureOne().rawValue(), CatalogType::aperture().rawValue(),
                                            CatalogType::luminar4().rawValue(), CatalogType::luminarAI().rawValue(),
                                            CatalogType::newApplePhotos().rawValue()};
  return kinds;
}

bool examinesAdjustments(const CatalogType& source) { return examinedSourceKinds().count(source.rawValue()) > 0; }

std::string searchIndex(std::string_view value) {
  std::string lower;
  lower.reserve(value.size());
  for (const char ch : value) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
  const auto isBlank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; };
  const auto first = std::find_if_not(lower.begin(), lower.end(), isBlank);
  const auto last = std::find_if_not(lower.rbegin(), lower.rend(), isBlank).base();
  const std::string trimmed = first < last ? std::string(first, last) : std::string();
  static const std::string separators = " #_[](){},;:+=*";
  std::vector<std::string> pieces;
  std::string piece;
  for (const char ch : trimmed) {
    if (separators.find(ch) != std::string::npos) {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
    } else {
      piece.push_back(ch);
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const std::string& a, const std::string& b) { return characterCount(a) < characterCount(b); });
  std::string index = "/t";
  for (const auto& p : pieces) index += p + "/t";
  if (pieces.empty()) index += "/t";
  return index;
}

}  // namespace tremoline::kit::lightroom_writer
