"""matrix.py's plan: the covering arrays cover every pair, the chunks share
out every build once, and no set builds the same command twice."""

import itertools
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import matrix  # noqa: E402

FACTOR_TABLES = [
    ("x86", matrix.X86_FACTORS),
    ("aarch64", matrix.AARCH64_FACTORS),
] + [(name, matrix.cross_factors(matrix.CROSS[name])) for name in matrix.OTHER_TARGETS] + [
    ("two factors", [("a", [1, 2, 3]), ("b", [1, 2])]),
    ("four of three", [(name, [1, 2, 3]) for name in "abcd"]),
]


def _key(level):
    return tuple(level) if isinstance(level, list) else level


class Plan(unittest.TestCase):
    def test_every_pair_covered(self):
        for name, factors in FACTOR_TABLES:
            with self.subTest(name):
                rows = matrix.covering(factors)
                for i, j in itertools.combinations(range(len(factors)), 2):
                    seen = {(_key(r[i]), _key(r[j])) for r in rows}
                    want = {(_key(a), _key(b))
                            for a in factors[i][1] for b in factors[j][1]}
                    self.assertEqual(seen, want, (factors[i][0], factors[j][0]))
                # Not much above the least possible, the two largest
                # factors' product.
                sizes = sorted((len(levels) for _, levels in factors), reverse=True)
                self.assertLessEqual(len(rows), sizes[0] * sizes[1] * 3 // 2)

    def test_chunks_share_out_every_build_once(self):
        for which, group in (("everyday", "x86"), ("everyday", "aarch64"), ("full", "x86"),
                             ("everyday", "i686"), ("full", "s390x")):
            builds, _ = matrix.builds_of(which, group)
            for n in (1, 4, 7, 48):
                with self.subTest(which=which, group=group, chunks=n):
                    shares = [matrix.chunk(builds, k, n) for k in range(1, n + 1)]
                    every = sorted(i for share in shares for i in share)
                    self.assertEqual(every, list(range(len(builds))))
                    sizes = [len(share) for share in shares]
                    self.assertLessEqual(max(sizes) - min(sizes), 1)

    def test_no_command_twice(self):
        others = tuple(matrix.OTHER_TARGETS)
        system = tuple(name + "-system-libm" for name in matrix.CROSS)
        for which, groups in (("everyday", ("x86", "aarch64", "refused") + others),
                              ("full", ("x86", "system-libm", "aarch64") + others + system)):
            for group in groups:
                with self.subTest(which=which, group=group):
                    commands = [str(b) for b in matrix.builds_of(which, group)[0]]
                    self.assertEqual(len(commands), len(set(commands)))

    def test_every_target_in_both_sets(self):
        # Each target's everyday and full sets build with each of its
        # compilers, and the full set with each of its target flag sets.
        for name in matrix.OTHER_TARGETS:
            target = matrix.CROSS[name]
            for which in ("everyday", "full"):
                with self.subTest(target=name, set=which):
                    builds = matrix.builds_of(which, name)[0]
                    for compiler in target.compilers():
                        self.assertIn(compiler, [b.compiler for b in builds])
                    if which == "full":
                        for variant in target.variants[1:]:
                            self.assertTrue(any(" ".join(b.flags).endswith(variant)
                                                for b in builds), variant)


if __name__ == "__main__":
    unittest.main()
