/*
 * Checks how a catalog's changes are detected and described, from the quick fingerprint's JSON
 * text and equality to the change values and their coding. The last test drives
 * CatalogIncrementalChange, which asks a reader about changes and resolves the answers into sets
 * of identifiers. There ChangeReader stands for the catalog as it is now, with albums b and c, and
 * Snapshot for its earlier state, with albums a and b. The expected sets follow from comparing
 * those two. A missing value means "not known" throughout and is kept apart from an empty set.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "kit/model/coding_error.h"
#include "kit/reader/catalog_quick_fingerprint.h"
#include "kit/reader/change_detection.h"

namespace tremoline::kit {
namespace {

using Clock = std::chrono::system_clock;

// The counts are 10 masters, 12 versions, 2 videos, 2 video versions, 3 albums, 1 project and 4
// folders. The two optional values at the end stay empty, so the plain JSON shows no hash.
CatalogQuickFingerprint sample(Clock::time_point date) {
  return CatalogQuickFingerprint(date, 10, 12, 2, 2, 3, 1, 4, std::nullopt, std::nullopt);
}

Clock::time_point referencePlus(double seconds) {
  // 978307200 is the number of seconds from 1970 to the start of 2001 in UTC. The JSON counts its
  // date from 2001, so referencePlus(100) is written as 100.
  return Clock::time_point(
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(978307200.0 + seconds)));
}

TEST(QuickFingerprint, ExactSortedText) {
  auto fingerprint = sample(referencePlus(100));
  // The keys come in alphabetical order and missing optional values are left out, not written as
  // null, which is what makes an exact text comparison possible.
  EXPECT_EQ(*fingerprint.asJSON(false),
            R"({"albumCount":3,"date":100,"folderCount":4,"masterCount":10,"projectCount":1,"versionCount":12,)"
            R"("videoCount":2,"videoVersionCount":2})");
  fingerprint.albumsHash = "h/1";
  fingerprint.setCounter("b", 2);
  fingerprint.setCounter("a", 1);
  // A counter without a value is not stored, so "c" does not appear in the text below.
  fingerprint.setCounter("c", std::nullopt);
  fingerprint.externalFingerPrint = "tok/en";
  EXPECT_EQ(*fingerprint.asJSON(false),
            R"({"albumCount":3,"albumsHash":"h\/1","counters":{"a":1,"b":2},"date":100,)"
            R"("externalFingerPrint":"tok\/en","folderCount":4,"masterCount":10,"projectCount":1,)"
            R"("versionCount":12,"videoCount":2,"videoVersionCount":2})");
  // With the timestamp ignored, the date is written as the 1970 epoch, which is -978307200 counted
  // from 2001, and the external token is dropped. Two fingerprints of equal content then give
  // equal text.
  EXPECT_EQ(*fingerprint.asJSON(true),
            R"({"albumCount":3,"albumsHash":"h\/1","counters":{"a":1,"b":2},"date":-978307200,)"
            R"("folderCount":4,"masterCount":10,"projectCount":1,"versionCount":12,"videoCount":2,)"
            R"("videoVersionCount":2})");
}

TEST(QuickFingerprint, EqualityIgnoresDateAndToken) {
  auto a = sample(referencePlus(1));
  auto b = sample(referencePlus(5000.5));
  b.externalFingerPrint = "other";
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.asJSON(true), b.asJSON(true));
  // The interval is this date minus the other one: 1 - 5000.5 is negative.
  EXPECT_LT(a.timeInterval(b), 0);
  // A hash of "none" counts as equal to a missing hash.
  b.albumsHash = "none";
  EXPECT_EQ(a, b);
  a.counters.emplace();
  EXPECT_NE(a, b);  // an empty map differs from none
  // The hash is cleared again so that the empty counter map is the only difference left between
  // the two texts.
  b.albumsHash.reset();
  EXPECT_EQ(a.asJSON(true), b.asJSON(true));  // with the timestamp ignored an empty map is not written
  CatalogQuickFingerprint c = sample(referencePlus(1));
  // Setting a counter to no value must not create the map, since an empty map would make the
  // fingerprint unequal to one without a map.
  c.setCounter("x", std::nullopt);
  EXPECT_FALSE(c.counters);
}

TEST(QuickFingerprint, RoundTripsAndRejects) {
  auto written = sample(referencePlus(12.25));
  written.structureHash = "s";
  written.setCounter("k", 7);
  written.externalFingerPrint = "e";
  auto read = CatalogQuickFingerprint::fromJSON(*written.asJSON(false));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, written);
  // Equality ignores the token and the date, so both need checks of their own after the round
  // trip.
  EXPECT_EQ(read->externalFingerPrint, "e");
  EXPECT_NEAR(read->timeInterval(written), 0, 1e-3);
  // Refused in turn: text that is not JSON, an object that lacks required fields, and a complete
  // object whose masterCount is a string instead of a number.
  for (const char* json : {"not json", R"({"masterCount":1})",
                           R"({"date":1,"masterCount":"1","versionCount":1,)"
                           R"("videoCount":1,"videoVersionCount":1,)"
                           R"("albumCount":1,"projectCount":1,"folderCount":1})"}) {
    EXPECT_FALSE(CatalogQuickFingerprint::fromJSON(json)) << json;
  }
  // The 14 characters are the opening brace, the quoted first key and its colon.
  EXPECT_EQ(sample(referencePlus(0)).description().substr(0, 14), R"({"albumCount":)");
}

TEST(ChangeModel, TextsAndCoding) {
  EXPECT_EQ(ChangedEntities::exact({"b", "a"}).description(), "exact in list[ a,b]");
  EXPECT_EQ(ChangedEntities::exact({}).description(), "exact in list[ ]");
  EXPECT_EQ(ChangedEntities::some({"b", "a"}).description(), "some in a,b");
  EXPECT_EQ(ChangedEntities::notIn({"x"}).description(), "not in list[ x]");
  // Unknown changes carry no identifiers at all, while an exact empty list carries an empty set.
  EXPECT_FALSE(ChangedEntities::someUnknown().identifiers());
  EXPECT_EQ(ChangedEntities::exact({}).identifiers(), std::set<std::string>{});

  CatalogChangeCounts counts{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(counts.total(), 21);
  EXPECT_EQ(counts.description(),
            "addedMasters: 1, deletedMasters: 2, addedVersions: 3, deletedVersions: 4, modifiedVersions: 5, "
            "structureChanges: 6");
  // One more than INT64_MAX does not fit, and total() must throw instead of wrapping to a negative
  // sum.
  CatalogChangeCounts huge{INT64_MAX, 1, 0, 0, 0, 0};
  EXPECT_THROW(huge.total(), std::overflow_error);

  // 60 is 4 + 8 + 16 + 32 and turns on all four options; 3 is 1 + 2 and turns on none of them.
  // kCatalog is the 8.
  EXPECT_EQ(CatalogSyncOptions{60}.description(),
            "Catalog sync options:\naccount: true\ncatalog: true\nassets: true\nstructures: true");
  EXPECT_EQ(CatalogSyncOptions{3}.description(),
            "Catalog sync options:\naccount: false\ncatalog: false\nassets: false\nstructures: false");
  EXPECT_EQ(CatalogSyncOptions{CatalogSyncOptions::kCatalog}.encodeJSON(), "8");
  EXPECT_EQ(CatalogSyncOptions::decodeJSON("60").rawValue, 60u);
  EXPECT_THROW(CatalogSyncOptions::decodeJSON("-1"), DecodingError);

  EXPECT_EQ(NeedSyncResult::required().encodeJSON(), R"({"needsSync":true})");
  NeedSyncResult full{true, 3, std::string("3 changes")};
  EXPECT_EQ(NeedSyncResult::decodeJSON(full.encodeJSON()), full);
  EXPECT_EQ(NeedSyncResult::decodeJSON(R"({"needsSync":false,"other":1})"), NeedSyncResult::notRequired());
  // Unknown keys are ignored, but a missing needsSync, a number in place of a boolean, a string in
  // place of a count and a top-level array are each refused.
  for (const char* json : {R"({})", R"({"needsSync":1})", R"({"needsSync":true,"eventsCount":"3"})", "[]"}) {
    EXPECT_THROW(NeedSyncResult::decodeJSON(json), DecodingError) << json;
  }
}

// A reader that answers change questions from fixed values and counts how often it is asked.
class ChangeReader final : public CatalogHelperChangeComparable, public virtual HasAlbums {
 public:
  bool load(CatalogLoadingHint) override { return true; }
  std::optional<CatalogInfo> getInfo() override { return std::nullopt; }
  std::shared_ptr<CatalogSignature> signature() override { return nullptr; }
  CatalogType getCatalogType() const override { return CatalogType::lightroom(); }
  std::string getCatalogName() const override { return "Changes"; }
  std::string getCatalogURL() const override { return "/c.lrcat"; }
  const CatalogHelperConfiguration& configuration() const override { return configuration_; }

  CatalogChangeDetectionCapability changeDetectionCapabilities() const override { return {21}; }
  std::shared_ptr<CatalogQuickFingerprint> fingerPrint() override { return nullptr; }
  void loadForChangeDetection() override {}
  NeedSyncResult needsSync(Date, const FingerprintPtr&) override { return NeedSyncResult::required(); }
  std::optional<std::set<std::string>> addedMasters(Date, const FingerprintPtr&) override {
    ++asked;
    return std::nullopt;
  }
  std::optional<ChangedEntities> deletedMasters(Date, const FingerprintPtr&) override { return std::nullopt; }
  std::optional<std::set<std::string>> mastersWithModifiedVersions(Date, const FingerprintPtr&) override {
    return std::set<std::string>{};
  }
  std::optional<std::set<std::string>> deletedVersions(Date) override { return std::nullopt; }
  // Added and deleted albums give the same answer, so one value can be seen resolved in both
  // directions.
  std::optional<ChangedEntities> addedAlbums(Date, const FingerprintPtr&) override { return albumAnswer; }
  std::optional<ChangedEntities> modifiedAlbums(Date, const FingerprintPtr&) override {
    return ChangedEntities::someUnknown();
  }
  std::optional<ChangedEntities> deletedAlbums(Date, const FingerprintPtr&) override { return albumAnswer; }
  bool hasModifiedStructure(Date, const FingerprintPtr&) override {
    // Counted before the throw, so that a failed question shows in the count too.
    ++asked;
    throw CatalogHelperChangeError(CatalogHelperChangeError::Case::failedToAccessHistory);
  }

  std::set<std::string> albumIds() override { return {"b", "c"}; }
  std::vector<AlbumDefinitionPtr> albums() override { return {}; }
  AlbumDefinitionPtr album(const std::string&) override { return nullptr; }
  std::optional<bool> isRootAlbum(const std::string&) override { return std::nullopt; }

  // Open to the test, which changes it between two change objects.
  std::optional<ChangedEntities> albumAnswer = ChangedEntities::some({"a", "b"});
  int asked = 0;

 private:
  CatalogHelperConfiguration configuration_;
};

class Snapshot final : public CatalogEntitiesSnapshot {
 public:
  std::optional<std::set<std::string>> albumIdentifiers() const override { return std::set<std::string>{"a", "b"}; }
  std::optional<std::set<std::string>> masterIdentifiers() const override { return std::nullopt; }
};

TEST(IncrementalChange, ResolvesAnswersOnceAndFallsBack) {
  auto reader = std::make_shared<ChangeReader>();
  CatalogIncrementalChange change(reader, Clock::now(), nullptr, nullptr);
  EXPECT_TRUE(change.hasModifiedStructure());  // a failure counts as a change
  EXPECT_TRUE(change.hasModifiedStructure());
  EXPECT_FALSE(change.addedMasters());
  EXPECT_FALSE(change.addedMasters());
  // One for the structure and one for the added masters, although each was requested twice. The
  // failure and the missing answer are therefore remembered like any other result.
  EXPECT_EQ(reader->asked, 2);  // each question once
  // The answer says that some of a and b changed, and the catalog now holds b and c. So a, which
  // is gone, was deleted, and b, which is present, was added.
  EXPECT_EQ(change.deletedAlbums(), std::set<std::string>{"a"});
  EXPECT_EQ(change.addedAlbums(), std::set<std::string>{"b"});
  EXPECT_FALSE(change.modifiedAlbums());  // someUnknown never resolves for modifications

  reader->albumAnswer = ChangedEntities::notIn({"b"});
  CatalogIncrementalChange withoutSnapshot(reader, Clock::now(), nullptr, nullptr);
  // "Not in b" can name deleted albums only against the earlier identifiers, and without a
  // snapshot there are none.
  EXPECT_FALSE(withoutSnapshot.deletedAlbums());
  // For additions the current identifiers are enough: {b, c} without b leaves c.
  EXPECT_EQ(withoutSnapshot.addedAlbums(), std::set<std::string>{"c"});
  CatalogIncrementalChange withSnapshot(reader, Clock::now(), nullptr, std::make_shared<Snapshot>());
  // The snapshot's {a, b} without b leaves a.
  EXPECT_EQ(withSnapshot.deletedAlbums(), std::set<std::string>{"a"});

  CatalogIncrementalChange assigned(reader, Clock::now(), nullptr, nullptr);
  // An assigned empty set is a full answer, so the reader is not asked afterwards.
  assigned.setAddedMasters(std::set<std::string>{});
  int before = reader->asked;
  EXPECT_EQ(assigned.addedMasters(), std::set<std::string>{});
  EXPECT_EQ(reader->asked, before);
  auto text = assigned.description();
  // An empty set prints an empty list, while the deleted masters, for which the reader has no
  // answer, print "none".
  EXPECT_NE(text.find("\nAdded masters: \n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nDeleted masters: none"), std::string::npos) << text;
}

}  // namespace
}  // namespace tremoline::kit
