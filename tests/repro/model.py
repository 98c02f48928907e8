"""Plain scalar model of every vexo operation, written independently of the C++.

Floats are Python floats (binary64) holding binary32 values. Each operation is
computed in binary64 and rounded to binary32 at once: for +, -, *, / and sqrt
that double rounding is exact, because 53 >= 2*24 + 2, so every result is the
correctly rounded single-precision one. By default sinf, cosf, tanf and acosf are the
double-precision functions rounded to float, as the probe supplies them;
use_system_libm() switches to the system's single-precision functions through
ctypes, the ones the library calls outside the probe.
"""

import ctypes
import ctypes.util
import math
import struct

NAN = float("nan")
INF = float("inf")


def f32(v):
    """Rounds a binary64 value to the nearest binary32 (ties to even)."""
    if math.isnan(v) or math.isinf(v):
        return v
    try:
        return struct.unpack("<f", struct.pack("<f", v))[0]
    except OverflowError:
        return math.copysign(INF, v)


def bits(v):
    return struct.unpack("<I", struct.pack("<f", v))[0]


def from_bits(u):
    return struct.unpack("<f", struct.pack("<I", u))[0]


def add(a, b):
    return f32(a + b)


def sub(a, b):
    return f32(a - b)


def mul(a, b):
    return f32(a * b)


def div(a, b):
    if b == 0.0:
        if a == 0.0 or math.isnan(a):
            return NAN
        negative = (math.copysign(1.0, a) < 0) != (math.copysign(1.0, b) < 0)
        return -INF if negative else INF
    return f32(a / b)


def sqrt(a):
    if math.isnan(a) or a < 0.0:
        return NAN
    return f32(math.sqrt(a))  # sqrt(-0.0) is -0.0


def _rounded(function):
    def single(a):
        try:
            return f32(function(a))
        except ValueError:  # infinite argument, or acos outside -1..1
            return NAN
    return single


sinf = _rounded(math.sin)
cosf = _rounded(math.cos)
tanf = _rounded(math.tan)
acosf = _rounded(math.acos)


def use_system_libm():
    global sinf, cosf, tanf, acosf
    libm = ctypes.CDLL(ctypes.util.find_library("m"))
    functions = []
    for name in ("sinf", "cosf", "tanf", "acosf"):
        function = getattr(libm, name)
        function.restype = ctypes.c_float
        function.argtypes = [ctypes.c_float]
        functions.append(lambda a, f=function: float(f(a)))
    sinf, cosf, tanf, acosf = functions


THRESHOLD = f32(0.0001)
SLERP_LINEAR = f32(0.9995)
PI = f32(math.pi)
TWO_PI = mul(2.0, PI)
HALF_PI = div(PI, 2.0)
DEG_TO_RAD = div(PI, 180.0)
RAD_TO_DEG = div(180.0, PI)


def radians(deg):
    return mul(deg, DEG_TO_RAD)


# vec3 as a tuple (x, y, z); vec4 as (x, y, z, w); quat as (x, y, z, w);
# mat4 as a list of 16 floats, column-major.

def v3_add(a, b):
    return (add(a[0], b[0]), add(a[1], b[1]), add(a[2], b[2]))


def v3_sub(a, b):
    return (sub(a[0], b[0]), sub(a[1], b[1]), sub(a[2], b[2]))


def v3_div(a, s):
    return (div(a[0], s), div(a[1], s), div(a[2], s))


def v3_dot(a, b):
    return add(add(mul(a[0], b[0]), mul(a[1], b[1])), mul(a[2], b[2]))


def v3_cross(a, b):
    return (sub(mul(a[1], b[2]), mul(a[2], b[1])),
            sub(mul(a[2], b[0]), mul(a[0], b[2])),
            sub(mul(a[0], b[1]), mul(a[1], b[0])))


def v3_length_squared(a):
    return add(add(mul(a[0], a[0]), mul(a[1], a[1])), mul(a[2], a[2]))


def v3_length(a):
    return sqrt(v3_length_squared(a))


def v3_normalized(a):
    n = v3_length(a)
    if n > THRESHOLD:
        return v3_div(a, n)
    return (0.0, 0.0, 0.0)


def v4_perspective_divide(v):
    if abs(v[3]) > THRESHOLD:
        return (div(v[0], v[3]), div(v[1], v[3]), div(v[2], v[3]))
    return (v[0], v[1], v[2])


def m4_zero():
    return [0.0] * 16


def m4_set(m, c, r, value):
    m[c * 4 + r] = value


def m4_identity():
    m = m4_zero()
    for i in range(4):
        m4_set(m, i, i, 1.0)
    return m


def m4_translate(t):
    m = m4_identity()
    m4_set(m, 3, 0, t[0])
    m4_set(m, 3, 1, t[1])
    m4_set(m, 3, 2, t[2])
    return m


def m4_scale(s):
    m = m4_identity()
    m4_set(m, 0, 0, s[0])
    m4_set(m, 1, 1, s[1])
    m4_set(m, 2, 2, s[2])
    return m


def m4_rotate_y(angle):
    m = m4_identity()
    c = cosf(angle)
    s = sinf(angle)
    m4_set(m, 0, 0, c)
    m4_set(m, 2, 0, s)
    m4_set(m, 0, 2, -s)
    m4_set(m, 2, 2, c)
    return m


def m4_perspective(fov, aspect, near, far):
    m = m4_zero()
    t = tanf(div(fov, 2.0))
    m4_set(m, 0, 0, div(1.0, mul(aspect, t)))
    m4_set(m, 1, 1, div(1.0, t))
    m4_set(m, 2, 2, div(-add(far, near), sub(far, near)))
    m4_set(m, 2, 3, -1.0)
    m4_set(m, 3, 2, div(-mul(add(far, far), near), sub(far, near)))
    return m


def m4_look_at(eye, target, up):
    f = v3_normalized(v3_sub(eye, target))
    r = v3_normalized(v3_cross(up, f))
    u = v3_cross(f, r)
    m = m4_zero()
    for c in range(3):
        m4_set(m, c, 0, r[c])
        m4_set(m, c, 1, u[c])
        m4_set(m, c, 2, f[c])
    m4_set(m, 3, 0, -v3_dot(r, eye))
    m4_set(m, 3, 1, -v3_dot(u, eye))
    m4_set(m, 3, 2, -v3_dot(f, eye))
    m4_set(m, 3, 3, 1.0)
    return m


def m4_mul_v4(m, v):
    out = []
    for r in range(4):
        s = add(mul(m[r], v[0]), mul(m[4 + r], v[1]))
        s = add(s, mul(m[8 + r], v[2]))
        s = add(s, mul(m[12 + r], v[3]))
        out.append(s)
    return tuple(out)


def m4_transform_point(m, p):
    return v4_perspective_divide(m4_mul_v4(m, (p[0], p[1], p[2], 1.0)))


def q_length_squared(q):
    return add(add(add(mul(q[0], q[0]), mul(q[1], q[1])), mul(q[2], q[2])),
               mul(q[3], q[3]))


def q_length(q):
    return sqrt(q_length_squared(q))


def q_normalized(q):
    n = q_length(q)
    if n > THRESHOLD:
        k = div(1.0, n)
        return (mul(q[0], k), mul(q[1], k), mul(q[2], k), mul(q[3], k))
    return (0.0, 0.0, 0.0, 1.0)


def q_conjugate(q):
    return (-q[0], -q[1], -q[2], q[3])


def q_mul(a, b):
    x, y, z, w = a
    qx, qy, qz, qw = b
    return (sub(add(add(mul(w, qx), mul(x, qw)), mul(y, qz)), mul(z, qy)),
            add(add(sub(mul(w, qy), mul(x, qz)), mul(y, qw)), mul(z, qx)),
            add(sub(add(mul(w, qz), mul(x, qy)), mul(y, qx)), mul(z, qw)),
            sub(sub(sub(mul(w, qw), mul(x, qx)), mul(y, qy)), mul(z, qz)))


def q_rotate(q, v):
    r = q_mul(q_mul(q, (v[0], v[1], v[2], 0.0)), q_conjugate(q))
    return (r[0], r[1], r[2])


def q_from_axis_angle(axis, angle):
    h = mul(0.5, angle)
    s = sinf(h)
    n = v3_normalized(axis)
    c = cosf(h)
    return (mul(n[0], s), mul(n[1], s), mul(n[2], s), c)


def q_slerp(a, b, t):
    d = add(add(add(mul(a[0], b[0]), mul(a[1], b[1])), mul(a[2], b[2])),
            mul(a[3], b[3]))
    e = b
    if d < 0.0:
        e = (-b[0], -b[1], -b[2], -b[3])
        d = -d
    if d > SLERP_LINEAR:
        return q_normalized(tuple(add(a[i], mul(sub(e[i], a[i]), t))
                                  for i in range(4)))
    theta0 = acosf(d)
    theta = mul(theta0, t)
    s_theta = sinf(theta)
    s_theta0 = sinf(theta0)
    s0 = sub(cosf(theta), div(mul(d, s_theta), s_theta0))
    s1 = div(s_theta, s_theta0)
    return tuple(add(mul(a[i], s0), mul(e[i], s1)) for i in range(4))


# ---------------------------------------------------------------------------
# The digest of probe.cpp, computed from this model. The input generator
# mirrors probe.cpp draw for draw.

RANDOM_CASES = 20000
MASK64 = (1 << 64) - 1

SPECIAL = [
    0x00000000, 0x80000000, 0x00000001, 0x80000001, 0x007FFFFF, 0x807FFFFF,
    0x00800000, 0x80800000, 0x38D1B717, 0xB8D1B717, 0x38D1B718, 0xB8D1B718,
    0x38D1B716, 0xB8D1B716, 0x3F7FDF3B, 0xBF7FDF3B, 0x3F7FDF3C, 0x3F7FDF3A,
    0x3F800000, 0xBF800000, 0x3F000000, 0xBF000000, 0x40000000, 0x7F7FFFFF,
    0xFF7FFFFF, 0x7F800000, 0xFF800000, 0x7FC00000, 0x3FC90FDB, 0x40490FDB,
]
UNIT_PARTS = [
    (1, 0, 0, 0), (0, 0, 0, 1), (0.6, 0.8, 0, 0), (0, 0.6, 0, 0.8),
    (0.5, 0.5, 0.5, 0.5), (-0.5, 0.5, -0.5, 0.5), (0, 0, 0.28, 0.96),
    (0.36, 0.48, 0.8, 0),
]
SLERP_T = [-0.5, -0.25, 0.0, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5]


class Rng:
    def __init__(self, seed):
        self.state = seed

    def next(self):  # splitmix64
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n


def gen_float(rng):
    kind = rng.below(8)
    if kind == 0:
        return from_bits(SPECIAL[rng.below(len(SPECIAL))])
    r = rng.next() >> 32
    if kind == 1:
        return from_bits(r)
    exponent = 119 + rng.below(13)
    return from_bits((r & 0x807FFFFF) | (exponent << 23))


def gen_vec3(rng):
    return (gen_float(rng), gen_float(rng), gen_float(rng))


def gen_vec4(rng):
    return gen_vec3(rng) + (gen_float(rng),)


def gen_mat4(rng):
    return [gen_float(rng) for _ in range(16)]


def gen_near_unit(rng):
    parts = UNIT_PARTS[rng.below(len(UNIT_PARTS))]
    out = []
    for p in parts:
        u = bits(f32(p))
        if u != 0:
            u = u + rng.below(9) - 4
        out.append(from_bits(u))
    return tuple(out)


class Digest:
    def __init__(self):
        self.h = 0xCBF29CE484222325

    def add(self, *values):
        for v in values:
            u = 0x7FC00000 if math.isnan(v) else bits(v)
            for i in range(4):
                self.h ^= (u >> (8 * i)) & 0xFF
                self.h = (self.h * 0x100000001B3) & MASK64


def _lookat_case(r):
    eye = gen_vec3(r)
    target = eye if r.below(4) == 0 else gen_vec3(r)
    return m4_look_at(eye, target, gen_vec3(r))


def _transform_case(r):
    m = gen_mat4(r)
    if r.below(2) == 0:
        m[15] = 1.0
    return m4_transform_point(m, gen_vec3(r))


def _rotate_case(r):
    q = gen_near_unit(r) if r.below(2) == 0 else gen_vec4(r)
    return q_rotate(q, gen_vec3(r))


def _slerp_case(r):
    kind = r.below(4)
    a = gen_vec4(r) if kind == 3 else gen_near_unit(r)
    if kind == 0:
        b = a
    elif kind == 3:
        b = gen_vec4(r)
    else:
        b = gen_near_unit(r)
    t = SLERP_T[r.below(9)] if r.below(2) == 0 else gen_float(r)
    return q_slerp(a, b, t)


def _batch_case(r):
    m = gen_mat4(r)
    points = [gen_vec3(r) for _ in range(21)]
    points += [gen_vec3(r) for _ in range(5)]
    return [c for p in points for c in m4_transform_point(m, p)]


def _two(gen, op):
    def case(r):
        a = gen(r)
        return op(a, gen(r))
    return case


def _translate_case(r):
    t = gen_vec3(r)
    return m4_translate(t) + m4_translate(t)


def _scale_case(r):
    s = gen_vec3(r)
    return m4_scale(s) + m4_scale(s)


def _tuple(v):
    return v if isinstance(v, (tuple, list)) else (v,)


CASES = [
    (1, "radians", lambda r: radians(gen_float(r))),
    (2, "vec3+", _two(gen_vec3, v3_add)),
    (3, "vec3-", _two(gen_vec3, v3_sub)),
    (4, "vec3/", lambda r: (lambda a: v3_div(a, gen_float(r)))(gen_vec3(r))),
    (5, "dot", _two(gen_vec3, v3_dot)),
    (6, "cross", _two(gen_vec3, v3_cross)),
    (7, "vec3.lengthSquared", lambda r: v3_length_squared(gen_vec3(r))),
    (8, "vec3.length", lambda r: v3_length(gen_vec3(r))),
    (9, "vec3.normalized", lambda r: v3_normalized(gen_vec3(r))),
    (10, "perspectiveDivide", lambda r: v4_perspective_divide(gen_vec4(r))),
    (11, "translate", _translate_case),
    (12, "scale", _scale_case),
    (13, "rotateY", lambda r: m4_rotate_y(gen_float(r))),
    (14, "perspective", lambda r: m4_perspective(*gen_vec4(r))),
    (15, "lookAt", _lookat_case),
    (16, "mat4*vec4", lambda r: (lambda m: m4_mul_v4(m, gen_vec4(r)))(gen_mat4(r))),
    (17, "transformPoint", _transform_case),
    (18, "fromAxisAngle", lambda r: (lambda a: q_from_axis_angle(a, gen_float(r)))(gen_vec3(r))),
    (19, "quat.lengthSquared", lambda r: q_length_squared(gen_vec4(r))),
    (20, "quat.length", lambda r: q_length(gen_vec4(r))),
    (21, "quat.normalized", lambda r: q_normalized(gen_vec4(r))),
    (22, "conjugate", lambda r: q_conjugate(gen_vec4(r))),
    (23, "quat*quat", _two(gen_vec4, q_mul)),
    (24, "rotate", _rotate_case),
    (25, "slerp", _slerp_case),
    (26, "transformPoints", _batch_case),
]


def digest_lines():
    d = Digest()
    d.add(PI, TWO_PI, HALF_PI, DEG_TO_RAD, RAD_TO_DEG, THRESHOLD)
    d.add(*m4_identity())
    d.add(*m4_zero())
    d.add(0.0, 0.0, 0.0, 1.0)
    lines = ["%-18s %016x" % ("constants", d.h)]
    for number, name, case in CASES:
        rng = Rng(number)
        d = Digest()
        for _ in range(RANDOM_CASES):
            d.add(*_tuple(case(rng)))
        lines.append("%-18s %016x" % (name, d.h))
    return lines


if __name__ == "__main__":
    import sys
    if sys.argv[1:] == ["--system-libm"]:
        use_system_libm()
    elif sys.argv[1:]:
        sys.exit("usage: model.py [--system-libm]")
    print("\n".join(digest_lines()))
