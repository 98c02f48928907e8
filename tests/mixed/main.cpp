// Links a file built for the baseline with one built for AVX2 and FMA; both
// must give the same bits and text. The second runs only where the
// processor has AVX2 and FMA.
#include <cstdio>
#include <string>

std::string baselineResults(float seed);
std::string hotResults(float seed);

int main() {
  const float seeds[] = {0.7f, -2.5f, 1e-5f};
  const bool canRunHot = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  for (const float seed : seeds) {
    const std::string base = baselineResults(seed);
    if (base.empty()) return 1;
    const std::string hot = canRunHot ? hotResults(seed) : base;
    if (hot != base) {
      std::size_t at = 0;
      while (at < base.size() && at < hot.size() && base[at] == hot[at]) ++at;
      at = base.rfind(' ', at) + 1;
      std::printf("different results for seed %g from character %zu:\n  baseline %.60s\n"
                  "  avx2+fma %.60s\n",
                  static_cast<double>(seed), at, base.c_str() + at, hot.c_str() + at);
      return 1;
    }
  }
  std::printf(canRunHot ? "same results from both files\n"
                        : "baseline file ran; this processor cannot run the AVX2+FMA file\n");
  return 0;
}
