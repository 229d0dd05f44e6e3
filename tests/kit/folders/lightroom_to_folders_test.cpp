/*
 * Builds small Lightroom catalogs or photo folders on disk, converts them, and compares the
 * resulting trees, sidecars, databases and issue logs with known values. Data goes from fixture
 * rows or hand-written XMP through a CatalogHelper into convertIntoFolders, convertIntoLightroom
 * or runConversion, and is then read back with the sidecar parser, a folder reader or plain SQL.
 * LightroomSource and destination() give several tests one shared catalog and set of options,
 * while the others write their own where they need clashing names, faces, videos or odd times. A
 * fixture is closed before its catalog is converted, and a folder reader is loaded before it is
 * asked for masters or a listing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "core/util/path_string_helpers.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/finder/finder_catalog_integrity.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/conversion/conversion_run.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "kit/reader/face_capabilities.h"
#include "kit/sidecars/sidecar_definitions.h"
#include "support/file_text.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// A catalog of two images in one folder: one with every value a sidecar carries, one plain.
struct LightroomSource {
  // Must stay declared before catalogPath: members are initialised in declaration order, and the
  // path below is made from this folder.
  tests::TemporaryFolder folder;
  std::string catalogPath = folder.file("Main.lrcat");
  LightroomSource() {
    const fs::path photos = folder.path() / "Photos";
    // Both images are written without a date, so the 2019/06/22 folder that the tests look in does
    // not come from a date passed here.
    testing::writeBytes(photos / "2019" / "IMG_1.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
    testing::writeBytes(photos / "2019" / "IMG_2.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
    tests::LightroomFixture f(catalogPath);
    f.setVariable("Adobe_storeProviderID", std::string("CATALOG-UUID-1"));
    // The root path and the folder name below both end in a slash, because the catalog joins them
    // as plain text: ".../Photos/" plus "2019/" plus the file name.
    const auto root = f.addRootFolder(photos.string() + "/", "Photos", std::string("Photos/"));
    const auto year = f.addFolder(root, "2019/");
    tests::LightroomImageRow imageFields;
    imageFields.colorLabels = "Red";
    imageFields.rating = 3;
    // Minus one is the reject flag. It is set beside three stars on purpose, so that a conversion
    // has to carry both marks and cannot let one stand for the other.
    imageFields.pick = -1;
    const auto image = f.addMaster("M1", year, "IMG_1", imageFields);
    f.addIptc(image, std::string("A caption"), std::string("(c) Someone"));
    const std::string xmp =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt>"
        "<rdf:li xml:lang=\"x-default\">Harbour at dawn</rdf:li></rdf:Alt></dc:title></rdf:Description>"
        "</rdf:RDF></x:xmpmeta>";
    f.db().execute("INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) VALUES (?, ?, ?, ?)",
                   {std::string("AM-1"), image, 0, core::db::Blob(xmp.begin(), xmp.end())});
    // North and east are positive, so the negative longitude lies west. The signs differ to let
    // the tests check both hemisphere letters.
    f.db().execute("INSERT INTO AgHarvestedExifMetadata (image, hasGPS, gpsLatitude, gpsLongitude) VALUES (?, 1, ?, ?)",
                   {image, 48.8584, -2.2945});
    // Paris is a child of Travel and only the child is put on the image. The parent can reach the
    // sidecar only if the converter walks up the keyword tree.
    const auto travel = f.addKeyword("K1", std::string("Travel"), std::nullopt);
    const auto paris = f.addKeyword("K2", std::string("Paris"), travel);
    f.tagImage(image, paris);
    // The second image keeps the row's defaults and gets no texts, keywords or position. It shows
    // whether values leak from one photo to the next.
    f.addMaster("M2", year, "IMG_2", tests::LightroomImageRow{});
    // Closed inside the constructor, so that reader() opens a finished catalog and not one the
    // fixture is still writing.
    f.close();
  }
  // Tests that convert twice call this twice, so the second run asks the factory for a helper
  // again and does not reuse the one the first run worked with.
  std::shared_ptr<CatalogHelper> reader() const { return CatalogHelperFactory::getCatalogHelper(catalogPath, {}); }
};

// The tree ends up at dest/Out/Masters/year/month/day. Both switches matter to the callers:
// without the copies there are no images to find in the tree, and without the sidecars there is no
// metadata to read back.
FoldersCatalogCreatorOptions destination(const LightroomSource& source) {
  FoldersCatalogCreatorOptions options("Out", (source.folder.path() / "dest").string(), FolderLayoutType::YearMonthDay);
  options.copyReferencedMasterFiles_ = true;
  options.exportSidecarXMP_ = true;
  return options;
}

TEST(LightroomToFolders, SidecarsCarryTheCatalogsMetadata) {
  LightroomSource source;
  auto reader = source.reader();
  ASSERT_TRUE(reader);
  auto outcome = convertIntoFolders(reader, destination(source));
  // A run can hand back a result and an error together, as the cancelled run further down does, so
  // success needs both checks. The result comes first and is an ASSERT because it is dereferenced
  // below.
  ASSERT_TRUE(outcome.result);
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(outcome.result->masterCount().actual, 2);

  const fs::path day = source.folder.path() / "dest" / "Out" / "Masters" / "2019" / "06" / "22";
  // Stops here if the day folder is wrong, and prints the whole tree, since the sidecar checks
  // below would otherwise fail without saying where the files went.
  ASSERT_TRUE(fs::exists(day / "IMG_1.jpg")) << ::testing::PrintToString(testing::treeListing(source.folder.path()));
  auto sidecar = readXMPSideCar((day / "IMG_1.xmp").string());
  ASSERT_TRUE(sidecar) << outcome.result->description();
  EXPECT_EQ(sidecar->rating, 3);
  EXPECT_EQ(sidecar->label, "Red");
  EXPECT_EQ(sidecar->title, "Harbour at dawn") << tests::readText(day / "IMG_1.xmp");
  EXPECT_EQ(sidecar->caption, "A caption");
  EXPECT_EQ(sidecar->copyright, "(c) Someone");
  // The path from the top keyword is joined with a bar into one entry. A separate "Travel" or
  // "Paris" beside it would make the vector differ.
  EXPECT_EQ(sidecar->keywords, std::vector<std::string>{"Travel|Paris"});
  const std::string text = tests::readText(day / "IMG_1.xmp");
  // XMP writes a position as whole degrees, then decimal minutes, then a letter: 0.8584 * 60 =
  // 51.504 gives "48,51.504000N", and 0.2945 * 60 = 17.67 gives "2,17.670000W" for the negative
  // longitude. The raw text is searched so that the written form is checked too.
  EXPECT_NE(text.find("exif:GPSLatitude=\"48,51.504000N\""), std::string::npos) << text;
  EXPECT_NE(text.find("exif:GPSLongitude=\"2,17.670000W\""), std::string::npos) << text;

  // The plain image says nothing it does not have.
  auto plain = readXMPSideCar((day / "IMG_2.xmp").string());
  ASSERT_TRUE(plain);
  // A value the catalog lacks has to come back as no value at all. An empty title or an empty
  // keyword list would fail here.
  EXPECT_FALSE(plain->title);
  EXPECT_FALSE(plain->keywords);
  EXPECT_EQ(tests::readText(day / "IMG_2.xmp").find("GPSLatitude"), std::string::npos);
}

// The options leave mergeIdenticalFiles_ unset, so the second run adds its own copies beside the
// first ones even though the photos are the same.
TEST(LightroomToFolders, ASecondRunIntoTheSameFolderKeepsTheFirstAndPicksFreeNames) {
  LightroomSource source;
  ASSERT_TRUE(convertIntoFolders(source.reader(), destination(source)).result);
  const fs::path day = source.folder.path() / "dest" / "Out" / "Masters" / "2019" / "06" / "22";
  // Taken before the second run, so that the comparison below sees an overwrite even if the new
  // sidecar would parse to the same values.
  const std::string firstSidecar = tests::readText(day / "IMG_1.xmp");
  auto second = convertIntoFolders(source.reader(), destination(source));
  ASSERT_TRUE(second.result);
  EXPECT_FALSE(second.error);
  EXPECT_FALSE(second.result->isCancelled());
  EXPECT_EQ(tests::readText(day / "IMG_1.xmp"), firstSidecar);
  // The free name is the base name with a number put straight after it: IMG_1 is taken, so the
  // copy becomes IMG_11, and IMG_2 becomes IMG_21 in the same way.
  ASSERT_TRUE(fs::exists(day / "IMG_11.jpg")) << ::testing::PrintToString(testing::treeListing(day));
  // The sidecar has to take the new base name along with its image, since the two are paired by
  // name. Its title shows that it belongs to the same photo.
  auto renamed = readXMPSideCar((day / "IMG_11.xmp").string());
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->title, "Harbour at dawn");
  EXPECT_TRUE(fs::exists(day / "IMG_21.jpg"));
  EXPECT_TRUE(fs::exists(day / "IMG_21.xmp"));
}

// Names a Mac or a PC takes for one file, from two folders of the catalog into one of the tree: each
// copy and its sidecar keep a name of their own there, and the renamed copy is named in the report.
TEST(LightroomToFolders, NamesAMacTakesForOneStayApartInTheTree) {
  tests::TemporaryFolder folder;
  const std::string catalogPath = folder.file("Main.lrcat");
  const fs::path photos = folder.path() / "Photos";
  // Both spell the same visible word. The first holds the accented letter as one code point, the
  // second a plain "e" followed by a combining accent, so their bytes differ while a file system
  // that normalises names treats them as equal.
  const std::string composed = "Caf\xC3\xA9", decomposed = "Cafe\xCC\x81";
  struct Master {
    const char* uuid;
    const char* folder;
    std::string baseName;
  };
  // Two clashing pairs: M1 and M2 differ in letter case, M3 and M4 in how the accent is stored.
  // The halves of a pair lie in different source folders, so the originals can exist side by side
  // on a disk that would not hold both in one folder.
  const std::vector<Master> masters = {
      {"M1", "a", "IMG_1"}, {"M2", "b", "img_1"}, {"M3", "a", composed}, {"M4", "b", decomposed}};
  {
    tests::LightroomFixture f(catalogPath);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos", std::string("Photos/"));
    const std::map<std::string, std::int64_t> folders = {{"a", f.addFolder(root, "a/")},
                                                         {"b", f.addFolder(root, "b/")}};
    // Counts up to give the files the dates 2019:06:21 to 2019:06:24.
    int n = 0;
    for (const auto& master : masters) {
      // Different bytes each, so that no copy can be taken for another's.
      testing::writeBytes(photos / master.folder / (master.baseName + ".jpg"),
                          testing::datedJpeg(std::string("2019:06:2") + std::to_string(++n) + " 10:00:00", std::nullopt));
      f.addMaster(master.uuid, folders.at(master.folder), master.baseName);
    }
    f.close();
  }
  // The flat layout puts the photos straight into Masters, which brings the names from folders a
  // and b together. A layout by day would keep these apart through their dates.
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string(), FolderLayoutType::Flat);
  options.copyReferencedMasterFiles_ = true;
  options.exportSidecarXMP_ = true;
  auto outcome = convertIntoFolders(CatalogHelperFactory::getCatalogHelper(catalogPath, {}), options);
  ASSERT_TRUE(outcome.result);
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(outcome.result->masterCount().actual, 4);

  const fs::path tree = folder.path() / "dest" / "Out" / "Masters";
  // Groups the names found on disk by the key under which clashing names are equal. IMG_1.jpg and
  // img_1.jpg would land in one group, and so would the two spellings of the accented name.
  std::map<std::string, std::vector<std::string>> byKey;
  for (const auto& entry : fs::directory_iterator(tree)) {
    const std::string name = entry.path().filename().string();
    byKey[core::fileSystemNameKey(name)].push_back(name);
  }
  // Both checks are needed. On a disk that tells the names apart, a clash shows as a group of two;
  // on one that does not, a file is overwritten and the number of groups falls below the eight
  // that four images and four sidecars make.
  for (const auto& [key, names] : byKey) EXPECT_EQ(names.size(), 1u) << key;
  EXPECT_EQ(byKey.size(), 8u) << ::testing::PrintToString(testing::treeListing(tree));
  // The later photo of a pair is the one renamed, and it keeps its own spelling: the lower case
  // and the separate accent stay as they were, with only the number added.
  for (const std::string& renamed : {std::string("img_11"), decomposed + "1"}) {
    EXPECT_TRUE(fs::exists(tree / (renamed + ".jpg"))) << ::testing::PrintToString(testing::treeListing(tree));
    EXPECT_TRUE(fs::exists(tree / (renamed + ".xmp"))) << renamed;
  }
  // A multiset, so that a rename reported twice would fail the comparison. M1 and M3 kept their
  // names and must not appear.
  std::multiset<std::string> renames;
  for (const auto& issue : outcome.result->issueRows(CatalogCreatorResult::issueLogCategories()))
    if (issue.details.find("copied as") != std::string::npos) renames.insert(issue.catalogObject + ": " + issue.details);
  EXPECT_EQ(renames, (std::multiset<std::string>{"img_1.jpg: " + renamedCopyText("img_11.jpg"),
                                                 decomposed + ".jpg: " + renamedCopyText(decomposed + "1.jpg")}));
}

// Photos of one name from several folders of the catalog share a folder of the tree under free
// names; a merge run again finds each in the copy it made, so nothing is added or named as renamed.
TEST(LightroomToFolders, AMergeRunAgainTakesBackTheCopiesGivenFreeNames) {
  tests::TemporaryFolder folder;
  const std::string catalogPath = folder.file("Main.lrcat");
  const fs::path photos = folder.path() / "Photos";
  // One set of bytes shared by M4 and M5, which makes them the same photo as far as file content
  // goes.
  const auto same = testing::datedJpeg(std::string("2019:06:20 10:00:00"), std::nullopt);
  struct Master {
    const char* uuid;
    const char* folder;
    const char* baseName;
    std::vector<std::uint8_t> bytes;
    // The ratings run from 1 to 5 without repeats, so a rating found in a sidecar tells which
    // catalog photo it was written for.
    std::int64_t rating;
  };
  // Two cameras' counters, one file imported twice and rated apart, a name a Mac takes for another.
  const std::vector<Master> masters = {
      {"M1", "a", "IMG_1", testing::datedJpeg(std::string("2019:06:21 10:00:00"), std::nullopt), 1},
      {"M2", "b", "IMG_1", testing::datedJpeg(std::string("2019:06:22 10:00:00"), std::nullopt), 2},
      {"M3", "c", "img_1", testing::datedJpeg(std::string("2019:06:23 10:00:00"), std::nullopt), 3},
      {"M4", "a", "DUP", same, 4},
      {"M5", "b", "DUP", same, 5}};
  {
    tests::LightroomFixture f(catalogPath);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos", std::string("Photos/"));
    std::map<std::string, std::int64_t> folders;
    for (const char* name : {"a", "b", "c"}) folders[name] = f.addFolder(root, std::string(name) + "/");
    for (const auto& master : masters) {
      testing::writeBytes(photos / master.folder / (std::string(master.baseName) + ".jpg"), master.bytes);
      tests::LightroomImageRow row;
      row.rating = master.rating;
      f.addMaster(master.uuid, folders.at(master.folder), master.baseName, row);
    }
    f.close();
  }
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string(), FolderLayoutType::Flat);
  options.copyReferencedMasterFiles_ = true;
  options.exportSidecarXMP_ = true;
  // This is what separates the test from the earlier second run: a photo whose bytes already lie
  // in the tree may be matched to that copy, under whatever name it was given, and need not be
  // copied again.
  options.mergeIdenticalFiles_ = true;
  const fs::path tree = folder.path() / "dest" / "Out" / "Masters";
  // Takes a snapshot of the tree as file name to content. Call it only after a run has made the
  // folder, because this form of directory_iterator throws when the path does not exist.
  const auto filesOfTree = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(tree))
      files[entry.path().filename().string()] = tests::readText(entry.path());
    return files;
  };
  ASSERT_TRUE(convertIntoFolders(CatalogHelperFactory::getCatalogHelper(catalogPath, {}), options).result);
  const auto first = filesOfTree();
  // Five images and five sidecars. The two DUP photos have equal bytes and still get a copy each,
  // since one shared copy would have room for only one of their two ratings.
  ASSERT_EQ(first.size(), 10u) << ::testing::PrintToString(testing::treeListing(tree));

  auto again = convertIntoFolders(CatalogHelperFactory::getCatalogHelper(catalogPath, {}), options);
  ASSERT_TRUE(again.result);
  EXPECT_FALSE(again.error);
  // Photos matched to copies already in place count as converted, so the number is again five and
  // not zero although no file was added.
  EXPECT_EQ(again.result->masterCount().actual, 5);
  const auto second = filesOfTree();
  // With equal sizes, finding each first-run file again with the same bytes is enough to show that
  // the two snapshots are identical, with nothing added under a new name.
  EXPECT_EQ(second.size(), first.size()) << ::testing::PrintToString(testing::treeListing(tree));
  for (const auto& [name, bytes] : first) {
    const auto kept = second.find(name);
    EXPECT_TRUE(kept != second.end() && kept->second == bytes) << name << " was changed or removed";
  }
  for (const auto& issue : again.result->issueRows(CatalogCreatorResult::issueLogCategories()))
    EXPECT_EQ(issue.details.find("copied as"), std::string::npos) << issue.catalogObject << ": " << issue.details;
  // Each photo's rating is still beside a copy of its own file.
  std::multiset<int> ratings;
  // The names come from the first snapshot, but the sidecars are read from disk as they are after
  // the second run. If one DUP photo had taken the other's copy, its rating would turn up twice
  // and the other would be gone.
  for (const auto& [name, bytes] : first)
    if (fs::path(name).extension() == ".xmp")
      if (const auto sidecar = readXMPSideCar((tree / name).string()); sidecar && sidecar->rating)
        ratings.insert(static_cast<int>(*sidecar->rating));
  EXPECT_EQ(ratings, (std::multiset<int>{1, 2, 3, 4, 5}));
}

// The hidden folder a run builds its tree in, or nothing.
fs::path workingTree(const fs::path& destination) {
  // Collects errors instead of throwing. The helper is called from callbacks during a run, when
  // the destination folder may not exist yet, and an exception there would end the conversion.
  std::error_code error;
  // When the folder cannot be opened the error is set and the loop body is never entered, so the
  // caller gets the same empty path as for a folder without a working tree. Stepping with
  // increment(error) keeps later failures quiet too.
  for (fs::directory_iterator it(destination, error), end; !error && it != end; it.increment(error)) {
    // The prefix holds the name of the tree, so this finds working folders only of runs whose
    // options are named "Out". What follows the prefix varies and is not compared.
    if (it->path().filename().string().starts_with(".Out.partial-")) return it->path();
  }
  return {};
}

TEST(LightroomToFolders, ATreeTakesItsNameOnlyOnceComplete) {
  LightroomSource source;
  const fs::path dest = source.folder.path() / "dest";
  // Set if at least one progress call sees the hidden folder while the final name is still free.
  // It cannot be asked of each call, because an early one may come before the working folder
  // exists.
  bool hiddenWhileWriting = false;
  const auto onState = [&](const CatalogCreationState&) {
    if (!workingTree(dest).empty() && !fs::exists(dest / "Out")) hiddenWhileWriting = true;
  };
  auto outcome = convertIntoFolders(source.reader(), destination(source), onState);
  ASSERT_TRUE(outcome.result);
  EXPECT_FALSE(outcome.error);
  EXPECT_TRUE(hiddenWhileWriting);
  EXPECT_TRUE(fs::exists(dest / "Out" / "Masters" / "2019" / "06" / "22" / "IMG_1.jpg"));
  // An empty path means that no hidden folder was found, so the finished tree was moved to its
  // final name and not copied there.
  EXPECT_EQ(workingTree(dest), fs::path()) << "no working folder is left";
}

TEST(LightroomToFolders, ACancelMidRunIsReportedAndLeavesWholeFiles) {
  LightroomSource source;
  // Cancelled once the first copy is on disk, while the other files are still to come. The tree is
  // built under a hidden working name, which an interrupted run keeps.
  const fs::path dest = source.folder.path() / "dest";
  // Kept relative, because the tree lies under the hidden working folder and that name is not
  // known before the run has begun.
  const fs::path day = fs::path("Masters") / "2019" / "06" / "22";
  // The empty braces stand for the progress callback, and the lambda after them is the cancel
  // check. It looks at the disk and not at a call counter, so the test does not depend on how
  // often the converter asks.
  auto outcome = convertIntoFolders(source.reader(), destination(source), {}, [&] {
    const auto working = workingTree(dest);
    return !working.empty() && fs::exists(working / day / "IMG_1.jpg");
  });
  ASSERT_TRUE(outcome.result);
  EXPECT_TRUE(outcome.result->isCancelled());
  // A cancelled run still returns a result, which holds what was done so far, and an error next to
  // it. A caller that looks at the result alone would miss the interruption.
  EXPECT_TRUE(outcome.error);
  EXPECT_FALSE(fs::exists(dest / "Out")) << "an interrupted run leaves nothing that looks complete";
  // What was written is whole: every copy matches its source and no temporary file is left.
  const fs::path out = workingTree(dest);
  // Has to stop the test when nothing was found: joined to an empty path, the day folder would be
  // looked for relative to the current directory.
  ASSERT_FALSE(out.empty());
  const fs::path first = out / day / "IMG_1.jpg";
  ASSERT_TRUE(fs::exists(first));
  // The cancel has to take effect before the second photo is finished, otherwise this would only
  // test a complete run that was flagged as cancelled.
  EXPECT_FALSE(fs::exists(first.parent_path() / "IMG_2.xmp"));
  EXPECT_LT(outcome.result->masterCount().actual, 2);
  // The issue log says where the unfinished tree is.
  EXPECT_NE(outcome.result->csvData().value_or("").find(out.filename().string()), std::string::npos);
  for (const auto& entry : testing::treeListing(out)) {
    // This part of a name marks a copy still being written. Finding none, together with the byte
    // comparison below, shows that the run stopped between files and not inside one.
    EXPECT_EQ(entry.find(".tmp-"), std::string::npos) << entry;
    if (fs::path(entry).extension() == ".jpg") {
      EXPECT_EQ(tests::readText(out / entry),
                tests::readText(source.folder.path() / "Photos" / "2019" / fs::path(entry).filename()));
    }
  }
}

// Lightroom, into folders with sidecars, and back: what the sidecars hold reaches the new catalog.
TEST(LightroomToFolders, BackIntoLightroomTheSidecarsValuesAreKept) {
  LightroomSource source;
  ASSERT_TRUE(convertIntoFolders(source.reader(), destination(source)).result);
  const fs::path tree = source.folder.path() / "dest" / "Out" / "Masters";
  const fs::path day = tree / "2019" / "06" / "22";
  const std::string sidecar = tests::readText(day / "IMG_1.xmp");
  // The rating property already holds the three stars, so it cannot also say "rejected" with a
  // minus one. The flag travels as a marker keyword, and the pick of -1 checked further down
  // depends on it.
  EXPECT_NE(sidecar.find("Rejected in Dravon"), std::string::npos) << sidecar;

  // A folder of its own for the integrity records, kept outside the tree so that the reader does
  // not come across them among the photos.
  tests::TemporaryFolder store;
  auto folders = FinderCatalogHelper::make(tree.string(), {});
  ASSERT_TRUE(folders);
  // Set before the conversion, which does the reading, so that the records go to the test's own
  // folder from the start.
  folders->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.path().string()));
  LightroomCatalogCreatorOptions options("Back", LRLibraryVersion::v12, (source.folder.path() / "back").string());
  const auto outcome = convertIntoLightroom(folders, options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);

  // Opened directly with SQL and not through a catalog reader, so that a mistake made alike in
  // writing and reading cannot hide.
  core::db::Database db(*outcome.catalogPath);
  struct Row {
    std::string file;
    std::optional<std::int64_t> rating;
    std::int64_t pick;
    std::string label;
  };
  // For IMG_2 the rating must be NULL, while the pick must be stored as 0 and the label as empty
  // text. A rating of 0 would not pass as unrated.
  const Row rows[] = {{"IMG_1", 3, -1, "Red"}, {"IMG_2", std::nullopt, 0, ""}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    // The creator hands out the row ids, so the image is looked up through the base name of its
    // file. This works because no two photos in the catalog share a base name.
    const std::string image =
        "(SELECT i.id_local FROM Adobe_images i JOIN AgLibraryFile f ON f.id_local = i.rootFile WHERE f.baseName = '" +
        row.file + "')";
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT rating FROM Adobe_images WHERE id_local = " + image), row.rating);
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT pick FROM Adobe_images WHERE id_local = " + image), row.pick);
    EXPECT_EQ(db.fetchValue<std::string>("SELECT colorLabels FROM Adobe_images WHERE id_local = " + image), row.label);
    // A folder version is its master's image, which Lightroom gives no copy name (neither the
    // file's nor the title).
    EXPECT_EQ(db.fetchValue<std::string>("SELECT copyName FROM Adobe_images WHERE id_local = " + image),
              std::nullopt);
  }
  const std::string first =
      "(SELECT i.id_local FROM Adobe_images i JOIN AgLibraryFile f ON f.id_local = i.rootFile WHERE f.baseName = "
      "'IMG_1')";
  // The position exists only in the sidecar: the copied file has none.
  const auto latitude = db.fetchValue<double>("SELECT gpsLatitude FROM AgHarvestedExifMetadata WHERE image = " + first);
  ASSERT_TRUE(latitude);
  // The sidecar keeps six decimals of a minute, which is finer than 0.00000002 of a degree, so
  // rounding on the way through the text stays far inside the tolerance.
  EXPECT_NEAR(*latitude, 48.8584, 1e-6);
  EXPECT_NEAR(*db.fetchValue<double>("SELECT gpsLongitude FROM AgHarvestedExifMetadata WHERE image = " + first),
              -2.2945, 1e-6);
}

// Lightroom's stored XMP holds no tabs; its own caption, copyright and creator columns do, and they
// are what the sidecar must carry.
TEST(LightroomToFolders, SidecarTextsAreTheCatalogsColumnsNotTheTablessPacket) {
  tests::TemporaryFolder folder;
  const std::string catalogPath = folder.file("Main.lrcat");
  const fs::path photos = folder.path() / "Photos";
  testing::writeBytes(photos / "2019" / "IMG_1.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
  // A tab, a CR LF pair and a lone CR. An XML parser turns raw carriage returns into line feeds,
  // so these come back unchanged only if the sidecar writes them as character references.
  const std::string caption = "Quay\tnorth side\r\nsecond line\rthird";
  const std::string copyright = "\u00A9 2019\tK\u00F6ln";
  const std::string creator = "Lena\tM\u00FCller";
  {
    tests::LightroomFixture f(catalogPath);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos", std::string("Photos/"));
    const auto image = f.addMaster("M1", f.addFolder(root, "2019/"), "IMG_1");
    f.addIptc(image, caption, copyright);
    // The creator's name is stored once in its own table, and the image refers to it by row id.
    // The 1 here and the creatorRef of 1 in the next statement have to agree.
    f.db().execute("INSERT INTO AgInternedIptcCreator (id_local, value) VALUES (1, ?)", {creator});
    f.db().execute("INSERT INTO AgHarvestedIptcMetadata (image, creatorRef) VALUES (?, 1)", {image});
    // Says the same as the columns with just the tabs left out, so "Quay", tab, "north side"
    // becomes "Quaynorth side". A sidecar filled from this packet would look plausible and differ
    // only where the words run together.
    const std::string xmp =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Quaynorth side&#xD;&#xA;second line&#xD;third"
        "</rdf:li></rdf:Alt></dc:description><dc:rights><rdf:Alt><rdf:li xml:lang=\"x-default\">"
        "\u00A9 2019K\u00F6ln</rdf:li></rdf:Alt></dc:rights><dc:creator><rdf:Seq><rdf:li>LenaM\u00FCller</rdf:li>"
        "</rdf:Seq></dc:creator></rdf:Description></rdf:RDF></x:xmpmeta>";
    f.db().execute("INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) VALUES (?, ?, ?, ?)",
                   {std::string("AM-1"), image, 0, core::db::Blob(xmp.begin(), xmp.end())});
    f.close();
  }
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string(), FolderLayoutType::YearMonthDay);
  options.copyReferencedMasterFiles_ = true;
  options.exportSidecarXMP_ = true;
  const auto outcome = convertIntoFolders(CatalogHelperFactory::getCatalogHelper(catalogPath, {}), options);
  ASSERT_TRUE(outcome.result);
  const fs::path file = folder.path() / "dest" / "Out" / "Masters" / "2019" / "06" / "22" / "IMG_1.xmp";
  auto sidecar = readXMPSideCar(file.string());
  ASSERT_TRUE(sidecar) << ::testing::PrintToString(testing::treeListing(folder.path()));
  // Compared as whole strings, so a lost tab or a changed line ending in any of the three fails.
  // The raw sidecar text is printed because such characters are hard to see in a parsed value.
  EXPECT_EQ(sidecar->caption, caption) << tests::readText(file);
  EXPECT_EQ(sidecar->copyright, copyright) << tests::readText(file);
  EXPECT_EQ(sidecar->creator, creator) << tests::readText(file);
}

// What a folder tree has no place for is named in the log: versions beside the master's and albums.
// A named face it holds in the sidecar, though the photo does not carry the person's keyword: the
// log counts it converted and does not call its person one no photo shows.
TEST(LightroomToFolders, TheLogNamesWhatATreeCannotHold) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  testing::writeBytes(photos / "IMG_1.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
  const std::string catalogPath = folder.file("Main.lrcat");
  {
    tests::LightroomFixture f(catalogPath);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos");
    const auto sub = f.addFolder(root, "");
    const auto m1 = f.addMaster("M1", sub, "IMG_1");
    // A second version of the photo: it has its own image row but names m1 as its master and
    // shares the master's file, so the tree has one file for two versions.
    tests::LightroomImageRow copy;
    copy.uuid = "V1A";
    copy.masterImage = m1;
    copy.copyName = std::string("Copy 1");
    // Looked up because addMaster returns the id of the image and not that of the file row which
    // both versions have to point at.
    copy.rootFile =
        f.db().fetchValue<std::int64_t>("SELECT rootFile FROM Adobe_images WHERE id_local = ?", {m1}).value();
    f.addImage(copy);
    const auto trip = f.addCollection("Trip", "com.adobe.ag.library.collection");
    f.addCollectionImage(trip, m1);
    const auto anna = f.addKeyword("K1", std::string("Anna"), std::nullopt, std::string("person"));
    const auto face = f.addFace(m1, 0.1, 0.1, 0.3, 0.1, 0.1, 0.3, 0.3, 0.3, "AB");
    // Ties the face to the person, while tagImage is deliberately not called. The name can
    // therefore be found through the face but not among the photo's keywords.
    f.linkFace(face, anna, 1);
    f.close();
  }
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string(), FolderLayoutType::YearMonthDay);
  options.copyReferencedMasterFiles_ = true;
  options.exportSidecarXMP_ = true;
  const auto outcome = convertIntoFolders(CatalogHelperFactory::getCatalogHelper(catalogPath, {}), options);
  ASSERT_TRUE(outcome.result);
  // Without a log the text is empty, and the searches below then fail with a readable message in
  // place of a crash on an absent value.
  const std::string log = outcome.result->csvData().value_or("");
  const struct {
    const char* what;
    const char* line;
  } expected[] = {
      {"versions",
       "Missing data\tLibrary\tLightroom\tNot carried into the destination: A folder tree keeps one file per "
       "master: versions other than the master version are not exported."},
      {"albums", "Album: 1 expected, 0 converted"},
  };
  for (const auto& e : expected) EXPECT_NE(log.find(e.line), std::string::npos) << e.what << "\n" << log;
  // These two lines must be missing, which an empty log would satisfy as well. The searches above
  // guard against that, since they need text that is really there.
  EXPECT_EQ(log.find("Face: 1 expected, 0 converted"), std::string::npos) << log;
  EXPECT_EQ(log.find("\tFace\tAnna\t"), std::string::npos) << log;
}

// A photo's pick or reject flag reaches the tree as a marker keyword its reader takes back; a
// video's has no such place, and the run names each flagged video rather than drop its flag.
TEST(LightroomToFolders, AFlaggedVideoIsNamedWhereItsSidecarCannotHoldTheFlag) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  const std::string catalogPath = folder.file("Main.lrcat");
  testing::writeBytes(photos / "IMG_1.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
  // Sixteen zero bytes are no playable video. It is enough for copying and naming the clips, as
  // the flags and the duration are given by the catalog rows.
  for (const char* clip : {"picked.mov", "rejected.mov", "plain.mov"})
    testing::writeBytes(photos / clip, std::vector<uint8_t>(16, 0));
  {
    tests::LightroomFixture f(catalogPath);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos");
    const auto sub = f.addFolder(root, "");
    tests::LightroomImageRow photo;
    // The picked photo is the control: a tree with sidecars can hold its flag, so it must not be
    // named there, whereas Apple Photos loses it like the others.
    photo.pick = 1;
    f.addMaster("M1", sub, "IMG_1", photo);
    const std::pair<const char*, std::int64_t> clips[] = {{"picked", 1}, {"rejected", -1}, {"plain", 0}};
    for (const auto& [name, pick] : clips) {
      tests::LightroomImageRow video;
      // A video is put together by hand from three rows, and their order matters: the file row
      // gives the id for rootFile, and the image row gives the id for the video details.
      video.uuid = std::string("VID-") + name;
      video.rootFile = f.addFile(sub, name, "mov");
      video.fileFormat = "VIDEO";
      video.pick = pick;
      f.addVideoInfo(f.addImage(video), 2.5);
    }
    f.close();
  }
  const auto reader = [&] { return CatalogHelperFactory::getCatalogHelper(catalogPath, {}); };
  // One entry per destination. The kind and generation select the capabilities that the expected
  // loss text is taken from, so they have to describe what convert really produces: "xmp" belongs
  // to a tree written with sidecars.
  const struct {
    const char* destination;
    CatalogType kind;
    std::string generation;
    std::function<std::optional<CatalogCreatorResult>(const fs::path&)> convert;
  } runs[] = {
      {"a folder tree with sidecars", CatalogType::fileSystem(), "xmp",
       [&](const fs::path& out) {
         FoldersCatalogCreatorOptions options("Out", out.string(), FolderLayoutType::Flat);
         options.copyReferencedMasterFiles_ = true;
         options.exportSidecarXMP_ = true;
         const auto outcome = convertIntoFolders(reader(), options);
         EXPECT_FALSE(outcome.error);
         // A plain if with EXPECT, because ASSERT macros return without a value and do not compile
         // in a lambda that returns one. The caller asserts on the result afterwards.
         if (outcome.result) {
           // Losing the flag must not cost the clip: the flagged videos are copied together with
           // the plain one.
           EXPECT_EQ(outcome.result->videoCount().actual, 3);
         }
         return outcome.result;
       }},
      {"Apple Photos", CatalogType::newApplePhotos(), "",
       [&](const fs::path& out) {
         NewApplePhotosCatalogCreatorOptions options("Converted", out.string());
         options._copyReferencedMasterFiles = true;
         // The videos have to take part in the run, since a clip left out on purpose would say
         // nothing about its flag.
         options._ignoreVideos = false;
         const auto outcome =
             runConversion(reader(), NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options)));
         EXPECT_FALSE(outcome.error);
         return outcome.result;
       }},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.destination);
    const auto result = run.convert(folder.path() / run.destination);
    ASSERT_TRUE(result);
    // Looks up the loss entry for flags, or null if the destination keeps them. Taking the text
    // from there keeps the test in step with the wording and ties the report to the declared
    // capability.
    const auto* loss = DestinationCapabilities::of(run.kind, run.generation)->loss(DestinationFeature::pickFlags);
    ASSERT_TRUE(loss);
    std::vector<std::string> named;
    for (const auto& object : result->issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                                   CatalogCreatorIssueSubCategory::lossInDestination(loss->text())))
      named.push_back(object.displayName());
    // The order in the report is not part of the check, so the names are sorted before they are
    // compared.
    std::sort(named.begin(), named.end());
    // Photos has no flags at all: the photo is named there too.
    std::vector<std::string> expected{"picked.mov", "rejected.mov"};
    // Put in front to keep the expected list sorted: upper-case "I" comes before lower-case "p" in
    // byte order. The clip plain.mov has no flag and is expected in neither run.
    if (run.kind == CatalogType::newApplePhotos()) expected.insert(expected.begin(), "IMG_1.jpg");
    EXPECT_EQ(named, expected);
  }
}

// The capture times of a tree's photos by file name, as the listing gives them.
std::map<std::string, std::string> captureTimes(const std::shared_ptr<CatalogHelper>& reader) {
  // The listing is made from what the reader has loaded, so this has to come first.
  reader->load(CatalogLoadingHint::standard);
  const auto listing = catalogListing(reader, {"masters", "versions"});
  // Joins two sections of the listing. The masters give row key to file name, the versions refer
  // to a master by that key and hold the time, so the first loop has to be finished before the
  // second starts.
  std::map<std::string, std::string> files, times;
  for (const auto& row : listing.section("masters")->rows)
    files[row.key] = fs::path(listingValueText(row.field("path")->value)).filename().string();
  // A version whose master is unknown would get an empty file name and show up as an extra entry
  // in the comparison. Photos with equal file names would overwrite one another, so callers use
  // distinct names.
  for (const auto& row : listing.section("versions")->rows)
    times[files[listingValueText(row.field("master")->value)]] = listingValueText(row.field("captureDate")->value);
  return times;
}

// A sidecar's capture time with an offset is its own wall clock beside the offset: through
// Lightroom and back into a tree every photo keeps it, whatever the machine's zone, as it keeps
// one without an offset.
TEST(LightroomToFolders, SidecarTimesWithOffsetsComeBackUnshifted) {
  // Set before anything is read and held to the end of the test. At the date used for Kathmandu
  // this zone is three hours behind UTC, so a time shifted to it would read 01:26:12 in place of
  // 10:11:12.
  const tests::ScopedTimeZone zone("America/Sao_Paulo");
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  // The offsets include quarter and half hours on both sides of UTC, and one date lies before
  // 1970. Newfoundland's time is a tenth of a second before the end of November, so a shift to UTC
  // would already change its month. The last one has no offset and must not gain one.
  const std::map<std::string, std::string> dated{{"Kathmandu", "2019-03-04T10:11:12.345+05:45"},
                                                 {"Newfoundland", "2020-11-30T23:59:59.900-03:30"},
                                                 {"Apollo", "1965-07-20T20:17:40-05:00"},
                                                 {"Floating", "2021-05-06T07:08:09"}};
  for (const auto& [name, time] : dated) {
    testing::writeBytes(photos / (name + ".jpg"), testing::datedJpeg(std::nullopt, std::nullopt));
    // The same time goes into both date properties, so the outcome does not depend on which of
    // them the reader prefers.
    testing::writeText(
        photos / (name + ".xmp"),
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
        "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
        "exif:DateTimeOriginal=\"" +
            time + "\" photoshop:DateCreated=\"" + time + "\"/></rdf:RDF></x:xmpmeta>");
  }
  tests::TemporaryFolder store;
  // Opens a folder as a catalog with its integrity records in the shared store. Each call makes a
  // new reader, so the times read back later are not left over from an earlier load.
  const auto tree = [&](const fs::path& root) {
    auto reader = FinderCatalogHelper::make(root.string(), {});
    reader->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.path().string()));
    return reader;
  };
  std::map<std::string, std::string> expected;
  for (const auto& [name, time] : dated) expected[name + ".jpg"] = time;
  // Checks the starting point first. If the reader itself changed the times, the two conversions
  // below would be blamed for it.
  ASSERT_EQ(captureTimes(tree(photos)), expected);

  LightroomCatalogCreatorOptions options("Lightroom", LRLibraryVersion::v12, (folder.path() / "lr").string());
  options._copyReferencedMasterFiles = true;
  const auto lightroom = convertIntoLightroom(tree(photos), options);
  ASSERT_FALSE(lightroom.error);
  ASSERT_TRUE(lightroom.catalogPath);
  FoldersCatalogCreatorOptions back("Back", (folder.path() / "back").string(), FolderLayoutType::Flat);
  back.copyReferencedMasterFiles_ = true;
  back.exportSidecarXMP_ = true;
  ASSERT_FALSE(convertIntoFolders(CatalogHelperFactory::getCatalogHelper(*lightroom.catalogPath, {}), back).error);
  // The whole maps are compared, so a photo that is missing or renamed fails just as a shifted
  // time does. The tree is flat and the names do not clash, so the file names stay the same.
  EXPECT_EQ(captureTimes(tree(folder.path() / "back" / "Back")), expected);
}

// A face on a turned photo reads back from the sidecar where the turned photo shows it: Lightroom keeps
// a region's corners on the unrotated image (from its top left) beside the turn it was found at, and
// an MWG region is measured on the image as displayed.
TEST(LightroomToFolders, AFaceOnATurnedPhotoKeepsItsPlaceOnTheShownImage) {
  struct Case {
    const char* turn;
    // Worked out from the stored corners by turning them and then measuring y from the bottom.
    // Unturned, y is 1 - 0.6 = 0.4. For "BC", a quarter turn clockwise, x becomes 1 - 0.6 = 0.4,
    // the top edge lies at the old x of 0.1, and y is 1 - 0.3 = 0.7, with width and height
    // swapped.
    double x, y, width, height;  // on the shown image, y upwards
  };
  // Corners x 0.1 to 0.3, y 0.2 to 0.6 from the top left: off centre and taller than wide.
  const std::vector<Case> cases{
      {"AB", 0.1, 0.4, 0.2, 0.4}, {"BC", 0.4, 0.7, 0.4, 0.2}, {"CD", 0.7, 0.2, 0.2, 0.4}, {"DA", 0.2, 0.1, 0.4, 0.2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.turn);
    tests::TemporaryFolder folder;
    const fs::path photos = folder.path() / "Photos";
    testing::writeBytes(photos / "IMG_7.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
    const auto catalog = folder.file("Turned.lrcat");
    {
      tests::LightroomFixture f(catalog);
      const auto root = f.addRootFolder(photos.string() + "/", "Photos", std::string("Photos/"));
      tests::LightroomImageRow row;
      // The photo's own orientation and the turn given to addFace below are the same, so the face
      // was found on the image as it is now shown.
      row.orientation = std::string(c.turn);
      const auto image = f.addMaster("M7", f.addFolder(root, ""), "IMG_7", row);
      const auto ines = f.addKeyword("K-INES", std::string("In\u00E9s"), std::nullopt, std::string("person"));
      f.tagImage(image, ines);
      // The corners go in as top left, top right, bottom left and bottom right, each as x then y.
      // They are the same for all four turns, so a difference in the result can come only from the
      // turn.
      f.linkFace(f.addFace(image, 0.1, 0.2, 0.3, 0.2, 0.1, 0.6, 0.3, 0.6, c.turn), ines, 1);
      f.close();
    }
    const auto source = CatalogHelperFactory::getCatalogHelper(catalog, {});
    ASSERT_TRUE(source);
    FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string(), FolderLayoutType::Flat);
    options.copyReferencedMasterFiles_ = true;
    options.exportSidecarXMP_ = true;
    ASSERT_FALSE(convertIntoFolders(source, options).error);
    tests::TemporaryFolder store;
    auto tree = FinderCatalogHelper::make((folder.path() / "dest" / "Out").string(), {});
    tree->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.path().string()));
    // The store is set on the line above, before this load, so the reading already uses it.
    tree->load(CatalogLoadingHint::standard);
    const auto masters = tree->masters(nullptr);
    ASSERT_EQ(masters.size(), 1u);
    const auto back = tree->detectedFaces(*masters.front());
    // Has to hold before the first face is used. A sidecar without a readable region would give an
    // empty list.
    ASSERT_EQ(back.size(), 1u);
    // The rectangle's origin is its lower left corner, which is why minY is compared with a y
    // measured upwards and not with the 0.2 stored from the top.
    const auto actual = back[0]->rect();
    EXPECT_NEAR(actual.minX(), c.x, 1e-4);
    EXPECT_NEAR(actual.minY(), c.y, 1e-4);
    EXPECT_NEAR(actual.width(), c.width, 1e-4);
    EXPECT_NEAR(actual.height(), c.height, 1e-4);
  }
}

// A catalog of one clip whose place and headline only the catalog holds; `captureTime` the
// catalog's time of it, if any.
std::string catalogOfAPlacedVideo(const fs::path& folder, const std::optional<std::string>& captureTime) {
  const fs::path clips = folder / "Clips";
  const std::string catalogPath = (folder / "Main.lrcat").string();
  testing::writeBytes(clips / "tram.mov", std::vector<uint8_t>(16, 0));
  tests::LightroomFixture f(catalogPath);
  const auto root = f.addRootFolder(clips.string() + "/", "Clips");
  tests::LightroomImageRow video;
  video.uuid = "VID-TRAM";
  video.rootFile = f.addFile(f.addFolder(root, ""), "tram", "mov");
  video.fileFormat = "VIDEO";
  // May be empty. One caller needs a dated clip, the other one without a time, so that the time
  // does not count as a further value the tree would lose.
  video.captureTime = captureTime;
  const auto clip = f.addImage(video);
  f.addVideoInfo(clip, 4.5);
  // Adds a place name to the given lookup table and returns its row id. The table name is joined
  // into the statement because SQL cannot bind one, while the value itself is bound.
  const auto interned = [&](const char* table, const std::string& value) {
    f.db().execute(std::string("INSERT INTO ") + table + " (value, searchIndex) VALUES (?, ?)", {value, value});
    return f.db().lastInsertedRowId();
  };
  // The lookup rows are inserted while the arguments are being evaluated, so their ids exist
  // before this statement runs and refers to them.
  f.db().execute(
      "INSERT INTO AgHarvestedIptcMetadata (image, cityRef, countryRef, isoCountryCodeRef, locationRef, stateRef) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      {clip, interned("AgInternedIptcCity", "Lisboa"), interned("AgInternedIptcCountry", "Portugal"),
       interned("AgInternedIptcIsoCountryCode", "PRT"), interned("AgInternedIptcLocation", "Gra\u00e7a"),
       interned("AgInternedIptcState", "Lisboa")});
  // The headline stands in the packet and the place in the lookup tables. A sidecar that carries
  // both must therefore have drawn on two sources.
  const std::string xmp =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\"><rdf:RDF "
      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
      "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" photoshop:Headline=\"Tram 28\"/></rdf:RDF>"
      "</x:xmpmeta>";
  f.db().execute("INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) VALUES (?, ?, 0, ?)",
                 {std::string("AM-TRAM"), clip, core::db::Blob(xmp.begin(), xmp.end())});
  f.close();
  return catalogPath;
}

// A video's place and headline are the catalog's as much as a photo's: its sidecar carries them
// and the tree's reader takes them back.
TEST(LightroomToFolders, AVideosPlaceAndHeadlineComeBackFromItsSidecar) {
  tests::TemporaryFolder folder;
  const auto catalogPath = catalogOfAPlacedVideo(folder.path(), std::string("2019-06-22T15:00:00"));
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string(), FolderLayoutType::Flat);
  options.copyReferencedMasterFiles_ = true;
  options.exportSidecarXMP_ = true;
  const auto outcome = convertIntoFolders(CatalogHelperFactory::getCatalogHelper(catalogPath, {}), options);
  ASSERT_TRUE(outcome.result);
  ASSERT_FALSE(outcome.error);

  // The finished tree is opened through the factory, just from its path, so this also shows that
  // the folder is recognised as a catalog.
  const auto tree = CatalogHelperFactory::getCatalogHelper((folder.path() / "dest" / "Out").string(), {});
  ASSERT_TRUE(tree);
  tree->load(CatalogLoadingHint::standard);
  const auto listing = catalogListing(tree, {"videos"});
  // One row is needed before front() is used. It also shows that the clip was listed as a video
  // and that its sidecar did not become an entry of its own.
  ASSERT_EQ(listing.section("videos")->rows.size(), 1u);
  const auto& row = listing.section("videos")->rows.front();
  const std::pair<const char*, const char*> expected[] = {{"headline", "Tram 28"}, {"location", "Gra\u00e7a"},
                                                          {"city", "Lisboa"},      {"state", "Lisboa"},
                                                          {"country", "Portugal"}, {"countryCode", "PRT"}};
  for (const auto& [field, text] : expected) {
    ASSERT_TRUE(row.field(field)) << field;
    // The field holds one of several types. A value that is not text is compared as "(none)", so
    // the check fails with a message and does not throw.
    const auto* held = std::get_if<std::string>(&row.field(field)->value);
    EXPECT_EQ(held ? *held : "(none)", text) << field;
  }
}

// Without sidecars the place goes with the catalog's other values: the run names the video even
// when it holds nothing else the tree loses (no marks, texts or capture time).
TEST(LightroomToFolders, AVideoHoldingOnlyAPlaceIsNamedWhereATreeHasNoSidecars) {
  tests::TemporaryFolder folder;
  const auto catalogPath = catalogOfAPlacedVideo(folder.path(), std::nullopt);
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string(), FolderLayoutType::Flat);
  // The sidecar option is not switched on here, and the empty generation passed to the
  // capabilities below matches that. With "xmp" the lookup would describe a tree that can hold the
  // place.
  options.copyReferencedMasterFiles_ = true;
  const auto outcome = convertIntoFolders(CatalogHelperFactory::getCatalogHelper(catalogPath, {}), options);
  ASSERT_TRUE(outcome.result);
  ASSERT_FALSE(outcome.error);
  const auto* loss =
      DestinationCapabilities::of(CatalogType::fileSystem(), "")->loss(DestinationFeature::catalogMetadata);
  ASSERT_TRUE(loss);
  std::vector<std::string> named;
  for (const auto& object :
       outcome.result->issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                    CatalogCreatorIssueSubCategory::lossInDestination(loss->text())))
    named.push_back(object.displayName());
  // The clip has to be named exactly once, by its file name.
  EXPECT_EQ(named, std::vector<std::string>{"tram.mov"});
}

// A sidecar's -1 is Bridge's reject, which stands for the stars the file itself still records: the
// photo arrives rejected and without those stars, in Lightroom and in another tree.
TEST(LightroomToFolders, ASidecarsRejectStandsForTheFilesOwnStars) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  // Builds the same packet for the image and for the sidecar, so the two differ in nothing but the
  // rating.
  const auto packet = [](const std::string& rating) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000 1.000000\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
           "   xmp:Rating=\"" +
           rating + "\"/>\n </rdf:RDF>\n</x:xmpmeta>\n";
  };
  // The file itself says three stars and the sidecar written next says -1. A reader that merged
  // the two, or preferred the file, would return the three.
  testing::writeBytes(photos / "IMG_1.jpg",
                      testing::withXmp(testing::datedJpeg("2022:08:14 09:30:00", std::nullopt), packet("3")));
  testing::writeText(photos / "IMG_1.xmp", packet("-1"));
  tests::TemporaryFolder store;
  const auto tree = [&](const fs::path& root) {
    auto reader = FinderCatalogHelper::make(root.string(), {});
    reader->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.path().string()));
    return reader;
  };
  // Reads the single photo's stars and flag in one go, so that a test can compare both at once. It
  // makes and loads a new reader for the given root.
  const auto marksOf = [&](const fs::path& root) {
    auto reader = tree(root);
    EXPECT_TRUE(reader->load(CatalogLoadingHint::standard));
    const auto masters = reader->masters(nullptr);
    EXPECT_EQ(masters.size(), 1u);
    // Leaves before front() is called on an empty list. The EXPECT above has recorded the failure
    // but does not stop the lambda, and an ASSERT could not be used in one that returns a value.
    if (masters.size() != 1) return std::pair<std::optional<int>, PhotoStatusFlag>();
    const auto version = reader->masterVersion(*masters.front());
    const auto metadata = version ? version->metadata() : nullptr;
    return std::pair(metadata ? metadata->starRating() : std::nullopt,
                     version ? version->flagStatus() : PhotoStatusFlag::none);
  };
  // No stars means an absent rating. Zero, the file's 3 and the sidecar's -1 would each be wrong
  // here.
  const auto rejected = std::pair<std::optional<int>, PhotoStatusFlag>(std::nullopt, PhotoStatusFlag::rejected);
  ASSERT_EQ(marksOf(photos), rejected);

  LightroomCatalogCreatorOptions options("Lightroom", LRLibraryVersion::v12, (folder.path() / "lr").string());
  const auto lightroom = convertIntoLightroom(tree(photos), options);
  ASSERT_FALSE(lightroom.error);
  ASSERT_TRUE(lightroom.catalogPath);
  {
    core::db::Database db(*lightroom.catalogPath);
    // No WHERE is needed, as the catalog holds one photo. The rating column has to be NULL and the
    // reject has to stand in pick, because Lightroom keeps the two marks apart.
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT rating FROM Adobe_images"), std::nullopt);
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT pick FROM Adobe_images"), -1);
  }
  FoldersCatalogCreatorOptions back("Back", (folder.path() / "back").string(), FolderLayoutType::Flat);
  back.copyReferencedMasterFiles_ = true;
  back.exportSidecarXMP_ = true;
  // Starts again from the original folder and not from the Lightroom catalog, so this checks the
  // way from tree to tree by itself.
  ASSERT_FALSE(convertIntoFolders(tree(photos), back).error);
  EXPECT_EQ(marksOf(folder.path() / "back" / "Back"), rejected);
}

}  // namespace
}  // namespace tremoline::kit
