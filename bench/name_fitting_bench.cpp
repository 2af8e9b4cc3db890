// Fitting the names of one large folder of similar names, the case that numbering makes slow.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/model/name_fitting.h"

namespace voluminar {
namespace {

constexpr int kSiblings = 20000;

std::vector<std::string> SimilarNames(const std::string& front) {
  std::vector<std::string> names;
  names.reserve(kSiblings);
  for (int i = 0; i < kSiblings; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%06d", i);
    names.push_back(front + "document number " + number + " of the quarterly report.txt");
  }
  return names;
}

void BM_FitIsoLevel1(benchmark::State& state) {
  const TextCodec codec;
  std::vector<std::string> isoNames;
  for (const std::string& name : SimilarNames("")) isoNames.push_back(AsciiUpper(name));
  for (auto _ : state) {
    std::vector<std::string> names = isoNames;
    FitIsoNames(codec, names, kIsoLevel1);
    benchmark::DoNotOptimize(names.data());
  }
  state.SetItemsProcessed(state.iterations() * kSiblings);
}
BENCHMARK(BM_FitIsoLevel1)->Unit(benchmark::kMillisecond);

// The names fit 64 characters as they are; with a common front longer than that, every one is
// numbered on the same stem.
void BM_FitJolietStandard(benchmark::State& state) {
  const TextCodec codec;
  const std::string front = "quarterly reports of the finance department for the year two thousand and four, ";
  const std::vector<std::string> given = SimilarNames(state.range(0) ? front : "");
  for (auto _ : state) {
    std::vector<std::string> names = given;
    FitJolietNames(codec, names, kJolietStandard);
    benchmark::DoNotOptimize(names.data());
  }
  state.SetItemsProcessed(state.iterations() * kSiblings);
}
BENCHMARK(BM_FitJolietStandard)->ArgName("long")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace voluminar
