"""guard_covered.py against copies of the header and of guard_test.cpp with
one change each: it must name what the change leaves uncovered, and nothing
else."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import guard_covered  # noqa: E402


def _read(*parts):
    with open(os.path.join(HERE, *parts)) as f:
        return f.read()


HEADER = _read("..", "include", "math3d.hpp")
GUARD = _read("guard_test.cpp")

VEC2 = "struct vec2 {\n"
VEC3 = "struct vec3 {\n"
END = "}  // namespace vexo"
SLERP = 'call("quat.slerp",'
FROM_TO = 'call("quat.fromTo",'

# name, the file changed, text found in it, what replaces that text, the
# problems expected.
CASES = [
    ("the files as they are", "header", VEC3, VEC3, []),
    ("a new operation", "header", VEC3,
     VEC3 + "  constexpr float fake() const noexcept { return x; }\n",
     ["vec3.fake has 1 overload in the header and 0 calls in guard_test.cpp"]),
    ("a new overload of an operation", "header", END,
     "inline float distance(const vec4& a, const vec4& b) noexcept {\n"
     "  return (a - b).dot(a - b);\n}\n" + END,
     ["distance has 3 overloads in the header and 2 calls in guard_test.cpp"]),
    ("an operation's call left out", "guard", SLERP, 'callLater("quat.slerp",',
     ["quat.slerp has 2 overloads in the header and 1 call in guard_test.cpp"]),
    ("a call of one overload twice", "guard", FROM_TO, SLERP,
     ["quat.fromTo has 1 overload in the header and 0 calls in guard_test.cpp",
      "quat.slerp has 2 overloads in the header and 3 calls in guard_test.cpp"]),
    ("a call in a comment", "guard", SLERP, '// call("quat.slerp", ...)\n  ' +
     'callLater("quat.slerp",',
     ["quat.slerp has 2 overloads in the header and 1 call in guard_test.cpp"]),
    ("a call naming no operation", "guard", SLERP, 'call("quat.fake", [] { return 0; });\n  ' +
     SLERP, ["quat.fake in guard_test.cpp is no operation of the header"]),
]


class GuardCovered(unittest.TestCase):
    def test_changes(self):
        for name, where, find, replace, expected in CASES:
            with self.subTest(name):
                texts = {"header": HEADER, "guard": GUARD}
                self.assertIn(find, texts[where], "the text to change is gone")
                texts[where] = texts[where].replace(find, replace, 1)
                found = guard_covered.problems(texts["header"], texts["guard"])
                self.assertEqual(sorted(found), sorted(expected))

    def test_a_broken_parse_fails(self):
        # The header up to its first struct, vec2.
        cut = HEADER[:HEADER.index(VEC2)] + END + "\n#endif\n"
        found = guard_covered.problems(cut, GUARD)
        self.assertEqual(len(found), 1)
        self.assertRegex(found[0], r"^found only \d+ operations ")


if __name__ == "__main__":
    unittest.main()
