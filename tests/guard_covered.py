"""Fails, naming it, when an operation of math3d.hpp has not one call() in
guard_test.cpp for each of its overloads, or when a call() names no
operation of the header. trap_test.cpp calls every overload the same way,
and is checked with --guard.

  guard_covered.py [--header FILE] [--guard FILE]

The operations are those of repro/operations_covered.py, which reads the
header; an overload is each declaration of one (float * vec3 is the second
overload of vec3.operator*). A call() is the text call("name" in the test,
outside comments.
"""

import argparse
import collections
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "repro"))

import operations_covered  # noqa: E402


def guard_calls(text):
    """The operation named by each call() of the test, comments left out."""
    code = re.sub(r"//[^\n]*", "", text)
    return collections.Counter(re.findall(r'\bcall\("([^"]+)"', code))


def problems(header_text, guard_text, guard_name="guard_test.cpp"):
    """Every problem found, one sentence each, naming the test file as
    guard_name."""
    return overload_problems(header_text, guard_calls(guard_text), guard_name, "call")


def overload_problems(header_text, calls, file_name, verb):
    """Every operation of the header whose overloads are not each named once
    in calls (a Counter of operation names, as the file file_name calls them
    with verb()), and every name there that is no operation."""
    overloads = operations_covered.header_overloads(header_text)
    if len(overloads) < operations_covered.MIN_OPERATIONS:
        return ["found only %d operations in the header: the parser no longer "
                "reads it" % len(overloads)]
    found = []
    for name in sorted(set(overloads) | set(calls)):
        want, got = overloads[name], calls[name]
        if want == 0:
            found.append("%s in %s is no operation of the header" % (name, file_name))
        elif got != want:
            found.append("%s has %d overload%s in the header and %d %s%s in %s" % (
                name, want, "" if want == 1 else "s", got, verb, "" if got == 1 else "s",
                file_name))
    return found


def main():
    root = os.path.dirname(HERE)
    parser = argparse.ArgumentParser()
    parser.add_argument("--header", default=os.path.join(root, "include", "math3d.hpp"))
    parser.add_argument("--guard", default=os.path.join(HERE, "guard_test.cpp"))
    args = parser.parse_args()
    with open(args.header) as f:
        header_text = f.read()
    with open(args.guard) as f:
        guard_text = f.read()
    guard_name = os.path.basename(args.guard)
    found = problems(header_text, guard_text, guard_name)
    for problem in found:
        print("FAIL: " + problem)
    if found:
        return 1
    overloads = operations_covered.header_overloads(header_text)
    print("%d operations of the header, %d overloads, each with its call() in "
          "%s" % (len(overloads), sum(overloads.values()), guard_name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
