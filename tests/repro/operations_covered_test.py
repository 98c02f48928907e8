"""operations_covered.py against copies of the header, the probe and
digest.txt with one change each: it must name what the change leaves
uncovered, and nothing else."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import digest  # noqa: E402
import operations_covered  # noqa: E402


def _read(*parts):
    with open(os.path.join(HERE, *parts)) as f:
        return f.read()


HEADER = _read("..", "..", "include", "math3d.hpp")
PROBE = _read("probe.cpp")
DIGEST = _read("digest.txt")

VEC2 = "struct vec2 {\n"
VEC3 = "struct vec3 {\n"
QUAT = "struct quat {\n"
END = "}  // namespace vexo"
MISSING_FAKE = ["%s is missing from probe.cpp", "%s is missing from digest.py",
                "%s is missing from digest.txt"]

# name, the file changed, text found in it, what replaces that text, the
# problems expected (%s stands for the fake name).
CASES = [
    ("the files as they are", "header", VEC3, VEC3, [], ""),
    ("a public member", "header", VEC3,
     VEC3 + "  constexpr float fake() const noexcept { return x; }\n",
     MISSING_FAKE, "vec3.fake"),
    ("a static builder behind an attribute, over three lines", "header", QUAT,
     QUAT + "  VEXO_DETAIL_ALWAYS_INLINE static quat\n"
            "  fake(float a,\n       float b) noexcept { return quat(a, b, 0, 1); }\n",
     MISSING_FAKE, "quat.fake"),
    ("a friend operator", "header", VEC3,
     VEC3 + "  friend constexpr vec3 operator%(float s, const vec3& v) noexcept {\n"
            "    return vec3(s * v.x, s * v.y, s * v.z);\n  }\n",
     MISSING_FAKE, "vec3.operator%"),
    ("an operator at namespace scope", "header", END,
     "constexpr quat operator%(float s, const quat& q) noexcept {\n"
     "  return quat(s * q.x, s * q.y, s * q.z, s * q.w);\n}\n" + END,
     MISSING_FAKE, "quat.operator%"),
    ("an overload at namespace scope", "header", END,
     "constexpr vec3 operator/(float s, const vec3& v) noexcept {\n"
     "  return vec3(s / v.x, s / v.y, s / v.z);\n}\n" + END,
     [], ""),
    ("a function at namespace scope", "header", END,
     "inline float fake(float a) noexcept { return a; }\n" + END,
     MISSING_FAKE, "fake"),
    ("a private section, then public again", "header", VEC3,
     VEC3 + " private:\n  float fake() const noexcept { return x; }\n public:\n",
     [], ""),
    ("an overload of an operation", "header", VEC3,
     VEC3 + "  constexpr vec3 operator/(const vec3& o) const noexcept {\n"
            "    return vec3(x / o.x, y / o.y, z / o.z);\n  }\n",
     [], ""),
    ("a constructor and a defaulted assignment", "header", VEC3,
     VEC3 + "  explicit constexpr vec3(float s) noexcept : x(s), y(s), z(s) {}\n"
            "  vec3& operator=(const vec3&) noexcept = default;\n",
     [], ""),
    ("a function in namespace detail", "header", END,
     "namespace detail {\ninline float fake(float a) noexcept { return a; }\n"
     "}  // namespace detail\n" + END,
     [], ""),
    ("a constant", "header", END, "constexpr float FAKE = 2.0f;\n" + END,
     ["constant %s is missing from probe.cpp's constants",
      "constant %s is missing from digest.py's CONSTANTS"], "FAKE"),
    ("an operation left out of the probe", "probe", 'Run("quat.slerp"',
     'Run("quat.slerpFake"',
     ["%s is missing from probe.cpp",
      "quat.slerpFake in probe.cpp is no operation of the header"],
     "quat.slerp"),
    ("a digest line with no operation", "digest", "mat4.scale ",
     "mat4.scaleFake ",
     ["%s is missing from digest.txt",
      "mat4.scaleFake in digest.txt is no operation of the header"],
     "mat4.scale"),
    ("a further line of an operation in one place only", "digest", "quat.dot ",
     "quat.dot/part 0000000000000000\nquat.dot ",
     ["%s is missing from probe.cpp", "%s is missing from digest.py"], "quat.dot/part"),
    ("a further line of no operation", "probe", 'Run("quat.dot"',
     'Run("quat.fake/part", 1, [](Rng&, Digest&) {});\n  Run("quat.dot"',
     ["%s in probe.cpp is no operation of the header"], "quat.fake/part"),
    ("a digest line twice", "digest", "quat.rotate ", "quat.length ",
     ["quat.rotate is missing from digest.txt", "%s appears more than once in digest.txt"],
     "quat.length"),
]


class OperationsCovered(unittest.TestCase):
    def test_changes(self):
        for name, where, find, replace, expected, fake in CASES:
            with self.subTest(name):
                texts = {"header": HEADER, "probe": PROBE, "digest": DIGEST}
                self.assertIn(find, texts[where], "the text to change is gone")
                # At the last occurrence: the header closes namespace vexo
                # once per part, and a free operator must follow its types.
                before, found, after = texts[where].rpartition(find)
                self.assertTrue(found, find)
                texts[where] = before + replace + after
                found = operations_covered.problems(
                    texts["header"], texts["probe"], [c[0] for c in digest.CASES],
                    texts["digest"], digest.CONSTANTS)
                want = sorted(e.replace("%s", fake) for e in expected)
                self.assertEqual(sorted(found), want)

    def test_operations_of_the_header(self):
        operations, constants = operations_covered.header_api(HEADER)
        # A sample of each kind: free function, member, operator, static
        # builder with overloads, and a constant.
        for op in ("radians", "vec3.dot", "vec4.perspectiveDivide", "mat4.operator*",
                   "mat4.translate", "quat.slerp", "lerp", "vec4.operator*"):
            self.assertIn(op, operations)
        # Constructors, storage access, private helpers and detail.
        for not_op in ("vec3.vec3", "mat4.mat4", "mat4.at", "mat4.data",
                       "quat.shorterArc", "mulRuntime", "term", "FourPoints.divisor",
                       "operator*"):
            self.assertNotIn(not_op, operations)
        self.assertIn("DEGENERACY_THRESHOLD", constants)

    def test_parts_of_their_operations(self):
        # operator/ ends in the slash that parts begin with; a constructor
        # owns parts too, though it is no operation.
        operations, _ = operations_covered.header_api(HEADER)
        for line, operation in (("mat4.transformPoints/affine", "mat4.transformPoints"),
                                ("vec3.operator/", "vec3.operator/"),
                                ("vec3.operator//vec3", "vec3.operator/"),
                                ("vec3.operator*/vec3", "vec3.operator*"),
                                ("vec3.vec3/splat", "vec3.vec3"),
                                ("min/vec2", "min"),
                                ("quat.operator-/quat", "quat.operator-")):
            self.assertEqual(operations_covered.operation_of(line), operation)
        self.assertTrue(operations_covered._constructor("vec3.vec3", operations))
        self.assertFalse(operations_covered._constructor("vec3.dot", operations))
        self.assertFalse(operations_covered._constructor("ray3.ray3", operations))

    def test_a_broken_parse_fails(self):
        # The header up to its first struct: only the few free functions
        # before vec2.
        cut = HEADER[:HEADER.index(VEC2)] + END + "\n#endif\n"
        found = operations_covered.problems(cut, PROBE, [c[0] for c in digest.CASES],
                                            DIGEST, digest.CONSTANTS)
        self.assertEqual(len(found), 1)
        self.assertRegex(found[0], r"^found only \d+ operations ")


if __name__ == "__main__":
    unittest.main()
