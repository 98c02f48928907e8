"""Compile time of a trivial file that includes vexo, beside the same file
with GLM's usual headers (glm.hpp, gtc/matrix_transform.hpp,
gtc/quaternion.hpp), for each compiler and flag set: the median wall time of
several runs, since a shared machine is noisy.

  python3 bench/compile_time.py [runs]      (Debian: libglm-dev)
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

SOURCES = {
    "vexo": '#include "math3d.hpp"\n'
            "vexo::vec3 f(const vexo::vec3& a, const vexo::vec3& b) { return a.cross(b); }\n",
    "glm": "#include <glm/glm.hpp>\n#include <glm/gtc/matrix_transform.hpp>\n"
           "#include <glm/gtc/quaternion.hpp>\n"
           "glm::vec3 f(const glm::vec3& a, const glm::vec3& b) { return glm::cross(a, b); }\n",
}
FLAGS = ["-O0", "-O2", "-O2 -march=native", "-O3 -mavx2 -mfma"]


def seconds(command):
    start = time.monotonic()
    subprocess.run(command, check=True)
    return time.monotonic() - start


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    include = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "include")
    with tempfile.TemporaryDirectory() as work:
        files = {}
        for name, text in SOURCES.items():
            files[name] = os.path.join(work, name + ".cpp")
            with open(files[name], "w") as f:
                f.write(text)
        print("median of %d runs, seconds     vexo     GLM" % runs)
        for compiler in ("g++", "clang++"):
            for flags in FLAGS:
                medians = []
                for name in ("vexo", "glm"):
                    command = [compiler, "-std=c++17"] + flags.split() + [
                        "-I" + include, "-c", files[name], "-o", os.devnull]
                    medians.append(statistics.median(seconds(command) for _ in range(runs)))
                print("%-8s %-20s %7.3f %7.3f" % (compiler, flags, medians[0], medians[1]))


if __name__ == "__main__":
    main()
