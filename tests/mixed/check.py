"""Two files built for different targets in one program.

  check.py <c++ compiler> <nm> <objdump> <source dir> <work dir> <opt> <hot opt>

Builds tests/mixed/baseline.cpp with <opt> for the baseline target and
tests/mixed/hot.cpp with <hot opt> -mavx2 -mfma, links them with main.cpp,
and fails unless
  * every vexo symbol either object defines carries an ABI tag;
  * no vexo symbol the baseline object defines or calls is also defined by
    the AVX2 object with AVX or FMA instructions in it, since the linker may
    keep either copy of a symbol both define;
  * the program runs and both files give the same bits (the AVX2 file only
    where the processor can run it).
"""

import os
import re
import subprocess
import sys

WARNINGS = ["-Wall", "-Wextra", "-Wpedantic", "-Wshadow", "-Wconversion",
            "-Wdouble-promotion", "-Werror"]


def run(args):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            universal_newlines=True)
    if result.returncode != 0:
        sys.exit("FAIL: %s\n%s" % (" ".join(args), result.stdout))
    return result.stdout


def vexo_symbols(nm, obj, kinds):
    """Mangled names of vexo's symbols in obj whose nm kind is in kinds."""
    symbols = set()
    for line in run([nm, obj]).splitlines():
        parts = line.split()
        if len(parts) >= 2 and parts[-2] in kinds and re.match(r"_ZZ?NK?4vexo", parts[-1]):
            symbols.add(parts[-1])
    return symbols


def functions_with_avx(objdump, obj):
    """Mangled names of the functions in obj whose code has a VEX or EVEX
    instruction (every AVX, AVX2 and FMA instruction is one)."""
    found = set()
    current = None
    header = re.compile(r"^[0-9a-f]+ <(.+)>:$")
    for line in run([objdump, "-d", "--no-show-raw-insn", obj]).splitlines():
        m = header.match(line)
        if m:
            current = m.group(1)
            continue
        fields = line.split("\t")
        if current and len(fields) >= 2:
            mnemonic = fields[1].split()[0] if fields[1].split() else ""
            if mnemonic.startswith("v") or "%ymm" in line or "%zmm" in line:
                found.add(current)
    return found


def main():
    cxx, nm, objdump, src, work, opt, hot_opt = sys.argv[1:8]
    here = os.path.join(src, "tests", "mixed")
    os.makedirs(work, exist_ok=True)
    common = ["-std=c++14"] + WARNINGS + ["-I" + os.path.join(src, "include"), "-c"]
    base = os.path.join(work, "baseline.o")
    hot = os.path.join(work, "hot.o")
    main_obj = os.path.join(work, "main.o")
    run([cxx, opt] + common + [os.path.join(here, "baseline.cpp"), "-o", base])
    run([cxx, hot_opt, "-mavx2", "-mfma"] + common + [os.path.join(here, "hot.cpp"), "-o", hot])
    run([cxx, "-O0"] + common + [os.path.join(here, "main.cpp"), "-o", main_obj])

    failures = []
    for obj in (base, hot):
        defined = vexo_symbols(nm, obj, "TtWwVv")
        untagged = sorted(s for s in defined if not re.search(r"B\d+x86_", s))
        for s in untagged:
            failures.append("untagged vexo symbol in %s: %s" % (os.path.basename(obj), s))
    shared = vexo_symbols(nm, base, "TtWwVvU") & functions_with_avx(objdump, hot)
    for s in sorted(shared):
        failures.append("the baseline file can be linked to AVX code: %s" % s)
    if failures:
        names = run(["c++filt"] + [f.split(": ", 1)[1] for f in failures]).splitlines()
        for failure, name in zip(failures, names):
            print("FAIL " + failure.split(": ", 1)[0] + ": " + name)
        sys.exit(1)

    program = os.path.join(work, "mixed")
    run([cxx, main_obj, base, hot, "-o", program])
    print(run([program]).strip())
    print("%s %s beside %s -mavx2 -mfma: %d vexo symbols in the baseline file, none shared "
          "with AVX code" % (cxx, opt, hot_opt, len(vexo_symbols(nm, base, "TtWwVvU"))))


if __name__ == "__main__":
    main()
