// The C library's sinf, cosf, tanf and acosf, for the model of another
// target (digest.py --libm): built for the target and run there, it
// answers each input line "NAME BITS", BITS the argument's in hex, with one
// line of the result's bits. The functions are called through pointers, so
// that the compiler neither folds nor replaces them.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

float (*const kFunctions[])(float) = {sinf, cosf, tanf, acosf};
const char* const kNames[] = {"sinf", "cosf", "tanf", "acosf"};

}  // namespace

int main() {
  char name[8];
  unsigned long bits;
  while (std::scanf("%7s %lx", name, &bits) == 2) {
    int k = 0;
    while (k < 4 && std::strcmp(name, kNames[k]) != 0) ++k;
    if (k == 4) return 2;
    const std::uint32_t in = static_cast<std::uint32_t>(bits);
    float x;
    std::memcpy(&x, &in, sizeof x);
    const float y = kFunctions[k](x);
    std::uint32_t out;
    std::memcpy(&out, &y, sizeof out);
    std::printf("%08lx\n", static_cast<unsigned long>(out));
  }
  return 0;
}
