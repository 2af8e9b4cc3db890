// Making raw Mode 1 sectors: sync, header, EDC and P/Q parity, as a backup fills a track.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "core/writer/edc_ecc.h"

namespace voluminar {
namespace {

void BM_MakeMode1Sector(benchmark::State& state) {
  std::array<uint8_t, kUserDataSize> data;
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 37 + 11);
  std::array<uint8_t, kRawSectorSize> sector;
  uint32_t block = 0;
  for (auto _ : state) {
    MakeMode1Sector(sector.data(), block++, data.data());
    benchmark::DoNotOptimize(sector.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRawSectorSize));
}
BENCHMARK(BM_MakeMode1Sector);

}  // namespace
}  // namespace voluminar
