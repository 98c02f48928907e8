"""Checks that the debugger views cover every public type of the header.

Every struct declared directly in namespace vexo (not in detail) must be a
kind of debug/vexo_format.py, which the GDB and LLDB adapters both read, and
must have a Type entry in debug/vexo.natvis, which must be well-formed.
    views_cover.py <source dir>
"""

import os
import re
import sys
import xml.etree.ElementTree as ElementTree

source = sys.argv[1]
sys.path.insert(0, os.path.join(source, "debug"))
import vexo_format  # noqa: E402

public = []
depth = []
with open(os.path.join(source, "include", "math3d.hpp")) as header:
    for line in header:
        opened = re.match(r"namespace (\w+) \{", line)
        if opened:
            depth.append(opened.group(1))
            continue
        if re.match(r"\}  // namespace \w+", line):
            depth.pop()
            continue
        declared = re.match(r"struct (\w+) \{", line)
        if declared and depth == ["vexo"]:
            public.append(declared.group(1))

natvis = ElementTree.parse(os.path.join(source, "debug", "vexo.natvis")).getroot()
space = "{http://schemas.microsoft.com/vstudio/debugger/natvis/2010}"
shown = {t.get("Name") for t in natvis.iter(space + "Type")}

failures = []
for name in sorted(set(public)):
    if name not in vexo_format.KINDS:
        failures.append("vexo::%s has no view in debug/vexo_format.py (KINDS)" % name)
    if "vexo::" + name not in shown:
        failures.append("vexo::%s has no Type in debug/vexo.natvis" % name)
for kind in vexo_format.KINDS:
    if kind not in public:
        failures.append("debug/vexo_format.py shows vexo::%s, which the header lacks" % kind)
for failure in failures:
    print(failure)
print("%d public types, %d natvis entries" % (len(set(public)), len(shown)))
sys.exit(1 if failures else 0)
