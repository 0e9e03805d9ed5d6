// Runs the headless benchmarks and prints their figures as `name: value`
// lines on standard output (Google Benchmark's own table goes to standard
// error), so scripts/bench can put them beside the on-screen figures.
//
// Each benchmark is repeated and its median taken, and the repetitions of
// the different benchmarks are interleaved, so that a stretch of load on a
// shared machine neither decides a figure nor falls on one side of a ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/bench_setup.h"

namespace {

struct Figure {
  double nsPerFrame = 0.0;
  double allocsPerFrame = 0.0;
  double drawCalls = -1.0;
};

// Google Benchmark hands results only to a reporter; this one keeps the
// medians and lets the console reporter print as usual.
class FigureReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, Figure> figures;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (!median && !single) continue;
      Figure& figure = figures[run.run_name.function_name];
      figure.nsPerFrame = run.GetAdjustedRealTime();
      auto allocs = run.counters.find("allocs_per_frame");
      if (allocs != run.counters.end()) figure.allocsPerFrame = allocs->second.value;
      auto draws = run.counters.find("draw_calls");
      if (draws != run.counters.end()) figure.drawCalls = draws->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// A zero is only worth printing if the counter sees allocations at all; the
// volatile pointer keeps the compiler from eliding the pair.
bool CounterCountsAllocations() {
  std::uint64_t before = AllocationCount();
  int* volatile fromNew = new int(1);
  delete fromNew;
  void* volatile fromMalloc = std::malloc(16);
  std::free(fromMalloc);
  std::vector<int> grown(100, 1);
  return AllocationCount() - before >= 3 && grown[99] == 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Defaults first, so that flags given on the command line override them.
  std::vector<char*> args{argv[0]};
  std::string repetitions = "--benchmark_repetitions=9";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  std::string minTime = "--benchmark_min_time=0.3";
  std::string color = "--benchmark_color=false";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.push_back(repetitions.data());
  args.push_back(aggregates.data());
  args.push_back(minTime.data());
  args.push_back(color.data());
  args.push_back(interleave.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  if (!CounterCountsAllocations()) {
    std::fprintf(stderr, "bb-bench: the allocation counter is not in effect\n");
    return 1;
  }
  StartHeadlessProgram();
  StartImGui();

  FigureReporter reporter;
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto find = [&](const char* name) -> const Figure* {
    auto it = reporter.figures.find(name);
    return it == reporter.figures.end() ? nullptr : &it->second;
  };
  const Figure* batch = find("BM_QuadBatch");
  const Figure* own = find("BM_OwnFrame");
  const Figure* imgui = find("BM_ImGuiFrame");
  if (batch != nullptr) {
    std::printf("quad_batch_ns_per_frame: %.1f\n", batch->nsPerFrame);
    std::printf("quad_batch_allocs_per_frame: %g\n", batch->allocsPerFrame);
    std::printf("quad_batch_draw_calls: %g\n", batch->drawCalls);
  }
  if (own != nullptr) {
    std::printf("own_ns_per_frame: %.1f\n", own->nsPerFrame);
    std::printf("allocs_per_frame: %g\n", own->allocsPerFrame);
    std::printf("own_draw_calls: %g\n", own->drawCalls);
  }
  if (imgui != nullptr) {
    std::printf("imgui_ns_per_frame: %.1f\n", imgui->nsPerFrame);
    std::printf("imgui_allocs_per_frame: %g\n", imgui->allocsPerFrame);
  }
  if (own != nullptr && imgui != nullptr && imgui->nsPerFrame > 0.0) {
    std::printf("own_vs_imgui_ratio: %.3f\n", own->nsPerFrame / imgui->nsPerFrame);
  }
  return 0;
}
