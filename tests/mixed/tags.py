"""Which flag sets share vexo's target tag (x86-64).

  tags.py --cxx CXX --source DIR --work DIR [--nm NM] [--objdump OBJDUMP]

Fails unless
  * every target-feature macro the compiler defines for one of the -march
    values or -m flags below is named in math3d.hpp's target selection:
    as a piece of the tag, or among the features that get no piece, whose
    instructions only their own intrinsics emit;
  * the flag sets of TAGS have the tags stated there (the baseline's,
    x86_sse2, is what mixed_targets.* look for), and those of each pair in
    DIFFERENT have different tags;
  * turning the features without a piece off (from the richest -march the
    compiler knows) or on (from the baseline) keeps the tag, and ops.inc
    built either way defines the same symbols with the same code, so that
    sharing them is harmless.
"""

import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import check  # noqa: E402

MARCHES = [
    "x86-64", "x86-64-v2", "x86-64-v3", "x86-64-v4", "native", "core2", "nehalem",
    "sandybridge", "haswell", "broadwell", "skylake", "skylake-avx512", "cascadelake",
    "cooperlake", "cannonlake", "icelake-client", "icelake-server", "tigerlake",
    "sapphirerapids", "alderlake", "rocketlake", "graniterapids", "knl", "knm",
    "bonnell", "silvermont", "goldmont-plus", "tremont", "sierraforest", "amdfam10",
    "btver2", "bdver1", "bdver4", "znver1", "znver2", "znver3", "znver4", "znver5",
]
FEATURE_FLAGS = [
    "-m3dnow", "-m3dnowa", "-mabm", "-madx", "-maes", "-mamx-bf16", "-mamx-int8",
    "-mamx-tile", "-mavx5124fmaps", "-mavx5124vnniw", "-mavx512bf16", "-mavx512bitalg",
    "-mavx512er", "-mavx512fp16", "-mavx512ifma", "-mavx512pf", "-mavx512vbmi",
    "-mavx512vbmi2", "-mavx512vnni", "-mavx512vp2intersect", "-mavx512vpopcntdq",
    "-mavxvnni", "-mbmi", "-mbmi2", "-mcldemote", "-mclflushopt", "-mclwb", "-mclzero",
    "-mcrc32", "-menqcmd", "-mf16c", "-mfma4", "-mfsgsbase", "-mgfni", "-mhreset",
    "-minvpcid", "-mkl", "-mlwp", "-mlzcnt", "-mmovbe", "-mmovdir64b", "-mmovdiri",
    "-mmwaitx", "-mpclmul", "-mpconfig", "-mpku", "-mpopcnt", "-mprefetchwt1", "-mprfchw",
    "-mptwrite", "-mrdpid", "-mrdrnd", "-mrdseed", "-mrtm", "-msahf", "-mserialize",
    "-msgx", "-msha", "-mshstk", "-msse4a", "-mtbm", "-mtsxldtrk", "-muintr", "-mvaes",
    "-mvpclmulqdq", "-mwaitpkg", "-mwbnoinvd", "-mwidekl", "-mxop", "-mxsave",
    "-mxsavec", "-mxsaveopt", "-mxsaves",
]
# The features math3d.hpp gives no piece (its list), as -m flag names.
UNNAMED = [
    "adx", "aes", "vaes", "sha", "rdrnd", "rdseed", "rdpid", "fsgsbase", "fxsr", "xsave",
    "xsavec", "xsaveopt", "xsaves", "clflushopt", "clwb", "clzero", "cldemote", "mwaitx",
    "pku", "sgx", "pconfig", "wbnoinvd", "ptwrite", "rtm", "shstk", "tsxldtrk", "serialize",
    "enqcmd", "movdiri", "movdir64b", "waitpkg", "uintr", "hreset", "kl", "widekl",
    "invpcid", "lwp", "amx-tile", "amx-int8", "amx-bf16", "avx512pf", "avx5124fmaps",
    "avx5124vnniw", "avx512vp2intersect",
]
RICHEST = ["sapphirerapids", "icelake-server", "skylake-avx512"]
INEXACT = ["-DVEXO_ALLOW_INEXACT"]
# (flags, tag, compilers it holds for: None for both).
TAGS = [
    ([], "x86_sse2", None),
    (["-DVEXO_NO_SIMD"], "x86_sse2_scalar", None),
    (["-maes", "-msha", "-mrdrnd", "-mfsgsbase"], "x86_sse2", None),
    (["-mbmi", "-mbmi2"], "x86_sse2_bmi_bmi2", None),
    (["-ffast-math"] + INEXACT, "x86_sse2_fastmath", "clang++"),
    (["-ffast-math"] + INEXACT, "x86_sse2_fastmath_reciprocal_associative", "g++"),
    (["-freciprocal-math"] + INEXACT, "x86_sse2_reciprocal", "g++"),
]
DIFFERENT = [
    (["-mavx512f"], ["-mavx512f", "-mavx512vl", "-mavx512bw"], None),
    (["-mavx512f", "-mavx512vl"], ["-mavx512f", "-mavx512vl", "-mavx512dq"], None),
    (["-march=skylake-avx512"], ["-march=cascadelake"], None),
    (["-mavx2", "-mfma"], ["-march=haswell"], None),
    (["-march=x86-64-v3"], ["-march=x86-64-v3", "-mno-movbe"], None),
    (["-mbmi2"], ["-mbmi", "-mbmi2"], None),
    (["-msse4.2"], ["-msse4.2", "-mno-popcnt"], None),
    (["-ffast-math"] + INEXACT, ["-ffast-math", "-fno-reciprocal-math"] + INEXACT, None),
    (INEXACT, ["-fno-signed-zeros"] + INEXACT, "g++"),
    (["-funsafe-math-optimizations"] + INEXACT,
     ["-funsafe-math-optimizations", "-fno-associative-math"] + INEXACT, "g++"),
]


def accepted(cxx, flags):
    return subprocess.run([cxx] + flags + ["-E", "-x", "c++", os.devnull, "-o", os.devnull],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def tag(cxx, selection, flags):
    """The tag for flags; selection is the header's top up to the
    namespace, without its includes but <cfloat>, which is all that the
    target selection reads."""
    out = check.run([cxx, "-std=c++14"] + flags + ["-E", "-P", "-x", "c++", "-"],
                    input_text=selection + "\nVEXO_DETAIL_TARGET\n")
    return "".join(re.findall(r'"([^"]*)"', out.strip().splitlines()[-1]))


def known_flags(cxx, flags, base=()):
    """flags less those the compiler does not know."""
    flags = list(flags)
    while True:
        macros, errors = macros_or_none(cxx, list(base) + flags)
        if macros is not None:
            return flags, macros
        unknown = set(re.findall(r"['\u2018](-m[\w.-]+)['\u2019]", errors)) & set(flags)
        if not unknown:
            raise check.Failure("%s rejects %s:\n%s" % (cxx, " ".join(flags), errors))
        flags = [f for f in flags if f not in unknown]


def macros_or_none(cxx, flags):
    result = subprocess.run([cxx] + flags + ["-dM", "-E", "-x", "c++", os.devnull],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            universal_newlines=True)
    if result.returncode != 0:
        return None, result.stdout
    return set(re.findall(r"^#define (__(?:[A-Z0-9_]+|3dNOW|3dNOW_A)__) 1$", result.stdout, re.M)), ""


def revealed_features(cxx):
    """The target-feature macros the compiler defines, not by default, for
    one of MARCHES or for FEATURE_FLAGS (all at once, less those it does
    not know), with the flags that reveal them."""
    default, _ = macros_or_none(cxx, [])
    found = {}
    for march in MARCHES:
        macros, _ = macros_or_none(cxx, ["-march=" + march])
        for macro in (macros or set()) - default:
            found.setdefault(macro, "-march=" + march)
    flags, macros = known_flags(cxx, FEATURE_FLAGS)
    for macro in macros - default - set(found):
        # Which flag it was is asked only of the macros that are new here.
        found[macro] = next(f for f in flags if macro in macros_or_none(cxx, [f])[0])
    # The properties of _Float16 that -mavx512fp16 brings with it.
    return {m: f for m, f in found.items() if not m.startswith("__FLT16_")}


def selection_block(header_text):
    start = header_text.index("// Target selection")
    return header_text[start:header_text.index("namespace vexo {", start)]


def header_top(header_text):
    top = header_text[:header_text.index("namespace vexo {")]
    return re.sub(r"^#include <(?!cfloat>).*$", "", top, flags=re.M) + "#endif\n"


def same_code_problems(args, name, flags_a, flags_b):
    """Builds ops.inc with each flag set; what differs between the two."""
    build = check.Build(argparse.Namespace(cxx=args.cxx, opt="O2_fno_inline", work=args.work,
                                           source=args.source))
    a = build.compile("baseline.cpp", flags_a, name + "_a")
    b = build.compile("hot.cpp", flags_b, name + "_b")
    table_a, table_b = check.symbols(args.nm, a), check.symbols(args.nm, b)
    problems, same = check.shared_code_problems(
        (table_a, check.functions(args.objdump, a)), (table_b, check.functions(args.objdump, b)))
    vexo_a = {s for s in table_a if check.VEXO_SYMBOL.match(s) and table_a[s] in "TW"}
    vexo_b = {s for s in table_b if check.VEXO_SYMBOL.match(s) and table_b[s] in "TW"}
    found = ["%s: %s" % (n, w) for n, w in zip(check.demangle(p[0] for p in problems),
                                                (p[1] for p in problems))]
    if vexo_a != vexo_b:
        found.append("the two builds define different vexo symbols (%d and %d)" % (
            len(vexo_a), len(vexo_b)))
    return found, same


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cxx", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--objdump", default="objdump")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    include = os.path.join(args.source, "include")
    compiler = "clang++" if check.is_clang(args.cxx) else "g++"
    with open(os.path.join(include, "math3d.hpp")) as f:
        header_text = f.read()
    block, top = selection_block(header_text), header_top(header_text)
    failures = []

    features = revealed_features(args.cxx)
    named = set(re.findall(r"__\w+?__", block))
    for macro in sorted(set(features) - named):
        failures.append("%s (from %s) is neither a piece of the tag nor among the features "
                        "without one" % (macro, features[macro]))

    for flags, want, only in TAGS:
        if only in (None, compiler):
            got = tag(args.cxx, top, flags)
            if got != want:
                failures.append("%s: tag %s, not %s" % (" ".join(flags) or "(no flags)",
                                                         got, want))
    for flags_a, flags_b, only in DIFFERENT:
        if only in (None, compiler):
            got = tag(args.cxx, top, flags_a)
            if got == tag(args.cxx, top, flags_b):
                failures.append("%s and %s share the tag %s" % (
                    " ".join(flags_a), " ".join(flags_b), got))

    richest = next(["-march=" + m] for m in RICHEST if accepted(args.cxx, ["-march=" + m]))
    pairs = []
    for name, base, switch in (("unnamed_off", richest, "-mno-"), ("unnamed_on", [], "-m")):
        base_tag = tag(args.cxx, top, base)
        # Flags that also switch a feature with a piece (g++'s -mno-xsave
        # turns AVX off) are left out.
        kept, _ = known_flags(args.cxx, [switch + f for f in UNNAMED], base)
        if tag(args.cxx, top, base + kept) != base_tag:
            kept = [f for f in kept if tag(args.cxx, top, base + [f]) == base_tag]
        found, same = same_code_problems(args, name, base + kept, base)
        if found:
            failures.append("%s with and without %s:\n  %s" % (
                " ".join(base) or "the baseline", " ".join(kept), "\n  ".join(found)))
        pairs.append("%s with and without %d such flags: %d functions, the same code" % (
            " ".join(base) or "the baseline", len(kept), same))

    for failure in failures:
        print("FAIL " + failure)
    if failures:
        return 1
    print("%s: %d target-feature macros, each named in the target selection; %d tags as "
          "stated, %d pairs apart" % (compiler, len(features), len(TAGS), len(DIFFERENT)))
    print("features without a piece: " + "; ".join(pairs))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except check.Failure as failure:
        print(failure)
        sys.exit(1)
