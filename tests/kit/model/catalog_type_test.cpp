/*
 * Fixes the behaviour of catalog kinds: identity, JSON coding, constants, and recognition from an
 * extension or a path. CatalogType compares by raw value, so a decoded or bare kind equals the
 * full constant with the same number. Recognition by path builds on real folders made in a
 * temporary directory, since some kinds depend on folder contents. The last test covers
 * DesktopCatalogType, a smaller set with its own JSON form that converts to and from CatalogType.
 */
#include "kit/model/catalog_type.h"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "kit/model/coding_error.h"
#include "kit/reader/catalog_recognition.h"
#include "support/kit/model/catalog_fixtures.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

TEST(CatalogType, IdentityIsTheRawValueAlone) {
  auto bare = CatalogType::decodeJSON(R"({"rawValue":8})");
  EXPECT_EQ(bare, CatalogType::captureOne());
  EXPECT_EQ(bare.name(), "");
  EXPECT_FALSE(bare.searchableExtension());
  EXPECT_EQ(bare.encodeJSON(), R"({"rawValue":8})");

  std::unordered_set<CatalogType> kinds{CatalogType::lightroom()};
  // Hash and equality must agree on the raw value: bare(2) counts as Lightroom, so the insert adds
  // nothing and the size stays 1.
  kinds.insert(CatalogType::bare(2));
  EXPECT_EQ(kinds.size(), 1u);

  EXPECT_LT(CatalogType::luminar3(), CatalogType::luminar4());
  EXPECT_LT(CatalogType::luminar4(), CatalogType::fileSystem());
  EXPECT_LT(CatalogType::instagram(), CatalogType::lightroomCloud());
  EXPECT_NE(CatalogType::captureOneSession(), CatalogType::captureOne());
  // A session and a catalog share a key while being unequal, so key() cannot tell them apart.
  EXPECT_EQ(CatalogType::captureOneSession().key(), CatalogType::captureOne().key());
}

TEST(CatalogType, DecodeFailures) {
  for (const char* json : {"", "[]", R"({"raw":2})", R"({"rawValue":"2"})", R"({"rawValue":2.5})"}) {
    SCOPED_TRACE(json);
    EXPECT_THROW(CatalogType::decodeJSON(json), DecodingError);
  }
}

TEST(CatalogType, RawValueLookup) {
  EXPECT_FALSE(CatalogType::fromRawValue(15));
  EXPECT_FALSE(CatalogType::fromRawValue(-1));
  EXPECT_EQ(CatalogType::fromRawValue(200)->name(), "File System");
  EXPECT_EQ(*CatalogType::fromRawValue(1100), CatalogType::lightroomCloud());
  EXPECT_EQ(allCatalogTypeIDs().size(), 21u);
  for (auto id : allCatalogTypeIDs()) {
    auto kind = CatalogType::fromRawValue(rawValue(id));
    // Stops the test before an empty result is dereferenced; every listed id must survive the trip
    // through its raw value.
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->id(), id);
  }
}

TEST(CatalogType, ConstantsWithoutTranslations) {
  EXPECT_EQ(CatalogType::lightroomCloud().shortName(), "LightroomCloud");
  EXPECT_EQ(CatalogType::lightroomCloud().name(), "Lightroom");
  EXPECT_EQ(CatalogType::unknown().name(), "Unknown.Catalog");
  EXPECT_EQ(CatalogType::fileSystem().searchableExtension(), std::optional<std::string>(""));
  EXPECT_FALSE(CatalogType::instagram().searchableExtension());
  EXPECT_EQ(CatalogType::captureOne().appName(), "Capture One");
  EXPECT_EQ(CatalogType::lightroom().twoLetterCode(), "lr");
  EXPECT_EQ(CatalogType::migratedAperture().monochromeImageName(), std::nullopt);
  EXPECT_EQ(CatalogType::luminar4().versionsLabelPrefix(), std::make_pair(std::string("Versions #"), true));
  EXPECT_TRUE(CatalogType::iViewMedia().enablesExtendedFolderExportOptions());
  EXPECT_FALSE(CatalogType::lightroom().enablesExtendedFolderExportOptions());
  EXPECT_EQ(CatalogType::trackedDestinationKinds().size(), 5u);
}

// Case handling differs by extension: "LRCAT" and "CoCatalog" match despite their capitals, while
// "cocatalogdb" matches and "CoCatalogDB" does not.
TEST(CatalogType, MatchesFileExtension) {
  struct Case {
    const CatalogType& kind;
    const char* extension;
    bool matches;
  } cases[] = {
      {CatalogType::lightroom(), "LRCAT", true},
      {CatalogType::captureOne(), "CoCatalog", true},
      {CatalogType::captureOne(), "cocatalogdb", true},
      {CatalogType::captureOne(), "CoCatalogDB", false},
      {CatalogType::dxo(), "dxo", false},
      {CatalogType::dxo(), "", false},
      {CatalogType::fileSystem(), "", true},
      {CatalogType::photosLegacy(), "migratedphotolibrary", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    EXPECT_EQ(c.kind.matches(c.extension), c.matches);
  }
}

// Unlike matches(), this lookup refuses "LRCAT". It also differs in spelling: photosLegacy is
// found by "migratedphotoslibrary" here, whereas matches() accepts "migratedphotolibrary".
TEST(CatalogType, KindOfPathExtensionIsExact) {
  EXPECT_EQ(CatalogType::fromPathExtension("lrcat"), CatalogType::lightroom());
  EXPECT_FALSE(CatalogType::fromPathExtension("LRCAT"));
  EXPECT_EQ(CatalogType::fromPathExtension("migratedaplibrary"), CatalogType::aperture());
  EXPECT_EQ(CatalogType::fromPathExtension("luminar"), CatalogType::luminar4());
  EXPECT_EQ(CatalogType::fromPathExtension("migratedphotoslibrary"), CatalogType::photosLegacy());
  EXPECT_FALSE(CatalogType::fromPathExtension("migratedphotolibrary"));
  EXPECT_FALSE(CatalogType::fromPathExtension("dxo"));
}

TEST(CatalogType, KindOfURL) {
  tests::TemporaryFolder folder;
  auto session = testing::makeCaptureOneSession(folder.path(), "Shoot");
  std::filesystem::create_directories(folder.path() / "Plain");
  std::string root = folder.path().string();
  // The trailing slash marks a directory. This library is not created on disk, so its extension is
  // enough; the session and the plain folder have no extension and are told apart by what they
  // contain.
  EXPECT_EQ(CatalogType::fromURL(root + "/Library.photoslibrary/"), CatalogType::newApplePhotos());
  EXPECT_EQ(CatalogType::fromURL(session.string() + "/"), CatalogType::captureOneSession());
  EXPECT_EQ(CatalogType::fromURL(root + "/Plain/"), CatalogType::fileSystem());
  EXPECT_EQ(CatalogType::fromURL(root + "/a.lrcat"), CatalogType::lightroom());
  EXPECT_FALSE(CatalogType::fromURL(root + "/notes.txt"));
  // Without the trailing slash a path is a file, whatever is on disk.
  EXPECT_FALSE(CatalogType::fromURL(session.string()));
  auto takeout = googlePhotosTakeout(root + "/a.lrcat");
  EXPECT_FALSE(takeout.first);
  EXPECT_FALSE(takeout.second);
  auto google = testing::makeGoogleTakeout(folder.path(), "Takeout");
  takeout = googlePhotosTakeout(google.string() + "/");
  EXPECT_EQ(takeout.first, true);
  // The returned path comes back without the trailing slash that was passed in.
  EXPECT_EQ(takeout.second, google.string());
}

TEST(DesktopCatalogType, CodingAndConversion) {
  EXPECT_EQ(allDesktopCatalogTypes().size(), 19u);
  EXPECT_EQ(allDesktopCatalogTypes().front(), DesktopCatalogType::Unknown);
  EXPECT_EQ(encodeJSON(DesktopCatalogType::Lightroom), R"({"Lightroom":{}})");
  EXPECT_EQ(decodeDesktopCatalogType(R"({"CaptureOneSession":{"x":1}})"), DesktopCatalogType::CaptureOneSession);
  // Unknown keys such as "note" are not counted, and the contents of a known key's object are
  // ignored, as with "x" above.
  EXPECT_EQ(decodeDesktopCatalogType(R"({"Aperture":{},"note":1})"), DesktopCatalogType::Aperture);
  for (auto type : allDesktopCatalogTypes()) EXPECT_EQ(decodeDesktopCatalogType(encodeJSON(type)), type);
  // These hold zero, two and zero known keys; Instagram is a catalog kind but not a desktop one,
  // so it counts as unknown.
  for (const char* json : {R"({})", R"({"Aperture":{},"Lightroom":{}})", R"({"Instagram":{}})"}) {
    SCOPED_TRACE(json);
    // EXPECT_THROW would check the type alone; catching the error allows its message to be
    // compared, and ADD_FAILURE() reports a decode that did not throw.
    try {
      decodeDesktopCatalogType(json);
      ADD_FAILURE() << "decoded";
    } catch (const DecodingError& error) {
      EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
    }
  }
  // One known key is present, but its value must be an object.
  EXPECT_THROW(decodeDesktopCatalogType(R"({"Aperture":true})"), DecodingError);
  EXPECT_FALSE(desktopCatalogTypeFromRawValue(CatalogType::instagram()));
  // The conversion goes by raw value, so a bare kind works as well as a full constant.
  EXPECT_EQ(desktopCatalogTypeFromRawValue(CatalogType::bare(3)), DesktopCatalogType::ApplePhotos);
  EXPECT_EQ(rawValue(DesktopCatalogType::ApplePhotos), CatalogType::photosLegacy());
}

}  // namespace
}  // namespace tremoline::kit
