"""tools/amalgamate.py --check against copies of the tree with one change
each: it must pass the tree as it is, and name what each change breaks."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def swap_sections(text, first, second):
    """text with the banner sections `first` and `second` (adjacent, in that
    order) swapped."""
    a = text.index("// ------------------------------ " + first + "\n")
    b = text.index("// ------------------------------ " + second + "\n")
    end = text.index("\n}  // namespace sse2")
    return text[:a] + text[b:end] + "\n" + text[a:b].rstrip("\n") + text[end:]


# name, the part changed (None: a new file), how, the message expected.
CASES = [
    ("the tree as it is", "vec3.hpp", lambda t: t, None),
    ("a part edited, the header not regenerated", "mat4_inverse.hpp",
     lambda t: t + "// one more line\n",
     "include/math3d.hpp differs from what parts/ gives"),
    ("a kernel part's operations out of order", "sse2/quat_conversion.hpp",
     lambda t: swap_sections(t, "fromMat4", "fromTo"),
     "operation 'fromMat4' is not in quat_conversion.hpp after the previous operation"),
    ("a kernel operation its formula part lacks", "sse2/vec3_length.hpp",
     lambda t: t.replace("// ------------------------------ normalized",
                         "// ------------------------------ renamed"),
     "operation 'renamed' is not in vec3_length.hpp at all"),
    ("a part in no header", "sse2/extra.hpp", lambda t: "// nothing\n",
     "parts/sse2/extra.hpp is in no header"),
    ("a stray file among the parts", "target.hpp.orig", lambda t: "// nothing\n",
     "parts/target.hpp.orig is in no header"),
]


class Amalgamate(unittest.TestCase):
    def test_changes(self):
        for name, part, change, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                for d in ("parts", "tools", "include"):
                    shutil.copytree(os.path.join(ROOT, d), os.path.join(root, d))
                path = os.path.join(root, "parts", part)
                text = open(path).read() if os.path.exists(path) else ""
                with open(path, "w") as f:
                    f.write(change(text))
                result = subprocess.run(
                    [sys.executable, os.path.join(root, "tools", "amalgamate.py"), "--check"],
                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True)
                if expected is None:
                    self.assertEqual(result.returncode, 0, result.stdout)
                else:
                    self.assertNotEqual(result.returncode, 0, result.stdout)
                    self.assertIn(expected, result.stdout)


if __name__ == "__main__":
    unittest.main()
