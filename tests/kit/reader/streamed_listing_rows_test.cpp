#include "kit/reader/streamed_listing_rows.h"

#include <gtest/gtest.h>

#if defined(TREMOLINE_JEMALLOC)
#include <jemalloc/jemalloc.h>
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tremoline::kit {
namespace {

struct MasterCase {
  std::string matchKey, uuid;
};
struct VersionCase {
  std::string uuid, master;
  std::optional<std::string> name;
  bool isMaster;
};

// The order and unique keys of whole rows: joined texts sorted, repeated keys numbered.
struct Expected {
  std::vector<std::string> masters, versions;
  std::map<std::string, std::string> masterKeys, versionKeys;
};

std::vector<std::string> orderOf(std::vector<std::pair<std::string, std::string>> keyed, std::vector<std::string> texts,
                                 std::map<std::string, std::string>& unique) {
  std::vector<std::size_t> order(keyed.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keyed[a] < keyed[b]; });
  std::vector<std::string> out;
  int count = 1;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto& [key, uuid] = keyed[order[i]];
    unique[uuid] = count > 1 ? key + "#" + std::to_string(count) : key;
    out.push_back(texts[order[i]]);
    count = i + 1 < order.size() && keyed[order[i + 1]].first == key ? count + 1 : 1;
  }
  return out;
}

Expected expected(const std::vector<MasterCase>& masters, const std::vector<VersionCase>& versions, bool masterTexts) {
  Expected e;
  std::vector<std::pair<std::string, std::string>> keyed;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < masters.size(); ++i) {
    keyed.emplace_back(masters[i].matchKey, masters[i].uuid);
    texts.push_back(masterTexts ? "m" + std::to_string(i) : "");
  }
  e.masters = orderOf(keyed, texts, e.masterKeys);
  // A uuid read twice keeps its last reading.
  std::map<std::string, std::size_t> last;
  for (std::size_t i = 0; i < versions.size(); ++i) last[versions[i].uuid] = i;
  keyed.clear();
  texts.clear();
  for (const auto& [uuid, i] : last) {
    const auto& v = versions[i];
    const auto master = e.masterKeys.find(v.master);
    keyed.emplace_back((master != e.masterKeys.end() ? master->second : v.master) + "|" +
                           (v.isMaster ? std::string("master") : "copy:" + v.name.value_or("")),
                       uuid);
    texts.push_back("v" + std::to_string(i));
  }
  e.versions = orderOf(keyed, texts, e.versionKeys);
  return e;
}

// Added `part` masters then `part` versions at a time (0: all masters first), as a reader hands
// them over: a version's master may come in another part, or in several. Without `masterTexts` the
// masters' rows are not printed, only ordered, as for a listing of the versions alone.
void expectOrdered(const std::vector<MasterCase>& masters, const std::vector<VersionCase>& versions,
                   std::size_t part = 0, bool masterTexts = true) {
  StreamedListingRows rows;
  const std::size_t step = part ? part : std::max<std::size_t>(1, masters.size() + versions.size());
  for (std::size_t at = 0; at < std::max(masters.size(), versions.size()); at += step) {
    for (std::size_t i = at; i < std::min(masters.size(), at + step); ++i)
      rows.addMaster(masters[i].matchKey, masters[i].uuid, masterTexts ? "m" + std::to_string(i) : "");
    for (std::size_t i = at; i < std::min(versions.size(), at + step); ++i)
      rows.addVersion(versions[i].uuid, versions[i].master, versions[i].name, versions[i].isMaster,
                      "v" + std::to_string(i));
  }
  std::map<std::string, std::string> masterKeys, versionKeys;
  rows.order(&masterKeys, &versionKeys);
  const auto want = expected(masters, versions, masterTexts);
  std::vector<std::string> got;
  for (std::size_t i = 0; i < rows.masterCount(); ++i) got.push_back(rows.masterText(i));
  EXPECT_EQ(got, want.masters);
  got.clear();
  for (std::size_t i = 0; i < rows.versionCount(); ++i) got.push_back(rows.versionText(i));
  EXPECT_EQ(got, want.versions);
  EXPECT_EQ(masterKeys, want.masterKeys);
  EXPECT_EQ(versionKeys, want.versionKeys);
}

const std::string kA = "0A1B2C3D-0000-4000-8000-00000000000A";
const std::string kB = "0a1b2c3d-0000-4000-8000-00000000000b";
const std::string kC = "12345678-1234-1234-1234-123456789012";
const std::string kD = "0A1B2C3D-0000-4000-8000-00000000000B";

// The order and the numbered keys are those of the joined texts, whatever the uuids' forms, however
// one master's key starts another's, and whichever rows share a key or a uuid.
TEST(StreamedListingRows, OrdersAsWholeRowsSortedByTheirJoinedKeys) {
  const std::vector<MasterCase> masters{
      {"/p/a", kA},
      {"/p/ab", kB},
      {"/p/a", kC},
      {"/p/a|", kD},
      {"/p/a#2", "M-1"},
      {"/p/b", "M-2"},
      {"/p/b", "M-2"},
      {"", "m-3"},
      {"/p/é/x", "M-4"},
      {"/p/a", "m-0"},
      {std::string(20000, 'z'), "M-5"},
      // Keys whose folders start one another's, or that have none.
      {"/p/a/x", "M-6"},
      {"/p/a!", "M-7"},
      {"/p/a/", "M-8"},
      {"/", "M-9"},
      {"p", "M-10"},
      {"/p/a/x", "M-2"},
  };
  const std::vector<VersionCase> versions{
      {kA, kA, std::nullopt, true},
      {"V-1", kA, "Copy 1", false},
      {"v-1", kA, "", false},
      {"V-2", kA, std::nullopt, false},
      {kB, kB, std::nullopt, true},
      {kC, kC, std::nullopt, true},
      {"V-3", kC, "a", false},
      {kD, kD, std::nullopt, true},
      {"V-4", "M-1", "!", false},
      {"V-5", "M-2", std::nullopt, true},
      {"V-6", "M-2", "x", false},
      // Read twice: the second reading counts, under its own master.
      {"V-1", "M-2", "Copy 1", false},
      {"V-7", "gone", "Copy", false},
      {"V-8", "0A1B2C3D-0000-4000-8000-0000000000FF", std::nullopt, true},
      {"V-9", "m-3", std::nullopt, true},
      {"V-10", "M-4", "ü", false},
      {"V-11", "M-5", std::nullopt, true},
      {"V-12", "m-0", std::nullopt, true},
      {"V-13", kA, "Copy 1", false},
      {"V-14", "M-6", std::nullopt, true},
      {"V-15", "M-7", "", false},
      {"V-16", "M-8", std::nullopt, true},
      {"V-17", "M-9", std::nullopt, true},
      {"V-18", "M-10", "p", false},
      {"V-19", "M-2", "y", false},
      {"V-20", "m-3", "", false},
      // A master's own version read again in a later part, as a copy now.
      {kB, kB, "B again", false},
  };
  for (const std::size_t part : {0, 1, 2, 5}) {
    SCOPED_TRACE(part);
    expectOrdered(masters, versions, part);
    expectOrdered(masters, versions, part, false);
  }
  expectOrdered({}, {});
  expectOrdered({}, {{"V-1", "M-1", std::nullopt, true}, {"V-1", "M-1", "b", false}});
}

// Many rows, as a catalog lists them: several blocks of texts, and keys that share long starts.
TEST(StreamedListingRows, ManyRowsKeepTheOrderOfTheirKeys) {
  std::vector<MasterCase> masters;
  std::vector<VersionCase> versions;
  for (int i = 0; i < 3000; ++i) {
    char uuid[40];
    std::snprintf(uuid, sizeof uuid, i % 7 ? "%08X-0000-4000-8000-%012d" : "%08x-0000-4000-8000-%012d",
                  (i * 7919) % 3001, i);
    const auto path = "/Volumes/Photo Archive/" + std::to_string(i % 97) + "/IMG_" + std::to_string(i % 1500);
    masters.push_back({path, uuid});
    versions.push_back({uuid, uuid, std::nullopt, true});
    if (i % 3 == 0) versions.push_back({"copy-" + std::to_string(i), uuid, "Copy " + std::to_string(i % 4), false});
  }
  expectOrdered(masters, versions);
  expectOrdered(masters, versions, 512);
  expectOrdered(masters, versions, 512, false);
}

std::size_t heapBytes() {
#if defined(TREMOLINE_JEMALLOC)
  // jemalloc's figures are those of its last epoch: move it on first.
  std::uint64_t epoch = 1;
  std::size_t size = sizeof epoch;
  mallctl("epoch", &epoch, &size, &epoch, size);
  std::size_t allocated = 0;
  size = sizeof allocated;
  mallctl("stats.allocated", &allocated, &size, nullptr, 0);
  return allocated;
#else
  const auto info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// While the catalog is read, a listing of its versions holds next to nothing per photo: what orders
// the rows waits on disk until the reading is over. A Lightroom master's own version has the
// master's uuid.
TEST(StreamedListingRows, HoldsLittlePerRowWhileTheCatalogIsRead) {
  constexpr int kPhotos = 100000;
  const auto before = heapBytes();
  {
    StreamedListingRows rows;
    char uuid[40];
    for (int part = 0; part < kPhotos; part += 512) {
      for (int i = part; i < std::min(kPhotos, part + 512); ++i) {
        std::snprintf(uuid, sizeof uuid, "%08X-7E1D-4C2B-9A3F-%012d", (i * 7919) % 100003, i);
        rows.addMaster("C:/Users/anna/Pictures/2019/2019-06-" + std::to_string(10 + i % 20) + "/IMG_" +
                           std::to_string(10000 + i) + ".CR2",
                       uuid, "");
      }
      for (int i = part; i < std::min(kPhotos, part + 512); ++i) {
        std::snprintf(uuid, sizeof uuid, "%08X-7E1D-4C2B-9A3F-%012d", (i * 7919) % 100003, i);
        rows.addVersion(uuid, uuid, std::nullopt, true, "v" + std::to_string(i));
      }
    }
    // Memory let go of meanwhile may make the figure smaller than at the start.
    const auto reading = std::max(heapBytes(), before) - before;
    EXPECT_LT(reading / kPhotos, 16u) << reading << " bytes";
    rows.order(nullptr, nullptr);
    ASSERT_EQ(rows.versionCount(), static_cast<std::size_t>(kPhotos));
    // In the order of the masters' paths: the last folder's last file.
    EXPECT_EQ(rows.versionText(kPhotos - 1), "v89999");
  }
}

}  // namespace
}  // namespace tremoline::kit
