#!/usr/bin/env python3
"""Prints, from the JSON file of a benchmark run (--benchmark_out=FILE
--benchmark_out_format=json, with --benchmark_repetitions), each row's
median ns per call over the repetitions for vexo and each peer, and vexo's
ratio to the fastest peer ("-" where a peer has no such row), then the
geometric mean of the ratios: the rows named, in that order, or every row
in the order of the file (with random interleaving, a random one).

    medians.py FILE [ROW ...]

Where the program's own table keeps each benchmark's fastest repetition,
this keeps the median, which a burst on a shared machine moves less
either way. Standard library only.
"""

import json
import math
import sys

PEERS = ["glm", "eigen", "cglm"]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        runs = json.load(f)["benchmarks"]
    table, order = {}, []
    for run in runs:
        if run.get("aggregate_name") != "median":
            continue
        op, lib, calls = run["run_name"].split("/")
        if op not in table:
            table[op] = {}
            order.append(op)
        table[op][lib] = run["real_time"] / float(calls)  # real_time is in ns
    print("%-22s %8s %8s %8s %8s %7s" % ("median ns/op", "vexo", *PEERS, "ratio"))
    logs = []
    for op in sys.argv[2:] or order:
        row = table.get(op, {})
        if "vexo" not in row:
            continue
        cells = ["%8.2f" % row[p] if p in row else "%8s" % "-" for p in PEERS]
        best = min((row[p] for p in PEERS if p in row), default=None)
        ratio = "%7s" % "-"
        if best:
            logs.append(math.log(row["vexo"] / best))
            ratio = "%7.2f" % (row["vexo"] / best)
        print("%-22s %8.2f %s %s" % (op, row["vexo"], " ".join(cells), ratio))
    if logs:
        print("%-22s %44.2f" % ("geometric mean", math.exp(sum(logs) / len(logs))))


if __name__ == "__main__":
    main()
