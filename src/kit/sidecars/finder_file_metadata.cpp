/*
 * Builds one metadata record for an image or movie from a loaded container or a sidecar version,
 * and combines such records. apply() and merge() put a sidecar's values over a file's record, and
 * layOver() carries the result into a container for the writers. Values combine in two directions:
 * overlay() lets the sidecar win, while fillGaps() lets the file win and takes only what it lacks.
 * A position has to be set before fillGaps() runs, because setting it replaces the whole gps
 * record, altitude included. The label functions also decide which texts count as a colour, and
 * the text functions word the report lines for ratings and labels that do not fit.
 */
#include "kit/sidecars/finder_file_metadata.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "kit/metadata/meta_container.h"
#include "kit/metadata/metadata_text_detail.h"
#include "kit/metadata/xmp_metadata.h"

namespace tremoline::kit {

namespace {

// XMP types whole numbers as reals: "4.0" is 4, and a fraction is no number.
std::optional<int> whole(const std::optional<std::string>& text) {
  // Absent and empty text both give no number, so the access to number[0] below always has a
  // character to read.
  if (!text || text->empty()) return std::nullopt;
  std::string_view number = *text;
  // std::from_chars takes no leading plus, so "+4" loses its sign here and is read as 4.
  if (number[0] == '+') number.remove_prefix(1);
  // One plus is all that may be dropped: a bare "+", "++4" and "-+4" are no numbers.
  if (number.empty() || number[0] == '+' || (number[0] == '-' && number.size() > 1 && number[1] == '+'))
    return std::nullopt;
  double value = 0;
  const char* end = number.data() + number.size();
  // The fixed format leaves out exponents: "4e0" stops at the "e", so next falls short of end and
  // the text is refused below.
  const auto [next, error] = std::from_chars(number.data(), end, value, std::chars_format::fixed);
  // The comparison is negated so that NaN, for which every comparison is false, is refused too.
  // The bound of 1e9 keeps the cast to int in range, and the trunc test turns away "4.5" while
  // "4.0" passes.
  if (error != std::errc() || next != end || !(std::fabs(value) < 1e9) || value != std::trunc(value))
    return std::nullopt;
  return static_cast<int>(value);
}

// The orientation an XMP document records as tiff:Orientation, as Lightroom writes it.
std::optional<EXIF::EXIFOrientation> recordedOrientation(const XMPFile& xmp) {
  // EXIF defines the orientations 1 to 8, so the range is checked before the cast: "6.0" gives
  // orientation 6, while "0" and "9" give none.
  const auto code = whole(xmp.value("tiff:Orientation"));
  if (!code || *code < 1 || *code > 8) return std::nullopt;
  return static_cast<EXIF::EXIFOrientation>(*code);
}

// An empty sidecar text counts as absent, so the file's value stays, which may itself be absent.
// apply() uses this for its texts; merge() does not, and there an empty text replaces the file's.
std::optional<std::string> keepUnlessEmpty(const std::optional<std::string>& sidecar,
                                           const std::optional<std::string>& file) {
  return sidecar && !sidecar->empty() ? sidecar : file;
}

// A field the sidecar does not hold is the file's: sidecars name only what their application set.
template <class T>
void overlay(std::optional<T>& file, const std::optional<T>& sidecar, bool skipEmpty = false) {
  // With skipEmpty an empty text or list leaves the file's value alone; without it, any value that
  // is present wins. The test calls empty() on the value, so a type without that method needs an
  // overload of its own, like the one for dates below.
  if (sidecar && !(skipEmpty && sidecar->empty())) file = sidecar;
}

// MetaDate has no emptiness: a given date is always taken.
void overlay(std::optional<MetaDate>& file, const std::optional<MetaDate>& sidecar, bool = false) {
  // The third parameter is unnamed and ignored. It is there so that the record overload can pass
  // skipEmpty to every field in the same way.
  if (sidecar) file = sidecar;
}

// Goes field by field, so a sidecar that holds only a headline leaves the other fields as they
// are. A list is one value: keywords from the sidecar replace the file's list and are not joined
// to it. merge() runs this with skipEmpty off, applyIptc() with it on. A field added to the record
// has to be added here too, or the sidecar's value for it is dropped when both sides hold a
// record.
void overlay(IPTC& file, const IPTC& sidecar, bool skipEmpty = false) {
  auto& content = file.content;
  overlay(content.headline, sidecar.content.headline, skipEmpty);
  overlay(content.description, sidecar.content.description, skipEmpty);
  overlay(content.subjectCode, sidecar.content.subjectCode, skipEmpty);
  overlay(content.descriptionWriter, sidecar.content.descriptionWriter, skipEmpty);
  overlay(content.category, sidecar.content.category, skipEmpty);
  overlay(content.otherCategories, sidecar.content.otherCategories, skipEmpty);
  overlay(content.keywords, sidecar.content.keywords, skipEmpty);
  overlay(content.faces, sidecar.content.faces, skipEmpty);
  overlay(content.events, sidecar.content.events, skipEmpty);
  overlay(content.userfields, sidecar.content.userfields, skipEmpty);
  auto& contact = file.contact;
  overlay(contact.creator, sidecar.contact.creator, skipEmpty);
  overlay(contact.jobTitle, sidecar.contact.jobTitle, skipEmpty);
  overlay(contact.address, sidecar.contact.address, skipEmpty);
  overlay(contact.city, sidecar.contact.city, skipEmpty);
  overlay(contact.stateProvince, sidecar.contact.stateProvince, skipEmpty);
  overlay(contact.postalCode, sidecar.contact.postalCode, skipEmpty);
  overlay(contact.country, sidecar.contact.country, skipEmpty);
  overlay(contact.phone, sidecar.contact.phone, skipEmpty);
  overlay(contact.email, sidecar.contact.email, skipEmpty);
  overlay(contact.website, sidecar.contact.website, skipEmpty);
  auto& image = file.image;
  overlay(image.dateCreated, sidecar.image.dateCreated, skipEmpty);
  overlay(image.intellectualGenre, sidecar.image.intellectualGenre, skipEmpty);
  overlay(image.iptcScene, sidecar.image.iptcScene, skipEmpty);
  overlay(image.location, sidecar.image.location, skipEmpty);
  overlay(image.city, sidecar.image.city, skipEmpty);
  overlay(image.stateProvince, sidecar.image.stateProvince, skipEmpty);
  overlay(image.country, sidecar.image.country, skipEmpty);
  overlay(image.countryIsoCode, sidecar.image.countryIsoCode, skipEmpty);
  auto& status = file.status;
  overlay(status.title, sidecar.status.title, skipEmpty);
  overlay(status.jobIdentifier, sidecar.status.jobIdentifier, skipEmpty);
  overlay(status.instructions, sidecar.status.instructions, skipEmpty);
  overlay(status.creditLine, sidecar.status.creditLine, skipEmpty);
  overlay(status.source, sidecar.status.source, skipEmpty);
  overlay(file.copyright.copyright, sidecar.copyright.copyright, skipEmpty);
  overlay(file.copyright.usageTerms, sidecar.copyright.usageTerms, skipEmpty);
  overlay(file.copyright.copyrightInfoUrl, sidecar.copyright.copyrightInfoUrl, skipEmpty);
  if (sidecar.copyright.marked) file.copyright.marked = sidecar.copyright.marked;
  overlay(file.extended.peopleShown, sidecar.extended.peopleShown, skipEmpty);
  overlay(file.extended.event, sidecar.extended.event, skipEmpty);
}

// DxO writes the label number ("2", "2.0"); any other text (".", "1.2.3") is no number.
std::optional<double> labelNumber(const std::string& label) {
  // Letting through digits and points alone also rules out signs, exponents and words such as
  // "inf", which std::from_chars could otherwise accept.
  if (label.empty() || !std::all_of(label.begin(), label.end(), [](char c) { return std::isdigit(c) || c == '.'; }))
    return std::nullopt;
  double value = 0;
  const char* end = label.data() + label.size();
  const auto [next, error] = std::from_chars(label.data(), end, value, std::chars_format::fixed);
  // "1.2.3" is read as 1.2 with ".3" left over, and "." gives an error; both end here without a
  // number.
  if (error != std::errc() || next != end) return std::nullopt;
  return value;
}

// Never fails: what cannot be matched to a number's tag comes back as clear. A clear result from a
// number therefore does not tell whether the label meant "no colour" or was out of range, which is
// why sideCarLabelIsKnown() looks at the text again.
PhotoColorTag colorTagFromLabel(const std::string& label) {
  // Labels are their names in the label set in use (Lightroom, Bridge), or DxO's number.
  if (const auto number = labelNumber(label)) {
    // The upper bound is tested before the cast, so a long run of digits cannot overflow int.
    // "2.0" goes on as 2, while "2.5" and "12" are clear.
    if (*number != std::trunc(*number) || *number > 10) return PhotoColorTag::clear;
    return photoColorTagFromRawValue(static_cast<int>(*number)).value_or(PhotoColorTag::clear);
  }
  return photoColorTagFromLabel(label);
}

}  // namespace

// Tells a label that means no colour from one that was not recognised, since both can end as
// clear. "0" and "0.0" are known, and so are "None" and "CLEAR" in any case, but "12" and "2.5"
// are not. An empty label is known because there is nothing to report about it.
bool sideCarLabelIsKnown(const std::string& label) {
  if (label.empty() || colorTagFromLabel(label) != PhotoColorTag::clear) return true;
  if (const auto number = labelNumber(label)) return *number == 0;
  std::string lowered = label;
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  return lowered == "clear" || lowered == "none";
}

// Expects a rating already found to be off the scale: 7 is reported as "5 stars" and -1 as "no
// stars". The function does not check this, and a 3 would be worded as "no stars".
std::string ratingBeyondScaleText(std::int64_t rating, const std::string& where, const std::string& holder) {
  return "The rating " + std::to_string(rating) + " of " + where + " is beyond 0 to 5 stars: " + holder + " has " +
         (rating > 5 ? "5 stars" : "no stars");
}

std::string unknownLabelText(const std::string& label, const std::string& where, const std::string& holder) {
  return "The label \"" + label + "\" of " + where + " is no colour label the conversion knows: " + holder +
         " has no colour label";
}

// Joins the dropped labels with commas: Red held, with Blue and Green as the others, ends in "the
// version has one, Red, without Blue, Green". It expects at least one other label, since the
// sentence ends with that list.
std::string labelsBeyondOneText(const std::string& held, const std::vector<std::string>& others,
                                const std::string& where) {
  std::string list;
  for (const auto& label : others) list += (list.empty() ? "" : ", ") + label;
  return "The " + where + " gives the photo several colour labels: the version has one, " + held + ", without " + list;
}

namespace {

// Camera and exposure values the file lacks, from what its sidecar recorded.
void fillGaps(EXIF& exif, const EXIF& sidecar) {
  // The opposite of overlay(): a value the file already has is never replaced, whatever the
  // sidecar says.
  const auto fill = [](auto& into, const auto& from) {
    if (!into && from) into = from;
  };
  fill(exif.photo.make, sidecar.photo.make);
  fill(exif.photo.model, sidecar.photo.model);
  fill(exif.photo.serialNumber, sidecar.photo.serialNumber);
  fill(exif.photo.lens, sidecar.photo.lens);
  fill(exif.photo.focalLength, sidecar.photo.focalLength);
  fill(exif.photo.focalLengthIn35mmFilm, sidecar.photo.focalLengthIn35mmFilm);
  fill(exif.exposure.aperture, sidecar.exposure.aperture);
  fill(exif.exposure.exposureTime, sidecar.exposure.exposureTime);
  fill(exif.exposure.exposureBiasValue, sidecar.exposure.exposureBiasValue);
  fill(exif.exposure.ISO, sidecar.exposure.ISO);
  fill(exif.exposure.exposureProgram, sidecar.exposure.exposureProgram);
  fill(exif.exposure.meteringMode, sidecar.exposure.meteringMode);
  fill(exif.exposure.lightSource, sidecar.exposure.lightSource);
  fill(exif.exposure.whiteBalance, sidecar.exposure.whiteBalance);
  fill(exif.exposure.exposureMode, sidecar.exposure.exposureMode);
  fill(exif.photo.sceneCaptureType, sidecar.photo.sceneCaptureType);
  // Only the altitude is filled here; latitude and longitude are the callers' to set. It must come
  // after they replace the gps record, or the filled altitude would be overwritten.
  fill(exif.gps.altitude, sidecar.gps.altitude);
  fill(exif.photo.userComment, sidecar.photo.userComment);
  // A lens's range is one record: a file that holds part of it keeps its own.
  if (!exif.photo.minFocalLength && !exif.photo.maxFocalLength && !exif.photo.minFocalAperture &&
      !exif.photo.maxFocalAperture) {
    // All four are copied together, absent ones included. A file that holds only a minimum focal
    // length of 24 gets none of the others, so that the limits of two different lenses never mix.
    exif.photo.minFocalLength = sidecar.photo.minFocalLength;
    exif.photo.maxFocalLength = sidecar.photo.maxFocalLength;
    exif.photo.minFocalAperture = sidecar.photo.minFocalAperture;
    exif.photo.maxFocalAperture = sidecar.photo.maxFocalAperture;
  }
  // The flash has no absent value: a sidecar that records one that fired or did something fills a
  // file's that records nothing.
  if (exif.flash.flashCode() == 0 && sidecar.flash.flashCode() != 0) exif.flash = sidecar.flash;
}

}  // namespace

// Texts and records are copied as they stand, and a container without a favourite value counts as
// not a favourite.
FinderFileMetadata::FinderFileMetadata(const MetaContainer& container)
    : title_(container.title),
      caption_(container.description),
      rights_(container.rights),
      creator_(container.creator),
      usageTerms_(container.usageTerms),
      favorite_(container.favorite.value_or(false)),
      colorTag(container.colorTag),
      exif(container.exif),
      iptc(container.iptc) {
  faceRegions = container.faceRegions;
  // Whole stars win over a fraction. The fraction's text is parsed only when there are no whole
  // stars, and its nearest stars and its original text are then stored together.
  if (container.rating) {
    rating_ = static_cast<int>(*container.rating);
  } else if (container.ratingFraction) {
    if (const auto rating = metadata_detail::parseRating(*container.ratingFraction); rating && rating->fraction) {
      rating_ = rating->stars;
      ratingFraction_ = container.ratingFraction;
    }
  }
  // The orientation is held twice from here on: apply() changes this copy, while merge() changes
  // the one inside exif.
  if (exif) orientation = exif->image.orientation;
  if (iptc && iptc->content.keywords) keywords = iptc->content.keywords;
  // Keyword paths the file's XMP records are the keywords, not their flat words.
  if (container.hierarchicalKeywords) {
    // The flat words are handed in beside the paths, with an empty list standing in when the file
    // has none.
    keywords =
        keywordsWithHierarchy(*container.hierarchicalKeywords,
                              iptc && iptc->content.keywords ? *iptc->content.keywords : std::vector<std::string>{});
  }
}

// Builds the record that merge() later puts over the file's. exif holds what the version itself
// states, while sideCarExif keeps the XMP's camera values apart, so that merge() can use them to
// fill gaps and not to replace.
FinderFileMetadata::FinderFileMetadata(const SideCarVersion& version) {
  using K = SideCarMetadata;
  iptc = iptcFromSideCarVersion(version);
  title_ = iptc->status.title;
  caption_ = iptc->content.description;
  rights_ = iptc->copyright.copyright;
  usageTerms_ = iptc->copyright.usageTerms;
  // The creators become one text, so "Ann" and "Ben" give "Ann, Ben"; the list itself stays in
  // iptc.
  if (const auto& creators = iptc->contact.creator) {
    std::string joined;
    for (std::size_t i = 0; i < creators->size(); ++i) joined += (i ? ", " : "") + (*creators)[i];
    creator_ = joined;
  }
  if (const auto text = version.getStringValue(K::Rating)) {
    if (const auto rating = metadata_detail::parseRating(*text)) {
      rating_ = rating->stars;
      // The text is kept only for a fraction, so a present ratingFraction_ means that rating_ was
      // rounded.
      if (rating->fraction) ratingFraction_ = *text;
    }
  }
  // A tag is set even when the version has no label, so merging this record always replaces the
  // file's colour.
  colorTag = colorTagFromLabel(version.getStringValue(K::Label).value_or(""));
  // exif always exists from here on, which the position and orientation code below relies on.
  // merge() turns the capture date given here into the file's original date.
  exif = EXIF(version.getCaptureDate(), std::nullopt, std::nullopt);
  SideCarValues position;
  position.gpsCoordinate = version.getStringValue(K::GPSCoordinate);
  // A combined coordinate comes first; the separate longitude and latitude are read only when it
  // is absent.
  if (!position.gpsCoordinate) {
    position.gpsLongitude = version.getStringValue(K::GPSCoordinateLong);
    position.gpsLatitude = version.getStringValue(K::GPSCoordinateLat);
  }
  if (position.gpsCoordinate) {
    setCoordinatesFromDegreesMinutesSeconds(exif->gps, *position.gpsCoordinate);
  } else if (auto gps = sideCarPosition(position)) {
    exif->gps = *gps;
  }
  if (auto code = whole(version.getStringValue(K::Orientation)); code && *code >= 1 && *code <= 8) {
    exif->image.orientation = static_cast<EXIF::EXIFOrientation>(*code);
  }
  // The cast gives null for a sidecar of another kind, and an XMP sidecar may hold no file; either
  // way the XMP part is skipped.
  if (const auto* xmp = dynamic_cast<const XmpSideCarDefinition*>(version.sideCarDef.get()); xmp && xmp->xmpFile()) {
    sideCarExif = exifFromXMP(*xmp->xmpFile());
    faceRegions = xmp->xmpFile()->faceRegions();
    // The people the photo shows, which name its person keywords, and its event: the sidecar's
    // IPTC Extension values; and its copyright status, which only XMP records.
    auto fromXmp = iptcFromXMP(*xmp->xmpFile());
    auto& extended = fromXmp.extended;
    if (extended.peopleShown && !extended.peopleShown->empty())
      iptc->extended.peopleShown = std::move(extended.peopleShown);
    if (extended.event && !extended.event->empty()) iptc->extended.event = std::move(extended.event);
    if (fromXmp.copyright.marked) iptc->copyright.marked = fromXmp.copyright.marked;
    // The version's own orientation wins, and the XMP's is used only when it gave none. This has
    // to come before the next line, which copies the result as the orientation the regions are
    // measured on.
    if (!exif->image.orientation) exif->image.orientation = recordedOrientation(*xmp->xmpFile());
    faceRegionsOrientation = exif->image.orientation;
  }
  keywords = version.getKeywords();
  // The pick and reject markers are the version's flag, not keywords of it.
  if (keywords) {
    // A list that held only these markers is left empty but present.
    std::erase_if(*keywords, [](const std::string& k) { return k == kPickedFlagKeyword || k == kRejectedFlagKeyword; });
  }
}

// Unlike apply(), this takes empty texts as given and can also remove values: the original date,
// the orientation inside exif and the keywords follow the other record even when it has none. The
// favourite mark and the separate orientation member are left untouched.
void FinderFileMetadata::merge(const FinderFileMetadata& other) {
  if (other.iptc) {
    if (iptc) {
      overlay(*iptc, *other.iptc);
    } else {
      iptc = other.iptc;
    }
  }
  if (other.title_) title_ = other.title_;
  if (other.caption_) caption_ = other.caption_;
  if (other.rights_) rights_ = other.rights_;
  if (other.creator_) creator_ = other.creator_;
  if (other.usageTerms_) usageTerms_ = other.usageTerms_;
  // Stars and fraction move as a pair. When the file held "3.5" and the sidecar gives 4, the old
  // fraction text is cleared along with the old stars.
  if (other.rating_ || other.ratingFraction_) {
    rating_ = other.rating_;
    ratingFraction_ = other.ratingFraction_;
  }
  if (other.colorTag) colorTag = other.colorTag;
  // A file whose own metadata could not be read (a raw format no reader knows) takes the sidecar's.
  if (!exif && (other.sideCarExif || other.exif)) exif = EXIF(std::nullopt, std::nullopt, std::nullopt);
  if (exif) {
    // The sidecar's date is the photo's original date; a sidecar without one leaves none.
    std::optional<MetaDate> original;
    // The other record's original date comes first, then its capture date. The file's own capture
    // date is not changed.
    if (other.exif) original = other.exif->_originalDate ? other.exif->_originalDate : other.exif->_captureDate;
    exif->_originalDate = original;
    exif->image.orientation = other.exif ? other.exif->image.orientation : std::nullopt;
    if (other.exif && ((other.exif->gps._latitude && other.exif->gps._longitude) || other.exif->gps.altitude)) {
      exif->gps = other.exif->gps;
    }
    // Runs after the position is replaced, so that the sidecar's altitude can still fill a gps
    // record without one.
    if (other.sideCarExif) fillGaps(*exif, *other.sideCarExif);
  }
  // Regions and the orientation they are measured on are replaced together, as the coordinates
  // mean nothing without it.
  if (!other.faceRegions.empty()) {
    faceRegions = other.faceRegions;
    faceRegionsOrientation = other.faceRegionsOrientation;
  }
  // Copied without a test, so a sidecar without keywords removes the file's.
  keywords = other.keywords;
}

void FinderFileMetadata::layOver(MetaContainer& container) const {
  if (title_) container.title = title_;
  if (caption_) container.description = caption_;
  if (rights_) container.rights = rights_;
  if (creator_) container.creator = creator_;
  if (usageTerms_) container.usageTerms = usageTerms_;
  if (rating_) {
    container.rating = *rating_;
  } else if (heldRating) {
    // A rating held without stars, such as a reject, has to clear the stars the container read
    // from the file, or they would reappear in what is written.
    container.rating.reset();
  }
  // Only ever sets the mark: false does not take a favourite away from the container.
  if (favorite_) container.favorite = true;
  if (colorTag) container.colorTag = colorTag;
  if (iptc) container.iptc = iptc;
  if (exif) {
    if (!container.exif) {
      // A container without EXIF takes the whole record; one that has it is changed value by value
      // below, so its other fields survive.
      container.exif = exif;
    } else {
      // The file's full record, with what the sidecar or the takeout changed in it.
      if (exif->gps._latitude && exif->gps._longitude) container.exif->gps = exif->gps;
      // The wall clock travels with its offset, which the file's container never read.
      if (exif->captureDate()) {
        container.exif->setCaptureDate(exif->captureDate());
        container.exif->utcOffset = exif->utcOffset;
      }
      if (exif->_originalDate) container.exif->_originalDate = exif->_originalDate;
      // Comes last, so that gaps are judged against the position just set.
      fillGaps(*container.exif, *exif);
    }
  }
}

void FinderFileMetadata::applyIptc(const SideCarValues& sidecar) {
  const auto* xmp = dynamic_cast<const XmpSideCarDefinition*>(sidecar.version.sideCarDef.get());
  if (!xmp || !xmp->xmpFile()) return;
  // The record is created even when the XMP turns out to hold no IPTC values, so after this line
  // iptc is always present.
  if (!iptc) iptc = IPTC{};
  overlay(*iptc, iptcFromXMP(*xmp->xmpFile()), true);
}

// The order matters here: the position is set first, then the gaps are filled, and the capture
// date comes last, when any EXIF record has already been created.
void FinderFileMetadata::apply(const SideCarValues& sidecar) {
  title_ = keepUnlessEmpty(sidecar.title, title_);
  caption_ = keepUnlessEmpty(sidecar.caption, caption_);
  rights_ = keepUnlessEmpty(sidecar.copyright, rights_);
  creator_ = keepUnlessEmpty(sidecar.creator, creator_);
  usageTerms_ = keepUnlessEmpty(sidecar.usageTerms, usageTerms_);
  // Both are taken together, so a new whole rating also clears an older fraction.
  if (sidecar.rating || sidecar.ratingFraction) {
    rating_ = sidecar.rating;
    ratingFraction_ = sidecar.ratingFraction;
  }
  // A label that stands for no colour still replaces the file's tag: "12" sets clear.
  if (sidecar.label && !sidecar.label->empty()) colorTag = colorTagFromLabel(*sidecar.label);
  // A list that is present replaces the file's even when it is empty; only an absent one leaves
  // it.
  if (sidecar.keywords) keywords = sidecar.keywords;
  if (sidecar.orientation) orientation = static_cast<EXIF::EXIFOrientation>(*sidecar.orientation);
  if (auto position = sideCarPosition(sidecar)) {
    if (!exif) exif = EXIF(std::nullopt, std::nullopt, std::nullopt);
    exif->gps = *position;
  }
  // What the file lacks of the sidecar's camera values and altitude, once the position is set.
  if (const auto* xmp = dynamic_cast<const XmpSideCarDefinition*>(sidecar.version.sideCarDef.get());
      xmp && xmp->xmpFile()) {
    if (!exif) exif = EXIF(std::nullopt, std::nullopt, std::nullopt);
    fillGaps(*exif, exifFromXMP(*xmp->xmpFile()));
    if (auto regions = xmp->xmpFile()->faceRegions(); !regions.empty()) {
      faceRegions = std::move(regions);
      faceRegionsOrientation = recordedOrientation(*xmp->xmpFile());
    }
    auto fromXmp = iptcFromXMP(*xmp->xmpFile());
    auto& extended = fromXmp.extended;
    if (extended.peopleShown && !extended.peopleShown->empty()) {
      // The record is created only when there is a value to store, so a file without IPTC does not
      // gain an empty one.
      if (!iptc) iptc = IPTC{};
      iptc->extended.peopleShown = std::move(extended.peopleShown);
    }
    if (extended.event && !extended.event->empty()) {
      if (!iptc) iptc = IPTC{};
      iptc->extended.event = std::move(extended.event);
    }
    if (fromXmp.copyright.marked) {
      if (!iptc) iptc = IPTC{};
      iptc->copyright.marked = fromXmp.copyright.marked;
    }
  }
  // The sidecar's date only fills in for a missing one and never replaces the file's capture date.
  if (sidecar.captureDateText && (!exif || !exif->captureDate())) {
    // A date with an offset is its wall clock with the offset beside it; XMP's shorter forms (the
    // day alone, no seconds) date the file as they date its version.
    if (const auto recorded = recordedDateFromText(*sidecar.captureDateText)) {
      if (!exif) exif = EXIF(std::nullopt, std::nullopt, std::nullopt);
      exif->setCaptureDate(recorded->date);
      exif->utcOffset = recorded->utcOffset;
    } else if (auto date = parseMetadataDate(*sidecar.captureDateText)) {
      if (!exif) exif = EXIF(std::nullopt, std::nullopt, std::nullopt);
      exif->setCaptureDate(date);
    }
  }
}

}  // namespace tremoline::kit
