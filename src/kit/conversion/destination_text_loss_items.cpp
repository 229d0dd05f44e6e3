// The tests of the texts a version carries that a destination cannot hold.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/conversion/destination_loss_items.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/metadata_sources.h"
#include "kit/metadata/metadata_types.h"
#include "kit/metadata/xmp_metadata.h"
#include "kit/model/catalog_definitions.h"
#include "kit/reader/keyword_capabilities.h"

namespace tremoline::kit::loss_items {

// The title the writers give a version: its catalog's, else its metadata container's (a Lightroom
// image's XMP, a file's own), which a catalog without a title of its own leaves to them.
std::optional<std::string> writtenTitle(const VersionDefinition& version) {
  const auto metadata = version.metadata();
  if (auto title = metadata ? metadata->title() : std::nullopt) return title;
  const auto container = plainContainerOf(version);
  return container ? container->title : std::nullopt;
}

namespace {

using TextTest = bool (*)(const std::optional<std::string>&);

bool holdsTab(const std::optional<std::string>& text) { return text && text->find('\t') != std::string::npos; }

// XML 1.0 cannot hold these even as character references.
bool holdsXmlForbiddenControl(const std::optional<std::string>& text) {
  return text && std::any_of(text->begin(), text->end(), [](char c) {
           const auto byte = static_cast<unsigned char>(c);
           return byte < 0x20 && c != '\t' && c != '\n' && c != '\r';
         });
}

// Whether a text Lightroom keeps only in its stored XMP passes the test.
bool lightroomXmpTextHolds(const PhotoDefinition& version, TextTest holds) {
  const auto container = plainContainerOf(version);
  if (!container) return false;
  if (holds(container->title)) return true;
  if (!container->iptc) return false;
  const auto& iptc = *container->iptc;
  const auto writers = iptc.content.descriptionWriter.value_or(std::vector<std::string>{});
  const auto holdsText = [&](const std::string& text) { return holds(text); };
  return (!container->title && holds(iptc.status.title)) || holds(iptc.content.headline) ||
         holds(iptc.image.location) || holds(iptc.image.city) || holds(iptc.image.stateProvince) ||
         holds(iptc.image.country) || holds(iptc.image.countryIsoCode) || holds(iptc.status.jobIdentifier) ||
         holds(iptc.status.instructions) || holds(iptc.status.source) || holds(iptc.copyright.usageTerms) ||
         holds(iptc.contact.jobTitle) || std::any_of(writers.begin(), writers.end(), holdsText) ||
         holds(iptc.copyright.copyrightInfoUrl) || holds(iptc.extended.event);
}

}  // namespace

bool holdsTabInLightroomXmpText(const PhotoDefinition& version) { return lightroomXmpTextHolds(version, holdsTab); }

bool holdsControlCharacterInLightroomXmpText(const PhotoDefinition& version) {
  return lightroomXmpTextHolds(version, holdsXmlForbiddenControl);
}

bool holdsControlCharacterInSidecarText(const PhotoDefinition& version) {
  const auto container = plainContainerOf(version);
  if (!container) return false;
  const auto holds = holdsXmlForbiddenControl;
  const auto anyHolds = [](const std::optional<std::vector<std::string>>& texts) {
    return texts && std::any_of(texts->begin(), texts->end(),
                                [](const std::string& text) { return holdsXmlForbiddenControl(text); });
  };
  if (holds(container->title) || holds(container->description) || holds(container->creator) ||
      holds(container->rights) || holds(container->usageTerms))
    return true;
  if (!container->iptc) return false;
  const auto& iptc = *container->iptc;
  const auto& c = iptc.contact;
  return holds(iptc.status.title) || holds(iptc.content.description) || anyHolds(c.creator) ||
         holds(iptc.copyright.copyright) || holds(iptc.copyright.usageTerms) || holds(iptc.content.headline) ||
         holds(iptc.image.location) || holds(iptc.image.city) || holds(iptc.image.stateProvince) ||
         holds(iptc.image.country) || holds(iptc.image.countryIsoCode) || holds(iptc.status.jobIdentifier) ||
         holds(iptc.status.instructions) || holds(iptc.status.source) || anyHolds(iptc.status.creditLine) ||
         holds(iptc.content.category) || anyHolds(iptc.content.otherCategories) ||
         anyHolds(iptc.image.intellectualGenre) || anyHolds(iptc.image.iptcScene) ||
         anyHolds(iptc.content.subjectCode) || holds(c.address) || holds(c.city) || holds(c.stateProvince) ||
         holds(c.postalCode) || holds(c.country) || holds(c.phone) || holds(c.email) || holds(c.website) ||
         holds(c.jobTitle) || anyHolds(iptc.content.descriptionWriter) || holds(iptc.copyright.copyrightInfoUrl) ||
         holds(iptc.extended.event);
}

namespace {
bool givenText(const std::optional<std::string>& value) { return value && !value->empty(); }
bool givenTexts(const std::optional<std::vector<std::string>>& values) {
  return values && std::any_of(values->begin(), values->end(), [](const std::string& v) { return !v.empty(); });
}
}  // namespace

bool holdsIptcBeyondPhotosColumns(const PhotoDefinition& version) {
  const auto container = MetaUtilities::makeMetaContainer(version, false, std::nullopt, std::nullopt);
  if (!container || !container->iptc) return false;
  const auto& iptc = *container->iptc;
  const auto& c = iptc.contact;
  return givenTexts(iptc.status.creditLine) || givenText(iptc.content.category) ||
         givenTexts(iptc.content.otherCategories) || givenTexts(iptc.image.intellectualGenre) ||
         givenTexts(iptc.image.iptcScene) || givenTexts(iptc.content.subjectCode) || givenText(c.address) ||
         givenText(c.city) || givenText(c.stateProvince) || givenText(c.postalCode) || givenText(c.country) ||
         givenText(c.phone) || givenText(c.email) || givenText(c.website) || givenText(c.jobTitle) ||
         givenTexts(iptc.content.descriptionWriter) || givenText(iptc.copyright.copyrightInfoUrl) ||
         copyrightStatusBesideNotice(iptc.copyright) || givenText(iptc.extended.event);
}

namespace {
// The version's date created where it is not the capture's own value.
std::optional<MetaDate> dateCreatedApartFromCapture(const VersionDefinition& version) {
  const auto container = plainContainerOf(version);
  if (!container || !container->iptc || !container->iptc->image.dateCreated) return std::nullopt;
  const auto created = *container->iptc->image.dateCreated;
  const auto offset = version.captureDateOffset() ? version.captureDateOffset()
                                                  : (container->exif ? container->exif->utcOffset : std::nullopt);
  if (isTheCapturesDate(created, version.captureDate(), offset)) return std::nullopt;
  return created;
}
}  // namespace

bool hasDateCreatedApartFromCapture(const VersionDefinition& version) {
  return dateCreatedApartFromCapture(version).has_value();
}

bool hasDateCreatedTimeApartFromCapture(const VersionDefinition& version) {
  const auto created = dateCreatedApartFromCapture(version);
  return created && wallClockText(*created, std::nullopt, true).substr(10) != "T00:00:00";
}

bool holdsIptcBeyondCaptureOneColumns(const PhotoDefinition& version) {
  // A Lightroom version takes these texts from its stored packet alone: one that names none of them
  // holds none, and is not parsed for the test (every version is tested; the writer parses it too).
  if (const auto metadata = version.metadata())
    if (const auto* lightroom = dynamic_cast<const LightroomMetadataSource*>(metadata.get()))
      if (const auto packet = lightroom->xmp();
          packet && !xmpPacketMayName(std::string_view(reinterpret_cast<const char*>(packet->data()), packet->size()),
                                      {"WebStatement", "Marked", "Event"}))
        return false;
  const auto container = MetaUtilities::makeMetaContainer(version, false, std::nullopt, std::nullopt);
  if (!container || !container->iptc) return false;
  const auto& iptc = *container->iptc;
  return givenText(iptc.copyright.copyrightInfoUrl) || copyrightStatusBesideNotice(iptc.copyright) ||
         givenText(iptc.extended.event);
}

bool holdsPeopleShownBesideKeywords(const PhotoDefinition& version, HasKeywords* keywords) {
  // A Lightroom packet that names no person shown holds none, and is not parsed for the test.
  if (const auto metadata = version.metadata())
    if (const auto* lightroom = dynamic_cast<const LightroomMetadataSource*>(metadata.get()))
      if (const auto packet = lightroom->xmp();
          packet && !xmpPacketMayName(std::string_view(reinterpret_cast<const char*>(packet->data()), packet->size()),
                                      {"PersonInImage"}))
        return false;
  const auto container = MetaUtilities::makeMetaContainer(version, false, std::nullopt, std::nullopt);
  if (!container || !container->iptc || !container->iptc->extended.peopleShown) return false;
  std::vector<CatalogKeyword> own;
  if (keywords)
    if (auto found = keywords->keywords(&version)) own = std::move(*found);
  return !peopleShownBesideKeywords(*container->iptc, own).empty();
}

}  // namespace tremoline::kit::loss_items
