"""GDB pretty-printers for vexo's types.

Load them with one line, in a session or in ~/.gdbinit:
    source <prefix>/share/vexo/debug/vexo_gdb.py
(from a source tree: source debug/vexo_gdb.py). A mat4 then prints row by
row as on paper, `[1, 0, 0, 5; 0, 1, 0, 6; 0, 0, 1, 7; 0, 0, 0, 1]`; its
column-major storage is still its child m (print m.m, or print/r m for the
raw struct).
"""

import os
import sys

import gdb

sys.path.insert(0, os.path.dirname(os.path.abspath(os.path.expanduser(__file__))))
import vexo_format  # noqa: E402  (found beside this file)


def _reader(value):
    def field(path):
        v = value
        for part in path.split("."):
            v = v[int(part)] if part.isdigit() else v[part]
        if v.type.strip_typedefs().code == gdb.TYPE_CODE_BOOL:
            return bool(v)
        return float(v)
    return field


class _Printer:
    def __init__(self, kind, value):
        self.kind, self.value = kind, value

    def to_string(self):
        return vexo_format.summary(self.kind, _reader(self.value))

    def children(self):
        if self.kind in ("mat3", "mat4", "paddedMat3"):
            yield "m", self.value["m"]
        elif self.kind == "frustum":
            for i, name in enumerate(vexo_format.FRUSTUM_PLANES):
                yield name, self.value["planes"][i]


def vexo_lookup(value):
    tag = value.type.strip_typedefs().unqualified().tag
    if tag and tag.startswith("vexo::"):
        kind = tag[len("vexo::"):]
        if kind in vexo_format.KINDS:
            return _Printer(kind, value)
    return None


# Registered for every program of the session: vexo is header-only, so its
# types live in whichever executable or library includes it. Sourcing the
# file again replaces the printer rather than adding a second.
gdb.pretty_printers[:] = [p for p in gdb.pretty_printers
                          if getattr(p, "__name__", "") != "vexo_lookup"]
gdb.pretty_printers.append(vexo_lookup)
