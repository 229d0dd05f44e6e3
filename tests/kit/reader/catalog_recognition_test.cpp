/*
 * Writes real files and folders in a temporary place and checks which catalog kind, which reader
 * and which reader path they lead to. A CatalogProbe wraps a path, recognizeCatalogKind and
 * recognizeReader answer from it, and CatalogHelperFactory reports the kind or builds a reader
 * through a registry of constructors. The fixture tests start from one set of sample catalogs made
 * anew for each test. The takeout tests write their own trees, because there the answer depends on
 * what lies inside and around a folder. Refusals arrive as CatalogError, so the tests compare its
 * case and in places its text.
 */
#include "kit/reader/catalog_recognition.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/model/catalog_errors.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/kit/model/catalog_fixtures.h"
#include "support/kit/takeout_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::makeFixtureCatalogs;

// One row of the kind table. The error is read only when the kind is absent, so a row such as
// {"notes.db", std::nullopt} relies on the default case, and only a row that expects another error
// has to spell it out.
struct KindCase {
  const char* path;
  std::optional<CatalogTypeID> kind;  // absent: CatalogError expected
  CatalogError::Case error = CatalogError::Case::unsupportedCatalogType;
};

// GoogleTest makes a new fixture object for each test, so each one gets its own folder and its own
// copies of the catalogs. That is why a test may change permissions or add a pipe without
// disturbing the next.
class RecognitionTest : public ::testing::Test {
 protected:
  void SetUp() override { makeFixtureCatalogs(folder_.path()); }
  std::string at(const std::string& name) const { return (folder_.path() / name).string(); }
  tests::TemporaryFolder folder_;
};

// Turns a throw into a value that can be compared. No throw gives nullopt, which equals no case,
// so an expectation of a certain error also fails when the call succeeds. Only CatalogError is
// caught: an exception of another type escapes and fails the test.
std::optional<CatalogError::Case> errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const CatalogError& error) {
    return error.errorCase();
  }
  return std::nullopt;
}

// The name decides for single files: Corrupt.lrcat and Truncated.lrcat count as Lightroom although
// the header test further down finds no SQLite header in them. The reverse holds for notes.db,
// which has the header but gets no kind. Folders without an extension, such as Wedding, Takeout
// and Pictures, can only be told apart by what they hold.
TEST_F(RecognitionTest, KindOfEveryFixture) {
  const KindCase cases[] = {
      {"Shoot.lrcat", CatalogTypeID::Lightroom},
      {"Upper.LRCAT", CatalogTypeID::Lightroom},  // extensions compare without case
      {"Corrupt.lrcat", CatalogTypeID::Lightroom},
      {"Truncated.lrcat", CatalogTypeID::Lightroom},
      {"Portfolio.cocatalog", CatalogTypeID::CaptureOne},
      {"Portfolio.cocatalog/Portfolio.cocatalogdb", CatalogTypeID::CaptureOne},
      {"Wedding", CatalogTypeID::CaptureOneSession},
      {"Wedding/Wedding.cosessiondb", CatalogTypeID::CaptureOneSession},
      {"Library.photoslibrary", CatalogTypeID::NewApplePhotos},
      {"Legacy.photoslibrary", CatalogTypeID::PhotosLegacy},
      {"Old.aplibrary", CatalogTypeID::Aperture},
      {"Catalog.luminar", CatalogTypeID::Luminar4},
      {"Catalog.luminarai", CatalogTypeID::LuminarAI},
      {"Catalog.luminarneo", CatalogTypeID::LuminarNeo},
      {"Media.ivc", CatalogTypeID::iViewMedia},
      {"Media.mpcatalog", CatalogTypeID::MediaPro},
      {"Takeout", CatalogTypeID::GooglePhotos},
      {"Pictures", CatalogTypeID::FileSystem},
      {"notes.db", std::nullopt},
      {"readme", std::nullopt},
      {"missing.lrcat", std::nullopt, CatalogError::Case::cannotLoad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The factory returns a CatalogType object while the table holds the plain enumerator, so both
    // are brought down to their raw value before they are compared.
    if (c.kind) {
      EXPECT_EQ(CatalogHelperFactory::getCatalogType(at(c.path)).rawValue(), rawValue(*c.kind));
    } else {
      // The extension alone is not enough: missing.lrcat would otherwise be Lightroom, yet a path
      // that does not exist has to give cannotLoad.
      EXPECT_EQ(errorOf([&] { CatalogHelperFactory::getCatalogType(at(c.path)); }), c.error);
    }
  }
}

TEST_F(RecognitionTest, MissingPathSaysSo) {
  try {
    CatalogHelperFactory::getCatalogType(at("nothing-here"));
    // FAIL leaves the test body by returning, not by throwing, so the catch below does not see it.
    FAIL() << "no error";
  } catch (const CatalogError& error) {
    EXPECT_EQ(error.payload(), "No file at specified path.");
  }
}

// The file keeps its .lrcat extension, which the kind table maps to Lightroom. Getting
// insufficientFilePrivileges here therefore proves that access is tested before the extension is
// looked at.
TEST_F(RecognitionTest, UnreadablePathIsRefusedBeforeItsExtension) {
  // Permission bits do not stop root from reading, so under root the chmod below would have no
  // effect and the expected error would not come.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  auto path = at("Shoot.lrcat");
  ::chmod(path.c_str(), 0);
  EXPECT_EQ(errorOf([&] { CatalogHelperFactory::getCatalogType(path); }),
            CatalogError::Case::insufficientFilePrivileges);
}

// One photos library and what both questions about it should give. Each row fills either kind or
// kindError, and either reader or readerError. The test dereferences kindError whenever kind is
// absent, so a new row that leaves both empty would be undefined behaviour.
struct PhotosCase {
  std::optional<std::int64_t> version;
  bool asText;
  std::optional<CatalogTypeID> kind;
  std::optional<CatalogError::Case> kindError;
  std::string kindPayload;
  std::optional<ReaderKind> reader;
  std::optional<CatalogError::Case> readerError;
};

// Pins the edges of the version ranges: 5000 is the first version of the new format, 4000 to 4999
// go to the legacy one, and 3999 is refused. When no version can be read, the two functions
// differ: the kind question answers unsupportedVersion with "Undetermined", the reader question
// answers cannotLoad.
TEST_F(RecognitionTest, PhotosLibraryBySchemaVersion) {
  const PhotosCase cases[] = {
      {5000, false, CatalogTypeID::NewApplePhotos, {}, "", ReaderKind::newApplePhotos, {}},
      {4999, false, CatalogTypeID::PhotosLegacy, {}, "", ReaderKind::applePhotos, {}},
      {4000, false, CatalogTypeID::PhotosLegacy, {}, "", ReaderKind::applePhotos, {}},
      {3999, false, {}, CatalogError::Case::unsupportedVersion, "3999", {}, CatalogError::Case::unsupportedVersion},
      {std::nullopt,
       false,
       {},
       CatalogError::Case::unsupportedVersion,
       "Undetermined",
       {},
       CatalogError::Case::cannotLoad},
      // A number written as text does not count.
      {5001, true, {}, CatalogError::Case::unsupportedVersion, "Undetermined", {}, CatalogError::Case::cannotLoad},
  };
  int index = 0;
  for (const auto& c : cases) {
    // The running index gives each row a library of its own, Case0.photoslibrary,
    // Case1.photoslibrary and so on, so a row cannot pick up the database of the row before it.
    auto library = folder_.path() / ("Case" + std::to_string(index++) + ".photoslibrary");
    testing::makePhotosLibrary(library, c.version, c.asText);
    SCOPED_TRACE(library.string());
    // One probe answers both questions, so asking for the kind, even when that throws, must leave
    // it fit for choosing the reader.
    CatalogProbe probe(library.string());
    if (c.kind) {
      EXPECT_EQ(recognizeCatalogKind(probe).rawValue(), rawValue(*c.kind));
    } else {
      try {
        recognizeCatalogKind(probe);
        ADD_FAILURE() << "no error";
      } catch (const CatalogError& error) {
        EXPECT_EQ(error.errorCase(), *c.kindError);
        // A refused version also tells how to upgrade the library.
        EXPECT_EQ(error.payload().substr(0, c.kindPayload.size()), c.kindPayload);
      }
    }
    if (c.reader) {
      EXPECT_EQ(recognizeReader(probe).reader, *c.reader);
    } else {
      // Both sides are optionals here, so an expected error also demands that the call really
      // throws.
      EXPECT_EQ(errorOf([&] { recognizeReader(probe); }), c.readerError);
    }
  }
}

// The reader's path can differ from the path the user gave. A file inside a package or session
// folder leads to the folder around it, so "Wedding/Wedding.cosessiondb" and "Wedding" must end in
// the same reader on the same path. For the other rows the path comes back unchanged.
TEST_F(RecognitionTest, ReaderChoiceAndItsPath) {
  struct Case {
    const char* path;
    ReaderKind reader;
    const char* readerPath;
  } cases[] = {
      {"Shoot.lrcat", ReaderKind::lightroom, "Shoot.lrcat"},
      {"Portfolio.cocatalog", ReaderKind::captureOneCatalog, "Portfolio.cocatalog"},
      // The database file stands for the package that holds it, the session file for its folder.
      {"Portfolio.cocatalog/Portfolio.cocatalogdb", ReaderKind::captureOneCatalog, "Portfolio.cocatalog"},
      {"Wedding", ReaderKind::captureOneSession, "Wedding"},
      {"Wedding/Wedding.cosessiondb", ReaderKind::captureOneSession, "Wedding"},
      {"Old.aplibrary", ReaderKind::aperture, "Old.aplibrary"},
      {"Catalog.luminar", ReaderKind::luminar4, "Catalog.luminar"},
      {"Catalog.luminarai", ReaderKind::luminarAI, "Catalog.luminarai"},
      {"Catalog.luminarneo", ReaderKind::luminarNeo, "Catalog.luminarneo"},
      {"Media.ivc", ReaderKind::iView, "Media.ivc"},
      {"Media.mpcatalog", ReaderKind::mediaPro, "Media.mpcatalog"},
      {"Takeout", ReaderKind::googlePhotos, "Takeout"},
      {"Pictures", ReaderKind::finder, "Pictures"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The probe is a temporary and is gone after this statement, so the choice has to stand on its
    // own when its path is read below.
    auto choice = recognizeReader(CatalogProbe(at(c.path)));
    EXPECT_EQ(choice.reader, c.reader);
    EXPECT_EQ(choice.path, at(c.readerPath));
  }
  // An SQLite header does not rescue an unknown extension: notes.db is refused here with the same
  // case that the kind table expects.
  EXPECT_EQ(errorOf([&] { recognizeReader(CatalogProbe(at("notes.db"))); }),
            CatalogError::Case::unsupportedCatalogType);
}

// The header test looks at content only. It holds for notes.db, whose extension means nothing, and
// fails for a damaged .lrcat. A folder gives false and no error, so callers can ask without first
// checking what the path is.
TEST_F(RecognitionTest, ProbeSeesTheSQLiteHeader) {
  EXPECT_TRUE(CatalogProbe(at("Shoot.lrcat")).hasSQLiteHeader());
  EXPECT_TRUE(CatalogProbe(at("notes.db")).hasSQLiteHeader());
  EXPECT_FALSE(CatalogProbe(at("Corrupt.lrcat")).hasSQLiteHeader());
  EXPECT_FALSE(CatalogProbe(at("Truncated.lrcat")).hasSQLiteHeader());
  EXPECT_FALSE(CatalogProbe(at("Pictures")).hasSQLiteHeader());
  CatalogProbe pictures(at("Pictures"));
  EXPECT_TRUE(pictures.hasChild("IMG_0001.JPG", true));
  // The extension comes back without its dot, so comparisons must use "lrcat" and not ".lrcat".
  EXPECT_EQ(CatalogProbe(at("Upper.LRCAT")).lowerExtension(), "lrcat");
  // A pipe named as a catalog is never opened: reading it would wait for a writer for ever.
  ASSERT_EQ(::mkfifo(at("Pipe.lrcat").c_str(), 0600), 0);
  EXPECT_FALSE(CatalogProbe(at("Pipe.lrcat")).hasSQLiteHeader());
}

// Sets out what the detection result means. A filled rootPath names the folder the reader should
// open, which may be the given folder or one below it. An empty rootPath together with isTakeout
// means that the given folder is itself the photos folder.
TEST(TakeoutDetection, MarkerLayouts) {
  tests::TemporaryFolder folder;
  auto direct = testing::makeGoogleTakeout(folder.path(), "Direct");
  auto detection = detectGooglePhotosTakeout(direct.string());
  EXPECT_TRUE(detection.isTakeout);
  EXPECT_EQ(detection.rootPath, direct.string());

  // The index page lies beside the photos folder, so detection has to step down one level: given
  // Archive, the root is "Archive/Google Photos".
  auto archive = folder.path() / "Archive";
  testing::makeFile(archive / "archive_browser.html", "<html/>");
  testing::makeFile(archive / "Google Photos" / "a.jpg", "x");
  detection = detectGooglePhotosTakeout(archive.string());
  EXPECT_TRUE(detection.isTakeout);
  EXPECT_EQ(detection.rootPath, (archive / "Google Photos").string());

  // The same photos folder chosen directly is still recognized, though the index page is now in
  // its parent. There is nothing to step down to, so no root is reported.
  detection = detectGooglePhotosTakeout((archive / "Google Photos").string());
  EXPECT_TRUE(detection.isTakeout);
  EXPECT_FALSE(detection.rootPath);

  // The right name on an empty folder is not enough, and a missing path gives a plain "no" where
  // getCatalogType would throw.
  fs::create_directories(folder.path() / "Empty" / "Google Photos");
  EXPECT_FALSE(detectGooglePhotosTakeout((folder.path() / "Empty" / "Google Photos").string()).isTakeout);
  EXPECT_FALSE(detectGooglePhotosTakeout((folder.path() / "missing").string()).isTakeout);
}

// A takeout names its photos folder in the account's language: the export folder and the photos
// folder are told by what they hold, whatever the name (composed and decomposed alike).
TEST(TakeoutDetection, PhotosFolderNamedInTheAccountsLanguage) {
  // The last two entries are the same visible name in different bytes, once with a composed letter
  // and once with a base letter followed by a combining mark. File systems may hand back either
  // form, so detection must not hang on a byte comparison of names.
  const char* names[] = {"Google Fotos",
                         "Google Foto",
                         "Google フォト",
                         "Google 相册",
                         "Google 포토",
                         "Google Фото",
                         "Zdjęcia Google",
                         // Split so that the hex escape ends before the "c".
                         ("Zdje\xCC\xA8"
                          "cia Google")};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // Made inside the loop, so that each name is tested in an export that holds only that one
    // photos folder.
    tests::TemporaryFolder folder;
    const auto archive = folder.path() / "Takeout";
    // Other products of the same export hold folders and JSON files of their own.
    tremoline::testing::writeTakeoutText(archive / "Drive" / "Notes" / "settings.json", "{\"title\": \"Notes\"}");
    tremoline::testing::writeTakeoutText(archive / "Keep" / "Shopping.json", "{\"title\": \"Shopping\"}");
    const auto photos = tremoline::testing::writeTakeoutExport(archive, name, false);

    auto detection = detectGooglePhotosTakeout(archive.string());
    EXPECT_TRUE(detection.isTakeout);
    EXPECT_EQ(detection.rootPath, photos.string());
    detection = detectGooglePhotosTakeout(photos.string());
    EXPECT_TRUE(detection.isTakeout);
    EXPECT_FALSE(detection.rootPath);

    // Whichever of the two folders the user picks, the reader must open the photos folder. For the
    // export this is the detected root. For the photos folder itself detection gives no root, so
    // the choice has to fall back to the given path.
    for (const auto& given : {archive, photos}) {
      const CatalogProbe probe(given.string());
      EXPECT_EQ(recognizeCatalogKind(probe), CatalogType::googlePhotos());
      const auto choice = recognizeReader(probe);
      EXPECT_EQ(choice.reader, ReaderKind::googlePhotos);
      EXPECT_EQ(choice.path, photos.string());
    }
    // The trailing slash must neither hide the export nor leave a doubled separator in the
    // resulting path.
    EXPECT_EQ(googlePhotosTakeout(archive.string() + "/").second, photos.string());
  }
}

// A photos folder chosen through a link of another name lies in its export folder all the same: it
// is read as a takeout, not as a plain folder tree without its metadata files.
TEST(TakeoutDetection, PhotosFolderChosenThroughALink) {
  tests::TemporaryFolder folder;
  const auto photos = tremoline::testing::writeTakeoutExport(folder.path() / "Takeout", "Google Fotos", false);
  // Neither the link's name nor its parent "Links" shows anything of a takeout, so detection has
  // to follow the link and look around its target.
  const auto link = folder.path() / "Links" / "My photos";
  std::filesystem::create_directories(link.parent_path());
  std::filesystem::create_symlink(photos, link);
  EXPECT_TRUE(detectGooglePhotosTakeout(link.string()).isTakeout);
  const auto choice = recognizeReader(CatalogProbe(link.string()));
  EXPECT_EQ(choice.reader, ReaderKind::googlePhotos);
  // The path stays the one the user chose. The link is followed for detection only and is not
  // replaced by its target.
  EXPECT_EQ(choice.path, link.string());
}

// Only an export's layout with a takeout's own metadata makes a takeout: every other folder tree
// stays a folder tree, read whole (the takeout reader reads one level below its root).
TEST(TakeoutDetection, PlainFolderTreesStayFolderTrees) {
  tests::TemporaryFolder folder;
  const auto pictures = folder.path() / "Pictures";
  // Photos with sidecars in a year folder look much like a takeout album, with a JSON file beside
  // the image. The exiftool file is an array of objects, though, and holds none of the metadata a
  // takeout writes.
  tremoline::testing::writeTakeoutMedia(pictures / "2020" / "IMG_0001.JPG", 1);
  tremoline::testing::writeTakeoutText(pictures / "2020" / "IMG_0001.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
  tremoline::testing::writeTakeoutText(pictures / "2020" / "IMG_0001.JPG.dop", "Sidecar = { }");
  tremoline::testing::writeTakeoutText(pictures / "2020" / "IMG_0001.on1", "{\"photos\": {}}");
  // What `exiftool -json` writes beside a photo.
  tremoline::testing::writeTakeoutText(pictures / "2020" / "IMG_0001.json",
                                       "[{\"SourceFile\": \"IMG_0001.JPG\", \"Title\": \"Lake\"}]");

  // Photos kept from a takeout inside a bigger tree, without the export around them.
  const auto kept = folder.path() / "Kept";
  tremoline::testing::writeTakeoutFixture(kept / "Google");
  // This photo lies two levels below "Google". The takeout reader goes down one level only, so
  // treating the tree as a takeout would lose it.
  tremoline::testing::writeTakeoutMedia(kept / "Google" / "Trip" / "Day 1" / "IMG_0200.jpg", 12);

  // An export without photos; and a product folder of it chosen on its own.
  const auto export_ = folder.path() / "Takeout";
  // The index page proves an export but not photos in it. With only a Drive folder beside it, the
  // tree must still be read as plain folders, or its pictures would not be found.
  tremoline::testing::writeTakeoutText(export_ / "archive_browser.html", "<html></html>");
  tremoline::testing::writeTakeoutMedia(export_ / "Drive" / "Camera" / "IMG_0300.jpg", 13);
  // A JSON file whose only entry is a title, lying beside an image of the same name, must not be
  // enough to pass as takeout metadata.
  tremoline::testing::writeTakeoutText(export_ / "Drive" / "Camera" / "IMG_0300.json", "{\"title\": \"IMG_0300.jpg\"}");

  for (const auto& path : {pictures, kept, kept / "Google", export_, export_ / "Drive"}) {
    SCOPED_TRACE(path.string());
    const CatalogProbe probe(path.string());
    EXPECT_FALSE(detectGooglePhotosTakeout(probe).isTakeout);
    EXPECT_EQ(recognizeCatalogKind(probe), CatalogType::fileSystem());
    EXPECT_EQ(recognizeReader(probe).reader, ReaderKind::finder);
  }
}

// A big library's takeout comes in several archives, each unpacked on its own: "Takeout", "Takeout 2"
// as macOS names them, or "takeout-…-001/Takeout" as Windows and unzip do. Only the first holds the
// index page; each archive is a takeout, and a wrapper stands for its "Takeout".
TEST(TakeoutDetection, EachArchiveOfASplitTakeout) {
  // Both ways of unpacking are written side by side, under "Downloads" and "Export", so that each
  // archive has sibling archives around it and must still be recognized alone.
  tests::TemporaryFolder folder;
  const auto mac = folder.path() / "Downloads";
  // The returned photos folders stand in the order of the archive names, so macRoots[2] belongs to
  // "Takeout 3" and ends in "Google Fotos".
  const auto macRoots =
      tremoline::testing::writeTakeoutSplitExport(mac, {"Takeout", "Takeout 2", "Takeout 3"},
                                                  {"Google Photos", "Google Photos", "Google Fotos"});
  const auto windows = folder.path() / "Export";
  const auto windowsRoots = tremoline::testing::writeTakeoutSplitExport(
      windows, {"takeout-20231104T101010Z-001", "takeout-20231104T101010Z-002"}, {"Google Photos", "Zdjęcia Google"});
  struct Case {
    fs::path given;
    fs::path root;
  };
  // The first three rows and the two wrapper rows give a folder above the photos and expect the
  // photos folder. The rows whose two fields are equal give the photos folder itself, which must
  // come back unchanged.
  const Case cases[] = {
      {mac / "Takeout", macRoots[0]},
      {mac / "Takeout 2", macRoots[1]},
      {mac / "Takeout 3", macRoots[2]},
      {macRoots[2], macRoots[2]},
      {windows / "takeout-20231104T101010Z-001", windowsRoots[0]},
      {windows / "takeout-20231104T101010Z-002", windowsRoots[1]},
      {windowsRoots[1], windowsRoots[1]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given.string());
    const CatalogProbe probe(c.given.string());
    EXPECT_TRUE(detectGooglePhotosTakeout(probe).isTakeout);
    EXPECT_EQ(recognizeCatalogKind(probe), CatalogType::googlePhotos());
    const auto choice = recognizeReader(probe);
    EXPECT_EQ(choice.reader, ReaderKind::googlePhotos);
    // The sibling archives are not joined here: each choice points at the photos of the one
    // archive that was given.
    EXPECT_EQ(choice.path, c.root.string());
  }
}

// The folder holding all the archives is no folder tree: read as one, every takeout JSON would be
// dropped. It is refused, naming the archives and how to combine them.
TEST(TakeoutDetection, FolderOfSeveralArchivesIsRefused) {
  tests::TemporaryFolder folder;
  // The archives are the names that the refusal must mention, the photos folders are passed on to
  // the writer. The last row has three photos folders for two archives, because its tree is first
  // written with three archives.
  struct Case {
    std::vector<std::string> archives;
    std::vector<std::string> photosFolders;
  };
  const Case cases[] = {
      {{"Takeout", "Takeout 2", "Takeout 3"}, {"Google Photos", "Google Photos", "Google Fotos"}},
      {{"takeout-20231104T101010Z-001", "takeout-20231104T101010Z-002"}, {"Google Photos", "Google フォト"}},
      // The first archive not yet unpacked: no index page anywhere.
      {{"Takeout 2", "Takeout 3"}, {"Google Photos", "Google Photos", "Google Photos"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const auto parent = folder.path() / ("Downloads " + std::to_string(++n));
    SCOPED_TRACE(parent.string());
    // Writing the complete split export and then deleting the first archive leaves the later ones
    // just as they would be unpacked, without the index page that only the first one holds.
    if (c.archives.front() == "Takeout 2") {
      tremoline::testing::writeTakeoutSplitExport(parent, {"Takeout", "Takeout 2", "Takeout 3"}, c.photosFolders);
      fs::remove_all(parent / "Takeout");
    } else {
      tremoline::testing::writeTakeoutSplitExport(parent, c.archives, c.photosFolders);
    }
    // Other downloads beside the archives.
    tremoline::testing::writeTakeoutMedia(parent / "scan.jpg", 40);
    const CatalogProbe probe(parent.string());
    // Detection itself answers no and does not throw. The refusal comes from the two recognition
    // functions, which must therefore notice the archives before they settle for a plain folder
    // tree.
    EXPECT_FALSE(detectGooglePhotosTakeout(probe).isTakeout);
    // Kind and reader are asked in turn, since a folder refused by one and accepted by the other
    // would leave the caller with contradicting answers.
    for (const auto& call : std::vector<std::function<void()>>{[&] { recognizeCatalogKind(probe); },
                                                               [&] { recognizeReader(probe); }}) {
      try {
        call();
        ADD_FAILURE() << "no error";
      } catch (const CatalogError& error) {
        EXPECT_EQ(error.errorCase(), CatalogError::Case::cannotLoad);
        const auto message = error.localizedDescription();
        EXPECT_NE(message.find(parent.string()), std::string::npos) << message;
        // Each archive has to be named, so that the user can tell which folders to put together.
        for (const auto& archive : c.archives) EXPECT_NE(message.find(archive), std::string::npos) << message;
        EXPECT_NE(message.find("one folder"), std::string::npos) << message;
      }
    }
  }
}

// Archive names alone make nothing a takeout: what the folders hold decides.
TEST(TakeoutDetection, ArchiveNamesAloneMakeNoTakeout) {
  tests::TemporaryFolder folder;
  // The parent holds "Takeout" and "Takeout 2", the very names that are refused in the test above.
  // Here the folders hold no takeout metadata, so the parent must be accepted as a folder tree.
  const auto parent = folder.path() / "Pictures";
  // A folder tree named like archives, with sidecars and exiftool's JSON files in its album folders.
  for (const char* name : {"Takeout", "Takeout 2"}) {
    const auto album = parent / name / "Holiday" / "Day 1";
    tremoline::testing::writeTakeoutMedia(album / "IMG_0001.JPG", 1);
    tremoline::testing::writeTakeoutText(album / "IMG_0001.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
    tremoline::testing::writeTakeoutText(album / "IMG_0001.json",
                                         "[{\"SourceFile\": \"IMG_0001.JPG\", \"Title\": \"Lake\"}]");
  }
  // The same wrapper name as in the split test, also with a "Takeout" inside. Only the content
  // differs: the JSON file has nothing but a title.
  const auto wrapper = folder.path() / "takeout-20231104T101010Z-001";
  tremoline::testing::writeTakeoutMedia(wrapper / "Takeout" / "Family" / "IMG_0002.jpg", 2);
  tremoline::testing::writeTakeoutText(wrapper / "Takeout" / "Family" / "IMG_0002.jpg.json", "{\"title\": \"x\"}");
  // A takeout's photos folder kept inside a bigger tree, its index page gone: the tree's own photos
  // beside it would be lost if the takeout were read in its place.
  const auto kept = folder.path() / "Backup";
  tremoline::testing::writeTakeoutFixture(kept / "Google Photos");
  // With the page gone, nothing marks an export any more. "Backup" must then be read whole,
  // including Camera/IMG_0500.jpg, which lies outside the photos folder.
  fs::remove(kept / "Google Photos" / "archive_browser.html");
  tremoline::testing::writeTakeoutMedia(kept / "Camera" / "IMG_0500.jpg", 50);

  for (const auto& path : {parent, parent / "Takeout", parent / "Takeout 2", wrapper, kept}) {
    SCOPED_TRACE(path.string());
    const CatalogProbe probe(path.string());
    EXPECT_FALSE(detectGooglePhotosTakeout(probe).isTakeout);
    EXPECT_EQ(recognizeCatalogKind(probe), CatalogType::fileSystem());
    EXPECT_EQ(recognizeReader(probe).reader, ReaderKind::finder);
  }
}

// A registry the test fills, in place of the readers of later kinds.
class FactoryTest : public RecognitionTest {
 protected:
  // Belongs to one test only, so what a test registers cannot reach another. A kind that the test
  // leaves out counts as having no reader.
  CatalogKindRegistry registry_;
};

// The least that can stand in for a reader. It reports Lightroom whatever kind it is registered
// for, which does no harm because the tests look only at the path and at whether it was asked for.
class DummyReader final : public CatalogHelper {
 public:
  explicit DummyReader(std::string path) : path_(std::move(path)) {}
  bool load(CatalogLoadingHint) override { return true; }
  std::optional<CatalogInfo> getInfo() override { return std::nullopt; }
  std::shared_ptr<CatalogSignature> signature() override { return nullptr; }
  CatalogType getCatalogType() const override { return CatalogType::lightroom(); }
  std::string getCatalogName() const override { return "Dummy"; }
  std::string getCatalogURL() const override { return path_; }
  const CatalogHelperConfiguration& configuration() const override { return configuration_; }

 private:
  std::string path_;
  // Kept as a member because configuration() returns a reference, which must stay valid after the
  // call.
  CatalogHelperConfiguration configuration_;
};

// Ties path choice and construction together: the database file is given, yet the constructor must
// receive the package "Portfolio.cocatalog" around it.
TEST_F(FactoryTest, BuildsTheRegisteredReaderOnTheChosenPath) {
  std::string seen;
  // The path is captured by reference and compared after the factory returns, so the constructor
  // has to run during getCatalogHelper and not later.
  registry_.registerReader(ReaderKind::captureOneCatalog, [&seen](const std::string& path, const auto&) {
    seen = path;
    return std::make_shared<DummyReader>(path);
  });
  auto reader = CatalogHelperFactory::getCatalogHelper(at("Portfolio.cocatalog/Portfolio.cocatalogdb"), {}, registry_);
  ASSERT_TRUE(reader);
  EXPECT_EQ(seen, at("Portfolio.cocatalog"));
}

TEST_F(FactoryTest, FailedConstructorGivesTheReadersText) {
  // A constructor signals failure by returning null. The factory must turn that into an error, so
  // callers do not receive an empty pointer.
  registry_.registerReader(ReaderKind::lightroom, [](const std::string&, const auto&) { return nullptr; });
  try {
    CatalogHelperFactory::getCatalogHelper(at("Shoot.lrcat"), {}, registry_);
    FAIL() << "no error";
  } catch (const CatalogError& error) {
    EXPECT_EQ(error.errorCase(), CatalogError::Case::cannotLoad);
    EXPECT_EQ(error.payload(), "Unable to create the Lightroom helper because of an error.");
  }
}

// Library.photoslibrary is of the new format. Its reader fails here while the legacy one is
// registered and would succeed, so the flag shows whether the factory tries the second after the
// first. It must stop with cannotLoad.
TEST_F(FactoryTest, CurrentFormatPhotosLibraryIsNotHandedToTheLegacyReader) {
  bool legacyAsked = false;
  registry_.registerReader(ReaderKind::newApplePhotos, [](const std::string&, const auto&) { return nullptr; });
  registry_.registerReader(ReaderKind::applePhotos, [&legacyAsked](const std::string& path, const auto&) {
    legacyAsked = true;
    return std::make_shared<DummyReader>(path);
  });
  EXPECT_EQ(errorOf([&] { CatalogHelperFactory::getCatalogHelper(at("Library.photoslibrary"), {}, registry_); }),
            CatalogError::Case::cannotLoad);
  EXPECT_FALSE(legacyAsked);
}

// Media.ivc is a known kind, so the error differs from the unsupportedCatalogType given for
// notes.db: the catalog was recognized, but the registry has no constructor for it.
TEST_F(FactoryTest, KindWithoutReaderInThisBuildIsNotImplemented) {
  EXPECT_EQ(errorOf([&] { CatalogHelperFactory::getCatalogHelper(at("Media.ivc"), {}, registry_); }),
            CatalogError::Case::notImplemented);
}

}  // namespace
}  // namespace tremoline::kit
