// Every source kind converted into every destination a run offers it, read back with our own
// reader and compared field by field. A difference is either a loss the destination's row of the
// capability table names (and the run reports for the items concerned), something every catalog
// of the destination records its own way, a known fault listed below, or a failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/conversion_destinations.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/finder/finder_catalog_integrity.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/iview/iview_catalog_helper.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/model/catalog_volume.h"
#include "kit/model/untitled_version_name.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator_options.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "platform/resources/string_table.h"
#include "platform/volumes/volume_service.h"
#include "support/built_fixture_cache.h"
#include "support/file_text.h"
#include "support/image_fixtures.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/captureone/captureone_catalog_invariants.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/iview/iview_fixture.h"
#include "support/kit/legacyphotos/legacy_photos_fixture.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/listing/capability_losses.h"
#include "support/kit/listing/held_files.h"
#include "support/kit/listing/listing_losses.h"
#include "support/kit/listing/same_content.h"
#include "support/kit/luminar/luminar_full_catalog.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/kit/takeout_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"
#include "tremoline_test_paths.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::AllowedLoss;
using testing::holdsAValue;
using testing::isAtOrBelow;
using testing::keywordsNoPhotoUses;
using testing::keywordsUsedWhereCarriedThemselves;
using testing::mastersNamedByTheirFiles;
using testing::referencedKeys;
using testing::rowKeyed;
using testing::textOf;
using testing::valueOf;

// ---- sources ------------------------------------------------------------------------------------

using RewriteOf = std::function<testing::MatchKeyRewrite(const CatalogHelperPtr& source)>;

// Rows pair by file names; a library that stores its originals under the assets' uuids pairs them
// by the names they were imported under, which the writers give the copies.
RewriteOf byFileNames() {
  return [](const CatalogHelperPtr&) { return testing::MatchKeyRewrite(testing::fileNameMatchKey); };
}

RewriteOf byOriginalNames() {
  return [](const CatalogHelperPtr& library) { return testing::originalFileNames(library); };
}

struct Source {
  std::string name;
  CatalogType kind;
  /// Builds the fixture below the folder and gives the path a reader opens.
  std::function<std::string(const fs::path&)> build;
  CatalogHelperConfiguration configuration = {};
  /// How the source's rows are keyed (the written catalog's by file names).
  RewriteOf rewrite = byFileNames();
  /// What the fixture itself makes differ in every destination (an offline file).
  std::vector<AllowedLoss> fixture = {};
  /// Holds files of one name in different folders, told apart by what they hold.
  bool sharesFileNames = false;
  /// What each run needs of the built fixture at the path `build` gave (volumes mapped to its folders).
  std::function<void(const fs::path& path)> prepare = {};
};

CatalogHelperConfiguration skipFileMetadata() {
  return CatalogHelperConfiguration{
      CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)};
}

// A catalog whose reader names the cached previews of its versions, given a picture in each: the
// thumbnails the application would have cached, which a writer that carries previews decodes.
std::string withCachedPreviews(const std::string& path) {
  auto reader = CatalogHelperFactory::getCatalogHelper(path, {});
  if (!reader) throw std::runtime_error("the fixture cannot be read: " + path);
  reader->load(CatalogLoadingHint::standard);
  const auto listing = catalogListing(reader, {"previews"});
  const auto picture = tremoline::testing::datedJpeg(std::nullopt, std::nullopt, 16, 12);
  if (const auto* previews = listing.section("previews"))
    for (const auto& row : previews->rows)
      if (const auto* file = row.field("path"); file && std::holds_alternative<std::string>(file->value)) {
        const fs::path at(std::get<std::string>(file->value));
        if (fs::exists(at)) continue;
        fs::create_directories(at.parent_path());
        tremoline::testing::writeBytes(at, picture);
      }
  return path;
}

// The full Lightroom catalog written into Luminar, with copies of its files beside it.
std::string writtenLuminarCatalog(const fs::path& folder, LuminarAppVersion version) {
  const auto lightroom = testing::buildFullLightroomCatalog(folder / "lightroom");
  LuminarCatalogCreatorOptions options("Luminar", (folder / "luminar").string());
  options.appVersion = version;
  options._copyReferencedMasterFiles = true;
  const auto outcome =
      convertIntoLuminar(CatalogHelperFactory::getCatalogHelper(lightroom, skipFileMetadata()), options);
  if (outcome.error || !outcome.catalogPath) throw std::runtime_error("the Luminar source could not be written");
  return *outcome.catalogPath;
}

// The full Lightroom catalog written into Capture One (its files referenced where they are): the way
// into Capture One and back out.
std::string writtenCaptureOneCatalog(const fs::path& folder) {
  const auto lightroom = testing::buildFullLightroomCatalog(folder / "lightroom");
  CaptureOneCatalogCreatorOptions options("Written", CaptureOneLibraryVersion::v23, (folder / "captureone").string());
  const auto outcome =
      convertIntoCaptureOne(CatalogHelperFactory::getCatalogHelper(lightroom, skipFileMetadata()), options);
  if (outcome.error || !outcome.catalogPath) throw std::runtime_error("the Capture One source could not be written");
  return fs::path(*outcome.catalogPath).parent_path().string();
}

// The full Lightroom catalog written into a new Photos library, its masters copied beside it.
std::string writtenPhotosLibrary(const fs::path& folder) {
  const auto lightroom = testing::buildFullLightroomCatalog(folder / "lightroom");
  NewApplePhotosCatalogCreatorOptions options("Photos", (folder / "photos").string());
  options._ignoreVideos = false;
  options._copyReferencedMasterFiles = true;
  auto creator = NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options));
  const auto outcome = runConversion(CatalogHelperFactory::getCatalogHelper(lightroom, skipFileMetadata()), creator);
  if (outcome.error || !creator->bundleURL()) throw std::runtime_error("the Photos source could not be written");
  return *creator->bundleURL();
}

// The Photos sample library written into a new Lightroom catalog, its masters copied beside it: the
// way into Lightroom and back out.
std::string writtenLightroomCatalog(const fs::path& folder) {
  const auto photos = tremoline::testing::buildPhotosSampleLibrary(
      folder / "photos", tremoline::testing::currentPhotosGenerations()[2], "Sample", true, false, true);
  LightroomCatalogCreatorOptions options("Written", LRLibraryVersion::v12, (folder / "lightroom").string());
  options._copyReferencedMasterFiles = true;
  const auto outcome =
      convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(photos.package.string(), {}), options);
  if (outcome.error || !outcome.catalogPath) throw std::runtime_error("the Lightroom source could not be written");
  return *outcome.catalogPath;
}

// The full Lightroom catalog written into a folder tree with XMP sidecars: the way into a tree and
// back out.
std::string writtenFolderTree(const fs::path& folder) {
  const auto lightroom = testing::buildFullLightroomCatalog(folder / "lightroom");
  FoldersCatalogCreatorOptions options("Tree", (folder / "tree").string(), FolderLayoutType::YearMonth);
  options.exportSidecarXMP_ = true;
  options.copyReferencedMasterFiles_ = true;
  const auto outcome =
      convertIntoFolders(CatalogHelperFactory::getCatalogHelper(lightroom, skipFileMetadata()), options);
  if (outcome.error) throw std::runtime_error("the folder tree source could not be written");
  return (folder / "tree/Tree").string();
}

// A Luminar image is turned by its file's orientation and its edit; a catalog that turns its masters
// holds the same turn as its master's orientation.
std::vector<AllowedLoss> luminarTurns() {
  const char* reason = "a Luminar image is turned by its edit, this destination turns its master";
  return {{"masters", "orientation", reason}, {"versions", "orientation", reason}};
}

// What a Luminar catalog written from the full Lightroom catalog holds its own way: its turns, and
// no flash (its record of camera values has none), where a destination that reads the file finds
// the file's.
std::vector<AllowedLoss> luminarSource() {
  return testing::joined(luminarTurns(), {{"versions", "flash",
                                           "a Luminar catalog records no flash: the file's own is found where "
                                           "a destination reads the file",
                                           "", false, "0"}});
}

// A Luminar catalog as the generation keeps it: its disk and home folder mapped, its preview
// cache where Luminar's Application Support would be.
Source fullLuminarSource(const char* name, const CatalogType& kind, LuminarAppVersion generation) {
  return {name,
          kind,
          [generation](const fs::path& folder) { return tests::buildFullLuminarCatalog(folder, generation); },
          {},
          byFileNames(),
          {},
          false,
          [](const fs::path& catalog) { tests::prepareFullLuminarCatalog(catalog); }};
}

const std::vector<Source>& sources() {
  static const std::vector<Source> all{
      {"Lightroom", CatalogType::lightroom(),
       [](const fs::path& folder) { return testing::buildFullLightroomCatalog(folder, true); }, skipFileMetadata()},
      {"Aperture",
       CatalogType::aperture(),
       [](const fs::path& folder) { return tests::writeGoldenApertureLibrary(folder.string(), true); },
       {},
       byFileNames(),
       {{"masters", "", "the referenced files are on a disk that is not mounted: there is nothing to copy",
         "Cafe\u0301_0002"}}},
      {"Photos",
       CatalogType::newApplePhotos(),
       [](const fs::path& folder) {
         return tremoline::testing::buildPhotosSampleLibrary(folder, tremoline::testing::currentPhotosGenerations()[2],
                                                             "Sample", true, true, true)
             .package.string();
       },
       {},
       byOriginalNames(),
       {{"masters", "", "the referenced original is offline: there is nothing to copy", "DSC_1000.NEF"},
        {"versions", "", "the referenced original is offline: there is nothing to copy", "DSC_1000.NEF"}}},
      {"OlderPhotos",
       CatalogType::photosLegacy(),
       [](const fs::path& folder) { return tests::writeTripLegacyPhotosLibrary(folder.string(), true); },
       {},
       byOriginalNames(),
       {{"masters", "", "the photo written last has no file: there is nothing to copy", "late.jpg"},
        {"versions", "", "the photo written last has no file: there is nothing to copy", "late.jpg"},
        {"masters", "", "the referenced file is on a disk that is not mounted: there is nothing to copy",
         "IMG_0042.jpg"},
        {"videos", "", "the referenced file is on a disk that is not mounted: there is nothing to copy", "boat.mp4"},
        {"masters", "captureDate",
         "the library's master row records no zone, its version does: the master's time is "
         "the UTC clock",
         "IMG_0001.JPG"}}},
      {"CaptureOne",
       CatalogType::captureOne(),
       [](const fs::path& folder) {
         return withCachedPreviews(tremoline::testing::writeGoldenCaptureOneCatalog(folder, 1600).string());
       },
       {},
       byFileNames(),
       // Its referenced files lie on a disk and in a folder of another machine, which the matrix maps
       // to nothing: offline, they are referenced where a catalog can, and copied nowhere.
       {{"masters", "", "the referenced file is not on this machine: there is nothing to copy", "IMG_0002.CR3"},
        {"masters", "", "the referenced file is not on this machine: there is nothing to copy", "Ame\u0301lie.jpg"},
        {"versions", "", "the referenced file is not on this machine: there is nothing to copy", "Ame\u0301lie.jpg"},
        {"albums", "members", "the referenced file is not on this machine: there is nothing to copy",
         "album:\u4eac\u90fd"}}},
      {"CaptureOneSession", CatalogType::captureOneSession(),
       [](const fs::path& folder) {
         return withCachedPreviews(tremoline::testing::writeGoldenCaptureOneSession(folder).string());
       }},
      // Luminar catalogs as each generation keeps them, with their edit states and preview caches.
      fullLuminarSource("Luminar4", CatalogType::luminar4(), LuminarAppVersion::luminar4),
      fullLuminarSource("LuminarAI", CatalogType::luminarAI(), LuminarAppVersion::luminarAI),
      fullLuminarSource("LuminarNeo", CatalogType::luminarNeo(), LuminarAppVersion::luminarNeo),
      // A Luminar catalog our writer made: the way into Luminar and back out.
      {"WrittenLuminarAI",
       CatalogType::luminarAI(),
       [](const fs::path& folder) { return writtenLuminarCatalog(folder, LuminarAppVersion::luminarAI); },
       {},
       byFileNames(),
       luminarSource()},
      {"WrittenLuminarNeo",
       CatalogType::luminarNeo(),
       [](const fs::path& folder) { return writtenLuminarCatalog(folder, LuminarAppVersion::luminarNeo); },
       {},
       byFileNames(),
       luminarSource()},
      {"CaptureOneWritten",
       CatalogType::captureOne(),
       writtenCaptureOneCatalog,
       skipFileMetadata(),
       byFileNames(),
       {{"versions", "whiteBalance.model",
         "the Capture One reader reads a JPEG's white as shot as a setting of its own"},
        {"versions", "whiteBalance.setting",
         "the Capture One reader reads a JPEG's white as shot as a setting of its own"},
        {"versions", "whiteBalance.xyz",
         "the Capture One reader reads a raw's white as shot with the shot's multipliers", "IMG_0010.CR2|"}}},
      // A library our writer made: the way into Photos and back out.
      {"WrittenPhotos", CatalogType::newApplePhotos(), writtenPhotosLibrary, {}, byOriginalNames()},
      {"WrittenLuminar4",
       CatalogType::luminar4(),
       [](const fs::path& folder) { return writtenLuminarCatalog(folder, LuminarAppVersion::luminar4); },
       {},
       byFileNames(),
       luminarSource()},
      {"WrittenLightroom", CatalogType::lightroom(), writtenLightroomCatalog, skipFileMetadata()},
      // Its dated folders repeat below "Masters" and "Videos".
      {"WrittenFolderTree", CatalogType::fileSystem(), writtenFolderTree, {}, byFileNames(), {}, true},
      // Its DxO and ON1 previews lie in the applications' caches of the user's home beside it.
      {"FolderTree",
       CatalogType::fileSystem(),
       [](const fs::path& folder) {
         tremoline::testing::buildSideCarKindsTree(folder / "Tree");
         tremoline::testing::buildSideCarKindsCaches(folder / "Home");
         return (folder / "Tree").string();
       },
       {},
       byFileNames(),
       {},
       false,
       [](const fs::path& tree) { tremoline::testing::useSideCarKindsCaches(tree.parent_path() / "Home"); }},
      {"Takeout",
       CatalogType::googlePhotos(),
       [](const fs::path& folder) { return tremoline::testing::writeTakeoutExport(folder / "Takeout").string(); },
       {},
       byFileNames(),
       {},
       true},
      {"IView",
       CatalogType::iViewMedia(),
       [](const fs::path& folder) {
         namespace fx = tremoline::testing::iview;
         const auto catalog = folder / "source/Photos.ivc";
         // Its thumbnails are pictures, as iView's are: a writer that takes the source's preview decodes it.
         fx::write(catalog, fx::build(fx::standardCatalog(
                                true, tremoline::testing::datedJpeg(std::nullopt, std::nullopt, 16, 12))));
         fx::writeMediaFiles(folder / "media");
         return catalog.string();
       },
       {},
       byFileNames(),
       // The media files are small stand-ins: their sizes are not the catalog's, and one holds a
       // date the catalog does not record.
       {{"versions", "captureDate", "the stand-in file holds a date the catalog does not record", "写真.tif"},
        {"masters", "captureDate", "the stand-in file holds a date the catalog does not record", "写真.tif"}},
       false,
       [](const fs::path& catalog) {
         const auto media = catalog.parent_path().parent_path() / "media";
         catalogVolumeService().addVolumeMapping("Macintosh HD", (media / "Macintosh HD").string());
         catalogVolumeService().addVolumeMapping("Photos", (media / "Photos").string());
       }},
  };
  return all;
}

// ---- destinations -------------------------------------------------------------------------------

struct Destination {
  CatalogType kind;
  std::string generation;
  std::string name;
};

std::vector<Destination> destinationsOf(const Source& source) {
  std::vector<Destination> out;
  for (const auto& kind : availableDestinations(source.kind)) {
    for (const auto& row : DestinationCapabilities::all()) {
      if (row.destination.rawValue() != kind.rawValue()) continue;
      std::string name;
      for (const char ch : row.name)
        if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
      out.push_back({kind, row.generation, name});
    }
  }
  return out;
}

struct Pair {
  const Source* source;
  Destination destination;
};

void PrintTo(const Pair& pair, std::ostream* out) { *out << pair.source->name << " into " << pair.destination.name; }

std::vector<Pair> allPairs() {
  std::vector<Pair> pairs;
  for (const auto& source : sources())
    for (const auto& destination : destinationsOf(source)) pairs.push_back({&source, destination});
  return pairs;
}

// A tree's copy that took a numbered free name beside a file of its own name ("IMG_00011.jpg" beside
// "IMG_0001.jpg": two photos of one name and month) pairs by the name it was copied from.
std::string treeCopyNames(const std::string& section, const std::string& key) {
  const auto bar = key.find('|');
  const fs::path path(key.substr(0, bar));
  if (path.is_absolute()) {
    const auto stem = path.stem().string();
    std::error_code error;
    for (std::size_t digits = 1;
         digits < stem.size() && std::isdigit(static_cast<unsigned char>(stem[stem.size() - digits])); ++digits) {
      const auto plain = path.parent_path() / (stem.substr(0, stem.size() - digits) + path.extension().string());
      if (fs::is_regular_file(plain, error))
        return plain.filename().string() + (bar == std::string::npos ? "" : key.substr(bar));
    }
  }
  return testing::fileNameMatchKey(section, key);
}

// The kinds whose top-level albums and projects the Lightroom and Capture One writers file under
// their "All Albums" and "All Projects" sets, which stand for the library's own roots of albums and
// projects.
bool hasRootSets(const CatalogType& source) {
  const auto raw = source.rawValue();
  return raw == CatalogType::aperture().rawValue() || raw == CatalogType::migratedAperture().rawValue() ||
         raw == CatalogType::newApplePhotos().rawValue();
}

// Rows pair by file names; for a source with roots of its own, what lies in the writer's root sets
// pairs by its path below them, and each set is the source's unlisted root (its parent field
// compares as the top). Any other source gets no such set, and one would show as an added folder.
testing::MatchKeyRewrite lightroomKeys(const CatalogType& source) {
  if (!hasRootSets(source)) return testing::fileNameMatchKey;
  return [](const std::string& section, const std::string& key) {
    auto rewritten = testing::fileNameMatchKey(section, key);
    if (section != "albums" && section != "folders") return rewritten;
    for (const std::string set : {"All Albums", "All Projects"}) {
      if (section == "folders" && rewritten == set) return std::string("(not listed)");
      const auto colon = section == "albums" ? rewritten.find(':') + 1 : 0;
      if (rewritten.compare(colon, set.size() + 1, set + "/") == 0) return rewritten.erase(colon, set.size() + 1);
    }
    return rewritten;
  };
}

// The Photos writer files the source's top-level projects in its folder "All Projects", which stands
// for the source's root of projects: what lies in it pairs by its path below it, and the folder is
// that unlisted root. Where the source has a top-level folder of that name, the writer keeps it as it
// is, and it compares as any other folder.
bool photosProjectsFolderStandsForTheRoot(const CatalogListing& source) {
  const auto* folders = source.section("folders");
  return !folders || std::none_of(folders->rows.begin(), folders->rows.end(),
                                  [](const ListingRow& row) { return row.matchKey == "All Projects"; });
}

testing::MatchKeyRewrite photosKeys(bool projectsFolderStandsForTheRoot) {
  if (!projectsFolderStandsForTheRoot) return testing::fileNameMatchKey;
  return [](const std::string& section, const std::string& key) {
    auto rewritten = testing::fileNameMatchKey(section, key);
    if (section != "albums" && section != "folders") return rewritten;
    const std::string folder = "All Projects";
    if (section == "folders" && rewritten == folder) return std::string("(not listed)");
    const auto colon = section == "albums" ? rewritten.find(':') + 1 : 0;
    if (rewritten.compare(colon, folder.size() + 1, folder + "/") == 0) rewritten.erase(colon, folder.size() + 1);
    return rewritten;
  };
}

ListingField* mutableField(ListingRow& row, std::string_view name);
std::string afterLast(const std::string& text, char separator);

// How a destination without projects holds a project: an album of its own photos at its place, or,
// when it holds albums, a folder holding them beside an album of its own photos.
struct ProjectsAsAlbums {
  /// Follows the project's name in the album of its own photos beside its albums.
  std::string contentSuffix;
  /// A project without photos of its own is still an album (Lightroom), else only a folder (Photos).
  bool emptyAsAlbum;
  /// The folder is a folder (a Lightroom set is one), else it stays a project, the kind's loss.
  bool folderKind;
};

// The source's listing with its projects as the destination holds them, their photos as the albums'
// members.
void withProjectsAsAlbums(CatalogListing& listing, const CatalogHelperPtr& reader, const ProjectsAsAlbums& how) {
  auto* projects = capability<HasProjects>(reader);
  if (!projects) return;
  std::set<std::string> parents;
  for (const auto& section : listing.sections)
    if (section.name == "albums" || section.name == "folders")
      for (const auto& row : section.rows)
        if (const auto parent = textOf(row, "parent")) parents.insert(*parent);
  std::vector<ListingRow> albums;
  std::set<std::string> childless;
  for (auto& section : listing.sections) {
    if (section.name != "folders") continue;
    for (auto& row : section.rows) {
      if (textOf(row, "kind") != "project") continue;
      const auto content = projects->syntheticAlbum(row.key);
      const bool holdsPhotos = content && !content->versionsUuids().empty();
      const bool holdsAlbums = parents.count(row.key) > 0;
      if (holdsAlbums && how.folderKind)
        for (auto& field : row.fields)
          if (field.name == "kind") field.value = std::string("folder");
      if (!holdsPhotos && !how.emptyAsAlbum) continue;
      const auto name = textOf(row, "name").value_or("");
      ListingRow album;
      album.key = row.key;
      album.matchKey = "album:" + row.matchKey;
      ListingField parent{"parent", row.field("parent") ? row.field("parent")->value : ListingValue{}, "folders"};
      if (holdsAlbums) {
        album.key += "|content";
        album.matchKey += "/" + name + how.contentSuffix;
        parent.value = row.key;
      } else {
        childless.insert(row.key);
      }
      album.fields = {
          {"uuid", album.key, {}},
          {"kind", std::string("album"), {}},
          {"name", holdsAlbums ? name + how.contentSuffix : name, {}},
          parent,
          {"members", holdsPhotos ? content->orderedVersionsUuids() : std::vector<std::string>{},
           "versions,videos,videoVersions", false},
          {"query", ListingValue{}, {}}};
      albums.push_back(std::move(album));
    }
    std::erase_if(section.rows, [&](const ListingRow& row) { return childless.count(row.key) > 0; });
  }
  if (albums.empty()) return;
  for (const auto& key : childless) listing.matchKeys["folders"].erase(key);
  for (const auto& album : albums) listing.matchKeys["albums"][album.key] = album.matchKey;
  for (auto& section : listing.sections)
    if (section.name == "albums") {
      section.rows.insert(section.rows.end(), albums.begin(), albums.end());
      return;
    }
  listing.sections.push_back(ListingSection{"albums", albums});
}

// Lightroom has no projects: a project is a collection of its own photos at its place, and one that
// holds albums a collection set holding them beside a collection "<name> (Content)" of its own
// photos: the same tree and photos, as Lightroom holds them.
const ProjectsAsAlbums kLightroomProjects{" (Content)", true, true};
// Photos has no projects: one with photos of its own is an album of them, or a folder holding its
// albums beside an album "<name> Content" of them; the kind is the "Projects" loss of its row.
const ProjectsAsAlbums kPhotosProjects{" Content", false, false};
// Luminar has no projects: a project is an album of its own photos, among the others at the top
// (the folders' loss of its row).
const ProjectsAsAlbums kLuminarProjects{"", true, false};

// A reader that hands on one container as an album and as a folder at once (a folder tree's folder,
// a takeout's album, an iView set) gets one Lightroom collection of it, where Lightroom holds no set
// of that path: the album row stands for both.
void dualContainersAsCollections(CatalogListing& expected, const CatalogListing& written) {
  std::set<std::string> albums, sets;
  if (const auto* section = expected.section("albums"))
    for (const auto& row : section->rows) albums.insert(row.key);
  if (const auto* section = written.section("folders"))
    for (const auto& row : section->rows) sets.insert(row.matchKey);
  for (auto& section : expected.sections)
    if (section.name == "folders")
      std::erase_if(section.rows,
                    [&](const ListingRow& row) { return albums.count(row.key) && !sets.count(row.matchKey); });
}

bool isLuminar(const CatalogType& kind);

// ---- one conversion -----------------------------------------------------------------------------

struct Written {
  std::optional<CatalogCreatorResult> result;
  std::exception_ptr error;
  CatalogHelperPtr reader;
};

std::string errorText(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

CatalogHelperPtr loaded(CatalogHelperPtr reader) {
  if (reader) reader->load(CatalogLoadingHint::standard);
  return reader;
}

Written convert(const CatalogHelperPtr& reader, const Destination& destination, const fs::path& out,
                const fs::path& store) {
  Written written;
  const auto raw = destination.kind.rawValue();
  if (raw == CatalogType::fileSystem().rawValue()) {
    FoldersCatalogCreatorOptions options("Tree", out.string(), FolderLayoutType::YearMonth);
    options.exportSidecarXMP_ = destination.generation == "xmp";
    options.copyReferencedMasterFiles_ = true;
    auto outcome = convertIntoFolders(reader, options);
    written.result = std::move(outcome.result);
    written.error = outcome.error;
    if (!written.error) {
      auto tree = FinderCatalogHelper::make((out / "Tree").string(), {});
      tree->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.string()));
      written.reader = loaded(tree);
    }
  } else if (raw == CatalogType::lightroom().rawValue()) {
    // The row of Lightroom Classic 8 and 9 is written as 9.
    const auto version = destination.generation == "v9" ? LRLibraryVersion::v9 : LRLibraryVersion::v12;
    LightroomCatalogCreatorOptions options("Converted", version, out.string());
    options._copyReferencedMasterFiles = true;
    auto outcome = convertIntoLightroom(reader, options);
    written.result = std::move(outcome.result);
    written.error = outcome.error;
    if (!written.error && outcome.catalogPath)
      written.reader = loaded(CatalogHelperFactory::getCatalogHelper(*outcome.catalogPath, skipFileMetadata()));
  } else if (raw == CatalogType::captureOne().rawValue()) {
    CaptureOneCatalogCreatorOptions options("Converted", captureOneLibraryVersion(destination.generation),
                                            out.string());
    auto outcome = convertIntoCaptureOne(reader, options);
    written.result = std::move(outcome.result);
    written.error = outcome.error;
    if (!written.error && outcome.catalogPath) {
      // Each written catalog keeps the rules Capture One relies on, its entities' maxima among them.
      EXPECT_EQ(tremoline::testing::captureOneInvariantViolations(*outcome.catalogPath), std::vector<std::string>{});
      written.reader = loaded(CatalogHelperFactory::getCatalogHelper(
          fs::path(*outcome.catalogPath).parent_path().string(), skipFileMetadata()));
    }
  } else if (raw == CatalogType::newApplePhotos().rawValue()) {
    NewApplePhotosCatalogCreatorOptions options("Converted", out.string());
    options._ignoreVideos = false;
    options._copyReferencedMasterFiles = true;
    auto creator = NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options));
    auto outcome = runConversion(reader, creator);
    written.result = std::move(outcome.result);
    written.error = outcome.error;
    if (!written.error && creator->bundleURL())
      written.reader = loaded(CatalogHelperFactory::getCatalogHelper(*creator->bundleURL(), {}));
  } else {
    LuminarCatalogCreatorOptions options("Converted", out.string());
    options.appVersion = raw == CatalogType::luminar4().rawValue()    ? LuminarAppVersion::luminar4
                         : raw == CatalogType::luminarAI().rawValue() ? LuminarAppVersion::luminarAI
                                                                      : LuminarAppVersion::luminarNeo;
    options._copyReferencedMasterFiles = true;
    options._ignoreVideos = false;
    auto outcome = convertIntoLuminar(reader, options);
    written.result = std::move(outcome.result);
    written.error = outcome.error;
    if (!written.error && outcome.catalogPath)
      written.reader = loaded(CatalogHelperFactory::getCatalogHelper(*outcome.catalogPath, {}));
  }
  return written;
}

// ---- what every catalog of a destination records its own way -----------------------------------

// Not losses: the written catalog's own paths, sessions and volumes, and what its writer adds of its
// own. Its sizes and timeline are measured from what it holds, and allowed where they are so
// (`sizesOfTheFilesHeld`, `timelineOfItsOwnPhotos`).
std::vector<AllowedLoss> recordedByTheDestination(const Destination& destination) {
  std::vector<AllowedLoss> own{
      {"masters", "path", "the destination holds or names the masters at its own paths"},
      {"masters", "resolvedPath", "the destination holds or names the masters at its own paths"},
      {"masters", "resolvedBy", "the destination's files are found where it is"},
      {"masters", "reference", "the destination refers to its own copies"},
      {"masters", "importSession", "the destination makes its own import sessions"},
      {"imports", "", "the destination makes its own import sessions"},
      {"volumes", "", "the destination lies on this machine's volume"},
      {"volumes", "*", "the destination lies on this machine's volume"},
      {"videos", "path", "the destination holds or names the videos at its own paths"},
      {"videos", "resolvedBy", "the destination's files are found where it is"},
  };
  const auto raw = destination.kind.rawValue();
  if (raw == CatalogType::lightroom().rawValue()) {
    // Its people are those of its person keywords, which `peopleAsPersonKeywords` finds.
    // Its masters' names, turns and sizes and its keywords' use are allowed where they are its own
    // files' and photos' (`mastersNamedByTheirFiles`, `mastersTurnedAsShown`,
    // `keywordsUsedWhereCarriedThemselves`).
    for (const auto& recorded : testing::lightroomCatalogRecording())
      if (recorded.section != "people" &&
          !(recorded.section == "masters" &&
            (recorded.field == "width" || recorded.field == "height" || recorded.field == "orientation")))
        own.push_back(recorded);
    // Lightroom's post-crop vignette always has a midpoint and a feather: where the source's has
    // none (Capture One's), Lightroom's own 50 stands.
    for (const char* field : {"vignette.midpoint", "vignette.feather"})
      own.push_back({"versions", field, "a Lightroom vignette always has a midpoint and a feather", "", true});
  } else if (raw == CatalogType::captureOne().rawValue()) {
    own = testing::joined(
        own, {
                 {"albums", "", "the writer's smart albums of its own keywords", "smart:Tremoline/", true},
                 {"folders", "", "the writer's own folder of generated collections", "Tremoline", true},
                 {"keywords", "", "the writer's quality, flag and people keywords", "Conversion from", true},
                 {"keywords", "", "the writer's quality, flag and people keywords", "Picked (in", true},
                 {"keywords", "", "the writer's quality, flag and people keywords", "Rejected (in", true},
                 {"keywords", "", "the writer's quality, flag and people keywords", "Faces (from", true},
                 {"keywords", "", "the writer's quality, flag and people keywords", "With a preset (in", true},
                 {"folders", "",
                  "a container that is an album and a folder at once, with nothing below it, is one "
                  "Capture One album",
                  "dual:"},
                 {"keywords", "referenced", "a Capture One keyword is listed as used", "", false, {}, false, "true"},
                 // Only where the source has no title: a title it has arrives as it is.
                 {"versions", "title", "Capture One names a variant by its title", "", true},
                 {"videos", "title", "Capture One names a video by its file and keeps the name as its title", "", true},
                 {"versions", "whiteBalance.*", "Capture One reads a white as shot as a setting of its own", "", true},
                 {"versions", "details.noiseReductionDetail",
                  "Capture One's own default noise-reduction detail reads back as none", "", false, "50"},
                 // A sharpening without a detail keeps the new catalog's own threshold (1 of 12).
                 {"versions", "details.sharpeningDetail", "Capture One's own sharpening threshold stands", "", false,
                  "null", false, "8.333333333333334"},
                 {"masters", "orientation", "a Capture One image is upright where its source knows no orientation", "",
                  false, "null", false, "1"},
             });
    // A variant shows its image's place: a copy the source left without one gains its master's.
    for (const char* field : {"latitude", "longitude"})
      own.push_back({"versions", field, "a variant shows its image's place", "", true});
  } else if (raw == CatalogType::fileSystem().rawValue()) {
    own = testing::joined(
        own, {
                 {"people", "", "a tree's people are those its face regions name", "", true},
                 // The catalog's own rotation is written into the sidecar: the tree's
                 // master is the file as it is, its version shows the rotation.
                 {"masters", "orientation", "a tree's master is its file as it is"},
                 {"masters", "captureDate", "a tree's master is its file as it is"},
                 {"masters", "width", "a tree's master is its file as it is"},
                 {"masters", "height", "a tree's master is its file as it is"},
                 {"videos", "duration",
                  "a tree reads a video's duration from its file: the fixtures' stand-in files hold none", "", false,
                  "", false, "null"},
                 {"videos", "width",
                  "a tree reads a video's size from its file: the fixtures' stand-in files hold none", "", false, "",
                  false, "null"},
                 {"videos", "height",
                  "a tree reads a video's size from its file: the fixtures' stand-in files hold none", "", false, "",
                  false, "null"},
                 {"versions", "favorite", "a file without a favourite mark reads as no favourite", "", false, "null",
                  false, "false"},
                 {"videos", "favorite", "a file without a favourite mark reads as no favourite", "", false, "null",
                  false, "false"},
             });
    own = testing::joined(own, testing::folderTreeLayoutRecording());
  } else if (raw == CatalogType::newApplePhotos().rawValue()) {
    own = testing::joined(
        own,
        {
            {"versions", "captureDateOffset",
             "Photos records an offset for every date: the machine's where the source has none", "", false, "null"},
            {"videos", "captureDateOffset",
             "Photos records an offset for every date: the machine's where the source has none", "", false, "null"},
            {"versions", "favorite", "every Photos asset is a favourite or not: no mark is none", "", false, "null",
             false, "false"},
            {"videos", "favorite", "every Photos asset is a favourite or not: no mark is none", "", false, "null",
             false, "false"},
            {"videos", "title", "a Photos video has one name, its title: a video's own name becomes it", "", false,
             "null"},
            {"versions", "title", "a Photos photo has one name, its title: a photo's own name becomes it", "", false,
             "null"},
            // Reported by the run for each undated photo and video (`expectUndatedReported`).
            {"masters", "captureDate", "an undated photo takes its file's date, as Photos dates it on an import", "",
             false, "null"},
            {"versions", "captureDate", "an undated photo takes its file's date, as Photos dates it on an import", "",
             false, "null"},
            {"videos", "captureDate", "an undated video takes its file's date, as Photos dates it on an import", "",
             false, "null"},
            {"albums", "", "the writer's albums of the conversion's quality", "album:Tremoline Import/", true},
            {"folders", "", "the writer's folder of the conversion's albums", "Tremoline Import", true},
        });
  } else {
    own = testing::joined(own, {
                                   // Only where the source has no name: a copy's own name arrives.
                                   {"versions", "name", "a Luminar image is named after its file", "", true},
                                   {"albums", "", "the writer's own collections", "album:Versions", true},
                                   {"albums", "", "the writer's own collections", "album:Approximate Conversion", true},
                                   {"albums", "", "the writer's own collections", "album:Conversion With Losses", true},
                                   // The catalog's turn of a file becomes the version's rotation.
                                   {"masters", "orientation", "Luminar turns a master as its file's orientation says"},
                                   {"versions", "orientation", "Luminar turns a master as its file's orientation says"},
                               });
  }
  return own;
}

// What a destination records its own way of one fixture's rows.
struct PairRecording {
  std::string source;
  /// A prefix of the destination's name, as for the known faults.
  std::string destination;
  AllowedLoss difference;
};

const std::vector<PairRecording>& pairRecordings() {
  static const std::vector<PairRecording> recordings{
      // A tree's version holds its sidecar's turn as its orientation; Capture One holds the image as
      // its file is and the same turn as the variant's rotation, which is compared on its own.
      {"WrittenFolderTree",
       "CaptureOne",
       {"versions", "orientation", "Capture One keeps the sidecar's turn as the variant's rotation"}},
      {"Photos",
       "Foldertree",
       {"masters", "", "a tree holds the JPEG of a raw+JPEG pair beside its raw, as a file of its own", "IMG_1003.jpeg",
        true}},
      {"Photos",
       "Foldertree",
       {"versions", "", "a tree holds the JPEG of a raw+JPEG pair beside its raw, as a file of its own",
        "IMG_1003.jpeg|", true}},
      {"Photos",
       "Foldertree",
       {"masters", "", "a tree holds the JPEG of a raw+JPEG pair beside its raw, as a file of its own", "IMG_1997.JPG",
        true}},
      {"Photos",
       "Foldertree",
       {"versions", "", "a tree holds the JPEG of a raw+JPEG pair beside its raw, as a file of its own",
        "IMG_1997.JPG|", true}},
      // The library lists its RAW+JPEG photo by its raw file alone; Lightroom keeps the JPEG beside
      // it as the file's sidecar, which its reader hands on as the pair's second master.
      {"Photos",
       "LightroomClassic",
       {"masters", "", "Lightroom keeps the JPEG of the raw+JPEG pair as its raw file's sidecar", "IMG_1003.jpeg",
        true}},
      {"Photos",
       "LightroomClassic",
       {"masters", "", "Lightroom keeps the JPEG of the raw+JPEG pair as its raw file's sidecar", "IMG_1997.JPG",
        true}},
      {"Photos",
       "LightroomClassic",
       {"imports", "masters", "Lightroom keeps the JPEG of the raw+JPEG pair as its raw file's sidecar",
        "2023-07-15T05:46:40Z"}},
      // The library keeps its photo's turn on the asset alone; the destination keeps it as the
      // orientation of the image or its sidecar, which its reader gives the version.
      {"Photos",
       "LightroomClassic",
       {"versions", "orientation", "Lightroom keeps the turn on the image, which is its master",
        "IMG_1013.jpeg|master"}},
      {"Photos",
       "FoldertreeXMP",
       {"versions", "orientation", "a tree keeps the turn as its sidecar's orientation", "IMG_1013.jpeg|master"}},
      // Lightroom records a straightened photo's size as that of its automatic crop, the largest
      // rectangle of the photo's shape inside the turned image.
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "width", "Lightroom gives a straightened photo the size of its automatic crop",
        "IMG_0002.CR3|master"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "height", "Lightroom gives a straightened photo the size of its automatic crop",
        "IMG_0002.CR3|master"}},
      {"WrittenPhotos",
       "LightroomClassic",
       {"versions", "height", "Lightroom gives a straightened photo the size of its automatic crop",
        "東京 夜.jpg|master"}},
      {"WrittenPhotos",
       "LightroomClassic",
       {"versions", "width", "Lightroom gives a straightened photo the size of its automatic crop",
        "東京 夜.jpg|master"}},
      {"IView",
       "Foldertree",
       {"keywords", "person", "a tree knows as people the keywords its photos name as shown, not their parents",
        "People"}},
      // The Animals keywords are those of IMG_0002.CR3 alone, whose file is not on this machine: a
      // tree copies nothing of it, and names keywords only in its photos' sidecars.
      {"CaptureOne",
       "Foldertree",
       {"keywords", "", "the one photo that carries them is offline: the tree holds nothing of it", "Animals"}},
  };
  return recordings;
}

std::vector<AllowedLoss> pairRecordingsOf(const std::string& source, const std::string& destination) {
  std::vector<AllowedLoss> out;
  for (const auto& recording : pairRecordings())
    if (recording.source == source && destination.rfind(recording.destination, 0) == 0)
      out.push_back(recording.difference);
  return out;
}

// What the Photos fixture's Live Photo and outside edit must become in every destination: the
// motion arrives as a video named after its still and beside it where the destination keeps
// videos, and is named by the run where it does not; the edit made in another application
// arrives as its rendered picture, a photo of its own named after the original, and the run says
// that its settings were not carried and how it arrives.
void expectPhotosLivePhotoAndOutsideEdit(const Written& written, const std::string& log) {
  const auto fileOf = [](const std::optional<std::string>& path) {
    return path ? fs::path(*path).filename().string() : std::string();
  };
  std::optional<fs::path> still, motion;
  if (auto* masters = capability<HasMasters>(written.reader))
    for (const auto& master : masters->masters(nullptr))
      if (const auto path = master->masterPath(); path && fileOf(path).rfind("IMG_1012.", 0) == 0) still = *path;
  if (auto* videos = capability<HasVideos>(written.reader))
    for (const auto& video : videos->videos(nullptr))
      if (video->originalFileName() == "IMG_1012.mov" || fileOf(video->masterPath()) == "IMG_1012.mov")
        motion = video->masterPath() ? fs::path(*video->masterPath()) : fs::path("IMG_1012.mov");
  if (motion) {
    ASSERT_TRUE(still) << "the Live Photo's motion arrived without its still";
    if (motion->has_parent_path()) {
      EXPECT_EQ(motion->parent_path(), still->parent_path()) << "the motion lies apart from its still";
    }
  } else {
    EXPECT_NE(log.find("IMG_1012.mov"), std::string::npos) << "the run does not name the lost motion\n" << log;
  }
  // The rendering is told by its name: the copy's, or the name it was imported under.
  std::size_t renderings = 0;
  if (auto* masters = capability<HasMasters>(written.reader))
    for (const auto& master : masters->masters(nullptr)) {
      const auto named = [](const std::optional<std::string>& name) {
        return name && name->rfind("IMG_1014 (edited)", 0) == 0;
      };
      if (named(fileOf(master->masterPath())) || named(master->originalFileName())) ++renderings;
    }
  EXPECT_EQ(renderings, 1u) << "the rendering of the outside edit did not arrive once as a photo of its own";
  // The edited clip's rendered movie arrives as a video of its own where videos do, and is named
  // by the run where they do not.
  std::size_t movies = 0;
  if (auto* videos = capability<HasVideos>(written.reader))
    for (const auto& video : videos->videos(nullptr)) {
      const auto named = [](const std::optional<std::string>& name) {
        return name && name->rfind("IMG_1007 (edited)", 0) == 0;
      };
      if (named(fileOf(video->masterPath())) || named(video->originalFileName())) ++movies;
    }
  if (movies == 0) {
    EXPECT_NE(log.find("IMG_1007 (edited).mov"), std::string::npos) << "the run does not name the lost movie\n" << log;
  } else {
    EXPECT_EQ(movies, 1u) << "the rendered movie of the edited clip arrived more than once";
  }
  bool editNamed = false;
  for (const auto& row : tremoline::tests::csvRows(log))
    for (const auto& cell : row)
      editNamed =
          editNamed ||
          (cell.find("com.pixelmatorteam.pixelmator.x is carried as its rendered picture") != std::string::npos &&
           std::any_of(row.begin(), row.end(),
                       [](const std::string& other) { return other.find("IMG_1014.jpeg") != std::string::npos; }));
  EXPECT_TRUE(editNamed) << "the run does not name the outside edit of IMG_1014.jpeg with its reason\n" << log;
}

// The Photos fixture keeps "wedding.jpg" and the pair "IMG_1997.cr2" + "IMG_1997.JPG" under their
// assets' uuids ("<uuid>.jpeg"): every copy keeps the name it was imported under, without the
// library's extension after it, and the JPEG of the pair lies beside its raw file where the
// destination keeps it as a file (Luminar takes the raw file alone).
void expectImportedNamesKept(const fs::path& out, const Destination& destination) {
  std::map<std::string, std::vector<fs::path>> folders;
  for (auto it = fs::recursive_directory_iterator(out); it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file()) folders[it->path().filename().string()].push_back(it->path().parent_path());
  for (const auto& [name, places] : folders)
    for (const std::string imported : {"wedding.jpg.", "IMG_1997.JPG.", "IMG_1997.cr2."})
      if (name.rfind(imported, 0) == 0 && name != imported + "xmp")
        ADD_FAILURE() << "a copy is named " << std::quoted(name) << ", not by the name it was imported under";
  EXPECT_EQ(folders["wedding.jpg"].size(), 1u) << "\"wedding.jpg\" is not copied under its own name";
  ASSERT_EQ(folders["IMG_1997.cr2"].size(), 1u) << "the pair's raw file is not copied under its own name";
  if (isLuminar(destination.kind)) return;
  ASSERT_EQ(folders["IMG_1997.JPG"].size(), 1u) << "the pair's JPEG is not copied under its own name";
  EXPECT_EQ(folders["IMG_1997.JPG"].front(), folders["IMG_1997.cr2"].front()) << "the pair's files lie apart";
}

// ---- how a Capture One catalog pairs with its source ---------------------------------------------

bool isPathKey(const std::string& part) {
  return !part.empty() && (part[0] == '/' || (part.size() > 2 && part[1] == ':' && part[2] == '/'));
}

std::vector<std::string> keyParts(const std::string& key) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= key.size()) {
    auto end = key.find(',', start);
    if (end == std::string::npos) end = key.size();
    parts.push_back(key.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

const char* const kAllAlbums = "All Albums";
const char* const kAllProjects = "All Projects";
const char* const kContentSuffix = " (Content)";

// A Capture One catalog refers to its files where they are, so two files of one name pair by their
// folders too; the writer's "All Albums" and "All Projects" folders, made for a source with roots of
// its own (`rootSets`), stand for those roots (which its listing does not hold), a project's own
// photos are an album in it, and Capture One names a variant by its title, so a copy (of a photo or a
// video) pairs by its title.
testing::MatchKeyRewrite captureOnePairing(const CatalogListing& listing, testing::MatchKeyRewrite base, bool written,
                                           bool rootSets) {
  std::map<std::string, std::set<std::string>> pathsOfName;
  for (const auto& [section, keys] : listing.matchKeys)
    for (const auto& [identifier, key] : keys)
      for (const auto& part : keyParts(key)) {
        const auto path = part.substr(0, part.find('|'));
        if (isPathKey(path)) pathsOfName[base(section, path)].insert(path);
      }
  std::map<std::string, std::string> titledCopies;
  for (const char* section : {"versions", "videos"})
    if (const auto* copies = listing.section(section))
      for (const auto& row : copies->rows) {
        const auto* title = row.field("title");
        const auto bar = row.matchKey.find("|copy:");
        if (!title || bar == std::string::npos || !std::holds_alternative<std::string>(title->value)) continue;
        titledCopies[row.matchKey] = row.matchKey.substr(0, bar) + "|copy:" + std::get<std::string>(title->value);
      }
  return [=](const std::string& section, const std::string& key) {
    std::string out;
    const auto parts = keyParts(key);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      std::string part = parts[i];
      if (const auto copy = titledCopies.find(part); copy != titledCopies.end()) part = copy->second;
      const auto path = part.substr(0, part.find('|'));
      auto rewritten = base(section, part);
      if (isPathKey(path)) {
        const auto found = pathsOfName.find(base(section, path));
        if (found != pathsOfName.end() && found->second.size() > 1)
          rewritten = fs::path(path).parent_path().filename().string() + "/" + rewritten;
      }
      if (written) {
        const bool album = rewritten.rfind("album:", 0) == 0;
        std::string path = album ? rewritten.substr(6) : rewritten;
        for (const std::string root : {kAllAlbums, kAllProjects}) {
          if (!rootSets) break;
          if (path == root && !album && section == "folders") path = "(not listed)";
          if (path.rfind(root + "/", 0) == 0) path = path.substr(root.size() + 1);
        }
        // "Trips/Ísland 2013/Ísland 2013 (Content)" is the project's own album.
        const auto slash = path.rfind('/');
        if (album && slash != std::string::npos && path.size() > std::string(kContentSuffix).size() &&
            path.compare(path.size() - std::string(kContentSuffix).size(), std::string::npos, kContentSuffix) == 0 &&
            path.substr(slash + 1, path.size() - slash - 1 - std::string(kContentSuffix).size()) ==
                fs::path(path.substr(0, slash)).filename().string()) {
          rewritten = "content:" + path.substr(0, slash);
        } else {
          rewritten = album ? "album:" + path : path;
        }
      }
      out += (i == 0 ? "" : ",") + rewritten;
    }
    return out;
  };
}

// The keywords the Capture One writer adds of its own (flags, the conversion's quality, people, presets
// and previews), which the capability table and the writer's own rows account for: out of the photos'
// keyword lists, so that a keyword of the source that does not arrive shows.
const std::vector<std::string>& captureOneWriterKeywords() {
  static const std::vector<std::string> prefixes{"Picked (in ",  "Rejected (in ",      "Conversion from ",
                                                 "Faces (from ", "With a preset (in ", "Migrated Preview",
                                                 "Has Preview",  "Missing Preview"};
  return prefixes;
}

void removeCaptureOneWriterKeywords(CatalogListing& listing) {
  for (auto& section : listing.sections) {
    if (section.name != "versions" && section.name != "videos") continue;
    for (auto& row : section.rows)
      for (auto& field : row.fields) {
        auto* list = field.name == "keywords" ? std::get_if<std::vector<std::string>>(&field.value) : nullptr;
        if (!list) continue;
        std::erase_if(*list, [](const std::string& keyword) {
          const auto& prefixes = captureOneWriterKeywords();
          return std::any_of(prefixes.begin(), prefixes.end(),
                             [&](const std::string& prefix) { return keyword.rfind(prefix, 0) == 0; });
        });
      }
  }
}

// A reader that hands on one container as an album and as a folder at once (a folder tree's folder,
// a takeout's album, an iView set) gets one Capture One album of it where no folder or album lies
// below it: its folder face pairs as "dual:".
void markDualContainers(CatalogListing& listing) {
  std::set<std::string> albums, parents;
  if (const auto* section = listing.section("albums"))
    for (const auto& row : section->rows) albums.insert(row.key);
  for (const auto& section : listing.sections)
    if (section.name == "albums" || section.name == "folders")
      for (const auto& row : section.rows)
        if (const auto* parent = row.field("parent"))
          if (const auto* text = std::get_if<std::string>(&parent->value)) parents.insert(*text);
  for (auto& section : listing.sections) {
    if (section.name != "folders") continue;
    for (auto& row : section.rows)
      if (albums.count(row.key) && !parents.count(row.key)) row.matchKey = "dual:" + row.matchKey;
  }
}

// A project whose own photos Capture One holds is a collection with an album "<name> (Content)" of
// them inside: the source's listing says so, with the photos as the album's members.
void projectContentsAsCaptureOneAlbums(CatalogListing& listing, const CatalogHelperPtr& reader) {
  auto* projects = capability<HasProjects>(reader);
  const auto* folders = listing.section("folders");
  if (!projects || !folders) return;
  std::vector<ListingRow> contents;
  for (const auto& row : folders->rows) {
    if (textOf(row, "kind") != "project") continue;
    const auto content = projects->syntheticAlbum(row.key);
    if (!content || content->versionsUuids().empty()) continue;
    ListingRow album;
    album.key = row.key + "|content";
    album.matchKey = "content:" + row.matchKey;
    album.fields = {{"uuid", album.key, {}},
                    {"kind", std::string("album"), {}},
                    {"name", textOf(row, "name").value_or("") + kContentSuffix, {}},
                    {"parent", row.key, "folders"},
                    {"members", content->orderedVersionsUuids(), "versions,videos,videoVersions", false},
                    {"query", ListingValue{}, {}}};
    listing.matchKeys["albums"][album.key] = album.matchKey;
    contents.push_back(std::move(album));
  }
  for (auto& section : listing.sections)
    if (section.name == "albums") {
      section.rows.insert(section.rows.end(), contents.begin(), contents.end());
      return;
    }
  if (!contents.empty()) listing.sections.push_back(ListingSection{"albums", contents});
}

// What a listing of the source says the way Capture One holds it: its one luminance noise reduction
// reads back as the neutral radius, and the writer gives it a source's amount where the source has
// no radius (an amount beside a radius is lost, and shows).
void asCaptureOneHoldsIt(CatalogListing& listing) {
  for (auto& section : listing.sections) {
    if (section.name != "versions") continue;
    for (auto& row : section.rows) {
      auto* amount = mutableField(row, "details.noiseReduction");
      const auto* value = amount ? std::get_if<double>(&amount->value) : nullptr;
      if (!value || *value == 0) continue;
      auto* radius = mutableField(row, "details.noiseReductionRadius");
      const auto* given = radius ? std::get_if<double>(&radius->value) : nullptr;
      if (given && *given != 0) continue;
      const double luminance = std::clamp(*value, 0.0, 100.0);
      amount->value = std::monostate{};
      if (radius) {
        radius->value = luminance;
      } else {
        row.fields.push_back({"details.noiseReductionRadius", luminance, {}});
      }
    }
  }
}

// A mix of eight channels whose orange and purple stand still is the mix of six channels of the
// same values (Capture One's and Luminar's mixes have six): written so.
std::string sixChannelsWhereTheyDo(const std::string& mix) {
  if (mix.rfind("Type:ROYGABPM ", 0) != 0) return mix;
  std::map<char, std::string> channels;
  std::istringstream words(mix.substr(14));
  for (std::string word; words >> word;)
    if (word.size() > 2 && word[1] == '=') channels[word[0]] = word.substr(2);
  const auto still = [&](char channel) {
    const auto found = channels.find(channel);
    return found != channels.end() && std::all_of(found->second.begin(), found->second.end(),
                                                  [](char ch) { return ch == '0' || ch == '.' || ch == '-'; });
  };
  if (channels.size() != 8 || !still('O') || !still('P')) return mix;
  std::string out = "Type:COBWCSM";
  for (const char channel : {'R', 'G', 'B', 'C', 'M', 'Y'}) out += std::string(" ") + channel + "=" + channels[channel];
  return out;
}

// A colour mix names the application whose reader made it (Capture One's, Lightroom's): an HSL or
// black-and-white mix compares by its type and values, a black-and-white mix as six channels where it can.
void mixesByValues(CatalogListing& listing) {
  for (auto& section : listing.sections) {
    if (section.name != "versions") continue;
    for (auto& row : section.rows)
      for (auto& field : row.fields) {
        const bool bw = field.name == "blackAndWhite.mix";
        auto* text = bw || field.name.rfind("hsl.", 0) == 0 ? std::get_if<std::string>(&field.value) : nullptr;
        if (!text) continue;
        // The application that wrote it may have a blank in its name ("Source:Capture One").
        if (text->rfind("Source:", 0) == 0) {
          if (const auto type = text->find(" Type:"); type != std::string::npos) {
            text->erase(0, type + 1);
          } else if (bw) {
            text->erase(0, std::min(text->size(), text->find(' ') + 1));
          }
        }
        if (bw) *text = sixChannelsWhereTheyDo(*text);
      }
  }
}

// Photos' black and white has no channels: a mix arrives as Photos' own, of a strength taken from
// the mix's green.
std::vector<AllowedLoss> photosStrengthsOfMixes(const CatalogListing& expected) {
  std::vector<AllowedLoss> own;
  if (const auto* versions = expected.section("versions"))
    for (const auto& row : versions->rows)
      if (const auto mix = testing::textOf(row, "blackAndWhite.mix"); mix && *mix != "untouched channels")
        own.push_back({"versions", "blackAndWhite.strength",
                       "Photos makes a channel mix its own black and white, of a strength from the mix's green",
                       "=" + row.matchKey, true});
  return own;
}

// Apple Photos keywords are flat: a keyword deeper in the source's hierarchy arrives under its
// own name at the top, which the written library adds as a keyword of its own.
std::vector<AllowedLoss> photosFlattenedKeywords(const CatalogListing& expected, const CatalogListing& actual) {
  std::vector<AllowedLoss> own;
  const auto* sourceKeywords = expected.section("keywords");
  const auto* writtenKeywords = actual.section("keywords");
  if (!sourceKeywords || !writtenKeywords) return own;
  std::set<std::string> names;
  for (const auto& row : sourceKeywords->rows)
    if (const auto bar = row.matchKey.rfind('|'); bar != std::string::npos) names.insert(row.matchKey.substr(bar + 1));
  for (const auto& row : writtenKeywords->rows)
    if (names.count(row.matchKey))
      own.push_back(
          {"keywords", "", "Apple Photos keywords are flat: each keeps its own name", "=" + row.matchKey, true});
  return own;
}

// The raw masters of a listing by their file names without extension.
std::map<std::string, std::string> rawMastersByStem(const CatalogListing& listing) {
  std::map<std::string, std::string> raws;
  if (const auto* masters = listing.section("masters"))
    for (const auto& row : masters->rows) {
      const auto* raw = row.field("raw");
      if (raw && std::holds_alternative<bool>(raw->value) && std::get<bool>(raw->value))
        raws[fs::path(row.matchKey).replace_extension().string()] = row.matchKey;
    }
  return raws;
}

// The JPEG of a source's RAW+JPEG pair that has no version of its own (the photo is its raw file's)
// is a photo of its own in a destination that shows every file: it arrives with a version of its own.
std::vector<AllowedLoss> versionlessPairFiles(const CatalogListing& expected, const CatalogListing& actual,
                                              const char* reason) {
  std::vector<AllowedLoss> own;
  const auto* sourceMasters = expected.section("masters");
  const auto* writtenVersions = actual.section("versions");
  if (!sourceMasters || !writtenVersions) return own;
  const auto raws = rawMastersByStem(expected);
  std::set<std::string> withVersions;
  if (const auto* versions = expected.section("versions"))
    for (const auto& row : versions->rows) withVersions.insert(row.matchKey.substr(0, row.matchKey.find('|')));
  for (const auto& row : sourceMasters->rows) {
    const auto raw = raws.find(fs::path(row.matchKey).replace_extension().string());
    if (raw == raws.end() || raw->second == row.matchKey || withVersions.count(row.matchKey)) continue;
    own.push_back({"versions", "", reason, row.matchKey + "|", true});
  }
  return own;
}

// The second file of a source's RAW+JPEG pair (kept by the source as part of one photo) is an image
// of its own in Capture One, showing the photo's version, stacked with its raw file.
std::vector<AllowedLoss> captureOnePairFiles(const CatalogListing& expected, const CatalogListing& actual) {
  std::vector<AllowedLoss> own;
  const auto* sourceMasters = expected.section("masters");
  const auto* writtenMasters = actual.section("masters");
  if (!sourceMasters || !writtenMasters) return own;
  std::map<std::string, std::string> rawByStem;
  std::set<std::string> known;
  for (const auto& row : sourceMasters->rows) {
    known.insert(row.matchKey);
    const auto* raw = row.field("raw");
    if (raw && std::holds_alternative<bool>(raw->value) && std::get<bool>(raw->value))
      rawByStem[fs::path(row.matchKey).replace_extension().string()] = row.matchKey;
  }
  const char* reason = "the second file of a RAW+JPEG pair is an image of its own, stacked with its raw file";
  for (const auto& row : writtenMasters->rows) {
    const auto raw = rawByStem.find(fs::path(row.matchKey).replace_extension().string());
    if (raw == rawByStem.end() || raw->second == row.matchKey) continue;
    // A pair the source holds as two masters of its own is stacked all the same.
    if (known.count(row.matchKey)) {
      own.push_back({"stacks", "", reason, raw->second + "|master," + row.matchKey + "|", true});
      continue;
    }
    own.push_back({"masters", "", reason, row.matchKey, true});
    own.push_back({"versions", "", reason, row.matchKey + "|", true});
    own.push_back({"stacks", "", reason, raw->second + "|master," + row.matchKey + "|", true});
    own.push_back({"imports", "masters", reason});
  }
  return testing::joined(own, versionlessPairFiles(expected, actual, reason));
}

// The keys the destination gives the source's rows where it makes them its own: in Photos a virtual
// copy is a photo of its own, its file named after the copy ("IMG_1 (Black and white).jpg"); a video's
// copy it does not write.
testing::MatchKeyRewrite writtenKeys(const Destination& destination) {
  if (destination.kind.rawValue() != CatalogType::newApplePhotos().rawValue())
    return [](const std::string&, const std::string& key) { return key; };
  return [](const std::string& section, const std::string& key) {
    const auto copy = key.find("|copy:");
    if (copy == std::string::npos || section == "videos") return key;
    const fs::path file(key.substr(0, copy));
    return file.stem().string() + " (" + key.substr(copy + 6) + ")" + file.extension().string() + "|master";
  };
}


ListingField* mutableField(ListingRow& row, std::string_view name) {
  for (auto& field : row.fields)
    if (field.name == name) return &field;
  return nullptr;
}

// A version's name that is its file's, with or without extension, its title or the placeholder of
// none, or no name at all, is no name of its own: a destination that names a photo by its file
// (Lightroom, a tree) or by its title (Capture One) keeps it so, and it reads back as the file's or
// the title. A name of its own is not excused here: it arrives, or the table's loss reports it.
std::vector<AllowedLoss> namesNotOfTheirOwn(const CatalogListing& expected, const std::string& reason) {
  std::vector<AllowedLoss> own;
  std::map<std::string, std::string> files;
  if (const auto* masters = expected.section("masters"))
    for (const auto& row : masters->rows)
      if (const auto name = textOf(row, "name")) files[row.key] = *name;
  const auto* versions = expected.section("versions");
  if (!versions) return own;
  for (const auto& row : versions->rows) {
    const auto name = textOf(row, "name");
    const auto master = textOf(row, "master");
    const auto file = master && files.count(*master) ? files.at(*master) : std::string();
    if (!name || name->empty() || isUntitledVersionName(*name) || *name == file ||
        *name == fs::path(file).stem().string() || textOf(row, "title") == *name)
      own.push_back({"versions", "name", reason, "=" + row.matchKey});
  }
  return own;
}

// The videos whose name is their file's, with or without extension, or their title: a destination
// that names a video by its file loses nothing of them. `titleTakesTheName`: nor of a video without
// a title, whose name becomes its title.
std::vector<AllowedLoss> videosNamedByFileOrTitle(const CatalogListing& expected, const std::string& reason,
                                                  bool titleTakesTheName = false) {
  std::vector<AllowedLoss> own;
  const auto* videos = expected.section("videos");
  if (!videos) return own;
  for (const auto& row : videos->rows) {
    const auto name = textOf(row, "name");
    std::vector<fs::path> files{fs::path(row.matchKey.substr(0, row.matchKey.find('|')))};
    if (const auto path = textOf(row, "path")) files.emplace_back(*path);
    const bool byFile = name && std::any_of(files.begin(), files.end(), [&](const fs::path& file) {
                          return *name == file.filename().string() || *name == file.stem().string();
                        });
    const auto title = textOf(row, "title");
    if (!name || name->empty() || isUntitledVersionName(*name) || byFile || title == *name ||
        (titleTakesTheName && (!title || title->empty())))
      own.push_back({"videos", "name", reason, "=" + row.matchKey});
  }
  return own;
}

// The people the written catalog keeps as person keywords of the same name, as Lightroom keeps them.
std::vector<AllowedLoss> peopleAsPersonKeywords(const CatalogListing& expected, const CatalogListing& actual) {
  std::set<std::string> personKeywords;
  if (const auto* keywords = actual.section("keywords"))
    for (const auto& row : keywords->rows) {
      const auto* person = row.field("person");
      if (person && person->value == ListingValue(true)) personKeywords.insert(afterLast(row.matchKey, '|'));
    }
  std::vector<AllowedLoss> own;
  if (const auto* people = expected.section("people"))
    for (const auto& row : people->rows)
      if (personKeywords.count(row.matchKey))
        own.push_back({"people", "", "Lightroom keeps a person as a person keyword", "=" + row.matchKey});
  return own;
}

// Photos shows a straightened photo without a crop of its own at the straightening's automatic
// crop: the largest rectangle of its shape, in whole pixels, inside the turned picture. Its asset
// row records that size.
void straightenedAsPhotosShowsIt(ListingRow& row) {
  const auto number = [](const ListingField* field) -> std::optional<double> {
    if (!field) return std::nullopt;
    if (const auto* d = std::get_if<double>(&field->value)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&field->value)) return static_cast<double>(*i);
    return std::nullopt;
  };
  const auto* enabled = row.field("straighten.enabled");
  const auto angle = number(row.field("straighten.angle"));
  auto* width = mutableField(row, "width");
  auto* height = mutableField(row, "height");
  if (!enabled || enabled->value != ListingValue(true) || !angle || *angle == 0 || row.field("crop.width") ||
      !number(width) || !number(height))
    return;
  const double w = *number(width), h = *number(height);
  const double theta = std::abs(*angle) * std::numbers::pi / 180, c = std::cos(theta), s = std::sin(theta);
  const double k = std::min(w / (w * c + h * s), h / (w * s + h * c));
  width->value = std::floor(k * w + 1e-9);
  height->value = std::floor(k * h + 1e-9);
}

// Photos keeps one name of a photo, its title: a version reads back named by its title, "Untitled"
// without one. The writer titles a photo named by hand that has no title by that name; a name that is
// only its file's, and a copy's (its file is named after it), arrive as the file's name. A name by
// hand beside another title is left as it is: it shows as lost, a loss the run reports.
void namedAsPhotosNamesIt(ListingRow& row, const std::map<std::string, std::vector<std::string>>& masterFiles) {
  auto* name = mutableField(row, "name");
  if (!name) return;
  const auto nonEmpty = [&](const char* field) -> std::optional<std::string> {
    auto text = textOf(row, field);
    return text && !text->empty() ? text : std::nullopt;
  };
  const auto title = nonEmpty("title");
  auto own = nonEmpty("name");
  const auto* isMaster = row.field("isMaster");
  if (!isMaster || isMaster->value != ListingValue(true) || (own && isUntitledVersionName(*own))) own.reset();
  if (const auto master = textOf(row, "master"); own && master && masterFiles.count(*master))
    for (const auto& file : masterFiles.at(*master))
      if (*own == file || *own == fs::path(file).stem().string()) own.reset();
  if (own && title && *own != *title) return;
  name->value = title ? *title : own ? *own : std::string("Untitled");
}

// What a listing of the source says the way Photos holds it: a file already developed (a JPEG) has
// no temperature of its own, so Photos keeps its white balance as a shift, which reads back as the
// offset of the same kelvin ((kelvin - 5000) / 100); and a straightened photo is the size Photos
// shows it at.
CatalogListing asPhotosHoldsIt(const Destination& destination, CatalogListing listing) {
  if (destination.kind.rawValue() != CatalogType::newApplePhotos().rawValue()) return listing;
  std::set<std::string> rawMasters;
  // A master's file names: its own and the one it was imported under.
  std::map<std::string, std::vector<std::string>> masterFiles;
  for (const auto& section : listing.sections)
    if (section.name == "masters")
      for (const auto& row : section.rows) {
        if (const auto* raw = row.field("raw"); raw && raw->value == ListingValue(true)) rawMasters.insert(row.key);
        masterFiles[row.key].push_back(row.matchKey);
        if (const auto file = textOf(row, "name")) masterFiles[row.key].push_back(*file);
      }
  for (auto& section : listing.sections) {
    if (section.name != "versions") continue;
    for (auto& row : section.rows) {
      straightenedAsPhotosShowsIt(row);
      namedAsPhotosNamesIt(row, masterFiles);
      const auto* master = row.field("master");
      const auto* key = master ? std::get_if<std::string>(&master->value) : nullptr;
      if (!key || rawMasters.count(*key)) continue;
      ListingField* model = nullptr;
      ListingField* temperature = nullptr;
      for (auto& field : row.fields) {
        if (field.name == "whiteBalance.model") model = &field;
        if (field.name == "whiteBalance.temperature") temperature = &field;
      }
      const auto* kelvin = temperature ? std::get_if<double>(&temperature->value) : nullptr;
      if (!model || model->value != ListingValue(std::int64_t{0}) || !kelvin) continue;
      model->value = std::int64_t{3};
      temperature->value = (*kelvin - 5000) / 100;
    }
  }
  return listing;
}

// What a listing of the source says the way Lightroom holds it: its tint is a whole number, of an
// offset as it is and of a kelvin on its own scale of ±150 (the neutral one runs to ±100). A tint
// written truncated differs from this by a step. A cropped version is the size of its crop, turned
// as the version is (Lightroom records the cropped size), where some readers give it its master's.
// A white as shot with no values is no white balance edit. A flip is part of Lightroom's orientation
// code: an upright picture mirrored, then turned, is the mirrored EXIF orientation (7, the mirror
// turned 90 degrees), read back as the same turn and mirror.
CatalogListing asLightroomHoldsIt(const Destination& destination, CatalogListing listing) {
  if (destination.kind.rawValue() != CatalogType::lightroom().rawValue()) return listing;
  // By the turn (0, 90, 180, 270): the EXIF orientation of a picture mirrored horizontally, then turned.
  static const std::map<std::int64_t, std::int64_t> mirroredThenTurned{{0, 2}, {90, 7}, {180, 4}, {270, 5}};
  for (auto& section : listing.sections) {
    if (section.name != "versions") continue;
    for (auto& row : section.rows) {
      const auto setting = textOf(row, "whiteBalance.setting");
      const auto unset = [&](const char* name) {
        const auto* field = row.field(name);
        return !field || std::holds_alternative<std::monostate>(field->value) ||
               (name == std::string_view("whiteBalance.xyz") && field->value == ListingValue(std::string("1,1,1")));
      };
      const auto* balanced = row.field("whiteBalance.enabled");
      if (setting == "As Shot" && (!balanced || balanced->value != ListingValue(true)) &&
          unset("whiteBalance.temperature") && unset("whiteBalance.tint") && unset("whiteBalance.xyz"))
        std::erase_if(row.fields, [](const ListingField& f) { return f.name.rfind("whiteBalance.", 0) == 0; });
      const auto* orientation = row.field("orientation");
      const auto* rotation = row.field("rotation");
      const auto* turn = rotation ? std::get_if<std::int64_t>(&rotation->value) : nullptr;
      const auto mirrored = turn ? mirroredThenTurned.find(*turn) : mirroredThenTurned.end();
      if (textOf(row, "flip.type") == "horizontal" && row.field("flip.enabled") &&
          row.field("flip.enabled")->value == ListingValue(true) && orientation &&
          orientation->value == ListingValue(std::int64_t{1}) && mirrored != mirroredThenTurned.end()) {
        mutableField(row, "orientation")->value = mirrored->second;
      }
      const auto* model = row.field("whiteBalance.model");
      const bool offset = model && model->value == ListingValue(std::int64_t{3});
      for (auto& field : row.fields) {
        auto* tint = field.name == "whiteBalance.tint" ? std::get_if<double>(&field.value) : nullptr;
        if (!tint) continue;
        *tint = offset ? std::round(*tint) : std::round(*tint * 1.5) / 1.5;
      }
    }
  }
  return listing;
}


// A flip upside down before a turn is one across before the turn half a turn further, and both
// flips are that half turn alone: one way of writing each mirror and turn, whichever a reader gives.
void withFlipsAcross(CatalogListing& listing) {
  for (auto& section : listing.sections) {
    if (section.name != "versions") continue;
    for (auto& row : section.rows) {
      const auto type = textOf(row, "flip.type");
      auto* rotation = mutableField(row, "rotation");
      auto* turn = rotation ? std::get_if<std::int64_t>(&rotation->value) : nullptr;
      if (!turn || (type != "vertical" && type != "both")) continue;
      *turn = (*turn + 180) % 360;
      if (type == "vertical")
        mutableField(row, "flip.type")->value = std::string("horizontal");
      else
        std::erase_if(row.fields, [](const ListingField& f) { return f.name.rfind("flip.", 0) == 0; });
    }
  }
}

// A master whose file is offline cannot be copied, and the Photos writer takes only masters whose
// files it can read, a folder tree only files: the master, its versions and their places in albums
// and stacks are missing, and the run reports each as a missing file.
std::vector<AllowedLoss> offlineMastersLeftOut(const Destination& destination, const CatalogListing& expected,
                                               const std::string& log) {
  std::vector<AllowedLoss> out;
  const bool intoPhotos = destination.kind.rawValue() == CatalogType::newApplePhotos().rawValue();
  if (!intoPhotos && destination.kind.rawValue() != CatalogType::fileSystem().rawValue()) return out;
  const char* reason = intoPhotos ? "the master's file is offline: the Photos writer takes only files it can read"
                                  : "the master's file is offline: a folder tree holds copies of files only";
  const auto* masters = expected.section("masters");
  if (!masters) return out;
  std::set<std::string> versionKeys;
  for (const auto& row : masters->rows) {
    const auto* resolved = row.field("resolvedPath");
    if (!resolved || !std::holds_alternative<std::monostate>(resolved->value)) continue;
    const auto* name = row.field("name");
    const auto* text = name ? std::get_if<std::string>(&name->value) : nullptr;
    if (text) {
      EXPECT_NE(log.find("Missing file\tFile on disk\t" + *text), std::string::npos)
          << row.matchKey << " is left out unreported";
    }
    out.push_back({"masters", "", reason, "=" + row.matchKey});
    out.push_back({"stacks", "", reason, row.matchKey + "|"});
    // Its import session counts one master fewer.
    for (const auto& session : referencedKeys(expected, row, "importSession"))
      out.push_back({"imports", "masters", reason, "=" + session});
    if (const auto* versions = expected.section("versions"))
      for (const auto& version : versions->rows)
        if (version.matchKey.rfind(row.matchKey + "|", 0) == 0) {
          versionKeys.insert(version.key);
          out.push_back({"versions", "", reason, "=" + version.matchKey});
        }
  }
  if (const auto* albums = expected.section("albums"))
    for (const auto& album : albums->rows)
      if (const auto* members = album.field("members"))
        if (const auto* list = std::get_if<std::vector<std::string>>(&members->value))
          for (const auto& member : *list)
            if (versionKeys.count(member)) {
              out.push_back({"albums", "members", reason, album.matchKey});
              break;
            }
  return out;
}

// The failed tasks a pair's fixture makes, by the source, the start of the destination's name and
// the start of "task: failure", with the reason.
bool expectedFailedTask(const Pair& pair, const std::string& details) {
  struct Expected {
    const char* source;
    const char* destination;
    const char* details;
    const char* reason;
  };
  // Luminar catalogs no videos, and an image not converted is never created: an album holding
  // either is written without it, each member reported as the video or the photo it is.
  static constexpr const char* luminarAlbum =
      "an album member the Luminar catalog does not hold (a video, a photo not converted)";
  static const Expected expected[] = {
      {"Aperture", "Luminar", "Create luminar collection 'Beste Bilder': Some album content", luminarAlbum},
      {"Aperture", "Luminar", "Create luminar collection '\xE6\x9D\xB1\xE4\xBA\xAC': Some album content", luminarAlbum},
      {"CaptureOne", "Luminar", "Create luminar collection 'Best': Some album content", luminarAlbum},
      {"CaptureOne", "Luminar", "Create luminar collection '\xE4\xBA\xAC\xE9\x83\xBD': Some album content",
       luminarAlbum},
      {"IView", "Luminar", "Create luminar collection '2004': Some album content", luminarAlbum},
      {"Luminar4", "Luminar", "Create luminar collection 'Portugal': Some album content", luminarAlbum},
      {"Photos", "Luminar", "Create luminar collection 'Trip': Some album content", luminarAlbum},
      {"Takeout", "Luminar", "Create luminar collection 'Photos from 2020': Some album content", luminarAlbum},
      {"WrittenLightroom", "Luminar", "Create luminar collection 'Tremoline Import': Some album content", luminarAlbum},
      {"WrittenLightroom", "Luminar", "Create luminar collection 'Exact Conversion': Some album content", luminarAlbum},
      {"OlderPhotos", "LightroomClassic", "FileManagerCopyItemTask: FileSystem error [Failed to copy a file] for",
       "the photo written last has no file: the copy fails"},
  };
  return std::any_of(std::begin(expected), std::end(expected), [&](const Expected& e) {
    return pair.source->name == e.source && pair.destination.name.rfind(e.destination, 0) == 0 &&
           details.rfind(e.details, 0) == 0;
  });
}

// Photos dates an undated photo or video by its file, and the run says so for each: every date the
// allowance for it lets through is named by an information line of the log, as the report names a
// photo (its master's file, and a further version's own name) or a video (its file).
void expectUndatedReported(const Destination& destination, const std::vector<testing::ContentDifference>& differences,
                           const CatalogListing& expected, const std::string& log) {
  if (destination.kind.rawValue() != CatalogType::newApplePhotos().rawValue()) return;
  const auto datedByFile = platform::localized("ApplePhotos.Message.UndatedTakesFileDate");
  const std::vector<std::string> messages{datedByFile.substr(0, datedByFile.find("%@")),
                                          platform::localized("ApplePhotos.Message.UndatedWithoutDate")};
  std::vector<std::pair<std::string, std::string>> lines;  // catalog object, details
  std::istringstream rows(log);
  for (std::string line; std::getline(rows, line);) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    if (fields.size() >= 5) lines.emplace_back(fields[3], fields[4]);
  }
  const auto fileOf = [](const std::string& key) {
    auto file = key.substr(0, key.find('|'));
    if (const auto repeat = file.rfind(" #"); repeat != std::string::npos) file.erase(repeat);
    return file;
  };
  for (const auto& difference : differences) {
    if (difference.field != "captureDate" || difference.expected != "null") continue;
    std::string item;
    if (difference.section == "masters" || difference.section == "videos") {
      item = fileOf(difference.row);
    } else if (difference.section == "versions") {
      const ListingRow* row = nullptr;
      if (const auto* versions = expected.section("versions"))
        for (const auto& candidate : versions->rows)
          if (candidate.matchKey == difference.row) row = &candidate;
      const auto* isMaster = row ? row->field("isMaster") : nullptr;
      const auto master = row ? textOf(*row, "master") : std::nullopt;
      item = fileOf(difference.row);
      if (isMaster && isMaster->value == ListingValue(false) && master)
        item = expected.matchKey("masters", *master) + " (" + textOf(*row, "name").value_or("") + ")";
    } else {
      continue;
    }
    const bool said = std::any_of(lines.begin(), lines.end(), [&](const auto& line) {
      return line.first == item && std::any_of(messages.begin(), messages.end(), [&](const std::string& message) {
               return line.second.rfind(message, 0) == 0;
             });
    });
    EXPECT_TRUE(said) << "the run does not say that " << std::quoted(item) << " is dated by its file, shown by "
                      << difference.text() << "\n"
                      << log;
  }
}

// ---- how a Luminar catalog holds what it was given -----------------------------------------------

bool isLuminar(const CatalogType& kind) {
  const auto raw = kind.rawValue();
  return raw == CatalogType::luminar4().rawValue() || raw == CatalogType::luminarAI().rawValue() ||
         raw == CatalogType::luminarNeo().rawValue();
}

// A further version written into Luminar is an image of its own, with its own copy of the master
// file, in the writer's album "Versions": it is paired with the source's version by its file and
// its name (a nameless one is named after its file), and its file's copy is not a master of its own.
CatalogListing withLuminarCopiesPaired(CatalogListing written, const CatalogListing& source) {
  std::set<std::string> copies;
  if (const auto* albums = written.section("albums"))
    for (const auto& row : albums->rows)
      if (row.matchKey == "album:Versions")
        if (const auto* members = row.field("members"))
          if (const auto* list = std::get_if<std::vector<std::string>>(&members->value))
            copies.insert(list->begin(), list->end());
  std::set<std::string> sourceKeys;
  if (const auto* versions = source.section("versions"))
    for (const auto& row : versions->rows) sourceKeys.insert(row.matchKey);
  std::set<std::string> copiedMasters;
  for (auto& section : written.sections) {
    if (section.name != "versions") continue;
    for (auto& row : section.rows) {
      if (!copies.count(row.key)) continue;
      const auto master = textOf(row, "master");
      if (!master) continue;
      const auto file = written.matchKey("masters", *master);
      std::string key = file + "|copy:" + textOf(row, "name").value_or("");
      if (!sourceKeys.count(key) && sourceKeys.count(file + "|copy:")) key = file + "|copy:";
      // A Luminar source's images are all masters: its own album "Versions" names no copies.
      if (!sourceKeys.count(key)) continue;
      row.matchKey = key;
      written.matchKeys["versions"][row.key] = key;
      copiedMasters.insert(*master);
    }
  }
  for (auto& section : written.sections)
    if (section.name == "masters")
      std::erase_if(section.rows, [&](const ListingRow& row) { return copiedMasters.count(row.key) > 0; });
  return written;
}

// Capture One keeps a curve's points with three decimals: both listings' points are compared so.
void withCurvePointsOfThreeDecimals(CatalogListing& listing) {
  for (auto& section : listing.sections) {
    if (section.name != "versions") continue;
    for (auto& row : section.rows)
      for (auto& field : row.fields) {
        auto* text = field.name.rfind("curves.", 0) == 0 ? std::get_if<std::string>(&field.value) : nullptr;
        if (!text) continue;
        // "x,y x,y …": each number to three decimals, as a plain number.
        std::string rounded, number;
        const auto flush = [&] {
          if (number.empty()) return;
          std::ostringstream out;
          out << std::round(std::stod(number) * 1000) / 1000;
          rounded += out.str();
          number.clear();
        };
        for (const char ch : *text) {
          if (ch == ',' || ch == ' ') {
            flush();
            rounded += ch;
          } else {
            number += ch;
          }
        }
        flush();
        *text = rounded;
      }
  }
}

// What a Luminar catalog records its own way and means the same: a master's size as stored, an absent rating is 0
// stars, an empty caption none, an "As Shot" white balance without values no white balance edit, and one mark
// stands for the favourite and the pick.
void normalizeForLuminar(CatalogListing& listing) {
  for (auto& section : listing.sections) {
    if (section.name != "masters") continue;
    // A master's size as its file is stored: Luminar turns a file by the file's own orientation, the
    // source perhaps by its catalog's.
    for (auto& row : section.rows) {
      const auto* orientation = row.field("orientation");
      const auto* code = orientation ? std::get_if<std::int64_t>(&orientation->value) : nullptr;
      auto* width = mutableField(row, "width");
      auto* height = mutableField(row, "height");
      if (code && *code >= 5 && *code <= 8 && width && height) std::swap(width->value, height->value);
    }
  }
  std::map<std::string, std::pair<double, double>> stored;
  if (const auto* masters = listing.section("masters"))
    for (const auto& row : masters->rows) {
      const auto* width = row.field("width");
      const auto* height = row.field("height");
      const auto number = [](const ListingField* field) -> double {
        if (!field) return 0;
        if (const auto* i = std::get_if<std::int64_t>(&field->value)) return static_cast<double>(*i);
        if (const auto* d = std::get_if<double>(&field->value)) return *d;
        return 0;
      };
      stored[row.key] = {number(width), number(height)};
    }
  for (auto& section : listing.sections) {
    if (section.name != "versions") continue;
    for (auto& row : section.rows) {
      // Luminar keeps a crop in whole pixels of the file: a crop kept in fractions of the image (a
      // sidecar's) is placed as a catalog places the same edges, and any crop lands on whole pixels.
      auto* x = mutableField(row, "crop.x");
      auto* y = mutableField(row, "crop.y");
      auto* w = mutableField(row, "crop.width");
      auto* h = mutableField(row, "crop.height");
      const auto real = [](const ListingField* field) {
        if (const auto* d = std::get_if<double>(&field->value)) return *d;
        if (const auto* i = std::get_if<std::int64_t>(&field->value)) return static_cast<double>(*i);
        return 0.0;
      };
      if (x && y && w && h) {
        const auto master = textOf(row, "master");
        const auto size = master && stored.count(*master) ? stored[*master] : std::pair<double, double>{0, 0};
        if (real(w) <= 1 && real(h) <= 1 && size.first > 0 && size.second > 0) {
          const double left = real(x), right = real(x) + real(w), bottom = 1 - real(y), top = bottom - real(h);
          std::optional<double> angle;
          if (const auto* straighten = row.field("straighten.angle"))
            if (const auto* degrees = std::get_if<double>(&straighten->value); degrees && *degrees != 0)
              angle = *degrees * std::numbers::pi / 180;
          CropAdjustment crop;
          crop.applyCropEdges(angle, false, true, true, {size.first, size.second},
                              {std::round((right - left) * size.first), std::round((bottom - top) * size.second)}, left,
                              top, right, bottom);
          x->value = crop.origin.x;
          y->value = crop.origin.y;
          w->value = crop.newSize.width;
          h->value = crop.newSize.height;
        }
        for (auto* field : {x, y, w, h}) field->value = std::round(real(field));
      }
      // No rotation is none: the file is shown as stored.
      if (auto* rotation = mutableField(row, "rotation");
          rotation && std::holds_alternative<std::monostate>(rotation->value))
        rotation->value = std::int64_t{0};
      if (auto* rating = mutableField(row, "rating"); rating && std::holds_alternative<std::monostate>(rating->value))
        rating->value = std::int64_t{0};
      // No favourite mark is none.
      if (auto* favorite = mutableField(row, "favorite");
          favorite && std::holds_alternative<std::monostate>(favorite->value))
        favorite->value = false;
      if (auto* caption = mutableField(row, "caption"))
        if (const auto* text = std::get_if<std::string>(&caption->value); text && text->empty())
          caption->value = std::monostate{};
      // A curve that ends before white runs on flat to it, as Luminar writes it.
      for (auto& field : row.fields) {
        if (field.name.rfind("curves.", 0) != 0) continue;
        if (auto* text = std::get_if<std::string>(&field.value); text && !text->empty()) {
          const auto last = text->rfind(' ') == std::string::npos ? 0 : text->rfind(' ') + 1;
          const auto comma = text->find(',', last);
          if (comma != std::string::npos && text->substr(last, comma - last) != "1")
            *text += " 1," + text->substr(comma + 1);
        }
      }
      const auto setting = textOf(row, "whiteBalance.setting");
      const auto neutral = [&](const char* name) {
        const auto* field = row.field(name);
        if (!field) return true;
        if (const auto* i = std::get_if<std::int64_t>(&field->value)) return *i == 0;
        if (const auto* d = std::get_if<double>(&field->value)) return *d == 0;
        return std::holds_alternative<std::monostate>(field->value);
      };
      if (setting == "As Shot" && neutral("whiteBalance.temperature") && neutral("whiteBalance.tint"))
        std::erase_if(row.fields, [](const ListingField& f) { return f.name.rfind("whiteBalance.", 0) == 0; });
    }
  }
}

// The files the run reports missing in the source have no copy to hold: their rows are left out of
// the source's listing, and out of its albums.
void withoutReportedMissingFiles(CatalogListing& listing, const CatalogCreatorResult& result) {
  std::set<std::string> files;
  for (const auto& row : result.issueRows())
    if (row.subCategory.which == CatalogCreatorIssueSubCategory::Case::missingFile ||
        (row.subCategory.which == CatalogCreatorIssueSubCategory::Case::missingDataInDestination &&
         row.objectType == "File on disk"))
      files.insert(row.catalogObject);
  if (files.empty()) return;
  const auto missing = [&](const std::string& key) { return files.count(key.substr(0, key.find('|'))) > 0; };
  std::set<std::string> gone;
  for (auto& section : listing.sections) {
    if (section.name != "masters" && section.name != "versions") continue;
    for (const auto& row : section.rows)
      if (missing(row.matchKey)) gone.insert(row.key);
    std::erase_if(section.rows, [&](const ListingRow& row) { return missing(row.matchKey); });
  }
  for (auto& section : listing.sections) {
    if (section.name != "albums") continue;
    for (auto& row : section.rows)
      if (auto* members = mutableField(row, "members"))
        if (auto* list = std::get_if<std::vector<std::string>>(&members->value))
          std::erase_if(*list, [&](const std::string& id) { return gone.count(id) > 0; });
  }
}

// The videos of an album have no place in Luminar (the videos' loss says so): the album is
// compared by its photos.
void withoutVideoMembers(CatalogListing& listing) {
  std::set<std::string> versions;
  if (const auto* section = listing.section("versions"))
    for (const auto& row : section->rows) versions.insert(row.key);
  for (auto& section : listing.sections) {
    if (section.name != "albums") continue;
    for (auto& row : section.rows)
      if (auto* members = mutableField(row, "members"))
        if (auto* list = std::get_if<std::vector<std::string>>(&members->value))
          std::erase_if(*list, [&](const std::string& id) { return !versions.count(id); });
  }
}

// Rows of one match key in either listing (two files of one name in two folders; a copy Luminar
// holds as a second image of its file) are paired by their content: versions first, each with the
// row of the other listing it differs least from, then their masters as their versions are.
void withNamesakesPaired(CatalogListing& expected, CatalogListing& actual) {
  // A writer that puts the second file of a name into the same folder numbers it ("IMG1.jpg",
  // "IMG-1.jpg"): such a row is a candidate for the name it was made from.
  const auto unnumbered = [](const std::string& key) {
    const auto bar = key.find('|');
    std::string file = key.substr(0, bar);
    const auto dot = file.rfind('.');
    std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : file.substr(dot);
    std::size_t end = stem.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(stem[end - 1]))) --end;
    if (end == stem.size() || end == 0) return key;
    if (stem[end - 1] == '-') --end;
    return stem.substr(0, end) + extension + (bar == std::string::npos ? "" : key.substr(bar));
  };
  const auto section = [](CatalogListing& listing, const char* name) -> ListingSection* {
    for (auto& candidate : listing.sections)
      if (candidate.name == name) return &candidate;
    return nullptr;
  };
  // Expected master identifier -> the actual master its versions were paired with.
  std::map<std::string, std::string> masterOf;
  for (const char* name : {"versions", "masters"}) {
    auto* ours = section(expected, name);
    auto* theirs = section(actual, name);
    if (!ours || !theirs) continue;
    std::map<std::string, std::vector<ListingRow*>> mine, other;
    for (auto& row : ours->rows) mine[row.matchKey].push_back(&row);
    for (auto& row : theirs->rows) other[row.matchKey].push_back(&row);
    for (auto& row : theirs->rows) {
      if (mine.count(row.matchKey)) continue;
      const auto original = unnumbered(row.matchKey);
      if (original != row.matchKey && mine.count(original) && mine[original].size() > 1)
        other[original].push_back(&row);
    }
    const auto distance = [&](const ListingRow& a, const ListingRow& b) {
      if (std::string(name) == "masters") {
        const auto found = masterOf.find(a.key);
        if (found != masterOf.end()) return found->second == b.key ? std::size_t{0} : std::size_t{1000};
      }
      CatalogListing one, two;
      one.sections = {ListingSection{name, {a}}};
      two.sections = {ListingSection{name, {b}}};
      one.sections[0].rows[0].matchKey = two.sections[0].rows[0].matchKey = "x";
      std::erase_if(one.sections[0].rows[0].fields, [](const ListingField& f) { return f.name == "master"; });
      std::erase_if(two.sections[0].rows[0].fields, [](const ListingField& f) { return f.name == "master"; });
      return testing::listingDifferences(one, two).size();
    };
    for (auto& entry : mine) {
      // Named, not bound: the lambda below captures the key, which clang before 16 refuses for a binding.
      const auto& key = entry.first;
      auto& rows = entry.second;
      auto& candidates = other[key];
      if (rows.size() < 2 && candidates.size() < 2) continue;
      // Paired closest first, rows and candidates in the order of what they hold: the same pairs in
      // every run, whatever identifiers the catalogs made up.
      const auto byContent = [](const CatalogListing& listing, std::vector<ListingRow*>& list) {
        std::stable_sort(list.begin(), list.end(), [&](const ListingRow* a, const ListingRow* b) {
          return testing::contentOrder(listing, *a) < testing::contentOrder(listing, *b);
        });
      };
      byContent(expected, rows);
      byContent(actual, candidates);
      std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> closest;
      for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t i = 0; i < candidates.size(); ++i)
          closest.emplace_back(distance(*rows[r], *candidates[i]), r, i);
      std::sort(closest.begin(), closest.end());
      std::vector<bool> taken(candidates.size(), false);
      std::vector<std::optional<std::size_t>> partner(rows.size());
      for (const auto& [d, r, i] : closest) {
        if (partner[r] || taken[i]) continue;
        partner[r] = i;
        taken[i] = true;
      }
      int next = 1;
      const auto rename = [&](CatalogListing& listing, ListingRow& row, int n) {
        row.matchKey = key + (n == 1 ? "" : " #" + std::to_string(n));
        listing.matchKeys[name][row.key] = row.matchKey;
      };
      for (std::size_t r = 0; r < rows.size(); ++r) {
        auto* row = rows[r];
        const int n = next++;
        rename(expected, *row, n);
        if (partner[r]) {
          auto* candidate = candidates[*partner[r]];
          rename(actual, *candidate, n);
          if (std::string(name) == "versions") {
            const auto ourMaster = textOf(*row, "master");
            const auto theirMaster = textOf(*candidate, "master");
            if (ourMaster && theirMaster) masterOf[*ourMaster] = *theirMaster;
          }
        }
      }
      for (std::size_t i = 0; i < candidates.size(); ++i)
        if (!taken[i]) rename(actual, *candidates[i], next++);
    }
  }
}

// Luminar keeps an album's place only in another album: an album is paired by its own name, without
// its folders, and albums of one name on either side by their members (the writer's own quality
// albums share their names with those of a library an earlier conversion wrote).
void withAlbumsAtTheTop(CatalogListing& expected, CatalogListing& actual) {
  const auto base = [](const ListingRow& row) {
    return row.matchKey.substr(0, row.matchKey.find(':') + 1) + textOf(row, "name").value_or("");
  };
  std::map<std::string, int> count[2];
  CatalogListing* listings[2] = {&expected, &actual};
  for (int side = 0; side < 2; ++side)
    if (const auto* albums = listings[side]->section("albums"))
      for (const auto& row : albums->rows) ++count[side][base(row)];
  for (auto* listing : listings)
    for (auto& section : listing->sections) {
      if (section.name != "albums") continue;
      for (auto& row : section.rows) {
        std::string key = base(row);
        if (count[0][key] > 1 || count[1][key] > 1) {
          std::vector<std::string> members;
          if (const auto* field = row.field("members"))
            if (const auto* list = std::get_if<std::vector<std::string>>(&field->value))
              for (const auto& id : *list) members.push_back(listing->matchKey("versions", id));
          std::sort(members.begin(), members.end());
          key += " [";
          for (const auto& member : members) key += member + ";";
          key += "]";
        }
        row.matchKey = key;
        listing->matchKeys["albums"][row.key] = key;
      }
    }
}

// ---- known faults -------------------------------------------------------------------------------

// Faults being mended elsewhere, each shown on every run until it is gone. A source or destination
// name left empty stands for every one.
struct KnownFault {
  std::string source;
  std::string destination;
  AllowedLoss difference;
};

// Each entry is the first difference the matrix showed for its source, destination and field, as
// it read back; the faults are the readers' and writers' (being mended), not the destinations'.
// None is open now; a new fault goes here only while its mend is under way.
const std::vector<KnownFault>& knownFaults() {
  static const std::vector<KnownFault> faults{};
  return faults;
}

bool names(const KnownFault& fault, const Pair& pair) {
  if (!fault.source.empty() && fault.source != pair.source->name) return false;
  // A destination name is a prefix: "CaptureOne" stands for every generation.
  return pair.destination.name.rfind(fault.destination, 0) == 0;
}

// The entries of the pair's known faults, and each as the loss it allows, in one order.
std::vector<const KnownFault*> knownFaultEntriesOf(const Pair& pair) {
  std::vector<const KnownFault*> out;
  for (const auto& fault : knownFaults())
    if (names(fault, pair)) out.push_back(&fault);
  return out;
}

std::vector<AllowedLoss> knownFaultsOf(const Pair& pair) {
  std::vector<AllowedLoss> out;
  for (const auto* fault : knownFaultEntriesOf(pair)) {
    auto loss = fault->difference;
    loss.reason = "KNOWN FAULT: " + loss.reason;
    out.push_back(std::move(loss));
  }
  return out;
}

std::size_t pairsNamed(const KnownFault& fault) {
  const auto pairs = allPairs();
  return static_cast<std::size_t>(
      std::count_if(pairs.begin(), pairs.end(), [&](const Pair& pair) { return names(fault, pair); }));
}

std::string entryText(const KnownFault& fault) {
  std::ostringstream out;
  out << "{" << std::quoted(fault.source) << ", " << std::quoted(fault.destination) << ", {"
      << std::quoted(fault.difference.section) << ", " << std::quoted(fault.difference.field) << ", "
      << std::quoted(fault.difference.reason) << ", " << std::quoted(fault.difference.row) << "}}";
  return out.str();
}

// ---- the matrix ---------------------------------------------------------------------------------

class FidelityMatrix : public ::testing::TestWithParam<Pair> {
 protected:
  void TearDown() override {
    catalogVolumeService().setVolumeMap({});
    tests::forgetFullLuminarCatalog();
  }
};

const AllowedLoss* coveringLoss(const testing::ContentDifference& difference, const std::vector<AllowedLoss>& losses) {
  for (const auto& loss : losses) {
    const std::vector<testing::ContentDifference> one{difference};
    if (testing::unexpectedDifferences(one, {loss}).empty()) return &loss;
  }
  return nullptr;
}

// An excuse that names the difference's whole row, not a prefix, a suffix or a pattern of rows.
bool excusedByRow(const testing::ContentDifference& difference, const std::vector<AllowedLoss>& losses) {
  return std::any_of(losses.begin(), losses.end(), [&](const AllowedLoss& loss) {
    const bool wholeRow = loss.row == "=" + difference.row || (!loss.row.empty() && loss.row == difference.row);
    return wholeRow && coveringLoss(difference, {loss});
  });
}


// ---- the items the run's report names -----------------------------------------------------------

// A row of "conversion.log.csv": the catalog object it names and the loss text (its details).
struct LoggedIssue {
  std::string object;
  std::string details;
};

// The issue log as the run writes it into "conversion.log.csv".
std::vector<LoggedIssue> loggedIssues(const CatalogCreatorResult& result) {
  const auto csv = result.issueLogCSV(CatalogCreatorResult::issueLogCategories());
  const auto rows = tremoline::tests::csvRows(csv);
  std::vector<LoggedIssue> issues;
  // The header first: category, issue type, object type, catalog object, details, name, path.
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (rows[i].size() >= 5) issues.push_back({rows[i][3], rows[i][4]});
  return issues;
}

// A file's part of a match key as the report names the file: without the folder a pairing put
// before it and the " #2" or "#2" that tells files of one name apart.
std::string fileNamed(std::string file) {
  file = file.substr(file.rfind('/') + 1);
  const auto hash = file.rfind('#');
  if (hash != std::string::npos && hash + 1 < file.size() &&
      std::all_of(file.begin() + static_cast<std::ptrdiff_t>(hash) + 1, file.end(),
                  [](unsigned char ch) { return std::isdigit(ch) != 0; }))
    file.erase(hash > 0 && file[hash - 1] == ' ' ? hash - 1 : hash);
  return file;
}

std::string afterLast(const std::string& text, char separator) {
  const auto at = text.rfind(separator);
  return at == std::string::npos ? text : text.substr(at + 1);
}

// A version's key ("IMG_1.jpg|copy:Black and white") as the report names it ("IMG_1.jpg (Black and
// white)").
std::string versionNamed(const std::string& key) {
  const auto bar = key.find('|');
  const auto file = fileNamed(key.substr(0, bar));
  auto own = bar == std::string::npos ? std::string() : key.substr(bar + 1);
  if (own.rfind("copy:", 0) != 0 || own.size() <= 5) return file;
  own = fileNamed(own.substr(5));
  return own.empty() ? file : file + " (" + own + ")";
}


// The same of the row with the match key.
std::vector<std::string> referencedKeys(const CatalogListing& listing, const std::string& section,
                                        const std::string& row, const std::string& field) {
  if (const auto* rows = listing.section(section))
    for (const auto& candidate : rows->rows)
      if (candidate.matchKey == row) return referencedKeys(listing, candidate, field);
  return {};
}

// A listed text as it was before the listing quoted it ("\"Bob Müller\"").
std::string unquoted(const std::string& text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return text;
  std::string out;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == '\\' && i + 2 < text.size()) ++i;
    out += text[i];
  }
  return out;
}


// ---- what the listings show that is no loss ------------------------------------------------------



// A version without a crop or a straightening whose turn arrives is shown at its file's size: a
// size the source records beside it (a processed rendering's, a stand-in file's) is no crop lost.
std::vector<AllowedLoss> sizesOfUncroppedVersions(const CatalogListing& expected, const CatalogListing& actual) {
  std::vector<AllowedLoss> own;
  const auto* versions = expected.section("versions");
  if (!versions) return own;
  const auto sizeOf = [](const ListingRow& row) { return std::pair{valueOf(row, "width"), valueOf(row, "height")}; };
  for (const auto& row : versions->rows) {
    const auto* written = rowKeyed(actual, "versions", row.matchKey);
    if (!written || valueOf(row, "rotation") != valueOf(*written, "rotation")) continue;
    const bool reshaped = std::any_of(row.fields.begin(), row.fields.end(), [](const ListingField& field) {
      return (field.name.rfind("crop.", 0) == 0 || field.name.rfind("straighten.", 0) == 0) &&
             holdsAValue(listingValueText(field.value));
    });
    if (reshaped) continue;
    const ListingRow* master = nullptr;
    for (const auto& key : referencedKeys(actual, *written, "master"))
      if (!master) master = rowKeyed(actual, "masters", key);
    if (!master) master = rowKeyed(actual, "masters", row.matchKey.substr(0, row.matchKey.find('|')));
    if (!master) continue;
    const auto size = sizeOf(*written);
    const auto file = sizeOf(*master);
    if (size != file && size != std::pair{file.second, file.first}) continue;
    for (const char* field : {"width", "height"})
      own.push_back({"versions", field, "an uncropped version is shown at its file's size", "=" + row.matchKey});
  }
  return own;
}

// A white balance as shot that is not set by hand is the file's own, no edit: a destination that
// holds no develop settings shows the photo so.
std::vector<AllowedLoss> whitesAsShot(const CatalogListing& expected, const CatalogListing& actual) {
  std::vector<AllowedLoss> own;
  const auto* versions = expected.section("versions");
  if (!versions) return own;
  const auto isWhite = [](const ListingField& field) { return field.name.rfind("whiteBalance.", 0) == 0; };
  for (const auto& row : versions->rows) {
    if (textOf(row, "whiteBalance.setting") != "As Shot" || valueOf(row, "whiteBalance.enabled") == "true") continue;
    const auto* written = rowKeyed(actual, "versions", row.matchKey);
    if (!written || std::any_of(written->fields.begin(), written->fields.end(), [&](const ListingField& field) {
          return isWhite(field) && holdsAValue(listingValueText(field.value));
        }))
      continue;
    for (const auto& field : row.fields)
      if (isWhite(field))
        own.push_back(
            {"versions", field.name, "a white balance as shot is the file's own, no edit", "=" + row.matchKey});
  }
  return own;
}


// Lightroom, Capture One and Luminar render their previews from the files when they open the
// catalog, and a tree's file is its own picture: a version whose file arrived loses no preview.
// The Photos writer carries the source's, so none is excused there.
std::vector<AllowedLoss> previewsRenderedFromTheFiles(const Destination& destination, const CatalogListing& expected,
                                                      const CatalogListing& actual) {
  std::vector<AllowedLoss> own;
  const auto raw = destination.kind.rawValue();
  const auto* versions = expected.section("versions");
  if (raw == CatalogType::newApplePhotos().rawValue() || !versions) return own;
  const std::string reason = raw == CatalogType::fileSystem().rawValue() ? "a tree's file is its own picture"
                             : raw == CatalogType::lightroom().rawValue()
                                 ? "Lightroom renders its previews from the files when it opens the catalog"
                             : raw == CatalogType::captureOne().rawValue()
                                 ? "Capture One renders its thumbnails from the files when it opens the catalog"
                                 : "Luminar renders its previews from the files when it opens the catalog";
  for (const auto& row : versions->rows) {
    if (valueOf(row, "preview") != "true") continue;
    const auto* written = rowKeyed(actual, "versions", row.matchKey);
    if (!written || valueOf(*written, "preview") == "true") continue;
    const auto fileArrived = [&] {
      for (const auto& key : referencedKeys(actual, *written, "master"))
        if (const auto* master = rowKeyed(actual, "masters", key))
          if (const auto path = textOf(*master, "resolvedPath")) {
            std::error_code error;
            if (fs::is_regular_file(*path, error)) return true;
          }
      return false;
    };
    if (fileArrived()) own.push_back({"versions", "preview", reason, "=" + row.matchKey});
  }
  return own;
}

std::vector<AllowedLoss> noLossesOfTheListings(const CatalogListing& expected, const CatalogListing& actual) {
  return testing::joined(testing::joined(sizesOfUncroppedVersions(expected, actual), whitesAsShot(expected, actual)),
                         keywordsNoPhotoUses(expected, actual));
}



// Lightroom's master is its image, turned as the photo is shown: it has the turn its master version
// shows (whose turn is compared on its own), and the source's size with width and height swapped
// where that turn is a quarter (EXIF orientations 5 to 8).
std::vector<AllowedLoss> mastersTurnedAsShown(const CatalogListing& expected, const CatalogListing& actual) {
  std::vector<AllowedLoss> own;
  const auto* masters = expected.section("masters");
  if (!masters) return own;
  const char* reason = "Lightroom keeps the photo's turn on its image, which is the master";
  for (const auto& row : masters->rows) {
    const auto* written = rowKeyed(actual, "masters", row.matchKey);
    if (!written) continue;
    const auto turn = valueOf(*written, "orientation");
    if (const auto* shown = rowKeyed(actual, "versions", row.matchKey + "|master");
        shown && valueOf(*shown, "orientation") == turn)
      own.push_back({"masters", "orientation", reason, "=" + row.matchKey});
    const auto width = valueOf(row, "width"), height = valueOf(row, "height");
    if (valueOf(*written, "width") != height || valueOf(*written, "height") != width) continue;
    if (turn != "5" && turn != "6" && turn != "7" && turn != "8") continue;
    for (const char* field : {"width", "height"}) own.push_back({"masters", field, reason, "=" + row.matchKey});
  }
  return own;
}

// Capture One gives a variant the size of its crop (to the fraction of a pixel the listing rounds
// its crop to), else its image's, turned as the variant is: a size of its own only where the source
// crops or straightens the version (else `sizesOfUncroppedVersions`), and only that one.
std::vector<AllowedLoss> variantsSizedByTheirCrops(const CatalogListing& expected, const CatalogListing& actual) {
  std::vector<AllowedLoss> own;
  const auto* versions = expected.section("versions");
  if (!versions) return own;
  const auto numberOf = [](const ListingRow& row, const char* name) -> std::optional<double> {
    const auto* field = row.field(name);
    if (!field) return std::nullopt;
    if (const auto* i = std::get_if<std::int64_t>(&field->value)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&field->value)) return *d;
    return std::nullopt;
  };
  for (const auto& row : versions->rows) {
    const bool reshaped = std::any_of(row.fields.begin(), row.fields.end(), [](const ListingField& field) {
      return (field.name.rfind("crop.", 0) == 0 || field.name.rfind("straighten.", 0) == 0) &&
             holdsAValue(listingValueText(field.value));
    });
    const auto* written = rowKeyed(actual, "versions", row.matchKey);
    if (!reshaped || !written) continue;
    const auto width = numberOf(*written, "width"), height = numberOf(*written, "height");
    if (!width || !height) continue;
    std::optional<std::pair<double, double>> shape;
    if (const auto w = numberOf(*written, "crop.width"), h = numberOf(*written, "crop.height"); w && h) {
      shape = std::pair{*w, *h};
    } else {
      for (const auto& key : referencedKeys(actual, *written, "master"))
        if (const auto* master = rowKeyed(actual, "masters", key))
          if (const auto w = numberOf(*master, "width"), h = numberOf(*master, "height"); w && h && !shape)
            shape = std::pair{*w, *h};
    }
    if (!shape) continue;
    const auto near = [](double a, double b) { return std::fabs(a - b) < 1.0; };
    const bool fits = (near(*width, shape->first) && near(*height, shape->second)) ||
                      (near(*width, shape->second) && near(*height, shape->first));
    if (!fits) continue;
    for (const char* field : {"width", "height"})
      own.push_back({"versions", field, "Capture One gives a variant the size of its crop, else its image's",
                     "=" + row.matchKey});
  }
  return own;
}

// A Luminar image is its version: its master is dated as the version the destination holds.
// Older Photos and Luminar keep one mark that is the favourite and the pick at once: a photo or
// video whose destination holds it as either one keeps it, and the run names it under neither loss.
std::vector<AllowedLoss> oneMarkArrivedAsEither(const CatalogType& source, const CatalogListing& expected,
                                                const CatalogListing& actual) {
  std::vector<AllowedLoss> own;
  if (!isLuminar(source) && source.rawValue() != CatalogType::photosLegacy().rawValue()) return own;
  for (const char* section : {"versions", "videos"}) {
    const auto* rows = expected.section(section);
    if (!rows) continue;
    for (const auto& row : rows->rows) {
      if (testing::valueOf(row, "favorite") != "true" || testing::valueOf(row, "flag") != "pick") continue;
      const auto* written = rowKeyed(actual, section, row.matchKey);
      if (!written) continue;
      if (testing::valueOf(*written, "flag") == "pick")
        own.push_back({section, "favorite", "the one mark arrived as the pick", "=" + row.matchKey});
      if (testing::valueOf(*written, "favorite") == "true")
        own.push_back({section, "flag", "the one mark arrived as the favourite", "=" + row.matchKey});
    }
  }
  return own;
}

// The names under which the report must list the loss a difference shows, by the scope of the
// table's field; none for a loss of the library as a whole. `source` is the source's listing before
// the comparison left rows out (a file reported missing still carries its keywords).
std::vector<std::string> reportedItems(const testing::ContentDifference& difference, LossScope scope,
                                       const CatalogListing& expected, const CatalogListing& actual,
                                       const CatalogListing& source) {
  const auto& section = difference.section;
  const auto& key = difference.row;
  const auto first = [](const std::string& text) { return text.substr(0, text.find('|')); };
  // The values of a list field the written catalog no longer holds.
  const auto lostValues = [&] {
    const auto before = referencedKeys(expected, section, key, difference.field);
    const auto after = referencedKeys(actual, section, key, difference.field);
    std::vector<std::string> lost;
    for (const auto& value : before)
      if (std::find(after.begin(), after.end(), value) == after.end()) lost.push_back(value);
    return lost;
  };
  // A keyword's people: itself, or for a group of people the people below it.
  const auto keywordPeople = [&] {
    std::vector<std::string> people;
    if (const auto* keywords = expected.section("keywords"))
      for (const auto& row : keywords->rows)
        if (row.matchKey != key && isAtOrBelow(row.matchKey, key)) people.push_back(afterLast(row.matchKey, '|'));
    if (people.empty()) people.push_back(afterLast(key, '|'));
    return people;
  };
  switch (scope) {
    case LossScope::library:
      return {};
    case LossScope::person: {
      if (section == "faces") {
        const auto bar = key.find('|');
        return {unquoted(bar == std::string::npos ? key : first(key.substr(bar + 1)))};
      }
      if (section == "keywords") return keywordPeople();
      if (section == "people") return {key};
      // A catalog that keeps people as keywords names them by their keywords' paths.
      auto people = lostValues();
      for (auto& person : people) person = afterLast(person, '|');
      return people;
    }
    case LossScope::keyword: {
      if (section == "keywords") return {key};
      auto lost = lostValues();
      if (!lost.empty()) return lost;
      // Nothing lost, something gained: a name split at its bars reads back as its parts too, and
      // the report names the source's keyword the gained part comes from.
      const auto trimmed = [](std::string text) {
        while (!text.empty() && text.front() == ' ') text.erase(0, 1);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
      };
      const auto before = referencedKeys(expected, section, key, difference.field);
      const auto after = referencedKeys(actual, section, key, difference.field);
      for (const auto& value : after) {
        if (std::find(before.begin(), before.end(), value) != before.end()) continue;
        const auto part = trimmed(afterLast(value, '|'));
        for (const auto& given : before) {
          std::size_t from = 0;
          for (auto bar = given.find('|'); bar != std::string::npos; bar = given.find('|', from)) {
            if (trimmed(given.substr(from, bar - from)) == part) lost.push_back(given);
            from = bar + 1;
          }
          if (trimmed(given.substr(from)) == part && given.find('|') != std::string::npos) lost.push_back(given);
        }
      }
      return lost;
    }
    case LossScope::version:
      if (section == "keywords") {
        // The photos and videos that carry the keyword or one below it.
        std::set<std::string> carriers;
        for (const char* name : {"versions", "videos"})
          if (const auto* rows = source.section(name))
            for (const auto& row : rows->rows)
              // A catalog that keeps people as keywords lists them as the photo's people.
              for (const char* field : {"keywords", "people"})
                for (const auto& keyword : referencedKeys(source, row, field))
                  if (isAtOrBelow(keyword, key))
                    carriers.insert(std::string(name) == "versions" ? versionNamed(row.matchKey)
                                                                    : fileNamed(first(row.matchKey)));
        // A keyword no photo carries is named itself.
        if (carriers.empty()) return {key};
        return {carriers.begin(), carriers.end()};
      }
      break;
    case LossScope::item:
      break;
  }
  // A video's copy is named as a photo's is.
  if (section == "versions" || (section == "videos" && key.find("|copy:") != std::string::npos)) {
    // A pairing may key a copy by another of its names (Capture One's by its title): the report
    // names it by the source's.
    if (const auto* rows = expected.section(section); rows && key.find("|copy:") != std::string::npos)
      for (const auto& row : rows->rows)
        if (row.matchKey == key)
          if (const auto name = textOf(row, "name"); name && !name->empty())
            return {fileNamed(first(key)) + " (" + *name + ")"};
    return {versionNamed(key)};
  }
  if (section == "faces" && key.starts_with("video:")) return {fileNamed(first(key.substr(6)))};
  if (section == "masters" || section == "videos" || section == "faces") return {fileNamed(first(key))};
  if (section == "albums") {
    // A Luminar album is paired by its members too ("Trip [IMG_1.jpg|master;]").
    auto path = key.substr(key.find(':') + 1);
    if (const auto members = path.find(" ["); members != std::string::npos && path.back() == ']') path.erase(members);
    return {afterLast(path, '/')};
  }
  if (section == "folders") return {afterLast(key, '/')};
  if (section == "stacks") {
    std::vector<std::string> members;
    std::size_t from = 0;
    for (auto comma = key.find(','); comma != std::string::npos; comma = key.find(',', from)) {
      members.push_back(versionNamed(key.substr(from, comma - from)));
      from = comma + 1;
    }
    members.push_back(versionNamed(key.substr(from)));
    return members;
  }
  return {key};
}

// A file whose name others of the run share, without the folders that tell it apart ("Photos from
// 2020/IMG_0001.jpg"): the match keys name such files by one name and "#2".
std::string withoutFolders(const std::string& object) {
  const auto end = std::min(object.find(": "), object.find(" ("));
  const auto slash = object.rfind('/', end == std::string::npos ? std::string::npos : end);
  return slash == std::string::npos ? object : object.substr(slash + 1);
}

// Whether the log lists the item under the loss: as the catalog object, or its name followed by
// what of it is lost ("IMG_1.jpg: cyan"); a stack is named by its photos. A copy that became a
// photo of its own ("IMG_1 (Copy).jpg") is the copy the report names "IMG_1.jpg (Copy)".
bool logNames(const std::vector<LoggedIssue>& issues, const std::string& text, const std::string& item,
              bool withinTheName) {
  std::vector<std::string> names{item};
  const auto open = item.find(" (");
  const auto close = item.rfind(')');
  if (open != std::string::npos && close != std::string::npos && close > open &&
      item.find('.', close) != std::string::npos)
    names.push_back(item.substr(0, open) + item.substr(close + 1) + item.substr(open, close + 1 - open));
  return std::any_of(issues.begin(), issues.end(), [&](const LoggedIssue& issue) {
    if (issue.details != text) return false;
    const auto object = withoutFolders(issue.object);
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
      if (withinTheName) return issue.object.find(name) != std::string::npos;
      return object == name || object.rfind(name + ": ", 0) == 0;
    });
  });
}

std::string joinedItems(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "\"" : ", \"") + item + "\"";
  return "{" + out + "}";
}

// Whether `name` is `planned` with a number after its stem ("東京 夜1.jpg", Photos' "東京 夜-1.jpg"): the
// name a copy takes beside a file of its planned name.
bool isNumberedName(const std::string& name, const std::string& planned) {
  const fs::path path(planned);
  const auto stem = path.stem().string();
  // A reader that names a master without its extension plans the copy with the file's.
  const auto extension = path.has_extension() ? path.extension().string() : fs::path(name).extension().string();
  if (name.size() <= stem.size() + extension.size() || name.rfind(stem, 0) != 0 ||
      name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
    return false;
  auto number = name.substr(stem.size(), name.size() - stem.size() - extension.size());
  if (number.front() == '-') number.erase(0, 1);
  return !number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A master copied under a numbered name, as its planned one was taken in its folder, is named by the
// run under its planned name with the name it took: the destination's own naming of masters, which
// the matrix excuses, is no excuse for a rename the run keeps quiet about.
void expectRenamesReported(const std::vector<testing::ContentDifference>& differences,
                           const std::vector<LoggedIssue>& issues) {
  for (const auto& difference : differences) {
    if (difference.section != "masters" || difference.field != "name" || difference.added) continue;
    const auto planned = unquoted(difference.expected);
    const auto name = unquoted(difference.actual);
    if (!isNumberedName(name, planned)) continue;
    const auto text = renamedCopyText(name);
    EXPECT_TRUE(std::any_of(
        issues.begin(), issues.end(),
        [&](const LoggedIssue& issue) { return withoutFolders(issue.object) == planned && issue.details == text; }))
        << "the run does not name the rename shown by " << difference.text();
  }
}

// Converts the pair and fails for every difference that is neither a listed loss nor a known fault,
// and for a loss of the table the run does not report. `shown` gets the known faults the pair
// shows; an entry that names this pair alone and that it does not show fails here, as it is mended.
void comparePair(const Pair& pair, std::set<const KnownFault*>& shown) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  // Each source is built once for all its pairs (each pair runs in a process of its own), and only read.
  const auto built = tests::builtFixture(fs::path(TREMOLINE_BINARY_DIR) / "tests/fidelity-sources", pair.source->name,
                                         pair.source->build);
  const auto& path = built.path;
  if (pair.source->prepare) pair.source->prepare(path);
  const auto before = tests::folderSnapshot(built.folder);
  const auto open = [&] { return loaded(CatalogHelperFactory::getCatalogHelper(path, pair.source->configuration)); };
  auto sourceReader = CatalogHelperFactory::getCatalogHelper(path, pair.source->configuration);
  ASSERT_TRUE(sourceReader) << path;
  const auto written = convert(sourceReader, pair.destination, folder.path() / "out", folder.path() / "store");
  ASSERT_FALSE(written.error) << errorText(written.error);
  ASSERT_TRUE(written.result);
  ASSERT_TRUE(written.reader);

  const auto expectedReader = open();
  auto expectedListing = testing::catalogListingWithPreviews(expectedReader);
  auto actualListing = testing::catalogListingWithPreviews(written.reader);
  testing::MatchKeyRewrite expectedKeys = pair.source->rewrite(open());
  const auto raw = pair.destination.kind.rawValue();
  const bool photosProjectsRoot =
      raw == CatalogType::newApplePhotos().rawValue() && photosProjectsFolderStandsForTheRoot(expectedListing);
  testing::MatchKeyRewrite actualKeys = raw == CatalogType::fileSystem().rawValue()  ? treeCopyNames
                                        : raw == CatalogType::lightroom().rawValue() ? lightroomKeys(pair.source->kind)
                                        : raw == CatalogType::newApplePhotos().rawValue()
                                            ? photosKeys(photosProjectsRoot)
                                            : testing::MatchKeyRewrite(testing::fileNameMatchKey);
  const bool intoCaptureOne = pair.destination.kind.rawValue() == CatalogType::captureOne().rawValue();
  if (intoCaptureOne) {
    expectedKeys = captureOnePairing(expectedListing, expectedKeys, false, false);
    actualKeys = captureOnePairing(actualListing, actualKeys, true, hasRootSets(pair.source->kind));
    removeCaptureOneWriterKeywords(actualListing);
  }
  auto expected = asLightroomHoldsIt(
      pair.destination,
      asPhotosHoldsIt(pair.destination,
                      testing::rewrittenMatchKeys(testing::rewrittenMatchKeys(std::move(expectedListing), expectedKeys),
                                                  writtenKeys(pair.destination))));
  auto actual = testing::rewrittenMatchKeys(std::move(actualListing), actualKeys);
  if (intoCaptureOne) {
    for (auto* listing : {&expected, &actual}) withCurvePointsOfThreeDecimals(*listing);
    markDualContainers(expected);
    asCaptureOneHoldsIt(expected);
    projectContentsAsCaptureOneAlbums(expected, expectedReader);
  }
  for (auto* listing : {&expected, &actual}) mixesByValues(*listing);
  if (raw == CatalogType::lightroom().rawValue()) {
    withProjectsAsAlbums(expected, expectedReader, kLightroomProjects);
    dualContainersAsCollections(expected, actual);
  }
  if (raw == CatalogType::newApplePhotos().rawValue()) withProjectsAsAlbums(expected, expectedReader, kPhotosProjects);
  const auto source = expected;
  if (isLuminar(pair.destination.kind)) {
    withoutReportedMissingFiles(expected, *written.result);
    withProjectsAsAlbums(expected, expectedReader, kLuminarProjects);
    withoutVideoMembers(expected);
    actual = withLuminarCopiesPaired(std::move(actual), expected);
    for (auto* listing : {&expected, &actual}) normalizeForLuminar(*listing);
    testing::withPeopleKeptAsShown(expected, actual);
    withAlbumsAtTheTop(expected, actual);
  }
  // A Luminar catalog, written or read, holds a further version as a second image of its file.
  if (isLuminar(pair.destination.kind) || isLuminar(pair.source->kind)) {
    if (!isLuminar(pair.destination.kind))
      for (auto* listing : {&expected, &actual}) normalizeForLuminar(*listing);
    withNamesakesPaired(expected, actual);
  }
  if (pair.source->sharesFileNames) {
    expected = testing::withDistinctMatchKeys(std::move(expected));
    actual = testing::withDistinctMatchKeys(std::move(actual));
  }
  for (auto* listing : {&expected, &actual}) withFlipsAcross(*listing);
  auto differences = testing::listingDifferences(expected, actual);
  for (auto& difference : testing::heldFileDifferences(expected, actual)) differences.push_back(std::move(difference));

  const auto table = testing::capabilityLosses(pair.destination.kind, pair.destination.generation);
  const auto faults = knownFaultsOf(pair);
  const std::string log = written.result->csvData().value_or("");
  auto own = testing::joined(testing::joined(recordedByTheDestination(pair.destination), pair.source->fixture),
                             offlineMastersLeftOut(pair.destination, expected, log));
  own = testing::joined(own, pairRecordingsOf(pair.source->name, pair.destination.name));
  if (intoCaptureOne) own = testing::joined(own, captureOnePairFiles(expected, actual));
  if (raw == CatalogType::fileSystem().rawValue())
    own = testing::joined(
        own, versionlessPairFiles(expected, actual,
                                  "a tree holds the JPEG of a raw+JPEG pair beside its raw, as a file of its own"));
  if (raw == CatalogType::newApplePhotos().rawValue()) {
    own = testing::joined(own, photosFlattenedKeywords(expected, actual));
    own = testing::joined(own, photosStrengthsOfMixes(expected));
  }
  if (raw == CatalogType::lightroom().rawValue()) {
    own = testing::joined(own, namesNotOfTheirOwn(expected, "Lightroom names a photo by its file and its title"));
    own = testing::joined(own, videosNamedByFileOrTitle(expected, "Lightroom names a video by its file"));
    own = testing::joined(own, peopleAsPersonKeywords(expected, actual));
  }
  if (intoCaptureOne) {
    own = testing::joined(own, namesNotOfTheirOwn(expected, "Capture One names a variant by its title"));
    own = testing::joined(
        own, videosNamedByFileOrTitle(expected, "Capture One names a video by its file and keeps the name as its title",
                                      true));
  }
  if (raw == CatalogType::newApplePhotos().rawValue())
    own = testing::joined(own, videosNamedByFileOrTitle(expected, "Photos names a video by its title", true));
  if (raw == CatalogType::fileSystem().rawValue()) {
    own = testing::joined(own, namesNotOfTheirOwn(expected, "a tree's version is named after its file"));
    own = testing::joined(own, videosNamedByFileOrTitle(expected, "a tree names a video by its file name"));
  }
  own = testing::joined(own, noLossesOfTheListings(expected, actual));
  // Lightroom and a tree keep no sizes: their readers measure the files they reach.
  own = testing::joined(own, testing::sizesOfTheFilesHeld(expected, actual,
                                                          raw == CatalogType::lightroom().rawValue() ||
                                                              raw == CatalogType::fileSystem().rawValue()));
  own = testing::joined(own, mastersNamedByTheirFiles(expected, actual, raw == CatalogType::lightroom().rawValue()));
  own = testing::joined(own, testing::originalNamesKept(expected, actual));
  if (raw == CatalogType::lightroom().rawValue()) {
    own = testing::joined(own, mastersTurnedAsShown(expected, actual));
    own = testing::joined(
        own, keywordsUsedWhereCarriedThemselves(
                 expected, actual, "Lightroom counts a keyword as used only where a photo carries it itself"));
  }
  if (raw == CatalogType::fileSystem().rawValue())
    own = testing::joined(
        own, keywordsUsedWhereCarriedThemselves(expected, actual, "a tree counts as used only what its sidecars name"));
  if (intoCaptureOne) own = testing::joined(own, variantsSizedByTheirCrops(expected, actual));
  own = testing::joined(own, oneMarkArrivedAsEither(pair.source->kind, expected, actual));
  own = testing::joined(own, testing::timelineOfItsOwnPhotos(pair.destination.kind, actual));
  own = testing::joined(own, previewsRenderedFromTheFiles(pair.destination, expected, actual));
  // What the writers' "All Albums" and "All Projects" sets hold pairs as the library's own roots.
  if ((raw == CatalogType::lightroom().rawValue() || intoCaptureOne) && hasRootSets(pair.source->kind))
    own.push_back({"folders", "", "the writer's \"All Albums\" and \"All Projects\" sets are the library's own roots",
                   "(not listed)", true});
  if (photosProjectsRoot)
    own.push_back({"folders", "", "the Photos writer's \"All Projects\" folder is the library's root of projects",
                   "=(not listed)", true});
  const auto allowed = testing::joined(testing::joined(table, own), faults);
  for (const auto& difference : testing::unexpectedDifferences(differences, allowed)) {
    // The entry that would list it as a known fault, for a difference still to be mended.
    ADD_FAILURE() << difference.text() << "\n  as a known fault: {" << std::quoted(pair.source->name) << ", "
                  << std::quoted(pair.destination.name) << ", {" << std::quoted(difference.section) << ", "
                  << std::quoted(difference.field) << ", " << std::quoted(difference.text()) << ", "
                  << std::quoted(difference.row) << "}},";
  }
  // A known fault shows where it lets through a difference nothing else allows.
  const auto others = testing::joined(table, own);
  const auto entries = knownFaultEntriesOf(pair);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const bool used = std::any_of(differences.begin(), differences.end(), [&](const testing::ContentDifference& d) {
      return !coveringLoss(d, others) && coveringLoss(d, {faults[i]});
    });
    if (used) {
      shown.insert(entries[i]);
    } else if (pairsNamed(*entries[i]) == 1) {
      ADD_FAILURE() << "the known fault is not shown (mended, or allowed otherwise): take out its entry "
                    << entryText(*entries[i]);
    }
  }
  EXPECT_EQ(tests::folderSnapshot(built.folder), before) << "the conversion wrote into its source";
  expectUndatedReported(pair.destination, differences, expected, log);
  if (pair.source->name == "Photos") expectPhotosLivePhotoAndOutsideEdit(written, log);
  if (pair.source->name == "Photos") expectImportedNamesKept(folder.path() / "out", pair.destination);
  // A failed task is no loss the table allows: each is a fault, or one the pair expects.
  for (const auto& issue : written.result->issueRows(CatalogCreatorResult::issueLogCategories()))
    if (issue.category == CatalogCreatorIssueCategory::taskError &&
        !expectedFailedTask(pair, issue.objectType + ": " + issue.details))
      ADD_FAILURE() << "a task failed: " << issue.objectType << ": " << issue.details;
  const auto faulty = differences.size() - testing::unexpectedDifferences(differences, faults).size();
  if (faulty > 0) std::cout << faulty << " difference(s) of this pair are known faults\n";

  // A photo or video the fixture leaves without a file is one the run names as not carried.
  for (const auto& difference : differences) {
    if (!difference.field.empty() || difference.added || coveringLoss(difference, table) ||
        !coveringLoss(difference, pair.source->fixture))
      continue;
    const auto file = difference.row.substr(0, difference.row.find('|'));
    EXPECT_NE(log.find(file), std::string::npos) << "the run does not name " << difference.text() << "\n" << log;
  }
  // A loss of the table that shows in the written catalog is reported by the run, for the items it
  // concerns, in the report's own granularity (the table's scope of the field).
  const auto* row = DestinationCapabilities::of(pair.destination.kind, pair.destination.generation);
  ASSERT_TRUE(row);
  const auto issues = loggedIssues(*written.result);
  expectRenamesReported(differences, issues);
  std::set<std::string> videos;
  if (const auto* rows = expected.section("videos"))
    for (const auto& video : rows->rows) videos.insert(fileNamed(video.matchKey.substr(0, video.matchKey.find('|'))));
  std::vector<std::string> wholeVideoLosses;
  for (const auto& loss : row->losses)
    for (const auto& field : loss.fields)
      if (field.section == "videos" && field.field.empty() && field.row.empty())
        wholeVideoLosses.push_back(loss.text());
  std::set<std::pair<std::string, std::string>> checked;
  for (const auto& difference : differences) {
    // Only a value the source holds can be lost; a field the destination adds or fills is none. A
    // keyword's export choices are true unless the user chose otherwise: there false is the value.
    const bool exportChoice = difference.section == "keywords" && difference.field.rfind("include", 0) == 0;
    if (difference.added || (!holdsAValue(difference.expected) && !exportChoice)) continue;
    if (coveringLoss(difference, faults)) continue;
    // A loss of the table is reported unless an excuse of the matrix names this very row: a broad
    // excuse would hide a loss the run never names.
    if (!coveringLoss(difference, table) || excusedByRow(difference, own)) continue;
    // Every loss of the row whose field shows the difference: one of them names the item.
    std::vector<std::pair<const DestinationLoss*, const LossField*>> covering;
    for (const auto& candidate : row->losses)
      for (const auto& lossField : candidate.fields) {
        const std::vector<AllowedLoss> one{{lossField.section,
                                            lossField.field,
                                            candidate.text(),
                                            lossField.row,
                                            lossField.onlyAdded,
                                            {},
                                            !lossField.onlyAdded}};
        if (coveringLoss(difference, one)) covering.emplace_back(&candidate, &lossField);
      }
    ASSERT_FALSE(covering.empty()) << difference.text();
    const auto namedBy = [&](const DestinationLoss& loss, const LossField& field) {
      const auto text = loss.text();
      if (field.scope == LossScope::library)
        return std::any_of(issues.begin(), issues.end(),
                           [&](const LoggedIssue& issue) { return issue.details == text; });
      const auto items = reportedItems(difference, field.scope, expected, actual, source);
      return !items.empty() && std::all_of(items.begin(), items.end(), [&](const std::string& item) {
        if (logNames(issues, text, item, difference.section == "stacks")) return true;
        // A photo the run leaves out, its file not at hand, is named so and loses nothing.
        if (log.find("Missing file\tFile on disk\t" + item + "\t") != std::string::npos) return true;
        // A video the destination loses whole is reported with all it holds.
        return videos.count(item) &&
               std::any_of(wholeVideoLosses.begin(), wholeVideoLosses.end(),
                           [&](const std::string& lost) { return logNames(issues, lost, item, false); });
      });
    };
    const auto& [loss, field] = covering.front();
    const auto items = reportedItems(difference, field->scope, expected, actual, source);
    std::string key = loss->text();
    for (const auto& item : items) key += "\n" + item;
    if (!checked.insert({key, field->scope == LossScope::library ? "" : difference.section}).second) continue;
    if (std::any_of(covering.begin(), covering.end(), [&](const auto& c) { return namedBy(*c.first, *c.second); }))
      continue;
    std::string named;
    for (const auto& issue : issues)
      if (issue.details == loss->text()) named += "\n  " + issue.object;
    ADD_FAILURE() << "the run does not name " << joinedItems(items) << " under the loss [" << loss->what
                  << "] shown by " << difference.text() << "\n  it names:" << named;
  }
  // A destination whose one mark stands for the favourite and the pick gives a version the one it
  // did not have: the run names it as it names a mark lost.
  if (const auto* marks = row->loss(DestinationFeature::favourites); marks && marks->partly)
    for (const auto& difference : differences) {
      if (difference.section != "versions" || (difference.field != "favorite" && difference.field != "flag")) continue;
      if (coveringLoss(difference, faults)) continue;
      for (const auto& item : reportedItems(difference, LossScope::item, expected, actual, source))
        EXPECT_TRUE(logNames(issues, marks->text(), item, false))
            << "the run does not name \"" << item << "\" under the loss [" << marks->what << "] shown by "
            << difference.text();
    }
}

TEST_P(FidelityMatrix, EveryDifferenceIsAListedLossOrAKnownFault) {
  std::set<const KnownFault*> shown;
  comparePair(GetParam(), shown);
}

// A destination's timeline may group its days its own way, but it counts every dated photo and video
// it holds: one left out of it (or counted twice) is a fault the comparison shows.
TEST(FidelityMatrixTimeline, ADestinationsTimelineCountsEveryPhotoItHolds) {
  const auto dated = [](const std::string& key, const std::string& date) {
    return ListingRow{key, key, {{"uuid", key, {}}, {"captureDate", date, {}}}};
  };
  const auto day = [](const std::string& date, std::int64_t count) {
    return ListingRow{date, date, {{"date", date, {}}, {"count", count, {}}}};
  };
  const Destination lightroom{CatalogType::lightroom(), "v12", "LightroomClassic"};
  const Destination photos{CatalogType::newApplePhotos(), "", "ApplePhotos"};
  const Destination captureOne{CatalogType::captureOne(), "23", "CaptureOne23"};
  // A still and its Live Photo motion, a photo of 2019 in Tokyo time and one in UTC, a video.
  const std::vector<ListingRow> versions{dated("IMG_1012.heic|master", "2023-07-15T11:00:00+02:00"),
                                         dated("東京 夜.jpg|master", "2019-06-22T23:30:00+09:00"),
                                         dated("東京 夜.jpg|copy:Black and white", "2019-06-22T23:30:00+09:00"),
                                         dated("Café.jpg|master", "2019-06-23T08:12:45")};
  const std::vector<ListingRow> masters{dated("IMG_1012.heic", "2023-07-15T11:00:00"),
                                        dated("東京 夜.jpg", "2019-06-22T23:30:00"),
                                        dated("Café.jpg", "2019-06-23T08:12:45")};
  const std::vector<ListingRow> videos{dated("IMG_1012.mov", "2023-07-15T11:00:00+02:00"),
                                       dated("boat.mp4", "2021-06-01T12:00:00+00:00")};
  struct Case {
    std::string what;
    Destination destination;
    std::vector<ListingRow> timeline;
    bool allowed;
  };
  for (const auto& [what, destination, timeline, allowed] : std::vector<Case>{
           {"Lightroom, each version and video by its moment",
            lightroom,
            {day("2019-06-22T14:30:00Z", 2), day("2019-06-23T08:12:45Z", 1), day("2021-06-01T12:00:00Z", 1),
             day("2023-07-15T09:00:00Z", 2)},
            true},
           {"Lightroom, a copy left out",
            lightroom,
            {day("2019-06-22T14:30:00Z", 1), day("2019-06-23T08:12:45Z", 1), day("2021-06-01T12:00:00Z", 1),
             day("2023-07-15T09:00:00Z", 2)},
            false},
           {"Photos, a Live Photo one asset",
            photos,
            {day("2019-06-22T00:00:00Z", 2), day("2019-06-23T00:00:00Z", 1), day("2021-06-01T00:00:00Z", 1),
             day("2023-07-15T00:00:00Z", 1)},
            true},
           {"Photos, the video left out",
            photos,
            {day("2019-06-22T00:00:00Z", 2), day("2019-06-23T00:00:00Z", 1), day("2023-07-15T00:00:00Z", 1)},
            false},
           {"Capture One, an image with its variants once",
            captureOne,
            {day("2019-06-22T00:00:00Z", 1), day("2019-06-23T00:00:00Z", 1), day("2021-06-01T00:00:00Z", 1),
             day("2023-07-15T00:00:00Z", 2)},
            true},
           {"Capture One, a photo counted on a day none of its photos has",
            captureOne,
            {day("2019-06-22T00:00:00Z", 1), day("2020-06-23T00:00:00Z", 1), day("2021-06-01T00:00:00Z", 1),
             day("2023-07-15T00:00:00Z", 2)},
            false},
           {"Lightroom, two photos of one moment counted on two days",
            lightroom,
            {day("2019-06-22T14:30:00Z", 1), day("2019-06-23T08:12:45Z", 1), day("2021-06-01T12:00:00Z", 1),
             day("2023-07-15T09:00:00Z", 2), day("2024-01-01T00:00:00Z", 1)},
            false},
           {"Capture One, a photo counted twice",
            captureOne,
            {day("2019-06-22T00:00:00Z", 2), day("2019-06-23T00:00:00Z", 1), day("2021-06-01T00:00:00Z", 1),
             day("2023-07-15T00:00:00Z", 2)},
            false},
       }) {
    CatalogListing source, written;
    source.sections = {{"versions", versions},
                       {"masters", masters},
                       {"videos", videos},
                       {"timeline", {day("2019-06-22T00:00:00Z", 3), day("2019-06-23T00:00:00Z", 1)}}};
    written.sections = {{"versions", versions}, {"masters", masters}, {"videos", videos}, {"timeline", timeline}};
    const auto differences = testing::listingDifferences(source, written);
    ASSERT_FALSE(differences.empty()) << what;
    EXPECT_EQ(testing::unexpectedDifferences(differences, testing::timelineOfItsOwnPhotos(destination.kind, written)).empty(),
              allowed)
        << what;
  }
}

// What a destination records its own way of a master or a variant is allowed only where it is so:
// a name is that of the file it holds, a size its crop's or its turned image's, a keyword unused
// where none of its photos carries it, a master's date its version's. Anything else is a fault.
TEST(FidelityMatrixOwnWays, EachIsAllowedOnlyWhereItHolds) {
  using Rule = std::function<std::vector<AllowedLoss>(const CatalogListing&, const CatalogListing&)>;
  const auto row = [](const std::string& id, const std::string& key, std::vector<ListingField> fields) {
    fields.insert(fields.begin(), {"uuid", id, {}});
    return ListingRow{id, key, std::move(fields)};
  };
  const auto listing = [](std::vector<ListingSection> sections) {
    CatalogListing out;
    out.sections = std::move(sections);
    for (const auto& section : out.sections)
      for (const auto& one : section.rows) out.matchKeys[section.name][one.key] = one.matchKey;
    return out;
  };
  // The source's master in NFD, as a Mac volume keeps it, and a photo of Tokyo time turned a quarter.
  const std::string cafe = "Cafe\u0301.jpg", tokyo = "\u6771\u4eac \u591c.jpg";
  const auto master = [&](const std::string& id, const std::string& name, const std::string& file, ListingValue width,
                          ListingValue height, ListingValue orientation, ListingValue date) {
    return row(id, cafe,
               {{"name", name, {}},
                {"resolvedPath", file, {}},
                {"width", std::move(width), {}},
                {"height", std::move(height), {}},
                {"orientation", std::move(orientation), {}},
                {"captureDate", std::move(date), {}}});
  };
  const auto version = [&](const std::string& id, const std::string& key, ListingValue width, ListingValue height,
                           std::vector<ListingField> more) {
    std::vector<ListingField> fields{
        {"master", std::string("M"), "masters"}, {"width", width, {}}, {"height", height, {}}};
    for (auto& field : more) fields.push_back(std::move(field));
    return row(id, key, std::move(fields));
  };
  const auto sourceMaster = master("M", "Cafe\u0301", "/Volumes/Photos/2019/" + cafe, std::int64_t{24},
                                   std::int64_t{16}, std::int64_t{1}, std::string("2019-06-22T23:30:00"));
  const auto named = [&](const std::string& name, const std::string& file) {
    return listing({{"masters",
                     {master("M", name, file, std::int64_t{24}, std::int64_t{16}, std::int64_t{1},
                             std::string("2019-06-22T23:30:00"))}}});
  };
  // A photo whose master version shows it with the turn `shown`, its master at the size and turn given.
  const auto shownAs = [&](std::int64_t shown) {
    return listing(
        {{"masters", {sourceMaster}},
         {"versions",
          {version("V", cafe + "|master", std::int64_t{24}, std::int64_t{16}, {{"orientation", shown, {}}})}}});
  };
  const auto turned = [&](ListingValue width, ListingValue height, std::int64_t orientation, std::int64_t shown) {
    return listing(
        {{"masters",
          {master("M", "Cafe\u0301", "/out/" + cafe, std::move(width), std::move(height), orientation,
                  std::string("2019-06-22T23:30:00"))}},
         {"versions",
          {version("V", cafe + "|master", std::int64_t{24}, std::int64_t{16}, {{"orientation", shown, {}}})}}});
  };
  const std::vector<ListingField> cropped{{"crop.enabled", true, {}},
                                          {"crop.x", std::int64_t{2}, {}},
                                          {"crop.y", std::int64_t{2}, {}},
                                          {"crop.width", std::int64_t{8}, {}},
                                          {"crop.height", std::int64_t{7}, {}}};
  const std::vector<ListingField> straightened{{"straighten.enabled", true, {}}, {"straighten.angle", 3.5, {}}};
  const auto variant = [&](const std::vector<ListingField>& edit, ListingValue width, ListingValue height) {
    return listing({{"masters", {sourceMaster}}, {"versions", {version("V", cafe + "|master", width, height, edit)}}});
  };
  const auto sourceVariant = [&](const std::vector<ListingField>& edit) {
    return variant(edit, std::int64_t{14}, std::int64_t{22});
  };
  const auto keywords = [&](bool referenced, bool carried) {
    std::vector<ListingField> more;
    if (carried) more.push_back({"keywords", std::vector<std::string>{"K"}, "keywords"});
    return listing({{"masters", {sourceMaster}},
                    {"versions", {version("V", cafe + "|master", std::int64_t{24}, std::int64_t{16}, more)}},
                    {"keywords", {row("K", "Places/Tokyo", {{"referenced", referenced, {}}})}}});
  };
  const Rule byFile = [](const CatalogListing& a, const CatalogListing& b) {
    return mastersNamedByTheirFiles(a, b, false);
  };
  const Rule byBaseName = [](const CatalogListing& a, const CatalogListing& b) {
    return mastersNamedByTheirFiles(a, b, true);
  };
  const Rule usedWhereCarried = [](const CatalogListing& a, const CatalogListing& b) {
    return keywordsUsedWhereCarriedThemselves(a, b, "used only where carried");
  };
  struct Case {
    std::string what;
    Rule rule;
    CatalogListing source, written;
    bool allowed;
  };
  for (const auto& [what, rule, source, written, allowed] : std::vector<Case>{
           {"a master named by the file it holds", byFile, listing({{"masters", {sourceMaster}}}),
            named(cafe, "/out/" + cafe), true},
           {"a master named by another file", byFile, listing({{"masters", {sourceMaster}}}),
            named("IMG_0001.jpg", "/out/" + cafe), false},
           {"a master named by its file's base name", byBaseName, listing({{"masters", {sourceMaster}}}),
            named("Cafe\u0301 2", "/out/" + cafe), false},
           {"Lightroom's master named by its file's base name", byBaseName,
            listing({{"masters",
                      {master("M", cafe, "/Volumes/Photos/" + cafe, std::int64_t{24}, std::int64_t{16}, std::int64_t{1},
                              std::string("2019-06-22T23:30:00"))}}}),
            named("Cafe\u0301", "/out/" + cafe), true},
           {"a master turned a quarter as shown, its size swapped", mastersTurnedAsShown, shownAs(6),
            turned(std::int64_t{16}, std::int64_t{24}, 6, 6), true},
           {"a master turned a half as shown", mastersTurnedAsShown, shownAs(3),
            turned(std::int64_t{24}, std::int64_t{16}, 3, 3), true},
           {"a master turned otherwise than shown", mastersTurnedAsShown, shownAs(1),
            turned(std::int64_t{16}, std::int64_t{24}, 6, 1), false},
           {"a master's size swapped without a quarter turn", mastersTurnedAsShown, shownAs(3),
            turned(std::int64_t{16}, std::int64_t{24}, 3, 3), false},
           {"a master turned a quarter, its size cut", mastersTurnedAsShown, shownAs(6),
            turned(std::int64_t{16}, std::int64_t{12}, 6, 6), false},
           {"a cropped variant at its crop's size", variantsSizedByTheirCrops, sourceVariant(cropped),
            variant(cropped, std::int64_t{8}, 7.2), true},
           {"a cropped variant at its image's size", variantsSizedByTheirCrops, sourceVariant(cropped),
            variant(cropped, std::int64_t{24}, std::int64_t{16}), false},
           {"a straightened variant at its image's size, turned", variantsSizedByTheirCrops,
            sourceVariant(straightened), variant(straightened, std::int64_t{16}, std::int64_t{24}), true},
           {"a straightened variant at a size of neither", variantsSizedByTheirCrops, sourceVariant(straightened),
            variant(straightened, std::int64_t{12}, std::int64_t{24}), false},
           {"an untouched variant at another size", variantsSizedByTheirCrops, sourceVariant({}),
            variant({}, std::int64_t{24}, std::int64_t{16}), false},
           {"a keyword no photo carries itself, unused", usedWhereCarried, keywords(true, false),
            keywords(false, false), true},
           {"a keyword a photo carries, unused", usedWhereCarried, keywords(true, true), keywords(false, true), false},
       }) {
    const auto differences = testing::listingDifferences(source, written);
    ASSERT_FALSE(differences.empty()) << what;
    // The destination holds its copy at a path of its own.
    const auto left = testing::unexpectedDifferences(
        differences,
        testing::joined(rule(source, written), {{"masters", "resolvedPath", "the destination's own path"}}));
    EXPECT_EQ(left.empty(), allowed) << what << (left.empty() ? "" : ": " + left.front().text());
  }
  // Capture One lists every keyword as used: one it lists as unused is no way of its own.
  const auto captureOne = recordedByTheDestination({CatalogType::captureOne(), "23", "CaptureOne23"});
  const auto sourceKeywords = keywords(true, true);
  EXPECT_TRUE(
      testing::unexpectedDifferences(testing::listingDifferences(keywords(false, true), sourceKeywords), captureOne)
          .empty());
  EXPECT_FALSE(
      testing::unexpectedDifferences(testing::listingDifferences(sourceKeywords, keywords(false, true)), captureOne)
          .empty());
}

// An entry naming several pairs (a destination's every generation) stays while one of them shows it.
TEST(FidelityMatrixKnownFaults, EveryEntryIsShownByAPairItNames) {
  const auto pairs = allPairs();
  std::set<const KnownFault*> shown;
  std::set<std::size_t> compared;
  for (const auto& fault : knownFaults()) {
    if (pairsNamed(fault) < 2) continue;
    for (std::size_t i = 0; i < pairs.size() && !shown.count(&fault); ++i) {
      if (!names(fault, pairs[i]) || !compared.insert(i).second) continue;
      comparePair(pairs[i], shown);
      catalogVolumeService().setVolumeMap({});
    }
    if (!shown.count(&fault))
      ADD_FAILURE() << "no pair shows the known fault (mended, or allowed otherwise): take out its entry "
                    << entryText(fault);
  }
  std::cout << knownFaults().size() << " known faults\n";
}

// The previews each application stores reach its source's listing, so that every pair compares
// them: a fixture or reader that stopped handing them on would leave previews unchecked.
TEST(FidelityMatrixSources, EachSourceHandsOnThePreviewsItsApplicationStores) {
  std::map<std::string, std::set<std::string>> previewed{
      // Every photo's pyramid, the virtual copy's too.
      {"Lightroom",
       {"Cafe\u0301.jpg|master", "IMG_0003.jpg|master", "IMG_0010.CR2|master", "Ribeira.jpg|master", "scan.jpg|master",
        "\u6771\u4eac \u591c.jpg|master", "\u6771\u4eac \u591c.jpg|copy:Black and white"}},
      // Every version, those of the disk that is not mounted too.
      {"Aperture",
       {"Cafe\u0301_0002.CR2|master", "Cafe\u0301_0002.JPG|master", "IMG_0001.JPG|master",
        "IMG_0001.JPG|copy:Schwarzwei\u00df", "IMG_0004.JPG|master"}},
      // The edited DxO and ON1 versions; XMP offers none.
      {"FolderTree", {"IMG_3.jpg|master", "IMG_4.jpg|master"}},
      {"CaptureOne",
       {"Ame\u0301lie.jpg|master", "IMG_0001.JPG|master", "IMG_0001.JPG|copy:Tour Eiffel (crop)",
        "IMG_0002.CR3|master"}},
      {"CaptureOneSession", {"SHOOT_001.JPG|master", "SHOOT_002.JPG|master"}},
      {"Photos", {"IMG_1001.jpeg|master", "IMG_1005.jpeg|master"}},
      {"IView", {"IMG_0001.JPG|master"}},
  };
  // Every image of a Luminar catalog has its cached preview, the one on the unmounted disk too.
  const std::set<std::string> luminar{"Cafe\u0301.jpg|master",  "IMG_0001.JPG|master", "IMG_0002.CR2|master",
                                      "IMG_0002.JPG|master",    "IMG_0003.JPG|master", "IMG_0100.JPG|master",
                                      "\u591c\u666f.jpg|master"};
  for (const char* name : {"Luminar4", "LuminarAI", "LuminarNeo"}) previewed.emplace(name, luminar);
  for (const auto& source : sources()) {
    const auto wanted = previewed.find(source.name);
    if (wanted == previewed.end()) continue;
    const auto built =
        tests::builtFixture(fs::path(TREMOLINE_BINARY_DIR) / "tests/fidelity-sources", source.name, source.build);
    if (source.prepare) source.prepare(built.path);
    const auto open = [&] { return loaded(CatalogHelperFactory::getCatalogHelper(built.path, source.configuration)); };
    const auto listing =
        testing::rewrittenMatchKeys(testing::catalogListingWithPreviews(open()), source.rewrite(open()));
    std::set<std::string> found;
    if (const auto* versions = listing.section("versions"))
      for (const auto& row : versions->rows)
        if (valueOf(row, "preview") == "true") found.insert(row.matchKey);
    EXPECT_EQ(found, wanted->second) << source.name;
    catalogVolumeService().setVolumeMap({});
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, FidelityMatrix, ::testing::ValuesIn(allPairs()), [](const auto& info) {
  return info.param.source->name + "_into_" + info.param.destination.name;
});

}  // namespace
}  // namespace tremoline::kit
