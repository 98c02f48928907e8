// What the benchmark programs share: the generator of their inputs and the
// way they start Google Benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace vexobench {

// A linear congruential generator over s: the next value in [-1, 1), from
// the state's top 24 bits.
inline float Pseudo(unsigned& s) {
  s = s * 1664525u + 1013904223u;
  return static_cast<float>(s >> 8) / 16777216.0f * 2.0f - 1.0f;
}

// Google Benchmark with `repetitions` runs of every benchmark in random
// order, each at least 0.05 s: a neighbour's burst then slows all libraries
// alike instead of whichever ran at that moment. Flags given on the command
// line come later and win.
inline void Initialize(int argc, char** argv, int repetitions) {
  std::string count = "--benchmark_repetitions=" + std::to_string(repetitions);
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  char minTime[] = "--benchmark_min_time=0.05";
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + 1, {&count[0], interleaving, minTime});
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
}

}  // namespace vexobench
