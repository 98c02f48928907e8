"""Plain scalar model of every vexo operation, written independently of the C++.

Floats are Python floats (binary64) holding binary32 values. Each operation is
computed in binary64 and rounded to binary32 at once: for +, -, *, / and sqrt
that double rounding is exact, because 53 >= 2*24 + 2, so every result is the
correctly rounded single-precision one. sinf, cosf, tanf and acosf come from
the system math library through ctypes, the same functions the library calls.
"""

import ctypes
import ctypes.util
import math
import struct

_libm = ctypes.CDLL(ctypes.util.find_library("m"))
for _name in ("sinf", "cosf", "tanf", "acosf"):
    getattr(_libm, _name).restype = ctypes.c_float
    getattr(_libm, _name).argtypes = [ctypes.c_float]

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


def sinf(a):
    return float(_libm.sinf(a))


def cosf(a):
    return float(_libm.cosf(a))


def tanf(a):
    return float(_libm.tanf(a))


def acosf(a):
    return float(_libm.acosf(a))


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
