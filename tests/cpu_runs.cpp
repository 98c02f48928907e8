// Whether this CPU, and the operating system, run the code of a unit-test
// path built for more than the baseline. Built without the path's flags.
//
//   cpu_runs PATH            exits 0 when they do, 1 when not (CMake's
//                            try_run, at configure time)
//   cpu_runs PATH --skipped  the test that stands for the path's unit tests
//                            where they were not registered: reports them
//                            skipped (77) where the CPU lacks the features,
//                            and fails under VEXO_REQUIRE_ALL_TESTS where it
//                            has them, since the tests could then have run
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Path {
  const char* name;
  const char* flags;
  bool runs;
};

}  // namespace

int main(int argc, char** argv) {
  __builtin_cpu_init();
  const Path paths[] = {
      {"avx2_fma", "-mavx2 -mfma", __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")},
      {"avx512", "-mavx512f -mavx512cd -mavx512vl -mavx512bw -mavx512dq -mfma",
       __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx2") &&
           __builtin_cpu_supports("fma")},
  };
  if (argc < 2) return 2;
  for (const Path& p : paths) {
    if (std::strcmp(argv[1], p.name) != 0) continue;
    if (argc < 3 || std::strcmp(argv[2], "--skipped") != 0) return p.runs ? 0 : 1;
    if (!p.runs) {
      std::printf("built with %s, which this machine does not run: skipped\n", p.flags);
      return 77;
    }
    const char* require = std::getenv("VEXO_REQUIRE_ALL_TESTS");
    std::printf(
        "this machine runs code built with %s, but the %s unit tests were not "
        "registered (configure again to register them)\n",
        p.flags, p.name);
    return require != nullptr && *require != '\0' ? 1 : 77;
  }
  std::fprintf(stderr, "no path %s\n", argv[1]);
  return 2;
}
