"""LLDB data formatters for vexo's types.

Load them with one line, in a session or in ~/.lldbinit:
    command script import <prefix>/share/vexo/debug/vexo_lldb.py
(from a source tree: command script import debug/vexo_lldb.py). A mat4
then shows row by row as on paper, `[1, 0, 0, 5; 0, 1, 0, 6; 0, 0, 1, 7;
0, 0, 0, 1]`, its column-major storage still its child m.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexo_format  # noqa: E402  (found beside this file)


def _reader(value):
    def field(path):
        v = value
        for part in path.split("."):
            v = v.GetChildAtIndex(int(part)) if part.isdigit() else v.GetChildMemberWithName(part)
        type_name = v.GetType().GetCanonicalType().GetName()
        if type_name == "bool":
            return v.GetValueAsUnsigned() != 0
        return float(v.GetValue())
    return field


def summary(value, internal_dict):
    name = value.GetType().GetCanonicalType().GetUnqualifiedType().GetName()
    return vexo_format.summary(name[len("vexo::"):], _reader(value.GetNonSyntheticValue()))


class FrustumPlanes:
    """A frustum's six planes as its children, by name (left ... far)."""

    def __init__(self, value, internal_dict):
        self.value = value

    def num_children(self):
        return len(vexo_format.FRUSTUM_PLANES)

    def get_child_index(self, name):
        names = vexo_format.FRUSTUM_PLANES
        return names.index(name) if name in names else -1

    def get_child_at_index(self, index):
        plane = self.value.GetChildMemberWithName("planes").GetChildAtIndex(index)
        return self.value.CreateValueFromAddress(
            vexo_format.FRUSTUM_PLANES[index], plane.GetLoadAddress(), plane.GetType())


def __lldb_init_module(debugger, internal_dict):
    for kind in vexo_format.KINDS:
        expand = "--expand " if kind == "frustum" else ""
        debugger.HandleCommand(
            "type summary add %s--python-function vexo_lldb.summary --category vexo vexo::%s"
            % (expand, kind))
    debugger.HandleCommand(
        "type synthetic add --python-class vexo_lldb.FrustumPlanes --category vexo vexo::frustum")
    debugger.HandleCommand("type category enable vexo")
