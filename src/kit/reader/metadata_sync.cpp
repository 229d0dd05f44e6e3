/*
 * Translates a named metadata field into the places that store it. One function maps a field to
 * image property keys; the other parses an update's text and passes it to the matching writer
 * callback, which leaves the actual storing to the caller.
 */
#include "kit/reader/metadata_sync.h"

#include <charconv>

namespace tremoline::kit {

MetadataSyncError::MetadataSyncError(Case errorCase, std::string description)
    : KitError(std::string(errorCase == Case::stopError ? "MetadataSyncError.stopError: "
                                                        : "MetadataSyncError.oneAnnotError: ") +
               description),
      case_(errorCase),
      description_(std::move(description)) {}

std::string PresetDefinition::description() const { return "Preset " + name + " in collection " + collection; }

std::vector<std::pair<std::string, std::string>> imagePropertyKeys(std::string_view field) {
  if (field == "Rating") return {{"{IPTC}", "StarRating"}};
  if (field == "ContactCreator") return {{"{IPTC}", "Byline"}, {"{TIFF}", "Artist"}};
  if (field == "Title") return {{"{IPTC}", "ObjectName"}};
  if (field == "Copyright") return {{"{IPTC}", "CopyrightNotice"}, {"{TIFF}", "Copyright"}};
  if (field == "Description") return {{"{IPTC}", "Caption/Abstract"}, {"{TIFF}", "ImageDescription"}};
  if (field == "UsageTerms") return {{"{IPTC}", "RightsUsageTerms"}};
  // An empty list covers fields such as "Keywords" and "Flag", which take their own route in
  // applySidecarUpdate.
  return {};
}

void applySidecarUpdate(std::string_view field, const std::optional<std::string>& value,
                        const SidecarFieldWriters& writers) {
  if (!value) return;
  if (field == "Keywords") {
    std::vector<std::string> keywords;
    std::size_t start = 0;
    // Empty parts and spaces are kept: "a,,b" gives "a", "" and "b", and an empty text gives one
    // empty keyword, not an empty list.
    while (true) {
      auto comma = value->find(',', start);
      keywords.push_back(value->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (writers.keywords) writers.keywords(keywords);
    return;
  }
  if (field == "Flag") {
    int raw = 0;
    auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), raw);
    // The whole text must be a number: "1" passes, while "1x", " 1", "+1" and an empty text leave
    // the flag untouched.
    if (error != std::errc() || end != value->data() + value->size()) return;
    auto flag = photoStatusFlagFromRawValue(raw);
    if (flag && writers.flag) writers.flag(*flag);
    return;
  }
  // A writer that is not set makes its update a silent no-op, as with the two cases above.
  if (writers.field) writers.field(field, *value);
}

}  // namespace tremoline::kit
