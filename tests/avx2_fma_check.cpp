// Run at configure time, built without -mavx2 -mfma: exits 0 when this CPU,
// and the operating system, run code built with them.
int main() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? 0 : 1;
}
