#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/model/catalog_labels.h"
#include "kit/support/kit_error.h"

namespace tremoline::kit {

/// Failures of writing metadata back.
class MetadataSyncError : public KitError {
 public:
  enum class Case { stopError, oneAnnotError };
  MetadataSyncError(Case errorCase, std::string description);
  Case errorCase() const { return case_; }
  const std::string& descriptionText() const { return description_; }

 private:
  Case case_;
  std::string description_;
};

/// One develop preset of a catalog.
struct PresetDefinition {
  std::string uuid;
  std::string name;
  std::string collection;
  std::optional<std::string> url;
  std::optional<std::vector<std::uint8_t>> data;

  /// "Preset <name> in collection <collection>".
  std::string description() const;
};

/// (property dictionary, key) pairs that receive a sidecar metadata field, by field name
/// ("Rating", "Title" ...); none for fields written otherwise.
std::vector<std::pair<std::string, std::string>> imagePropertyKeys(std::string_view sideCarField);

/// The writers of a sidecar that one field update reaches.
struct SidecarFieldWriters {
  std::function<void(const std::vector<std::string>&)> keywords;
  std::function<void(PhotoStatusFlag)> flag;
  std::function<void(std::string_view field, const std::string& value)> field;
};

/// Applies one field update: nothing for an absent value; "Keywords" split at every ","; "Flag" as
/// -1, 0 or 1 (anything else ignored); any other field unchanged.
void applySidecarUpdate(std::string_view field, const std::optional<std::string>& value,
                        const SidecarFieldWriters& writers);

}  // namespace tremoline::kit
