/*
 * Finds which of four texts in a stored XMP packet also exist in languages beside the one read,
 * and gathers the answers by image. A scan of the raw bytes decides first whether a packet is
 * worth parsing; only packets that pass are parsed and asked for each text's other languages. The
 * gathering class does all of this before it takes its mutex, so threads wait for each other only
 * while an answer is stored or the map is copied out.
 */
#include "kit/lightroom/lightroom_text_languages.h"

#include <string_view>
#include <utility>

#include "kit/metadata/xmp_file.h"

namespace tremoline::kit {

namespace {

// Most packets name no language but "x-default": a look at the bytes spares parsing them.
bool namesAnotherLanguage(std::string_view text) {
  constexpr std::string_view attribute = "xml:lang=";
  constexpr std::string_view standard = "x-default";
  for (auto at = text.find(attribute); at != std::string_view::npos; at = text.find(attribute, at + 1)) {
    const auto value = at + attribute.size();
    if (value >= text.size()) return false;
    const char quote = text[value];
    const auto rest = text.substr(value + 1);
    // The same quote must close the value directly after the name: "x-default" moves on to the
    // next attribute, while "de" or "x-default-a" answers true. A true answer only leads to
    // parsing, so a doubtful value costs time and not a wrong result.
    if (!rest.starts_with(standard) || rest.size() == standard.size() || rest[standard.size()] != quote) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> lightroomTextsInOtherLanguages(const std::vector<std::uint8_t>& packet) {
  const std::string_view bytes(reinterpret_cast<const char*>(packet.data()), packet.size());
  if (!namesAnotherLanguage(bytes)) return std::nullopt;
  const auto xmp = XMPFile::fromData(packet);
  if (!xmp) return std::nullopt;
  static const std::pair<const char*, const char*> texts[] = {{"dc:title", "title"},
                                                              {"dc:description", "caption"},
                                                              {"dc:rights", "copyright"},
                                                              {"xmpRights:UsageTerms", "usage terms"}};
  std::string found;
  for (const auto& [key, what] : texts) {
    const auto languages = xmp->otherLanguages(key);
    if (languages.empty()) continue;
    found += (found.empty() ? "" : "; ") + std::string(what) + " in ";
    for (std::size_t i = 0; i < languages.size(); ++i) found += (i ? ", " : "") + languages[i];
  }
  if (found.empty()) return std::nullopt;
  return found;
}

void LightroomTextLanguages::note(std::int64_t image, const std::vector<std::uint8_t>& packet) {
  auto texts = lightroomTextsInOtherLanguages(packet);
  if (!texts) return;
  std::lock_guard lock(mutex_);
  // The first text noted for an image stays; a later one for the same id is dropped.
  noted_.try_emplace(image, std::move(*texts));
}

std::map<std::int64_t, std::string> LightroomTextLanguages::noted() const {
  std::lock_guard lock(mutex_);
  return noted_;
}

}  // namespace tremoline::kit
