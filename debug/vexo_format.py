"""How vexo's types read in a debugger: the text both debugger adapters show.

vexo_gdb.py (GDB) and vexo_lldb.py (LLDB) read a value's fields into plain
Python floats and pass them here, so the two debuggers print the same text.
Each float is written with the fewest significant digits that give back the
same single-precision value, as the library's operator<< reads for the usual
values: 0.1f prints as 0.1, not 0.100000001.
"""

import math
import struct


def real(x):
    """The shortest text that reads back as the same float."""
    if math.isnan(x):
        return "nan"
    if math.isinf(x):
        return "inf" if x > 0 else "-inf"
    if x == 0.0:
        return "-0" if math.copysign(1.0, x) < 0 else "0"
    bits = struct.pack("<f", x)
    for digits in range(1, 10):
        text = "%.*g" % (digits, x)
        if struct.pack("<f", float(text)) == bits:
            return text
    return "%.9g" % x


def vector(values):
    return "(" + ", ".join(real(v) for v in values) + ")"


def matrix(columns, rows):
    """A column-major matrix row by row, as on paper: [a, b; c, d]."""
    return "[" + "; ".join(", ".join(real(columns[c][r]) for c in range(len(columns)))
                           for r in range(rows)) + "]"


def rotation(x, y, z, w):
    """A quaternion's rotation by the library's quat::angle and quat::axis."""
    length = math.sqrt(x * x + y * y + z * z)
    angle = 2.0 * math.atan2(length, abs(w))
    if not length > 0.0:
        text = "no turn"
    else:
        sign = -1.0 if w < 0.0 else 1.0
        axis = [sign * c / length for c in (x, y, z)]
        text = "%s deg about %s" % (_short(math.degrees(angle)), vector(
            [_short_float(c) for c in axis]))
    norm = math.sqrt(length * length + w * w)
    if abs(norm - 1.0) > 1e-3:
        text += ", |q| = " + _short(norm)
    return text


def _short(x):
    return "%.6g" % x


def _short_float(x):
    return float("%.4g" % x)


def vec(kind, f):
    """f(name) reads a float field."""
    names = {"vec2": "xy", "vec3": "xyz", "vec4": "xyzw", "paddedVec3": "xyz"}[kind]
    return vector([f(n) for n in names])


def quat(f):
    x, y, z, w = (f(n) for n in "xyzw")
    return "%s: %s" % (vector([x, y, z, w]), rotation(x, y, z, w))


def mat(kind, element):
    """element(i) reads m[i]."""
    size, stride = {"mat3": (3, 3), "mat4": (4, 4), "paddedMat3": (3, 4)}[kind]
    return matrix([[element(c * stride + r) for r in range(size)] for c in range(size)],
                  size)


def is_empty_box(lo, hi):
    return any(a > b for a, b in zip(lo, hi))


def summary(kind, field):
    """The one-line text of a vexo value of type vexo::<kind>.

    field(path) reads the float at a dotted field path ("origin.x", "m.5"
    for element 5 of the array m), or a bool for "isTrs".
    """
    if kind in ("vec2", "vec3", "vec4", "paddedVec3"):
        return vec(kind, field)
    if kind == "quat":
        return quat(field)
    if kind in ("mat3", "mat4", "paddedMat3"):
        return mat(kind, lambda i: field("m.%d" % i))
    three = lambda prefix: [field(prefix + "." + n) for n in "xyz"]
    if kind == "ray":
        return "origin %s direction %s" % (vector(three("origin")), vector(three("direction")))
    if kind == "plane":
        return "normal %s offset %s" % (vector(three("normal")), real(field("offset")))
    if kind == "sphere":
        radius = field("radius")
        text = "centre %s radius %s" % (vector(three("centre")), real(radius))
        return text + " (empty)" if radius < 0.0 else text
    if kind == "aabb":
        lo, hi = three("min"), three("max")
        text = "min %s max %s" % (vector(lo), vector(hi))
        return text + " (empty)" if is_empty_box(lo, hi) else text
    if kind == "triangleHit":
        t = field("t")
        if t < 0.0:
            return "no hit"
        return "t %s barycentric %s" % (real(t), vector(three("barycentric")))
    if kind == "axisAngle":
        return "%s deg about %s" % (_short(math.degrees(field("angle"))),
                                    vector(three("axis")))
    if kind == "trs":
        r = [field("rotation." + n) for n in "xyzw"]
        text = "translation %s rotation %s scale %s" % (
            vector(three("translation")), rotation(*r), vector(three("scale")))
        return text if field("isTrs") else text + " (not a TRS: shear or projection)"
    if kind == "frustum":
        return "6 planes, normals inward"
    if kind == "floatEnvironment":
        parts = ["round to nearest" if field("roundsToNearest") else "directed rounding"]
        if field("flushesToZero"):
            parts.append("flush-to-zero")
        if field("denormalsAreZero"):
            parts.append("denormals-are-zero")
        return ", ".join(parts)
    raise KeyError(kind)


# Every type a debugger shows, by its name in namespace vexo.
KINDS = ["vec2", "vec3", "vec4", "quat", "mat3", "mat4", "paddedVec3", "paddedMat3",
         "ray", "plane", "sphere", "aabb", "frustum", "triangleHit", "axisAngle", "trs",
         "floatEnvironment"]

# The frustum's planes, in their order, shown as its children.
FRUSTUM_PLANES = ["left", "right", "bottom", "top", "near", "far"]
