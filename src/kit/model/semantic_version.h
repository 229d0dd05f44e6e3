#pragma once

#include <compare>
#include <optional>
#include <string>

namespace tremoline::kit {

/// A version of a photo application or catalog: major, optional minor and patch, optional
/// pre-release and build parts. Absent minor and patch count as 0; the build part takes no part in
/// equality or order.
///
/// Application version texts such as 16.0.0.157 arrive (through parseVersion) with their fourth number in the
/// pre-release part. A pre-release whose first identifier is numeric is therefore taken as a revision of the release
/// and ranks above it (16.0.0.157 > 16.0.0), while a textual pre-release (2.0.0-beta) ranks below its release as usual.
struct SemanticVersion {
  int major = 0;
  std::optional<int> minor;
  std::optional<int> patch;
  std::optional<std::string> prerelease;
  std::optional<std::string> build;

  SemanticVersion() = default;
  SemanticVersion(int majorValue, std::optional<int> minorValue = std::nullopt,
                  std::optional<int> patchValue = std::nullopt,
                  std::optional<std::string> prereleaseValue = std::nullopt,
                  std::optional<std::string> buildValue = std::nullopt);

  /// "major[.minor][.patch][-prerelease][+build]" with each part written only when present.
  std::string text() const;

  bool operator==(const SemanticVersion& other) const;
  std::strong_ordering operator<=>(const SemanticVersion& other) const;
};

}  // namespace tremoline::kit
