#include "kit/model/semantic_version.h"

#include <cctype>
#include <charconv>
#include <string_view>
#include <vector>

namespace tremoline::kit {

namespace {

// Gives at least one part, which prereleaseRank relies on when it calls front(): an empty text
// yields one empty identifier, and "a..b" yields "a", "" and "b". The parts are views into `text`,
// which must outlive them.
std::vector<std::string_view> splitIdentifiers(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    auto dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

bool isNumeric(std::string_view identifier) {
  if (identifier.empty()) return false;
  for (char c : identifier) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Numeric identifiers compare as numbers (by length first, so arbitrarily long runs stay exact).
std::strong_ordering compareNumeric(std::string_view a, std::string_view b) {
  // Keeps the last digit, so "000" becomes "0". Without leading zeros the longer run is the larger
  // number, and runs of equal length order by their characters: "007" < "10" by length, "19" <
  // "21" by text.
  auto trim = [](std::string_view s) {
    while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
    return s;
  };
  a = trim(a);
  b = trim(b);
  if (a.size() != b.size()) return a.size() <=> b.size();
  int c = a.compare(b);
  return c < 0 ? std::strong_ordering::less : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

std::strong_ordering compareIdentifiers(std::string_view a, std::string_view b) {
  auto left = splitIdentifiers(a);
  auto right = splitIdentifiers(b);
  for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
    std::strong_ordering order = std::strong_ordering::equal;
    if (isNumeric(left[i]) && isNumeric(right[i])) {
      order = compareNumeric(left[i], right[i]);
    } else {
      // A number against a word also goes by characters, so "1" comes before "beta".
      int c = left[i].compare(right[i]);
      order =
          c < 0 ? std::strong_ordering::less : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
    }
    if (order != 0) return order;
  }
  // The shared identifiers are all equal here, so the side with more of them is greater: "beta" <
  // "beta.1".
  return left.size() <=> right.size();
}

// -1: textual pre-release (below the release), 0: release, 1: numeric revision (above the release).
int prereleaseRank(const std::optional<std::string>& prerelease) {
  if (!prerelease) return 0;
  return isNumeric(splitIdentifiers(*prerelease).front()) ? 1 : -1;
}

}  // namespace

SemanticVersion::SemanticVersion(int majorValue, std::optional<int> minorValue, std::optional<int> patchValue,
                                 std::optional<std::string> prereleaseValue, std::optional<std::string> buildValue)
    : major(majorValue),
      minor(minorValue),
      patch(patchValue),
      prerelease(std::move(prereleaseValue)),
      build(std::move(buildValue)) {}

std::string SemanticVersion::text() const {
  // Absent parts are not filled in: major 16 alone gives "16", though it equals 16.0.0.
  std::string out = std::to_string(major);
  if (minor) out += "." + std::to_string(*minor);
  if (patch) out += "." + std::to_string(*patch);
  if (prerelease) out += "-" + *prerelease;
  if (build) out += "+" + *build;
  return out;
}

bool SemanticVersion::operator==(const SemanticVersion& other) const {
  return major == other.major && minor.value_or(0) == other.minor.value_or(0) &&
         patch.value_or(0) == other.patch.value_or(0) && prerelease == other.prerelease;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
  if (auto c = major <=> other.major; c != 0) return c;
  if (auto c = minor.value_or(0) <=> other.minor.value_or(0); c != 0) return c;
  if (auto c = patch.value_or(0) <=> other.patch.value_or(0); c != 0) return c;
  int leftRank = prereleaseRank(prerelease);
  int rightRank = prereleaseRank(other.prerelease);
  if (leftRank != rightRank) return leftRank <=> rightRank;
  // Rank 0 means no pre-release, so with equal ranks both sides have one or neither does; testing
  // one side is enough before both are dereferenced.
  if (!prerelease) return std::strong_ordering::equal;
  return compareIdentifiers(*prerelease, *other.prerelease);
}

}  // namespace tremoline::kit
