"""matrix.py's fuzz on two builds of the probe, g++ -O0 and -O2: with a copy
of the header whose perspective divide lets the compiler see its divisor 1,
it must find that one operation under flush-to-zero, and the first case
where the builds part, with its inputs and each build's result; the header
as it is, and the default environment, must give no difference."""

import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import matrix  # noqa: E402

HEADER = os.path.join(HERE, "..", "..", "include", "math3d.hpp")
PROBE = os.path.join(HERE, "probe.cpp")
FENCED = ("const float d =\n"
          "        detail::opaque((w > DEGENERACY_THRESHOLD || w < -DEGENERACY_THRESHOLD) ? w : 1.0f);")
UNFENCED = ("const float d =\n"
            "        (w > DEGENERACY_THRESHOLD || w < -DEGENERACY_THRESHOLD) ? w : 1.0f;")
BUILDS = [matrix.Build(["g++"], ["-std=c++17", "-O0"]),
          matrix.Build(["g++"], ["-std=c++17", "-O2"])]
SEED, CASES = 1, 2000


class Fuzz(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)

    def fuzz(self, header_text, environment):
        """The report's lines and failures for the two builds of the probe
        against header_text."""
        include = os.path.join(self.dir, "include")
        os.makedirs(include, exist_ok=True)
        with open(os.path.join(include, "math3d.hpp"), "w") as f:
            f.write(header_text)
        for build in BUILDS:
            self.assertIsNone(matrix.build_probe(build, PROBE, include, self.dir))
        lines, failures, runs = matrix.fuzz_environment(BUILDS, self.dir, SEED, CASES,
                                                        environment, 2)
        self.assertEqual(runs, 2)
        return lines, failures

    def test_finds_the_divide_that_skips_its_divisor_1(self):
        with open(HEADER) as f:
            text = f.read()
        self.assertEqual(text.count(FENCED), 1, "the divisor's fence has moved")
        faulty = text.replace(FENCED, UNFENCED)

        lines, failures = self.fuzz(faulty, "ftz")
        self.assertEqual(failures, 1, "\n".join(lines))
        self.assertRegex(lines[0], r"^ftz \(x86\): builds differ in 1 of \d+ operations$")
        self.assertEqual(lines[1], "  vec4.perspectiveDivide: 2 digests among 2 builds")
        found = {l.split()[0]: l.split()[1:] for l in lines if l.startswith("      ")}
        # The case: a denormal x, and a w not above the threshold, so the
        # divisor is 1. -O0 divides, and the quotient is flushed; -O2 keeps x.
        x, _, _, w = (int(word, 16) for word in found["in"])
        self.assertTrue(0 < x & 0x7FFFFFFF < 0x00800000, found["in"])
        self.assertLessEqual(w & 0x7FFFFFFF, 0x38D1B717, found["in"])
        self.assertEqual(found["A"][1], "00000000" if x < 0x80000000 else "80000000")
        self.assertEqual(found["B"][1], found["in"][0])

        lines, failures = self.fuzz(faulty, "default")
        self.assertEqual(failures, 0, "\n".join(lines))

    def test_the_header_as_it_is_agrees(self):
        with open(HEADER) as f:
            lines, failures = self.fuzz(f.read(), "ftz+daz")
        self.assertEqual(failures, 0, "\n".join(lines))
        self.assertRegex(lines[0], r"^ftz\+daz \(x86\): 2 builds agree on all \d+ operations$")


if __name__ == "__main__":
    unittest.main()
