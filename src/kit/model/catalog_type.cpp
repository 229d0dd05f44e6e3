/*
 * Defines the known catalog kinds and the lookups that lead to them or start from them. Each kind
 * is a constant that CatalogTypeConstants::make builds on first access; fromID is the common route
 * to it from raw values, path extensions and desktop types. A CatalogType pairs a raw number with
 * a shared record of texts, and the image, code and desktop lookups need only the number, so they
 * also work for the bare values that decodeJSON returns. App records are looked up when appType is
 * called, not when a constant is built.
 */
#include "kit/model/catalog_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "kit/model/catalog_app.h"
#include "kit/model/coding_error.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string text(std::string_view key, std::string_view fallback = {}) { return platform::localized(key, fallback); }

}  // namespace

// catalogTypeIDFromRawValue searches this list, so an enumerator left out of it cannot be reached
// from its number through fromRawValue.
const std::vector<CatalogTypeID>& allCatalogTypeIDs() {
  static const std::vector<CatalogTypeID> ids = {
      CatalogTypeID::Unknown,          CatalogTypeID::Aperture,
      CatalogTypeID::Lightroom,        CatalogTypeID::PhotosLegacy,
      CatalogTypeID::NewApplePhotos,   CatalogTypeID::DXO,
      CatalogTypeID::ACDSee,           CatalogTypeID::Luminar2018,
      CatalogTypeID::CaptureOne,       CatalogTypeID::CaptureOneSession,
      CatalogTypeID::Luminar3,         CatalogTypeID::Luminar4,
      CatalogTypeID::LuminarAI,        CatalogTypeID::LuminarNeo,
      CatalogTypeID::MigratedAperture, CatalogTypeID::FileSystem,
      CatalogTypeID::GooglePhotos,     CatalogTypeID::iViewMedia,
      CatalogTypeID::MediaPro,         CatalogTypeID::Instagram,
      CatalogTypeID::LightroomCloud,
  };
  return ids;
}

std::int64_t rawValue(CatalogTypeID id) { return static_cast<std::int64_t>(id); }

// Searches instead of casting, so a number that belongs to no listed kind yields nullopt. Unknown
// is itself listed, so its number yields Unknown and not nullopt.
std::optional<CatalogTypeID> catalogTypeIDFromRawValue(std::int64_t raw) {
  for (auto id : allCatalogTypeIDs()) {
    if (rawValue(id) == raw) return id;
  }
  return std::nullopt;
}

// Fields is filled by position, so the order here must follow its declaration. The literal false
// is the resolvesAppType flag: a value built this way has just the app record the caller passes
// in, and appType does not search for another.
CatalogType::CatalogType(std::int64_t rawValue, std::string shortName, std::string name,
                         std::optional<std::string> searchableExtension,
                         std::optional<std::set<std::string>> alternateExtensions, std::optional<std::string> type,
                         std::optional<std::string> UTTypeIdentifier, std::optional<std::string> appName,
                         const CatalogApp* appType, std::optional<std::string> key)
    : rawValue_(rawValue),
      fields_(std::make_shared<const Fields>(
          Fields{std::move(searchableExtension), std::move(alternateExtensions), std::move(shortName), std::move(name),
                 std::move(type), std::move(UTTypeIdentifier), std::move(appName), appType, false, std::move(key)})) {}

// Returns a reference, so the stand-by record for an empty fields_ is static and outlives the
// call.
const CatalogType::Fields& CatalogType::fields() const {
  static const Fields none;
  return fields_ ? *fields_ : none;
}

// Turns the id into its number and delegates to the constructor above. The kit:: qualifier is
// needed because the class's own rawValue hides the free function.
CatalogType::CatalogType(CatalogTypeID id, std::string shortName, std::string name,
                         std::optional<std::string> searchableExtension,
                         std::optional<std::set<std::string>> alternateExtensions, std::optional<std::string> type,
                         std::optional<std::string> UTTypeIdentifier, std::optional<std::string> appName,
                         const CatalogApp* appType, std::optional<std::string> key)
    : CatalogType(kit::rawValue(id), std::move(shortName), std::move(name), std::move(searchableExtension),
                  std::move(alternateExtensions), std::move(type), std::move(UTTypeIdentifier), std::move(appName),
                  appType, std::move(key)) {}

// The number is not checked against the known ids, so one that this code does not list survives
// decoding and encoding unchanged. fromRawValue is the checked way to a full constant.
CatalogType CatalogType::bare(std::int64_t rawValue) { return CatalogType(rawValue, "", ""); }

// Builds the constants; each accessor makes its value once (thread-safe static initialisation).
struct CatalogTypeConstants {
  // Works in two steps: it builds an ordinary value that carries the number and the two names,
  // then replaces its counted record with one that is never freed. Call it only to initialise a
  // static, since each call leaves one record allocated for the life of the process.
  static CatalogType make(CatalogTypeID id, std::string shortName, std::string name,
                          std::optional<std::string> extension, std::optional<std::set<std::string>> alternates,
                          std::optional<std::string> type, std::optional<std::string> uti,
                          std::optional<std::string> appName, bool hasAppRecord, std::optional<std::string> key) {
    CatalogType value(id, std::move(shortName), std::move(name), {}, {}, {}, {}, {}, nullptr, {});
    // A constant lives as long as the process: its copies share its texts without counting them,
    // so threads copying the same constant never contend on one counter.
    const auto* fields = new CatalogType::Fields{
        std::move(extension), std::move(alternates), value.fields().shortName, value.fields().name,
        std::move(type),      std::move(uti),        std::move(appName),       nullptr,
        hasAppRecord,         std::move(key)};
    // This is shared_ptr's aliasing constructor with an empty owner: the pointer is stored without
    // a control block, so nothing counts or deletes it. The assignment releases the first record,
    // which is why both names were copied out of it beforehand.
    value.fields_ = std::shared_ptr<const CatalogType::Fields>(std::shared_ptr<const CatalogType::Fields>(), fields);
    return value;
  }
  // Runs when captureOne() or captureOneSession() is first called, and the constant then keeps
  // that name. appType, by contrast, asks for the current app on each call.
  static std::string captureOneAppName() {
    if (auto app = currentCaptureOneApp()) return app->name();
    return "Capture One";
  }
};

using C = CatalogTypeConstants;
using std::nullopt;

// As in the other accessors that use text(), the localised text is read on the first call and then
// kept. The string table must therefore be ready before a constant is first used, and a later
// change of language does not reach it.
const CatalogType& CatalogType::unknown() {
  static const CatalogType v = C::make(CatalogTypeID::Unknown, "???", text("CatalogType.Unknown", "Unknown.Catalog"),
                                       nullopt, nullopt, nullopt, nullopt, nullopt, false, nullopt);
  return v;
}
const CatalogType& CatalogType::aperture() {
  static const CatalogType v =
      C::make(CatalogTypeID::Aperture, "Aperture", "Apple Aperture", "aplibrary", nullopt,
              text("SearchType.Apple.Aperture"), "com.apple.aperture.library", "Aperture", true, "AppleAperture");
  return v;
}
const CatalogType& CatalogType::lightroom() {
  static const CatalogType v =
      C::make(CatalogTypeID::Lightroom, "LR", "Lightroom", "lrcat", nullopt, text("SearchType.Adobe.Lightroom"),
              "dyn.ah62d4rv4ge8026xdqf4a", "Adobe Lightroom Classic", true, "Lightroom");
  return v;
}
// The app-record flag is false, so appType gives null for this kind even though an app name is
// set.
const CatalogType& CatalogType::photosLegacy() {
  static const CatalogType v =
      C::make(CatalogTypeID::PhotosLegacy, "Photos (legacy)", "Apple Photos(legacy)", "migratedphotolibrary", nullopt,
              text("SearchType.Apple.Photos.Legacy", "SearchType.Apple.Photos"), "com.apple.photos.legacylibrary",
              "Apple Photos (v4)", false, "ApplePhotos");
  return v;
}
const CatalogType& CatalogType::newApplePhotos() {
  static const CatalogType v =
      C::make(CatalogTypeID::NewApplePhotos, "Photos", "Apple Photos", "photoslibrary", nullopt,
              text("SearchType.Apple.Photos"), "com.apple.photos.library", "Apple Photos", true, "NewApplePhotos");
  return v;
}
// Has neither a searchable nor an alternate extension, so matches is false for every file
// extension.
const CatalogType& CatalogType::dxo() {
  static const CatalogType v =
      C::make(CatalogTypeID::DXO, "DXO", "DXO", nullopt, nullopt, nullopt, nullopt, "DXO PhotoLab", false, nullopt);
  return v;
}
const CatalogType& CatalogType::acdSee() {
  static const CatalogType v =
      C::make(CatalogTypeID::ACDSee, "ACDSee", "ACDSee", nullopt, nullopt, nullopt, nullopt, nullopt, false, nullopt);
  return v;
}
const CatalogType& CatalogType::luminar2018() {
  static const CatalogType v = C::make(CatalogTypeID::Luminar2018, "Luminar2018", "Luminar2018", nullopt, nullopt,
                                       text("SearchType.Skylum.Luminar"), "Luminar Library", nullopt, false, nullopt);
  return v;
}
// The second extension is an alternate, which matches tries after the main one. The app name comes
// from captureOneAppName, not from a literal, so it follows the app that is current at first use.
const CatalogType& CatalogType::captureOne() {
  static const CatalogType v = C::make(CatalogTypeID::CaptureOne, "C1", "Capture One", "cocatalog",
                                       std::set<std::string>{"cocatalogdb"}, text("SearchType.PhaseOne.CaptureOne"),
                                       "com.phaseone.captureone.catalog", C::captureOneAppName(), true, "Capture One");
  return v;
}
const CatalogType& CatalogType::captureOneSession() {
  static const CatalogType v = C::make(CatalogTypeID::CaptureOneSession, "C1 Session", "Capture One Session",
                                       "cosessiondb", nullopt, text("SearchType.PhaseOne.CaptureOneSession"),
                                       "com.phaseone.captureone.session", C::captureOneAppName(), true, "Capture One");
  return v;
}
// Shares the extension "luminar" with Luminar4. matches accepts it for both kinds, but
// fromPathExtension resolves it to Luminar4.
const CatalogType& CatalogType::luminar3() {
  static const CatalogType v = C::make(CatalogTypeID::Luminar3, "Luminar3", "Luminar3", "luminar", nullopt,
                                       text("SearchType.Skylum.Luminar3"), nullopt, nullopt, false, "Luminar3");
  return v;
}
const CatalogType& CatalogType::luminar4() {
  static const CatalogType v =
      C::make(CatalogTypeID::Luminar4, "Luminar4", "Luminar4", "luminar", nullopt, text("SearchType.Skylum.Luminar4"),
              "dyn.ah62d4rv4ge8027prrf1gc6u", "Luminar 4", true, "Luminar4");
  return v;
}
const CatalogType& CatalogType::luminarAI() {
  static const CatalogType v =
      C::make(CatalogTypeID::LuminarAI, "LuminarAI", "LuminarAI", "luminarai", nullopt,
              text("SearchType.Skylum.LuminarAI"), "dyn.ah62d4rv4ge8027prrf1gc6xbre", "LuminarAI", true, "LuminarAI");
  return v;
}
const CatalogType& CatalogType::luminarNeo() {
  static const CatalogType v = C::make(CatalogTypeID::LuminarNeo, "LuminarNeo", "LuminarNeo", "luminarneo", nullopt,
                                       text("SearchType.Skylum.LuminarNeo"), "dyn.ah62d4rv4ge8027prrf1gc6xsqz1u",
                                       "Luminar Neo", true, "LuminarNeo");
  return v;
}
// Shares its search text, app name and key with Aperture, and appType maps it to Aperture's
// record. The raw value and the extension keep the two kinds apart.
const CatalogType& CatalogType::migratedAperture() {
  static const CatalogType v = C::make(CatalogTypeID::MigratedAperture, "Migrated Aperture", "Migrated Apple Aperture",
                                       "migratedaplibrary", nullopt, text("SearchType.Apple.Aperture"),
                                       "com.apple.migratedaplibrary", "Aperture", true, "AppleAperture");
  return v;
}
const CatalogType& CatalogType::fileSystem() {
  // Declared before the constant because the constant's initialiser reads it twice, as short name
  // and as full name.
  static const std::string n = text("CatalogType.FileSystem", "File System");
  static const CatalogType v =
      C::make(CatalogTypeID::FileSystem, n, n, "", nullopt, "Files", "Files", "Finder", false, "FileSystem");
  return v;
}
const CatalogType& CatalogType::googlePhotos() {
  static const std::string n = text("CatalogType.GooglePhotos", "Google Photos");
  static const CatalogType v =
      C::make(CatalogTypeID::GooglePhotos, n, n, "", nullopt, text("SearchType.GooglePhotosTakeOut"), "Files", "Finder",
              false, "GooglePhotos");
  return v;
}
const CatalogType& CatalogType::iViewMedia() {
  static const CatalogType v = C::make(CatalogTypeID::iViewMedia, "iViewMedia", "iViewMedia", "ivc", nullopt,
                                       text("SearchType.iViewMedia"), nullopt, "iView MediaPro", true, "iViewMedia");
  return v;
}
const CatalogType& CatalogType::mediaPro() {
  static const CatalogType v =
      C::make(CatalogTypeID::MediaPro, "MediaPro", "PhaseOne MediaPro", "mpcatalog", nullopt,
              text("SearchType.MediaPro"), "com.phaseone.mediaprocatalog", "PhaseOne MediaPro", true, "MediaPro");
  return v;
}
const CatalogType& CatalogType::instagram() {
  static const std::string n = text("CatalogType.Instagram", "Instagram");
  static const CatalogType v = C::make(CatalogTypeID::Instagram, n, n, nullopt, nullopt, text("SearchType.Instagram"),
                                       "Files", "Instagram", false, "Instagram");
  return v;
}
// Both names read the same string-table key and differ only in the fallback passed along.
const CatalogType& CatalogType::lightroomCloud() {
  static const CatalogType v =
      C::make(CatalogTypeID::LightroomCloud, text("CatalogType.LightroomCloud", "LightroomCloud"),
              text("CatalogType.LightroomCloud", "Lightroom"), nullopt, nullopt, text("SearchType.LightroomCloud"),
              "Files", "LightroomCloud", false, "LightroomCloud");
  return v;
}

// Returns a copy, which is cheap because copies of a constant share its record. Only the requested
// kind is built. With no default in the switch, the compiler can point out an enumerator that has
// no case.
CatalogType CatalogType::fromID(CatalogTypeID id) {
  switch (id) {
    case CatalogTypeID::Unknown:
      return unknown();
    case CatalogTypeID::Aperture:
      return aperture();
    case CatalogTypeID::Lightroom:
      return lightroom();
    case CatalogTypeID::PhotosLegacy:
      return photosLegacy();
    case CatalogTypeID::NewApplePhotos:
      return newApplePhotos();
    case CatalogTypeID::DXO:
      return dxo();
    case CatalogTypeID::ACDSee:
      return acdSee();
    case CatalogTypeID::Luminar2018:
      return luminar2018();
    case CatalogTypeID::CaptureOne:
      return captureOne();
    case CatalogTypeID::CaptureOneSession:
      return captureOneSession();
    case CatalogTypeID::Luminar3:
      return luminar3();
    case CatalogTypeID::Luminar4:
      return luminar4();
    case CatalogTypeID::LuminarAI:
      return luminarAI();
    case CatalogTypeID::LuminarNeo:
      return luminarNeo();
    case CatalogTypeID::MigratedAperture:
      return migratedAperture();
    case CatalogTypeID::FileSystem:
      return fileSystem();
    case CatalogTypeID::GooglePhotos:
      return googlePhotos();
    case CatalogTypeID::iViewMedia:
      return iViewMedia();
    case CatalogTypeID::MediaPro:
      return mediaPro();
    case CatalogTypeID::Instagram:
      return instagram();
    case CatalogTypeID::LightroomCloud:
      return lightroomCloud();
  }
  // Reached only for an id outside the enumerators, such as one cast from an arbitrary number.
  return unknown();
}

// Gives the full constant with its texts, unlike bare, and nullopt for a number that is not
// listed.
std::optional<CatalogType> CatalogType::fromRawValue(std::int64_t rawValue) {
  auto id = catalogTypeIDFromRawValue(rawValue);
  if (!id) return std::nullopt;
  return fromID(*id);
}

// The free rawValue for a desktop type returns a whole CatalogType, not a number, so its result is
// the answer.
CatalogType CatalogType::fromDesktopCatalogType(DesktopCatalogType type) { return kit::rawValue(type); }

// Finder is the only value tested; any other FSType gives Google Photos.
CatalogType CatalogType::fromFSType(FSType type) { return type == FSType::Finder ? fileSystem() : googlePhotos(); }

// Expects the extension without its dot. Several extensions may lead to one kind: "cocatalog" and
// "cocatalogdb" both give Capture One. "migratedaplibrary" gives Aperture itself, so
// MigratedAperture has to be reached by its id.
std::optional<CatalogType> CatalogType::fromPathExtension(std::string_view extension) {
  static const std::array<std::pair<std::string_view, CatalogTypeID>, 13> table = {{
      {"aplibrary", CatalogTypeID::Aperture},
      {"migratedaplibrary", CatalogTypeID::Aperture},
      {"lrcat", CatalogTypeID::Lightroom},
      {"migratedphotoslibrary", CatalogTypeID::PhotosLegacy},
      {"cocatalog", CatalogTypeID::CaptureOne},
      {"cocatalogdb", CatalogTypeID::CaptureOne},
      {"cosessiondb", CatalogTypeID::CaptureOneSession},
      {"luminar", CatalogTypeID::Luminar4},
      {"luminarai", CatalogTypeID::LuminarAI},
      {"luminarneo", CatalogTypeID::LuminarNeo},
      {"ivc", CatalogTypeID::iViewMedia},
      {"mpcatalog", CatalogTypeID::MediaPro},
      {"photoslibrary", CatalogTypeID::NewApplePhotos},
  }};
  for (const auto& [ext, id] : table) {
    if (ext == extension) return fromID(id);
  }
  return std::nullopt;
}

namespace {

// Trailing slashes are dropped first, so "/a/b.lrcat/" gives "b.lrcat"; the loop stops at one
// character, which keeps "/" from being emptied before the search. The result is a view into the
// caller's text and must not outlive it.
std::string_view lastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Looks only at the last component, so the dot in "/v1.2/file" does not count. A leading dot marks
// a hidden name and not an extension: ".lrcat" has none, while "a.b.lrcat" gives "lrcat".
std::string extensionOf(std::string_view path) {
  auto name = lastComponent(path);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(name.substr(dot + 1));
}

}  // namespace

// The trailing slash decides the route. "/Pics/2020/" is a plain folder unless it holds a Capture
// One session, and a folder route always yields a kind. "/Pics/A.cocatalog/" is a package and is
// looked up by extension like a file, where an unlisted extension gives nullopt.
std::optional<CatalogType> CatalogType::fromURL(std::string_view path) {
  if (!path.empty() && path.back() == '/') {
    // Testing for a package, not merely for a dot, keeps a folder such as "/Pics/trip.v2/" on the
    // folder route.
    if (!isPackageExtension(lower(extensionOf(path)))) {
      return isCaptureOneSessionFolder(path) ? captureOneSession() : fileSystem();
    }
  }
  return fromPathExtension(extensionOf(path));
}

// Reads the disk, unlike the rest of the path lookup: for "/Shoots/Wedding/" it asks whether
// "/Shoots/Wedding/Wedding.cosessiondb" exists. A path without the trailing slash is refused
// before any access.
bool CatalogType::isCaptureOneSessionFolder(std::string_view path) {
  if (path.empty() || path.back() != '/') return false;
  std::string folder(path);
  std::string name(lastComponent(path));
  std::error_code ec;
  // The error_code overload reports a failed check, such as a folder that may not be read, as
  // false and not as an exception.
  return std::filesystem::exists(std::filesystem::path(folder) / (name + ".cosessiondb"), ec);
}

// Packages are folders that stand for one catalog. The argument must already be lower-cased. A
// folder path whose extension is not listed here is treated by fromURL as a session or an ordinary
// folder.
bool CatalogType::isPackageExtension(std::string_view lowerExtension) {
  static const char* packages[] = {
      "aplibrary", "migratedaplibrary", "photoslibrary", "migratedphotolibrary", "migratedphotoslibrary", "cocatalog"};
  for (const char* package : packages) {
    if (lowerExtension == package) return true;
  }
  return false;
}

// Tries the sources in order: a record given at construction, then, if the kind was made with an
// app record, the current Capture One app for both Capture One kinds, and last the registry. The
// answer is worked out on each call and not stored.
const CatalogApp* CatalogType::appType() const {
  if (fields().appType != nullptr) return fields().appType;
  // Bare values stop here, since their constructor sets neither a record nor the flag.
  if (!fields().resolvesAppType) return nullptr;
  auto kindId = id();
  if (!kindId) return nullptr;
  // Both Aperture kinds share the Aperture record.
  if (*kindId == CatalogTypeID::MigratedAperture) kindId = CatalogTypeID::Aperture;
  if (*kindId == CatalogTypeID::CaptureOne || *kindId == CatalogTypeID::CaptureOneSession) {
    if (auto current = currentCaptureOneApp()) return current.get();
  }
  return registeredCatalogApp(*kindId);
}

// Takes the extension without its dot. The main extension ignores case, so "LRCAT" matches
// Lightroom.
bool CatalogType::matches(std::string_view fileExtension) const {
  const auto& f = fields();
  if (f.searchableExtension && lower(*f.searchableExtension) == lower(fileExtension)) return true;
  if (!f.alternateExtensions) return false;
  return f.alternateExtensions->count(std::string(fileExtension)) > 0;
}

namespace {

// One row of image names and code for a kind. A null pointer means that the kind has no such
// entry; the texts are literals, so plain pointers stay valid.
struct ImageNames {
  CatalogTypeID id;
  const char* large;
  const char* small;
  const char* mono;
  const char* code;
};

// Compares raw numbers, so bare values are found as well. Unknown and ACDSee have no row and give
// null, as does an unlisted number. The result points into a static table and needs no release.
const ImageNames* imageNames(std::int64_t raw) {
  static const ImageNames table[] = {
      {CatalogTypeID::Aperture, "ApertureCatalog", "ApertureCatalogSmall", "Aperture-BW", "aa"},
      {CatalogTypeID::Lightroom, "LRCatalog", "LRCatalog", "LrC-BW", "lr"},
      {CatalogTypeID::PhotosLegacy, "LegacyPhotosCatalog", "LegacyPhotosCatalog", "LegacyApplePhotos-BW", "ap"},
      {CatalogTypeID::NewApplePhotos, "ApplePhotosCatalog", "ApplePhotosCatalogSmall", "ApplePhotos-BW", "a5"},
      {CatalogTypeID::DXO, nullptr, nullptr, nullptr, "dx"},
      {CatalogTypeID::Luminar2018, nullptr, nullptr, nullptr, "l1"},
      {CatalogTypeID::CaptureOne, "C1Catalog", "C1Catalog", "C1App-BW", "co"},
      {CatalogTypeID::CaptureOneSession, "C1Session", "C1Session", "C1App-BW", "co"},
      {CatalogTypeID::Luminar3, nullptr, nullptr, nullptr, "lu"},
      {CatalogTypeID::Luminar4, "LuminarCatalog", "LuminarCatalog", "Luminar4-BW", "lu"},
      {CatalogTypeID::LuminarAI, "LuminarAICatalog", "LuminarAICatalog", "LuminarAI-BW", "lu"},
      {CatalogTypeID::LuminarNeo, "LuminarNeoCatalog", "LuminarNeoCatalog", "LuminarNeo-BW", "lu"},
      {CatalogTypeID::MigratedAperture, "ApertureCatalog", "ApertureCatalogSmall", nullptr, "aa"},
      {CatalogTypeID::FileSystem, "FileSystemCatalog", "FileSystemCatalog", "FileSystem-BW", nullptr},
      {CatalogTypeID::GooglePhotos, "GooglePhotosCatalog", "GooglePhotosCatalog", "GooglePhotos-BW", nullptr},
      {CatalogTypeID::iViewMedia, "iViewMediaCatalog", "iViewMediaCatalog", "iViewMedia-BW", "iv"},
      {CatalogTypeID::MediaPro, "MediaProCatalog", "MediaProCatalog", "MediaPro-BW", "mp"},
      {CatalogTypeID::Instagram, "InstagramCatalog", nullptr, nullptr, nullptr},
      {CatalogTypeID::LightroomCloud, "LightroomCloudCatalog", "LightroomCloud", nullptr, nullptr},
  };
  for (const auto& entry : table) {
    if (kit::rawValue(entry.id) == raw) return &entry;
  }
  return nullptr;
}

// Building a std::string from a null pointer is undefined, so null becomes nullopt first.
std::optional<std::string> optionalText(const char* value) {
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

// Absent in two cases: the kind has no row, or its row has null in this column. DXO shows the
// second, with a code but no images. The three getters below work the same way.
std::optional<std::string> CatalogType::catalogImageName() const {
  auto names = imageNames(rawValue_);
  return names ? optionalText(names->large) : std::nullopt;
}
std::optional<std::string> CatalogType::smallCatalogImageName() const {
  auto names = imageNames(rawValue_);
  return names ? optionalText(names->small) : std::nullopt;
}
std::optional<std::string> CatalogType::monochromeImageName() const {
  auto names = imageNames(rawValue_);
  return names ? optionalText(names->mono) : std::nullopt;
}
// Codes are not unique, so they cannot be turned back into a kind: "lu" covers Luminar 3, Luminar
// 4, LuminarAI and Luminar Neo, and "co" both Capture One kinds.
std::optional<std::string> CatalogType::twoLetterCode() const {
  auto names = imageNames(rawValue_);
  return names ? optionalText(names->code) : std::nullopt;
}

// The flag is true just for the two kinds that have a prefix, so a caller can test it without
// looking at the text.
std::pair<std::string, bool> CatalogType::versionsLabelPrefix() const {
  if (*this == luminar3() || *this == luminar4()) return {"Versions #", true};
  return {"", false};
}

bool CatalogType::enablesExtendedFolderExportOptions() const {
  return *this == aperture() || *this == migratedAperture() || *this == dxo() || *this == fileSystem() ||
         *this == googlePhotos() || *this == iViewMedia();
}

// These are the same two kinds that fromFSType can return, so a new folder-like kind has to be
// added in both places.
bool CatalogType::isFolderTree() const { return *this == fileSystem() || *this == googlePhotos(); }
bool CatalogType::isInstagram() const { return *this == instagram(); }

// Built on first use, which also builds the five constants it copies. The order is fixed by this
// list.
const std::vector<CatalogType>& CatalogType::trackedDestinationKinds() {
  static const std::vector<CatalogType> kinds = {lightroom(), fileSystem(), captureOne(), luminar4(), luminarAI()};
  return kinds;
}

// Writes the number alone; the texts are left out, which is why decodeJSON can return only a bare
// value.
std::string CatalogType::encodeJSON() const { return nlohmann::json{{"rawValue", rawValue_}}.dump(); }

CatalogType CatalogType::decodeJSON(std::string_view json) {
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(json);
  } catch (const nlohmann::json::exception& e) {
    // Rethrown as DecodingError, so callers meet one exception type for malformed text and for
    // wrong content.
    throw DecodingError(std::string("CatalogType: not JSON: ") + e.what());
  }
  if (!value.is_object() || !value.contains("rawValue")) throw DecodingError("CatalogType: missing key \"rawValue\"");
  const auto& raw = value["rawValue"];
  // A number written with a fraction, even 3.0, is parsed as floating point and refused. An
  // integer that belongs to no known kind is accepted.
  if (!raw.is_number_integer()) throw DecodingError("CatalogType: \"rawValue\" is not an integer");
  return bare(raw.get<std::int64_t>());
}

// ---- DesktopCatalogType ----

namespace {

// Ties a desktop type to its JSON key and to the matching catalog kind.
struct DesktopEntry {
  DesktopCatalogType type;
  std::string_view name;
  CatalogTypeID id;
};

// rawValue and caseName use the enumerator's value as an index, so the rows must stand in
// enumerator order; a row inserted in the wrong place would shift the answers for those after it.
// The names differ in one row, where ApplePhotos stands for PhotosLegacy. Instagram and
// LightroomCloud have no desktop type.
const std::array<DesktopEntry, 19>& desktopTable() {
  static const std::array<DesktopEntry, 19> table = {{
      {DesktopCatalogType::Unknown, "Unknown", CatalogTypeID::Unknown},
      {DesktopCatalogType::Aperture, "Aperture", CatalogTypeID::Aperture},
      {DesktopCatalogType::Lightroom, "Lightroom", CatalogTypeID::Lightroom},
      {DesktopCatalogType::ApplePhotos, "ApplePhotos", CatalogTypeID::PhotosLegacy},
      {DesktopCatalogType::NewApplePhotos, "NewApplePhotos", CatalogTypeID::NewApplePhotos},
      {DesktopCatalogType::DXO, "DXO", CatalogTypeID::DXO},
      {DesktopCatalogType::ACDSee, "ACDSee", CatalogTypeID::ACDSee},
      {DesktopCatalogType::Luminar2018, "Luminar2018", CatalogTypeID::Luminar2018},
      {DesktopCatalogType::CaptureOne, "CaptureOne", CatalogTypeID::CaptureOne},
      {DesktopCatalogType::CaptureOneSession, "CaptureOneSession", CatalogTypeID::CaptureOneSession},
      {DesktopCatalogType::Luminar3, "Luminar3", CatalogTypeID::Luminar3},
      {DesktopCatalogType::Luminar4, "Luminar4", CatalogTypeID::Luminar4},
      {DesktopCatalogType::LuminarAI, "LuminarAI", CatalogTypeID::LuminarAI},
      {DesktopCatalogType::LuminarNeo, "LuminarNeo", CatalogTypeID::LuminarNeo},
      {DesktopCatalogType::MigratedAperture, "MigratedAperture", CatalogTypeID::MigratedAperture},
      {DesktopCatalogType::FileSystem, "FileSystem", CatalogTypeID::FileSystem},
      {DesktopCatalogType::GooglePhotos, "GooglePhotos", CatalogTypeID::GooglePhotos},
      {DesktopCatalogType::iViewMedia, "iViewMedia", CatalogTypeID::iViewMedia},
      {DesktopCatalogType::MediaPro, "MediaPro", CatalogTypeID::MediaPro},
  }};
  return table;
}

}  // namespace

const std::vector<DesktopCatalogType>& allDesktopCatalogTypes() {
  // The lambda runs once and takes the types from the table, so the list cannot drift from it.
  static const std::vector<DesktopCatalogType> all = [] {
    std::vector<DesktopCatalogType> out;
    for (const auto& entry : desktopTable()) out.push_back(entry.type);
    return out;
  }();
  return all;
}

// Gives the full constant, with texts. The type must be one of the table's enumerators, because
// the index is used without a range check.
CatalogType rawValue(DesktopCatalogType type) {
  return CatalogType::fromID(desktopTable()[static_cast<std::size_t>(type)].id);
}

// The reverse of rawValue, matched by number so that a bare, decoded kind works too. Kinds without
// a desktop row, such as Instagram, give nullopt.
std::optional<DesktopCatalogType> desktopCatalogTypeFromRawValue(const CatalogType& type) {
  for (const auto& entry : desktopTable()) {
    if (rawValue(entry.id) == type.rawValue()) return entry.type;
  }
  return std::nullopt;
}

std::string_view caseName(DesktopCatalogType type) { return desktopTable()[static_cast<std::size_t>(type)].name; }

// The case name becomes the only key, with an empty object as its value: Lightroom is written as
// {"Lightroom":{}}.
std::string encodeJSON(DesktopCatalogType type) {
  nlohmann::json value = nlohmann::json::object();
  value[std::string(caseName(type))] = nlohmann::json::object();
  return value.dump();
}

DesktopCatalogType decodeDesktopCatalogType(std::string_view json) {
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(json);
  } catch (const nlohmann::json::exception& e) {
    throw DecodingError(std::string("DesktopCatalogType: not JSON: ") + e.what());
  }
  if (!value.is_object()) throw DecodingError("DesktopCatalogType: expected an object");
  // Collects every known case name present, so that none and more than one can both be refused
  // below. Keys that name no case are not counted.
  std::vector<const DesktopEntry*> found;
  for (const auto& entry : desktopTable()) {
    if (value.contains(std::string(entry.name))) found.push_back(&entry);
  }
  if (found.size() != 1) throw DecodingError("Invalid number of keys found, expected one.");
  // The value must be an object, but its content is not read.
  if (!value[std::string(found.front()->name)].is_object()) {
    throw DecodingError("DesktopCatalogType: the value of \"" + std::string(found.front()->name) +
                        "\" is not an object");
  }
  return found.front()->type;
}

}  // namespace tremoline::kit
