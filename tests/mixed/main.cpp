// Links a file built for the baseline with one built for another target.
// Prints the baseline file's lines for each seed; with the argument "hot"
// (given where the processor runs the other file's target) also runs the
// other file and fails unless its lines are the same, byte for byte.
#include <cstdio>
#include <cstring>

std::size_t baselineResults(float seed, char* buffer, std::size_t size);
std::size_t hotResults(float seed, char* buffer, std::size_t size);

namespace {

char gBase[1 << 17];
char gHot[1 << 17];

// The line of text that holds offset `at`.
void printLine(const char* label, const char* text, std::size_t at) {
  std::size_t begin = at;
  while (begin > 0 && text[begin - 1] != '\n') --begin;
  std::size_t end = begin;
  while (text[end] != '\0' && text[end] != '\n') ++end;
  std::printf("  %s %.*s\n", label, static_cast<int>(end - begin), text + begin);
}

}  // namespace

int main(int argc, char** argv) {
  const bool runHot = argc > 1 && std::strcmp(argv[1], "hot") == 0;
  const float seeds[] = {0.7f, -2.5f, 1e-5f};
  for (const float seed : seeds) {
    const std::size_t length = baselineResults(seed, gBase, sizeof gBase);
    if (length == 0) {
      std::printf("the baseline file's results do not fit in %zu bytes\n", sizeof gBase);
      return 1;
    }
    std::printf("seed %a\n%s", static_cast<double>(seed), gBase);
    if (!runHot) continue;
    hotResults(seed, gHot, sizeof gHot);
    if (std::strcmp(gBase, gHot) != 0) {
      std::size_t at = 0;
      while (gBase[at] == gHot[at]) ++at;
      std::printf("different results for seed %a:\n", static_cast<double>(seed));
      printLine("baseline", gBase, at);
      printLine("other   ", gHot, at);
      return 1;
    }
  }
  return 0;
}
