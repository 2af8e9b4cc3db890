// Making raw Mode 1 sectors: sync, header, EDC and P/Q parity, as a backup fills a track; and
// the EDC alone, as a backup checks the sectors a drive gives.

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

// The EDC a raw backup checks on every sector a drive returns.
void BM_EdcOfMode1Sector(benchmark::State& state) {
  std::array<uint8_t, kRawSectorSize> sector;
  for (size_t i = 0; i < sector.size(); ++i) sector[i] = uint8_t(i * 37 + 11);
  for (auto _ : state) {
    benchmark::DoNotOptimize(EdcUpdate(sector.data(), 2064));
    sector[16]++;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 2064);
}
BENCHMARK(BM_EdcOfMode1Sector);

}  // namespace
}  // namespace voluminar
