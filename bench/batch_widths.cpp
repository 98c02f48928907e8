// vexo's batches alone, in the cache and out of it, each beside a memcpy of
// the bytes it reads and writes, to compare the kernels of one width with
// another: build it once per target, for instance
//   g++ -std=c++17 -O3 -march=native -DNDEBUG -Iinclude bench/batch_widths.cpp -lbenchmark -pthread
// with and without -mno-avx512f (16-lane and 8-lane batches on an AVX-512
// machine), and compare the tables they print. Rows: transformPoints on a
// projective and on an affine matrix, transformVectors and rotate over 4096
// and 1,000,000 points (48 KB and 12 MB each way), and frustum::cull over
// 4096 and 100,000 spheres and boxes; mat3's transformPoints (projective,
// affine) and transformVectors over 4096 and 1,000,000 2D points (32 KB and
// 8 MB each way); and the frame batches, lerp, nlerp, slerp, fromTrs,
// multiply and multiplyHierarchy, over 4096 and 100,000 elements (a
// hierarchy of skeletons of 64 bones, 7 in 8 the child of the bone
// before). Each figure is the median of the repetitions (five unless
// --benchmark_repetitions says otherwise).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "math3d.hpp"

namespace {

using vexo::aabb;
using vexo::frustum;
using vexo::mat3;
using vexo::mat4;
using vexo::quat;
using vexo::sphere;
using vexo::vec2;
using vexo::vec3;

float Pseudo(unsigned& s) {
  s = s * 1664525u + 1013904223u;
  return static_cast<float>(s >> 8) / 16777216.0f * 2.0f - 1.0f;
}

struct Data {
  std::vector<vec3> in, out;
  std::vector<sphere> spheres;
  std::vector<aabb> boxes;
  std::vector<unsigned char> visible, scratch;  // scratch: the volumes' floor copies
  mat4 general, affine;
  quat q;
  frustum f;
  explicit Data(std::size_t n)
      : in(n), out(n), spheres(n), boxes(n), visible(n), scratch(n * sizeof(aabb)) {
    unsigned s = 7;
    for (vec3& v : in) v = vec3(Pseudo(s), Pseudo(s), Pseudo(s));
    for (float& e : general.m) e = Pseudo(s);
    general.at(3, 3) = 2.0f;
    affine = mat4::translate(1, 2, 3) * mat4::rotate(vec3(1, 2, 3), 0.5f) * mat4::scale(1, 2, 0.5f);
    q = quat(0.18257418f, 0.36514837f, 0.5477226f, 0.73029674f);
    f = frustum::fromMatrix(mat4::perspective(1.0f, 1.5f, 0.5f, 50.0f) *
                                mat4::lookAt(vec3(0, 0, 5), vec3(0, 0, 0), vec3(0, 1, 0)),
                            vexo::clipDepth::NEGATIVE_ONE_TO_ONE);
    // About half of the volumes visible.
    for (std::size_t i = 0; i < n; ++i) {
      const vec3 c(Pseudo(s) * 30.0f, Pseudo(s) * 30.0f, Pseudo(s) * 40.0f);
      spheres[i] = sphere(c, 1.0f + 0.5f * Pseudo(s));
      boxes[i] = aabb(c - vec3(1, 1, 1), c + vec3(1, 0.5f, 1));
    }
  }
};

// The 2D and frame batches' arrays, and the floors' buffers: a floor copies
// the bytes a batch writes from as many bytes read, and reads the rest of
// what it reads with memchr (or writes the rest of what it writes with
// memset).
struct Frame {
  std::vector<vec2> in2, out2;
  std::vector<vec3> a, b, out3;
  std::vector<quat> p, q, outq;
  std::vector<vec3> translation, scale;
  std::vector<mat4> m, n, outm;
  std::vector<int> parent;
  std::vector<unsigned char> from, to;
  mat3 projective2D, affine2D;
  explicit Frame(std::size_t points, std::size_t elements)
      : in2(points),
        out2(points),
        a(elements),
        b(elements),
        out3(elements),
        p(elements),
        q(elements),
        outq(elements),
        translation(elements),
        scale(elements),
        m(elements),
        n(elements),
        outm(elements),
        parent(elements),
        from(128 * elements + 8 * points),
        to(64 * elements + 8 * points) {
    unsigned s = 11;
    for (vec2& v : in2) v = vec2(Pseudo(s), Pseudo(s));
    for (std::size_t i = 0; i < elements; ++i) {
      a[i] = vec3(Pseudo(s), Pseudo(s), Pseudo(s));
      b[i] = vec3(Pseudo(s), Pseudo(s), Pseudo(s));
      translation[i] = a[i] * 10.0f;
      scale[i] = vec3(1.0f + 0.1f * Pseudo(s), 1.0f, 1.0f + 0.1f * Pseudo(s));
      // Key poses a turn of up to half a radian apart, half of them on the
      // other arc.
      const vec3 axis(Pseudo(s), Pseudo(s), 1.5f);
      const float angle = 2.0f * Pseudo(s);
      p[i] = quat::fromAxisAngle(axis, angle);
      q[i] = quat::fromAxisAngle(axis, angle + 0.25f + 0.25f * Pseudo(s));
      if (i % 2 == 1) q[i] = -q[i];
      for (float& e : m[i].m) e = Pseudo(s);
      for (float& e : n[i].m) e = Pseudo(s);
      m[i].at(3, 3) = n[i].at(3, 3) = 1.0f;
      parent[i] = i % 64 == 0 ? -1 : static_cast<int>(i % 8 == 0 ? i - 8 : i - 1);
    }
    projective2D = mat3::fromColumns(vec3(1.7f, -0.3f, 0.125f), vec3(0.45f, 2.9f, 0.25f),
                                     vec3(-3.1f, 0.7f, 1.5f));
    affine2D = mat3::translate(1.5f, -2.0f) * mat3::rotate(0.7f) * mat3::scale(2.0f, 0.5f);
  }
  // The floor of a batch of `count` elements reading `read` bytes and
  // writing `written` bytes of each.
  void floor(std::size_t count, std::size_t read, std::size_t written) {
    const std::size_t copied = std::min(read, written) * count;
    std::memcpy(to.data(), from.data(), copied);
    if (read > written) {
      benchmark::DoNotOptimize(std::memchr(from.data() + copied, 1, (read - written) * count));
    } else if (written > read) {
      std::memset(to.data() + copied, 0, (written - read) * count);
    }
  }
};
Frame& SmallFrame() {
  static Frame f(4096, 4096);
  return f;
}
Frame& LargeFrame() {
  static Frame f(1000000, 100000);
  return f;
}

Data& Small() {
  static Data d(4096);
  return d;
}
Data& Large() {
  static Data d(1000000);
  return d;
}
const std::size_t kVolumes = 100000;  // the large culling batches, as bench.cpp's

enum Row {
  kProjective,
  kAffine,
  kVectors,
  kRotate,
  kPointsCopy,
  kSpheres,
  kSpheresCopy,
  kBoxes,
  kBoxesCopy
};
const char* const kNames[] = {"transformPoints",      "transformPoints/affine",
                              "transformVectors",     "rotate",
                              "copy (24 B a point)",  "cullSpheres",
                              "copy (17 B a sphere)", "cullBoxes",
                              "copy (25 B a box)"};

template <Row R>
void Run(benchmark::State& state) {
  Data& d = state.range(0) == 0 ? Small() : Large();
  const bool volumes = R >= kSpheres;
  const std::size_t n = volumes && state.range(0) != 0 ? kVolumes : d.in.size();
  for (auto _ : state) {
    switch (R) {
      case kProjective:
        d.general.transformPoints(d.in.data(), d.out.data(), n);
        break;
      case kAffine:
        d.affine.transformPoints(d.in.data(), d.out.data(), n);
        break;
      case kVectors:
        d.general.transformVectors(d.in.data(), d.out.data(), n);
        break;
      case kRotate:
        d.q.rotate(d.in.data(), d.out.data(), n);
        break;
      case kPointsCopy:
        std::memcpy(static_cast<void*>(d.out.data()), d.in.data(), n * sizeof(vec3));
        break;
      case kSpheres:
        benchmark::DoNotOptimize(d.f.cull(d.spheres.data(), n, d.visible.data()));
        break;
      case kBoxes:
        benchmark::DoNotOptimize(d.f.cull(d.boxes.data(), n, d.visible.data()));
        break;
      case kSpheresCopy:
      case kBoxesCopy: {
        // The volumes' bytes, and as many as the flags.
        const std::size_t size = R == kSpheresCopy ? sizeof(sphere) : sizeof(aabb);
        const void* from = R == kSpheresCopy ? static_cast<const void*>(d.spheres.data())
                                             : static_cast<const void*>(d.boxes.data());
        std::memcpy(d.scratch.data(), from, n * size);
        std::memcpy(d.visible.data(), d.in.data(), n);
        break;
      }
    }
    benchmark::ClobberMemory();
  }
  state.counters["n"] = static_cast<double>(n);
}

enum FrameRow {
  kPoints2D,
  kAffine2D,
  kVectors2D,
  kCopy2D,
  kLerp,
  kLerpCopy,
  kNlerp,
  kSlerp,
  kBlendCopy,
  kFromTrs,
  kFromTrsCopy,
  kMultiply,
  kMultiplyCopy,
  kHierarchy,
  kHierarchyCopy
};
const char* const kFrameNames[] = {"mat3.transformPoints",
                                   "mat3.transformPoints/affine",
                                   "mat3.transformVectors",
                                   "copy (16 B a 2D point)",
                                   "lerp",
                                   "copy (36 B a vec3)",
                                   "quat::nlerp",
                                   "quat::slerp",
                                   "copy (48 B a quat)",
                                   "mat4::fromTrs",
                                   "copy (104 B a bone)",
                                   "mat4::multiply",
                                   "copy (192 B a product)",
                                   "mat4::multiplyHierarchy",
                                   "copy (132 B a bone)"};
// Each row's floor.
// clang-format off
const FrameRow kFrameFloors[] = {kCopy2D,       kCopy2D,       kCopy2D,        kCopy2D,
                                 kLerpCopy,     kLerpCopy,     kBlendCopy,     kBlendCopy,
                                 kBlendCopy,    kFromTrsCopy,  kFromTrsCopy,   kMultiplyCopy,
                                 kMultiplyCopy, kHierarchyCopy, kHierarchyCopy};
// clang-format on

template <FrameRow R>
void RunFrame(benchmark::State& state) {
  Frame& d = state.range(0) == 0 ? SmallFrame() : LargeFrame();
  const std::size_t n = R <= kCopy2D ? d.in2.size() : d.a.size();
  const float t = 0.375f;
  for (auto _ : state) {
    switch (R) {
      case kPoints2D:
        d.projective2D.transformPoints(d.in2.data(), d.out2.data(), n);
        break;
      case kAffine2D:
        d.affine2D.transformPoints(d.in2.data(), d.out2.data(), n);
        break;
      case kVectors2D:
        d.projective2D.transformVectors(d.in2.data(), d.out2.data(), n);
        break;
      case kCopy2D:
        d.floor(n, sizeof(vec2), sizeof(vec2));
        break;
      case kLerp:
        vexo::lerp(d.a.data(), d.b.data(), t, d.out3.data(), n);
        break;
      case kLerpCopy:
        d.floor(n, 2 * sizeof(vec3), sizeof(vec3));
        break;
      case kNlerp:
        quat::nlerp(d.p.data(), d.q.data(), t, d.outq.data(), n);
        break;
      case kSlerp:
        quat::slerp(d.p.data(), d.q.data(), t, d.outq.data(), n);
        break;
      case kBlendCopy:
        d.floor(n, 2 * sizeof(quat), sizeof(quat));
        break;
      case kFromTrs:
        mat4::fromTrs(d.translation.data(), d.p.data(), d.scale.data(), d.outm.data(), n);
        break;
      case kFromTrsCopy:
        d.floor(n, 2 * sizeof(vec3) + sizeof(quat), sizeof(mat4));
        break;
      case kMultiply:
        mat4::multiply(d.m.data(), d.n.data(), d.outm.data(), n);
        break;
      case kMultiplyCopy:
        d.floor(n, 2 * sizeof(mat4), sizeof(mat4));
        break;
      case kHierarchy:
        mat4::multiplyHierarchy(d.m.data(), d.parent.data(), d.outm.data(), n);
        break;
      case kHierarchyCopy:
        d.floor(n, sizeof(mat4) + sizeof(int), sizeof(mat4));
        break;
    }
    benchmark::ClobberMemory();
  }
  state.counters["n"] = static_cast<double>(n);
}

// Median ns per element of each row and size, from every repetition.
std::map<std::string, std::vector<double>> g_times;
class Collect : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const double n = run.counters.at("n");
      g_times[run.run_name.str()].push_back(run.GetAdjustedRealTime() / n);
    }
  }
};
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty()      ? 0
         : v.size() % 2 ? v[v.size() / 2]
                        : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
double Time(const char* name, int size) {
  const auto it = g_times.find(std::string(name) + "/" + std::to_string(size));
  return it == g_times.end() ? 0 : Median(it->second);
}

}  // namespace

int main(int argc, char** argv) {
  const auto add = [](Row r, void (*f)(benchmark::State&)) {
    benchmark::RegisterBenchmark(kNames[r], f)->Arg(0)->Arg(1);
  };
  add(kProjective, Run<kProjective>);
  add(kAffine, Run<kAffine>);
  add(kVectors, Run<kVectors>);
  add(kRotate, Run<kRotate>);
  add(kPointsCopy, Run<kPointsCopy>);
  add(kSpheres, Run<kSpheres>);
  add(kSpheresCopy, Run<kSpheresCopy>);
  add(kBoxes, Run<kBoxes>);
  add(kBoxesCopy, Run<kBoxesCopy>);
  const auto addFrame = [](FrameRow r, void (*f)(benchmark::State&)) {
    benchmark::RegisterBenchmark(kFrameNames[r], f)->Arg(0)->Arg(1);
  };
  addFrame(kPoints2D, RunFrame<kPoints2D>);
  addFrame(kAffine2D, RunFrame<kAffine2D>);
  addFrame(kVectors2D, RunFrame<kVectors2D>);
  addFrame(kCopy2D, RunFrame<kCopy2D>);
  addFrame(kLerp, RunFrame<kLerp>);
  addFrame(kLerpCopy, RunFrame<kLerpCopy>);
  addFrame(kNlerp, RunFrame<kNlerp>);
  addFrame(kSlerp, RunFrame<kSlerp>);
  addFrame(kBlendCopy, RunFrame<kBlendCopy>);
  addFrame(kFromTrs, RunFrame<kFromTrs>);
  addFrame(kFromTrsCopy, RunFrame<kFromTrsCopy>);
  addFrame(kMultiply, RunFrame<kMultiply>);
  addFrame(kMultiplyCopy, RunFrame<kMultiplyCopy>);
  addFrame(kHierarchy, RunFrame<kHierarchy>);
  addFrame(kHierarchyCopy, RunFrame<kHierarchyCopy>);
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=5";
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, {repetitions, interleaving});
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nmedian ns per element      4096   floor  ratio    large   floor  ratio\n");
  for (int r = kProjective; r <= kBoxesCopy; ++r) {
    if (r == kPointsCopy || r == kSpheresCopy || r == kBoxesCopy) continue;
    const char* floor = kNames[r < kPointsCopy ? kPointsCopy : r + 1];
    std::printf("%-22s", kNames[r]);
    for (int size = 0; size < 2; ++size) {
      const double t = Time(kNames[r], size), c = Time(floor, size);
      std::printf(" %8.3f %7.3f %6.2f", t, c, c > 0 ? t / c : 0.0);
    }
    std::printf("\n");
  }
  std::printf("\nmedian ns per element         4096   floor  ratio    large   floor  ratio\n");
  for (int r = kPoints2D; r <= kHierarchyCopy; ++r) {
    const FrameRow floor = kFrameFloors[r];
    if (floor == r) continue;
    std::printf("%-27s", kFrameNames[r]);
    for (int size = 0; size < 2; ++size) {
      const double t = Time(kFrameNames[r], size), c = Time(kFrameNames[floor], size);
      std::printf(" %8.3f %7.3f %6.2f", t, c, c > 0 ? t / c : 0.0);
    }
    std::printf("\n");
  }
  return 0;
}
