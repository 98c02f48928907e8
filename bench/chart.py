#!/usr/bin/env python3
"""Draws vexo's time over the fastest peer's, per operation and build, as an
SVG bar chart: one group of horizontal bars per operation, one bar per build,
on a logarithmic axis with the 1.0 line marked (left of it vexo is faster).

    chart.py [--out FILE] LABEL OUTPUT [LABEL OUTPUT ...]

Each OUTPUT is what one build of the benchmark printed (the table at its end
is read, the rest ignored), and LABEL names that build in the legend, for
example "g++ -O2". An OUTPUT that also holds what the frame benchmark
(frame.cpp) printed adds its stages and whole frames, vexo over the fastest
peer, after the other rows. Writes ratios.svg next to this script unless
--out says otherwise. Standard library only.
"""

import argparse
import math
import os
import re
import sys
from xml.sax.saxutils import escape

COLOURS = ["#4e79a7", "#f28e2b", "#59a14f", "#b07aa1", "#76b7b2", "#e15759"]


def read_table(path):
    """The (operation, ratio) rows of the benchmark's table, in order, then
    those of the batch tables that follow it (points, then culled volumes;
    their ratio column, vexo over the fastest peer), then the frame's
    stages if the file holds the frame benchmark's table, and the geometric
    mean of the first table; a row whose ratio is "-" has no peer and is
    left out."""
    rows, batches, mean, inside, in_batches = [], [], None, False, False
    volumes, in_volumes = [], False
    stages, in_stages = [], False
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = re.sub(r"\x1b\[[0-9;]*m", "", line).rstrip()
            fields = line.split()
            if fields[:2] == ["us/frame", "vexo"]:
                stages, in_stages = [], True
                continue
            if in_stages:
                # a stage's name in 20 columns, four times, the ratio, the
                # floor and vexo over it
                cells = line[20:].split()
                name = line[:20].strip()
                if len(cells) == 7 and name:
                    if not name.startswith("frame"):
                        name = "frame: " + name
                    stages.append((name, float(cells[4])))
                else:
                    in_stages = False
                continue
            if fields[:2] == ["ns/op", "vexo"]:
                rows, batches, mean, inside = [], [], None, True  # the last table wins
                continue
            if fields[:2] == ["ns/point", "vexo"]:
                batches, in_batches = [], True
                continue
            if fields[:2] == ["ns/volume", "vexo"]:
                volumes, in_volumes = [], True
                continue
            if in_volumes:
                # op, four times, ratio, the floor, four ratios to it
                if len(fields) == 11:
                    if fields[5] != "-":
                        volumes.append((fields[0], float(fields[5])))
                else:
                    in_volumes = False
                continue
            if in_batches:
                if len(fields) == 10:
                    if fields[5] != "-":
                        batches.append((fields[0], float(fields[5])))
                else:
                    in_batches = False
                continue
            if not inside or not fields:
                continue
            if line.startswith("geometric mean"):
                mean = float(fields[-1])
                inside = False
                continue
            if len(fields) != 6:
                inside = False
                continue
            if fields[5] != "-":
                rows.append((fields[0], float(fields[5])))
    if not rows:
        sys.exit(f"{path}: no benchmark table found")
    return rows + batches + volumes + stages, mean


def draw(builds, out):
    """builds: [(label, rows, mean)] -> SVG text."""
    ops = []
    for _, rows, _ in builds:
        for op, _ in rows:
            if op not in ops:
                ops.append(op)
    ratios = [{op: r for op, r in rows} for _, rows, _ in builds]
    if all(mean is not None for _, _, mean in builds):
        ops.append("geometric mean")
        for ratio, (_, _, mean) in zip(ratios, builds):
            ratio["geometric mean"] = mean

    values = [r for ratio in ratios for r in ratio.values()]
    low = 2.0 ** math.floor(math.log2(min(values + [1.0])))
    high = 2.0 ** math.ceil(math.log2(max(values + [1.0])))
    if low == high:
        low, high = low / 2, high * 2

    bar, gap, label_w, plot_w, top, right = 9, 8, 170, 560, 78, 60
    group = bar * len(builds) + gap
    height = top + group * len(ops) + 40
    width = label_w + plot_w + right

    def x(r):
        return label_w + plot_w * (math.log2(r) - math.log2(low)) / (math.log2(high) - math.log2(low))

    svg = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}" font-family="sans-serif" font-size="11">',
        f'<rect width="{width}" height="{height}" fill="white"/>',
        f'<text x="{width / 2}" y="18" text-anchor="middle" font-size="14" font-weight="bold">'
        "vexo's time over the fastest peer's (GLM, Eigen, cglm)</text>",
        f'<text x="{width / 2}" y="34" text-anchor="middle" fill="#555">'
        "per operation and build, log scale: left of 1.0 vexo is faster, right of it slower</text>",
    ]
    # Legend.
    lx = label_w
    for i, (label, _, _) in enumerate(builds):
        colour = COLOURS[i % len(COLOURS)]
        svg.append(f'<rect x="{lx}" y="46" width="12" height="10" fill="{colour}"/>')
        svg.append(f'<text x="{lx + 16}" y="55">{escape(label)}</text>')
        lx += 24 + 7 * len(label)
    # Every other group shaded, under the grid and the bars.
    for g in range(1, len(ops), 2):
        gy = top + g * group
        svg.append(f'<rect x="0" y="{gy - gap / 2}" width="{label_w + plot_w}" height="{group}" '
                   'fill="#f4f4f4"/>')
    # Grid: one line per power of two, the 1.0 line darker.
    r = low
    while r <= high * 1.0001:
        gx = x(r)
        one = abs(r - 1.0) < 1e-9
        svg.append(f'<line x1="{gx:.1f}" y1="{top - 6}" x2="{gx:.1f}" y2="{height - 30}" '
                   f'stroke="{"#000" if one else "#ddd"}" stroke-width="{1.5 if one else 1}"/>')
        weight = ' font-weight="bold"' if one else ""
        svg.append(f'<text x="{gx:.1f}" y="{height - 16}" text-anchor="middle"{weight}>{r:g}</text>')
        r *= 2
    # Bars, drawn from 1.0 to the ratio.
    for g, op in enumerate(ops):
        gy = top + g * group
        weight = ' font-weight="bold"' if op == "geometric mean" else ""
        svg.append(f'<text x="{label_w - 8}" y="{gy + bar * len(builds) / 2 + 4}" '
                   f'text-anchor="end"{weight}>{escape(op)}</text>')
        for i, ratio in enumerate(ratios):
            if op not in ratio:
                continue
            value = ratio[op]
            x0, x1 = sorted((x(1.0), x(value)))
            y = gy + i * bar
            svg.append(f'<rect x="{x0:.1f}" y="{y}" width="{max(x1 - x0, 1):.1f}" height="{bar - 1}" '
                       f'fill="{COLOURS[i % len(COLOURS)]}"><title>{escape(builds[i][0])}: '
                       f'{value:.2f}</title></rect>')
            tx, anchor = (x1 + 3, "start") if value >= 1.0 else (x0 - 3, "end")
            svg.append(f'<text x="{tx:.1f}" y="{y + bar - 2}" font-size="8" text-anchor="{anchor}" '
                       f'fill="#333">{value:.2f}</text>')
    # The 1.0 line again, over the bars that start on it.
    svg.append(f'<line x1="{x(1.0):.1f}" y1="{top - 6}" x2="{x(1.0):.1f}" y2="{height - 30}" '
               'stroke="#000" stroke-width="1.5"/>')
    svg.append("</svg>")
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(svg) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                      "ratios.svg"))
    parser.add_argument("pairs", nargs="+", metavar="LABEL OUTPUT")
    args = parser.parse_args()
    if len(args.pairs) % 2:
        parser.error("give a label and an output file for each build")
    builds = []
    for label, path in zip(args.pairs[0::2], args.pairs[1::2]):
        rows, mean = read_table(path)
        builds.append((label, rows, mean))
    draw(builds, args.out)
    print(f"wrote {args.out}")


if __name__ == "__main__":
    main()
