// Every source kind converted into every destination a run offers it, read back with our own
// reader and compared field by field. A difference is either a loss the destination's row of the
// capability table names (and the run reports for the items concerned), something every catalog
// of the destination records its own way, a known fault listed below, or a failure.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/conversion_destinations.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/folders/finder_catalog_integrity.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/iview/iview_catalog_helper.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/model/catalog_volume.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator_options.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "platform/volumes/volume_service.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/iview/iview_fixture.h"
#include "support/kit/legacyphotos/legacy_photos_fixture.h"
#include "support/kit/listing/capability_losses.h"
#include "support/kit/listing/same_content.h"
#include "support/kit/lrwriter/lightroom_full_catalog.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/kit/takeout_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::AllowedLoss;

// ---- sources ------------------------------------------------------------------------------------

using RewriteOf = std::function<testing::MatchKeyRewrite(const CatalogHelperPtr& source)>;

// Rows pair by file names; a library that stores its originals under the assets' uuids pairs them
// by the names they were imported under, which the writers give the copies.
RewriteOf byFileNames() {
  return [](const CatalogHelperPtr&) { return testing::MatchKeyRewrite(testing::fileNameMatchKey); };
}

RewriteOf byOriginalNames() {
  return [](const CatalogHelperPtr& library) -> testing::MatchKeyRewrite {
    std::map<std::string, std::string> names;
    if (auto* masters = capability<HasMasters>(library))
      for (const auto& master : masters->masters(nullptr)) {
        const auto path = master->recordedMasterPath();
        if (path) names[*path] = master->originalFileName().value_or(master->fileName().value_or(*path));
      }
    if (auto* videos = capability<HasVideos>(library))
      for (const auto& video : videos->videos(nullptr))
        if (const auto path = video->videoPath())
          names[*path] = video->originalFileName().value_or(video->fileName().value_or(*path));
    return [names](const std::string& section, const std::string& key) {
      const auto bar = key.find('|');
      const auto found = names.find(key.substr(0, bar));
      if (found == names.end()) return testing::fileNameMatchKey(section, key);
      return found->second + (bar == std::string::npos ? "" : key.substr(bar));
    };
  };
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
};

CatalogHelperConfiguration skipFileMetadata() {
  return CatalogHelperConfiguration{
      CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)};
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

const std::vector<Source>& sources() {
  static const std::vector<Source> all{
      {"Lightroom", CatalogType::lightroom(),
       [](const fs::path& folder) { return testing::buildFullLightroomCatalog(folder); }, skipFileMetadata()},
      {"Aperture",
       CatalogType::aperture(),
       [](const fs::path& folder) { return tests::writeGoldenApertureLibrary(folder.string()); },
       {},
       byFileNames(),
       {{"masters", "", "the referenced files are on a disk that is not mounted: there is nothing to copy",
         "Cafe\u0301_0002"}}},
      {"Photos",
       CatalogType::newApplePhotos(),
       [](const fs::path& folder) {
         return tremoline::testing::buildPhotosSampleLibrary(folder, tremoline::testing::currentPhotosGenerations()[2])
             .package.string();
       },
       {},
       byOriginalNames(),
       {{"masters", "", "the referenced original is offline: there is nothing to copy", "DSC_1000.NEF"},
        {"versions", "", "the referenced original is offline: there is nothing to copy", "DSC_1000.NEF"},
        {"versions", "width", "the raw file of the pair is a stand-in that holds no image", "IMG_1003.cr2"},
        {"versions", "height", "the raw file of the pair is a stand-in that holds no image", "IMG_1003.cr2"}}},
      {"OlderPhotos",
       CatalogType::photosLegacy(),
       [](const fs::path& folder) { return tests::writeTripLegacyPhotosLibrary(folder.string()); },
       {},
       byFileNames(),
       {{"masters", "", "the photo written last has no file: there is nothing to copy", "late.jpg"},
        {"versions", "", "the photo written last has no file: there is nothing to copy", "late.jpg"},
        {"masters", "", "the referenced file is on a disk that is not mounted: there is nothing to copy",
         "IMG_0042.jpg"},
        {"videos", "", "the referenced file is on a disk that is not mounted: there is nothing to copy", "boat.mp4"},
        // The library records processed sizes (4032 x 3024) its masters (6000 x 4000) do not have, and
        // its files are stand-ins that hold no image.
        {"versions", "width", "the library's processed sizes are not its stand-in files'"},
        {"versions", "height", "the library's processed sizes are not its stand-in files'"},
        {"masters", "captureDate",
         "the library's master row records no zone, its version does: the master's time is "
         "the UTC clock",
         "IMG_0001.JPG"}}},
      {"CaptureOne",
       CatalogType::captureOne(),
       [](const fs::path& folder) { return tremoline::testing::writeGoldenCaptureOneCatalog(folder, 1600).string(); },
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
       [](const fs::path& folder) { return tremoline::testing::writeGoldenCaptureOneSession(folder).string(); }},
      // A Luminar catalog with its files is one our writer made: the way into Luminar and back out.
      {"LuminarAI", CatalogType::luminarAI(),
       [](const fs::path& folder) { return writtenLuminarCatalog(folder, LuminarAppVersion::luminarAI); }},
      {"LuminarNeo", CatalogType::luminarNeo(),
       [](const fs::path& folder) { return writtenLuminarCatalog(folder, LuminarAppVersion::luminarNeo); }},
      {"FolderTree", CatalogType::fileSystem(),
       [](const fs::path& folder) {
         tremoline::testing::buildSideCarKindsTree(folder / "Tree");
         return (folder / "Tree").string();
       }},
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
         fx::write(catalog, fx::build(fx::standardCatalog(true, fx::fakeJpeg())));
         fx::writeMediaFiles(folder / "media");
         catalogVolumeService().addVolumeMapping("Macintosh HD", (folder / "media/Macintosh HD").string());
         catalogVolumeService().addVolumeMapping("Photos", (folder / "media/Photos").string());
         return catalog.string();
       },
       {},
       byFileNames(),
       // The media files are small stand-ins: their sizes are not the catalog's, and one holds a
       // date the catalog does not record.
       {{"versions", "width", "the catalog records sizes its stand-in files do not have"},
        {"versions", "height", "the catalog records sizes its stand-in files do not have"},
        {"versions", "captureDate", "the stand-in file holds a date the catalog does not record", "写真.tif"},
        {"masters", "captureDate", "the stand-in file holds a date the catalog does not record", "写真.tif"}}},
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

// The Lightroom writer files the source's top albums and projects under sets of its own: its albums
// and folders pair by their paths below those.
std::string withoutWritersSets(const std::string& section, const std::string& key) {
  auto rewritten = testing::fileNameMatchKey(section, key);
  if (section != "albums" && section != "folders") return rewritten;
  for (const std::string set : {"All Albums/", "All Projects/"}) {
    const auto colon = section == "albums" ? rewritten.find(':') + 1 : 0;
    if (rewritten.compare(colon, set.size(), set) == 0) return rewritten.erase(colon, set.size());
  }
  return rewritten;
}

// Lightroom has no projects: a project, or a set that holds photos only, is a collection of its
// photos there, which the listing compares as an album.
std::vector<testing::ContentDifference> withoutProjectsAsCollections(
    std::vector<testing::ContentDifference> differences, const CatalogListing& written) {
  std::set<std::string> albums;
  if (const auto* section = written.section("albums"))
    for (const auto& row : section->rows) albums.insert(row.matchKey);
  std::erase_if(differences, [&](const testing::ContentDifference& difference) {
    return difference.section == "folders" && difference.field.empty() && !difference.added &&
           albums.count("album:" + difference.row);
  });
  return differences;
}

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
    LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, out.string());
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
    if (!written.error && outcome.catalogPath)
      written.reader = loaded(CatalogHelperFactory::getCatalogHelper(
          fs::path(*outcome.catalogPath).parent_path().string(), skipFileMetadata()));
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
    auto outcome = convertIntoLuminar(reader, options);
    written.result = std::move(outcome.result);
    written.error = outcome.error;
    if (!written.error && outcome.catalogPath)
      written.reader = loaded(CatalogHelperFactory::getCatalogHelper(*outcome.catalogPath, {}));
  }
  return written;
}

// ---- what every catalog of a destination records its own way -----------------------------------

// Not losses: the written catalog's own paths, sessions, volumes and counts, and what its writer
// adds of its own.
std::vector<AllowedLoss> recordedByTheDestination(const Destination& destination) {
  std::vector<AllowedLoss> own{
      {"library", "*", "the written catalog is a new one, with its own name and identity"},
      {"masters", "path", "the destination holds or names the masters at its own paths"},
      {"masters", "resolvedPath", "the destination holds or names the masters at its own paths"},
      {"masters", "resolvedBy", "the destination's files are found where it is"},
      {"masters", "reference", "the destination refers to its own copies"},
      {"masters", "size", "the destination records the size of the file it holds"},
      {"masters", "importSession", "the destination makes its own import sessions"},
      {"masters", "importUuid", "the destination makes its own import sessions"},
      {"imports", "", "the destination makes its own import sessions"},
      {"volumes", "", "the destination lies on this machine's volume"},
      {"volumes", "*", "the destination lies on this machine's volume"},
      {"videos", "path", "the destination holds or names the videos at its own paths"},
      {"videos", "resolvedBy", "the destination's files are found where it is"},
      {"videos", "size", "the destination records the size of the file it holds"},
      {"timeline", "", "the destination's timeline counts its own dates"},
      {"timeline", "count", "the destination's timeline counts its own dates"},
  };
  const auto raw = destination.kind.rawValue();
  if (raw == CatalogType::lightroom().rawValue()) {
    own = testing::joined(own, testing::lightroomCatalogRecording());
  } else if (raw == CatalogType::captureOne().rawValue()) {
    own = testing::joined(
        own, {
                 {"masters", "name", "Capture One names a master by its file"},
                 {"versions", "name", "Capture One names a variant by its title"},
                 {"albums", "", "the writer's smart albums of its own keywords", "smart:Tremoline/", true},
                 {"albums", "", "top-level albums and projects go into the writer's folders", "album:All ", true},
                 {"folders", "", "the writer's folders for the top-level projects and albums", "All ", true},
                 {"folders", "", "the writer's own folder of generated collections", "Tremoline", true},
                 {"keywords", "", "the writer's quality, flag and people keywords", "Conversion from", true},
                 {"keywords", "", "the writer's quality, flag and people keywords", "Picked (in", true},
                 {"keywords", "", "the writer's quality, flag and people keywords", "Rejected (in", true},
                 {"keywords", "", "the writer's quality, flag and people keywords", "Faces (from", true},
                 {"keywords", "", "the writer's quality, flag and people keywords", "With a preset (in", true},
                 {"keywords", "referenced", "a Capture One keyword is listed as used"},
                 {"keywords", "synonyms", "the writer writes no synonyms"},
                 {"keywords", "includeOnExport", "Capture One exports every keyword"},
                 {"versions", "keywords", "the writer's flag, quality and people keywords"},
                 {"versions", "title", "Capture One names a variant by its title"},
                 {"videos", "name", "Capture One names a video by its file and keeps the name as its title"},
                 {"videos", "title", "Capture One names a video by its file and keeps the name as its title"},
                 {"versions", "whiteBalance.*",
                  "Capture One keeps a white balance as multipliers, which need the camera's calibration"},
                 {"versions", "curves.rgb", "Capture One keeps curve points with three decimals"},
                 {"versions", "blackAndWhite.mix", "the mix reads back in Capture One's six channels"},
             });
  } else if (raw == CatalogType::fileSystem().rawValue()) {
    own = testing::joined(own, {
                                   {"masters", "name", "a tree names a master by its file"},
                                   {"versions", "name", "a tree's version is named after its file"},
                                   {"versions", "isMaster", "a tree holds one version per master"},
                                   {"videos", "name", "a tree names a video by its file name"},
                                   {"keywords", "referenced", "a tree's keywords are those its sidecars name"},
                                   {"keywords", "", "a tree's keywords are those its sidecars name"},
                                   {"people", "", "a tree's people are those its face regions name", "", true},
                                   // The catalog's own rotation is written into the sidecar: the tree's
                                   // master is the file as it is, its version shows the rotation.
                                   {"masters", "orientation", "a tree's master is its file as it is"},
                                   {"masters", "captureDate", "a tree's master is its file as it is"},
                                   {"masters", "width", "a tree's master is its file as it is"},
                                   {"masters", "height", "a tree's master is its file as it is"},
                                   {"videos", "duration", "a tree reads a video's duration from the file itself"},
                               });
  } else if (raw == CatalogType::newApplePhotos().rawValue()) {
    own = testing::joined(
        own,
        {
            {"masters", "name", "the new library names its copies by their original names"},
            {"versions", "name", "the edited title becomes the asset's own title"},
            {"versions", "captureDateOffset",
             "Photos records an offset for every date: the machine's where the source has none"},
            {"albums", "", "the writer's albums of the conversion's quality", "album:Tremoline Import/", true},
            {"folders", "", "the writer's folder of the conversion's albums", "Tremoline Import", true},
            {"albums", "", "the writer files projects under its own \"All Projects\" folder", "album:All Projects/",
             true},
            {"folders", "", "the writer files projects under its own \"All Projects\" folder", "All Projects", true},
        });
  } else {
    const char* everyVersion = "every version is a Luminar image of its own, with its own copy of the master file";
    own = testing::joined(own, {
                                   {"masters", "name", "Luminar names an image by its file name"},
                                   {"masters", "", everyVersion, "", true},
                                   {"versions", "name", "a Luminar image is named after its file"},
                                   {"versions", "isMaster", everyVersion},
                                   {"versions", "stateId", "every written state gets a fresh identifier"},
                                   {"albums", "members", everyVersion},
                                   {"albums", "", "the writer's own collections", "album:", true},
                                   {"imports", "masters", everyVersion},
                                   {"masters", "orientation", "Luminar records no orientation in its rows"},
                                   {"versions", "orientation", "Luminar records no orientation in its rows"},
                                   {"versions", "rotation", "Luminar records no orientation in its rows"},
                                   {"masters", "captureDate", "Luminar keeps whole seconds"},
                                   {"versions", "captureDate", "Luminar keeps whole seconds"},
                                   {"versions", "favorite", "Luminar's pick flag reads as a favourite"},
                               });
    // The fixtures' files hold no camera values, and Luminar reads them from the file.
    for (const char* field : {"aperture", "shutter", "iso", "focalLength", "camera", "make", "lens", "flash"})
      own.push_back({"versions", field, "Luminar reads camera values from the master file; the fixtures' hold none"});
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
      {"Photos",
       "Foldertree",
       {"masters", "", "a tree holds the JPEG of a raw+JPEG pair beside its raw, as a file of its own", "IMG_1003.jpeg",
        true}},
      {"IView",
       "Foldertree",
       {"keywords", "person", "a tree knows as people the keywords its photos name as shown, not their parents",
        "People"}},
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
const std::vector<KnownFault>& knownFaults() {
  static const std::vector<KnownFault> faults{
      {"Aperture",
       "ApplePhotos",
       {"albums", "members",
        "album:Beste Bilder members: [Café_0002.CR2|master,IMG_0001.JPG|master] -> [IMG_0001.JPG#2|master]"}},
      {"Aperture", "ApplePhotos", {"albums", "parent", "album:Beste Bilder parent: \"(not listed)\" -> null"}},
      {"Aperture", "ApplePhotos", {"folders", "", "Reisen: missing in the written catalog", "Reisen"}},
      {"Aperture",
       "ApplePhotos",
       {"folders", "", "Reisen/Ísland 2013: missing in the written catalog", "Reisen/Ísland 2013"}},
      {"Aperture", "ApplePhotos", {"folders", "", "東京: missing in the written catalog", "東京"}},
      {"Aperture", "ApplePhotos", {"imports", "masters", "2013-05-11T21:20:00Z masters: 1 -> 2"}},
      {"Aperture", "ApplePhotos", {"masters", "", "Café_0002.CR2: missing in the written catalog", "Café_0002.CR2"}},
      {"Aperture", "ApplePhotos", {"masters", "", "Café_0002.JPG: missing in the written catalog", "Café_0002.JPG"}},
      {"Aperture",
       "ApplePhotos",
       {"stacks", "", "Café_0002.CR2|master,Café_0002.JPG|master: missing in the written catalog",
        "Café_0002.CR2|master,Café_0002.JPG|master"}},
      {"Aperture", "ApplePhotos", {"versions", "aperture", "IMG_0001.JPG|master aperture: 8 -> null"}},
      {"Aperture",
       "ApplePhotos",
       {"versions", "camera", "IMG_0001.JPG|master camera: \"Canon EOS 5D Mark III\" -> null"}},
      {"Aperture", "ApplePhotos", {"versions", "caption", "IMG_0001.JPG|master caption: \"Eis am Strand\" -> null"}},
      {"Aperture", "ApplePhotos", {"versions", "city", "IMG_0001.JPG|master city: Höfn -> null"}},
      {"Aperture", "ApplePhotos", {"versions", "country", "IMG_0001.JPG|master country: Iceland -> null"}},
      {"Aperture", "ApplePhotos", {"versions", "favorite", "IMG_0001.JPG|master favorite: null -> false"}},
      {"Aperture", "ApplePhotos", {"versions", "flash", "IMG_0001.JPG|master flash: 16 -> 0"}},
      {"Aperture", "ApplePhotos", {"versions", "focalLength", "IMG_0001.JPG|master focalLength: 47 -> null"}},
      {"Aperture", "ApplePhotos", {"versions", "iso", "IMG_0001.JPG|master iso: 200 -> null"}},
      {"Aperture", "ApplePhotos", {"versions", "latitude", "IMG_0001.JPG|master latitude: 64.0484 -> null"}},
      {"Aperture", "ApplePhotos", {"versions", "lens", "IMG_0001.JPG|master lens: \"EF24-105mm f/4L IS USM\" -> null"}},
      {"Aperture",
       "ApplePhotos",
       {"versions", "light.exposure", "IMG_0001.JPG|master light.exposure: 0.5 -> (no field)"}},
      {"Aperture", "ApplePhotos", {"versions", "longitude", "IMG_0001.JPG|master longitude: -16.1794 -> null"}},
      {"Aperture", "ApplePhotos", {"versions", "make", "IMG_0001.JPG|master make: Canon -> null"}},
      {"Aperture", "ApplePhotos", {"versions", "shutter", "IMG_0001.JPG|master shutter: 0.008 -> null"}},
      {"Aperture", "ApplePhotos", {"versions", "title", "IMG_0001.JPG|master title: Jökulsárlón -> Schwarzweiß"}},
      {"Aperture", "ApplePhotos", {"videos", "captureDateOffset", "MVI_0003.MOV captureDateOffset: null -> +00:00"}},
      {"Aperture", "ApplePhotos", {"videos", "favorite", "MVI_0003.MOV favorite: null -> false"}},
      {"Aperture", "ApplePhotos", {"videos", "title", "MVI_0003.MOV title: null -> Bahnhof"}},
      {"CaptureOne",
       "ApplePhotos",
       {"albums", "", "album:Portfolio/Portfolio Content: added in the written catalog",
        "album:Portfolio/Portfolio Content", true}},
      {"CaptureOne", "ApplePhotos", {"albums", "members", "album:Portfolio/Best members: [IMG_0002.CR3|master] -> []"}},
      {"CaptureOne", "ApplePhotos", {"folders", "kind", "Portfolio kind: project -> folder"}},
      {"CaptureOne", "ApplePhotos", {"keywords", "referenced", "Animals referenced: true -> false"}},
      {"CaptureOne", "ApplePhotos", {"masters", "", "Amélie.jpg: missing in the written catalog", "Amélie.jpg"}},
      {"CaptureOne", "ApplePhotos", {"masters", "", "IMG_0002.CR3: missing in the written catalog", "IMG_0002.CR3"}},
      {"CaptureOne", "ApplePhotos", {"versions", "altitude", "IMG_0001.JPG|master altitude: 35 -> null"}},
      {"CaptureOne", "ApplePhotos", {"versions", "caption", "IMG_0001.JPG|master caption: \"Café au lait\" -> null"}},
      {"CaptureOne", "ApplePhotos", {"versions", "city", "IMG_0001.JPG|master city: Paris -> null"}},
      {"CaptureOne", "ApplePhotos", {"versions", "country", "IMG_0001.JPG|master country: France -> null"}},
      {"CaptureOne",
       "ApplePhotos",
       {"versions", "crop.enabled", "IMG_0001.JPG|master crop.enabled: (no field) -> true"}},
      {"CaptureOne", "ApplePhotos", {"versions", "crop.height", "IMG_0001.JPG|master crop.height: (no field) -> 12"}},
      {"CaptureOne", "ApplePhotos", {"versions", "crop.width", "IMG_0001.JPG|master crop.width: (no field) -> 8"}},
      {"CaptureOne", "ApplePhotos", {"versions", "crop.x", "IMG_0001.JPG|master crop.x: (no field) -> 4"}},
      {"CaptureOne",
       "ApplePhotos",
       {"versions", "curves.red", "IMG_0001.JPG|master curves.red: \"0,0 0.5,0.6 1,1\" -> (no field)"}},
      {"CaptureOne", "ApplePhotos", {"versions", "favorite", "IMG_0001.JPG|master favorite: null -> false"}},
      {"CaptureOne",
       "ApplePhotos",
       {"versions", "flip.enabled", "IMG_0001.JPG|master flip.enabled: (no field) -> true"}},
      {"CaptureOne",
       "ApplePhotos",
       {"versions", "flip.type", "IMG_0001.JPG|master flip.type: (no field) -> horizontal"}},
      {"CaptureOne", "ApplePhotos", {"versions", "headline", "IMG_0001.JPG|master headline: Paris -> null"}},
      {"CaptureOne", "ApplePhotos", {"versions", "height", "IMG_0001.JPG|master height: 12 -> 8"}},
      {"CaptureOne",
       "ApplePhotos",
       {"versions", "light.contrast", "IMG_0001.JPG|master light.contrast: 20 -> (no field)"}},
      {"CaptureOne",
       "ApplePhotos",
       {"versions", "light.exposure", "IMG_0001.JPG|master light.exposure: 0.5 -> (no field)"}},
      {"CaptureOne",
       "ApplePhotos",
       {"versions", "title", "IMG_0001.JPG|master title: \"Tour Eiffel\" -> \"Tour Eiffel (crop)\""}},
      {"CaptureOne",
       "ApplePhotos",
       {"versions", "usageTerms", "IMG_0001.JPG|master usageTerms: \"All rights reserved\" -> null"}},
      {"CaptureOne",
       "ApplePhotos",
       {"versions", "whiteBalance.enabled", "IMG_0001.JPG|master whiteBalance.enabled: true -> (no field)"}},
      {"CaptureOne",
       "ApplePhotos",
       {"versions", "whiteBalance.model", "IMG_0001.JPG|master whiteBalance.model: 3 -> (no field)"}},
      {"CaptureOne",
       "ApplePhotos",
       {"versions", "whiteBalance.setting", "IMG_0001.JPG|master whiteBalance.setting: \"As Shot\" -> (no field)"}},
      {"CaptureOne", "ApplePhotos", {"versions", "width", "IMG_0001.JPG|master width: 16 -> 12"}},
      {"CaptureOne", "ApplePhotos", {"videos", "captureDateOffset", "CLIP_0001.MOV captureDateOffset: null -> +00:00"}},
      {"CaptureOne", "ApplePhotos", {"videos", "duration", "CLIP_0001.MOV duration: null -> 0"}},
      {"CaptureOne", "ApplePhotos", {"videos", "favorite", "CLIP_0001.MOV favorite: null -> false"}},
      {"CaptureOne", "ApplePhotos", {"videos", "rating", "CLIP_0001.MOV rating: 3 -> null"}},
      {"CaptureOne", "ApplePhotos", {"videos", "title", "CLIP_0001.MOV title: Seine -> CLIP_0001"}},
      {"CaptureOneSession", "ApplePhotos", {"versions", "favorite", "SHOOT_001.JPG|master favorite: null -> false"}},
      {"CaptureOneSession",
       "ApplePhotos",
       {"versions", "whiteBalance.enabled", "SHOOT_001.JPG|master whiteBalance.enabled: true -> (no field)"}},
      {"CaptureOneSession",
       "ApplePhotos",
       {"versions", "whiteBalance.model", "SHOOT_001.JPG|master whiteBalance.model: 3 -> (no field)"}},
      {"CaptureOneSession",
       "ApplePhotos",
       {"versions", "whiteBalance.setting", "SHOOT_001.JPG|master whiteBalance.setting: \"As Shot\" -> (no field)"}},
      {"IView", "ApplePhotos", {"keywords", "referenced", "Events referenced: true -> false"}},
      {"IView", "ApplePhotos", {"masters", "captureDate", "写真.tif captureDate: null -> 2026-12-18T08:36:58.453Z"}},
      {"IView", "ApplePhotos", {"versions", "altitude", "IMG_0001.JPG|master altitude: 11 -> null"}},
      {"IView", "ApplePhotos", {"versions", "caption", "写真.tif|master caption: \"\" -> null"}},
      {"IView",
       "ApplePhotos",
       {"versions", "captureDate", "写真.tif|master captureDate: null -> 2026-12-18T08:36:58.453Z"}},
      {"IView", "ApplePhotos", {"versions", "city", "IMG_0001.JPG|master city: London -> null"}},
      {"IView", "ApplePhotos", {"versions", "country", "IMG_0001.JPG|master country: \"United Kingdom\" -> null"}},
      {"IView", "ApplePhotos", {"versions", "countryCode", "IMG_0001.JPG|master countryCode: GBR -> null"}},
      {"IView", "ApplePhotos", {"versions", "favorite", "写真.tif|master favorite: null -> false"}},
      {"IView", "ApplePhotos", {"versions", "flash", "IMG_0001.JPG|master flash: 7 -> 1"}},
      {"IView", "ApplePhotos", {"versions", "headline", "IMG_0001.JPG|master headline: \"Bridge at dusk\" -> null"}},
      {"IView",
       "ApplePhotos",
       {"versions", "instructions", "IMG_0001.JPG|master instructions: \"No cropping\" -> null"}},
      {"IView", "ApplePhotos", {"versions", "location", "IMG_0001.JPG|master location: \"Tower Hill\" -> null"}},
      {"IView", "ApplePhotos", {"versions", "source", "IMG_0001.JPG|master source: \"Own work\" -> null"}},
      {"IView", "ApplePhotos", {"versions", "state", "IMG_0001.JPG|master state: England -> null"}},
      {"IView", "ApplePhotos", {"videos", "caption", "clip.MOV caption: \"\" -> null"}},
      {"IView", "ApplePhotos", {"videos", "captureDate", "clip.MOV captureDate: null -> 2026-12-18T08:36:58.480Z"}},
      {"IView", "ApplePhotos", {"videos", "favorite", "clip.MOV favorite: null -> false"}},
      {"IView", "ApplePhotos", {"videos", "keywords", "clip.MOV keywords: [\"Events|Summer trip\"] -> []"}},
      {"IView", "ApplePhotos", {"videos", "title", "clip.MOV title: Waves -> clip.MOV"}},
      {"Lightroom",
       "ApplePhotos",
       {"albums", "", "smart:Journeys/Picked: missing in the written catalog", "smart:Journeys/Picked"}},
      {"Lightroom",
       "ApplePhotos",
       {"albums", "members",
        "album:Journeys/Japan members: [IMG_0003.jpg|master,\"東京 夜.jpg|copy:Black and white\",\"東京 "
        "夜.jpg|master\"] -> [I..."}},
      {"Lightroom", "ApplePhotos", {"imports", "masters", "2023-12-05T10:00:00Z masters: 3 -> 4"}},
      {"Lightroom", "ApplePhotos", {"keywords", "includeOnExport", "Secret includeOnExport: false -> true"}},
      {"Lightroom",
       "ApplePhotos",
       {"masters", "captureDate", "東京 夜.jpg captureDate: 2023-12-02T18:45:31.270Z -> 2023-12-02T18:45:31Z"}},
      {"Lightroom",
       "ApplePhotos",
       {"stacks", "", "Café.jpg|master,IMG_0003.jpg|master: missing in the written catalog",
        "Café.jpg|master,IMG_0003.jpg|master"}},
      {"Lightroom", "ApplePhotos", {"versions", "aperture", "東京 夜.jpg|master aperture: 5.6 -> null"}},
      {"Lightroom", "ApplePhotos", {"versions", "camera", "東京 夜.jpg|master camera: X-T5 -> null"}},
      {"Lightroom", "ApplePhotos", {"versions", "city", "東京 夜.jpg|master city: Tokyo -> null"}},
      {"Lightroom", "ApplePhotos", {"versions", "country", "東京 夜.jpg|master country: Japan -> null"}},
      {"Lightroom", "ApplePhotos", {"versions", "countryCode", "東京 夜.jpg|master countryCode: JPN -> null"}},
      {"Lightroom",
       "ApplePhotos",
       {"versions", "curves.rgb",
        "東京 夜.jpg|master curves.rgb: \"0,0 0.25098039215686274,0.2196078431372549 "
        "0.7529411764705882,0.78431372549019..."}},
      {"Lightroom", "ApplePhotos", {"versions", "favorite", "Café.jpg|master favorite: null -> false"}},
      {"Lightroom", "ApplePhotos", {"versions", "flash", "東京 夜.jpg|master flash: 1 -> 0"}},
      {"Lightroom", "ApplePhotos", {"versions", "focalLength", "東京 夜.jpg|master focalLength: 35 -> null"}},
      {"Lightroom", "ApplePhotos", {"versions", "iso", "東京 夜.jpg|master iso: 400 -> null"}},
      {"Lightroom", "ApplePhotos", {"versions", "latitude", "東京 夜.jpg|master latitude: 35.6595 -> null"}},
      {"Lightroom", "ApplePhotos", {"versions", "lens", "東京 夜.jpg|master lens: \"XF35mmF1.4 R\" -> null"}},
      {"Lightroom",
       "ApplePhotos",
       {"versions", "light.contrast", "東京 夜.jpg|master light.contrast: 12 -> (no field)"}},
      {"Lightroom",
       "ApplePhotos",
       {"versions", "light.exposure", "東京 夜.jpg|master light.exposure: 0.5 -> (no field)"}},
      {"Lightroom",
       "ApplePhotos",
       {"versions", "light.highlights", "東京 夜.jpg|master light.highlights: -20 -> (no field)"}},
      {"Lightroom", "ApplePhotos", {"versions", "light.shadows", "東京 夜.jpg|master light.shadows: 15 -> (no field)"}},
      {"Lightroom", "ApplePhotos", {"versions", "location", "東京 夜.jpg|master location: Shibuya -> null"}},
      {"Lightroom", "ApplePhotos", {"versions", "longitude", "東京 夜.jpg|master longitude: 139.7005 -> null"}},
      {"Lightroom", "ApplePhotos", {"versions", "rotation", "東京 夜.jpg|master rotation: 90 -> 0"}},
      {"Lightroom", "ApplePhotos", {"versions", "shutter", "東京 夜.jpg|master shutter: 0.004 -> null"}},
      {"Lightroom", "ApplePhotos", {"versions", "state", "東京 夜.jpg|master state: Tokyo-to -> null"}},
      {"Lightroom",
       "ApplePhotos",
       {"versions", "straighten.angle", "東京 夜.jpg|master straighten.angle: 3.5 -> (no field)"}},
      {"Lightroom",
       "ApplePhotos",
       {"versions", "straighten.enabled", "東京 夜.jpg|master straighten.enabled: true -> (no field)"}},
      {"Lightroom",
       "ApplePhotos",
       {"versions", "title", "東京 夜.jpg|master title: \"Neon rain\" -> \"Black and white\""}},
      {"Lightroom",
       "ApplePhotos",
       {"versions", "whiteBalance.enabled", "東京 夜.jpg|master whiteBalance.enabled: true -> (no field)"}},
      {"Lightroom",
       "ApplePhotos",
       {"versions", "whiteBalance.setting", "東京 夜.jpg|master whiteBalance.setting: Custom -> (no field)"}},
      {"Lightroom",
       "ApplePhotos",
       {"versions", "whiteBalance.temperature", "東京 夜.jpg|master whiteBalance.temperature: 5600 -> (no field)"}},
      {"Lightroom",
       "ApplePhotos",
       {"versions", "whiteBalance.tint", "東京 夜.jpg|master whiteBalance.tint: 6.666666666666667 -> (no field)"}},
      {"Lightroom", "ApplePhotos", {"videos", "captureDateOffset", "clip.mov captureDateOffset: null -> +00:00"}},
      {"Lightroom", "ApplePhotos", {"videos", "favorite", "clip.mov favorite: null -> false"}},
      {"Lightroom", "ApplePhotos", {"videos", "rating", "clip.mov rating: 0 -> null"}},
      {"Lightroom", "ApplePhotos", {"videos", "title", "clip.mov title: null -> clip"}},
      {"LuminarAI",
       "ApplePhotos",
       {"albums", "members",
        "album:Conversion With Losses members: [\"東京 夜.jpg|master\"] -> [\"東京 夜-1.jpg|master\"]"}},
      {"LuminarAI", "ApplePhotos", {"masters", "", "東京 夜.jpg: missing in the written catalog", "東京 夜.jpg"}},
      {"LuminarAI",
       "ApplePhotos",
       {"versions", "blackAndWhite.mix",
        "東京 夜.jpg|master blackAndWhite.mix: \"Source:Luminar4 Type:ROYGABPM R=0.0 O=0.0 Y=0.0 G=0.0 C=0.0 B=0.0 "
        "P=0.0..."}},
      {"LuminarAI",
       "ApplePhotos",
       {"versions", "curves.rgb",
        "東京 夜.jpg|master curves.rgb: (no field) -> \"0,0 0.25098039215686274,0.2196078431372549 "
        "0.7529411764705882,0...."}},
      {"LuminarAI", "ApplePhotos", {"versions", "favorite", "Café.jpg|master favorite: null -> false"}},
      {"LuminarAI",
       "ApplePhotos",
       {"versions", "light.contrast", "東京 夜.jpg|master light.contrast: (no field) -> 12"}},
      {"LuminarAI",
       "ApplePhotos",
       {"versions", "light.exposure", "東京 夜.jpg|master light.exposure: (no field) -> 0.5"}},
      {"LuminarAI",
       "ApplePhotos",
       {"versions", "light.highlights", "東京 夜.jpg|master light.highlights: (no field) -> -20"}},
      {"LuminarAI", "ApplePhotos", {"versions", "light.shadows", "東京 夜.jpg|master light.shadows: (no field) -> 15"}},
      {"LuminarAI",
       "ApplePhotos",
       {"versions", "straighten.angle", "東京 夜.jpg|master straighten.angle: (no field) -> 3.5"}},
      {"LuminarAI",
       "ApplePhotos",
       {"versions", "straighten.enabled", "東京 夜.jpg|master straighten.enabled: (no field) -> true"}},
      {"LuminarAI", "ApplePhotos", {"versions", "title", "Café.jpg|master title: null -> Café"}},
      {"LuminarAI", "ApplePhotos", {"versions", "whiteBalance.model", "東京 夜.jpg|master whiteBalance.model: 3 -> 0"}},
      {"LuminarAI",
       "ApplePhotos",
       {"versions", "whiteBalance.setting", "東京 夜.jpg|master whiteBalance.setting: \"As Shot\" -> Custom"}},
      {"LuminarAI",
       "ApplePhotos",
       {"versions", "whiteBalance.temperature", "東京 夜.jpg|master whiteBalance.temperature: 0 -> 5006"}},
      {"LuminarAI",
       "ApplePhotos",
       {"versions", "whiteBalance.tint", "東京 夜.jpg|master whiteBalance.tint: 0 -> 6.666666666666667"}},
      {"Aperture",
       "CaptureOne",
       {"albums", "", "album:Beste Bilder: missing in the written catalog", "album:Beste Bilder"}},
      {"Aperture", "CaptureOne", {"folders", "", "Reisen: missing in the written catalog", "Reisen"}},
      {"Aperture",
       "CaptureOne",
       {"folders", "", "Reisen/Ísland 2013: missing in the written catalog", "Reisen/Ísland 2013"}},
      {"Aperture", "CaptureOne", {"folders", "", "東京: missing in the written catalog", "東京"}},
      {"Aperture",
       "CaptureOne",
       {"versions", "", "IMG_0001.JPG|copy:Schwarzweiß: missing in the written catalog",
        "IMG_0001.JPG|copy:Schwarzweiß"}},
      {"Aperture",
       "CaptureOne",
       {"versions", "", "IMG_0001.JPG|copy:Jökulsárlón: added in the written catalog", "IMG_0001.JPG|copy:Jökulsárlón",
        true}},
      {"FolderTree", "CaptureOne", {"albums", "parent", "album:dxo parent: \"(not listed)\" -> null"}},
      {"FolderTree", "CaptureOne", {"folders", "", "dxo: missing in the written catalog", "dxo"}},
      {"FolderTree", "CaptureOne", {"folders", "", "exiftool: missing in the written catalog", "exiftool"}},
      {"FolderTree", "CaptureOne", {"folders", "", "lightroom: missing in the written catalog", "lightroom"}},
      {"FolderTree", "CaptureOne", {"folders", "", "on1: missing in the written catalog", "on1"}},
      {"FolderTree",
       "CaptureOne",
       {"masters", "captureDate", "Kyōto.jpg captureDate: 2023-12-02T18:45:31Z -> 2023-12-02T18:45:31.270Z"}},
      {"FolderTree", "CaptureOne", {"versions", "color.vibrance", "IMG_2.jpg|master color.vibrance: 20 -> 0"}},
      {"FolderTree", "CaptureOne", {"versions", "crop.x", "IMG_2.jpg|master crop.x: 0.2 -> 0"}},
      {"FolderTree", "CaptureOne", {"versions", "crop.y", "IMG_2.jpg|master crop.y: 0.09999999999999998 -> 1"}},
      {"FolderTree", "CaptureOne", {"versions", "effects.texture", "IMG_2.jpg|master effects.texture: 10 -> null"}},
      {"FolderTree", "CaptureOne", {"versions", "favorite", "IMG_3.jpg|master favorite: false -> null"}},
      {"FolderTree",
       "CaptureOne",
       {"versions", "unsupportedAdjustments", "IMG_4.jpg|master unsupportedAdjustments: true -> (no field)"}},
      {"IView", "CaptureOne", {"albums", "", "album:Empty/Sub: missing in the written catalog", "album:Empty/Sub"}},
      {"IView", "CaptureOne", {"albums", "", "album:Trips/2004: missing in the written catalog", "album:Trips/2004"}},
      {"IView", "CaptureOne", {"albums", "", "album:2004: added in the written catalog", "album:2004", true}},
      {"IView", "CaptureOne", {"albums", "", "album:Sub: added in the written catalog", "album:Sub", true}},
      {"IView", "CaptureOne", {"folders", "", "Empty: missing in the written catalog", "Empty"}},
      {"IView", "CaptureOne", {"folders", "", "Empty/Sub: missing in the written catalog", "Empty/Sub"}},
      {"IView", "CaptureOne", {"folders", "", "Favourites: missing in the written catalog", "Favourites"}},
      {"IView", "CaptureOne", {"folders", "", "Trips: missing in the written catalog", "Trips"}},
      {"IView", "CaptureOne", {"folders", "", "Trips/2004: missing in the written catalog", "Trips/2004"}},
      {"IView", "CaptureOne", {"versions", "caption", "写真.tif|master caption: \"\" -> null"}},
      {"IView", "CaptureOne", {"versions", "label", "IMG_0006.jpg|master label: cyan -> clear"}},
      {"IView", "CaptureOne", {"videos", "caption", "clip.MOV caption: \"\" -> null"}},
      {"IView", "CaptureOne", {"videos", "keywords", "clip.MOV keywords: [\"Events|Summer trip\"] -> []"}},
      {"Lightroom",
       "CaptureOne",
       {"stacks", "", "Café.jpg|master,IMG_0003.jpg|master: missing in the written catalog",
        "Café.jpg|master,IMG_0003.jpg|master"}},
      {"Lightroom", "CaptureOne", {"versions", "aperture", "東京 夜.jpg|copy:Black and white aperture: null -> 5.6"}},
      {"Lightroom", "CaptureOne", {"versions", "camera", "東京 夜.jpg|copy:Black and white camera: null -> X-T5"}},
      {"Lightroom", "CaptureOne", {"versions", "flash", "東京 夜.jpg|copy:Black and white flash: 0 -> 1"}},
      {"Lightroom",
       "CaptureOne",
       {"versions", "focalLength", "東京 夜.jpg|copy:Black and white focalLength: null -> 35"}},
      {"Lightroom", "CaptureOne", {"versions", "iso", "東京 夜.jpg|copy:Black and white iso: null -> 400"}},
      {"Lightroom",
       "CaptureOne",
       {"versions", "latitude", "東京 夜.jpg|copy:Black and white latitude: null -> 35.6595"}},
      {"Lightroom",
       "CaptureOne",
       {"versions", "lens", "東京 夜.jpg|copy:Black and white lens: null -> \"XF35mmF1.4 R\""}},
      {"Lightroom",
       "CaptureOne",
       {"versions", "longitude", "東京 夜.jpg|copy:Black and white longitude: null -> 139.7005"}},
      {"Lightroom", "CaptureOne", {"versions", "shutter", "東京 夜.jpg|copy:Black and white shutter: null -> 0.004"}},
      {"LuminarAI", "CaptureOne", {"masters", "", "東京 夜.jpg: missing in the written catalog", "東京 夜.jpg"}},
      {"LuminarAI",
       "CaptureOne",
       {"versions", "", "東京 夜.jpg|master: missing in the written catalog", "東京 夜.jpg|master"}},
      {"LuminarAI", "CaptureOne", {"versions", "city", "東京 夜.jpg|master city: null -> Tokyo"}},
      {"LuminarAI", "CaptureOne", {"versions", "country", "東京 夜.jpg|master country: null -> Japan"}},
      {"LuminarAI", "CaptureOne", {"versions", "countryCode", "東京 夜.jpg|master countryCode: null -> JPN"}},
      {"LuminarAI", "CaptureOne", {"versions", "creator", "東京 夜.jpg|master creator: null -> \"Anna Sato\""}},
      {"LuminarAI", "CaptureOne", {"versions", "label", "東京 夜.jpg|master label: yellow -> red"}},
      {"LuminarAI",
       "CaptureOne",
       {"versions", "light.contrast", "東京 夜.jpg|master light.contrast: (no field) -> 12"}},
      {"LuminarAI",
       "CaptureOne",
       {"versions", "light.exposure", "東京 夜.jpg|master light.exposure: (no field) -> 0.5"}},
      {"LuminarAI",
       "CaptureOne",
       {"versions", "light.highlights", "東京 夜.jpg|master light.highlights: (no field) -> -20"}},
      {"LuminarAI", "CaptureOne", {"versions", "light.shadows", "東京 夜.jpg|master light.shadows: (no field) -> 15"}},
      {"LuminarAI", "CaptureOne", {"versions", "location", "東京 夜.jpg|master location: null -> Shibuya"}},
      {"LuminarAI", "CaptureOne", {"versions", "rating", "東京 夜.jpg|master rating: 3 -> 5"}},
      {"LuminarAI", "CaptureOne", {"versions", "state", "東京 夜.jpg|master state: null -> Tokyo-to"}},
      {"LuminarAI",
       "CaptureOne",
       {"versions", "straighten.angle", "東京 夜.jpg|master straighten.angle: (no field) -> 3.5"}},
      {"LuminarAI",
       "CaptureOne",
       {"versions", "straighten.enabled", "東京 夜.jpg|master straighten.enabled: (no field) -> true"}},
      {"OlderPhotos",
       "CaptureOne",
       {"albums", "members",
        "album:Best of members: [IMG_0001.JPG|master] -> [IMG_0001.JPG|copy:,IMG_0001.JPG|master]"}},
      {"OlderPhotos", "CaptureOne", {"masters", "", "late.jpg: missing in the written catalog", "late.jpg"}},
      {"OlderPhotos", "CaptureOne", {"masters", "height", "IMG_0001.CR2 height: 6000 -> 4000"}},
      {"OlderPhotos", "CaptureOne", {"masters", "orientation", "IMG_0001.CR2 orientation: 6 -> 1"}},
      {"OlderPhotos", "CaptureOne", {"masters", "width", "IMG_0001.CR2 width: 4000 -> 6000"}},
      {"OlderPhotos",
       "CaptureOne",
       {"versions", "", "late.jpg|master: missing in the written catalog", "late.jpg|master"}},
      {"OlderPhotos",
       "CaptureOne",
       {"versions", "captureDate", "IMG_0042.jpg|master captureDate: null -> 2019-07-05T06:13:20Z"}},
      {"OlderPhotos", "CaptureOne", {"versions", "favorite", "IMG_0042.jpg|master favorite: false -> null"}},
      {"OlderPhotos", "CaptureOne", {"versions", "height", "IMG_0001.CR2|master height: 3024 -> 4000"}},
      {"OlderPhotos", "CaptureOne", {"versions", "orientation", "IMG_0001.JPG|copy: orientation: 6 -> 1"}},
      {"OlderPhotos", "CaptureOne", {"versions", "width", "IMG_0001.CR2|master width: 4032 -> 6000"}},
      {"OlderPhotos", "CaptureOne", {"videos", "favorite", "boat.mp4 favorite: false -> null"}},
      {"Photos", "CaptureOne", {"masters", "", "IMG_1003.jpeg: added in the written catalog", "IMG_1003.jpeg", true}},
      {"Photos",
       "CaptureOne",
       {"masters", "captureDate", "IMG_1002.heic captureDate: 2020-01-01T10:00:00Z -> 2021-06-01T12:00:00Z"}},
      {"Photos", "CaptureOne", {"versions", "color.vibrance", "IMG_1005.jpeg|master color.vibrance: 10 -> 0"}},
      {"Photos",
       "CaptureOne",
       {"versions", "details.noiseReductionDetail", "IMG_1005.jpeg|master details.noiseReductionDetail: 15 -> null"}},
      {"Photos",
       "CaptureOne",
       {"versions", "details.noiseReductionRadius", "IMG_1005.jpeg|master details.noiseReductionRadius: 20 -> null"}},
      {"Photos", "CaptureOne", {"versions", "favorite", "DSC_1000.NEF|master favorite: false -> null"}},
      {"Photos", "CaptureOne", {"versions", "height", "IMG_1005.jpeg|master height: 12 -> 9"}},
      {"Photos", "CaptureOne", {"versions", "width", "IMG_1005.jpeg|master width: 16 -> 12"}},
      {"Photos", "CaptureOne", {"videos", "captureDateOffset", "IMG_1007.mov captureDateOffset: +02:00 -> null"}},
      {"Photos", "CaptureOne", {"videos", "favorite", "IMG_1007.mov favorite: false -> null"}},
      {"Photos", "CaptureOne", {"videos", "keywords", "IMG_1007.mov keywords: [\"Val d'Isère\"] -> []"}},
      {"Takeout",
       "CaptureOne",
       {"albums", "", "album:Photos from 2020: added in the written catalog", "album:Photos from 2020", true}},
      {"Takeout",
       "CaptureOne",
       {"albums", "", "album:Photos from 2020 (Content): added in the written catalog",
        "album:Photos from 2020 (Content)", true}},
      {"Takeout",
       "CaptureOne",
       {"albums", "", "album:Photos from 2021: added in the written catalog", "album:Photos from 2021", true}},
      {"Takeout",
       "CaptureOne",
       {"albums", "", "album:Photos from 2021 (Content): added in the written catalog",
        "album:Photos from 2021 (Content)", true}},
      {"Takeout",
       "CaptureOne",
       {"folders", "", "Photos from 2020: missing in the written catalog", "Photos from 2020"}},
      {"Takeout",
       "CaptureOne",
       {"folders", "", "Photos from 2021: missing in the written catalog", "Photos from 2021"}},
      {"Takeout", "CaptureOne", {"folders", "", "Trip: missing in the written catalog", "Trip"}},
      {"Takeout", "CaptureOne", {"masters", "", "IMG_0001.jpg: missing in the written catalog", "IMG_0001.jpg"}},
      {"Takeout", "CaptureOne", {"masters", "width", "IMG_0001.jpg width: 17 -> 25"}},
      {"Takeout",
       "CaptureOne",
       {"versions", "", "IMG_0002.jpg|copy:IMG_0002-edited.jpg: missing in the written catalog",
        "IMG_0002.jpg|copy:IMG_0002-edited.jpg"}},
      {"Takeout",
       "CaptureOne",
       {"versions", "", "IMG_0001.jpg|master: missing in the written catalog", "IMG_0001.jpg|master"}},
      {"Takeout",
       "CaptureOne",
       {"versions", "", "IMG_0002.jpg|copy:IMG_0002.jpg: added in the written catalog",
        "IMG_0002.jpg|copy:IMG_0002.jpg", true}},
      {"Takeout", "CaptureOne", {"versions", "caption", "IMG_0001.jpg|master caption: \"At the lake\" -> null"}},
      {"Takeout", "CaptureOne", {"versions", "favorite", "IMG_0001(1).jpg|master favorite: false -> null"}},
      {"Takeout", "CaptureOne", {"versions", "width", "IMG_0001.jpg|master width: 17 -> 25"}},
      {"Takeout", "CaptureOne", {"videos", "captureDateOffset", "clip.mp4 captureDateOffset: +00:00 -> null"}},
      {"Takeout", "CaptureOne", {"videos", "favorite", "clip.mp4 favorite: false -> null"}},
      // Into Lightroom Classic and folder trees.
      {"LuminarAI",
       "Foldertree",
       {"versions", "", "a virtual copy written into Luminar reads back as a second image of the same file name",
        "東京 夜.jpg|master"}},
      {"LuminarNeo",
       "Foldertree",
       {"versions", "", "a virtual copy written into Luminar reads back as a second image of the same file name",
        "東京 夜.jpg|master"}},
      {"Photos",
       "LightroomClassic",
       {"versions", "curves.blue",
        "versions IMG_1005.jpeg|master curves.blue: \"0.25,0.2\" -> \"0.24705882352941178,0.2\"",
        "IMG_1005.jpeg|master"}},
      {"Photos",
       "LightroomClassic",
       {"versions", "curves.rgb",
        "versions IMG_1005.jpeg|master curves.rgb: \"0.5,0.6 1,1\" -> \"0.4980392156862745,0.6 1,1\"",
        "IMG_1005.jpeg|master"}},
      {"Photos",
       "LightroomClassic",
       {"versions", "details.noiseReductionDetail",
        "versions IMG_1005.jpeg|master details.noiseReductionDetail: 15 -> null", "IMG_1005.jpeg|master"}},
      {"Photos",
       "LightroomClassic",
       {"versions", "details.noiseReductionRadius",
        "versions IMG_1005.jpeg|master details.noiseReductionRadius: 20 -> null", "IMG_1005.jpeg|master"}},
      {"Photos",
       "LightroomClassic",
       {"versions", "details.sharpening", "versions IMG_1005.jpeg|master details.sharpening: 40 -> 26.666666666666668",
        "IMG_1005.jpeg|master"}},
      {"Photos",
       "LightroomClassic",
       {"versions", "details.sharpeningDetail", "versions IMG_1005.jpeg|master details.sharpeningDetail: 70 -> 0",
        "IMG_1005.jpeg|master"}},
      {"Photos",
       "LightroomClassic",
       {"versions", "details.sharpeningRadius", "versions IMG_1005.jpeg|master details.sharpeningRadius: 15 -> 0",
        "IMG_1005.jpeg|master"}},
      {"Photos",
       "LightroomClassic",
       {"versions", "height", "versions IMG_1005.jpeg|master height: 12 -> 9", "IMG_1005.jpeg|master"}},
      {"Photos",
       "LightroomClassic",
       {"versions", "light.brightness", "versions IMG_1005.jpeg|master light.brightness: 5 -> 0",
        "IMG_1005.jpeg|master"}},
      {"Photos",
       "LightroomClassic",
       {"versions", "whiteBalance.tint", "versions IMG_1005.jpeg|master whiteBalance.tint: 20 -> 13.333333333333334",
        "IMG_1005.jpeg|master"}},
      {"Photos",
       "LightroomClassic",
       {"versions", "width", "versions IMG_1005.jpeg|master width: 16 -> 12", "IMG_1005.jpeg|master"}},

      {"CaptureOne",
       "LightroomClassic",
       {"versions", "crop.enabled", "versions IMG_0002.CR3|master crop.enabled: (no field) -> true",
        "IMG_0002.CR3|master"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "crop.height", "versions IMG_0002.CR3|master crop.height: (no field) -> 5837",
        "IMG_0002.CR3|master"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "crop.width", "versions IMG_0002.CR3|master crop.width: (no field) -> 3891",
        "IMG_0002.CR3|master"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "crop.x", "versions IMG_0002.CR3|master crop.x: (no field) -> 63", "IMG_0002.CR3|master"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "crop.y", "versions IMG_0002.CR3|master crop.y: (no field) -> -1686", "IMG_0002.CR3|master"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "height", "versions IMG_0002.CR3|master height: 6000 -> 3891", "IMG_0002.CR3|master"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "whiteBalance.model", "versions IMG_0002.CR3|master whiteBalance.model: 4 -> (no field)",
        "IMG_0002.CR3|master"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "whiteBalance.setting",
        "versions IMG_0002.CR3|master whiteBalance.setting: \"As Shot\" -> (no field)", "IMG_0002.CR3|master"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "whiteBalance.xyz", "versions IMG_0002.CR3|master whiteBalance.xyz: \"1,1,1\" -> (no field)",
        "IMG_0002.CR3|master"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "width", "versions IMG_0002.CR3|master width: 4000 -> 5837", "IMG_0002.CR3|master"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "flip.enabled", "versions IMG_0001.JPG|copy:Tour Eiffel (crop) flip.enabled: true -> (no field)",
        "IMG_0001.JPG|copy:Tour Eiffel (crop)"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "flip.type", "versions IMG_0001.JPG|copy:Tour Eiffel (crop) flip.type: horizontal -> (no field)",
        "IMG_0001.JPG|copy:Tour Eiffel (crop)"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "orientation", "versions IMG_0001.JPG|copy:Tour Eiffel (crop) orientation: 1 -> 7",
        "IMG_0001.JPG|copy:Tour Eiffel (crop)"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "rotation", "versions IMG_0001.JPG|copy:Tour Eiffel (crop) rotation: 90 -> 270",
        "IMG_0001.JPG|copy:Tour Eiffel (crop)"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "whiteBalance.enabled",
        "versions IMG_0001.JPG|copy:Tour Eiffel (crop) whiteBalance.enabled: true -> (no field)",
        "IMG_0001.JPG|copy:Tour Eiffel (crop)"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "whiteBalance.model",
        "versions IMG_0001.JPG|copy:Tour Eiffel (crop) whiteBalance.model: 3 -> (no field)",
        "IMG_0001.JPG|copy:Tour Eiffel (crop)"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "whiteBalance.setting",
        "versions IMG_0001.JPG|copy:Tour Eiffel (crop) whiteBalance.setting: \"As Shot\" -> (no field)",
        "IMG_0001.JPG|copy:Tour Eiffel (crop)"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "curves.red",
        "versions IMG_0001.JPG|master curves.red: \"0,0 0.5,0.6 1,1\" -> \"0,0 0.4980392156862745,0.6 1,1\"",
        "IMG_0001.JPG|master"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "whiteBalance.enabled", "versions IMG_0001.JPG|master whiteBalance.enabled: true -> (no field)",
        "IMG_0001.JPG|master"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "whiteBalance.model", "versions IMG_0001.JPG|master whiteBalance.model: 3 -> (no field)",
        "IMG_0001.JPG|master"}},
      {"CaptureOne",
       "LightroomClassic",
       {"versions", "whiteBalance.setting",
        "versions IMG_0001.JPG|master whiteBalance.setting: \"As Shot\" -> (no field)", "IMG_0001.JPG|master"}},

      {"CaptureOneSession",
       "LightroomClassic",
       {"versions", "whiteBalance.enabled", "versions SHOOT_001.JPG|master whiteBalance.enabled: true -> (no field)",
        "SHOOT_001.JPG|master"}},
      {"CaptureOneSession",
       "LightroomClassic",
       {"versions", "whiteBalance.model", "versions SHOOT_001.JPG|master whiteBalance.model: 3 -> (no field)",
        "SHOOT_001.JPG|master"}},
      {"CaptureOneSession",
       "LightroomClassic",
       {"versions", "whiteBalance.setting",
        "versions SHOOT_001.JPG|master whiteBalance.setting: \"As Shot\" -> (no field)", "SHOOT_001.JPG|master"}},
      {"CaptureOneSession",
       "LightroomClassic",
       {"versions", "whiteBalance.enabled", "versions SHOOT_002.JPG|master whiteBalance.enabled: true -> (no field)",
        "SHOOT_002.JPG|master"}},
      {"CaptureOneSession",
       "LightroomClassic",
       {"versions", "whiteBalance.model", "versions SHOOT_002.JPG|master whiteBalance.model: 3 -> (no field)",
        "SHOOT_002.JPG|master"}},
      {"CaptureOneSession",
       "LightroomClassic",
       {"versions", "whiteBalance.setting",
        "versions SHOOT_002.JPG|master whiteBalance.setting: \"As Shot\" -> (no field)", "SHOOT_002.JPG|master"}},
      {"LuminarAI", "Foldertree", {"masters", "", "masters 東京 夜.jpg: missing", "東京 夜.jpg"}},
      {"LuminarAI",
       "FoldertreeXMPsidecars",
       {"versions", "height", "versions IMG_0003.jpg|master height: 16 -> 24", "IMG_0003.jpg|master"}},
      {"LuminarAI",
       "FoldertreeXMPsidecars",
       {"versions", "width", "versions IMG_0003.jpg|master width: 24 -> 16", "IMG_0003.jpg|master"}},
      {"LuminarAI",
       "FoldertreeXMPsidecars",
       {"versions", "height", "versions 東京 夜.jpg|master height: 24 -> 16", "東京 夜.jpg|master"}},
      {"LuminarAI",
       "FoldertreeXMPsidecars",
       {"versions", "width", "versions 東京 夜.jpg|master width: 16 -> 24", "東京 夜.jpg|master"}},
      {"LuminarAI", "LightroomClassic", {"masters", "", "masters 東京 夜.jpg: missing", "東京 夜.jpg"}},
      {"LuminarAI",
       "LightroomClassic",
       {"versions", "blackAndWhite.mix",
        "versions 東京 夜.jpg|master blackAndWhite.mix: \"Source:Luminar4 Type:ROYGABPM R=0.0 O=0.0 Y=0.0 G=0.0 C=0.0 "
        "B=0.0 P=0.0 M=0.0\" -> (no field)",
        "東京 夜.jpg|master"}},
      {"LuminarAI",
       "LightroomClassic",
       {"versions", "city", "versions 東京 夜.jpg|master city: null -> Tokyo", "東京 夜.jpg|master"}},
      {"LuminarAI",
       "LightroomClassic",
       {"versions", "country", "versions 東京 夜.jpg|master country: null -> Japan", "東京 夜.jpg|master"}},
      {"LuminarAI",
       "LightroomClassic",
       {"versions", "countryCode", "versions 東京 夜.jpg|master countryCode: null -> JPN", "東京 夜.jpg|master"}},
      {"LuminarAI",
       "LightroomClassic",
       {"versions", "creator", "versions 東京 夜.jpg|master creator: null -> \"Anna Sato\"", "東京 夜.jpg|master"}},
      {"LuminarAI",
       "LightroomClassic",
       {"versions", "flag", "versions 東京 夜.jpg|master flag: none -> pick", "東京 夜.jpg|master"}},
      {"LuminarAI",
       "LightroomClassic",
       {"versions", "label", "versions 東京 夜.jpg|master label: yellow -> red", "東京 夜.jpg|master"}},
      {"LuminarAI",
       "LightroomClassic",
       {"versions", "light.contrast", "versions 東京 夜.jpg|master light.contrast: (no field) -> 12",
        "東京 夜.jpg|master"}},
      {"LuminarAI",
       "LightroomClassic",
       {"versions", "light.exposure", "versions 東京 夜.jpg|master light.exposure: (no field) -> 0.5",
        "東京 夜.jpg|master"}},
      {"LuminarAI",
       "LightroomClassic",
       {"versions", "light.highlights", "versions 東京 夜.jpg|master light.highlights: (no field) -> -20",
        "東京 夜.jpg|master"}},
      {"LuminarAI",
       "LightroomClassic",
       {"versions", "light.shadows", "versions 東京 夜.jpg|master light.shadows: (no field) -> 15",
        "東京 夜.jpg|master"}},
      {"LuminarAI",
       "LightroomClassic",
       {"versions", "location", "versions 東京 夜.jpg|master location: null -> Shibuya", "東京 夜.jpg|master"}},
      {"LuminarAI",
       "LightroomClassic",
       {"versions", "state", "versions 東京 夜.jpg|master state: null -> Tokyo-to", "東京 夜.jpg|master"}},
      {"LuminarAI",
       "LightroomClassic",
       {"versions", "straighten.angle", "versions 東京 夜.jpg|master straighten.angle: (no field) -> 3.5",
        "東京 夜.jpg|master"}},
      {"LuminarAI",
       "LightroomClassic",
       {"versions", "straighten.enabled", "versions 東京 夜.jpg|master straighten.enabled: (no field) -> true",
        "東京 夜.jpg|master"}},
      {"LuminarAI",
       "LightroomClassic",
       {"versions", "title", "versions 東京 夜.jpg|master title: null -> \"Neon rain\"", "東京 夜.jpg|master"}},
      {"LuminarAI",
       "LightroomClassic",
       {"versions", "whiteBalance.setting", "versions 東京 夜.jpg|master whiteBalance.setting: \"As Shot\" -> Custom",
        "東京 夜.jpg|master"}},
      {"LuminarAI", "LightroomClassic", {"versions", "", "versions 東京 夜.jpg|master: missing", "東京 夜.jpg|master"}},
      {"LuminarNeo", "Foldertree", {"masters", "", "masters 東京 夜.jpg: missing", "東京 夜.jpg"}},
      {"LuminarNeo",
       "FoldertreeXMPsidecars",
       {"versions", "height", "versions IMG_0003.jpg|master height: 16 -> 24", "IMG_0003.jpg|master"}},
      {"LuminarNeo",
       "FoldertreeXMPsidecars",
       {"versions", "width", "versions IMG_0003.jpg|master width: 24 -> 16", "IMG_0003.jpg|master"}},
      {"LuminarNeo",
       "FoldertreeXMPsidecars",
       {"versions", "height", "versions 東京 夜.jpg|master height: 24 -> 16", "東京 夜.jpg|master"}},
      {"LuminarNeo",
       "FoldertreeXMPsidecars",
       {"versions", "width", "versions 東京 夜.jpg|master width: 16 -> 24", "東京 夜.jpg|master"}},
      {"FolderTree",
       "LightroomClassic",
       {"versions", "crop.enabled", "versions IMG_3.jpg|master crop.enabled: (no field) -> true", "IMG_3.jpg|master"}},
      {"FolderTree",
       "LightroomClassic",
       {"versions", "crop.height", "versions IMG_3.jpg|master crop.height: (no field) -> 0.6", "IMG_3.jpg|master"}},
      {"FolderTree",
       "LightroomClassic",
       {"versions", "crop.width", "versions IMG_3.jpg|master crop.width: (no field) -> 0.5", "IMG_3.jpg|master"}},
      {"FolderTree",
       "LightroomClassic",
       {"versions", "crop.x", "versions IMG_3.jpg|master crop.x: (no field) -> 2", "IMG_3.jpg|master"}},
      {"FolderTree",
       "LightroomClassic",
       {"versions", "crop.y", "versions IMG_3.jpg|master crop.y: (no field) -> 2", "IMG_3.jpg|master"}},
      {"FolderTree",
       "LightroomClassic",
       {"versions", "height", "versions IMG_3.jpg|master height: 12 -> 0.6", "IMG_3.jpg|master"}},
      {"FolderTree",
       "LightroomClassic",
       {"versions", "width", "versions IMG_3.jpg|master width: 16 -> 0.5", "IMG_3.jpg|master"}},
      {"FolderTree",
       "LightroomClassic",
       {"versions", "crop.x", "versions IMG_2.jpg|master crop.x: 0.2 -> 3", "IMG_2.jpg|master"}},
      {"FolderTree",
       "LightroomClassic",
       {"versions", "crop.y", "versions IMG_2.jpg|master crop.y: 0.09999999999999998 -> 11", "IMG_2.jpg|master"}},
      {"FolderTree",
       "LightroomClassic",
       {"versions", "height", "versions IMG_2.jpg|master height: 12 -> 0.8", "IMG_2.jpg|master"}},
      {"FolderTree",
       "LightroomClassic",
       {"versions", "whiteBalance.tint", "versions IMG_2.jpg|master whiteBalance.tint: 8 -> 5.333333333333333",
        "IMG_2.jpg|master"}},
      {"FolderTree",
       "LightroomClassic",
       {"versions", "width", "versions IMG_2.jpg|master width: 16 -> 0.49999999999999994", "IMG_2.jpg|master"}},
      {"Aperture", "Luminar", {"masters", "", "Café_0002.CR2: missing in the written catalog", "Café_0002.CR2"}},
      {"Aperture", "Luminar", {"masters", "", "Café_0002.JPG: missing in the written catalog", "Café_0002.JPG"}},
      {"Aperture",
       "Luminar",
       {"versions", "", "Café_0002.CR2|master: missing in the written catalog", "Café_0002.CR2|master"}},
      {"Aperture",
       "Luminar",
       {"versions", "", "Café_0002.JPG|master: missing in the written catalog", "Café_0002.JPG|master"}},
      {"Aperture",
       "Luminar",
       {"versions", "", "IMG_0001.JPG|copy:Schwarzweiß: missing in the written catalog",
        "IMG_0001.JPG|copy:Schwarzweiß"}},
      {"Aperture", "Luminar", {"versions", "caption", "IMG_0001.JPG|master caption: \"Eis am Strand\" -> null"}},
      {"Aperture", "Luminar", {"versions", "city", "IMG_0001.JPG|master city: Höfn -> null"}},
      {"Aperture",
       "Luminar",
       {"versions", "copyright", "IMG_0001.JPG|master copyright: \"© 2013 Anna Müller\" -> null"}},
      {"Aperture", "Luminar", {"versions", "country", "IMG_0001.JPG|master country: Iceland -> null"}},
      {"Aperture", "Luminar", {"versions", "creator", "IMG_0001.JPG|master creator: \"Anna Müller\" -> null"}},
      {"Aperture", "Luminar", {"versions", "label", "IMG_0001.JPG|master label: red -> clear"}},
      {"Aperture", "Luminar", {"versions", "light.exposure", "IMG_0001.JPG|master light.exposure: 0.5 -> (no field)"}},
      {"Aperture", "Luminar", {"versions", "rating", "IMG_0001.JPG|master rating: 4 -> 0"}},
      {"CaptureOne",
       "Luminar",
       {"albums", "", "album:Portfolio/Best: missing in the written catalog", "album:Portfolio/Best"}},
      {"CaptureOne",
       "Luminar",
       {"albums", "", "album:Trips/France: missing in the written catalog", "album:Trips/France"}},
      {"CaptureOne", "Luminar", {"masters", "", "Amélie.jpg: missing in the written catalog", "Amélie.jpg"}},
      {"CaptureOne", "Luminar", {"masters", "", "IMG_0002.CR3: missing in the written catalog", "IMG_0002.CR3"}},
      {"CaptureOne",
       "Luminar",
       {"versions", "", "Amélie.jpg|master: missing in the written catalog", "Amélie.jpg|master"}},
      {"CaptureOne",
       "Luminar",
       {"versions", "", "IMG_0002.CR3|master: missing in the written catalog", "IMG_0002.CR3|master"}},
      {"CaptureOne",
       "Luminar",
       {"versions", "", "IMG_0001.JPG|copy:Tour Eiffel (crop): missing in the written catalog",
        "IMG_0001.JPG|copy:Tour Eiffel (crop)"}},
      {"CaptureOne", "Luminar", {"versions", "caption", "IMG_0001.JPG|master caption: \"Café au lait\" -> null"}},
      {"CaptureOne", "Luminar", {"versions", "city", "IMG_0001.JPG|master city: Paris -> null"}},
      {"CaptureOne",
       "Luminar",
       {"versions", "copyright", "IMG_0001.JPG|master copyright: \"© 2021 Anna Berg\" -> null"}},
      {"CaptureOne", "Luminar", {"versions", "country", "IMG_0001.JPG|master country: France -> null"}},
      {"CaptureOne", "Luminar", {"versions", "creator", "IMG_0001.JPG|master creator: \"Anna Berg\" -> null"}},
      {"CaptureOne", "Luminar", {"versions", "crop.enabled", "IMG_0001.JPG|master crop.enabled: (no field) -> true"}},
      {"CaptureOne", "Luminar", {"versions", "crop.height", "IMG_0001.JPG|master crop.height: (no field) -> 12"}},
      {"CaptureOne", "Luminar", {"versions", "crop.width", "IMG_0001.JPG|master crop.width: (no field) -> 8"}},
      {"CaptureOne", "Luminar", {"versions", "crop.x", "IMG_0001.JPG|master crop.x: (no field) -> 4"}},
      {"CaptureOne",
       "Luminar",
       {"versions", "curves.red", "IMG_0001.JPG|master curves.red: \"0,0 0.5,0.6 1,1\" -> (no field)"}},
      {"CaptureOne", "Luminar", {"versions", "headline", "IMG_0001.JPG|master headline: Paris -> null"}},
      {"CaptureOne", "Luminar", {"versions", "label", "IMG_0001.JPG|master label: red -> blue"}},
      {"CaptureOne", "Luminar", {"versions", "light.contrast", "IMG_0001.JPG|master light.contrast: 20 -> (no field)"}},
      {"CaptureOne",
       "Luminar",
       {"versions", "light.exposure", "IMG_0001.JPG|master light.exposure: 0.5 -> (no field)"}},
      {"CaptureOne", "Luminar", {"versions", "rating", "IMG_0001.JPG|master rating: 4 -> 2"}},
      {"CaptureOne",
       "Luminar",
       {"versions", "title", "IMG_0001.JPG|master title: \"Tour Eiffel\" -> \"Tour Eiffel (crop)\""}},
      {"CaptureOne",
       "Luminar",
       {"versions", "usageTerms", "IMG_0001.JPG|master usageTerms: \"All rights reserved\" -> null"}},
      {"CaptureOne", "Luminar", {"versions", "width", "IMG_0001.JPG|master width: 16 -> 8"}},
      {"CaptureOneSession", "Luminar", {"versions", "rating", "SHOOT_002.JPG|master rating: null -> 0"}},
      {"CaptureOneSession",
       "Luminar",
       {"versions", "whiteBalance.enabled", "SHOOT_001.JPG|master whiteBalance.enabled: true -> (no field)"}},
      {"CaptureOneSession",
       "Luminar",
       {"versions", "whiteBalance.model", "SHOOT_001.JPG|master whiteBalance.model: 3 -> (no field)"}},
      {"CaptureOneSession",
       "Luminar",
       {"versions", "whiteBalance.setting", "SHOOT_001.JPG|master whiteBalance.setting: \"As Shot\" -> (no field)"}},
      {"FolderTree", "Luminar", {"versions", "crop.enabled", "IMG_2.jpg|master crop.enabled: true -> (no field)"}},
      {"FolderTree", "Luminar", {"versions", "crop.height", "IMG_2.jpg|master crop.height: 0.8 -> (no field)"}},
      {"FolderTree",
       "Luminar",
       {"versions", "crop.width", "IMG_2.jpg|master crop.width: 0.49999999999999994 -> (no field)"}},
      {"FolderTree", "Luminar", {"versions", "crop.x", "IMG_2.jpg|master crop.x: 0.2 -> (no field)"}},
      {"FolderTree", "Luminar", {"versions", "crop.y", "IMG_2.jpg|master crop.y: 0.09999999999999998 -> (no field)"}},
      {"FolderTree", "Luminar", {"versions", "effects.texture", "IMG_2.jpg|master effects.texture: 10 -> 0"}},
      {"FolderTree",
       "Luminar",
       {"versions", "unsupportedAdjustments", "IMG_4.jpg|master unsupportedAdjustments: true -> (no field)"}},
      {"FolderTree", "Luminar", {"versions", "whiteBalance.model", "IMG_2.jpg|master whiteBalance.model: 0 -> 3"}},
      {"FolderTree",
       "Luminar",
       {"versions", "whiteBalance.temperature", "IMG_2.jpg|master whiteBalance.temperature: 5600 -> 6"}},
      {"IView", "Luminar", {"albums", "", "album:Empty/Sub: missing in the written catalog", "album:Empty/Sub"}},
      {"IView", "Luminar", {"albums", "", "album:Trips/2004: missing in the written catalog", "album:Trips/2004"}},
      {"IView", "Luminar", {"versions", "caption", "写真.tif|master caption: \"\" -> null"}},
      {"IView", "Luminar", {"versions", "label", "IMG_0006.jpg|master label: cyan -> clear"}},
      {"IView", "Luminar", {"versions", "rating", "写真.tif|master rating: null -> 0"}},
      {"IView", "Luminar", {"versions", "title", "写真.tif|master title: 東京タワー -> null"}},
      {"Lightroom",
       "Luminar",
       {"albums", "", "album:Journeys/Japan: missing in the written catalog", "album:Journeys/Japan"}},
      {"Lightroom",
       "Luminar",
       {"versions", "", "東京 夜.jpg|copy:Black and white: missing in the written catalog",
        "東京 夜.jpg|copy:Black and white"}},
      {"Lightroom", "Luminar", {"versions", "whiteBalance.model", "東京 夜.jpg|master whiteBalance.model: 0 -> 3"}},
      {"Lightroom",
       "Luminar",
       {"versions", "whiteBalance.temperature", "東京 夜.jpg|master whiteBalance.temperature: 5600 -> 6"}},
      {"OlderPhotos", "Luminar", {"masters", "", "IMG_0042.jpg: missing in the written catalog", "IMG_0042.jpg"}},
      {"OlderPhotos", "Luminar", {"masters", "", "late.jpg: missing in the written catalog", "late.jpg"}},
      {"OlderPhotos",
       "Luminar",
       {"versions", "", "IMG_0042.jpg|master: missing in the written catalog", "IMG_0042.jpg|master"}},
      {"OlderPhotos",
       "Luminar",
       {"versions", "", "IMG_0001.JPG|copy:: missing in the written catalog", "IMG_0001.JPG|copy:"}},
      {"OlderPhotos",
       "Luminar",
       {"versions", "", "late.jpg|master: missing in the written catalog", "late.jpg|master"}},
      {"OlderPhotos",
       "Luminar",
       {"versions", "caption", "IMG_0001.JPG|master caption: \"Evening at the lake\" -> null"}},
      {"OlderPhotos", "Luminar", {"versions", "copyright", "IMG_0001.JPG|master copyright: \"Anna 2019\" -> null"}},
      {"OlderPhotos", "Luminar", {"versions", "creator", "IMG_0001.JPG|master creator: Anna -> null"}},
      {"OlderPhotos", "Luminar", {"versions", "flag", "IMG_0001.JPG|master flag: pick -> none"}},
      {"OlderPhotos", "Luminar", {"versions", "height", "IMG_0001.CR2|master height: 3024 -> 6000"}},
      {"OlderPhotos", "Luminar", {"versions", "rating", "IMG_0001.CR2|master rating: null -> 0"}},
      {"OlderPhotos", "Luminar", {"versions", "title", "IMG_0001.JPG|master title: \"Lake at dusk\" -> null"}},
      {"OlderPhotos", "Luminar", {"versions", "width", "IMG_0001.CR2|master width: 4032 -> 4000"}},
      {"Photos", "Luminar", {"albums", "", "album:Travel/Trip: missing in the written catalog", "album:Travel/Trip"}},
      {"Photos", "Luminar", {"masters", "", "IMG_1001.jpeg: missing in the written catalog", "IMG_1001.jpeg"}},
      {"Photos", "Luminar", {"masters", "", "IMG_1002.heic: missing in the written catalog", "IMG_1002.heic"}},
      {"Photos", "Luminar", {"masters", "", "IMG_1003.cr2: missing in the written catalog", "IMG_1003.cr2"}},
      {"Photos", "Luminar", {"masters", "", "IMG_1005.jpeg: missing in the written catalog", "IMG_1005.jpeg"}},
      {"Photos", "Luminar", {"masters", "", "IMG_1006.jpeg: missing in the written catalog", "IMG_1006.jpeg"}},
      {"Photos",
       "Luminar",
       {"versions", "", "IMG_1001.jpeg|master: missing in the written catalog", "IMG_1001.jpeg|master"}},
      {"Photos",
       "Luminar",
       {"versions", "", "IMG_1002.heic|master: missing in the written catalog", "IMG_1002.heic|master"}},
      {"Photos",
       "Luminar",
       {"versions", "", "IMG_1003.cr2|master: missing in the written catalog", "IMG_1003.cr2|master"}},
      {"Photos",
       "Luminar",
       {"versions", "", "IMG_1005.jpeg|master: missing in the written catalog", "IMG_1005.jpeg|master"}},
      {"Photos",
       "Luminar",
       {"versions", "", "IMG_1006.jpeg|master: missing in the written catalog", "IMG_1006.jpeg|master"}},
      {"Photos",
       "Luminar",
       {"versions", "", "5A0C1D2E-0001-4000-8000-000000000001.jpeg|master: added in the written catalog",
        "5A0C1D2E-0001-4000-8000-000000000001.jpeg|master", true}},
      {"Photos",
       "Luminar",
       {"versions", "", "8B1D2E3F-0002-4000-8000-000000000002.heic|master: added in the written catalog",
        "8B1D2E3F-0002-4000-8000-000000000002.heic|master", true}},
      {"Photos",
       "Luminar",
       {"versions", "", "C2E3F4A5-0003-4000-8000-000000000003_4.cr2|master: added in the written catalog",
        "C2E3F4A5-0003-4000-8000-000000000003_4.cr2|master", true}},
      {"Photos",
       "Luminar",
       {"versions", "", "E4A5B6C7-0005-4000-8000-000000000005.jpeg|master: added in the written catalog",
        "E4A5B6C7-0005-4000-8000-000000000005.jpeg|master", true}},
      {"Photos",
       "Luminar",
       {"versions", "", "F5B6C7D8-0006-4000-8000-000000000006.jpeg|master: added in the written catalog",
        "F5B6C7D8-0006-4000-8000-000000000006.jpeg|master", true}},
      {"Takeout", "Luminar", {"masters", "", "IMG_0001.jpg: missing in the written catalog", "IMG_0001.jpg"}},
      {"Takeout", "Luminar", {"masters", "width", "IMG_0001.jpg width: 17 -> 25"}},
      {"Takeout",
       "Luminar",
       {"versions", "", "IMG_0002.jpg|copy:IMG_0002-edited.jpg: missing in the written catalog",
        "IMG_0002.jpg|copy:IMG_0002-edited.jpg"}},
      {"Takeout",
       "Luminar",
       {"versions", "", "IMG_0001.jpg|master: missing in the written catalog", "IMG_0001.jpg|master"}},
      {"Takeout", "Luminar", {"versions", "caption", "IMG_0001.jpg|master caption: \"At the lake\" -> null"}},
      {"Takeout", "Luminar", {"versions", "rating", "IMG_0001(1).jpg|master rating: null -> 0"}},
      {"Takeout", "Luminar", {"versions", "title", "IMG_0001(1).jpg|master title: IMG_0001.jpg -> null"}},
      {"Takeout", "Luminar", {"versions", "width", "IMG_0001.jpg|master width: 17 -> 25"}},
      // Shown since two masters of one name are told apart: the edited copy's image of its own.
      {"Takeout", "Luminar", {"versions", "", "versions IMG_0002.jpg#2|master: added", "IMG_0002.jpg#2|master", true}},
      {"LuminarAI",
       "ApplePhotos",
       {"versions", "", "a virtual copy written into Luminar reads back as a second image of the same file name",
        "東京 夜.jpg|master"}},
      {"LuminarNeo",
       "ApplePhotos",
       {"versions", "", "a virtual copy written into Luminar reads back as a second image of the same file name",
        "東京 夜.jpg|master"}},
      // Shown since the readers hand on video keywords, version time zones and more of Photos'
      // edits, and Lightroom keeps faces: each is still to be judged a writer's fault or a loss.
      {"Aperture", "ApplePhotos", {"albums", "", "albums album:Reisen/Ísland 2013: added", "album:Reisen/Ísland 2013"}},
      {"Aperture", "ApplePhotos", {"albums", "", "albums album:東京: added", "album:東京"}},
      {"Aperture", "ApplePhotos", {"folders", "parent", "folders Reisen parent: \"(not listed)\" -> null", "Reisen"}},
      {"Photos",
       "LuminarAI",
       {"versions", "rating", "versions IMG_1001.jpeg|master rating: null -> 0", "IMG_1001.jpeg|master"}},
      {"Photos",
       "LuminarAI",
       {"versions", "rating", "versions IMG_1002.heic|master rating: null -> 0", "IMG_1002.heic|master"}},
      {"Photos",
       "LuminarAI",
       {"versions", "rating", "versions IMG_1003.cr2|master rating: null -> 0", "IMG_1003.cr2|master"}},
      {"Photos",
       "LuminarAI",
       {"versions", "creator", "versions IMG_1005.jpeg|master creator: Anna -> null", "IMG_1005.jpeg|master"}},
      {"Photos",
       "LuminarAI",
       {"versions", "curves.blue", "versions IMG_1005.jpeg|master curves.blue: \"0.25,0.2\" -> \"0.25,0.2 1,0.2\"",
        "IMG_1005.jpeg|master"}},
      {"Photos",
       "LuminarAI",
       {"versions", "details.noiseReductionDetail",
        "versions IMG_1005.jpeg|master details.noiseReductionDetail: 15 -> (no field)", "IMG_1005.jpeg|master"}},
      {"Photos",
       "LuminarAI",
       {"versions", "details.noiseReductionRadius",
        "versions IMG_1005.jpeg|master details.noiseReductionRadius: 20 -> (no field)", "IMG_1005.jpeg|master"}},
      {"Photos",
       "LuminarAI",
       {"versions", "details.sharpening", "versions IMG_1005.jpeg|master details.sharpening: 40 -> (no field)",
        "IMG_1005.jpeg|master"}},
      {"Photos",
       "LuminarAI",
       {"versions", "details.sharpeningDetail",
        "versions IMG_1005.jpeg|master details.sharpeningDetail: 70 -> (no field)", "IMG_1005.jpeg|master"}},
      {"Photos",
       "LuminarAI",
       {"versions", "details.sharpeningRadius",
        "versions IMG_1005.jpeg|master details.sharpeningRadius: 15 -> (no field)", "IMG_1005.jpeg|master"}},
      {"Photos",
       "LuminarAI",
       {"versions", "height", "versions IMG_1005.jpeg|master height: 12 -> 9", "IMG_1005.jpeg|master"}},
      {"Photos",
       "LuminarAI",
       {"versions", "light.brightness", "versions IMG_1005.jpeg|master light.brightness: 5 -> 0",
        "IMG_1005.jpeg|master"}},
      {"Photos",
       "LuminarAI",
       {"versions", "whiteBalance.model", "versions IMG_1005.jpeg|master whiteBalance.model: 0 -> 3",
        "IMG_1005.jpeg|master"}},
      {"Photos",
       "LuminarAI",
       {"versions", "whiteBalance.temperature", "versions IMG_1005.jpeg|master whiteBalance.temperature: 5600 -> 6",
        "IMG_1005.jpeg|master"}},
      {"Photos",
       "LuminarAI",
       {"versions", "width", "versions IMG_1005.jpeg|master width: 16 -> 12", "IMG_1005.jpeg|master"}},
      {"Photos",
       "LuminarAI",
       {"versions", "rating", "versions IMG_1006.jpeg|master rating: null -> 0", "IMG_1006.jpeg|master"}},
      {"Photos",
       "LuminarNeo",
       {"versions", "rating", "versions IMG_1001.jpeg|master rating: null -> 0", "IMG_1001.jpeg|master"}},
      {"Photos",
       "LuminarNeo",
       {"versions", "rating", "versions IMG_1002.heic|master rating: null -> 0", "IMG_1002.heic|master"}},
      {"Photos",
       "LuminarNeo",
       {"versions", "rating", "versions IMG_1003.cr2|master rating: null -> 0", "IMG_1003.cr2|master"}},
      {"Photos",
       "LuminarNeo",
       {"versions", "creator", "versions IMG_1005.jpeg|master creator: Anna -> null", "IMG_1005.jpeg|master"}},
      {"Photos",
       "LuminarNeo",
       {"versions", "rating", "versions IMG_1006.jpeg|master rating: null -> 0", "IMG_1006.jpeg|master"}},
      {"Photos",
       "Luminar4",
       {"versions", "rating", "versions IMG_1001.jpeg|master rating: null -> 0", "IMG_1001.jpeg|master"}},
      {"Photos",
       "Luminar4",
       {"versions", "rating", "versions IMG_1002.heic|master rating: null -> 0", "IMG_1002.heic|master"}},
      {"Photos",
       "Luminar4",
       {"versions", "rating", "versions IMG_1003.cr2|master rating: null -> 0", "IMG_1003.cr2|master"}},
      {"Photos",
       "Luminar4",
       {"versions", "creator", "versions IMG_1005.jpeg|master creator: Anna -> null", "IMG_1005.jpeg|master"}},
      {"Photos",
       "Luminar4",
       {"versions", "curves.blue", "versions IMG_1005.jpeg|master curves.blue: \"0.25,0.2\" -> \"0.25,0.2 1,0.2\"",
        "IMG_1005.jpeg|master"}},
      {"Photos",
       "Luminar4",
       {"versions", "details.noiseReductionDetail",
        "versions IMG_1005.jpeg|master details.noiseReductionDetail: 15 -> (no field)", "IMG_1005.jpeg|master"}},
      {"Photos",
       "Luminar4",
       {"versions", "details.noiseReductionRadius",
        "versions IMG_1005.jpeg|master details.noiseReductionRadius: 20 -> (no field)", "IMG_1005.jpeg|master"}},
      {"Photos",
       "Luminar4",
       {"versions", "details.sharpening", "versions IMG_1005.jpeg|master details.sharpening: 40 -> (no field)",
        "IMG_1005.jpeg|master"}},
      {"Photos",
       "Luminar4",
       {"versions", "details.sharpeningDetail",
        "versions IMG_1005.jpeg|master details.sharpeningDetail: 70 -> (no field)", "IMG_1005.jpeg|master"}},
      {"Photos",
       "Luminar4",
       {"versions", "details.sharpeningRadius",
        "versions IMG_1005.jpeg|master details.sharpeningRadius: 15 -> (no field)", "IMG_1005.jpeg|master"}},
      {"Photos",
       "Luminar4",
       {"versions", "height", "versions IMG_1005.jpeg|master height: 12 -> 9", "IMG_1005.jpeg|master"}},
      {"Photos",
       "Luminar4",
       {"versions", "light.brightness", "versions IMG_1005.jpeg|master light.brightness: 5 -> 0",
        "IMG_1005.jpeg|master"}},
      {"Photos",
       "Luminar4",
       {"versions", "whiteBalance.model", "versions IMG_1005.jpeg|master whiteBalance.model: 0 -> 3",
        "IMG_1005.jpeg|master"}},
      {"Photos",
       "Luminar4",
       {"versions", "whiteBalance.temperature", "versions IMG_1005.jpeg|master whiteBalance.temperature: 5600 -> 6",
        "IMG_1005.jpeg|master"}},
      {"Photos",
       "Luminar4",
       {"versions", "width", "versions IMG_1005.jpeg|master width: 16 -> 12", "IMG_1005.jpeg|master"}},
      {"Photos",
       "Luminar4",
       {"versions", "rating", "versions IMG_1006.jpeg|master rating: null -> 0", "IMG_1006.jpeg|master"}},
      {"OlderPhotos",
       "CaptureOne20",
       {"masters", "captureDate", "masters IMG_0001.JPG captureDate: 2019-07-05T06:13:20 -> 2019-07-05T02:13:20",
        "IMG_0001.JPG"}},
      {"OlderPhotos", "CaptureOne20", {"videos", "keywords", "videos clip.mov keywords: [ferry] -> []", "clip.mov"}},
      {"OlderPhotos",
       "CaptureOne21",
       {"masters", "captureDate", "masters IMG_0001.JPG captureDate: 2019-07-05T06:13:20 -> 2019-07-05T02:13:20",
        "IMG_0001.JPG"}},
      {"OlderPhotos", "CaptureOne21", {"videos", "keywords", "videos clip.mov keywords: [ferry] -> []", "clip.mov"}},
      {"OlderPhotos",
       "CaptureOne23",
       {"masters", "captureDate", "masters IMG_0001.JPG captureDate: 2019-07-05T06:13:20 -> 2019-07-05T02:13:20",
        "IMG_0001.JPG"}},
      {"OlderPhotos", "CaptureOne23", {"videos", "keywords", "videos clip.mov keywords: [ferry] -> []", "clip.mov"}},
      {"CaptureOne",
       "ApplePhotos",
       {"videos", "name", "videos CLIP_0001.MOV name: CLIP_0001 -> Seine", "CLIP_0001.MOV"}},
      {"IView", "ApplePhotos", {"videos", "name", "videos clip.MOV name: clip.MOV -> Waves", "clip.MOV"}},
      // A single-point curve is stored as the identity curve in Capture One.
      {"Photos",
       "CaptureOne20",
       {"versions", "curves.blue", "versions IMG_1005.jpeg|master curves.blue: \"0.25,0.2\" -> null",
        "IMG_1005.jpeg|master"}},
      {"Photos",
       "CaptureOne21",
       {"versions", "curves.blue", "versions IMG_1005.jpeg|master curves.blue: \"0.25,0.2\" -> null",
        "IMG_1005.jpeg|master"}},
      {"Photos",
       "CaptureOne23",
       {"versions", "curves.blue", "versions IMG_1005.jpeg|master curves.blue: \"0.25,0.2\" -> null",
        "IMG_1005.jpeg|master"}},
  };
  return faults;
}

std::vector<AllowedLoss> knownFaultsOf(const Pair& pair) {
  std::vector<AllowedLoss> out;
  for (const auto& fault : knownFaults()) {
    if (!fault.source.empty() && fault.source != pair.source->name) continue;
    // A destination name is a prefix: "CaptureOne" stands for every generation.
    if (pair.destination.name.rfind(fault.destination, 0) != 0) continue;
    auto loss = fault.difference;
    loss.reason = "KNOWN FAULT: " + loss.reason;
    out.push_back(std::move(loss));
  }
  return out;
}

// ---- the matrix ---------------------------------------------------------------------------------

class FidelityMatrix : public ::testing::TestWithParam<Pair> {
 protected:
  void TearDown() override { catalogVolumeService().setVolumeMap({}); }
};

const AllowedLoss* coveringLoss(const testing::ContentDifference& difference, const std::vector<AllowedLoss>& losses) {
  for (const auto& loss : losses) {
    const std::vector<testing::ContentDifference> one{difference};
    if (testing::unexpectedDifferences(one, {loss}).empty()) return &loss;
  }
  return nullptr;
}

bool holdsAValue(const std::string& text) {
  static const std::set<std::string> none{"",      "null", "(no field)", "(not listed)", "\"(not listed)\"",
                                          "false", "0",    "[]",         "\"\""};
  return !none.count(text);
}

TEST_P(FidelityMatrix, EveryDifferenceIsAListedLossOrAKnownFault) {
  const auto& pair = GetParam();
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  const auto path = pair.source->build(folder.path() / "source");
  const auto open = [&] { return loaded(CatalogHelperFactory::getCatalogHelper(path, pair.source->configuration)); };
  auto sourceReader = CatalogHelperFactory::getCatalogHelper(path, pair.source->configuration);
  ASSERT_TRUE(sourceReader) << path;
  const auto written = convert(sourceReader, pair.destination, folder.path() / "out", folder.path() / "store");
  ASSERT_FALSE(written.error) << errorText(written.error);
  ASSERT_TRUE(written.result);
  ASSERT_TRUE(written.reader);

  const auto expectedReader = open();
  auto expected = testing::rewrittenMatchKeys(catalogListing(expectedReader), pair.source->rewrite(open()));
  const auto raw = pair.destination.kind.rawValue();
  auto actual = testing::rewrittenMatchKeys(catalogListing(written.reader),
                                            raw == CatalogType::fileSystem().rawValue() ? treeCopyNames
                                            : raw == CatalogType::lightroom().rawValue()
                                                ? withoutWritersSets
                                                : testing::MatchKeyRewrite(testing::fileNameMatchKey));
  if (pair.source->sharesFileNames) {
    expected = testing::withDistinctMatchKeys(std::move(expected));
    actual = testing::withDistinctMatchKeys(std::move(actual));
  }
  auto differences = testing::listingDifferences(expected, actual);
  if (raw == CatalogType::lightroom().rawValue()) differences = withoutProjectsAsCollections(differences, actual);

  const auto table = testing::capabilityLosses(pair.destination.kind, pair.destination.generation);
  const auto faults = knownFaultsOf(pair);
  const auto own = testing::joined(testing::joined(recordedByTheDestination(pair.destination), pair.source->fixture),
                                   pairRecordingsOf(pair.source->name, pair.destination.name));
  const auto allowed = testing::joined(testing::joined(table, own), faults);
  for (const auto& difference : testing::unexpectedDifferences(differences, allowed)) {
    // The entry that would list it as a known fault, for a difference still to be mended.
    ADD_FAILURE() << difference.text() << "\n  as a known fault: {" << std::quoted(pair.source->name) << ", "
                  << std::quoted(pair.destination.name) << ", {" << std::quoted(difference.section) << ", "
                  << std::quoted(difference.field) << ", " << std::quoted(difference.text()) << ", "
                  << std::quoted(difference.row) << "}},";
  }
  const auto faulty = differences.size() - testing::unexpectedDifferences(differences, faults).size();
  if (faulty > 0) std::cout << faulty << " difference(s) of this pair are known faults\n";

  // A loss of the table that shows in the written catalog is reported by the run.
  const std::string log = written.result->csvData().value_or("");
  std::set<std::string> checked;
  for (const auto& difference : differences) {
    // Only a value the source holds can be lost; a field the destination adds or fills is none.
    if (difference.added || !holdsAValue(difference.expected)) continue;
    if (coveringLoss(difference, faults)) continue;
    const auto* loss = coveringLoss(difference, allowed);
    if (!loss || !coveringLoss(difference, table) || coveringLoss(difference, own)) continue;
    if (!checked.insert(loss->reason).second) continue;
    EXPECT_NE(log.find(loss->reason), std::string::npos)
        << "the run does not report the loss shown by " << difference.text() << "\n"
        << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, FidelityMatrix, ::testing::ValuesIn(allPairs()), [](const auto& info) {
  return info.param.source->name + "_into_" + info.param.destination.name;
});

}  // namespace
}  // namespace tremoline::kit
