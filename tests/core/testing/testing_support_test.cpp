/*
 * Checks the support code other tests lean on: a seeded number generator, the lookup of a test
 * machine by serial number, and the paths derived from that machine. The generator's results are
 * pinned to exact numbers, so the same seed keeps giving the same test data. The machine found by
 * the lookup decides which volume the test kit is expected on, and an unknown machine falls back
 * to folders below the given home.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/testing/kesp_tester.h"
#include "core/testing/seeded_random_number_generator.h"
#include "core/testing/test_utilities.h"

namespace tremoline::core::testing {
namespace {

TEST(SeededRandomNumberGeneratorTest, FirstValuesAndReproducibility) {
  SeededRandomNumberGenerator zero(0);
  // Each value is the previous one times 1664525 plus 1013904223, modulo 2^64. Seed 0 therefore
  // gives the increment itself, and the second value is 1013904223 * 1664526 = 1687669940693298.
  EXPECT_EQ(zero.next(), 1013904223u);
  EXPECT_EQ(zero.next(), 1687669940693298u);
  EXPECT_EQ(zero.next(), 5263708829673912041u);
  // The value just returned is also the whole state, so a generator seeded with it continues the
  // same sequence.
  EXPECT_EQ(zero.seed, 5263708829673912041u);

  SeededRandomNumberGenerator a(42);
  SeededRandomNumberGenerator b(42);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.next(), b.next());
  // Wraps modulo 2^64 rather than overflowing into undefined behaviour.
  SeededRandomNumberGenerator top(~std::uint64_t{0});
  // The largest seed acts as -1 modulo 2^64, which leaves 1013904223 - 1664525 = 1012239698.
  EXPECT_EQ(top.next(), std::uint64_t{1013904223u} - 1664525u);

  // Meeting this concept is what lets standard algorithms such as std::shuffle take the generator.
  static_assert(std::uniform_random_bit_generator<SeededRandomNumberGenerator>);
  SeededRandomNumberGenerator first(0);
  // The first value for seed 0 is divided by 2^32, which gives about 0.236.
  EXPECT_FLOAT_EQ(nextFloat(first), static_cast<float>(1013904223.0 / 4294967296.0));
  SeededRandomNumberGenerator ranged(7);
  for (int i = 0; i < 1000; ++i) {
    // Both bounds are accepted as results, so callers must not count on staying below the upper
    // one.
    const float value = nextFloat(ranged, -2.0f, 3.0f);
    ASSERT_GE(value, -2.0f);
    ASSERT_LE(value, 3.0f);
  }
}

TEST(KESPTesterTest, MachinesByExactSerialNumber) {
  // One machine may have several serial numbers, and the serial numbers may differ in length.
  const KnownMachine table[] = {
      {"C02AAAAAAAAA", KESPTester::Machine1}, {"C02BBBBBBBBB", KESPTester::Machine1},
      {"C02CCCCCCCCC", KESPTester::Machine2}, {"G8DDDDDDDD", KESPTester::Machine6},
      {"G8EEEEEEEE", KESPTester::Machine6},
  };
  EXPECT_EQ(identify("C02AAAAAAAAA", table), KESPTester::Machine1);
  EXPECT_EQ(identify("C02BBBBBBBBB", table), KESPTester::Machine1);
  EXPECT_EQ(identify("G8EEEEEEEE", table), KESPTester::Machine6);
  // The comparison is exact, so a difference in case alone already means an unknown machine.
  EXPECT_EQ(identify("c02aaaaaaaaa", table), KESPTester::Unknown);
  EXPECT_EQ(identify("", table), KESPTester::Unknown);
  EXPECT_EQ(identify("C02AAAAAAAAA"), KESPTester::Unknown);  // nothing deployed
  EXPECT_EQ(currentTester(), KESPTester::Unknown);
  EXPECT_EQ(hardwareUUID(KESPTester::Unknown), "None");
  EXPECT_EQ(hardwareUUID(KESPTester::Machine1), "None");
  EXPECT_EQ(hardwareUUID(KESPTester::Machine8), "Should be 4 characters long");
  // The enumerator's number is pinned to the one in its name, so inserting an enumerator before it
  // would show up here.
  EXPECT_EQ(static_cast<int>(KESPTester::Machine8), 8);
}

TEST(TestUtilitiesTest, RootsByMachineAndTextualPaths) {
  const TestUtilities unknown(KESPTester::Unknown, "/home/tester");
  EXPECT_EQ(unknown.kitRoot(), "/home/tester/development/Kesp/KespTestKit");
  EXPECT_EQ(unknown.referenceCatalogsRoot(), "/home/tester/development/Kesp/KESP Reference Catalogs");
  // Without a known machine the customer libraries lie beside the kit, in a folder spelled with a
  // space; on Machine2 they lie inside the kit under a name without one.
  EXPECT_EQ(unknown.customerLibrariesRoot(), "/home/tester/development/Kesp/Customer libraries");
  EXPECT_EQ(unknown.kitVolumeName(), "Macintosh HD");
  EXPECT_EQ(unknown.dataVolumeName(), "Macintosh HD");

  const TestUtilities machine2(KESPTester::Machine2, "/home/tester");
  EXPECT_EQ(machine2.kitRoot(), "/Volumes/KESP Big Photos Disk/KespTestKit");
  EXPECT_EQ(machine2.customerLibrariesRoot(), "/Volumes/KESP Big Photos Disk/KespTestKit/CustomerLibraries");
  // The arguments are catalog, folder and application, but the path runs application, folder,
  // catalog, with the catalog's name used for both its own folder and the file.
  EXPECT_EQ(machine2.lightroomCatalogPath("Cat", "Tests", "Lightroom Classic"),
            "/Volumes/KESP Big Photos Disk/KespTestKit/Lightroom Classic/Tests/Cat/Cat.lrcat");
  EXPECT_EQ(machine2.iViewCatalogPath("Old", "Set"),
            "/Volumes/KESP Big Photos Disk/KespTestKit/iView/iViewMedia3/Set/Old.ivc");
  // The Luminar 4 history always uses the home folder; Luminar AI the machine's root.
  EXPECT_EQ(machine2.luminar4HistoryPath("h"), "/home/tester/development/Kesp/KespTestKit/Luminar4/history/h.state");
  EXPECT_EQ(machine2.luminarAIHistoryPath("h"), "/Volumes/KESP Big Photos Disk/KespTestKit/LuminarAI/history/h.state");
  EXPECT_EQ(machine2.luminar4CatalogPath("L", "F", true),
            "/home/tester/development/Kesp/KespTestKit/Luminar4/F/L/L.luminar");

  const TestUtilities machine6(KESPTester::Machine6, "/home/tester");
  EXPECT_EQ(machine6.kitVolumeName(), "Macintosh HD");
  // Here the two volumes differ, and the kit's root follows the data volume rather than the kit
  // volume.
  EXPECT_EQ(machine6.dataVolumeName(), "Kesp");
  EXPECT_EQ(machine6.kitRoot(), "/Volumes/Kesp/KespTestKit");

  // Joining leaves exactly one slash between the parts, whether both sides bring one or neither
  // does, and a space stays unescaped.
  EXPECT_EQ(TestUtilities::appending("/a/", "/b"), "/a/b");
  EXPECT_EQ(TestUtilities::appending("/a", "b c"), "/a/b c");

  // Trimming cuts what precedes the kit folder so that paths from different machines compare
  // equal. A path without that folder comes back unchanged, and no path stays no path.
  EXPECT_EQ(unknown.trimmedToKit(std::string("/x/KespTestKit/Lightroom/a.lrcat")), "/KespTestKit/Lightroom/a.lrcat");
  EXPECT_EQ(unknown.trimmedToKit(std::string("/x/other/a.lrcat")), "/x/other/a.lrcat");
  EXPECT_EQ(unknown.trimmedToKit(std::nullopt), std::nullopt);
  EXPECT_EQ(unknown.trimmedToHome(std::string("/home/tester/photos/a.jpg")), "/photos/a.jpg");
  // Unlike the other two trims, this one leaves no leading slash.
  EXPECT_EQ(unknown.trimmedToBundle(std::string("/build/KespCatalogKitTests.xctest/Contents")),
            "KespCatalogKitTests.xctest/Contents");
}

}  // namespace
}  // namespace tremoline::core::testing
