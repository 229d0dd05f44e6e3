/*
 * Ties the metadata keys to their places in the three sidecar formats and turns what a reader
 * finds there into plain values. One static table, indexed by the key's enum value, feeds the
 * names, the paths and the key list, so its row order is a rule for the whole code. A version
 * holds no metadata itself: each getter passes the version to its definition, and the IPTC record
 * is assembled from those getters. The file readers at the end stand apart: a refusal check comes
 * first, then a bounded read, then the decoding to UTF-8.
 */
#include "kit/sidecars/sidecar_model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>

#include "core/util/file_system_helpers.h"
#include "core/util/text_encoding.h"
#include "kit/model/catalog_labels.h"
#include "kit/model/version_preview.h"
#include "kit/sidecars/sidecar_definitions.h"

namespace tremoline::kit {

int rawValue(SideCarType type) { return static_cast<int>(type); }

// Compares with the known cases instead of casting, so a stored 3, or any other number without a
// case, comes back absent and never becomes an invalid enum value.
std::optional<SideCarType> sideCarTypeFromRawValue(int raw) {
  for (auto type : allSideCarTypes()) {
    if (rawValue(type) == raw) return type;
  }
  return std::nullopt;
}

// Built once on first use and kept for the life of the program, so callers may hold the reference.
const std::vector<SideCarType>& allSideCarTypes() {
  static const std::vector<SideCarType> types = {SideCarType::noneOrUnmanaged, SideCarType::xmp, SideCarType::on1,
                                                 SideCarType::dxo};
  return types;
}

std::string fileExtension(SideCarType type) {
  switch (type) {
    case SideCarType::xmp:
      return "xmp";
    case SideCarType::on1:
      return "on1";
    case SideCarType::dxo:
      return "dop";
    case SideCarType::noneOrUnmanaged:
      break;
  }
  // Also reached by a value outside the four cases, for instance one cast from a bare number.
  return {};
}

bool isAppSpecific(SideCarType type) { return type == SideCarType::on1 || type == SideCarType::dxo; }

// The extension is expected without its dot: "DOP" gives dxo, ".dop" gives nothing.
std::optional<SideCarType> sideCarTypeFromExtension(const std::string& extension) {
  std::string lower = extension;
  // The parameter is unsigned char because tolower is undefined for negative values, which bytes
  // above 0x7F have where char is signed.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // noneOrUnmanaged is left out on purpose: its extension is the empty string, so a path without
  // an extension would otherwise match it instead of giving nothing.
  for (auto type : {SideCarType::xmp, SideCarType::on1, SideCarType::dxo}) {
    if (fileExtension(type) == lower) return type;
  }
  return std::nullopt;
}

namespace {

// One row of the key table. The three paths share a type and are filled by position, so swapping
// two columns in a row still compiles and sends a reader to another format's place. The order is
// DxO, ON1, XMP.
struct KeyPlaces {
  SideCarMetadata key;
  std::string_view name;
  std::vector<std::string> dxo, on1, xmp;
};

// Rows must stand in the declaration order of SideCarMetadata, because placesOf uses the enum
// value as the row index. A key added to the enum needs its row at the same position; a row out of
// place would silently hand out another key's name and paths. An empty path means the format has
// no place for the key.
const std::vector<KeyPlaces>& keyTable() {
  using K = SideCarMetadata;
  // The parent element of the eight contact rows whose last step is an attribute. It is declared
  // before the table because the rows copy it while the table is built.
  static const std::string contact = "Iptc4xmpCore:CreatorContactInfo";
  static const std::vector<KeyPlaces> table = {
      {K::Label, "Label", {"ColorLabel"}, {"Label"}, {"xmp:Label"}},
      {K::Rating, "Rating", {"Rating"}, {"Rating"}, {"xmp:Rating"}},
      {K::Flag, "Flag", {"ShouldProcess"}, {"UserFlag"}, {}},
      {K::ContactCreator,
       "ContactCreator",
       {"IPTC", "contactCreator"},
       {"Artists"},
       {"dc:creator", "rdf:Seq", "rdf:li"}},
      {K::Title, "Title", {"IPTC", "statusTitle"}, {"Title"}, {"dc:title", "rdf:Alt", "rdf:li"}},
      {K::Copyright, "Copyright", {"IPTC", "statusCopyrightNotice"}, {"Copyright"}, {"dc:rights", "rdf:Alt", "rdf:li"}},
      {K::Description,
       "Description",
       {"IPTC", "contentDescription"},
       {"Description"},
       {"dc:description", "rdf:Alt", "rdf:li"}},
      {K::UsageTerms,
       "UsageTerms",
       {"IPTC", "rightsUsageTerms"},
       {"UsageTerms"},
       {"xmpRights:UsageTerms", "rdf:Alt", "rdf:li"}},
      // DxO has no place of its own: the walk ends at the IPTC table, which yields no text.
      {K::CopyrightInfoUrl, "CopyrightInfoUrl", {"IPTC"}, {"CopyrightURL"}, {"xmpRights:WebStatement"}},
      {K::Headline, "Headline", {"IPTC", "contentHeadline"}, {"Headline"}, {"photoshop:Headline"}},
      {K::JobIdentifier,
       "JobIdentifier",
       {"IPTC", "statusJobIdentifier"},
       {"JobIdentifier"},
       {"photoshop:TransmissionReference"}},
      {K::Instructions, "Instructions", {"IPTC", "statusInstructions"}, {"Instructions"}, {"photoshop:Instructions"}},
      {K::CreditLine, "CreditLine", {"IPTC", "statusCreditLine"}, {"CreditLine"}, {"photoshop:Credit"}},
      {K::Source, "Source", {"IPTC", "statusSource"}, {"Source"}, {"photoshop:Source"}},
      {K::DescriptionWriter,
       "DescriptionWriter",
       {"IPTC", "contentDescriptionWriter"},
       {"DescriptionWriter"},
       {"photoshop:CaptionWriter"}},
      {K::JobTitle, "JobTitle", {"IPTC", "JobTitle"}, {"JobTitle"}, {"photoshop:AuthorsPosition"}},
      {K::ImageCity, "ImageCity", {"IPTC", "imageCity"}, {"LocationCity"}, {"photoshop:City"}},
      {K::ImageState, "ImageState", {"IPTC", "imageState"}, {"LocationState"}, {"photoshop:State"}},
      {K::ImageCountry, "ImageCountry", {"IPTC", "imageCountry"}, {"LocationCountry"}, {"photoshop:Country"}},
      {K::IntelectuelGenre,
       "IntelectuelGenre",
       {"IPTC", "imageIntellectualGenre"},
       {"IntellectualGenre"},
       {"Iptc4xmpCore:IntellectualGenre"}},
      {K::ImageLocation, "ImageLocation", {"IPTC", "imageLocation"}, {"Sublocation"}, {"Iptc4xmpCore:Location"}},
      {K::ImageCountryCode,
       "ImageCountryCode",
       {"IPTC", "imageCountryCode"},
       {"CountryCode"},
       {"Iptc4xmpCore:CountryCode"}},
      {K::ContactCity, "ContactCity", {"IPTC", "contactCity"}, {"ContactCity"}, {contact, "@Iptc4xmpCore:CiAdrCity"}},
      {K::ContactState,
       "ContactState",
       {"IPTC", "contactState"},
       {"ContactState"},
       {contact, "@Iptc4xmpCore:CiAdrRegion"}},
      {K::ContactPostalCode,
       "ContactPostalCode",
       {"IPTC", "contactPostalCode"},
       {"ContactPostalCode"},
       {contact, "@Iptc4xmpCore:CiAdrPcode"}},
      {K::ContactCountry,
       "ContactCountry",
       {"IPTC", "contactCountry"},
       {"ContactCountry"},
       {contact, "@Iptc4xmpCore:CiAdrCtry"}},
      {K::ContactPhone,
       "ContactPhone",
       {"IPTC", "contactPhone"},
       {"ContactPhone"},
       {contact, "@Iptc4xmpCore:CiTelWork"}},
      {K::ContactEmail,
       "ContactEmail",
       {"IPTC", "contactEmail"},
       {"ContactEmail"},
       {contact, "@Iptc4xmpCore:CiEmailWork"}},
      {K::ContactWebSite,
       "ContactWebSite",
       {"IPTC", "contactWebsite"},
       {"ContactWebsite"},
       {contact, "@Iptc4xmpCore:CiUrlWork"}},
      {K::CaptureDateUpdatedByUser,
       "CaptureDateUpdatedByUser",
       {"ShotDate"},
       {"CaptureDate"},
       {"exif:DateTimeOriginal"}},
      {K::Favorite, "Favorite", {}, {}, {}},
      {K::LastEditDate, "LastEditDate", {"ModificationDate"}, {}, {}},
      {K::GPSCoordinate, "GPSCoordinate", {}, {"GPS"}, {}},
      {K::GPSCoordinateLong, "GPSCoordinateLong", {}, {}, {"exif:GPSLongitude"}},
      {K::GPSCoordinateLat, "GPSCoordinateLat", {}, {}, {"exif:GPSLatitude"}},
      {K::Orientation, "Orientation", {"Orientation"}, {"Orientation"}, {}},
      {K::Keywords, "Keywords", {"Keywords"}, {"HierarchicalKeywords"}, {"dc:subject", "rdf:Bag", "rdf:li"}},
      {K::Category, "Category", {}, {}, {"photoshop:Category"}},
      {K::SupplementalCategories,
       "SupplementalCategories",
       {},
       {},
       {"photoshop:SupplementalCategories", "rdf:Bag", "rdf:li"}},
      {K::Scene, "Scene", {}, {}, {"Iptc4xmpCore:Scene", "rdf:Bag", "rdf:li"}},
      {K::SubjectCode, "SubjectCode", {}, {}, {"Iptc4xmpCore:SubjectCode", "rdf:Bag", "rdf:li"}},
      {K::ContactAddress, "ContactAddress", {}, {}, {contact, "@Iptc4xmpCore:CiAdrExtadr"}},
  };
  return table;
}

// Direct index, no search: Flag has the value 2 and gets the third row. A value past the last row
// makes at() throw std::out_of_range instead of reading beyond the table.
const KeyPlaces& placesOf(SideCarMetadata key) { return keyTable().at(static_cast<std::size_t>(key)); }

}  // namespace

// Derived from the table once, so the list can't drift from the rows and keeps their order.
const std::vector<SideCarMetadata>& allSideCarMetadata() {
  static const std::vector<SideCarMetadata> keys = [] {
    std::vector<SideCarMetadata> list;
    for (const auto& entry : keyTable()) list.push_back(entry.key);
    return list;
  }();
  return keys;
}

std::string_view name(SideCarMetadata key) { return placesOf(key).name; }

// Matches the whole name with its letter case: "Rating" is found, "rating" is not.
std::optional<SideCarMetadata> sideCarMetadataFromName(std::string_view text) {
  for (const auto& entry : keyTable()) {
    if (entry.name == text) return entry.key;
  }
  return std::nullopt;
}

// These three return references into the static table, which is not changed after it is built, so
// they stay valid until the program ends.
const std::vector<std::string>& xmpPath(SideCarMetadata key) { return placesOf(key).xmp; }
const std::vector<std::string>& dxoPath(SideCarMetadata key) { return placesOf(key).dxo; }
const std::vector<std::string>& on1Path(SideCarMetadata key) { return placesOf(key).on1; }

// Absent keywords count as an empty list, so a flag alone still gives a list with its marker. For
// example {"Sea", kRejectedFlagKeyword} with picked becomes {"Sea", kPickedFlagKeyword}, and with
// none it becomes {"Sea"}.
std::vector<std::string> replacingFlagKeyword(PhotoStatusFlag flag,
                                              const std::optional<std::vector<std::string>>& keywords) {
  std::vector<std::string> result = keywords.value_or(std::vector<std::string>{});
  // Both markers go, with any duplicates, before one is added. That keeps a photo from being
  // picked and rejected at once, and makes a repeated call give the same list.
  std::erase_if(result, [](const std::string& k) { return k == kPickedFlagKeyword || k == kRejectedFlagKeyword; });
  if (flag == PhotoStatusFlag::rejected) result.emplace_back(kRejectedFlagKeyword);
  if (flag == PhotoStatusFlag::picked) result.emplace_back(kPickedFlagKeyword);
  return result;
}

// ---- versions ----

std::optional<std::string> SideCarVersion::getStringValue(SideCarMetadata key) const {
  // A version without a definition answers as one that holds nothing. The version passes itself
  // along so that a definition shared by several versions can tell which one is asked.
  return sideCarDef ? sideCarDef->getStringValue(*this, key) : std::nullopt;
}
std::optional<std::vector<std::string>> SideCarVersion::getArrayValue(SideCarMetadata key) const {
  return sideCarDef ? sideCarDef->getArrayValue(*this, key) : std::nullopt;
}
std::optional<std::chrono::system_clock::time_point> SideCarVersion::getCaptureDate() const {
  return sideCarDef ? sideCarDef->getCaptureDate(*this) : std::nullopt;
}
std::optional<std::chrono::system_clock::time_point> SideCarVersion::getLastEditDate() const {
  return sideCarDef ? sideCarDef->getLastEditDate(*this) : std::nullopt;
}
std::optional<PhotoStatusFlag> SideCarVersion::getFlag() const {
  return sideCarDef ? sideCarDef->getFlag(*this) : std::nullopt;
}
std::optional<std::vector<std::string>> SideCarVersion::getKeywords() const {
  return sideCarDef ? sideCarDef->getKeywords(*this) : std::nullopt;
}
std::shared_ptr<const ImageAdjustmentStack> SideCarVersion::getImageAdjustmentStack() const {
  return sideCarDef ? sideCarDef->getImageAdjustmentStack(*this) : nullptr;
}
// Without a definition there is nothing to tell versions apart, so the version counts as the
// master.
bool SideCarVersion::isMasterVersion() const { return sideCarDef ? sideCarDef->isMasterVersion(*this) : true; }

// Readers without previews inherit this empty list. The body can't move to the header as it
// stands, since VersionPreview is only declared there and the vector needs the full type.
std::vector<VersionPreview> SideCarDefinition::getPreviews(const SideCarVersion&) const { return {}; }

// ---- IPTC ----

IPTC iptcFromSideCarVersion(const SideCarVersion& version) {
  using K = SideCarMetadata;
  const auto text = [&](K key) { return version.getStringValue(key); };
  // For fields that the record keeps as a list although the sidecar gives one text: "Agency"
  // becomes {"Agency"}, while an absent value stays absent and does not become a list with an
  // empty string.
  const auto single = [&](K key) -> IPTC::Texts {
    if (auto value = text(key)) return std::vector<std::string>{*value};
    return std::nullopt;
  };
  IPTC iptc;
  // Asked as an array, so that several creators are all kept; the other contact fields hold a
  // single text.
  iptc.contact.creator = version.getArrayValue(K::ContactCreator);
  iptc.contact.jobTitle = text(K::JobTitle);
  iptc.contact.city = text(K::ContactCity);
  iptc.contact.stateProvince = text(K::ContactState);
  iptc.contact.postalCode = text(K::ContactPostalCode);
  iptc.contact.country = text(K::ContactCountry);
  iptc.contact.phone = text(K::ContactPhone);
  iptc.contact.email = text(K::ContactEmail);
  iptc.contact.website = text(K::ContactWebSite);

  iptc.status.title = text(K::Title);
  iptc.status.jobIdentifier = text(K::JobIdentifier);
  iptc.status.instructions = text(K::Instructions);
  iptc.status.creditLine = single(K::CreditLine);
  iptc.status.source = text(K::Source);

  iptc.copyright.copyright = text(K::Copyright);
  iptc.copyright.usageTerms = text(K::UsageTerms);
  iptc.copyright.copyrightInfoUrl = text(K::CopyrightInfoUrl);

  iptc.content.headline = text(K::Headline);
  iptc.content.description = text(K::Description);
  iptc.content.descriptionWriter = single(K::DescriptionWriter);
  // Absent keywords leave the field untouched, while a present but empty list sets an empty one,
  // so the two cases remain distinguishable.
  if (auto keywords = version.getKeywords()) {
    // Collects the levels of all keywords in order of first appearance. "Places|Italy" followed by
    // "Places|France" gives Places, Italy, France. The linear search keeps that order, which a
    // sorted set would lose.
    std::vector<std::string> levels;
    for (const auto& keyword : *keywords) {
      for (auto& level : keywordPathLevels(keyword))
        if (std::find(levels.begin(), levels.end(), level) == levels.end()) levels.push_back(std::move(level));
    }
    iptc.content.keywords = levels;
  }

  iptc.image.city = text(K::ImageCity);
  iptc.image.stateProvince = text(K::ImageState);
  iptc.image.country = text(K::ImageCountry);
  iptc.image.intellectualGenre = single(K::IntelectuelGenre);
  iptc.image.location = text(K::ImageLocation);
  iptc.image.countryIsoCode = text(K::ImageCountryCode);
  // These have a place in XMP only; an absent list stays absent rather than empty.
  if (version.sideCarDef && version.sideCarDef->sideCarType() == SideCarType::xmp) {
    // Unlike the creator and keyword fields, these turn an empty list into an absent one.
    const auto list = [&](K key) -> IPTC::Texts {
      auto values = version.getArrayValue(key);
      if (values && values->empty()) return std::nullopt;
      return values;
    };
    iptc.content.category = text(K::Category);
    iptc.content.otherCategories = list(K::SupplementalCategories);
    iptc.content.subjectCode = list(K::SubjectCode);
    iptc.image.iptcScene = list(K::Scene);
    iptc.contact.address = text(K::ContactAddress);
  }
  return iptc;
}

namespace {

// Shifting by 20 bits divides by 1048576: 8388608 bytes read as "8 MB". A bound that is no whole
// multiple would be shown rounded down.
std::string sizeBoundText() { return std::to_string(kMaximumSideCarFileSize >> 20) + " MB"; }

}  // namespace

std::optional<std::string> sideCarRefusal(const std::string& path) {
  // stat follows links, so a link to a sidecar is judged by its target.
  struct stat info {};
  // A missing or unreadable file is not refused here: the readers treat it as saying nothing.
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  if (!S_ISREG(info.st_mode)) return "The sidecar " + path + " is not a regular file: it is not read";
  // The type is tested first because the size of a pipe or device says nothing about what it would
  // deliver. The bound itself is allowed: 8388608 bytes pass, 8388609 are refused. The cast avoids
  // comparing a signed size with an unsigned bound.
  if (static_cast<std::uint64_t>(info.st_size) > kMaximumSideCarFileSize) {
    return "The sidecar " + path + " is larger than " + sizeBoundText() + " (" + std::to_string(info.st_size) +
           " bytes): it is not read";
  }
  return std::nullopt;
}

// The reason for a refusal is dropped here; a caller that wants to report it asks sideCarRefusal
// itself. A missing file passes that check and comes back absent from the read instead.
std::optional<std::string> readSideCarFile(const std::string& path) {
  if (sideCarRefusal(path)) return std::nullopt;
  // What was a file when looked at may be a pipe by now.
  return core::readBoundedRegularFile(path, kMaximumSideCarFileSize);
}

// The order of the tests matters. A UTF-8 mark is itself valid UTF-8, so testing validity first
// would leave it at the head of the text, and UTF-16 must be recognised before the Latin-1
// fallback takes its bytes for single characters.
std::optional<std::string> readSideCarText(const std::string& path) {
  auto bytes = readSideCarFile(path);
  if (!bytes) return std::nullopt;
  // The view points into the buffer held by bytes, so that buffer must stay in place until the
  // last use of the view.
  const std::string_view view(*bytes);
  // The mark is only a claim about what follows, so the rest still goes through the fallback for
  // bytes that are not UTF-8.
  if (view.starts_with("\xEF\xBB\xBF")) return core::windowsLatin1ForInvalidUTF8(view.substr(3));
  if (view.starts_with("\xFF\xFE")) return core::decodedText(view.substr(2), "UTF-16LE");
  if (view.starts_with("\xFE\xFF")) return core::decodedText(view.substr(2), "UTF-16BE");
  // Already UTF-8, plain ASCII included: the buffer is handed on without conversion.
  if (core::isValidUTF8(view)) return bytes;
  return core::windowsLatin1ForInvalidUTF8(view);
}

}  // namespace tremoline::kit
