// The coordinator: preparation through the reader, cancellation, registry and reader queries.

#include "kit/conversion/conversion_coordinator.h"

#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/engine/engine_fixtures.h"

namespace tremoline::kit {
namespace {

using testing::FakeBareReader;
using testing::FakeReader;
using testing::makeFakeCatalog;
using testing::TempFolder;
using testing::TestCreator;

// Gathers what one subscriber to prepare() received: the progress values in order of arrival, the
// error if one came, and whether the run completed. The tests read error and completed separately,
// since a failed run sets the first and must leave the second false.
struct Prepared {
  std::vector<CatalogReadingProgress> progress;
  std::exception_ptr error;
  bool completed = false;
};

// Subscribes and returns what the handlers collected. The handlers write into the local out by
// reference and the subscription ends with this function, so the result is only full because the
// preparation has finished by the time subscribe returns. A preparation that carried on in the
// background would need a wait here.
Prepared runPrepare(ConversionCoordinator& coordinator) {
  Prepared out;
  auto observable = coordinator.prepare();
  auto subscription = observable.subscribe([&](const CatalogReadingProgress& p) { out.progress.push_back(p); },
                                           [&](std::exception_ptr e) { out.error = e; }, [&] { out.completed = true; });
  return out;
}

TEST(ConversionCoordinator, PrepareReadsTheSourceIntoTheMaps) {
  TempFolder folder;
  auto catalog = makeFakeCatalog(3, 2);
  // Gives M1 a second version, so the version count differs from the master count and a mix-up of
  // the two would show.
  catalog.versions.push_back({"V9", "M1", "second"});
  auto reader = std::make_shared<FakeReader>(catalog);
  auto creator = std::make_shared<TestCreator>(testing::testCreatorOptions(folder));
  ConversionCoordinator coordinator(reader, creator);
  // Read before the first run to pin the starting value; after the run the test can only ask for
  // zero or more, as a quick preparation may measure as 0.
  EXPECT_EQ(coordinator.preparationDuration(), 0);
  const auto result = runPrepare(coordinator);
  EXPECT_TRUE(result.completed);
  EXPECT_FALSE(result.error);
  EXPECT_TRUE(coordinator.isPrepared());
  EXPECT_TRUE(creator->isPrepared());
  EXPECT_EQ(reader->lastHint(), CatalogLoadingHint::migration);
  // Stops the test before the three indexed reads below if fewer values arrived. Later values are
  // left open, so more progress steps may be added after the third.
  ASSERT_GE(result.progress.size(), 3u);
  EXPECT_EQ(result.progress[0].progress, 0.0);
  EXPECT_EQ(result.progress[1].progress, 0.05);
  EXPECT_EQ(result.progress[2].progress, 0.4);
  EXPECT_EQ(coordinator.master("M2")->uuid(), "M2");
  EXPECT_EQ(coordinator.version("V9")->masterUuid(), "M1");
  // Three masters with one version each, plus V9, make 3 and 4. The whole text is compared, so a
  // change to any label, line break or to the order of the counts fails here.
  EXPECT_EQ(coordinator.readableCountsDescription(),
            "readable master count: 3\nreadable version count: 4\nreadable video count: 0\n"
            "readable video version count: 0\nreadable album count: 0\n------\ncorrupted master count: 0");
  EXPECT_GE(coordinator.preparationDuration(), 0);
  EXPECT_EQ(coordinator.sourceCatalogName(), CatalogType::lightroom().name());
}

// The whole run's users read the registry the preparation made: a version a writer registers
// after it is counted too, and each version keeps its master.
TEST(ConversionCoordinator, TheRegistryOfPhotosFollowsTheMapsAfterThePreparation) {
  TempFolder folder;
  auto catalog = makeFakeCatalog(3, 0);
  catalog.versions.push_back({"V9", "M1", "second"});
  auto reader = std::make_shared<FakeReader>(catalog);
  ConversionCoordinator coordinator(reader, std::make_shared<TestCreator>(testing::testCreatorOptions(folder)));
  ASSERT_FALSE(runPrepare(coordinator).error);
  const auto& made = coordinator.photoRegistry();
  EXPECT_EQ(made.masterCount(), 3u);
  ASSERT_EQ(made.versionCount(), 4u);
  // A uuid is first turned into a rank, and the registry is then asked by rank. The lookup can
  // come back empty, so it is asserted before being dereferenced.
  const auto v9 = made.versionRank("V9");
  ASSERT_TRUE(v9);
  EXPECT_EQ(made.masterUuid(made.masterOf(*v9)).text(), "M1");
  // M1 holds the version it started with and V9, which makes 2.
  EXPECT_EQ(made.versionsOf(*made.masterRank("M1")).size(), 2u);
  coordinator.registerVersionPhoto(
      "V10", std::make_shared<testing::FakeVersion>(testing::FakeVersionRow{"V10", "M2", "third"}));
  // The registry is asked for again after the registration instead of reading on through the
  // earlier reference. V10 raises the total from 4 to 5 and gives M2 its second version.
  const auto& again = coordinator.photoRegistry();
  EXPECT_EQ(again.versionCount(), 5u);
  EXPECT_EQ(again.versionsOf(*again.masterRank("M2")).size(), 2u);
  EXPECT_NE(coordinator.readableCountsDescription().find("readable version count: 5\n"), std::string::npos);
}

TEST(ConversionCoordinator, PreparationErrorsBecomeCatalogErrors) {
  TempFolder folder;
  // A template that does not exist makes the creator's preparation fail with cannotInitialize.
  auto options = testing::testCreatorOptions(folder);
  // Only the creator's options are broken; the reader has a sound catalog, so the error can only
  // come from the creator's side.
  options.databaseTemplateUrl = (folder / "absent.sqlite").string();
  auto creator = std::make_shared<TestCreator>(options);
  ConversionCoordinator coordinator(std::make_shared<FakeReader>(makeFakeCatalog(1)), creator);
  const auto result = runPrepare(coordinator);
  EXPECT_FALSE(result.completed);
  EXPECT_FALSE(coordinator.isPrepared());
  ASSERT_TRUE(result.error);
  try {
    // Rethrowing is the way to look inside an exception_ptr. An exception of another type would
    // leave the test body, which GoogleTest reports as a failure, so no further catch is needed.
    std::rethrow_exception(result.error);
  } catch (const CatalogError& e) {
    // The subscriber sees cannotPrepare and not the creator's own cannotInitialize: the
    // coordinator turns the inner error into its own case.
    EXPECT_EQ(e.errorCase(), CatalogError::Case::cannotPrepare);
  }

  auto orphan = std::make_unique<ConversionCoordinator>(std::make_shared<FakeReader>(makeFakeCatalog(1)), nullptr);
  auto late = orphan->prepare();
  // The observable outlives its coordinator here. Subscribing afterwards must deliver an error to
  // the handler instead of reaching into the destroyed object.
  orphan.reset();
  std::exception_ptr error;
  auto subscription = late.subscribe([](const CatalogReadingProgress&) {}, [&](std::exception_ptr e) { error = e; });
  ASSERT_TRUE(error);
  try {
    std::rethrow_exception(error);
  } catch (const CatalogError& e) {
    EXPECT_EQ(e.payload(), "Failed to prepare export because of an unexpected error: not prepared");
  }
}

TEST(ConversionCoordinator, CancellationDuringPrepareIsHonouredThenCleared) {
  TempFolder folder;
  auto creator = std::make_shared<TestCreator>(testing::testCreatorOptions(folder));
  ConversionCoordinator coordinator(std::make_shared<FakeReader>(makeFakeCatalog(2)), creator);
  int first = 0;
  int second = 0;
  // The order matters: the observable is made first, both cancellations are asked for next, and
  // the subscription comes last, so the run meets a cancellation that is already waiting.
  auto observable = coordinator.prepare();
  coordinator.cancel([&] { ++first; });
  coordinator.cancel([&] { ++second; });
  Prepared out;
  auto subscription = observable.subscribe([&](const CatalogReadingProgress& p) { out.progress.push_back(p); },
                                           [&](std::exception_ptr e) { out.error = e; }, [&] { out.completed = true; });
  EXPECT_FALSE(coordinator.isPrepared());
  EXPECT_EQ(first, 1) << "every waiting completion is called";
  EXPECT_EQ(second, 1);
  // The request is used up by the run it stopped. If it stayed set, the second preparation below
  // would be cancelled as well.
  EXPECT_FALSE(coordinator.isCancelled());
  // A cancelled run must leave no partly filled map behind for the next one to build on.
  EXPECT_TRUE(coordinator.masterPhotoUuids().empty());

  const auto again = runPrepare(coordinator);
  EXPECT_TRUE(again.completed);
  EXPECT_TRUE(coordinator.isPrepared());
  // The completions belong to the cancelled run alone; a later successful run must not call them
  // again.
  EXPECT_EQ(first, 1);
}

TEST(ConversionCoordinator, RegistryAndReaderQueries) {
  auto reader = std::make_shared<FakeReader>(makeFakeCatalog(2, 1));
  ConversionCoordinator coordinator(reader, nullptr);
  // An object given without a uuid cannot be found again: neither the lookup of "x" nor the one
  // with nullopt below returns it.
  coordinator.registerObject(42, std::nullopt);
  EXPECT_FALSE(coordinator.object(std::string("x")).has_value());
  coordinator.registerObject(42, std::string("x"));
  EXPECT_EQ(std::any_cast<int>(*coordinator.object(std::string("x"))), 42);
  EXPECT_FALSE(coordinator.object(std::nullopt).has_value());
  // Ids written under texts that spell one uuid in other ways, or none, each stay their own.
  const std::vector<std::string> ids = {
      "E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5F",
      "e0f5b8c2-4a1d-4c3b-9e2f-0a1b2c3d4e5f",
      "E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5f",
      "{E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5F}",
      "E0F5B8C24A1D4C3B9E2F0A1B2C3D4E5F",
      "00000000-0000-0000-0000-000000000000",
      "",
      "42",
  };
  // All ids are stored before any is read. If two spellings shared a key, the later index would
  // overwrite the earlier: ids[0] would answer 1 instead of 0.
  for (std::size_t i = 0; i < ids.size(); ++i) coordinator.registerObject(static_cast<int>(i), ids[i]);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const auto found = coordinator.object(ids[i]);
    ASSERT_TRUE(found.has_value()) << ids[i];
    EXPECT_EQ(std::any_cast<int>(*found), static_cast<int>(i)) << ids[i];
  }
  // Differs from the first id in its last digit only, so it is another uuid and must not match.
  EXPECT_FALSE(coordinator.object(std::string("E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5E")).has_value());
  // Another spelling of the uuid stored above, with a mix of cases that was not registered itself.
  // It finds nothing, so lookups go by the exact text.
  EXPECT_FALSE(coordinator.object(std::string("e0f5b8c2-4a1d-4c3b-9e2f-0a1b2c3d4e5F")).has_value());
  coordinator.registerObject(7, ids[1]);
  EXPECT_EQ(std::any_cast<int>(*coordinator.object(ids[1])), 7) << "a later registration replaces an earlier one";
  EXPECT_EQ(std::any_cast<int>(*coordinator.object(ids[0])), 0);
  coordinator.registerMaster(reader->master("M1"));
  // The uuid passed along takes precedence over the master's own, so M2 lands under the key M1 and
  // replaces the master there.
  coordinator.registerMaster(reader->master("M2"), std::string("M1"));
  EXPECT_EQ(coordinator.master("M1")->uuid(), "M2") << "a later registration replaces an earlier one";
  coordinator.addVersionWithMissingPreview("V1");
  EXPECT_TRUE(coordinator.hasMissingPreview("V1"));
  EXPECT_FALSE(coordinator.hasMigratedPreview("V1"));
  // dataKey joins the category's name and the key with a hyphen, and the read below spells out the
  // joined text to pin that form.
  coordinator.setData(std::string("value"), dataKey(ConversionCoordinatorCategory::Genealogy, "k"));
  EXPECT_EQ(std::any_cast<std::string>(*coordinator.data("Genealogy-k")), "value");

  // The registrations above filled only the key M1, so a count of 2 has to come from the reader's
  // catalog. No preparation is needed for these queries.
  EXPECT_EQ(coordinator.masters()->size(), 2u);
  EXPECT_EQ(coordinator.albumIds()->size(), 1u);
  EXPECT_FALSE(coordinator.albums().has_value());
  EXPECT_FALSE(coordinator.videos().has_value()) << "the fake reader has no videos";
  // Folder ids come as a plain container, so having none shows as empty, while the optional
  // queries above answer with no value.
  EXPECT_TRUE(coordinator.organizationFolderIds().empty());

  // With this reader the list queries give no value instead of an empty list, and the album lookup
  // gives a null pointer; callers have to handle both forms.
  ConversionCoordinator bare(std::make_shared<FakeBareReader>(makeFakeCatalog(2)), nullptr);
  EXPECT_FALSE(bare.masters().has_value());
  EXPECT_FALSE(bare.versions().has_value());
  EXPECT_FALSE(bare.albumIds().has_value());
  EXPECT_EQ(bare.readerAlbum("A1"), nullptr);
}

// Row ids and other values registered under one uuid in turn: each answer is the latest value with
// the type it was given, an id never stays behind a later value (nor a value behind a later id), and
// ids answer alike when asked from many threads while others are registered.
TEST(ConversionCoordinator, WrittenIdsKeepTheLatestValueAndItsType) {
  ConversionCoordinator coordinator(std::make_shared<FakeReader>(makeFakeCatalog(1, 1)), nullptr);
  const std::string upper = "E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5F";
  const std::string lower = "e0f5b8c2-4a1d-4c3b-9e2f-0a1b2c3d4e5f";
  coordinator.registerObject(std::int64_t{11}, upper);
  coordinator.registerObject(std::int64_t{12}, lower);
  EXPECT_EQ(std::any_cast<std::int64_t>(*coordinator.object(upper)), 11);
  EXPECT_EQ(std::any_cast<std::int64_t>(*coordinator.object(lower)), 12);

  // One registration to replay; kind is only printed when a check fails, as a std::any has no
  // readable form of its own.
  struct Step {
    std::any value;
    const char* kind;
  };
  // The order makes the key change type back and forth: the id 11 gives way to a text, that to an
  // id, then to a plain int and to ids again. 1 << 40 does not fit in 32 bits and -3 is negative,
  // so narrowing or treating ids as unsigned would show.
  const std::vector<Step> steps = {
      {std::string("not an id"), "string"}, {std::int64_t{5}, "int64"},  {7, "int"},
      {std::int64_t{1} << 40, "int64"},     {std::int64_t{-3}, "int64"}, {std::int64_t{8}, "int64"},
  };
  for (const auto& step : steps) {
    coordinator.registerObject(step.value, upper);
    const auto found = coordinator.object(upper);
    ASSERT_TRUE(found.has_value()) << step.kind;
    // The type is asserted first because a by-value any_cast to the wrong type throws. It also
    // catches the int 7 coming back as a 64-bit id.
    ASSERT_EQ(found->type(), step.value.type()) << step.kind;
    // The pointer form of any_cast gives null on a mismatch, which lets the chain pick the
    // comparison that fits the stored type.
    if (const auto* id = std::any_cast<std::int64_t>(&*found))
      EXPECT_EQ(*id, std::any_cast<std::int64_t>(step.value));
    else if (const auto* small = std::any_cast<int>(&*found))
      EXPECT_EQ(*small, std::any_cast<int>(step.value));
    else
      EXPECT_EQ(std::any_cast<std::string>(*found), std::any_cast<std::string>(step.value));
    EXPECT_EQ(std::any_cast<std::int64_t>(*coordinator.object(lower)), 12) << "the other case is its own key";
  }

  std::vector<std::string> uuids;
  for (int n = 0; n < 2000; ++n) {
    // 32 hex digits, 4 hyphens and the closing zero make 37 characters. The number fills the last
    // 12 digits in upper case, so n = 10 ends in 00000000000A.
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012X", n);
    uuids.emplace_back(text);
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Thread t owns the uuids whose index leaves t when divided by 4, so no two threads write the
    // same key. t is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&coordinator, &uuids, &wrong, t] {
      for (int n = t; n < static_cast<int>(uuids.size()); n += 4) {
        coordinator.registerObject(std::int64_t{n} * 3, uuids[static_cast<std::size_t>(n)]);
        // Every id registered so far by this thread still answers while the table grows.
        for (int m = t; m <= n; m += 40) {
          const auto found = coordinator.object(uuids[static_cast<std::size_t>(m)]);
          if (!found || std::any_cast<std::int64_t>(*found) != std::int64_t{m} * 3) ++wrong;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  for (int n = 0; n < static_cast<int>(uuids.size()); ++n)
    EXPECT_EQ(std::any_cast<std::int64_t>(*coordinator.object(uuids[static_cast<std::size_t>(n)])), n * 3);
}

// The free data as the preparation workers and the writing thread use it at once: each stores
// its versions' values while another takes them; a value taken is gone, a stored one answers until
// it is taken, and a later value under a key replaces the earlier.
TEST(ConversionCoordinator, FreeDataStoredAndTakenFromManyThreadsKeepsEveryValueOnce) {
  ConversionCoordinator coordinator(std::make_shared<FakeReader>(makeFakeCatalog(1, 1)), nullptr);
  // The thread count has to stay even: then a thread's keys are all even or all odd, which the
  // checks on n % 2 below depend on.
  constexpr int kThreads = 4, kKeys = 3000;
  const auto key = [](int n) { return dataKey(ConversionCoordinatorCategory::Meta, "version-" + std::to_string(n)); };
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int n = t; n < kKeys; n += kThreads) {
        coordinator.setData(std::string(100, 'a'), key(n));
        coordinator.setData(n, key(n));
        // Unless another thread took it meanwhile, the number replaced the text.
        const auto stored = coordinator.data(key(n));
        // The number was stored by this same thread just before, and other threads only take from
        // this key. A value found here must therefore be the number, never the text.
        if (stored && (!std::any_cast<int>(&*stored) || std::any_cast<int>(*stored) != n)) ++wrong;
        // Only odd keys are taken by other threads, so an even key must still hold its value.
        if (!stored && n % 2 == 0) ++wrong;
        // Another thread stores its values under the key just below, a text and then its number:
        // what is taken is either, whole.
        if (n % 2 == 0 && n >= kThreads) {
          // Threads 0 and 2 get here. The first take is key 3, at n = 4, and the last is key 2997,
          // at n = 2998, each stored by thread 1 or 3. Finding nothing is fine, as the owner may
          // not have got that far.
          if (const auto taken = coordinator.takeData(key(n - 1))) {
            const auto* number = std::any_cast<int>(&*taken);
            const auto* text = std::any_cast<std::string>(&*taken);
            // A number must equal its key's index. Without one, the value must be the full text of
            // 100 characters; any other type or a damaged text counts as wrong.
            if (number ? *number != n - 1 : !text || *text != std::string(100, 'a')) ++wrong;
          }
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // Counts what the threads left behind. The 1500 even keys are sure to remain, which gives the
  // lower bound of kKeys / 2; how many odd ones remain depends on timing.
  int left = 0;
  for (int n = 0; n < kKeys; ++n) {
    if (auto taken = coordinator.takeData(key(n))) {
      // A text taken before its number was stored leaves the number alone under the key.
      const auto* number = std::any_cast<int>(&*taken);
      // With all threads joined, the last value stored under each key was its number, so a
      // leftover text would mean that a replacement was lost.
      ASSERT_NE(number, nullptr) << n;
      EXPECT_EQ(*number, n);
      ++left;
    }
    EXPECT_FALSE(coordinator.data(key(n)).has_value()) << n;
  }
  // Every odd key but the last was taken by another thread unless it ran ahead of the one storing.
  EXPECT_GE(left, kKeys / 2);
  // Key 1 was emptied by the loop above, so a second take must find nothing.
  EXPECT_FALSE(coordinator.takeData(key(1)).has_value());
}

}  // namespace
}  // namespace tremoline::kit
