// The floors of the command-line figures, for scripts/bench.sh to time the commands against in the
// same run:
//   lightroom_floor_bench catalog COUNT     the cached generated catalog of COUNT images (made if missing)
//   lightroom_floor_bench scan CATALOG      SQLite alone scanning the rows `dump --versions` reads
//   lightroom_floor_bench info CATALOG      the count queries `info` needs
//   lightroom_floor_bench masters CATALOG [SKIP]
//                                           stand-in masters of the catalog beside it (every SKIP-th
//                                           left out), printed as the --path-map options that find them
// Each floor prints its wall seconds and rows.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "bench/support/lightroom_bench_catalog.h"
#include "bench/support/lightroom_floors.h"
#include "bench/support/stand_in_masters.h"

int main(int argc, char** argv) {
  using namespace tremoline;
  if (argc < 3 || (argc > 3 && std::strcmp(argv[1], "masters") != 0) || argc > 4) {
    std::fprintf(stderr,
                 "usage: lightroom_floor_bench catalog COUNT | scan CATALOG | info CATALOG | masters CATALOG [SKIP]\n");
    return 2;
  }
  try {
    const std::string what = argv[1];
    if (what == "masters") {
      const long long skip = argc > 3 ? std::atoll(argv[3]) : 0;
      const std::string folder =
          std::string(argv[2]) + (skip > 0 ? ".masters-skip" + std::to_string(skip) : ".masters");
      bench::placeStandInMasters(argv[2], folder, skip);
      for (const auto& [from, to] : bench::standInPathMaps(folder))
        std::printf("--path-map\n%s=%s\n", from.c_str(), to.c_str());
      return 0;
    }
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
