/*
 * Pins the exact texts and hashes that describe the state of a catalog, and how two states are
 * compared. A CatalogSignature gets its partial hashes from counts and dates when it is built,
 * joins them into one text on hash() and caches the result. Setting a partial hash drops that
 * cache, and JSON carries it along once it exists. CatalogComparisonResult holds the differences
 * as bits, and its tests read groups of them.
 */
#include "kit/reader/catalog_signature.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/crypto/digest.h"

namespace tremoline::kit {
namespace {

// Gives the hex digest, the form in which the signature's hashes are compared below.
std::string sha1(const std::string& text) {
  return platform::Digest::hexOf(platform::DigestAlgorithm::sha1, std::string_view(text));
}

CatalogSignature::Clock::time_point utc(int64_t unixSeconds, int millis = 0) {
  return CatalogSignature::Clock::time_point(std::chrono::seconds(unixSeconds) + std::chrono::milliseconds(millis));
}

// With no dates given, the partial hashes still get defined values: the counts 3 and 4 are hashed
// as decimal text, and both album hashes start from the album count 2. Letter case matters, since
// importHash uses "Unknown" and adjustmentHash "unknown".
TEST(CatalogSignature, FreshSignatureHasUnknownTextsAndInitialHashes) {
  CatalogSignature s(false, "FileSystem", std::nullopt, 3, 4, 1, 0, 2, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(s.type(), "Catalog");
  EXPECT_EQ(s.version(), "Unknown");
  EXPECT_EQ(s.lastImportDateAsIso8601(), "Unknown");
  EXPECT_EQ(s.startDateAsIso8601(), "Unknown");
  EXPECT_EQ(s.endDateAsIso8601(), "Unknown");
  EXPECT_EQ(s.masterHash(), sha1("3"));
  EXPECT_EQ(s.versionHash(), sha1("4"));
  EXPECT_EQ(s.albumContentHash(), sha1("2"));
  EXPECT_EQ(s.albumMetaHash(), sha1("2"));
  EXPECT_EQ(s.importHash(), sha1("Unknown"));
  EXPECT_EQ(s.adjustmentHash(), sha1("unknown"));
  EXPECT_EQ(s.trashHash(), sha1("empty"));
  EXPECT_FALSE(s.cachedHash().has_value());
  CatalogSignature db(true, "x", "1", 0, 0, 0, 0, 0, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(db.type(), "Database");
}

TEST(CatalogSignature, CombinedHashMatchesTheJoinedParts) {
  // 2019-05-17T08:03:09.120Z
  const auto imported = utc(1558080189, 120);
  CatalogSignature s(false, "Adobe Lightroom CC Classic", "13.0", 10, -2, 5, 7, 3, imported, utc(0), std::nullopt);
  EXPECT_EQ(s.lastImportDateAsIso8601(), "2019-05-17T08:03:09.120Z");
  EXPECT_EQ(s.startDateAsIso8601(), "1970-01-01T00:00:00.000Z");
  s.setMasterHash(std::nullopt);
  // Order, labels and separators are part of the result, so a change to one of them gives an
  // unchanged catalog a new hash. An absent master hash enters as "-", an absent date as
  // "Unknown". The 7 passed to the constructor appears nowhere in the text, and neither does the
  // trash hash.
  const std::string joined =
      "type: Catalog/subtype Adobe Lightroom CC Classic/version 13.0/masterCount: 10/versionCount: -2/"
      "videoCount: 5/albumCount: 3/last import: 2019-05-17T08:03:09.120Z/first photo: 1970-01-01T00:00:00.000Z/"
      "last photo: Unknown/masterHash: -/versionHash: " +
      sha1("-2") + "/albumMetaHash: " + sha1("3") + "/albumContentHash: " + sha1("3") +
      "/importHash: " + sha1("2019-05-17T08:03:09.120Z") + "/adjustmentHash: " + sha1("unknown");
  EXPECT_EQ(s.hash(), sha1(joined));
  EXPECT_EQ(s.cachedHash(), sha1(joined));
}

// Clearing the cache and changing the hash are separate things. A new trash hash empties the
// cache, yet the recomputed value is the same because it is not joined in. A new master hash does
// change the value.
TEST(CatalogSignature, ContentHashChangesClearTheCache) {
  CatalogSignature a(false, "x", "1", 1, 1, 1, 1, 1, std::nullopt, std::nullopt, std::nullopt);
  CatalogSignature b(false, "x", "1", 1, 1, 1, 9, 1, std::nullopt, std::nullopt, std::nullopt);
  const std::string first = a.hash();
  EXPECT_EQ(first, b.hash()) << "timestamp and video version count do not enter the hash";
  a.setTrashHash("other");
  EXPECT_FALSE(a.cachedHash().has_value());
  EXPECT_EQ(a.hash(), first);
  a.setMasterHash("abc");
  EXPECT_NE(a.hash(), first);
}

// The "_hash" key appears only after hash() has been called, and reading it back restores the
// cache.
TEST(CatalogSignature, JsonRoundTripKeepsTheCachedHash) {
  CatalogSignature s(false, "CaptureOne", "16", 2, 3, 0, 0, 1, utc(1600000000), std::nullopt, std::nullopt);
  auto fresh = nlohmann::json::parse(s.toJson());
  EXPECT_FALSE(fresh.contains("_hash"));
  const std::string h = s.hash();
  auto json = nlohmann::json::parse(s.toJson());
  EXPECT_EQ(json["_hash"], h);
  auto back = CatalogSignature::fromJson(json.dump());
  EXPECT_EQ(back->cachedHash(), h);
  EXPECT_EQ(back->hash(), h);
  EXPECT_EQ(back->subtype(), "CaptureOne");
  // Times are compared with a tolerance of a millisecond, because the trip through JSON need not
  // keep the clock's full precision.
  EXPECT_NEAR(CatalogSignature::referenceSeconds(back->timestamp()), CatalogSignature::referenceSeconds(s.timestamp()),
              1e-3);

  json.erase("masterHash");
  EXPECT_FALSE(CatalogSignature::fromJson(json.dump())->masterHash().has_value());
  // A missing masterHash was accepted just above, so the throw comes from the missing albumCount.
  json.erase("albumCount");
  EXPECT_THROW(CatalogSignature::fromJson(json.dump()), std::runtime_error);
  EXPECT_THROW(CatalogSignature::fromJson("[1,2]"), std::runtime_error);
  // The JSON library's own exceptions do not derive from std::runtime_error, so fromJson must not
  // let them through.
  EXPECT_THROW(CatalogSignature::fromJson("not json"), std::runtime_error);
}

TEST(CatalogComparisonResult, FixedTestsReadTheirMasks) {
  CatalogComparisonResult none;
  EXPECT_TRUE(none.identical());
  // Bit 3 belongs to the counts and structure masks but not to dates or edits. Bit 5 below counts
  // as a date change, yet not as a change of content dates.
  CatalogComparisonResult bit3{1u << 3};
  EXPECT_FALSE(bit3.countsUnchanged());
  EXPECT_TRUE(bit3.datesUnchanged());
  EXPECT_FALSE(bit3.structureUnchanged());
  EXPECT_TRUE(bit3.editsUnchanged());
  EXPECT_FALSE(bit3.identical());
  CatalogComparisonResult bit5{1u << 5};
  EXPECT_FALSE(bit5.datesUnchanged());
  EXPECT_TRUE(bit5.contentDatesUnchanged());
}

}  // namespace
}  // namespace tremoline::kit
