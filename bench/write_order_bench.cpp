// Name fitting and write ordering of a large project: 100,000 files in 1,110 folders.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/model/cindervale.h"

namespace voluminar {
namespace {

// Ten top folders, 100 middle ones and 1000 leaves make the 1,110 folders; 100 files in each leaf
// make the 100,000 files. File names are unique only within their leaf and repeat across leaves.
void BuildTree(TCindervale& project) {
  project.NewProject(kKindData);
  const CalendarTime time{2024, 1, 2, 3, 4, 5};
  for (int a = 0; a < 10; ++a) {
    TDirRec* top = nullptr;
    project.NewFolder("Top folder " + std::to_string(a), project.Root(), top);
    for (int b = 0; b < 10; ++b) {
      TDirRec* middle = nullptr;
      project.NewFolder("middle " + std::to_string(b), top, middle);
      for (int c = 0; c < 10; ++c) {
        TDirRec* leaf = nullptr;
        project.NewFolder("Leaf Folder With A Long Name " + std::to_string(c), middle, leaf);
        for (int f = 0; f < 100; ++f)
          project.AddFromDisk(leaf, "/x/Some file with a long name number " + std::to_string(f) + ".data", time,
                              1000, false);
      }
    }
  }
}

// Builds a new tree for each iteration, with the clock paused, so fitting always starts from names
// that no earlier iteration has fitted.
void BM_FitNamesAndWriteOrder(benchmark::State& state) {
  SilentInteraction interaction;
  std::unique_ptr<TCindervale> project;
  for (auto _ : state) {
    state.PauseTiming();
    project = std::make_unique<TCindervale>(interaction);  // the old tree goes untimed
    BuildTree(*project);
    project->FIsoNameLevel = static_cast<uint8_t>(state.range(0));
    state.ResumeTiming();
    project->FitNames();
    project->ShowPreparing();
    benchmark::DoNotOptimize(project->Node(project->NodeCount() - 1));
  }
  state.SetLabel("100,000 files, 1,110 folders");
}
// The count is fixed because the library would otherwise choose it from the timed part alone, and
// the untimed building of each tree could make the run very long.
BENCHMARK(BM_FitNamesAndWriteOrder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace voluminar
