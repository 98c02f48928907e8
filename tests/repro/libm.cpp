// The C library's sinf, cosf, tanf, acosf, logf, expf and atan2f, for the
// model of another target (digest.py --libm): built for the target and run
// there, it answers each input line "NAME BITS", BITS the argument's in hex
// (atan2f's two as one 64-bit number, y's bits above x's), with one line of
// the result's bits. The functions are called through pointers, so that
// the compiler neither folds nor replaces them.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

float (*const kFunctions[])(float) = {sinf, cosf, tanf, acosf, logf, expf};
const char* const kNames[] = {"sinf", "cosf", "tanf", "acosf", "logf", "expf"};
constexpr int kCount = sizeof kNames / sizeof kNames[0];
float (*const kAtan2)(float, float) = atan2f;

float FromBits(std::uint32_t bits) {
  float x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

}  // namespace

int main() {
  char name[8];
  unsigned long long bits;
  while (std::scanf("%7s %llx", name, &bits) == 2) {
    float y;
    if (std::strcmp(name, "atan2f") == 0) {
      y = kAtan2(FromBits(static_cast<std::uint32_t>(bits >> 32)),
                 FromBits(static_cast<std::uint32_t>(bits)));
    } else {
      int k = 0;
      while (k < kCount && std::strcmp(name, kNames[k]) != 0) ++k;
      if (k == kCount) return 2;
      y = kFunctions[k](FromBits(static_cast<std::uint32_t>(bits)));
    }
    std::uint32_t out;
    std::memcpy(&out, &y, sizeof out);
    std::printf("%08lx\n", static_cast<unsigned long>(out));
  }
  return 0;
}
