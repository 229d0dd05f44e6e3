#pragma once

// A large, realistic Lightroom Classic catalog for the benchmarks: the schema of the test fixture
// builder, filled in one transaction with prepared statements. Image files are never written; the
// catalog records Mac paths on two volumes that are not mounted here.

#include <cstdint>
#include <random>
#include <string>

namespace tremoline::bench {

/// What a generated catalog holds.
struct LightroomBenchCatalogFacts {
  std::int64_t images = 0;  // rows of Adobe_images: masters and virtual copies
  std::int64_t masters = 0;
  std::int64_t virtualCopies = 0;
  std::int64_t keywords = 0;
  std::int64_t keywordLinks = 0;
  std::int64_t collections = 0;
  std::int64_t smartCollections = 0;
  std::int64_t stacks = 0;
  std::int64_t faces = 0;
  std::int64_t developTextBytes = 0;
};

/// Writes a new catalog of `imageCount` images (about a tenth of them virtual copies) at `path`,
/// which must not exist. The same count and seed always give the same catalog.
LightroomBenchCatalogFacts generateLightroomBenchCatalog(const std::string& path, std::int64_t imageCount,
                                                         std::uint64_t seed = 20190622);

/// The catalog of `imageCount` images from the benchmark cache, generated on first use. The cache
/// is $TREMOLINE_BENCH_CACHE, else a folder beside the benchmark binary (created mode 0700).
std::string cachedLightroomBenchCatalog(std::int64_t imageCount);

/// The facts of a catalog made by generateLightroomBenchCatalog, counted from its tables.
LightroomBenchCatalogFacts countLightroomBenchCatalog(const std::string& path);

/// One develop-settings text as Lightroom Classic writes it for an edited photo: every global
/// key, tone curves, a look, and for some photos graduated and radial filters.
std::string realisticDevelopText(std::mt19937_64& random, bool isRaw);

/// Peak resident memory of this process so far, in bytes (getrusage).
std::int64_t peakResidentBytes();

}  // namespace tremoline::bench
