/*
 * Turns the metadata of photos, videos and keywords into listing fields, so that rows read from
 * different catalogs can be compared by name and value. The small helpers at the top settle when a
 * value counts as absent, and the field builders below pass what they read through them. A builder
 * gives the same field names in the same order whatever its source holds: a null source yields
 * absent values, not missing fields. Nothing is kept between calls. The last two functions work on
 * a list the caller has already begun, and place further fields by the name of one that is in it.
 */
#include "kit/reader/catalog_listing_metadata.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>

#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/metadata_types.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/catalog_listing_sink.h"

namespace tremoline::kit::listing_detail {

namespace {

ListingValue none() { return std::monostate{}; }

// Passing texts through here makes a missing and an empty one compare equal.
ListingValue text(const std::optional<std::string>& value) {
  // An empty text names nothing; readers differ in giving one or none.
  if (!value || value->empty()) return none();
  return *value;
}

// A caption writer is one text in IPTC and XMP: a list joins as the writers join it.
ListingValue joined(const std::optional<std::vector<std::string>>& texts) {
  // No list and an empty list both read as absent, like a missing text.
  if (!texts || texts->empty()) return none();
  std::string out;
  // The separator goes before every text but the first, so "A" and "B" give "A, B" and a single
  // text stays as it is.
  for (std::size_t i = 0; i < texts->size(); ++i) out += (i == 0 ? "" : ", ") + (*texts)[i];
  // Going through `text` again makes a list holding one empty text absent too.
  return text(out);
}

// Whole numbers and real numbers go to different alternatives of the listing value, chosen by the
// type at compile time. A present 0 stays a value here; only a missing one is absent.
template <class T>
ListingValue number(const std::optional<T>& value) {
  if (!value) return none();
  if constexpr (std::is_integral_v<T>)
    return static_cast<std::int64_t>(*value);
  else
    return static_cast<double>(*value);
}

// An exposure program, metering mode or light source of 0 is the "not defined" or "unknown" code,
// which names nothing.
template <class E>
ListingValue code(const std::optional<E>& value) {
  if (!value || static_cast<std::int64_t>(*value) == 0) return none();
  return static_cast<std::int64_t>(*value);
}

// Unlike `code`, keeps 0 as a value, for fields where 0 says something.
template <class E>
ListingValue anyCode(const std::optional<E>& value) {
  if (!value) return none();
  return static_cast<std::int64_t>(*value);
}

// The first ten characters of the wall clock text are its day; the time starts at index 11.
std::string wallClockDay(const MetaDate& date) { return wallClockText(date, std::nullopt, false).substr(0, 10); }

// A zoom's range as the lens records it: shortest and longest focal length, then the widest
// aperture at each, "-" for an unknown one.
ListingValue lensRange(const EXIF::ExifPhoto& p) {
  // Without a range the field is absent, so a row of four dashes is not printed for a lens that
  // recorded nothing.
  if (!p.hasLensRange()) return none();
  std::string out;
  // The text built so far tells whether a blank is needed. An unknown entry still takes its place
  // as "-", so the position of each number keeps its meaning: 24, 70, 2.8 and 0 end in "-" and not
  // after three numbers.
  for (const double v : p.lensInfo()) out += (out.empty() ? "" : " ") + (v > 0 ? listingNumberText(v) : "-");
  return ListingValue(out);
}

}  // namespace

std::vector<ListingField> iptcDetailFields(const IPTC* iptc) {
  // The reader passed as `member` runs only when there is an IPTC block, so the lambdas below may
  // use their reference without a check.
  const auto field = [&](const char* name, auto member) {
    return ListingField{name, iptc ? member(*iptc) : none(), {}};
  };
  return {
      field("creatorJobTitle", [](const IPTC& i) { return text(i.contact.jobTitle); }),
      field("captionWriter", [](const IPTC& i) { return joined(i.content.descriptionWriter); }),
      field("copyrightUrl", [](const IPTC& i) { return text(i.copyright.copyrightInfoUrl); }),
      field("copyrightStatus", [](const IPTC& i) { return text(copyrightStatusBesideNotice(i.copyright)); }),
      field("event", [](const IPTC& i) { return text(i.extended.event); }),
  };
}

ListingField peopleShownField(const IPTC* iptc, const std::vector<CatalogKeyword>& keywords) {
  // A person a keyword names is compared among "people": here are those only the IPTC field names.
  auto names = iptc ? peopleShownBesideKeywords(*iptc, keywords) : std::vector<std::string>{};
  // Absent rather than an empty list, which would be a different value in a comparison.
  if (names.empty()) return {"peopleShown", none(), {}};
  // The final false marks the names as a set: the same people in another order are no difference.
  return {"peopleShown", std::move(names), {}, false};
}

std::vector<ListingField> exifDetailFields(const EXIF* exif) {
  const auto field = [&](const char* name, auto member) {
    return ListingField{name, exif ? member(*exif) : none(), {}};
  };
  return {
      field("exposureBias", [](const EXIF& e) { return number(e.exposure.exposureBiasValue); }),
      field("focalLength35mm", [](const EXIF& e) { return number(e.photo.focalLengthIn35mmFilm); }),
      field("serialNumber", [](const EXIF& e) { return text(e.photo.serialNumber); }),
      field("lensRange", [](const EXIF& e) { return lensRange(e.photo); }),
      field("direction", [](const EXIF& e) { return number(e.gps.imgDirection()); }),
      field("exposureProgram", [](const EXIF& e) { return code(e.exposure.exposureProgram); }),
      field("meteringMode", [](const EXIF& e) { return code(e.exposure.meteringMode); }),
      field("lightSource", [](const EXIF& e) { return code(e.exposure.lightSource); }),
      // Here 0 is a choice the camera made (auto, standard), not "not defined".
      field("whiteBalanceMode", [](const EXIF& e) { return anyCode(e.exposure.whiteBalance); }),
      field("exposureMode", [](const EXIF& e) { return anyCode(e.exposure.exposureMode); }),
      field("sceneCaptureType", [](const EXIF& e) { return anyCode(e.photo.sceneCaptureType); }),
      field("userComment", [](const EXIF& e) { return text(e.photo.userComment); }),
  };
}

// Gives a value only when the creation date says something the capture date does not. The result
// is absent, a day alone, or the full wall clock text.
ListingField dateCreatedField(const IPTC* iptc, const EXIF* exif, const std::optional<MetaDate>& captureDate,
                              std::optional<int> captureDateOffset) {
  if (!iptc || !iptc->image.dateCreated) return {"dateCreated", none(), {}};
  const auto& created = *iptc->image.dateCreated;
  // Readers without an offset of the version's own give the one recorded beside the file's date.
  if (!captureDateOffset && exif) captureDateOffset = exif->utcOffset;
  // This has to follow the fallback above, because the comparison takes the offset into account as
  // well as the date.
  if (isTheCapturesDate(created, captureDate, captureDateOffset)) return {"dateCreated", none(), {}};
  // A day alone reads at local midnight; any other time is shown, so a shifted or dropped one differs.
  const auto wallClock = wallClockText(created, std::nullopt, false);
  // The length is checked first: it keeps `compare` from starting past the end of a shorter text,
  // and a text longer than 19 characters is shown whole. A time of 00:00:00 leaves just the ten
  // characters of the day, while 08:30:00 leaves all 19.
  const bool dayAlone = wallClock.size() == 19 && wallClock.compare(11, 8, "00:00:00") == 0;
  return {"dateCreated", dayAlone ? wallClockDay(created) : wallClock, {}};
}

std::vector<ListingField> videoIptcFields(const MetaContainer* container) {
  // Points into the container, so it is used only within this call; null covers both a missing
  // container and one without IPTC.
  const IPTC* iptc = container && container->iptc ? &*container->iptc : nullptr;
  const auto field = [&](const char* name, auto member) {
    return ListingField{name, iptc ? member(*iptc) : none(), {}};
  };
  return {
      field("jobIdentifier", [](const IPTC& i) { return text(i.status.jobIdentifier); }),
      field("instructions", [](const IPTC& i) { return text(i.status.instructions); }),
      field("source", [](const IPTC& i) { return text(i.status.source); }),
      field("creditLine", [](const IPTC& i) { return joined(i.status.creditLine); }),
      field("copyrightUrl", [](const IPTC& i) { return text(i.copyright.copyrightInfoUrl); }),
      field("event", [](const IPTC& i) { return text(i.extended.event); }),
  };
}

std::vector<ListingField> videoPlaceFields(const MetaContainer* container) {
  const IPTC* iptc = container && container->iptc ? &*container->iptc : nullptr;
  const EXIF* exif = container && container->exif ? &*container->exif : nullptr;
  const auto field = [&](const char* name, auto member) {
    return ListingField{name, iptc ? member(*iptc) : none(), {}};
  };
  // The altitude is built by hand because it comes from EXIF, while the helper reads IPTC. Either
  // block may be missing without affecting the fields of the other.
  return {
      field("headline", [](const IPTC& i) { return text(i.content.headline); }),
      field("location", [](const IPTC& i) { return text(i.image.location); }),
      field("city", [](const IPTC& i) { return text(i.image.city); }),
      field("state", [](const IPTC& i) { return text(i.image.stateProvince); }),
      field("country", [](const IPTC& i) { return text(i.image.country); }),
      field("countryCode", [](const IPTC& i) { return text(i.image.countryIsoCode); }),
      {"altitude", exif ? number(exif->gps.altitude) : none(), {}},
  };
}

std::vector<ListingField> videoCameraFields(const MetaContainer* container) {
  const EXIF* exif = container && container->exif ? &*container->exif : nullptr;
  return {
      {"make", exif ? text(exif->photo.make) : none(), {}},
      {"camera", exif ? text(exif->photo.model) : none(), {}},
  };
}

// Each right is taken from the metadata first and from the container only when that gives nothing.
std::vector<ListingField> videoRightsFields(const PhotoMetadata* metadata, const MetaContainer* container) {
  const auto field = [&](const char* name, auto fromMetadata, auto fromContainer) {
    ListingValue value = none();
    if (metadata) value = text(fromMetadata(*metadata));
    // Since `text` turns an empty text into an absent value, an empty creator in the metadata does
    // not hide one in the container. A text found in the metadata wins even when the container's
    // differs.
    if (std::holds_alternative<std::monostate>(value) && container) value = text(fromContainer(*container));
    return ListingField{name, std::move(value), {}};
  };
  return {
      field(
          "creator", [](const PhotoMetadata& m) { return m.creator(); },
          [](const MetaContainer& c) { return c.creator; }),
      field(
          "copyright", [](const PhotoMetadata& m) { return m.copyright(); },
          [](const MetaContainer& c) { return c.rights; }),
      field(
          "usageTerms", [](const PhotoMetadata& m) { return m.usageTerms(); },
          [](const MetaContainer& c) { return c.usageTerms; }),
  };
}

std::vector<ListingField> videoOwnFields(const VideoMasterDefinition& video) {
  // The cast gives null for a video that is not paired with a still, and "still" is then absent.
  const auto* pair = dynamic_cast<const VideoOfStill*>(&video);
  const auto still = pair ? pair->stillMasterUuid() : std::nullopt;
  // A video without a turn of its own reads as upright in some catalogs and as unknown in others.
  const auto rotation = video.rotation();
  // "still" holds an identifier, which differs between catalogs, so it names "masters" as the
  // section whose match keys stand in for it in comparisons. A rotation of 90 is listed, and one
  // of 0 reads the same as none.
  return {
      {"width", number(video.pixelWidth()), {}},
      {"height", number(video.pixelHeight()), {}},
      {"rotation", rotation && *rotation != 0 ? ListingValue(static_cast<std::int64_t>(*rotation)) : none(), {}},
      {"still", still ? ListingValue(*still) : none(), "masters"},
  };
}

namespace {

// Lists the original name only when it differs from the names the object already has. With an
// original of "a.jpg", an own name of "a.jpg" makes the field absent, while "b.jpg" lists "a.jpg".
// The match is exact, so a difference in case alone is listed.
ListingField originalName(const std::optional<std::string>& original,
                          std::initializer_list<std::optional<std::string>> own) {
  // The original is known to be present and non-empty by the time it is searched for, so an own
  // name that is missing never matches it.
  if (!original || original->empty() || std::find(own.begin(), own.end(), original) != own.end())
    return {"originalName", none(), {}};
  return {"originalName", *original, {}};
}

}  // namespace

ListingField originalNameField(const MasterDefinition& master) {
  return originalName(master.originalFileName(), {master.fileName()});
}

// A video has two names of its own, and an original equal to either one adds nothing.
ListingField originalNameField(const VideoMasterDefinition& video) {
  return originalName(video.originalFileName(), {video.fileName(), video.name()});
}

std::vector<ListingField> blackAndWhiteFields(const PhotoDevelopmentAdjustment::BWChannelMixer& mixer) {
  // A black and white of untouched channels is one in every model of channels; Photos' own (its
  // strength, tone, neutral gamma, grain and colour) and a Camera Raw sidecar's (no mix) touch none.
  const auto& mix = mixer.bwColorMix;
  const auto& photos = mixer.applePhotoColorMix;
  // An offset Photos was not given reads as 0, which moves nothing.
  const auto offset = [&](double ApplePhotosColorMix::*member) -> ListingValue {
    // The presence of the Photos mix is tested before the member is read through its pointer, so a
    // mixer without one gives absent values for all five offsets.
    return photos && (*photos).*member != 0 ? ListingValue((*photos).*member) : none();
  };
  // "mix" always has a text: a missing mix and an inactive one both read as "untouched channels",
  // which lets them compare equal.
  return {{"mix", mix && mix->isActive ? mix->description() : std::string("untouched channels"), {}},
          {"strength", offset(&ApplePhotosColorMix::offsetStrength), {}},
          {"tone", offset(&ApplePhotosColorMix::offsetTone), {}},
          {"neutralGamma", offset(&ApplePhotosColorMix::offetNeutralGamma), {}},
          {"grain", offset(&ApplePhotosColorMix::offsetGrain), {}},
          {"color", offset(&ApplePhotosColorMix::inputBlackAndWhite), {}}};
}

std::vector<ListingField> keywordExportFields(const CatalogKeyword& keyword) {
  return {{"includeParents", keyword.includeParents, {}}, {"includeSynonyms", keyword.includeSynonyms, {}}};
}

// Expects the caller's list to hold "event" and "longitude" already; where one is missing, its
// group goes to the end of the list. The place fields include neither name, so the first insertion
// does not move where the second one lands.
void addVideoPlaceAndCamera(std::vector<ListingField>& fields, const MetaContainer* container) {
  insertFieldsAfter(fields, "event", videoPlaceFields(container));
  insertFieldsAfter(fields, "longitude", videoCameraFields(container));
}

// Keeps the order of the added fields: x and y put after b in a, b, c give a, b, x, y, c. Only the
// first field with the name counts.
void insertFieldsAfter(std::vector<ListingField>& fields, const char* after, std::vector<ListingField> added) {
  auto at = std::find_if(fields.begin(), fields.end(), [&](const ListingField& field) { return field.name == after; });
  // Steps past the named field, since `insert` puts elements before its position. The end must not
  // be advanced, and inserting there appends.
  if (at != fields.end()) ++at;
  fields.insert(at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

}  // namespace tremoline::kit::listing_detail
