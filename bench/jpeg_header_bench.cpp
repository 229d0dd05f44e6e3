// The cost of one JPEG header read directly against libvips reading it: the bench catalogs' stand-in
// master when the cache holds one, an encoder's stream with an orientation, and one with a profile
// and a thumbnail in its EXIF block.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/imaging/detail/jpeg_header.h"
#include "core/imaging/detail/vips_bridge.h"
#include "core/imaging/image_utilities.h"
#include "support/image_fixtures.h"

namespace {

using namespace tremoline;

std::vector<uint8_t> standIn() {
  const char* cache = std::getenv("TREMOLINE_BENCH_CACHE");
  const auto path = std::filesystem::path(cache ? cache : "") / "lightroom-100000-v1.lrcat.masters/original.jpg";
  std::ifstream in(path, std::ios::binary);
  if (cache && in) return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return testing::withExif(*testing::sceneImage(16, 12).data(core::uti::jpeg, 0.8), 1);
}

std::vector<uint8_t> stream(int which) {
  if (which == 0) return standIn();
  if (which == 1) return testing::withExif(*testing::sceneImage(40, 30).data(core::uti::jpeg, 0.9), 6);
  // A camera's thumbnail inside the EXIF block, ahead of a stream with a profile.
  const auto jpeg = *core::CGImage(testing::sceneImage(24, 16)).data(core::uti::jpeg, 0.8);
  return testing::withExif(jpeg, 3, *testing::sceneImage(160, 120).data(core::uti::jpeg, 0.9));
}

void BM_JpegHeaderDirect(benchmark::State& state) {
  const auto bytes = stream(static_cast<int>(state.range(0)));
  if (!core::imaging_detail::jpegHeaderInfo(bytes.data(), bytes.size())) state.SkipWithError("not read directly");
  for (auto _ : state) benchmark::DoNotOptimize(core::imaging_detail::jpegHeaderInfo(bytes.data(), bytes.size()));
}
BENCHMARK(BM_JpegHeaderDirect)->ArgName("stream")->DenseRange(0, 2);

void BM_JpegHeaderByLibvips(benchmark::State& state) {
  const auto bytes = stream(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(core::imaging_detail::probeByLibvips(bytes.data(), bytes.size()));
}
BENCHMARK(BM_JpegHeaderByLibvips)->ArgName("stream")->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
