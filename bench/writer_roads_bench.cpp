// Every conversion road of a large library, each beside its floor measured in the same run and with
// the process's peak memory: the generated Lightroom Classic catalog into a new Lightroom, Capture
// One, Luminar 4 and Apple Photos catalog, and a Capture One catalog of which a third of the masters
// are not there into Lightroom. Masters are referenced where they are, on stand-in files (hard links
// to one small JPEG), so no image data is copied. The floor is SQLite reading every row of the
// source, plus SQLite writing every row of each written database into an empty file of the same
// schema (indexes after), plus writing the bytes of every other file the conversion wrote.
//
// Run one road and size per process (`--benchmark_filter=Photos/images:100000/`): the peak memory
// (ru_maxrss) only grows. With TREMOLINE_BENCH_KEEP set to a folder that does not exist, the written
// folder is moved there instead of removed, with the run's "conversion.log.csv", so the output of two
// builds can be compared.

#include <benchmark/benchmark.h>
#include <malloc.h>
#if TREMOLINE_JEMALLOC
#include <jemalloc/jemalloc.h>
#endif
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/lightroom_bench_run.h"
#include "bench/support/stand_in_masters.h"
#include "bench/support/writer_floors.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_run.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "platform/volumes/volume_service.h"

namespace {

using namespace tremoline;
namespace fs = std::filesystem;

// The files below `folder` that are SQLite databases (by their header), in path order.
std::vector<std::string> databasesBelow(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    char header[16] = {};
    if (in.read(header, sizeof header) && std::string(header, 15) == "SQLite format 3") {
      const auto name = entry.path().filename().string();
      if (!name.ends_with("-wal") && !name.ends_with("-shm") && !name.ends_with("-journal"))
        found.push_back(entry.path().string());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string failureText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// The private folder one run writes into, beside the cached catalogs.
fs::path runFolder(const std::string& source, const std::string& name) {
  std::string pattern = (fs::path(source).parent_path() / (name + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create the output folder");
  return pattern;
}

// The bytes the allocator has handed out and not been given back, over all its arenas.
double heapInUse() {
#if TREMOLINE_JEMALLOC
  // jemalloc's figures are those of its last epoch: move it on first.
  std::uint64_t epoch = 1;
  std::size_t size = sizeof(epoch);
  mallctl("epoch", &epoch, &size, &epoch, size);
  std::size_t allocated = 0;
  size = sizeof(allocated);
  if (mallctl("stats.allocated", &allocated, &size, nullptr, 0) != 0) return 0;
  return static_cast<double>(allocated);
#else
  const auto info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
#endif
}

using CreatorMaker = std::function<std::shared_ptr<kit::CatalogCreator>(const std::string& output)>;

// One conversion of `source` (whose databases are `sourceDatabases`) with the creator made for
// `output`, its floor measured after it, and the counters of the run.
void runRoad(benchmark::State& state, const std::string& source, const std::vector<std::string>& sourceDatabases,
             const CreatorMaker& makeCreator) {
  fs::path output;
  try {
    output = runFolder(source, "road");
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  std::string failure;
  double convertSeconds = 0;
  std::int64_t issueCategories = 0;
  double reportBytes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto reader = kit::CatalogHelperFactory::getCatalogHelper(source, kit::CatalogHelperConfiguration{});
    const auto creator = makeCreator((output / "out").string());
    auto outcome = kit::runConversion(reader, creator);
    // The time a kept run takes to keep its report is not the conversion's.
    std::chrono::steady_clock::duration keeping{};
    if (outcome.outOfSpace) {
      // Such a run ends as a cancelled one: its error would only say so.
      failure = *outcome.outOfSpace;
    } else if (outcome.error) {
      failure = failureText(outcome.error);
    } else if (!outcome.result) {
      failure = "the conversion ended without a result";
    } else {
      issueCategories = static_cast<std::int64_t>(outcome.result->issueCategoryCount());
      // A kept run keeps its report too, so two builds' reports can be compared.
      if (const char* keep = std::getenv("TREMOLINE_BENCH_KEEP"); keep && *keep) {
        const auto keptFrom = std::chrono::steady_clock::now();
        try {
          outcome.result->writeIssueLog(output.string());
        } catch (const std::exception& error) {
          failure = std::string("the report was not kept: ") + error.what();
        }
        keeping = std::chrono::steady_clock::now() - keptFrom;
      }
      // What the run's report holds at its end: the heap that letting it go gives back.
      const double held = heapInUse();
      outcome.result.reset();
      reportBytes = held - heapInUse();
    }
    convertSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start - keeping).count();
  }
  // Before the floor: the floor's own memory is not the conversion's.
  tremoline::bench::countPeakMemory(state);
  bench::WriterFloor floor;
  std::vector<std::string> written;
  if (failure.empty()) {
    try {
      written = databasesBelow(output / "out");
      if (written.empty()) throw std::runtime_error("the conversion wrote no database");
      floor = bench::writerFloor(sourceDatabases, written, (output / "out").string(), (output / "floor").string());
    } catch (const std::exception& error) {
      failure = std::string("the floor failed: ") + error.what();
    }
  }
  std::error_code ignored;
  bool kept = false;
  if (const char* keep = std::getenv("TREMOLINE_BENCH_KEEP"); keep && *keep) {
    fs::rename(output, keep, ignored);
    kept = !ignored;
  }
  if (!kept) fs::remove_all(output, ignored);
  if (!failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }
  state.counters["convert_s"] = convertSeconds;
  state.counters["floor_s"] = floor.seconds();
  state.counters["read_s"] = floor.read.seconds;
  state.counters["write_s"] = floor.write.seconds;
  state.counters["files_s"] = floor.files.seconds;
  state.counters["files"] = static_cast<double>(floor.files.rows);
  state.counters["rows"] = static_cast<double>(floor.write.rows);
  state.counters["ratio"] = floor.seconds() > 0 ? convertSeconds / floor.seconds() : 0;
  state.counters["issue_categories"] = static_cast<double>(issueCategories);
  state.counters["report_MiB"] = reportBytes / 1048576.0;
}

// The generated Lightroom catalog of the run's size with its stand-in masters mapped.
std::optional<bench::LightroomBenchInput> lightroomSource(benchmark::State& state) {
  auto input = bench::lightroomBenchInput(state);
  if (!input) return std::nullopt;
  const std::string standIns = input->path + ".masters";
  bench::placeStandInMasters(input->path, standIns);
  bench::mapOntoStandIns(standIns);
  return input;
}

void BM_LightroomIntoLightroom(benchmark::State& state) {
  const auto input = lightroomSource(state);
  if (!input) return;
  runRoad(state, input->path, {input->path}, [](const std::string& output) {
    kit::LightroomCatalogCreatorOptions options("Converted", kit::LRLibraryVersion::v12, output);
    return kit::LightroomCatalogCreator::make(&options);
  });
}

void BM_LightroomIntoCaptureOne(benchmark::State& state) {
  const auto input = lightroomSource(state);
  if (!input) return;
  runRoad(state, input->path, {input->path}, [](const std::string& output) {
    kit::CaptureOneCatalogCreatorOptions options("Converted", kit::CaptureOneLibraryVersion::v23, output);
    return kit::CaptureOneCatalogCreator::make(&options);
  });
}

void BM_LightroomIntoLuminar4(benchmark::State& state) {
  const auto input = lightroomSource(state);
  if (!input) return;
  runRoad(state, input->path, {input->path}, [](const std::string& output) {
    kit::LuminarCatalogCreatorOptions options("Converted", output);
    options._copyReferencedMasterFiles = false;
    return kit::LuminarCatalogCreator::make(&options);
  });
}

void BM_LightroomIntoPhotos(benchmark::State& state) {
  const auto input = lightroomSource(state);
  if (!input) return;
  runRoad(state, input->path, {input->path}, [](const std::string& output) {
    kit::NewApplePhotosCatalogCreatorOptions options("Converted", output);
    return kit::NewApplePhotosCatalogCreator::make(&options);
  });
}

// The Capture One catalog made once from the generated Lightroom catalog of `size` images (its
// masters referenced on the stand-ins), kept beside it.
std::string cachedCaptureOneSource(const bench::LightroomBenchInput& input) {
  const fs::path folder = input.path + ".captureone";
  const fs::path stamp = folder / ".complete";
  if (!fs::exists(stamp)) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto reader = kit::CatalogHelperFactory::getCatalogHelper(input.path, kit::CatalogHelperConfiguration{});
    kit::CaptureOneCatalogCreatorOptions options("Source", kit::CaptureOneLibraryVersion::v23, folder.string());
    const auto outcome = kit::convertIntoCaptureOne(reader, options);
    if (outcome.error) throw std::runtime_error("cannot make the Capture One source: " + failureText(outcome.error));
    if (!outcome.catalogPath) throw std::runtime_error("cannot make the Capture One source");
    std::ofstream(stamp) << *outcome.catalogPath;
  }
  std::ifstream in(stamp);
  std::string path;
  std::getline(in, path);
  // The package, whichever of it the writer named.
  if (fs::is_regular_file(path)) path = fs::path(path).parent_path().string();
  return path;
}

// A Capture One catalog whose every third master is not where it records it, into Lightroom
// with the masters referenced: the rows of the masters that do not arrive are taken back.
void BM_CaptureOneThirdMissingIntoLightroom(benchmark::State& state) {
  const auto input = lightroomSource(state);
  if (!input) return;
  std::string source;
  try {
    source = cachedCaptureOneSource(*input);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  // The recorded stand-ins lead to a copy of their folder without every third file.
  const std::string standIns = input->path + ".masters";
  const std::string thinned = input->path + ".masters-skip3";
  bench::placeStandInMasters(input->path, thinned, 3);
  platform::VolumeService::shared().addPathMapping(standIns + "/", thinned + "/");
  std::vector<std::string> databases = databasesBelow(source);
  runRoad(state, source, databases, [](const std::string& output) {
    kit::LightroomCatalogCreatorOptions options("Converted", kit::LRLibraryVersion::v12, output);
    return kit::LightroomCatalogCreator::make(&options);
  });
}

// Makes the Capture One source of the road above and nothing else, so that the road's peak
// memory, run after it in another process, is not that of the conversion that made its source.
void BM_PrepareCaptureOneSource(benchmark::State& state) {
  const auto input = lightroomSource(state);
  if (!input) return;
  try {
    cachedCaptureOneSource(*input);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  for (auto _ : state) {
  }
}

void roadSizes(benchmark::internal::Benchmark* run) {
  // 2,000 for a quick look and for profilers that run many times slower.
  run->ArgName("images")
      ->Arg(2000)
      ->Arg(25000)
      ->Arg(100000)
      ->Arg(400000)
      ->Unit(benchmark::kSecond)
      ->Iterations(1)
      ->UseRealTime();
}

BENCHMARK(BM_LightroomIntoLightroom)->Apply(roadSizes);
BENCHMARK(BM_LightroomIntoCaptureOne)->Apply(roadSizes);
BENCHMARK(BM_LightroomIntoLuminar4)->Apply(roadSizes);
BENCHMARK(BM_LightroomIntoPhotos)->Apply(roadSizes);
BENCHMARK(BM_CaptureOneThirdMissingIntoLightroom)->Apply(roadSizes);
BENCHMARK(BM_PrepareCaptureOneSource)->Apply(roadSizes);

}  // namespace

BENCHMARK_MAIN();
