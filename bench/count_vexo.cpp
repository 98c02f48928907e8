// Instruction-count driver for callgrind: runs one vexo operation over 4096
// prepared inputs, `reps` times, storing every result. count.sh runs it with reps 0 and reps N and
// divides the difference by N * 4096, so start-up and input preparation
// cancel out.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "math3d.hpp"

using namespace vexo;

namespace {
const int kInputs = 4096;
float Pseudo(unsigned& s) {
  s = s * 1664525u + 1013904223u;
  return static_cast<float>(s >> 8) / 16777216.0f * 2.0f - 1.0f;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const char* op = argv[1];
  const int reps = std::atoi(argv[2]);
  unsigned s = 1;
  std::vector<mat4> ms(kInputs);
  std::vector<vec4> vs(kInputs);
  std::vector<quat> qs(kInputs), rs(kInputs);
  for (int i = 0; i < kInputs; ++i) {
    for (float& e : ms[i].m) e = Pseudo(s);
    ms[i].m[15] = 1.0f + Pseudo(s) * 0.25f;
    vs[i] = vec4(Pseudo(s), Pseudo(s), Pseudo(s), 1.0f);
    qs[i] = quat(Pseudo(s), Pseudo(s), Pseudo(s), Pseudo(s)).normalized();
    rs[i] = quat(Pseudo(s), Pseudo(s), Pseudo(s), Pseudo(s)).normalized();
  }
  std::vector<vec4> out4(kInputs);
  std::vector<vec3> out3(kInputs);
  std::vector<quat> outq(kInputs);
  for (int r = 0; r < reps; ++r) {
    if (!std::strcmp(op, "mat4*vec4")) {
      for (int i = 0; i < kInputs; ++i) out4[i] = ms[i] * vs[i];
    } else if (!std::strcmp(op, "transformPoint")) {
      for (int i = 0; i < kInputs; ++i)
        out3[i] = ms[i].transformPoint(vec3(vs[i].x, vs[i].y, vs[i].z));
    } else if (!std::strcmp(op, "quat*quat")) {
      for (int i = 0; i < kInputs; ++i) outq[i] = qs[i] * rs[i];
    } else if (!std::strcmp(op, "rotate")) {
      for (int i = 0; i < kInputs; ++i)
        out3[i] = qs[i].rotate(vec3(vs[i].x, vs[i].y, vs[i].z));
    } else if (!std::strcmp(op, "slerp")) {
      for (int i = 0; i < kInputs; ++i) outq[i] = quat::slerp(qs[i], rs[i], 0.3f);
    } else {
      return 2;
    }
    __asm__ volatile("" ::: "memory");  // every repetition stores again
  }
  // Results are read, so no operation can be dropped.
  float sink = 0;
  for (int i = 0; i < kInputs; ++i)
    sink += out4[i].x + out4[i].w + out3[i].y + outq[i].z + outq[i].x;
  std::printf("%g\n", static_cast<double>(sink));
  return 0;
}
