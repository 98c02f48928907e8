#!/usr/bin/env bash
# Callgrind instruction counts per operation for vexo, GLM, Eigen and cglm:
# the same workloads as the benchmark, counted instead of timed, so the
# figures are stable on a busy machine.
#   count.sh <vexo_bench binary>
#   count.sh <vexo_frame binary> kinstr/frame
# Prints instructions per call (per point for the batch; thousands per frame
# for vexo_frame, whose workloads are named so) and vexo's ratio to the
# fewest among the peers; the second argument heads the first column.
# valgrind 3.19 cannot decode AVX-512: for -march=native on such a machine,
# build the binary with -mno-avx512f too.
set -euo pipefail
bench=$1
label=${2:-instr/op}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/cg" \
  "$bench" --count >/dev/null 2>"$out/log" || { cat "$out/log" >&2; exit 1; }
for f in $(ls "$out"/cg.* | sort -V); do
  name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
  total=$(sed -n 's/^totals: \([0-9]*\).*/\1/p' "$f")
  [ -n "$name" ] && echo "$name $total"
done | awk -F'[/ ]' -v label="$label" '
  { per[$1, $2] = $4 / $3; if (!($1 in seen)) { seen[$1] = 1; ops[++n] = $1 } }
  END {
    split("glm eigen cglm", peers, " ")
    printf "%-22s %8s %8s %8s %8s %7s\n", label, "vexo", "glm", "eigen", "cglm", "ratio"
    for (i = 1; i <= n; ++i) {
      op = ops[i]
      if (!((op, "vexo") in per)) continue
      # A peer without the operation prints "-" and is left out of the ratio.
      line = sprintf("%-22s %8.1f", op, per[op, "vexo"])
      best = -1
      for (k = 1; k <= 3; ++k) {
        if (!((op, peers[k]) in per)) { line = line sprintf(" %8s", "-"); continue }
        line = line sprintf(" %8.1f", per[op, peers[k]])
        if (best < 0 || per[op, peers[k]] < best) best = per[op, peers[k]]
      }
      if (best > 0) line = line sprintf(" %7.2f", per[op, "vexo"] / best)
      else line = line sprintf(" %7s", "-")
      print line
    }
  }'
