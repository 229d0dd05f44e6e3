#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

#include "kit/folders/finder_catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/logging/logger.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<FinderMasterDefinition> masterNamed(FinderCatalogHelper& reader, const std::string& name) {
  for (const auto& master : reader.masters(nullptr)) {
    if (master->fileName() == name) return std::dynamic_pointer_cast<FinderMasterDefinition>(master);
  }
  return nullptr;
}

struct SampleTree {
  tests::TemporaryFolder folder;
  tests::TemporaryFolder store;
  fs::path root = folder.path() / "Photos";
  SampleTree() { testing::buildSampleFolderTree(root); }
  std::shared_ptr<FinderCatalogHelper> reader() {
    auto reader = FinderCatalogHelper::make(root.string(), {});
    reader->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.path().string()));
    reader->load(CatalogLoadingHint::standard);
    return reader;
  }
};

TEST(FolderReader, TheSummaryCountsTheBytesOfEveryImageAndVideo) {
  SampleTree tree;
  std::uint64_t expected = 0;
  for (const auto& name :
       {"2021/a.jpg", "2021/b.jpg", "undated.jpg", "pair/IMG_1.CR2", "pair/IMG_1.JPG", "corrupt/c.jpg", "clip.mp4"}) {
    expected += fs::file_size(tree.root / name);
  }
  // Before any file was read, and after: the same bytes, sidecars and hidden files not counted.
  auto reader = tree.reader();
  auto before = reader->getInfo();
  ASSERT_TRUE(before);
  EXPECT_EQ(before->sizeOnDisk, expected);
  EXPECT_EQ(before->databaseVersion, "0");
  reader->masters(nullptr);
  reader->videos(nullptr);
  EXPECT_EQ(reader->getInfo()->sizeOnDisk, expected);
}

TEST(FolderReader, TheSummarySpansTheEarliestAndLatestCaptureDates) {
  SampleTree tree;
  using namespace std::chrono;
  // The undated photo and the video count for nothing; the dates are local, so only their span is fixed.
  const auto info = tree.reader()->getInfo();
  ASSERT_TRUE(info && info->startDate && info->endDate);
  EXPECT_EQ(*info->endDate - *info->startDate,
            (sys_days{2021y / 3 / 7} + 11h + 30min) - (sys_days{2019y / 1 / 2} + 12h));
}

TEST(FolderReader, ReadsTheTreeAsACatalog) {
  SampleTree tree;
  auto reader = tree.reader();
  std::vector<std::string> names;
  for (const auto& master : reader->masters(nullptr)) names.push_back(*master->fileName());
  std::sort(names.begin(), names.end());
  // Hidden files and the content of package folders are not part of the catalog.
  EXPECT_EQ(names, (std::vector<std::string>{"IMG_1.CR2", "IMG_1.JPG", "a.jpg", "b.jpg", "c.jpg", "undated.jpg"}));
  EXPECT_EQ(reader->versions(nullptr).size(), 6u);
  ASSERT_EQ(reader->videos(nullptr).size(), 1u);
  EXPECT_EQ(reader->videos(nullptr)[0]->fileName(), "clip.mp4");
  EXPECT_EQ(reader->videoVersions(nullptr).size(), 1u);

  std::vector<std::string> folders;
  for (const auto& id : reader->folderIds()) {
    folders.push_back(reader->folder(id)->name());
    // Folders directly in the root are top albums; as organisation folders a tree tells nothing.
    EXPECT_EQ(reader->isRootAlbum(id), true);
    EXPECT_FALSE(reader->isRootFolder(id).has_value());
  }
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"2021", "corrupt", "pair"}));

  auto raw = masterNamed(*reader, "IMG_1.CR2");
  ASSERT_TRUE(raw);
  EXPECT_TRUE(raw->isTrulyRaw());
  EXPECT_EQ(raw->sideCarTypes(), std::set<SideCarType>{SideCarType::dxo});
  EXPECT_EQ(raw->changeTag(), 1);
  EXPECT_FALSE(raw->previewPath());
  auto undated = masterNamed(*reader, "undated.jpg");
  EXPECT_EQ(undated->changeTag(), 0);
  EXPECT_FALSE(undated->captureDate());
  EXPECT_EQ(undated->previewPath(), undated->masterPath());

  // A version sits in the folder of its file.
  auto a = masterNamed(*reader, "a.jpg");
  auto version = reader->masterVersion(*a);
  ASSERT_TRUE(version);
  bool placed = false;
  for (const auto& id : reader->folderIds()) {
    auto folder = std::dynamic_pointer_cast<FinderOrganizationFolder>(reader->folder(id));
    if (folder->name() == "2021") placed = folder->containsVersion(version->uuid());
  }
  EXPECT_TRUE(placed);
}

TEST(FolderReader, SidecarValuesFillInWithoutClearingTheFilesOwn) {
  SampleTree tree;
  auto reader = tree.reader();
  auto b = masterNamed(*reader, "b.jpg");
  ASSERT_TRUE(b && b->fsMetadata);
  EXPECT_EQ(b->fsMetadata->starRating(), 4);
  EXPECT_EQ(b->fsMetadata->title(), "Beach");
  EXPECT_EQ(b->fsMetadata->keywords, (std::vector<std::string>{"Travel|Paris", "Sea"}));
  EXPECT_EQ(reader->masterVersion(*b)->colorTag(), PhotoColorTag::red);
  // The XMP sidecar says nothing of orientation or date: the file's own stay.
  EXPECT_EQ(b->orientation(), EXIF::EXIFOrientation::RightTop);
  EXPECT_TRUE(b->captureDate());
  EXPECT_EQ(b->pixelWidth(), 10);
  EXPECT_EQ(b->pixelHeight(), 20);

  auto keywords = reader->keywords(b.get());
  ASSERT_TRUE(keywords);
  std::vector<std::string> paths;
  for (const auto& keyword : *keywords) paths.push_back(reader->keywordManager()->path(keyword));
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"Sea", "Travel|Paris"}));

  // ON1 writes empty texts for unset fields: they do not count as values.
  auto a = masterNamed(*reader, "a.jpg");
  EXPECT_EQ(a->sideCarTypes(), std::set<SideCarType>{SideCarType::on1});
  EXPECT_EQ(a->fsMetadata->starRating(), 5);
  EXPECT_EQ(a->fsMetadata->caption(), "From ON1");
  EXPECT_FALSE(a->fsMetadata->title());
  EXPECT_EQ(a->fsMetadata->keywords, std::vector<std::string>{"Family|Kids"});

  auto jpeg = masterNamed(*reader, "IMG_1.JPG");
  EXPECT_EQ(jpeg->fsMetadata->starRating(), 3);
  EXPECT_EQ(jpeg->fsMetadata->title(), "From DxO");

  // A corrupt sidecar is ignored: the master is still read from its file.
  auto c = masterNamed(*reader, "c.jpg");
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->captureDate());
  EXPECT_FALSE(c->fsMetadata->starRating());
}

// Lightroom writes a label into xmp:Label by its name in the label set in use: the default set in the
// user's language, or one of the other sets it ships. A tree of its sidecars, or of JPEGs it saved
// the metadata into, keeps each label's colour; a name of the user's own set has none, and the run
// names it whether the sidecar or the file itself holds it.
TEST(FolderReader, LabelNamesOfLightroomsLabelSetsKeepTheirColours) {
  const struct {
    const char* file;
    const char* sidecarLabel;   // null: no sidecar
    const char* embeddedLabel;  // null: the file has no XMP of its own
    PhotoColorTag expected;
    const char* lostLabel;  // null when nothing is lost
  } cases[] = {
      {"rot.jpg", "Rot", nullptr, PhotoColorTag::red, nullptr},
      {"gruen-nfc.jpg", "Gr\xC3\xBCn", nullptr, PhotoColorTag::green, nullptr},
      {"gruen-nfd.jpg", "Gru\xCC\x88n", nullptr, PhotoColorTag::green, nullptr},
      {"lila.jpg", "Lila", nullptr, PhotoColorTag::purple, nullptr},
      {"vert.jpg", "Vert", nullptr, PhotoColorTag::green, nullptr},
      {"japanese.jpg", "\xE3\x83\x96\xE3\x83\xAB\xE3\x83\xBC", nullptr, PhotoColorTag::blue, nullptr},
      {"select.jpg", "Select", nullptr, PhotoColorTag::red, nullptr},
      {"to-print.jpg", "To Print", nullptr, PhotoColorTag::purple, nullptr},
      {"blue.jpg", "Blue", nullptr, PhotoColorTag::blue, nullptr},
      {"own-set.jpg", "Kunde", nullptr, PhotoColorTag::clear, "Kunde"},
      {"embedded-gelb.jpg", nullptr, "Gelb", PhotoColorTag::yellow, nullptr},
      {"embedded-red.jpg", nullptr, "Red", PhotoColorTag::red, nullptr},
      {"embedded-own.jpg", nullptr, "Kunde", PhotoColorTag::clear, "Kunde"},
      {"embedded-cjk.jpg", nullptr, "\xE9\xA1\xA7\xE5\xAE\xA2", PhotoColorTag::clear, "\xE9\xA1\xA7\xE5\xAE\xA2"},
      // The sidecar's colour stands for the file's, which is then not lost.
      {"embedded-own-sidecar-rot.jpg", "Rot", "Kunde", PhotoColorTag::red, nullptr},
  };
  tests::TemporaryFolder folder;
  tests::TemporaryFolder store;
  const auto root = folder.path() / "Bilder";
  const auto packet = [](const std::string& label) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000 1.000000\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
           "   xmp:Rating=\"3\" xmp:Label=\"" +
           label + "\"/>\n </rdf:RDF>\n</x:xmpmeta>\n";
  };
  for (const auto& c : cases) {
    auto jpeg = testing::datedJpeg("2022:08:14 09:30:00", std::nullopt);
    const auto path = root / c.file;
    if (c.embeddedLabel) jpeg = testing::withXmp(jpeg, packet(c.embeddedLabel));
    if (c.sidecarLabel) testing::writeText(fs::path(path).replace_extension("xmp"), packet(c.sidecarLabel));
    testing::writeBytes(path, jpeg);
  }
  auto reader = FinderCatalogHelper::make(root.string(), {});
  reader->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.path().string()));
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  for (const auto& c : cases) {
    const auto master = masterNamed(*reader, c.file);
    ASSERT_TRUE(master) << c.file;
    const auto version = reader->masterVersion(*master);
    ASSERT_TRUE(version) << c.file;
    EXPECT_EQ(version->colorTag(), c.expected) << c.file;
  }
  const auto losses = reader->readingLosses();
  for (const auto& c : cases) {
    const auto named = std::count_if(losses.begin(), losses.end(), [&](const auto& loss) {
      return loss.objectId == c.file && c.lostLabel &&
             loss.message.find("\"" + std::string(c.lostLabel) + "\"") != std::string::npos;
    });
    const auto any =
        std::count_if(losses.begin(), losses.end(), [&](const auto& loss) { return loss.objectId == c.file; });
    EXPECT_EQ(named, c.lostLabel ? 1 : 0) << c.file;
    EXPECT_EQ(any, named) << c.file;
  }
}

// The tree at `root` read: each case's file has the colour `expected` and the fixture's `rating`, and
// is named by one reading loss holding `lost`, or by none where `lost` is null.
template <class Cases>
void expectLabelsRead(const fs::path& root, const fs::path& store, const Cases& cases, int rating) {
  auto reader = FinderCatalogHelper::make(root.string(), {});
  reader->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.string()));
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto master = masterNamed(*reader, c.file);
    ASSERT_TRUE(master);
    const auto version = reader->masterVersion(*master);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->colorTag(), c.expected);
    EXPECT_EQ(version->metadata()->starRating(), rating) << "the fixture's XMP is read";
  }
  const auto losses = reader->readingLosses();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> named;
    for (const auto& loss : losses)
      if (loss.objectId == c.file) named.push_back(loss.message);
    if (!c.lost) {
      EXPECT_TRUE(named.empty()) << ::testing::PrintToString(named);
      continue;
    }
    ASSERT_EQ(named.size(), 1u) << ::testing::PrintToString(named);
    EXPECT_NE(named[0].find(c.lost), std::string::npos) << named[0];
  }
}

// darktable writes its colour labels as its own numbers (0 red to 4 purple) in darktable:colorlabels,
// never in xmp:Label, and a photo may have several: each photo keeps its first colour, and the run
// names the others, which a catalog's one label cannot hold.
TEST(FolderReader, DarktableColourLabelsKeepTheirColours) {
  const struct {
    const char* file;
    std::vector<const char*> labels;
    PhotoColorTag expected;
    const char* lost;  // null when nothing is lost
  } cases[] = {
      {"IMG_4410.JPG", {"0"}, PhotoColorTag::red, nullptr},
      {"IMG_4411.JPG", {"4"}, PhotoColorTag::purple, nullptr},
      {"IMG_4412.JPG", {"3", "1", "2"}, PhotoColorTag::blue, "Yellow, Green"},
      {"IMG_4413.JPG", {}, PhotoColorTag::clear, nullptr},
  };
  tests::TemporaryFolder folder;
  tests::TemporaryFolder store;
  const auto root = folder.path() / "home" / "jonas" / "Bilder" / "2023";
  for (const auto& c : cases) {
    std::string seq;
    for (const auto* label : c.labels) seq += "     <rdf:li>" + std::string(label) + "</rdf:li>\n";
    testing::writeBytes(root / c.file, testing::datedJpeg("2023:05:01 18:12:40", std::nullopt));
    testing::writeText(
        root / (std::string(c.file) + ".xmp"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 4.4.0-Exiv2\">\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
        "    xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" xmlns:darktable=\"http://darktable.sf.net/\"\n"
        "   xmp:Rating=\"2\" xmpMM:DerivedFrom=\"" +
            std::string(c.file) + "\" darktable:xmp_version=\"5\" darktable:history_end=\"0\">\n" +
            (seq.empty() ? std::string()
                         : "   <darktable:colorlabels>\n    <rdf:Seq>\n" + seq +
                               "    </rdf:Seq>\n   </darktable:colorlabels>\n") +
            "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n");
  }
  expectLabelsRead(root, store.path(), cases, 2);
}

// darktable writes the same numbers into the photos it exports, in their own XMP with no sidecar:
// an exported JPEG keeps its colour, and the others of several are named.
TEST(FolderReader, DarktableColourLabelsOfAnExportedPhotoKeepTheirColours) {
  const struct {
    const char* file;
    std::vector<const char*> labels;
    PhotoColorTag expected;
    const char* lost;  // null when nothing is lost
  } cases[] = {
      {"export_0001.jpg", {"2"}, PhotoColorTag::green, nullptr},
      {"export_0002.jpg", {"1", "4"}, PhotoColorTag::yellow, "Purple"},
  };
  tests::TemporaryFolder folder;
  tests::TemporaryFolder store;
  const auto root = folder.path() / "home" / "jonas" / "Bilder" / "darktable_exported";
  for (const auto& c : cases)
    testing::writeBytes(root / c.file,
                        testing::withXmp(testing::datedJpeg("2023:05:01 18:12:40", std::nullopt),
                                         testing::darktableExportPacket({c.labels.begin(), c.labels.end()}, 3)));
  expectLabelsRead(root, store.path(), cases, 3);
}

// XMP types the rating as a real: "2.0", or "4,0" from a writer in a decimal-comma locale, is a whole
// number of stars, in a sidecar and in the file's own XMP. A fraction is held as the nearest stars on
// the scale and named, as a rating beyond the scale is.
TEST(FolderReader, FractionalRatingsAreHeldOnTheScaleAndNamed) {
  const struct {
    const char* file;
    const char* sidecarRating;   // null: no sidecar
    const char* embeddedRating;  // null: the file has no XMP of its own
    std::optional<int> stars;
    bool named;
  } cases[] = {
      {"whole-real.jpg", "2.0", nullptr, 2, false},
      {"comma.jpg", "4,0", nullptr, 4, false},
      {"half.jpg", "3.5", nullptr, 4, true},
      {"fraction.jpg", "2.25", nullptr, 2, true},
      {"above.jpg", "5.5", nullptr, 5, true},
      {"below.jpg", "-0.5", nullptr, std::nullopt, true},
      {"embedded-whole-real.jpg", nullptr, "2.0", 2, false},
      {"embedded-half.jpg", nullptr, "3.5", 4, true},
      {"embedded-comma-fraction.jpg", nullptr, "1,6", 2, true},
      // The sidecar's rating stands for the file's, which is then not lost.
      {"embedded-half-sidecar-whole.jpg", "1", "3.5", 1, false},
  };
  tests::TemporaryFolder folder;
  tests::TemporaryFolder store;
  const auto root = folder.path() / "Bilder";
  const auto packet = [](const std::string& rating) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Image::ExifTool 12.76\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
           "   <xmp:Rating>" +
           rating + "</xmp:Rating>\n  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
  };
  for (const auto& c : cases) {
    auto jpeg = testing::datedJpeg("2022:08:14 09:30:00", std::nullopt);
    const auto path = root / c.file;
    if (c.embeddedRating) jpeg = testing::withXmp(jpeg, packet(c.embeddedRating));
    if (c.sidecarRating) testing::writeText(fs::path(path).replace_extension("xmp"), packet(c.sidecarRating));
    testing::writeBytes(path, jpeg);
  }
  // A clip's sidecar is read on its own road.
  testing::writeText(root / "clip.mp4", "not a real movie");
  testing::writeText(root / "clip.xmp", packet("4.5"));
  auto reader = FinderCatalogHelper::make(root.string(), {});
  reader->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.path().string()));
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  for (const auto& c : cases) {
    const auto master = masterNamed(*reader, c.file);
    ASSERT_TRUE(master) << c.file;
    const auto version = reader->masterVersion(*master);
    ASSERT_TRUE(version && version->metadata()) << c.file;
    EXPECT_EQ(version->metadata()->starRating(), c.stars) << c.file;
    EXPECT_EQ(version->flagStatus(), PhotoStatusFlag::none) << c.file;
  }
  const auto videos = reader->videos(nullptr);
  ASSERT_EQ(videos.size(), 1u);
  const auto clip = reader->masterVideoVersion(*videos[0]);
  ASSERT_TRUE(clip && clip->metadata());
  EXPECT_EQ(clip->metadata()->starRating(), 5);
  const auto losses = reader->readingLosses();
  const auto namedFor = [&](const std::string& file, const std::string& rating) {
    return std::count_if(losses.begin(), losses.end(), [&](const auto& loss) {
      return loss.objectId == file && loss.message.find("rating " + rating + " ") != std::string::npos;
    });
  };
  for (const auto& c : cases) {
    const char* rating = c.sidecarRating ? c.sidecarRating : c.embeddedRating;
    EXPECT_EQ(namedFor(c.file, rating), c.named ? 1 : 0) << c.file;
  }
  EXPECT_EQ(namedFor("clip.mp4", "4.5"), 1);
  const auto half = std::find_if(losses.begin(), losses.end(), [](const auto& l) { return l.objectId == "half.jpg"; });
  ASSERT_NE(half, losses.end());
  EXPECT_NE(half->message.find("4 stars"), std::string::npos) << half->message;
}

TEST(FolderReader, EnrichedMastersKeepTheirMetadataOnLaterListings) {
  SampleTree tree;
  auto reader = tree.reader();
  const auto first = reader->masters(nullptr);
  EXPECT_TRUE(reader->masterFullyLoaded());
  const auto second = reader->masters(nullptr);
  ASSERT_EQ(first.size(), second.size());
  int dated = 0;
  for (const auto& master : second) {
    EXPECT_TRUE(master->metadata()) << master->description();
    dated += master->captureDate() ? 1 : 0;
  }
  EXPECT_EQ(dated, 4);  // a, b, IMG_1.JPG, c
  auto a = masterNamed(*reader, "a.jpg");
  EXPECT_TRUE(reader->master(a->uuid())->captureDate());
  // The image's version is the photo of its ON1 sidecar, with the file's date.
  EXPECT_FALSE(reader->version(a->uuid()));
  ASSERT_TRUE(reader->version("P1"));
  EXPECT_TRUE(reader->version("P1")->captureDate());
}

TEST(FolderReader, AFilteredListingDoesNotCountAsFullyLoaded) {
  SampleTree tree;
  auto reader = FinderCatalogHelper::make(tree.root.string(), {});
  reader->load(CatalogLoadingHint::standard);
  auto ids = reader->masterIds();
  const std::set<std::string> one{*ids.begin()};
  EXPECT_EQ(reader->masters(nullptr, one).size(), 1u);
  EXPECT_FALSE(reader->masterFullyLoaded());
  reader->masters(nullptr);
  EXPECT_TRUE(reader->masterFullyLoaded());
}

TEST(FolderReader, ReadConcurrencyIsNeverZero) {
  EXPECT_EQ(FinderCatalogHelper::readConcurrency(0), 1u);
  EXPECT_EQ(FinderCatalogHelper::readConcurrency(1), 1u);
  EXPECT_EQ(FinderCatalogHelper::readConcurrency(2), 1u);
  EXPECT_EQ(FinderCatalogHelper::readConcurrency(3), 1u);
  EXPECT_EQ(FinderCatalogHelper::readConcurrency(8), 6u);
}

TEST(FolderReader, LoadingTwiceKeepsTheUuids) {
  SampleTree tree;
  auto first = tree.reader();
  std::map<std::string, std::string> uuids;
  for (const auto& master : first->masters(nullptr)) uuids[*master->masterPath()] = master->uuid();
  std::set<std::string> folderUuids;
  for (const auto& id : first->folderIds()) folderUuids.insert(id);
  first->saveIntegritySnapshot();

  auto second = tree.reader();
  ASSERT_TRUE(second->integritySnapshot());
  EXPECT_EQ(second->catalogUUID(), first->catalogUUID());
  for (const auto& master : second->masters(nullptr)) EXPECT_EQ(uuids[*master->masterPath()], master->uuid());
  auto ids = second->folderIds();
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), folderUuids);
  // The source tree itself is never written to.
  EXPECT_FALSE(fs::exists(tree.root / "kesp-integrity.json"));
}

TEST(FolderReader, ASetIdentifierIsKeptByTheNextSnapshot) {
  SampleTree tree;
  auto first = tree.reader();
  first->masters(nullptr);
  first->setCatalogUUID("5E1F0000-0000-4000-8000-000000000001");
  EXPECT_EQ(first->catalogUUID(), "5E1F0000-0000-4000-8000-000000000001");
  EXPECT_EQ(first->integrity().rootFolder().catalogIntegrityUuid, "5E1F0000-0000-4000-8000-000000000001");
  first->saveIntegritySnapshot();
  EXPECT_EQ(tree.reader()->catalogUUID(), "5E1F0000-0000-4000-8000-000000000001");
}

TEST(FolderReader, TheFactoryBuildsTheReaderForAFolder) {
  SampleTree tree;
  tests::TemporaryFolder data;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  EXPECT_EQ(CatalogHelperFactory::getCatalogType(tree.root.string()).rawValue(), CatalogType::fileSystem().rawValue());
  auto reader = CatalogHelperFactory::getCatalogHelper(tree.root.string(), {});
  ASSERT_TRUE(std::dynamic_pointer_cast<FinderCatalogHelper>(reader));
  ::unsetenv("XDG_DATA_HOME");
}

TEST(FolderReader, FileIdentityNeverFailsForAnExistingFile) {
  tests::TemporaryFolder folder;
  testing::writeText(folder.path() / "f.txt", "x");
  auto identity = fileIdentity((folder.path() / "f.txt").string());
  ASSERT_TRUE(identity);
  EXPECT_GT(identity->nodeNumber, 0);
  EXPECT_LE(identity->creationDate, identity->contentModificationDate + std::chrono::seconds(1));
  EXPECT_FALSE(fileIdentity((folder.path() / "missing").string()));
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

class CountingTrigger final : public MasterTrigger {
 public:
  void trigger(const MasterDefinitionPtr& object, double progress) override {
    names.push_back(*object->fileName());
    fractions.push_back(progress);
  }
  void trigger(CatalogError::CatalogReadError) override { ++errors; }
  std::vector<std::string> names;
  std::vector<double> fractions;
  int errors = 0;
};

TEST(FolderReader, ReportsEachMasterToTheAttachedReceiver) {
  SampleTree tree;
  auto reader = tree.reader();
  // Callers find the interface through the reader's base, so the reader must hold it only once.
  const std::shared_ptr<CatalogHelper> base = reader;
  ASSERT_TRUE(std::dynamic_pointer_cast<CatalogHelperWithCombine>(base));
  ASSERT_TRUE(std::dynamic_pointer_cast<HasCustomCatalogUUID>(base));
  auto trigger = std::make_shared<CountingTrigger>();
  std::dynamic_pointer_cast<CatalogHelperWithCombine>(base)->attachMasterTrigger(trigger);
  reader->masters(nullptr);
  ASSERT_EQ(trigger->names.size(), 6u);
  EXPECT_DOUBLE_EQ(trigger->fractions.back(), 1.0);
  EXPECT_EQ(trigger->errors, 0);
  reader->detachMasterTrigger();
  reader->masters(nullptr);
  EXPECT_EQ(trigger->names.size(), 6u);
  reader->unLoad();
}

// Phones and cameras now write photos and videos in formats no kind here reads (AVIF, JPEG XL,
// a camera's HEIF named .HIF, AVI, WebM): each is named as left out, not passed by unsaid, while
// the tree's other files (notes, a Windows thumbnail cache) stay unnamed.
TEST(FolderReader, PhotosAndVideosOfFormatsItDoesNotReadAreNamed) {
  tests::TemporaryFolder folder;
  tests::TemporaryFolder store;
  const fs::path root = folder.path() / "Phone";
  testing::writeBytes(root / "IMG_0001.JPG", testing::datedJpeg("2024:05:01 10:00:00", std::nullopt));
  const std::map<std::string, CatalogObjectProxy::Case> unread = {
      {"IMG_0002.AVIF", CatalogObjectProxy::Case::master},
      {"IMG_0003.jxl", CatalogObjectProxy::Case::master},
      {"R5/IMG_0004.HIF", CatalogObjectProxy::Case::master},
      {"old/MVI_0005.AVI", CatalogObjectProxy::Case::videoMaster},
      {"clip.webm", CatalogObjectProxy::Case::videoMaster},
  };
  for (const auto& [name, object] : unread) testing::writeText(root / name, "bytes");
  testing::writeText(root / "notes.txt", "a note");
  testing::writeText(root / "Thumbs.db", "cache");
  auto reader = FinderCatalogHelper::make(root.string(), {});
  reader->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.path().string()));
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  EXPECT_EQ(reader->masters(nullptr).size(), 1u);
  std::map<std::string, CatalogObjectProxy::Case> named;
  for (const auto& loss : reader->readingLosses()) {
    EXPECT_EQ(loss.kind, HasReadingLosses::Loss::Kind::leftOut) << loss.message;
    EXPECT_TRUE(named.emplace(loss.objectId, loss.object).second) << "named twice: " << loss.objectId;
    const auto path = std::find_if(unread.begin(), unread.end(), [&](const auto& entry) {
      return fs::path(entry.first).filename() == loss.objectId;
    });
    if (path != unread.end()) {
      EXPECT_NE(loss.message.find((root / path->first).string()), std::string::npos) << loss.message;
    }
  }
  std::map<std::string, CatalogObjectProxy::Case> expected;
  for (const auto& [name, object] : unread) expected.emplace(fs::path(name).filename().string(), object);
  EXPECT_EQ(named, expected);
}

// The line the scan ends with: the folder and how many files and folders it met.
TEST(FolderReader, TheScanLogsWhatItFound) {
  SampleTree tree;
  std::vector<std::pair<platform::LogLevel, std::string>> lines;
  auto logger = KespCatalogKitModule::logger();
  logger->addCallbackDestination(platform::LogLevel::verbose, [&](platform::LogLevel level, const std::string& line) {
    lines.emplace_back(level, line);
  });
  tree.reader();
  logger->removeAllDestinations();
  const std::pair<platform::LogLevel, std::string> expected[] = {
      {platform::LogLevel::info, "Finished scanning the folder " + tree.root.string() + "\n   - files: "},
      {platform::LogLevel::info, "\n   - folders: "},
  };
  for (const auto& entry : expected) {
    const auto& level = entry.first;
    const auto& text = entry.second;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const auto& line) {
      return line.first == level && line.second.find(text) != std::string::npos;
    })) << text;
  }
}

}  // namespace
}  // namespace tremoline::kit
