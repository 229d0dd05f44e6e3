// The floors of the command-line figures, for scripts/bench.sh to time the commands against in the
// same run:
//   lightroom_floor_bench catalog COUNT     the cached generated catalog of COUNT images (made if missing)
//   lightroom_floor_bench scan CATALOG      SQLite alone scanning the rows `dump --versions` reads
//   lightroom_floor_bench info CATALOG      the count queries `info` needs
// Each floor prints its wall seconds and rows.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "bench/support/lightroom_bench_catalog.h"
#include "bench/support/lightroom_floors.h"

int main(int argc, char** argv) {
  using namespace tremoline;
  if (argc != 3) {
    std::fprintf(stderr, "usage: lightroom_floor_bench catalog COUNT | scan CATALOG | info CATALOG\n");
    return 2;
  }
  try {
    const std::string what = argv[1];
    if (what == "catalog") {
      std::printf("%s\n", bench::cachedLightroomBenchCatalog(std::atoll(argv[2])).c_str());
      return 0;
    }
    bench::FloorTiming timing;
    if (what == "scan") {
      timing = bench::rawReadScan(argv[2]);
    } else if (what == "info") {
      timing = bench::infoCountQueries(argv[2]);
    } else {
      std::fprintf(stderr, "lightroom_floor_bench: unknown floor %s\n", argv[1]);
      return 2;
    }
    std::printf("%.3f %lld\n", timing.seconds, static_cast<long long>(timing.rows));
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "lightroom_floor_bench: %s\n", error.what());
    return 1;
  }
}
