"""Files built for different targets in one program (x86-64).

  check.py run --cxx CXX --opt OPT --hot HOT --source DIR --work DIR
               [--nm NM] [--objdump OBJDUMP] [--qemu QEMU]
  check.py covered --source DIR

run builds tests/mixed/baseline.cpp for the compiler's default target and
hot.cpp for the target HOT (avx2_fma: -mavx2 -mfma; haswell:
-march=haswell; avx512f: -mavx512f), both with the optimisation OPT (O0;
O2_fno_inline: -O2 -fno-inline, so that every function has its copy; and
flto_O0: -flto -O0), and main.cpp for the baseline, and fails unless
  * every function symbol, in any namespace, that the baseline object
    defines weakly or calls and the other object also defines has the same
    code in both, addresses and relocations aside: the linker keeps one copy
    of such a symbol for the whole program, whichever it meets first;
  * every vexo symbol either object defines carries a target tag;
  * main.cpp gives the same lines from both files (the other file only
    where this processor runs its target), in four programs: the objects
    linked in either order, the baseline file in a shared library beside an
    executable holding the other file (an executable exports the copies a
    library calls, and the library's calls bind to them), and the reverse;
  * each of the four runs its baseline file on an emulated processor without
    AVX (qemu-x86_64 -cpu Nehalem) and prints the same lines there. Without
    qemu-x86_64 that part is skipped (exit status 77) unless
    VEXO_REQUIRE_ALL_TESTS is set, when it fails.

covered fails when an operation of math3d.hpp has not as many put()s in
ops.inc as it has overloads, or a put() names no operation.
"""

import argparse
import collections
import os
import re
import resource
import shutil
import signal
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "repro"))
sys.path.insert(0, os.path.dirname(HERE))

import guard_covered  # noqa: E402
import operations_covered  # noqa: E402

WARNINGS = ["-Wall", "-Wextra", "-Wpedantic", "-Wshadow", "-Wconversion",
            "-Wdouble-promotion", "-Werror"]
OPTIMISATIONS = {
    "O0": ["-O0"],
    "O2_fno_inline": ["-O2", "-fno-inline"],
    "flto_O0": ["-flto", "-O0"],
}
HOT = {
    "avx2_fma": ["-mavx2", "-mfma"],
    "haswell": ["-march=haswell"],
    "avx512f": ["-mavx512f"],
}
# SSE4.2 and POPCNT, no AVX.
QEMU_CPU = "Nehalem"
VEXO_SYMBOL = re.compile(r"_ZZ?NK?4vexo")
TAG = re.compile(r"B\d+x86_")


class Failure(Exception):
    pass


def run(args, input_text=None):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            universal_newlines=True, input=input_text)
    if result.returncode != 0:
        raise Failure("%s\n%s" % (" ".join(args), result.stdout))
    return result.stdout


def execute(args, cwd):
    """Runs a program that may die of a signal, leaving no core file."""
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          universal_newlines=True, cwd=cwd,
                          preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))


def status(returncode):
    if returncode < 0:
        return "killed by %s" % signal.Signals(-returncode).name
    return "exit status %d" % returncode


def is_clang(cxx):
    return "clang" in run([cxx, "--version"]).splitlines()[0].lower()


def symbols(nm, obj):
    """{mangled name: nm kind} of the global symbols in obj."""
    found = {}
    for line in run([nm, obj]).splitlines():
        parts = line.split()
        if len(parts) >= 2 and len(parts[-2]) == 1:
            found[parts[-1]] = parts[-2]
    return found


_HEADER = re.compile(r"^[0-9a-f]+ <(.+)>:$")
# An instruction: "  1c:\tmnemonic operands\t1d: R_X86_64_PLT32\tname-0x4".
_RELOCATION = re.compile(r"\t[0-9a-f]+: (R_\w+)\t(\S+?)(?:[-+]0x[0-9a-f]+)?$")
_LOCAL_DATA = re.compile(r"^\.(rodata|data|bss|LC|LCPI)")


def normalised(line):
    """An instruction line of objdump -dr -w without its address, the
    addresses it shows and the offsets of the relocation it carries, and with
    the constants a copy loads named by their section, since each file
    numbers and places its own. The same code gives the same lines in any
    object."""
    fields = line.split("\t")
    if len(fields) < 2 or not fields[0].strip().endswith(":"):
        return None
    relocation = _RELOCATION.search(line)
    text = fields[1]
    if relocation:
        text = text.split("<")[0]
        target = relocation.group(2)
        if _LOCAL_DATA.match(target):
            target = "local data"
        text = re.sub(r"\s*#.*$", "", text)
        text = re.sub(r"\b[0-9a-f]+$|\b0x[0-9a-f]+(?=\(%rip\))", "", text.strip())
        text += " [%s %s]" % (relocation.group(1), target)
    else:
        # A branch within the function: its target relative to the
        # function, as objdump names it.
        text = re.sub(r"^(\S+\s+)[0-9a-f]+ (<[^>]+>)$", r"\1\2", text.strip())
    return re.sub(r"\s+", " ", text.strip())


_SECTION = re.compile(r"^Disassembly of section (\S+):$")
# A symbol of objdump -t: address, flags (F for a function), section, size, name.
_SYMBOL = re.compile(r"^([0-9a-f]+) .{6}F (\S+)\t[0-9a-f]+\s+(?:\.hidden\s+)?(\S+)$")


def functions(objdump, obj):
    """{mangled name: [normalised instructions]} of every function in obj,
    aliases included (g++ defines a constructor's two symbols at one
    address, and the disassembly names only one)."""
    at = {}
    current, section = None, None
    for line in run([objdump, "-dr", "-w", "--no-show-raw-insn", obj]).splitlines():
        m = _SECTION.match(line)
        if m:
            section = m.group(1)
            continue
        m = _HEADER.match(line)
        if m:
            current = at.setdefault((section, int(line.split()[0], 16)), [])
            continue
        if current is not None:
            instruction = normalised(line)
            if instruction:
                current.append(instruction)
    code = {}
    for line in run([objdump, "-t", obj]).splitlines():
        m = _SYMBOL.match(line)
        if m and (m.group(2), int(m.group(1), 16)) in at:
            code[m.group(3)] = at[(m.group(2), int(m.group(1), 16))]
    return code


def demangle(names):
    if not names:
        return []
    return run(["c++filt"] + list(names)).splitlines()


def first_difference(a, b):
    for i in range(max(len(a), len(b))):
        x = a[i] if i < len(a) else "(end)"
        y = b[i] if i < len(b) else "(end)"
        if x != y:
            return "instruction %d: %s | %s" % (i, x, y)
    return "the same"


def shared_code_problems(base, hot):
    """What is wrong with the symbols that both objects can supply, and how
    many are shared with the same code. base and hot are (symbols,
    functions) pairs."""
    base_symbols, base_code = base
    hot_symbols, hot_code = hot
    problems, same = [], 0
    for name in sorted(base_symbols):
        kind = base_symbols[name]
        if kind not in "WwU" or hot_symbols.get(name) not in ("T", "W"):
            continue
        if kind == "U":
            problems.append((name, "the baseline file calls it; only the other file defines it"))
        elif name not in base_code or name not in hot_code:
            problems.append((name, "defined by both, one without code to compare"))
        elif base_code[name] != hot_code[name]:
            problems.append((name, "defined by both with different code (%s)" %
                             first_difference(base_code[name], hot_code[name])))
        else:
            same += 1
    return problems, same


def untagged(symbol_table):
    return sorted(s for s, kind in symbol_table.items()
                  if kind in "TWV" and VEXO_SYMBOL.match(s) and not TAG.search(s))


def isa_macros(cxx, flags):
    """The target-feature macros the compiler defines for flags."""
    out = run([cxx] + flags + ["-dM", "-E", "-x", "c++", os.devnull])
    return {m.group(1) for m in re.finditer(r"^#define (__(?:[A-Z0-9_]+|3dNOW|3dNOW_A)__) 1$", out, re.M)}


class Build:
    def __init__(self, args):
        self.args = args
        self.cxx = args.cxx
        self.clang = is_clang(args.cxx)
        self.opt = OPTIMISATIONS[args.opt]
        self.lto = "-flto" in self.opt
        self.work = args.work
        self.include = os.path.join(args.source, "include")

    def compile(self, source, flags, name):
        obj = os.path.join(self.work, name + ".o")
        extra = ["-ffat-lto-objects"] if self.lto and not self.clang else []
        run([self.cxx] + self.opt + extra + flags + ["-std=c++14", "-fPIC"] + WARNINGS +
            ["-I" + self.include, "-c", os.path.join(HERE, source), "-o", obj])
        return obj

    def code_object(self, obj):
        """An object with the machine code of obj: clang++'s LTO objects hold
        bitcode, compiled here as the link would compile it; g++'s are fat."""
        if not (self.lto and self.clang):
            return obj
        native = obj[:-2] + ".native.o"
        run([self.cxx, "-O0", "-c", "-x", "ir", obj, "-o", native])
        return native

    def link(self, name, inputs, shared=False):
        out = os.path.join(self.work, name)
        run([self.cxx] + self.opt + (["-shared"] if shared else []) + inputs +
            ["-Wl,-rpath," + self.work, "-o", out])
        return out


def check_run(args):
    os.makedirs(args.work, exist_ok=True)
    b = Build(args)
    hot_flags = HOT[args.hot]
    base = b.compile("baseline.cpp", [], "baseline")
    hot = b.compile("hot.cpp", hot_flags, "hot")
    main = b.compile("main.cpp", [], "main")

    label = "%s %s beside %s" % ("clang++" if b.clang else "g++", " ".join(b.opt),
                                 " ".join(hot_flags))
    base_pair = (symbols(args.nm, base), functions(args.objdump, b.code_object(base)))
    hot_pair = (symbols(args.nm, hot), functions(args.objdump, b.code_object(hot)))
    problems, same = shared_code_problems(base_pair, hot_pair)
    lines = []
    for name, what in zip(demangle(n for n, _ in problems), (w for _, w in problems)):
        lines.append("FAIL %s: %s" % (name, what))
    for obj, (table, _) in (("baseline", base_pair), ("other", hot_pair)):
        for name in demangle(untagged(table)):
            lines.append("FAIL untagged vexo symbol in the %s object: %s" % (obj, name))
    if lines:
        lines.insert(0, "%s: a symbol of the baseline file can be bound to the other "
                        "file's code" % label)

    programs = [
        ("baseline first", b.link("base_first", [main, base, hot])),
        ("other first", b.link("other_first", [main, hot, base])),
        ("baseline library", b.link("with_baseline_library", [
            main, hot, b.link("libmixed_baseline.so", [base], shared=True)])),
        ("other library", b.link("with_other_library", [
            main, base, b.link("libmixed_other.so", [hot], shared=True)])),
    ]
    hot_runs = isa_macros(args.cxx, hot_flags) <= isa_macros(args.cxx, ["-march=native"])
    qemu = args.qemu or shutil.which("qemu-x86_64")
    outputs = {}
    for what, program in programs:
        native = execute([program] + (["hot"] if hot_runs else []), args.work)
        if native.returncode != 0:
            lines.append("FAIL %s, %s: %s\n%s" % (
                label, what, status(native.returncode), native.stdout[-2000:]))
            continue
        outputs[what] = native.stdout
        if not qemu:
            continue
        emulated = execute([qemu, "-cpu", QEMU_CPU, program], args.work)
        if emulated.returncode != 0:
            lines.append("FAIL %s, %s: the baseline file dies on a processor without AVX "
                         "(qemu-x86_64 -cpu %s), %s%s" % (
                             label, what, QEMU_CPU, status(emulated.returncode),
                             "".join("\n  " + l for l in emulated.stdout.splitlines()[-3:])))
        elif emulated.stdout != native.stdout:
            lines.append("FAIL %s, %s: the baseline file's lines on the emulated %s differ "
                         "from this processor's" % (label, what, QEMU_CPU))
    if len(set(outputs.values())) > 1:
        lines.append("FAIL %s: the programs print different lines" % label)
    if lines:
        raise Failure("\n".join(lines))

    print("%s: symbols that both objects define: %d, each with the same code in both; "
          "vexo symbols in the baseline object: %d, all tagged" % (
              label, same, sum(1 for s in base_pair[0] if VEXO_SYMBOL.match(s))))
    print("four programs (either link order, either file in a shared library) print the "
          "same %d lines%s" % (outputs["baseline first"].count("\n"),
                               ", from both files" if hot_runs else
                               "; this processor does not run the other file"))
    if not qemu:
        print("qemu-x86_64 not found: the baseline file did not run on a processor "
              "without AVX")
        return 1 if os.environ.get("VEXO_REQUIRE_ALL_TESTS") else 77
    print("on an emulated %s (no AVX) each program's baseline file prints the same lines"
          % QEMU_CPU)
    return 0


def coverage_problems(header_text, ops_text):
    code = re.sub(r"//[^\n]*", "", ops_text)
    # "name/part": a further call of an overload (operator/ has a name
    # ending in a slash); its name must still be an operation.
    named = re.findall(r'\bput\("([^"]*?)(?:/([a-z]\w*))?"', code)
    calls = collections.Counter(name for name, part in named if not part)
    for name, part in named:
        if part and name not in calls:
            calls[name] += 0
    return guard_covered.overload_problems(header_text, calls, "ops.inc", "put")


def check_covered(args):
    with open(os.path.join(args.source, "include", "math3d.hpp")) as f:
        header_text = f.read()
    with open(os.path.join(HERE, "ops.inc")) as f:
        ops_text = f.read()
    found = coverage_problems(header_text, ops_text)
    for problem in found:
        print("FAIL: " + problem)
    if found:
        return 1
    overloads = operations_covered.header_overloads(header_text)
    print("%d operations, %d overloads, each with its put() in ops.inc" % (
        len(overloads), sum(overloads.values())))
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=("run", "covered"))
    parser.add_argument("--cxx")
    parser.add_argument("--opt", choices=sorted(OPTIMISATIONS))
    parser.add_argument("--hot", choices=sorted(HOT))
    parser.add_argument("--source", required=True)
    parser.add_argument("--work")
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--objdump", default="objdump")
    parser.add_argument("--qemu")
    args = parser.parse_args()
    if args.mode == "covered":
        return check_covered(args)
    if not (args.cxx and args.opt and args.hot and args.work):
        parser.error("run needs --cxx, --opt, --hot and --work")
    try:
        return check_run(args)
    except Failure as failure:
        print(failure)
        return 1


if __name__ == "__main__":
    sys.exit(main())
