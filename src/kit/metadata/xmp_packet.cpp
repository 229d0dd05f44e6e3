/*
 * Turns a container's EXIF, IPTC, title and rating into the text of an XMP packet. Simple values
 * are gathered as attributes in one map, which is then moved into a single rdf:Description; lists,
 * language alternatives and structures follow as its child elements, and the finished tree is
 * serialized. Absence travels as nullopt through the text and element helpers until the set and
 * add lambdas drop it, so a missing value leaves no property behind. Names and forms here have to
 * agree with exifFromXMP and iptcFromXMP, which read them back.
 */
#include <cmath>

#include "kit/metadata/meta_container.h"
#include "kit/metadata/metadata_text_detail.h"
#include "kit/metadata/xml_text_detail.h"
#include "kit/metadata/xmp_metadata.h"
#include "kit/metadata/xmp_namespaces.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

namespace md = metadata_detail;

namespace {

// Gives "n/d"; the tolerance is passed on to the approximation, and callers choose it by field.
// Those that pass a logarithm check first that its argument is positive.
std::string rationalText(double value, double tolerance) {
  auto [n, d] = EXIF::rationalApproximation(value, tolerance);
  return std::to_string(n) + "/" + std::to_string(d);
}

// Writes an enum as its raw number, the form readCode parses on the way back. The GPS references
// skip this helper because their raw values are already text.
template <typename E>
std::optional<std::string> codeText(const std::optional<E>& value) {
  if (!value) return std::nullopt;
  return std::to_string(rawValue(*value));
}

std::optional<std::string> integerText(const std::optional<int64_t>& value) {
  if (!value) return std::nullopt;
  return std::to_string(*value);
}

// Plain decimal text, for contrast, saturation and sharpness: the reader takes these through
// decimalOf, which refuses any text with a "/" in it.
std::optional<std::string> numberText(const std::optional<double>& value) {
  if (!value) return std::nullopt;
  return md::shortest(*value);
}

// Nests name, container and one rdf:li per item, so {"a", "b"} gives two rdf:li inside one
// container. Absent items give no element at all, while a present but empty list still gives the
// element with an empty container.
std::optional<md::XmlElement> arrayElement(const std::string& name, const std::string& container,
                                           const std::map<std::string, std::string>& itemAttributes,
                                           const std::optional<std::vector<std::string>>& items) {
  if (!items) return std::nullopt;
  md::XmlElement element{name, std::nullopt, {}, {}};
  // The reference is to the child stored inside element, so the items added through it are part of
  // what is returned.
  md::XmlElement& list = element.add({container, std::nullopt, {}, {}});
  for (const auto& item : *items) list.add({"rdf:li", item, itemAttributes, {}});
  return element;
}

// A one-item array. A present but empty string still counts as a value and is written as one empty
// rdf:li.
std::optional<md::XmlElement> itemElement(const std::string& name, const std::string& container,
                                          const std::map<std::string, std::string>& itemAttributes,
                                          const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return arrayElement(name, container, itemAttributes, std::vector<std::string>{*value});
}

}  // namespace

// The compact flag only picks the serializer at the end; the tree and the XML declaration are the
// same either way.
std::string MetaContainer::buildXMPString(bool compact) const {
  md::XmlElement root{"x:xmpmeta",
                      std::nullopt,
                      {{"xmlns:x", std::string(xmp_namespace::x)},
                       {"x:xmptk", "Adobe XMP Core 5.6-c140 79.160451, 2017/05/06-01:08:21"}},
                      {}};
  md::XmlElement& rdf = root.add({"rdf:RDF", std::nullopt, {{"xmlns:rdf", std::string(xmp_namespace::rdf)}}, {}});

  // Prefixes used by the attributes and children below are declared here, on the element that
  // holds them; a property with a new prefix needs its declaration added too. The map is ordered
  // by key, so the order of the set calls does not decide the order of its entries.
  std::map<std::string, std::string> attributes = {
      {"rdf:about", ""},
      {"xmlns:xmpRights", std::string(xmp_namespace::xmpRights)},
      {"xmlns:tiff", std::string(xmp_namespace::tiff)},
      {"xmlns:xmp", std::string(xmp_namespace::xmp)},
      {"xmlns:photoshop", std::string(xmp_namespace::photoshop)},
      {"xmlns:Iptc4xmpCore", std::string(xmp_namespace::Iptc4xmpCore)},
      {"xmlns:exif", std::string(xmp_namespace::exif)},
      {"xmlns:dc", std::string(xmp_namespace::dc)},
      {"xmlns:crs", std::string(xmp_namespace::crs)},
      {"xmlns:xmpMM", std::string(xmp_namespace::xmpMM)},
      {"xmlns:stEvt", std::string(xmp_namespace::stEvt)},
      {"xmlns:exifEX", std::string(xmp_namespace::exifEX)},
      {"xmlns:aux", std::string(xmp_namespace::aux)},
  };
  // The condition names the same two fields that are written under this prefix further down, so
  // the two places must change together.
  if (iptc && (iptc->extended.peopleShown || iptc->extended.event)) {
    attributes["xmlns:Iptc4xmpExt"] = std::string(xmp_namespace::Iptc4xmpExt);
  }
  // Each name below is set once and none of them is among the declarations above: an absent
  // value has nothing to take out of the map, and a present one is moved in.
  auto set = [&](const char* name, std::optional<std::string> value) {
    if (value) attributes.insert_or_assign(name, std::move(*value));
  };

  // Null when the container has no such record; otherwise they point into this container, and
  // nothing is copied.
  const EXIF* e = exif ? &*exif : nullptr;
  const IPTC* i = iptc ? &*iptc : nullptr;
  // The pixel size goes out under both its tiff and its exif names; exifFromXMP prefers the tiff
  // pair and falls back to the exif one.
  if (e) {
    set("exif:ExifVersion", e->exifVersionText());
    set("tiff:Make", e->photo.make);
    set("tiff:Model", e->photo.model);
    set("tiff:Orientation", codeText(e->image.orientation));
    set("tiff:ImageWidth", integerText(e->image.pixelWidth));
    set("tiff:ImageLength", integerText(e->image.pixelHeight));
    set("exif:PixelXDimension", integerText(e->image.pixelWidth));
    set("exif:PixelYDimension", integerText(e->image.pixelHeight));
    set("exif:Contrast", numberText(e->exposure.contrast));
    set("exif:Saturation", numberText(e->exposure.saturation));
    set("exif:Sharpness", numberText(e->exposure.sharpness));
    set("exif:WhiteBalance", codeText(e->exposure.whiteBalance));
    // A zero or negative exposure time has no valid rational: it is left out rather than written as 0/0.
    set("exif:ExposureTime", e->exposure.exposureTimeText());
    set("exif:ExposureProgram", codeText(e->exposure.exposureProgram));
    set("exif:ColorSpace", codeText(e->photo.colorSpace));
    set("exif:SceneType", codeText(e->photo.sceneType));
    set("exif:LightSource", codeText(e->exposure.lightSource));
    set("exif:MeteringMode", codeText(e->exposure.meteringMode));
    set("exif:FileSource", codeText(e->photo.fileSource));
    set("exif:ExposureMode", codeText(e->exposure.exposureMode));
    set("exif:SceneCaptureType", codeText(e->photo.sceneCaptureType));
    set("exif:SubjectDistanceRange", codeText(e->photo.subjectDistanceRange));
    set("exif:SensingMethod", codeText(e->photo.sensingMethod));
    // XMP's EXIF schema types the focal length as a rational: "245/10", never "24.5".
    if (e->photo.focalLength && std::isfinite(*e->photo.focalLength) && *e->photo.focalLength > 0) {
      set("exif:FocalLength", rationalText(*e->photo.focalLength, 1e-6));
    }
    set("exif:FocalLengthIn35mmFilm", integerText(e->photo.focalLengthIn35mmFilm));
    // Latitude and longitude are written only when both values and both references are present,
    // since half a position has no use. Altitude and direction do not depend on them.
    if (e->hasLocation()) {
      const auto& gps = e->gps;
      if (gps._latitude && gps._latitudeRef && gps._longitude && gps._longitudeRef) {
        set("exif:GPSLatitude", gps.latitudeText());
        set("exif:GPSLongitude", gps.longitudeText());
        set("exif:GPSLatitudeRef", rawValue(*gps._latitudeRef));
        set("exif:GPSLongitudeRef", rawValue(*gps._longitudeRef));
      }
      // XMP types the altitude as an unsigned rational: the side of sea level is its reference.
      if (gps.altitude) {
        set("exif:GPSAltitude", rationalText(std::fabs(*gps.altitude), 1e-10));
        set("exif:GPSAltitudeRef", integerText(gps.altitudeRef()));
      }
      if (gps._imgDirection) set("exif:GPSImgDirection", rationalText(*gps._imgDirection, 1e-10));
    }
    // The APEX shutter speed is -log2 of the time in seconds: 0.125 s gives 3. Zero has no finite
    // logarithm, hence the test.
    if (e->exposure.exposureTime && *e->exposure.exposureTime > 0) {
      set("exif:ShutterSpeedValue", rationalText(-std::log2(*e->exposure.exposureTime), 1e-10));
    }
    if (e->exposure.brightness) set("exif:BrightnessValue", rationalText(*e->exposure.brightness, 1e-4));
    if (e->exposure.exposureBiasValue) {
      set("exif:ExposureBiasValue", rationalText(*e->exposure.exposureBiasValue, 1e-4));
    }
    if (e->exposure.aperture) {
      set("exif:FNumber", rationalText(*e->exposure.aperture, 1e-6));
      // The APEX aperture is twice log2 of the f-number: f/8 gives 6. Without an exif:FNumber the
      // reader goes back by 2^(6/2) = 8.
      if (*e->exposure.aperture > 0) {
        set("exif:ApertureValue", rationalText(2 * std::log2(*e->exposure.aperture), 1e-6));
      }
    }
    if (e->exposure.maxApertureValue) {
      set("exif:MaxApertureValue", rationalText(*e->exposure.maxApertureValue, 1e-6));
    }
  }
  if (i) set("photoshop:Category", i->content.category);
  if (e) {
    // The recorded wall clock, with its subseconds and, where the source kept it, its offset.
    auto digitized = e->digitizedDate();
    auto original = e->originalDate();
    // Both names get the same text, so it does not matter that the reader lets xmp:CreateDate win
    // over exif:DateTimeDigitized.
    if (digitized) {
      const auto text = wallClockText(*digitized, e->utcOffset, true);
      set("xmp:CreateDate", text);
      set("exif:DateTimeDigitized", text);
    }
    // The original date also fills photoshop:DateCreated, which iptcFromXMP reads as the image's
    // creation date.
    if (original) {
      const auto text = wallClockText(*original, e->utcOffset, true);
      set("exif:DateTimeOriginal", text);
      set("photoshop:DateCreated", text);
    }
    // The reader lets xmp:ModifyDate replace the capture date it took from exif:DateTimeOriginal,
    // so this keeps a capture date that differs from the original one.
    if (e->_captureDate) set("xmp:ModifyDate", wallClockText(*e->_captureDate, e->utcOffset, true));
  }
  // Lists kept in one attribute are joined, {"A", "B"} becoming "A, B". On reading, caption
  // writers are split at the commas again, while the credit stays a single item.
  if (i) {
    set("photoshop:Headline", i->content.headline);
    set("photoshop:TransmissionReference", i->status.jobIdentifier);
    set("photoshop:Instructions", i->status.instructions);
    set("photoshop:Credit", joinedOrNil(i->status.creditLine));
    set("photoshop:Source", i->status.source);
    set("photoshop:CaptionWriter", joinedOrNil(i->content.descriptionWriter));
    set("photoshop:AuthorsPosition", i->contact.jobTitle);
    set("photoshop:City", i->image.city);
    set("photoshop:State", i->image.stateProvince);
    set("photoshop:Country", i->image.country);
  }
  set("xmp:CreatorTool", e && e->photo.software ? *e->photo.software : KespCatalogKitModule::shortVersion());
  set("xmp:Rating", integerText(rating));
  // The lens name is written in two schemas; exifFromXMP takes it from aux:Lens.
  if (e) {
    set("aux:Lens", e->photo.lens);
    set("exifEX:LensModel", e->photo.lens);
    set("aux:LensInfo", e->photo.lensInfoText());
  }
  if (i) {
    set("Iptc4xmpCore:IntellectualGenre", joinedOrNil(i->image.intellectualGenre));
    set("Iptc4xmpCore:Location", i->image.location);
    set("Iptc4xmpCore:CountryCode", i->image.countryIsoCode);
    set("xmpRights:WebStatement", i->copyright.copyrightInfoUrl);
  }
  // Rights texts are written as they are, accents and symbols included: XMP is UTF-8.
  std::optional<std::string> rightsText = i ? i->copyright.copyright : std::nullopt;
  // A status the source records stands, the public domain's too; without one a notice marks the image.
  if (i && i->copyright.marked)
    attributes["xmpRights:Marked"] = *i->copyright.marked ? "True" : "False";
  else if (rightsText)
    attributes["xmpRights:Marked"] = "True";

  // The map is moved from here, so any attribute must be set above this line; what follows can
  // only be added as child elements.
  md::XmlElement& description = rdf.add({"rdf:Description", std::string(), std::move(attributes), {}});
  const std::map<std::string, std::string> defaultLanguage = {{"xml:lang", "x-default"}};
  auto add = [&](std::optional<md::XmlElement> element) {
    if (element) description.add(std::move(*element));
  };
  // The container types carry meaning in RDF: rdf:Seq is ordered, rdf:Bag is unordered, and
  // rdf:Alt holds alternatives, here by language. The reader's paths name the same containers.
  if (e) add(arrayElement("exifEX:LensSpecification", "rdf:Seq", {}, e->photo.lensSpecification()));
  if (i) add(arrayElement("dc:creator", "rdf:Seq", {}, i->contact.creator));
  // The container's own title goes before the IPTC one; with neither, no dc:title is written.
  add(itemElement("dc:title", "rdf:Alt", defaultLanguage, title ? title : (i ? i->status.title : std::nullopt)));
  add(itemElement("dc:rights", "rdf:Alt", defaultLanguage, rightsText));
  if (i) {
    add(itemElement("dc:description", "rdf:Alt", defaultLanguage, i->content.description));
    add(itemElement("xmpRights:UsageTerms", "rdf:Alt", defaultLanguage, i->copyright.usageTerms));
    add(arrayElement("Iptc4xmpExt:PersonInImage", "rdf:Bag", {}, i->extended.peopleShown));
    add(itemElement("Iptc4xmpExt:Event", "rdf:Alt", defaultLanguage, i->extended.event));
  }
  // The flash fields are not optional, so the structure is written whenever there is an EXIF
  // record. exifFunction is inverted here and inverted again by exifFromXMP, so both sides must
  // change together.
  if (e) {
    // Function is "True" when the camera has no flash function, as the XMP EXIF schema defines it.
    description.add({"exif:Flash",
                     std::nullopt,
                     {{"exif:Fired", e->flash.exifFired ? "True" : "False"},
                      {"exif:Return", std::to_string(e->flash.exifReturn)},
                      {"exif:Mode", std::to_string(e->flash.exifMode)},
                      {"exif:Function", e->flash.exifFunction ? "False" : "True"},
                      {"exif:RedEyeMode", e->flash.exifRedEyeMode ? "True" : "False"}},
                     {}});
    add(itemElement("exif:ISOSpeedRatings", "rdf:Seq", {}, integerText(e->exposure.ISO)));
    add(itemElement("exif:UserComment", "rdf:Alt", {{"xml:lang", "x-repair"}}, e->photo.userComment));
  }
  if (i) {
    // The contact details are fields of one structure, so they get a map of their own; iptcFromXMP
    // looks them up as attributes of that element.
    std::map<std::string, std::string> contactAttributes;
    auto put = [&](const char* name, const std::optional<std::string>& value) {
      if (value) contactAttributes[name] = *value;
    };
    put("Iptc4xmpCore:CiAdrExtadr", i->contact.address);
    put("Iptc4xmpCore:CiAdrCity", i->contact.city);
    put("Iptc4xmpCore:CiAdrRegion", i->contact.stateProvince);
    put("Iptc4xmpCore:CiAdrPcode", i->contact.postalCode);
    put("Iptc4xmpCore:CiAdrCtry", i->contact.country);
    put("Iptc4xmpCore:CiTelWork", i->contact.phone);
    put("Iptc4xmpCore:CiEmailWork", i->contact.email);
    put("Iptc4xmpCore:CiUrlWork", i->contact.website);
    // With no contact field present the whole structure is left out.
    if (!contactAttributes.empty()) {
      description.add({"Iptc4xmpCore:CreatorContactInfo", std::nullopt, contactAttributes, {}});
    }
    add(arrayElement("photoshop:SupplementalCategories", "rdf:Bag", {}, i->content.otherCategories));
    add(arrayElement("Iptc4xmpCore:SubjectCode", "rdf:Bag", {}, i->content.subjectCode));
    add(arrayElement("Iptc4xmpCore:Scene", "rdf:Bag", {}, i->image.iptcScene));
  }

  constexpr std::string_view declaration = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n";
  // Only the compact writer takes the declaration as an argument; here it is put in front of the
  // serialized tree.
  if (!compact) return std::string(declaration) + md::serialize(root);
  std::string text;
  // Room for a usual packet, so that the text is not moved as it grows.
  text.reserve(4096);
  md::appendCompactSerialization(text, declaration, root);
  return text;
}

}  // namespace tremoline::kit
