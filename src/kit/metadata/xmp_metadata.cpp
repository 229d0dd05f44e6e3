#include "kit/metadata/xmp_metadata.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "kit/metadata/metadata_text_detail.h"

namespace tremoline::kit {

namespace md = metadata_detail;

namespace {

// A byte that may continue an XML name as ASCII spells it; any other byte ends one (bytes of other
// letters count as ends, which finds more names, never fewer).
bool continuesName(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

std::optional<int64_t> integerOf(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return md::parseInteger(*text);
}

std::optional<double> decimalOf(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // Only plain decimal numbers: no exponent-free words like "inf" or "nan".
  for (char c : *text) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
  }
  return md::parseDouble(*text);
}

std::optional<bool> booleanOf(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string lower = md::toLower(*text);
  if (lower == "true") return true;
  if (lower == "false") return false;
  return std::nullopt;
}

// The floating wall clock with its subseconds; the offset, when the text has one, is given apart.
std::optional<MetaDate> dateOf(const std::optional<std::string>& text, std::optional<int>* offset = nullptr) {
  if (!text) return std::nullopt;
  if (auto recorded = recordedDateFromText(*text)) {
    if (offset && recorded->utcOffset) *offset = recorded->utcOffset;
    return recorded->date;
  }
  return md::parseDate(text->substr(0, 19), "yyyy-MM-dd'T'HH:mm:ss", std::nullopt);
}

std::vector<std::string> listOf(const std::string& text) {
  std::vector<std::string> pieces;
  for (const auto& piece : md::split(text, ',')) {
    size_t first = piece.find_first_not_of(" \t");
    size_t last = piece.find_last_not_of(" \t");
    pieces.push_back(first == std::string::npos ? std::string() : piece.substr(first, last - first + 1));
  }
  return pieces;
}

// A coded field: an integer in the table sets the case, another integer clears it, no integer
// leaves it as it was.
template <typename E>
void readCode(const XMPFile& xmp, const char* key, std::optional<E>& field) {
  if (auto code = integerOf(xmp.value(key))) field = fromRawValue<E>(*code);
}

}  // namespace

EXIF exifFromXMP(const XMPFile& xmp) {
  auto value = [&](const char* key) { return xmp.value(key); };
  EXIF exif;
  exif.version = value("exif:ExifVersion");

  if (auto code = integerOf(value("tiff:Orientation"))) {
    exif.image.orientation = fromRawValue<EXIF::EXIFOrientation>(*code);
  } else {
    exif.image.orientation = EXIF::EXIFOrientation::TopLeft;
  }
  exif.image.pixelWidth = integerOf(value("tiff:ImageWidth"));
  exif.image.pixelHeight = integerOf(value("tiff:ImageLength"));
  if (!exif.image.pixelWidth) exif.image.pixelWidth = integerOf(value("exif:PixelXDimension"));
  if (!exif.image.pixelHeight) exif.image.pixelHeight = integerOf(value("exif:PixelYDimension"));

  if (auto original = dateOf(value("exif:DateTimeOriginal"), &exif.utcOffset)) {
    exif._originalDate = original;
    exif._captureDate = original;
  }
  if (auto modified = dateOf(value("xmp:ModifyDate"))) exif._captureDate = modified;
  if (auto digitized = dateOf(value("exif:DateTimeDigitized"))) exif._digitizedDate = digitized;
  if (auto created = dateOf(value("xmp:CreateDate"))) exif._digitizedDate = created;

  exif.exposure.contrast = decimalOf(value("exif:Contrast"));
  exif.exposure.saturation = decimalOf(value("exif:Saturation"));
  exif.exposure.sharpness = decimalOf(value("exif:Sharpness"));
  readCode(xmp, "exif:WhiteBalance", exif.exposure.whiteBalance);
  readCode(xmp, "exif:ExposureMode", exif.exposure.exposureMode);
  readCode(xmp, "exif:ExposureProgram", exif.exposure.exposureProgram);
  readCode(xmp, "exif:LightSource", exif.exposure.lightSource);
  readCode(xmp, "exif:MeteringMode", exif.exposure.meteringMode);
  {
    auto text = value("exif:ExposureTime");
    if (auto plain = decimalOf(text)) {
      exif.exposure.exposureTime = plain;
    } else if (auto rational = EXIF::rationalValue(text)) {
      exif.exposure.exposureTime = rational;
    }
  }
  exif.exposure.brightness = EXIF::rationalValue(value("exif:BrightnessValue"));
  exif.exposure.exposureBiasValue = EXIF::rationalValue(value("exif:ExposureBiasValue"));
  exif.exposure.aperture = EXIF::rationalValue(value("exif:FNumber"));
  if (!exif.exposure.aperture) {
    if (auto apex = EXIF::rationalValue(value("exif:ApertureValue"))) exif.exposure.aperture = std::pow(2.0, *apex / 2);
  }
  exif.exposure.maxApertureValue = EXIF::rationalValue(value("exif:MaxApertureValue"));

  readCode(xmp, "exif:FileSource", exif.photo.fileSource);
  readCode(xmp, "exif:ColorSpace", exif.photo.colorSpace);
  exif.photo.focalLengthIn35mmFilm = integerOf(value("exif:FocalLengthIn35mmFilm"));
  {
    auto text = value("exif:FocalLength");
    if (auto rational = EXIF::rationalValue(text)) {
      if (*rational > 1 && *rational < 100000) exif.photo.focalLength = rational;
    } else {
      exif.photo.focalLength = decimalOf(text);
    }
  }
  exif.photo.lens = value("aux:Lens");
  exif.photo.make = value("tiff:Make");
  if (auto lensInfo = value("aux:LensInfo")) exif.photo.setLensInfoText(lensInfo);
  exif.photo.model = value("tiff:Model");
  readCode(xmp, "exif:SceneType", exif.photo.sceneType);
  readCode(xmp, "exif:SceneCaptureType", exif.photo.sceneCaptureType);
  exif.photo.serialNumber = value("aux:SerialNumber");
  exif.photo.software = value("xmp:CreatorTool");
  readCode(xmp, "exif:SubjectDistanceRange", exif.photo.subjectDistanceRange);
  readCode(xmp, "exif:SensingMethod", exif.photo.sensingMethod);
  exif.photo.userComment = xmp.firstItem("exif:UserComment", "rdf:Alt");

  exif.flash.exifFired = booleanOf(xmp.attributeValue("exif:Flash", "exif:Fired")).value_or(false);
  // In the XMP EXIF schema Function is true when the camera has no flash function (EXIF bit 5).
  exif.flash.exifFunction = !booleanOf(xmp.attributeValue("exif:Flash", "exif:Function")).value_or(false);
  exif.flash.exifRedEyeMode = booleanOf(xmp.attributeValue("exif:Flash", "exif:RedEyeMode")).value_or(false);
  exif.flash.exifMode = integerOf(xmp.attributeValue("exif:Flash", "exif:Mode")).value_or(0) & 3;
  exif.flash.exifReturn = integerOf(xmp.attributeValue("exif:Flash", "exif:Return")).value_or(0) & 3;

  exif.exposure.ISO = integerOf(xmp.firstItem("exif:ISOSpeedRatings", "rdf:Seq"));
  exif.gps.setAltitude(EXIF::rationalValue(value("exif:GPSAltitude")), integerOf(value("exif:GPSAltitudeRef")));
  if (auto direction = EXIF::rationalValue(value("exif:GPSImgDirection"))) {
    if (auto normalized = EXIF::normalizedDirection(*direction)) {
      exif.gps._imgDirection = normalized->second;
      exif.gps._imgDirectionRef = EXIF::ExifImgDirectionRef::T;
    }
  }

  auto latitudeText = value("exif:GPSLatitude");
  auto longitudeText = value("exif:GPSLongitude");
  auto latitude = latitudeText ? EXIF::coordinate(*latitudeText) : std::nullopt;
  auto longitude = longitudeText ? EXIF::coordinate(*longitudeText) : std::nullopt;
  if (latitude && longitude) {
    exif.gps.setLatitude(latitude->first, latitude->second);
    exif.gps.setLongitude(longitude->first, longitude->second);
  } else if (latitudeText && longitudeText) {
    // Plain signed decimals; a text that is no number leaves its coordinate absent.
    if (auto lat = decimalOf(latitudeText)) exif.gps.setLatitude(*lat);
    if (auto lon = decimalOf(longitudeText)) exif.gps.setLongitude(*lon);
  }
  return exif;
}

bool xmpPacketMayName(std::string_view packet, std::initializer_list<std::string_view> localNames) {
  // A wider encoding spells "<" with a zero byte: its names are not found as bytes.
  if (packet.find('\0') != std::string_view::npos) return true;
  for (const auto name : localNames) {
    for (auto at = packet.find(name); at != std::string_view::npos; at = packet.find(name, at + 1)) {
      const auto end = at + name.size();
      // A word ending or beginning with the name ("ResourceEvent") is another name.
      if ((at == 0 || !continuesName(packet[at - 1])) && (end == packet.size() || !continuesName(packet[end])))
        return true;
    }
  }
  return false;
}

IPTC iptcFromXMP(const XMPFile& xmp) {
  auto value = [&](const char* key) { return xmp.value(key); };
  auto pathValue = [&](std::vector<std::string> path) { return xmp.valueAtPath(path); };
  auto pathValues = [&](std::vector<std::string> path) { return std::optional(xmp.valuesAtPath(path)); };
  IPTC iptc;
  iptc.contact.creator = pathValues({"dc:creator", "rdf:Seq", "rdf:li"});
  iptc.status.title = pathValue({"dc:title", "rdf:Alt", "rdf:li"});
  iptc.copyright.copyright = pathValue({"dc:rights", "rdf:Alt", "rdf:li"});
  iptc.content.description = pathValue({"dc:description", "rdf:Alt", "rdf:li"});
  iptc.copyright.usageTerms = pathValue({"xmpRights:UsageTerms", "rdf:Alt", "rdf:li"});
  iptc.copyright.copyrightInfoUrl = value("xmpRights:WebStatement");
  // XMP writes the Boolean as "True" or "False"; tools differ in its case.
  iptc.copyright.marked = booleanOf(value("xmpRights:Marked"));
  iptc.content.otherCategories = pathValues({"photoshop:SupplementalCategories", "rdf:Bag", "rdf:li"});
  iptc.content.keywords = pathValues({"dc:subject", "rdf:Bag", "rdf:li"});
  iptc.content.subjectCode = pathValues({"Iptc4xmpCore:SubjectCode", "rdf:Bag", "rdf:li"});
  iptc.image.iptcScene = pathValues({"Iptc4xmpCore:Scene", "rdf:Bag", "rdf:li"});
  iptc.content.category = value("photoshop:Category");
  iptc.content.headline = value("photoshop:Headline");
  iptc.status.jobIdentifier = value("photoshop:TransmissionReference");
  iptc.status.instructions = value("photoshop:Instructions");
  if (auto credit = value("photoshop:Credit")) iptc.status.creditLine = std::vector<std::string>{*credit};
  iptc.status.source = value("photoshop:Source");
  if (auto writers = value("photoshop:CaptionWriter")) iptc.content.descriptionWriter = listOf(*writers);
  iptc.contact.jobTitle = value("photoshop:AuthorsPosition");
  iptc.image.city = value("photoshop:City");
  iptc.image.stateProvince = value("photoshop:State");
  iptc.image.country = value("photoshop:Country");
  if (auto genre = value("Iptc4xmpCore:IntellectualGenre")) iptc.image.intellectualGenre = listOf(*genre);
  iptc.image.location = value("Iptc4xmpCore:Location");
  iptc.image.countryIsoCode = value("Iptc4xmpCore:CountryCode");
  const std::string contact = "Iptc4xmpCore:CreatorContactInfo";
  iptc.contact.address = pathValue({contact, "@Iptc4xmpCore:CiAdrExtadr"});
  iptc.contact.city = pathValue({contact, "@Iptc4xmpCore:CiAdrCity"});
  iptc.contact.stateProvince = pathValue({contact, "@Iptc4xmpCore:CiAdrRegion"});
  iptc.contact.postalCode = pathValue({contact, "@Iptc4xmpCore:CiAdrPcode"});
  iptc.contact.country = pathValue({contact, "@Iptc4xmpCore:CiAdrCtry"});
  iptc.contact.phone = pathValue({contact, "@Iptc4xmpCore:CiTelWork"});
  iptc.contact.email = pathValue({contact, "@Iptc4xmpCore:CiEmailWork"});
  iptc.contact.website = pathValue({contact, "@Iptc4xmpCore:CiUrlWork"});
  // Its recorded wall clock, as a capture date's: the day created is the one the text shows.
  if (auto created = value("photoshop:DateCreated")) {
    const auto recorded = recordedDateFromText(*created);
    iptc.image.dateCreated = recorded ? std::optional(recorded->date) : parseMetadataDate(*created);
  }
  iptc.extended.peopleShown = pathValues({"Iptc4xmpExt:PersonInImage", "rdf:Bag", "rdf:li"});
  iptc.extended.event = pathValue({"Iptc4xmpExt:Event", "rdf:Alt", "rdf:li"});
  return iptc;
}

namespace {

// "2012-01-12T10:00:00" or with three digits of a fraction, the forms Lightroom writes: their fields
// are read straight, as the formatter would read them, and the calendar makes the date.
std::optional<md::DateFields> plainDateFields(std::string_view text) {
  if (text.size() != 19 && text.size() != 23) return std::nullopt;
  const auto digits = [&](std::size_t at, std::size_t count) -> std::optional<int> {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
  const auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2), hour = digits(11, 2),
             minute = digits(14, 2), second = digits(17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  md::DateFields fields{*year, *month, *day, *hour, *minute, *second, std::nullopt};
  if (text.size() == 23) {
    if (text[19] != '.') return std::nullopt;
    fields.millisecond = digits(20, 3);
    if (!fields.millisecond) return std::nullopt;
  }
  return fields;
}

}  // namespace

std::optional<MetaDate> parseMetadataDate(const std::string& text) {
  if (const auto fields = plainDateFields(text)) {
    const char* pattern = fields->millisecond ? "yyyy-MM-dd'T'HH:mm:ss.SSSS" : "yyyy-MM-dd'T'HH:mm:ss";
    // A calendar that refuses the fields leaves the text to the formatter's patterns.
    if (auto date = md::dateOfFields(*fields, pattern)) return date;
  }
  // The formatter's numeric fields read whole numbers only: a text with a '.' can match only the
  // patterns with a fraction, and a failed parse costs as much as one that succeeds.
  const bool hasPoint = text.find('.') != std::string::npos;
  for (const char* pattern : {"yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd'T'HH:mm:ss.SSSS", "yyyy-MM-dd'T'HH:mm:ssZZZZZ",
                              "yyyy-MM-dd'T'HH:mm:ss.SSSSZZZZZ"}) {
    if (hasPoint && std::string_view(pattern).find('.') == std::string_view::npos) continue;
    if (auto date = md::parseDate(text, pattern, std::nullopt)) return date;
  }
  return std::nullopt;
}

// Written for every date of every sidecar: the C library's local time gives the same digits as a
// date formatter in the process's zone, at a small fraction of the cost.
std::string isoLocalText(MetaDate date) {
  const auto seconds = static_cast<std::time_t>(std::floor(metaDateToUnixSeconds(date)));
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) {
    return md::formatDate(date, "yyyy-MM-dd'T'HH:mm:ss", std::nullopt);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

bool hasSpecialCharacters(const std::string& text) {
  for (unsigned char c : text) {
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                   c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '(' || (c >= ')' && c <= '/');
    if (!allowed) return true;
  }
  return false;
}

std::optional<std::string> joinedOrNil(const std::optional<std::vector<std::string>>& items) {
  if (!items) return std::nullopt;
  std::string text;
  for (size_t i = 0; i < items->size(); ++i) {
    if (i > 0) text += ", ";
    text += (*items)[i];
  }
  return text;
}

}  // namespace tremoline::kit
