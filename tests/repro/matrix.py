"""Builds the reproducibility probe with the full warning set and -Werror,
runs each build and fails unless it prints the expected digest; checks that
the builds vexo cannot make exact are refused.

  matrix.py list SET GROUP
  matrix.py run SET GROUP --source DIR --work DIR [--chunk K/N]
                [--system-digest FILE]

SET is one of
  everyday  pairwise covering arrays: every pair of levels of any two
            factors (compiler, standard, optimisation, target, contraction,
            code path) is built at least once;
  full      the whole product of compilers, standards, optimisation levels,
            targets and contraction modes, plus the scalar code paths.
GROUP is one of
  x86          g++ and clang++ for this machine, against digest.txt;
  system-libm  (full only) x86 builds with the system's math functions
               (VEXO_PROBE_SYSTEM_LIBM), against --system-digest, the
               output of digest.py --system-libm, which takes the model
               longer than every other test of the everyday run together;
  aarch64      aarch64-linux-gnu-g++ and clang++ --target=aarch64-linux-gnu,
               run under qemu-aarch64 with the cross g++'s libraries;
  riscv64, ppc64le, s390x, i686, arm, armel, wasm32
               the other targets (see CROSS): Debian's cross g++ and
               clang++ --target= with its libraries, run under qemu-user;
               em++ for wasm32, run under node;
  TARGET-system-libm  (full only) builds for one of those targets with its
               system's sinf/cosf/tanf/acosf, against --system-digest, the
               model run against that target's own library (libm.cpp,
               built for the target, answers the model's calls);
  refused      (everyday only) the builds refused for inexact arithmetic,
               and the VEXO_ALLOW_INEXACT build that accepts it.
Every build that runs also runs `probe environments`, which must set every
floating-point environment the target has (and only those) and find that
floatEnvironment::current() reports each as the arithmetic behaves, and
`probe layout`, whose bytes must be the target's byte order's.
--chunk K/N builds the Kth of N shares of the builds, one after the other,
so that CTest's -j decides how many builds run at once.

  matrix.py system-digest full TARGET --source DIR --work DIR --system-digest FILE

Writes the system-libm digest of TARGET (one of CROSS) to FILE: libm.cpp
built for the target answers the model's (digest.py --libm) calls of sinf,
cosf, tanf and acosf.

  matrix.py fuzz SET GROUP[,GROUP...] --work DIR [--source DIR]
                 [--seed S] [--cases N] [--environments E[,E...]]
                 [--jobs J] [--build-only | --no-build] [--chunk K/N]

The differential fuzz: builds the probe in each build of the groups (x86,
aarch64, system-libm), runs every build in each environment (default, ftz,
daz, ftz+daz, or a rounding direction: see the probe's usage) with the same
seed and N inputs per operation, and fails when two builds of one
environment print different digests, naming the operation, the builds on
each side and the first case where they part, from the probe's dump. No
model is involved: the builds are compared with each other. aarch64 builds
run under qemu and only where their FPCR has the mode (default, ftz+daz as
its FZ bit, the rounding directions); where the mode flushes, they are
compared with each other, not with x86 (see families()). --build-only
builds (the Kth share with --chunk) and --no-build uses the probes an
earlier --build-only left in --work.
"""

import argparse
import concurrent.futures
import itertools
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from inputs import fnv1a64  # noqa: E402

WARNINGS = ["-Wall", "-Wextra", "-Wpedantic", "-Wshadow", "-Wconversion",
            "-Wdouble-promotion", "-Werror"]

STANDARDS = ["c++14", "gnu++14", "c++17", "gnu++17", "c++20", "gnu++20"]
OPTIMISATIONS = ["-O0", "-O1", "-O2", "-O3"]
TARGETS = ["", "-march=native", "-march=haswell", "-mfma", "-march=skylake-avx512"]
# The CPU features (/proc/cpuinfo's flags) that a target's code needs, the
# builds of any other target only compiled here; -march=native is whatever
# this machine has. skylake-avx512 is the AVX-512 build, vexo's 16-lane
# batches.
TARGET_NEEDS = {
    "-march=haswell": {"fma"},
    "-mfma": {"fma"},
    "-march=skylake-avx512": {"fma", "avx512f", "avx512cd", "avx512vl", "avx512bw", "avx512dq"},
}
CONTRACTIONS = ["fast", "on", "off"]
PATHS = ["", "-DVEXO_NO_SIMD"]  # the SSE2 code, and the scalar code


class Build:
    """One build: the compiler's command, its flags, the digest it must
    print (fixed or system), how it runs (here, qemu, compile-only) and
    for another target than this machine, which (a Cross)."""

    def __init__(self, compiler, flags, expected="fixed", runner="here", target=None):
        self.compiler = list(compiler)
        self.flags = [f for f in flags if f]
        self.expected = expected
        self.runner = runner
        self.target = target

    def __str__(self):
        return " ".join(self.compiler + self.flags)

    def command(self, exe):
        """How its program runs."""
        if self.target is None:
            return [exe]
        return self.target.run + [exe]


# Floating-point environments (probe environments): every one that the
# probe knows, and the sets that targets have.
ALL_ENVIRONMENTS = ["default", "ftz", "daz", "ftz+daz", "upward", "downward", "towardzero"]
ROUNDING_ENVIRONMENTS = ["default", "upward", "downward", "towardzero"]
# ARM's FZ bit flushes operands and results alike: ftz and daz only together.
ARM_ENVIRONMENTS = ["default", "ftz+daz", "upward", "downward", "towardzero"]


class Cross:
    """A target other than this machine: its compilers (the cross g++, or
    None where Debian has none; clang++ --target=, or em++), the command
    that runs its programs, the target flags its builds vary (the first
    is the default), the code paths (the vector kernels only exist for
    x86), the environments its arithmetic has, its byte order, flags for
    the link, and what its programs are named."""

    def __init__(self, name, gxx, clang, run, variants=("",), paths=("",),
                 environments=ROUNDING_ENVIRONMENTS, big_endian=False, link=(), suffix="",
                 tools=None, variant_environments=None):
        self.name = name
        # Environments of the variants whose arithmetic differs (a VFP unit
        # where the default has none).
        self.variant_environments = dict(variant_environments or {})
        self.gxx = gxx
        self.clang = clang
        self.run = run
        self.variants = list(variants)
        self.paths = list(paths)
        self.environments = list(environments)
        self.big_endian = big_endian
        self.link = list(link)
        self.suffix = suffix
        self.tools = tools

    def compilers(self):
        return [c for c in (self.gxx, self.clang) if c]

    def environments_of(self, build):
        for variant, environments in self.variant_environments.items():
            if all(f in build.flags for f in variant.split()):
                return environments
        return self.environments


def _debian(triplet, qemu, clang_triplet=None, qemu_flags=(), **kw):
    """A Debian cross target: g++-TRIPLET, clang++ with its libraries, qemu
    with its sysroot /usr/TRIPLET."""
    return Cross(kw.pop("name"), [triplet + "-g++"],
                 ["clang++", "--target=" + (clang_triplet or triplet)],
                 [qemu] + list(qemu_flags) + ["-L", "/usr/" + triplet], **kw)


CROSS = {t.name: t for t in [
    _debian("aarch64-linux-gnu", "qemu-aarch64", name="aarch64", environments=ARM_ENVIRONMENTS),
    _debian("riscv64-linux-gnu", "qemu-riscv64", name="riscv64"),
    # power10's prefixed instructions need qemu's power10; it runs power8
    # and power9 code too.
    _debian("powerpc64le-linux-gnu", "qemu-ppc64le", name="ppc64le",
            qemu_flags=["-cpu", "power10"], variants=["", "-mcpu=power9", "-mcpu=power10"]),
    _debian("s390x-linux-gnu", "qemu-s390x", name="s390x", qemu_flags=["-cpu", "max"],
            variants=["", "-march=z14", "-march=z15"], big_endian=True),
    # SSE arithmetic: i686's default x87 arithmetic is refused (the refused
    # builds below). The SSE2 kernels are x86's, so both code paths.
    _debian("i686-linux-gnu", "qemu-i386", name="i686", qemu_flags=["-cpu", "max"],
            variants=["-msse2 -mfpmath=sse", "-march=core2 -mfpmath=sse",
                      "-march=haswell -mfpmath=sse"],
            paths=["", "-DVEXO_NO_SIMD"], environments=ALL_ENVIRONMENTS),
    # armhf: Debian's VFPv3-D16, NEON, and VFPv4 whose vfma fuses.
    _debian("arm-linux-gnueabihf", "qemu-arm", name="arm",
            variants=["", "-mfpu=neon", "-mfpu=neon-vfpv4"], environments=ARM_ENVIRONMENTS),
    # armel: soft-float, and VFP code with the soft-float calling convention
    # (which the probe finds in FPSCR).
    _debian("arm-linux-gnueabi", "qemu-arm", name="armel",
            variants=["", "-march=armv7-a -mfloat-abi=softfp -mfpu=vfpv3-d16"],
            environments=["default"],
            variant_environments={"-mfloat-abi=softfp": ARM_ENVIRONMENTS}),
    # Synchronous compilation: emscripten 3.1.6's asynchronous loader fetches
    # the .wasm file with fetch(), which node 18 and later have and which
    # cannot read a file path.
    Cross("wasm32", None, ["em++"], ["node"], variants=["", "-msimd128"],
          environments=["default"], link=["-sWASM_ASYNC_COMPILATION=0"], suffix=".js",
          tools=["em++", "node"]),
]}
QEMU = CROSS["aarch64"].run
AARCH64_GXX = CROSS["aarch64"].gxx
AARCH64_CLANG = CROSS["aarch64"].clang


def covering(factors):
    """Rows of levels, one level per factor (two factors or more), such that
    every pair of levels of any two factors is in some row. Greedy and
    deterministic: each row starts from the first pair still missing, then
    takes for each other factor the first level that adds the most missing
    pairs."""
    sizes = [len(levels) for _, levels in factors]
    missing = {((i, a), (j, b))
               for i, j in itertools.combinations(range(len(factors)), 2)
               for a in range(sizes[i]) for b in range(sizes[j])}

    def gain(row, f, level):
        return sum(1 for g, l in row.items()
                   if (min((f, level), (g, l)), max((f, level), (g, l))) in missing)

    rows = []
    while missing:
        (i, a), (j, b) = min(missing)
        row = {i: a, j: b}
        for f in range(len(factors)):
            if f not in row:
                row[f] = max(range(sizes[f]), key=lambda level: (gain(row, f, level), -level))
        cells = sorted(row.items())
        missing -= set(itertools.combinations(cells, 2))
        rows.append([factors[f][1][row[f]] for f in range(len(factors))])
    return rows


def _factors_text(factors):
    return " x ".join("%s (%d)" % (name, len(levels)) for name, levels in factors)


def _runner(target, cpu):
    return "here" if TARGET_NEEDS.get(target, set()) <= cpu else "compile-only"


# The factors of the covering arrays, largest first, which keeps the
# greedy arrays small.
# The standard and the GNU extensions are two factors here, so that the
# array needs no more builds than optimisation times target.
X86_FACTORS = [("optimisation", OPTIMISATIONS), ("target", TARGETS),
               ("standard", ["14", "17", "20"]), ("contraction", CONTRACTIONS),
               ("extensions", ["c++", "gnu++"]), ("compiler", ["g++", "clang++"]),
               ("code path", PATHS)]
SYSTEM_LIBM_FACTORS = [("optimisation", ["-O0", "-O2", "-O3"]),
                       ("target", ["", "-march=native"]),
                       ("contraction", ["on", "fast"]), ("compiler", ["g++", "clang++"])]
# -O1 only in the full product: each aarch64 build also runs under qemu.
AARCH64_FACTORS = [("optimisation", ["-O0", "-O2", "-O3"]),
                   ("standard", ["c++14", "gnu++17", "c++20"]),
                   ("contraction", ["", "-ffp-contract=fast", "-ffp-contract=off"]),
                   ("compiler", [AARCH64_GXX, AARCH64_CLANG])]
# The full aarch64 product, for each compiler.
AARCH64_GXX_FULL = [("standard", ["c++14", "gnu++17", "c++20"]), ("optimisation", OPTIMISATIONS),
                    ("contraction", ["", "-ffp-contract=fast", "-ffp-contract=off"])]
AARCH64_CLANG_FULL = [("standard", ["c++14", "c++17"]), ("optimisation", ["-O0", "-O2", "-O3"]),
                      ("contraction", ["", "-ffp-contract=fast"])]


def x86_builds(which, cpu):
    if which == "everyday":
        builds = [Build([compiler], ["-std=" + dialect + std, opt, target,
                                     "-ffp-contract=" + contract, path],
                        runner=_runner(target, cpu))
                  for opt, target, std, contract, dialect, compiler, path
                  in covering(X86_FACTORS)]
        return builds, "a pairwise covering array of " + _factors_text(X86_FACTORS)
    builds = []
    for compiler in ("g++", "clang++"):
        for std, opt, target, contract in itertools.product(
                STANDARDS, OPTIMISATIONS, TARGETS, CONTRACTIONS):
            flags = ["-std=" + std, opt, target, "-ffp-contract=" + contract]
            builds.append(Build([compiler], flags, runner=_runner(target, cpu)))
        # The scalar code, which other targets use, on this one too.
        for opt, target in itertools.product(("-O2", "-O3"), ("", "-march=native")):
            builds.append(Build([compiler], ["-std=c++17", opt, target, "-ffp-contract=fast",
                                             "-DVEXO_NO_SIMD"]))
    return builds, "every compiler, standard, optimisation, target and contraction, " \
                   "and the scalar code path at -O2 and -O3"


def system_libm_builds():
    factors = SYSTEM_LIBM_FACTORS
    rows = itertools.product(*(levels for _, levels in factors))
    builds = [Build([compiler], ["-std=c++17", opt, target, "-ffp-contract=" + contract,
                                 "-DVEXO_PROBE_SYSTEM_LIBM"], expected="system")
              for opt, target, contract, compiler in rows]
    return builds, "every " + _factors_text(factors)


def aarch64_builds(which):
    if which == "everyday":
        rows = [(compiler, ["-std=" + std, opt, contract])
                for opt, std, contract, compiler in covering(AARCH64_FACTORS)]
        text = "a pairwise covering array of " + _factors_text(AARCH64_FACTORS)
    else:
        rows = []
        for compiler, factors in ((AARCH64_GXX, AARCH64_GXX_FULL),
                                  (AARCH64_CLANG, AARCH64_CLANG_FULL)):
            rows += [(compiler, ["-std=" + std, opt, contract]) for std, opt, contract in
                     itertools.product(*(levels for _, levels in factors))]
        text = "aarch64-linux-gnu-g++ in every %s, clang++ in every %s" % (
            _factors_text(AARCH64_GXX_FULL), _factors_text(AARCH64_CLANG_FULL))
    return [Build(compiler, flags, runner="qemu", target=CROSS["aarch64"])
            for compiler, flags in rows], text


def _split(flags):
    return [f for flag in flags for f in flag.split()]


# The other targets. Everyday: a pairwise covering array of optimisation,
# standard, contraction, compiler, target flags and code path, as many of
# them as the target varies. Full: for the cross g++ (em++ for wasm32),
# every standard, optimisation and contraction with the default target
# flags; for clang++, every one of C++14 and C++17, -O0, -O2 and -O3, the
# default contraction and fast; then each further target flag set and
# code path at -O2 and -O3 with contraction fast and off, with each
# compiler.
CROSS_FULL_FIRST = [("standard", ["c++14", "c++17", "c++20"]), ("optimisation", OPTIMISATIONS),
                    ("contraction", ["", "-ffp-contract=fast", "-ffp-contract=off"])]
CROSS_FULL_SECOND = [("standard", ["c++14", "c++17"]), ("optimisation", ["-O0", "-O2", "-O3"]),
                     ("contraction", ["", "-ffp-contract=fast"])]
CROSS_FULL_OTHERS = [("optimisation", ["-O2", "-O3"]),
                     ("contraction", ["-ffp-contract=fast", "-ffp-contract=off"])]


def cross_factors(target):
    factors = [("optimisation", ["-O0", "-O2", "-O3"]),
               ("standard", ["c++14", "gnu++17", "c++20"]),
               ("contraction", ["", "-ffp-contract=fast", "-ffp-contract=off"])]
    if len(target.compilers()) > 1:
        factors.append(("compiler", target.compilers()))
    if len(target.variants) > 1:
        factors.append(("target", target.variants))
    if len(target.paths) > 1:
        factors.append(("code path", target.paths))
    return factors


def cross_builds(which, name):
    target = CROSS[name]

    def build(compiler, std, opt, contract, variant=None, path=""):
        variant = target.variants[0] if variant is None else variant
        return Build(compiler, ["-std=" + std, opt, contract] + _split([variant, path]),
                     runner="qemu", target=target)

    if which == "everyday":
        factors = cross_factors(target)
        builds = []
        for row in covering(factors):
            level = dict(zip([n for n, _ in factors], row))
            builds.append(build(level.get("compiler", target.compilers()[0]), level["standard"],
                                level["optimisation"], level["contraction"],
                                level.get("target"), level.get("code path", "")))
        return builds, "a pairwise covering array of " + _factors_text(factors)
    builds = []
    for k, compiler in enumerate(target.compilers()):
        first = CROSS_FULL_FIRST if k == 0 else CROSS_FULL_SECOND
        builds += [build(compiler, std, opt, contract) for std, opt, contract in
                   itertools.product(*(levels for _, levels in first))]
        others = [(v, "") for v in target.variants[1:]] + \
                 [(target.variants[0], p) for p in target.paths[1:]]
        builds += [build(compiler, "c++17", opt, contract, variant, path)
                   for variant, path in others for opt, contract in
                   itertools.product(*(levels for _, levels in CROSS_FULL_OTHERS))]
    names = [" ".join(c) for c in target.compilers()]
    text = "%s in every %s" % (names[0], _factors_text(CROSS_FULL_FIRST))
    if len(names) > 1:
        text += ", %s in every %s" % (names[1], _factors_text(CROSS_FULL_SECOND))
    if len(target.variants) + len(target.paths) > 2:
        text += "; each further target flag set and code path in every " + \
            _factors_text(CROSS_FULL_OTHERS)
    return builds, text


def cross_system_libm_builds(name):
    """The target's system sinf/cosf/tanf/acosf: each compiler at -O0 and
    -O2 with contraction fast, the default target flags."""
    target = CROSS[name]
    builds = [Build(compiler, ["-std=c++17", opt, "-ffp-contract=fast"] +
                    _split([target.variants[0]]) + ["-DVEXO_PROBE_SYSTEM_LIBM"],
                    expected="system", runner="qemu", target=target)
              for compiler in target.compilers() for opt in ("-O0", "-O2")]
    return builds, "each compiler at -O0 and -O2"


def i686_refused_builds():
    """x87 arithmetic on i686: refused as it stands, and with
    VEXO_ALLOW_INEXACT a build that must compile to code (a register fence
    that the x87 cannot give fails only there, not in the preprocessor)."""
    target = CROSS["i686"]
    # g++ keeps x87 arithmetic with SSE2 unless told -mfpmath=sse; clang++
    # takes SSE wherever the target has it.
    x87 = [(target.gxx, []), (target.gxx, ["-march=pentium4"]), (target.clang, []),
           (target.clang, ["-march=pentium4", "-mno-sse"])]
    builds = []
    for compiler, flags in x87:
        builds.append(Build(compiler, ["-std=c++17", "-O2"] + flags, expected="refused",
                            target=target))
        builds.append(Build(compiler, ["-std=c++17", "-O2"] + flags + ["-DVEXO_ALLOW_INEXACT"],
                            expected="compiles", target=target))
    return builds


def refused_builds():
    builds = []
    for compiler in ("g++", "clang++"):
        for flags in (["-O2", "-ffast-math"], ["-Ofast"], ["-O2", "-ffinite-math-only"]):
            builds.append(Build([compiler], ["-std=c++17"] + flags, expected="refused"))
        # The documented way to build anyway.
        builds.append(Build([compiler], ["-std=c++17", "-Ofast", "-DVEXO_ALLOW_INEXACT"],
                            expected="inexact"))
    builds.append(Build(["g++"], ["-std=c++17", "-O2", "-mfpmath=387"], expected="refused"))
    # The three flags that -funsafe-math-optimizations sets, which only g++
    # reveals.
    for flags in (["-freciprocal-math"], ["-fno-signed-zeros"],
                  ["-fassociative-math", "-fno-signed-zeros", "-fno-trapping-math"],
                  ["-funsafe-math-optimizations"]):
        builds.append(Build(["g++"], ["-std=c++17", "-O2"] + flags, expected="refused"))
    builds.append(Build(["g++"], ["-std=c++17", "-O2", "-funsafe-math-optimizations",
                                  "-DVEXO_ALLOW_INEXACT"], expected="inexact"))
    return builds, "-ffast-math, -Ofast and -ffinite-math-only with each compiler, " \
                   "x87 arithmetic, -freciprocal-math, -fno-signed-zeros, " \
                   "-fassociative-math and -funsafe-math-optimizations with g++, and " \
                   "VEXO_ALLOW_INEXACT with each"


OTHER_TARGETS = [name for name in CROSS if name != "aarch64"]
GROUPS = ["x86", "system-libm", "aarch64", "refused"] + OTHER_TARGETS + \
    [name + "-system-libm" for name in CROSS]


def builds_of(which, group):
    if group == "x86":
        return x86_builds(which, _cpu_features())
    if group == "system-libm" and which == "full":
        return system_libm_builds()
    if group == "aarch64":
        return aarch64_builds(which)
    if group == "refused" and which == "everyday":
        return refused_builds()
    if group in OTHER_TARGETS:
        builds, text = cross_builds(which, group)
        if group == "i686" and which == "full":
            builds += i686_refused_builds()
            text += "; x87 arithmetic refused, and compiled with VEXO_ALLOW_INEXACT"
        return builds, text
    if group.endswith("-system-libm") and group[:-len("-system-libm")] in CROSS \
            and which == "full":
        return cross_system_libm_builds(group[:-len("-system-libm")])
    raise SystemExit("no group %s in %s" % (group, which))


def chunk(builds, k, n):
    """The indices of the Kth of N shares of the builds. The builds are dealt
    out like cards, sorted by optimisation level and compiler, which decide
    most of a build's time, so that each chunk gets its share of each;
    within those, in an order fixed by a hash of the command."""
    def deal_order(i):
        b = builds[i]
        opt = [f for f in b.flags if f.startswith("-O")]
        return (opt, b.compiler, fnv1a64(str(b).encode()))
    return sorted(sorted(range(len(builds)), key=deal_order)[k - 1::n])


def _cpu_features():
    """The flags of /proc/cpuinfo's first processor; none where it cannot be
    read."""
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("flags"):
                    return set(line.split(":", 1)[1].split())
    except OSError:
        pass
    return set()


def _run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            universal_newlines=True)
    return result.returncode, result.stdout


def _indented(text, lines=8):
    return "".join("    " + l + "\n" for l in text.splitlines()[:lines])


# The values of `probe layout`: each line a name and the floats whose bytes
# follow it, in memory order.
LAYOUT = [("mat4.data", [float(i) for i in range(1, 17)]),
          ("vec3", [1.0, 2.0, 3.0]),
          ("quat", [1.0, 2.0, 3.0, 4.0])]


def layout_text(big_endian):
    """What `probe layout` prints: the same floats in the same order on every
    target, each float's bytes in the machine's order."""
    order = ">f" if big_endian else "<f"
    return "".join("%s %s\n" % (name, " ".join(struct.pack(order, v).hex() for v in values))
                   for name, values in LAYOUT)


def check_environments(build, out, status):
    """None when `probe environments` set exactly the target's environments
    and found each reported as the arithmetic behaves."""
    want = build.target.environments_of(build) if build.target else ALL_ENVIRONMENTS
    got = [line.split()[0] for line in out.splitlines()
           if line.split() and line.split()[0] in ALL_ENVIRONMENTS and
           not line.endswith("not on this target")]
    if status != 0 or got != want:
        return "FAIL environments (exit status %d; set %s, expected %s):\n%s" % (
            status, ",".join(got) or "none", ",".join(want), _indented(out, 10))
    return None


# qemu-s390x before 8.0 reads the first operand of MDEBR (multiply two
# floats into a double) as a double, bits the float leaves in the register
# included. clang++ emits it for a product of two floats widened to double
# (picking's exact fallback, with -ffp-contract=off or fast); real hardware
# gives the exact product. A build whose code has the instruction only
# compiles where this qemu gets 2 * 3 wrong.
MDEBR_CHECK = r"""
#include <cstdint>
#include <cstdio>
#include <cstring>
int main() {
  volatile std::uint64_t bits = 0x4000000012345678ull;  // the float 2, and other bits
  const std::uint64_t b = bits;
  double reg;
  std::memcpy(&reg, &b, sizeof reg);
  volatile float three = 3.0f;
  const float t = three;
  __asm__("mdebr %0,%1" : "+f"(reg) : "f"(t));
  std::printf("%.17g\n", reg);
  return 0;
}
"""
_emulator_faults = {}


def mdebr_fault(build, work):
    """Whether this build's code has MDEBR and this qemu-s390x gets it wrong."""
    if build.target is None or build.target.name != "s390x":
        return False
    if "mdebr" not in _emulator_faults:
        source = os.path.join(work, "mdebr.cpp")
        exe = os.path.join(work, "mdebr")
        with open(source, "w") as f:
            f.write(MDEBR_CHECK)
        status, log = _run(build.target.gxx + ["-O2", source, "-o", exe])
        if status != 0:
            raise SystemExit("cannot build the MDEBR check:\n" + log)
        status, out = _run(build.target.run + [exe])
        _emulator_faults["mdebr"] = out.strip() != "6"
    return _emulator_faults["mdebr"]


def _has_instruction(build, exe, mnemonic):
    objdump = build.target.gxx[0].replace("-g++", "-objdump")
    status, out = _run([objdump, "-d", exe])
    return status == 0 and ("\t" + mnemonic + "\t") in out


def check(build, number, probe, include, work, expected):
    """None when the build behaves, a line starting NOTE when it could only
    be compiled, else what went wrong."""
    base = build.compiler + build.flags + ["-I" + include, probe]
    # Neither needs code generated: the accepted build must compile cleanly,
    # and a refusal is an #error, which the preprocessor alone reports.
    if build.expected == "inexact":
        status, log = _run(base + WARNINGS + ["-fsyntax-only"])
        return None if status == 0 else "FAIL: does not build\n" + _indented(log)
    if build.expected == "compiles":
        status, log = _run(base + WARNINGS + ["-c", "-o", os.devnull])
        return None if status == 0 else "FAIL: does not compile\n" + _indented(log)
    if build.expected == "refused":
        status, log = _run(base + ["-E", "-o", os.devnull])
        if status == 0:
            return "FAIL: not refused"
        if "vexo: " not in log:
            return "FAIL: refused without vexo's message\n" + _indented(log, 5)
        return None
    suffix = build.target.suffix if build.target else ""
    exe = os.path.join(work, "probe-%d%s" % (number, suffix))
    link = build.target.link if build.target else []
    status, log = _run(base + WARNINGS + link + ["-o", exe])
    if status != 0:
        return "FAIL build:\n" + _indented(log, 20)
    try:
        if build.runner == "compile-only":
            return None
        if mdebr_fault(build, work) and _has_instruction(build, exe, "mdebr"):
            return "NOTE: only compiled: its code has MDEBR, which this qemu-s390x gets wrong"
        status, out = _run(build.command(exe))
        if status != 0 or out != expected[build.expected]:
            got, want = out.splitlines(), expected[build.expected].splitlines()
            wrong = [("    printed  %s\n    expected %s\n" % (g, w))
                     for g, w in itertools.zip_longest(got, want, fillvalue="(no line)") if g != w]
            return "FAIL digest (exit status %d):\n%s" % (status, "".join(wrong[:8]))
        status, out = _run(build.command(exe) + ["environments"])
        problem = check_environments(build, out, status)
        if problem:
            return problem
        status, out = _run(build.command(exe) + ["layout"])
        want = layout_text(build.target is not None and build.target.big_endian)
        if status != 0 or out != want:
            return "FAIL layout (exit status %d):\n  printed\n%s  expected\n%s" % (
                status, _indented(out), _indented(want))
        return None
    finally:
        for leftover in (exe, exe[:-len(suffix)] + ".wasm" if suffix else None):
            if leftover and os.path.exists(leftover):
                os.remove(leftover)


FUZZ_ENVIRONMENTS = ["default", "ftz", "daz", "ftz+daz"]
# The modes that aarch64's FPCR has: FZ flushes denormal operands and
# results alike, so ftz and daz only together.
AARCH64_ENVIRONMENTS = {"ftz+daz", "upward", "downward", "towardzero"}
FUZZ_GROUPS = ("x86", "aarch64", "system-libm")


def fuzz_builds(which, groups):
    """The builds of the groups that can run here, and their description."""
    builds, texts = [], []
    for group in groups:
        if group not in FUZZ_GROUPS:
            raise SystemExit("no group %s for fuzz (only %s)" % (group, ", ".join(FUZZ_GROUPS)))
        group_builds, text = builds_of(which, group)
        builds += [b for b in group_builds if b.runner != "compile-only"]
        texts.append("%s %s: %s" % (which, group, text))
    return builds, texts


def probe_path(build, work):
    """The probe of one build, named by its command so that any set of
    groups finds the probes another left."""
    return os.path.join(work, "probe-%016x" % fnv1a64(str(build).encode()))


def runs_in(build, environment):
    if build.runner != "qemu":
        return True
    flushes = [p for p in environment.split("+") if p in ("ftz", "daz")]
    rounding = [p for p in environment.split("+") if p not in ("ftz", "daz", "default")]
    return len(flushes) in (0, 2) and all(p in AARCH64_ENVIRONMENTS for p in rounding)


def families(builds, members, environment):
    """The builds that must agree with each other in the environment, as
    (name, members) pairs. Flushing, x86 and aarch64 are compared apart:
    x86 flushes a result that is tiny after rounding, aarch64's FZ one that
    is tiny before it, so a result that rounds up to the smallest normal is
    kept by one and flushed by the other, in any build."""
    if "ftz" not in environment and "daz" not in environment:
        return [("", members)]
    split = [("x86", [i for i in members if builds[i].runner != "qemu"]),
             ("aarch64", [i for i in members if builds[i].runner == "qemu"])]
    return [(name, group) for name, group in split if group]


def build_probe(build, probe, include, work):
    """None when the probe builds, else the compiler's complaint."""
    exe = probe_path(build, work)
    status, log = _run(build.compiler + build.flags + ["-I" + include, probe] + WARNINGS +
                       ["-o", exe + ".new"])
    if status != 0:
        return "FAIL build:\n" + _indented(log, 20)
    os.replace(exe + ".new", exe)
    return None


def fuzz_command(build, work, seed, cases, environment, *dump):
    return build.command(probe_path(build, work)) + \
        ["fuzz", str(seed), str(cases), environment] + [str(d) for d in dump]


def digest_lines(text):
    """{operation: digest} of the probe's output."""
    lines = {}
    for line in text.splitlines():
        parts = line.split()
        if len(parts) == 2:
            lines[parts[0]] = parts[1]
    return lines


def first_parting(commands, operation):
    """The first case of `operation` whose dump lines differ between the
    commands (one build for each digest), as (case, [line of each]); None
    if the dumps agree. The dumps are read side by side, a line at a
    time, and stopped at the first difference."""
    procs = [subprocess.Popen(c, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              universal_newlines=True) for c in commands]
    try:
        for lines in zip(*(p.stdout for p in procs)):
            traced = [l.split() for l in lines]
            if not all(len(t) > 2 and t[0] == operation and t[2] == "in" for t in traced):
                break
            if len({tuple(t[1:]) for t in traced}) > 1:
                return traced[0][1], [" ".join(t[2:]) for t in traced]
        return None
    finally:
        for p in procs:
            p.kill()
            p.wait()
            p.stdout.close()


def _wrapped(prefix, words, width=100):
    """prefix, then the words, in lines of at most `width` characters, the
    later lines indented as far as the first word."""
    lines, line = [], prefix
    for w in words:
        if len(line) + 1 + len(w) > width and len(line) > len(prefix):
            lines.append(line)
            line = " " * len(prefix)
        line += " " + w
    lines.append(line)
    return lines


def _parting_report(lines, letters):
    """The lines of a first differing case: its inputs, then each side's
    result words, or for long results only the words that differ."""
    def split(line):
        words = line.split()[1:]  # after "in"
        cut = words.index("out") if "out" in words else len(words)
        return words[:cut], words[cut + 1:]
    parts = [split(l) for l in lines]
    report = _wrapped("    in", parts[0][0])
    outs = [out for _, out in parts]
    if max(len(o) for o in outs) <= 16:
        for letter, out in zip(letters, outs):
            report += _wrapped("    %s out" % letter, out)
        return report
    width = max(len(o) for o in outs)
    padded = [o + ["(none)"] * (width - len(o)) for o in outs]
    differing = [k for k in range(width) if len({o[k] for o in padded}) > 1]
    report.append("    out: %d words, %d differ (word: %s)" % (
        width, len(differing), ", ".join(letters[:len(outs)])))
    for k in differing[:8]:
        report.append("      %3d: %s" % (k, " ".join(o[k] for o in padded)))
    if len(differing) > 8:
        report.append("      ... %d more" % (len(differing) - 8))
    return report


def compare_environment(builds, outputs, work, seed, cases, environment, jobs):
    """The report of one environment's differences: a list of lines, empty
    when every build printed the same digests."""
    operations = []
    for out in outputs.values():
        for name in digest_lines(out):
            if name not in operations:
                operations.append(name)
    report = []
    parted = []
    for name in operations:
        sides = {}
        for i, out in outputs.items():
            sides.setdefault(digest_lines(out).get(name, "(no line)"), []).append(i)
        if len(sides) > 1:
            parted.append((name, sorted(sides.items(), key=lambda s: min(s[1]))))

    def locate(item):
        name, sides = item
        commands = [fuzz_command(builds[members[0]], work, seed, cases, environment, name)
                    for _, members in sides]
        return first_parting(commands, name)

    with concurrent.futures.ThreadPoolExecutor(max(1, jobs)) as pool:
        partings = list(pool.map(locate, parted))
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    for (name, sides), parting in zip(parted, partings):
        report.append("%s: %d digests among %d builds" % (name, len(sides), len(outputs)))
        for letter, (digest, members) in zip(letters, sides):
            report.append("  %s %s, %d builds:" % (letter, digest, len(members)))
            report += ["      " + str(builds[i]) for i in members]
        if parting is None:
            report.append("  the dumps agree: the digests differ from one run to the next")
            continue
        case, lines = parting
        report.append("  first differing case: %s, its inputs in the order drawn:" % case)
        report += _parting_report(lines, letters)
        report.append("  dump: %s" % " ".join(
            fuzz_command(builds[sides[0][1][0]], work, seed, cases, environment, name)))
    return report


def fuzz_environment(builds, work, seed, cases, environment, jobs):
    """Runs every build that has the environment and compares their digests
    family by family: (the report's lines, the number of failures, the
    number of runs)."""
    members = [i for i, b in enumerate(builds) if runs_in(b, environment)]

    def run(i):
        return _run(fuzz_command(builds[i], work, seed, cases, environment))

    with concurrent.futures.ThreadPoolExecutor(max(1, jobs)) as pool:
        results = list(pool.map(run, members))
    lines, failures, outputs = [], 0, {}
    for i, (status, out) in zip(members, results):
        if status != 0:
            failures += 1
            lines.append("%s: %s exits with %d" % (environment, builds[i], status))
            lines.append(_indented(out, 8).rstrip())
        else:
            outputs[i] = out
    for family, group in families(builds, [i for i in members if i in outputs], environment):
        label = environment + (" (%s)" % family if family else "")
        if len(group) < 2:
            lines.append("%s: fewer than two builds ran" % label)
            continue
        report = compare_environment(builds, {i: outputs[i] for i in group}, work, seed,
                                     cases, environment, jobs)
        operations = len(digest_lines(outputs[group[0]]))
        if report:
            failures += 1
            lines.append("%s: builds differ in %d of %d operations" % (
                label, sum(1 for l in report if not l.startswith(" ")), operations))
            lines += ["  " + l for l in report]
        else:
            lines.append("%s: %d builds agree on all %d operations" % (label, len(group),
                                                                        operations))
    return lines, failures, len(outputs)


def fuzz(args, parser):
    groups = args.group.split(",")
    builds, texts = fuzz_builds(args.set, groups)
    environments = args.environments.split(",")
    for text in texts:
        print(text)
    if not args.work or (not args.no_build and not args.source):
        parser.error("fuzz needs --work, and --source unless --no-build")
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    k, n = (int(x) for x in args.chunk.split("/"))
    if not 1 <= k <= n or (n > 1 and not args.build_only):
        parser.error("--chunk K/N, 1 <= K <= N, goes with --build-only")

    if not args.no_build:
        source = os.path.abspath(args.source)
        probe = os.path.join(source, "tests", "repro", "probe.cpp")
        include = os.path.join(source, "include")
        mine = chunk(builds, k, n)
        with concurrent.futures.ThreadPoolExecutor(max(1, args.jobs)) as pool:
            problems = list(pool.map(lambda i: build_probe(builds[i], probe, include, work), mine))
        failed = [(builds[i], p) for i, p in zip(mine, problems) if p]
        for build, problem in failed:
            print("%s\n  %s" % (build, problem.replace("\n", "\n  ").rstrip()))
        print("built %d probes, %d failed" % (len(mine), len(failed)))
        if failed:
            return 1
        if args.build_only:
            return 0

    for i, build in enumerate(builds):
        if not os.path.exists(probe_path(build, work)):
            print("no probe for %s in %s: build it first" % (build, work))
            return 1
    failures = 0
    compared = 0
    for environment in environments:
        lines, failed, runs = fuzz_environment(builds, work, args.seed, args.cases,
                                               environment, args.jobs)
        print("\n".join(lines))
        failures += failed
        compared += runs
    print("fuzz seed %d: %d runs of %d cases per operation; %d inputs per operation "
          "in all%s" % (args.seed, compared, args.cases, compared * args.cases,
                        ", FAILED" if failures else ""))
    return 1 if failures else 0


def _use_debian_node_packages():
    """Debian's emscripten runs JavaScript tools of Debian's node packages
    (acorn), which a node that is not Debian's does not look for."""
    if os.path.isdir("/usr/share/nodejs"):
        os.environ["NODE_PATH"] = os.pathsep.join(
            p for p in (os.environ.get("NODE_PATH"), "/usr/share/nodejs") if p)


def system_digest(args, parser):
    if args.group not in CROSS or not args.source or not args.work or not args.system_digest:
        parser.error("system-digest needs a target of %s, --source, --work and --system-digest"
                     % ", ".join(CROSS))
    _use_debian_node_packages()
    target = CROSS[args.group]
    source = os.path.abspath(args.source)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    exe = os.path.join(work, "libm" + target.suffix)
    repro = os.path.join(source, "tests", "repro")
    status, log = _run(target.compilers()[0] + ["-O2", os.path.join(repro, "libm.cpp")] +
                       _split([target.variants[0]]) + WARNINGS + target.link + ["-o", exe])
    if status != 0:
        print("FAIL build:\n" + _indented(log, 20))
        return 1
    command = " ".join(target.run + [exe])
    print("the model with %s's sinf, cosf, tanf and acosf: %s" % (target.name, command))
    return subprocess.call([sys.executable, os.path.join(repro, "digest.py"), "--libm", command,
                            "--output", os.path.abspath(args.system_digest)])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("command", choices=["list", "run", "fuzz", "system-digest"])
    parser.add_argument("set", choices=["everyday", "full"])
    parser.add_argument("group", help=", ".join(GROUPS) + "; for fuzz, "
                        "a comma-separated list of x86, aarch64, system-libm")
    parser.add_argument("--source", help="the source tree")
    parser.add_argument("--work", help="a directory for the builds")
    parser.add_argument("--chunk", default="1/1", metavar="K/N")
    parser.add_argument("--system-digest", metavar="FILE")
    parser.add_argument("--seed", type=int, default=1, help="fuzz: the seed (default 1)")
    parser.add_argument("--cases", type=int, default=20000,
                        help="fuzz: inputs per operation and run (default 20000)")
    parser.add_argument("--environments", default=",".join(FUZZ_ENVIRONMENTS),
                        help="fuzz: comma-separated (default %(default)s)")
    parser.add_argument("--jobs", type=int, default=1,
                        help="fuzz: builds and runs at once (default 1)")
    parser.add_argument("--build-only", action="store_true")
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()

    if args.command == "fuzz":
        return fuzz(args, parser)
    if args.command == "system-digest":
        return system_digest(args, parser)
    if args.group not in GROUPS:
        parser.error("no group %s" % args.group)
    builds, text = builds_of(args.set, args.group)
    print("%s %s: %d builds, %s" % (args.set, args.group, len(builds), text))
    if args.command == "list":
        for build in builds:
            print("  " + str(build))
        return 0

    k, n = (int(x) for x in args.chunk.split("/"))
    if not 1 <= k <= n or not args.source or not args.work:
        parser.error("run needs --source, --work and --chunk K/N with 1 <= K <= N")
    source = os.path.abspath(args.source)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    repro = os.path.join(source, "tests", "repro")
    expected = {}
    with open(os.path.join(repro, "digest.txt")) as f:
        expected["fixed"] = f.read()
    if args.group.endswith("system-libm"):
        if not args.system_digest:
            parser.error("%s needs --system-digest" % args.group)
        with open(args.system_digest) as f:
            expected["system"] = f.read()

    _use_debian_node_packages()
    mine = chunk(builds, k, n)
    failures = 0
    notes = 0
    for number in mine:
        build = builds[number]
        problem = check(build, number, os.path.join(repro, "probe.cpp"),
                        os.path.join(source, "include"), work, expected)
        if problem and problem.startswith("NOTE"):
            notes += 1
            print("%s\n  %s" % (build, problem))
        elif problem:
            failures += 1
            print("%s\n  %s" % (build, problem.replace("\n", "\n  ").rstrip()))
    compiled_only = sum(1 for i in mine if builds[i].runner == "compile-only")
    print("chunk %d/%d: %d builds, %d failed%s%s" % (
        k, n, len(mine), failures,
        ", %d only compiled (this machine does not run their targets)" % compiled_only
        if compiled_only else "",
        ", %d only compiled (an emulator fault, above)" % notes if notes else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
