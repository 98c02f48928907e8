"""Plain scalar model of every vexo operation, written from the formulas the
header documents, in the header's order, independently of its code.

Floats are Python floats (binary64) holding binary32 values. Each operation is
computed in binary64 and rounded to binary32 at once: for +, -, *, / and sqrt
that double rounding is exact, because 53 >= 2*24 + 2, so every result is the
correctly rounded single-precision one. By default sinf, cosf, tanf, acosf,
atan2f, logf and expf are the double-precision functions rounded to float, as
the probe supplies them; use_system_libm() switches to the system's
single-precision functions through ctypes, the ones the library calls outside
the probe.

vec3 is a tuple (x, y, z); vec4 and quat are (x, y, z, w); mat4 is a list of
16 floats, column-major, element (c, r) at index c*4 + r.
"""

import ctypes
import ctypes.util
import math
import struct

NAN = float("nan")
INF = float("inf")

_pack_f32 = struct.Struct("<f").pack
_unpack_f32 = struct.Struct("<f").unpack
_copysign = math.copysign
_isnan = math.isnan


def f32(v):
    """Rounds a binary64 value to the nearest binary32 (ties to even)."""
    try:
        return _unpack_f32(_pack_f32(v))[0]
    except OverflowError:  # finite, but rounds beyond the largest float
        return _copysign(INF, v)


def add(a, b):
    return f32(a + b)


def sub(a, b):
    return f32(a - b)


def mul(a, b):
    return f32(a * b)


def div(a, b):
    if b == 0.0:
        if a == 0.0 or _isnan(a):
            return NAN
        negative = (_copysign(1.0, a) < 0) != (_copysign(1.0, b) < 0)
        return -INF if negative else INF
    return f32(a / b)


def sqrt(a):
    if _isnan(a) or a < 0.0:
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


def atan2f(y, x):
    return f32(math.atan2(y, x))


def logf(a):
    if _isnan(a) or a < 0.0:
        return NAN
    if a == 0.0:
        return -INF
    return f32(math.log(a))  # log(inf) is inf


def expf(a):
    try:
        return f32(math.exp(a))  # exp(-inf) is 0, exp(nan) nan
    except OverflowError:  # beyond the double range: inf as a float too
        return INF


libm_misses = 0


def use_libm_table(table, missing):
    """sinf, cosf, tanf, acosf, atan2f, logf and expf from `table`,
    {(name, argument bits): result}: another target's library, which answers
    for itself (digest.py --libm). atan2f's two arguments are one 64-bit
    key, y's bits above x's. An argument not in the table is added to the
    set `missing` and answered, for the time being, as by default;
    libm_misses counts those answers."""
    global sinf, cosf, tanf, acosf, atan2f, logf, expf
    unpack_u32 = struct.Struct("<I").unpack

    def bits(a):
        return unpack_u32(_pack_f32(a))[0]

    def lookup(key, fallback, *args):
        global libm_misses
        result = table.get(key)
        if result is None:
            missing.add(key)
            libm_misses += 1
            return fallback(*args)
        return result

    def function(name, fallback):
        return lambda a: lookup((name, bits(a)), fallback, a)

    sinf, cosf, tanf, acosf, logf, expf = (
        function(n, f) for n, f in (("sinf", sinf), ("cosf", cosf), ("tanf", tanf),
                                    ("acosf", acosf), ("logf", logf), ("expf", expf)))
    fallback_atan2f = atan2f
    atan2f = lambda y, x: lookup(("atan2f", (bits(y) << 32) | bits(x)),  # noqa: E731
                                 fallback_atan2f, y, x)


def use_system_libm():
    global sinf, cosf, tanf, acosf, atan2f, logf, expf
    libm = ctypes.CDLL(ctypes.util.find_library("m"))
    functions = []
    for name in ("sinf", "cosf", "tanf", "acosf", "logf", "expf"):
        function = getattr(libm, name)
        function.restype = ctypes.c_float
        function.argtypes = [ctypes.c_float]
        functions.append(lambda a, f=function: float(f(a)))
    sinf, cosf, tanf, acosf, logf, expf = functions
    system_atan2f = libm.atan2f
    system_atan2f.restype = ctypes.c_float
    system_atan2f.argtypes = [ctypes.c_float, ctypes.c_float]
    atan2f = lambda y, x: float(system_atan2f(y, x))  # noqa: E731


# ---------------------------------------------------------------------------
# Constants, each its formula evaluated in single precision.

PI = f32(math.pi)
TWO_PI = mul(2.0, PI)
HALF_PI = div(PI, 2.0)
DEG_TO_RAD = div(PI, 180.0)
RAD_TO_DEG = div(180.0, PI)
DEGENERACY_THRESHOLD = f32(0.0001)
SLERP_LINEAR_THRESHOLD = f32(0.9995)
NO_HIT = -1.0


def radians(degrees):
    return mul(degrees, DEG_TO_RAD)


def degrees(radians):
    return mul(radians, RAD_TO_DEG)


# ---------------------------------------------------------------------------
# Products and sums of products for the caller's own formulas

def product(a, b):
    return mul(a, b)


def sum_of_products(*factors):
    """a0*b0 + a1*b1 + ..., from the left, each product rounded."""
    total = mul(factors[0], factors[1])
    for i in range(2, len(factors), 2):
        total = add(total, mul(factors[i], factors[i + 1]))
    return total


# ---------------------------------------------------------------------------
# vec2: vec3's formulas without the z terms

def vec2_add(a, b):
    return (add(a[0], b[0]), add(a[1], b[1]))


def vec2_sub(a, b):
    return (sub(a[0], b[0]), sub(a[1], b[1]))


def vec2_neg(a):
    return (-a[0], -a[1])


def vec2_times(v, s):
    return (mul(v[0], s), mul(v[1], s))


def vec2_scaled_by(s, v):
    """s * v, the scalar on the left."""
    return (mul(s, v[0]), mul(s, v[1]))


def vec2_div(v, s):
    """Two true divisions, no reciprocal."""
    return (div(v[0], s), div(v[1], s))


def vec2_mul(a, b):
    return (mul(a[0], b[0]), mul(a[1], b[1]))


def vec2_div_vec2(a, b):
    return (div(a[0], b[0]), div(a[1], b[1]))


def vec2_splat(s):
    return (s, s)


def vec2_dot(a, b):
    return add(mul(a[0], b[0]), mul(a[1], b[1]))


def vec2_cross(a, b):
    """x*b.y - y*b.x: the z of the cross product of (x, y, 0) and (b.x, b.y, 0)."""
    return sub(mul(a[0], b[1]), mul(a[1], b[0]))


def vec2_perpendicular(v):
    return (-v[1], v[0])


def vec2_length_squared(v):
    return vec2_dot(v, v)


def vec2_length(v):
    return sqrt(vec2_length_squared(v))


def vec2_normalized(v):
    n = vec2_length(v)
    if n > DEGENERACY_THRESHOLD:  # False for NaN
        return vec2_div(v, n)
    return (0.0, 0.0)


def vec2_eq(a, b):
    return a[0] == b[0] and a[1] == b[1]


def vec2_ne(a, b):
    return not vec2_eq(a, b)


def vec2_min(a, b):
    return tuple(b[i] if b[i] < a[i] else a[i] for i in range(2))


def vec2_max(a, b):
    return tuple(b[i] if a[i] < b[i] else a[i] for i in range(2))


def vec2_abs(v):
    return (_copysign(v[0], 1.0), _copysign(v[1], 1.0))


def vec2_clamp(v, lo, hi):
    return vec2_min(vec2_max(v, lo), hi)


def vec2_lerp(a, b, t):
    return (add(a[0], mul(sub(b[0], a[0]), t)), add(a[1], mul(sub(b[1], a[1]), t)))


def vec2_distance(a, b):
    dx, dy = sub(a[0], b[0]), sub(a[1], b[1])
    return sqrt(add(mul(dx, dx), mul(dy, dy)))


def clamp_float(v, lo, hi):
    """lo where v < lo, else v; then hi where hi is less than that, else it."""
    low = lo if v < lo else v
    return hi if hi < low else low


# ---------------------------------------------------------------------------
# vec3

def vec3_add(a, b):
    return (add(a[0], b[0]), add(a[1], b[1]), add(a[2], b[2]))


def vec3_sub(a, b):
    return (sub(a[0], b[0]), sub(a[1], b[1]), sub(a[2], b[2]))


def vec3_div(a, s):
    return (div(a[0], s), div(a[1], s), div(a[2], s))


def vec3_dot(a, b):
    return add(add(mul(a[0], b[0]), mul(a[1], b[1])), mul(a[2], b[2]))


def vec3_cross(a, b):
    return (sub(mul(a[1], b[2]), mul(a[2], b[1])),
            sub(mul(a[2], b[0]), mul(a[0], b[2])),
            sub(mul(a[0], b[1]), mul(a[1], b[0])))


def vec3_length_squared(a):
    return vec3_dot(a, a)


def vec3_length(a):
    return sqrt(vec3_length_squared(a))


def vec3_normalized(a):
    n = vec3_length(a)
    if n > DEGENERACY_THRESHOLD:  # False for NaN
        return vec3_div(a, n)
    return (0.0, 0.0, 0.0)


def vec3_neg(a):
    return (-a[0], -a[1], -a[2])


def vec3_times(v, s):
    return (mul(v[0], s), mul(v[1], s), mul(v[2], s))


def vec3_scaled_by(s, v):
    """s * v, the scalar on the left."""
    return (mul(s, v[0]), mul(s, v[1]), mul(s, v[2]))


def vec3_splat(s):
    return (s, s, s)


def vec3_mul(a, b):
    """Component by component, each product rounded on its own."""
    return (mul(a[0], b[0]), mul(a[1], b[1]), mul(a[2], b[2]))


def vec3_div_vec3(a, b):
    """Three true divisions."""
    return (div(a[0], b[0]), div(a[1], b[1]), div(a[2], b[2]))


def vec3_eq(a, b):
    return a[0] == b[0] and a[1] == b[1] and a[2] == b[2]


def vec3_ne(a, b):
    return a[0] != b[0] or a[1] != b[1] or a[2] != b[2]


def component(v, i):
    """v's component i; outside the range, the last one."""
    return v[i] if 0 <= i < len(v) else v[len(v) - 1]


def vec3_xy(v):
    return (v[0], v[1])


def vec3_min(a, b):
    return tuple(b[i] if b[i] < a[i] else a[i] for i in range(3))


def vec3_max(a, b):
    return tuple(b[i] if a[i] < b[i] else a[i] for i in range(3))


def vec3_abs(v):
    """Each sign bit cleared, NaN included."""
    return tuple(_copysign(c, 1.0) for c in v)


def vec3_clamp(v, lo, hi):
    """min(max(v, lo), hi), by vec3_max and vec3_min."""
    return vec3_min(vec3_max(v, lo), hi)


def vec3_lerp(a, b, t):
    return tuple(add(a[i], mul(sub(b[i], a[i]), t)) for i in range(3))


def vec3_distance(a, b):
    dx, dy, dz = sub(a[0], b[0]), sub(a[1], b[1]), sub(a[2], b[2])
    return sqrt(add(add(mul(dx, dx), mul(dy, dy)), mul(dz, dz)))


# ---------------------------------------------------------------------------
# vec4

def vec4_perspective_divide(v):
    if abs(v[3]) > DEGENERACY_THRESHOLD:
        return (div(v[0], v[3]), div(v[1], v[3]), div(v[2], v[3]))
    return (v[0], v[1], v[2])


def vec4_add(a, b):
    return tuple(add(a[i], b[i]) for i in range(4))


def vec4_sub(a, b):
    return tuple(sub(a[i], b[i]) for i in range(4))


def vec4_neg(a):
    return tuple(-c for c in a)


def vec4_times(v, s):
    return tuple(mul(c, s) for c in v)


def vec4_scaled_by(s, v):
    return tuple(mul(s, c) for c in v)


def vec4_dot(a, b):
    return add(add(add(mul(a[0], b[0]), mul(a[1], b[1])), mul(a[2], b[2])),
               mul(a[3], b[3]))


def vec4_div(v, s):
    """Four true divisions, no reciprocal."""
    return tuple(div(c, s) for c in v)


def vec4_length_squared(v):
    return vec4_dot(v, v)


def vec4_length(v):
    return sqrt(vec4_length_squared(v))


def vec4_normalized(v):
    n = vec4_length(v)
    if n > DEGENERACY_THRESHOLD:  # False for NaN
        return vec4_div(v, n)
    return (0.0, 0.0, 0.0, 0.0)


def vec4_eq(a, b):
    return all(a[i] == b[i] for i in range(4))


def vec4_ne(a, b):
    return any(a[i] != b[i] for i in range(4))


def vec4_xyz(v):
    return (v[0], v[1], v[2])


def vec4_splat(s):
    return (s, s, s, s)


def vec4_xy(v):
    return (v[0], v[1])


# ---------------------------------------------------------------------------
# mat4

def mat4_zero():
    return [0.0] * 16


def _set(m, c, r, value):
    m[c * 4 + r] = value


def mat4_identity():
    m = mat4_zero()
    for i in range(4):
        _set(m, i, i, 1.0)
    return m


def mat4_translate(t):
    m = mat4_identity()
    for r in range(3):
        _set(m, 3, r, t[r])
    return m


def mat4_scale(s):
    m = mat4_identity()
    for i in range(3):
        _set(m, i, i, s[i])
    return m


def mat4_rotate_y(angle):
    c = cosf(angle)
    s = sinf(angle)
    m = mat4_identity()
    _set(m, 0, 0, c)
    _set(m, 2, 0, s)
    _set(m, 0, 2, -s)
    _set(m, 2, 2, c)
    return m


def mat4_rotate_x(angle):
    c = cosf(angle)
    s = sinf(angle)
    m = mat4_identity()
    _set(m, 1, 1, c)
    _set(m, 1, 2, s)
    _set(m, 2, 1, -s)
    _set(m, 2, 2, c)
    return m


def mat4_rotate_z(angle):
    c = cosf(angle)
    s = sinf(angle)
    m = mat4_identity()
    _set(m, 0, 0, c)
    _set(m, 0, 1, s)
    _set(m, 1, 0, -s)
    _set(m, 1, 1, c)
    return m


def mat4_rotate(axis, angle):
    if not vec3_length(axis) > DEGENERACY_THRESHOLD:
        return mat4_identity()
    n = vec3_normalized(axis)
    c = cosf(angle)
    s = sinf(angle)
    t = sub(1.0, c)
    m = mat4_identity()
    for i in range(3):
        nn = mul(n[i], n[i])
        _set(m, i, i, add(nn, mul(c, sub(1.0, nn))))
    # (i, j, k): the pair i < j and the third axis; element (j, i) adds s*n[k]
    # when (i, j, k) is a cyclic order of (0, 1, 2), else subtracts it.
    for i, j, k in ((0, 1, 2), (0, 2, 1), (1, 2, 0)):
        tnn = mul(mul(t, n[i]), n[j])
        sn = mul(s, n[k])
        cyclic = (i, j, k) in ((0, 1, 2), (1, 2, 0))
        _set(m, i, j, add(tnn, sn) if cyclic else sub(tnn, sn))
        _set(m, j, i, sub(tnn, sn) if cyclic else add(tnn, sn))
    return m


def mat4_from_quat(q):
    x, y, z, w = q

    def doubled(v):
        return add(v, v)

    m = mat4_identity()
    _set(m, 0, 0, sub(1.0, doubled(add(mul(y, y), mul(z, z)))))
    _set(m, 1, 1, sub(1.0, doubled(add(mul(x, x), mul(z, z)))))
    _set(m, 2, 2, sub(1.0, doubled(add(mul(x, x), mul(y, y)))))
    _set(m, 0, 1, doubled(add(mul(x, y), mul(z, w))))
    _set(m, 1, 0, doubled(sub(mul(x, y), mul(z, w))))
    _set(m, 0, 2, doubled(sub(mul(x, z), mul(y, w))))
    _set(m, 2, 0, doubled(add(mul(x, z), mul(y, w))))
    _set(m, 1, 2, doubled(add(mul(y, z), mul(x, w))))
    _set(m, 2, 1, doubled(sub(mul(y, z), mul(x, w))))
    return m


def mat4_perspective(fov_y, aspect, z_near, z_far):
    t = tanf(div(fov_y, 2.0))
    depth = sub(z_far, z_near)
    m = mat4_zero()
    _set(m, 0, 0, div(1.0, mul(aspect, t)))
    _set(m, 1, 1, div(1.0, t))
    _set(m, 2, 2, div(-add(z_far, z_near), depth))
    _set(m, 3, 2, div(-mul(add(z_far, z_far), z_near), depth))
    _set(m, 2, 3, -1.0)
    return m


# Depth ranges, as clipDepth's values: any other counts as -1..1.
NEGATIVE_ONE_TO_ONE, ZERO_TO_ONE, ONE_TO_ZERO = 0, 1, 2


def _perspective_matrix(sx, sy, cx, cy, scale, offset):
    m = mat4_zero()
    _set(m, 0, 0, sx)
    _set(m, 1, 1, sy)
    _set(m, 2, 0, cx)
    _set(m, 2, 1, cy)
    _set(m, 2, 2, scale)
    _set(m, 2, 3, -1.0)
    _set(m, 3, 2, offset)
    return m


def _depth_elements(z_near, z_far, depth):
    """at(2,2) and at(3,2) of a perspective for the depth range: on the
    plane that lands on 0, the two row terms cancel exactly."""
    d = sub(z_far, z_near)
    if depth == ZERO_TO_ONE:
        scale = div(-z_far, d)
        return scale, mul(scale, z_near)
    if depth == ONE_TO_ZERO:
        scale = div(z_near, d)
        return scale, mul(scale, z_far)
    return div(-add(z_far, z_near), d), div(-mul(add(z_far, z_far), z_near), d)


def mat4_perspective_in(fov_y, aspect, z_near, z_far, depth):
    t = tanf(div(fov_y, 2.0))
    scale, offset = _depth_elements(z_near, z_far, depth)
    return _perspective_matrix(div(1.0, mul(aspect, t)), div(1.0, t), 0.0, 0.0,
                               scale, offset)


def mat4_perspective_infinite(fov_y, aspect, z_near, depth):
    t = tanf(div(fov_y, 2.0))
    if depth == ZERO_TO_ONE:
        scale, offset = -1.0, -z_near
    elif depth == ONE_TO_ZERO:
        scale, offset = 0.0, z_near
    else:
        scale, offset = -1.0, -add(z_near, z_near)
    return _perspective_matrix(div(1.0, mul(aspect, t)), div(1.0, t), 0.0, 0.0,
                               scale, offset)


def mat4_frustum(left, right, bottom, top, z_near, z_far, depth):
    width, height = sub(right, left), sub(top, bottom)
    scale, offset = _depth_elements(z_near, z_far, depth)
    twice_near = add(z_near, z_near)
    return _perspective_matrix(div(twice_near, width), div(twice_near, height),
                               div(add(right, left), width),
                               div(add(top, bottom), height), scale, offset)


def mat4_ortho(left, right, bottom, top, z_near, z_far, depth):
    width, height, d = sub(right, left), sub(top, bottom), sub(z_far, z_near)
    if depth == ZERO_TO_ONE:
        scale = div(-1.0, d)
        offset = mul(scale, z_near)
    elif depth == ONE_TO_ZERO:
        scale = div(1.0, d)
        offset = mul(scale, z_far)
    else:
        scale, offset = div(-2.0, d), div(-add(z_far, z_near), d)
    m = mat4_identity()
    _set(m, 0, 0, div(2.0, width))
    _set(m, 1, 1, div(2.0, height))
    _set(m, 2, 2, scale)
    _set(m, 3, 0, div(-add(right, left), width))
    _set(m, 3, 1, div(-add(top, bottom), height))
    _set(m, 3, 2, offset)
    return m


def mat4_look_at(eye, target, up):
    f = vec3_normalized(vec3_sub(eye, target))
    r = vec3_normalized(vec3_cross(up, f))
    u = vec3_cross(f, r)
    m = mat4_zero()
    for c in range(3):
        _set(m, c, 0, r[c])
        _set(m, c, 1, u[c])
        _set(m, c, 2, f[c])
    _set(m, 3, 0, -vec3_dot(r, eye))
    _set(m, 3, 1, -vec3_dot(u, eye))
    _set(m, 3, 2, -vec3_dot(f, eye))
    _set(m, 3, 3, 1.0)
    return m


def mat4_from_columns(c0, c1, c2, c3):
    return list(c0) + list(c1) + list(c2) + list(c3)


def mat4_transform_points(m, points):
    return [mat4_transform_point(m, p) for p in points]


def mat4_mul_vec4(m, v):
    return tuple(
        add(add(add(mul(m[r], v[0]), mul(m[4 + r], v[1])), mul(m[8 + r], v[2])),
            mul(m[12 + r], v[3]))
        for r in range(4))


def mat4_transform_point(m, p):
    # The row sums of mat4 * vec4 for w = 1, column 3 added as it stands.
    return vec4_perspective_divide(tuple(
        add(add(add(mul(m[r], p[0]), mul(m[4 + r], p[1])), mul(m[8 + r], p[2])), m[12 + r])
        for r in range(4)))


def mat4_column(m, c):
    return tuple(m[c * 4 + r] for r in range(4))


def mat4_row(m, r):
    """(at(0, r), at(1, r), at(2, r), at(3, r)), as they stand."""
    return tuple(m[c * 4 + r] for c in range(4))


def mat4_mul_mat4(a, b):
    """Element (c, r) is row r of a times column c of b, summed as in
    mat4_mul_vec4."""
    out = mat4_zero()
    for c in range(4):
        for r in range(4):
            _set(out, c, r,
                 add(add(add(mul(a[r], b[c * 4]), mul(a[4 + r], b[c * 4 + 1])),
                         mul(a[8 + r], b[c * 4 + 2])),
                     mul(a[12 + r], b[c * 4 + 3])))
    return out


def mat4_transposed(m):
    return [m[r * 4 + c] for c in range(4) for r in range(4)]


def mat4_transform_vector(m, v):
    """The first three terms of each of rows 0..2; at(3, r)*0 not added."""
    return tuple(add(add(mul(m[r], v[0]), mul(m[4 + r], v[1])), mul(m[8 + r], v[2]))
                 for r in range(3))
def mat4_transform_vectors(m, vectors):
    return [mat4_transform_vector(m, v) for v in vectors]


# Inverses: a(c, r) is m[c*4 + r]. The 2x2 minors of rows i < j in columns
# 0 and 1 (s) and in columns 2 and 3 (t).
_ROW_PAIRS = ((0, 1), (0, 2), (0, 3), (1, 2), (1, 3), (2, 3))


def _minors(m):
    s = {}
    t = {}
    for i, j in _ROW_PAIRS:
        s[i, j] = sub(mul(m[i], m[4 + j]), mul(m[j], m[4 + i]))
        t[i, j] = sub(mul(m[8 + i], m[12 + j]), mul(m[8 + j], m[12 + i]))
    return s, t


def _determinant(s, t):
    # Each pair of rows in columns 0, 1 with the complementary pair in
    # columns 2, 3, sign (-1)^(i + j + 1), left to right.
    total = None
    for i, j in _ROW_PAIRS:
        k, l = (r for r in range(4) if r not in (i, j))
        p = mul(s[i, j], t[k, l])
        if total is None:
            total = p
        elif (i + j) % 2 == 1:
            total = add(total, p)
        else:
            total = sub(total, p)
    return total


def _finite(x):
    return abs(x) <= 3.4028234663852886e38


def _checked(result):
    return result if all(_finite(e) for e in result) else mat4_zero()


def mat4_determinant(m):
    return _determinant(*_minors(m))


def mat4_inverted(m):
    s, t = _minors(m)
    det = _determinant(s, t)
    if det == 0.0 or not _finite(det):
        return mat4_zero()
    out = mat4_zero()
    for c in range(4):
        for r in range(4):
            # Cofactor of the element (row c, column r) of the transpose.
            column, minor = (1 - r, t) if r < 2 else (5 - r, s)
            sign = -1.0 if (c + r) % 2 else 1.0
            products = []
            for k in (k for k in range(4) if k != c):
                pair = tuple(x for x in range(4) if x not in (c, k))
                products.append(mul(sign * m[column * 4 + k], minor[pair]))
            cofactor = add(sub(products[0], products[1]), products[2])
            out[c * 4 + r] = add(div(cofactor, det), 0.0)  # -0 becomes +0
    return _checked(out)


def _inverse_rows(m):
    """The rows of the inverse upper 3x3, or None when it is singular."""
    a = [tuple(m[c * 4 + r] for r in range(3)) for c in range(3)]
    crosses = [vec3_cross(a[(i + 1) % 3], a[(i + 2) % 3]) for i in range(3)]
    det = vec3_dot(a[0], crosses[0])
    if det == 0.0 or not _finite(det):
        return None
    return [vec3_add(vec3_div(x, det), (0.0, 0.0, 0.0)) for x in crosses]


def mat4_inverted_affine(m):
    b = _inverse_rows(m)
    if b is None:
        return mat4_zero()
    t = (m[12], m[13], m[14])
    out = mat4_identity()
    for c in range(3):
        for r in range(3):
            _set(out, c, r, b[r][c])
        _set(out, 3, c, sub(0.0, vec3_dot(b[c], t)))
    return _checked(out)


def mat4_normal_matrix(m):
    b = _inverse_rows(m)
    if b is None:
        return mat4_zero()
    out = mat4_identity()
    for c in range(3):
        for r in range(3):
            _set(out, c, r, b[c][r])
    return _checked(out)


# ---------------------------------------------------------------------------
# mat3: a list of 9 floats, column-major, element (c, r) at index c*3 + r.
# paddedVec3 is a tuple (x, y, z, pad), paddedMat3 a list of 12 floats,
# element (c, r) at index c*4 + r, index c*4 + 3 the pad.

def mat3_zero():
    return [0.0] * 9


def mat3_identity():
    m = mat3_zero()
    for i in range(3):
        m[i * 4] = 1.0
    return m


def mat3_from_columns(c0, c1, c2):
    return list(c0) + list(c1) + list(c2)


def mat3_from_mat4(m):
    """The upper-left 3x3, as it stands."""
    return [m[c * 4 + r] for c in range(3) for r in range(3)]


def mat3_translate(x, y):
    m = mat3_identity()
    m[6], m[7] = x, y
    return m


def mat3_scale(x, y):
    m = mat3_identity()
    m[0], m[4] = x, y
    return m


def mat3_rotate(angle):
    c = cosf(angle)
    s = sinf(angle)
    m = mat3_identity()
    m[0], m[1], m[3], m[4] = c, s, -s, c
    return m


def mat3_from_quat(q):
    return mat3_from_mat4(mat4_from_quat(q))


def mat3_column(m, c):
    return tuple(m[c * 3:c * 3 + 3])


def mat3_row(m, r):
    return (m[r], m[3 + r], m[6 + r])


def mat3_transposed(m):
    return [m[r * 3 + c] for c in range(3) for r in range(3)]


def mat3_eq(a, b):
    return all(a[i] == b[i] for i in range(9))


def mat3_ne(a, b):
    return not mat3_eq(a, b)


def mat3_mul_vec3(m, v):
    """Row r: (at(0,r)*x + at(1,r)*y) + at(2,r)*z."""
    return tuple(add(add(mul(m[r], v[0]), mul(m[3 + r], v[1])), mul(m[6 + r], v[2]))
                 for r in range(3))


def mat3_mul_mat3(a, b):
    out = []
    for c in range(3):
        out += mat3_mul_vec3(a, mat3_column(b, c))
    return out


def mat3_determinant(m):
    a0, a1, a2 = (mat3_column(m, c) for c in range(3))
    return vec3_dot(a0, vec3_cross(a1, a2))


def mat3_inverted(m):
    """Rows a1 x a2, a2 x a0, a0 x a1 over det = a0 . (a1 x a2), each a
    true division, then + 0; the zero matrix for a zero or non-finite det
    or any non-finite element."""
    a0, a1, a2 = (mat3_column(m, c) for c in range(3))
    c0 = vec3_cross(a1, a2)
    det = vec3_dot(a0, c0)
    if det == 0.0 or not _finite(det):
        return mat3_zero()
    rows = [tuple(add(div(e, det), 0.0) for e in x)
            for x in (c0, vec3_cross(a2, a0), vec3_cross(a0, a1))]
    out = [rows[r][c] for c in range(3) for r in range(3)]
    return out if all(_finite(e) for e in out) else mat3_zero()


def _point_row(m, r, p):
    return add(add(mul(m[r], p[0]), mul(m[3 + r], p[1])), m[6 + r])


def mat3_transform_point(m, p):
    x, y, w = (_point_row(m, r, p) for r in range(3))
    if w == 1.0 or not abs(w) > DEGENERACY_THRESHOLD:  # NaN w too
        return (x, y)
    return (div(x, w), div(y, w))


def mat3_transform_vector(m, v):
    return tuple(add(mul(m[r], v[0]), mul(m[3 + r], v[1])) for r in range(2))


def mat4_from_mat3(m):
    out = mat4_identity()
    for c in range(3):
        for r in range(3):
            _set(out, c, r, m[c * 3 + r])
    return out


def mat4_normal_matrix3(m):
    return mat3_from_mat4(mat4_normal_matrix(m))


def padded_vec3(v):
    return (v[0], v[1], v[2], 0.0)


def padded_vec3_xyz(p):
    return (p[0], p[1], p[2])


def padded_mat3(m):
    out = []
    for c in range(3):
        out += list(mat3_column(m, c)) + [0.0]
    return out


def padded_mat3_unpadded(p):
    return [p[c * 4 + r] for c in range(3) for r in range(3)]


# mat3 batches: each point or direction through its single formula.

def mat3_transform_points(m, points):
    return [mat3_transform_point(m, p) for p in points]


def mat3_transform_vectors(m, vectors):
    return [mat3_transform_vector(m, v) for v in vectors]


# ---------------------------------------------------------------------------
# quat

def quat_from_axis_angle(axis, angle):
    h = mul(0.5, angle)
    s = sinf(h)
    n = vec3_normalized(axis)
    c = cosf(h)
    return (mul(n[0], s), mul(n[1], s), mul(n[2], s), c)


def quat_length_squared(q):
    return add(add(add(mul(q[0], q[0]), mul(q[1], q[1])), mul(q[2], q[2])),
               mul(q[3], q[3]))


def quat_length(q):
    return sqrt(quat_length_squared(q))


def quat_normalized(q):
    n = quat_length(q)
    if n > DEGENERACY_THRESHOLD:
        k = div(1.0, n)
        return (mul(q[0], k), mul(q[1], k), mul(q[2], k), mul(q[3], k))
    return (0.0, 0.0, 0.0, 1.0)


def quat_conjugate(q):
    return (-q[0], -q[1], -q[2], q[3])


def quat_mul(a, b):
    x, y, z, w = a
    qx, qy, qz, qw = b
    return (sub(add(add(mul(w, qx), mul(x, qw)), mul(y, qz)), mul(z, qy)),
            add(add(sub(mul(w, qy), mul(x, qz)), mul(y, qw)), mul(z, qx)),
            add(sub(add(mul(w, qz), mul(x, qy)), mul(y, qx)), mul(z, qw)),
            sub(sub(sub(mul(w, qw), mul(x, qx)), mul(y, qy)), mul(z, qz)))


def quat_rotate(q, v):
    r = quat_mul(quat_mul(q, (v[0], v[1], v[2], 0.0)), quat_conjugate(q))
    return (r[0], r[1], r[2])


def quat_rotate_all(q, vectors):
    return [quat_rotate(q, v) for v in vectors]


def quat_slerp(a, b, t):
    d = add(add(add(mul(a[0], b[0]), mul(a[1], b[1])), mul(a[2], b[2])),
            mul(a[3], b[3]))
    e = b
    if d < 0.0:
        e = (-b[0], -b[1], -b[2], -b[3])
        d = -d
    if d > SLERP_LINEAR_THRESHOLD:
        return quat_normalized(tuple(add(a[i], mul(sub(e[i], a[i]), t))
                                     for i in range(4)))
    theta0 = acosf(d)
    theta = mul(theta0, t)
    sin_theta = sinf(theta)
    sin_theta0 = sinf(theta0)
    s0 = sub(cosf(theta), div(mul(d, sin_theta), sin_theta0))
    s1 = div(sin_theta, sin_theta0)
    return tuple(add(mul(a[i], s0), mul(e[i], s1)) for i in range(4))


def quat_dot(a, b):
    return add(add(add(mul(a[0], b[0]), mul(a[1], b[1])), mul(a[2], b[2])),
               mul(a[3], b[3]))


def quat_inverted(q):
    l2 = quat_length_squared(q)
    if not sqrt(l2) > DEGENERACY_THRESHOLD:
        return (0.0, 0.0, 0.0, 1.0)
    return (div(-q[0], l2), div(-q[1], l2), div(-q[2], l2), div(q[3], l2))


def quat_neg(q):
    return (-q[0], -q[1], -q[2], -q[3])


def quat_scale(q, s):
    return tuple(mul(c, s) for c in q)


def quat_scaled_by(s, q):
    """s * q: the products of q * s."""
    return quat_scale(q, s)


def quat_add(a, b):
    return tuple(add(a[i], b[i]) for i in range(4))


def quat_sub(a, b):
    return tuple(sub(a[i], b[i]) for i in range(4))


def quat_eq(a, b):
    return all(a[i] == b[i] for i in range(4))


def quat_nlerp(a, b, t):
    e = quat_neg(b) if quat_dot(a, b) < 0.0 else b
    return quat_normalized(tuple(add(a[i], mul(sub(e[i], a[i]), t))
                                 for i in range(4)))


def _usable_length(v):
    n = vec3_length(v)
    return n > DEGENERACY_THRESHOLD and n != INF, n


def quat_from_to(a, b):
    ok_a, la = _usable_length(a)
    ok_b, lb = _usable_length(b)
    if not (ok_a and ok_b):
        return (0.0, 0.0, 0.0, 1.0)
    na = vec3_div(a, la)
    h = vec3_add(na, vec3_div(b, lb))
    lh = vec3_length(h)
    if not lh > DEGENERACY_THRESHOLD:
        ax, ay, az = (abs(c) for c in na)
        if ax <= ay and ax <= az:
            axis = (1.0, 0.0, 0.0)
        elif ay <= az:
            axis = (0.0, 1.0, 0.0)
        else:
            axis = (0.0, 0.0, 1.0)
        p = vec3_normalized(vec3_cross(na, axis))
        return (p[0], p[1], p[2], 0.0)
    n = vec3_div(h, lh)
    c = vec3_cross(na, n)
    return (c[0], c[1], c[2], vec3_dot(na, n))


def quat_from_mat4(m):
    def R(r, c):
        return m[c * 4 + r]
    t = add(add(R(0, 0), R(1, 1)), R(2, 2))
    candidates = (t, R(0, 0), R(1, 1), R(2, 2))
    branch = 0
    for k in (1, 2, 3):
        if candidates[k] > candidates[branch]:
            branch = k
    if branch == 0:
        r = sqrt(add(t, 1.0))
        s = add(r, r)
        return (div(sub(R(2, 1), R(1, 2)), s), div(sub(R(0, 2), R(2, 0)), s),
                div(sub(R(1, 0), R(0, 1)), s), mul(0.5, r))
    # The chosen component i and the other two, j and k, in order.
    i = branch - 1
    j, k = [n for n in range(3) if n != i]
    r = sqrt(sub(sub(add(1.0, R(i, i)), R(j, j)), R(k, k)))
    s = add(r, r)
    q = [0.0] * 4
    q[i] = mul(0.5, r)
    q[j] = div(add(R(i, j), R(j, i)), s)
    q[k] = div(add(R(i, k), R(k, i)), s)
    # w from the antisymmetric pair about axis i: (R(k, j) - R(j, k)) for
    # i = 0 (R21 - R12) and 2 (R10 - R01), (R(j, k) - R(k, j)) for i = 1
    # (R02 - R20): the cyclic order (i, i+1, i+2).
    a, b = (i + 1) % 3, (i + 2) % 3
    q[3] = div(sub(R(b, a), R(a, b)), s)
    return tuple(q)


# ---------------------------------------------------------------------------
# Euler angles, axis and angle, lookRotation, lookTo, fromTrs, decompose.
# An order is eulerOrder's value: XYZ, XZY, YXZ, YZX, ZXY, ZYX = 0..5; any
# other counts as XYZ.

# (i, j, k): the axes of the turns in the order made, and whether they are
# an odd permutation of (X, Y, Z).
EULER_AXES = ((0, 1, 2, False), (0, 2, 1, True), (1, 0, 2, True),
              (1, 2, 0, False), (2, 0, 1, False), (2, 1, 0, True))
EULER_LOCK = 2.0 ** -20


def _euler_axes(order):
    return EULER_AXES[order] if 0 <= order < 6 else EULER_AXES[0]


def _signed(odd, v):
    return -v if odd else v


def _placed(i, j, k, a, b, c):
    out = [0.0, 0.0, 0.0]
    out[i], out[j], out[k] = a, b, c
    return tuple(out)


def quat_from_euler(angles, order):
    """q_i(a) * q_j(b) * q_k(c) in the two steps of the formula."""
    i, j, k, odd = _euler_axes(order)
    ha, hb, hc = mul(0.5, angles[i]), mul(0.5, angles[j]), mul(0.5, angles[k])
    sa, ca = sinf(ha), cosf(ha)
    sb, cb = sinf(hb), cosf(hb)
    sc, cc = sinf(hc), cosf(hc)
    vi, vj, vk = mul(sa, cb), mul(ca, sb), _signed(odd, mul(sa, sb))
    w = mul(ca, cb)
    ri = add(mul(cc, vi), _signed(odd, mul(sc, vj)))
    rj = sub(mul(cc, vj), _signed(odd, mul(sc, vi)))
    rk = add(mul(cc, vk), mul(sc, w))
    rw = sub(mul(cc, w), mul(sc, vk))
    return _placed(i, j, k, ri, rj, rk) + (rw,)


def quat_to_euler(q, order):
    i, j, k, odd = _euler_axes(order)
    m = mat4_from_quat(quat_normalized(q))

    def M(r, c):  # row r, column c
        return m[c * 4 + r]

    mii, mij, mik = M(i, i), M(i, j), M(i, k)
    r = sqrt(add(mul(mii, mii), mul(mij, mij)))
    b = atan2f(_signed(odd, mik), r)
    if not r > EULER_LOCK:
        return _placed(i, j, k, atan2f(_signed(odd, M(k, j)), M(j, j)), b, 0.0)
    c = atan2f(-_signed(odd, mij), mii)
    p, q_ = mul(mii, M(k, j)), mul(mij, M(k, i))
    a = atan2f(sub(q_, p) if odd else sub(p, q_),
               sub(mul(mii, M(j, j)), mul(mij, M(j, i))))
    return _placed(i, j, k, a, b, c)


def mat4_from_euler(angles, order):
    i, j, k, _ = _euler_axes(order)
    rotations = (mat4_rotate_x, mat4_rotate_y, mat4_rotate_z)
    return mat4_mul_mat4(mat4_mul_mat4(rotations[i](angles[i]), rotations[j](angles[j])),
                         rotations[k](angles[k]))


def quat_angle(q):
    return mul(2.0, atan2f(vec3_length(q[:3]), abs(q[3])))


def quat_axis(q):
    v = vec3_neg(q[:3]) if q[3] < 0.0 else tuple(q[:3])
    n = vec3_length(v)
    if not n > 0.0:
        return (0.0, 0.0, 1.0)
    return vec3_div(v, n)


def quat_to_axis_angle(q):
    return quat_axis(q) + (quat_angle(q),)


def quat_look_rotation(forward, up):
    f = vec3_normalized(vec3_neg(forward))
    if vec3_eq(f, (0.0, 0.0, 0.0)):
        return (0.0, 0.0, 0.0, 1.0)
    r = vec3_normalized(vec3_cross(up, f))
    if vec3_eq(r, (0.0, 0.0, 0.0)):
        return quat_from_to((0.0, 0.0, -1.0), forward)
    u = vec3_cross(f, r)
    return quat_from_mat4(mat4_from_columns(r + (0.0,), u + (0.0,), f + (0.0,),
                                            (0.0, 0.0, 0.0, 1.0)))


def mat4_look_to(eye, direction, up):
    """lookAt's matrix with f from -direction."""
    f = vec3_normalized(vec3_neg(direction))
    r = vec3_normalized(vec3_cross(up, f))
    u = vec3_cross(f, r)
    m = mat4_zero()
    for c in range(3):
        _set(m, c, 0, r[c])
        _set(m, c, 1, u[c])
        _set(m, c, 2, f[c])
    _set(m, 3, 0, -vec3_dot(r, eye))
    _set(m, 3, 1, -vec3_dot(u, eye))
    _set(m, 3, 2, -vec3_dot(f, eye))
    _set(m, 3, 3, 1.0)
    return m


def mat4_from_trs(translation, rotation, scale):
    """fromQuat(rotation)'s upper 3x3, column c times scale[c]; column 3 the
    translation and 1; row 3 otherwise zeros."""
    r = mat4_from_quat(rotation)
    m = mat4_zero()
    for c in range(3):
        for row in range(3):
            _set(m, c, row, mul(r[c * 4 + row], scale[c]))
    for row in range(3):
        _set(m, 3, row, translation[row])
    _set(m, 3, 3, 1.0)
    return m


def mat4_decompose(m):
    """(translation, rotation, scale, isTrs as 1 or 0)."""
    a = [tuple(m[c * 4 + row] for row in range(3)) for c in range(3)]
    good, d = [], []
    for c in range(3):
        n = vec3_length(a[c])
        good.append(n > DEGENERACY_THRESHOLD)
        d.append(vec3_div(a[c], n) if good[c] else (0.0, 0.0, 0.0))
    orthogonal = True
    for c in range(3):
        n = (c + 1) % 3
        if good[c] and good[n]:
            cosine = vec3_dot(d[c], d[n])
            orthogonal = orthogonal and -DEGENERACY_THRESHOLD <= cosine <= DEGENERACY_THRESHOLD
    u = [(1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)]
    start = next((c for c in range(3) if good[c] and good[(c + 1) % 3]), None)
    done = False
    if start is not None:
        c1 = (start + 1) % 3
        c2 = (c1 + 1) % 3
        second = vec3_normalized(vec3_sub(d[c1], vec3_times(d[start], vec3_dot(d[start], d[c1]))))
        if vec3_ne(second, (0.0, 0.0, 0.0)):
            u[start], u[c1], u[c2] = d[start], second, vec3_cross(d[start], second)
            done = True
    if not done:
        g = next((c for c in range(3) if good[c]), None)
        if g is not None:
            g1 = (g + 1) % 3
            g2 = (g1 + 1) % 3
            r = mat4_from_quat(quat_from_to(u[g], d[g]))
            turned = tuple(r[g1 * 4 + row] for row in range(3))
            second = vec3_normalized(vec3_sub(turned, vec3_times(d[g], vec3_dot(d[g], turned))))
            u[g], u[g1], u[g2] = d[g], second, vec3_cross(d[g], second)
    rotation = quat_normalized(quat_from_mat4(mat4_from_columns(
        u[0] + (0.0,), u[1] + (0.0,), u[2] + (0.0,), (0.0, 0.0, 0.0, 1.0))))
    scale = tuple(vec3_dot(a[c], u[c]) for c in range(3))
    is_trs = orthogonal and m[3] == 0.0 and m[7] == 0.0 and m[11] == 0.0 and m[15] == 1.0
    return (m[12], m[13], m[14]), rotation, scale, 1 if is_trs else 0
# ---------------------------------------------------------------------------
# Comparisons; truth values as 1 and 0, as the probe digests them.

def approx_equal(a, b, tolerance):
    if a == b:
        return 1
    if not (math.isfinite(a) and math.isfinite(b)):
        return 0
    distance = abs(sub(a, b))
    return int(distance <= tolerance or
               distance <= mul(tolerance, max(abs(a), abs(b))))


def approx_equal_all(a, b, tolerance):
    """approx_equal for every component of two vectors, quaternions or
    matrices."""
    return int(all(approx_equal(x, y, tolerance) for x, y in zip(a, b)))


def approx_equal_vec2(a, b, tolerance):
    return int(approx_equal(a[0], b[0], tolerance) and approx_equal(a[1], b[1], tolerance))


def _on_line(f):
    """Sign and magnitude bits as one integer in the floats' order."""
    u = struct.unpack("<I", struct.pack("<f", f))[0]
    magnitude = u & 0x7FFFFFFF
    return -magnitude if u >> 31 else magnitude


def ulp_distance(a, b):
    if _isnan(a) or _isnan(b):
        return 0xFFFFFFFF
    return abs(_on_line(a) - _on_line(b))


def ulp_distance_vec2(a, b):
    """The larger of the two components' distances."""
    return max(ulp_distance(a[0], b[0]), ulp_distance(a[1], b[1]))


# ---------------------------------------------------------------------------
# Window coordinates and picking; a viewport is (x, y, width, height).

def project(p, view, projection, viewport, depth):
    clip = mat4_mul_vec4(projection, mat4_mul_vec4(view, (p[0], p[1], p[2], 1.0)))
    ndc = vec4_perspective_divide(clip)
    if depth in (ZERO_TO_ONE, ONE_TO_ZERO):
        z = ndc[2]
    else:
        z = mul(add(ndc[2], 1.0), 0.5)
    return (add(viewport[0], mul(mul(add(ndc[0], 1.0), 0.5), viewport[2])),
            add(viewport[1], mul(mul(add(ndc[1], 1.0), 0.5), viewport[3])), z)


def _view_from_window(w, inverse_projection, viewport, depth):
    dx, dy = sub(w[0], viewport[0]), sub(w[1], viewport[1])
    if depth in (ZERO_TO_ONE, ONE_TO_ZERO):
        z = w[2]
    else:
        z = sub(add(w[2], w[2]), 1.0)
    ndc = (sub(div(add(dx, dx), viewport[2]), 1.0),
           sub(div(add(dy, dy), viewport[3]), 1.0), z)
    return mat4_transform_point(inverse_projection, ndc)


def un_project(w, view, projection, viewport, depth):
    v = _view_from_window(w, mat4_inverted(projection), viewport, depth)
    return mat4_transform_point(mat4_inverted(view), v)


def pick_ray(x, y, view, projection, viewport, depth):
    """(origin, direction) as one tuple of six floats."""
    inverse_projection = mat4_inverted(projection)
    near = 1.0 if depth == ONE_TO_ZERO else 0.0
    a = _view_from_window((x, y, near), inverse_projection, viewport, depth)
    b = _view_from_window((x, y, 0.5), inverse_projection, viewport, depth)
    inverse_view = mat4_inverted(view)
    direction = vec3_normalized(
        mat4_transform_vector(inverse_view, vec3_normalized(vec3_sub(b, a))))
    return mat4_transform_point(inverse_view, a) + direction


def ray_point_at(origin, direction, t):
    return tuple(add(origin[i], mul(direction[i], t)) for i in range(3))


def _hit(t):
    return add(t, 0.0) if t >= 0.0 and _finite(t) else NO_HIT


def ray_intersect_plane(origin, direction, normal, offset):
    return _hit(div(sub(offset, vec3_dot(normal, origin)), vec3_dot(normal, direction)))


def ray_intersect_sphere(origin, direction, centre, radius):
    l = vec3_sub(origin, centre)
    a = vec3_dot(direction, direction)
    b = vec3_dot(l, direction)
    c = sub(vec3_dot(l, l), mul(radius, radius))
    disc = sub(mul(b, b), mul(a, c))
    if not disc >= 0.0:
        return NO_HIT
    q = sqrt(disc)
    t0 = div(sub(-b, q), a)
    if t0 >= 0.0 and _finite(t0):
        return add(t0, 0.0)
    return _hit(div(add(-b, q), a))


# ---------------------------------------------------------------------------
# The floating-point environment: the probe runs in the default one.

def float_environment_current():
    return (1, 0, 0)  # rounds to nearest, neither flush; truth values as 1 or 0


def float_environment_is_default(rounds_to_nearest, flushes, denormals_are_zero):
    return rounds_to_nearest and not flushes and not denormals_are_zero


def float_environment_is_reproducible(rounds_to_nearest, flushes, denormals_are_zero):
    return rounds_to_nearest


# ---------------------------------------------------------------------------
# Planes and bounding volumes. A plane is (normal, offset), the points p
# with normal . p == offset; a sphere (centre, radius); a box (min, max); a
# frustum a list of six planes: left, right, bottom, top, near, far.

FLT_MAX = 3.4028234663852886e38
FLT_MIN = 2.0 ** -126
BOUND_SCALE = 2.0 ** -20  # the culling bounds' relative width
BOUND_FLOOR = 2.0 ** -60  # and their absolute floor, before the scale


def smaller(a, b):
    """vexo::min's rule for one component: b where b < a, else a."""
    return b if b < a else a


def larger(a, b):
    """vexo::max's rule: b where a < b, else a."""
    return b if a < b else a


ZERO_PLANE = ((0.0, 0.0, 0.0), 0.0)


def plane_from_point_normal(point, normal):
    return (normal, vec3_dot(normal, point))


def plane_from_points(a, b, c):
    n = vec3_cross(vec3_sub(b, a), vec3_sub(c, a))
    return (n, vec3_dot(n, a))


def plane_signed_distance(pl, p):
    return sub(vec3_dot(pl[0], p), pl[1])


def plane_normalized(pl):
    length = vec3_length(pl[0])
    if not length > DEGENERACY_THRESHOLD:  # NaN too
        return ZERO_PLANE
    return (vec3_div(pl[0], length), div(pl[1], length))


def aabb_empty():
    return ((INF, INF, INF), (-INF, -INF, -INF))


def aabb_is_empty(box):
    lo, hi = box
    return any(lo[i] > hi[i] for i in range(3))


def aabb_merged(box, other):
    return (vec3_min(box[0], other[0]), vec3_max(box[1], other[1]))


def aabb_merged_point(box, p):
    return (vec3_min(box[0], p), vec3_max(box[1], p))


def aabb_from_points(points):
    box = aabb_empty()
    for p in points:
        box = aabb_merged_point(box, p)
    return box


def aabb_centre(box):
    return vec3_times(vec3_add(box[0], box[1]), 0.5)


def aabb_half_extents(box):
    return vec3_times(vec3_sub(box[1], box[0]), 0.5)


def aabb_contains(box, p):
    lo, hi = box
    return all(lo[i] <= p[i] <= hi[i] for i in range(3))


def aabb_intersects(box, other):
    return all(box[0][i] <= other[1][i] and other[0][i] <= box[1][i]
               and box[0][i] <= box[1][i] and other[0][i] <= other[1][i] for i in range(3))


# ---------------------------------------------------------------------------
# Culling

def _cull_bound(offset):
    """b = offset - (|offset| + 2^-60) * 2^-20: a volume's distance below it
    is outside the plane."""
    return sub(offset, mul(add(abs(offset), BOUND_FLOOR), BOUND_SCALE))


def _row(m, i):
    return [m[c * 4 + i] for c in range(4)]


def _frustum_plane(a):
    """The plane a . (p, 1) >= 0: normal (a0, a1, a2), offset -a3, scaled
    by 2^-e for g = the largest of |a0|, |a1|, |a2| with exponent e (at
    most 126), then normalized; the zero plane unless 2^-40 <= g <= FLT_MAX."""
    g = larger(larger(abs(a[0]), abs(a[1])), abs(a[2]))
    if not (g >= 2.0 ** -40 and g <= FLT_MAX):
        return ZERO_PLANE
    e = min(math.frexp(g)[1] - 1, 126)
    s = 2.0 ** -e
    return plane_normalized(((mul(a[0], s), mul(a[1], s), mul(a[2], s)), mul(-a[3], s)))


def frustum_from_matrix(m, depth):
    r0, r1, r2, r3 = (_row(m, i) for i in range(4))

    def plus(a, b):
        return [add(a[k], b[k]) for k in range(4)]

    def minus(a, b):
        return [sub(a[k], b[k]) for k in range(4)]

    rows = [plus(r3, r0), minus(r3, r0), plus(r3, r1), minus(r3, r1)]
    if depth == ZERO_TO_ONE:
        rows += [r2, minus(r3, r2)]
    elif depth == ONE_TO_ZERO:
        rows += [minus(r3, r2), r2]
    else:
        rows += [plus(r3, r2), minus(r3, r2)]
    return [_frustum_plane(a) for a in rows]


def frustum_intersects_sphere(f, s):
    c, r = s
    if r < 0.0:
        return False
    total = add(add(add(abs(c[0]), abs(c[1])), abs(c[2])), r)
    q = add(r, mul(total, BOUND_SCALE))
    for n, offset in f:
        d = add(add(mul(n[0], c[0]), mul(n[1], c[1])), mul(n[2], c[2]))
        if add(d, q) < _cull_bound(offset):
            return False
    return True


def frustum_contains(f, p):
    return frustum_intersects_sphere(f, (p, 0.0))


def frustum_intersects_aabb(f, box):
    lo, hi = box
    if aabb_is_empty(box):
        return False
    total = add(add(add(abs(lo[0]), abs(hi[0])), add(abs(lo[1]), abs(hi[1]))),
                add(abs(lo[2]), abs(hi[2])))
    q = mul(total, BOUND_SCALE)
    for n, offset in f:
        d = add(add(larger(mul(n[0], lo[0]), mul(n[0], hi[0])),
                    larger(mul(n[1], lo[1]), mul(n[1], hi[1]))),
                larger(mul(n[2], lo[2]), mul(n[2], hi[2])))
        if add(d, q) < _cull_bound(offset):
            return False
    return True


def frustum_cull(f, volumes, test):
    """The visibility of each volume as 1 or 0, then the number of 1s."""
    visible = [1 if test(f, v) else 0 for v in volumes]
    return visible + [sum(visible)]


def aabb_transformed(box, m):
    if aabb_is_empty(box):
        return aabb_empty()
    lo, hi = box
    extent = [add(abs(lo[k]), abs(hi[k])) for k in range(3)]
    low, high = [], []
    for i in range(3):
        row = _row(m, i)  # a, b, c, t
        terms = [(mul(row[k], lo[k]), mul(row[k], hi[k])) for k in range(3)]
        t = row[3]
        least = add(add(add(smaller(*terms[0]), smaller(*terms[1])), smaller(*terms[2])), t)
        most = add(add(add(larger(*terms[0]), larger(*terms[1])), larger(*terms[2])), t)
        s = add(add(add(mul(abs(row[0]), extent[0]), mul(abs(row[1]), extent[1])),
                    mul(abs(row[2]), extent[2])), abs(t))
        w = mul(add(s, BOUND_FLOOR), BOUND_SCALE)
        low.append(sub(least, w))
        high.append(add(most, w))
    return (tuple(low), tuple(high))


def sphere_transformed(s, m):
    c, r = s

    def at(col, row):
        return m[col * 4 + row]

    centre = tuple(add(add(add(mul(at(0, i), c[0]), mul(at(1, i), c[1])), mul(at(2, i), c[2])),
                       at(3, i)) for i in range(3))
    if r < 0.0:
        return (centre, r)
    columns = [(at(j, 0), at(j, 1), at(j, 2)) for j in range(3)]
    gram = [[abs(vec3_dot(columns[j], columns[k])) for k in range(3)] for j in range(3)]
    sums = [add(add(gram[j][0], gram[j][1]), gram[j][2]) for j in range(3)]
    k = sqrt(larger(larger(sums[0], sums[1]), sums[2]))

    def column_sum(j):
        return add(add(abs(at(j, 0)), abs(at(j, 1))), abs(at(j, 2)))

    e = add(add(add(mul(abs(c[0]), column_sum(0)), mul(abs(c[1]), column_sum(1))),
                mul(abs(c[2]), column_sum(2))), column_sum(3))
    p = mul(r, k)
    return (centre, add(p, mul(add(add(p, e), BOUND_FLOOR), BOUND_SCALE)))


# ---------------------------------------------------------------------------
# Picking: a ray against a box and a triangle

def _all_finite(v):
    return all(_finite(x) for x in v)


def ray_intersect_aabb(origin, direction, box):
    if not (_all_finite(origin) and _all_finite(direction)):
        return NO_HIT
    t_near, t_far = 0.0, INF
    for i in range(3):
        lo, hi, o, d = box[0][i], box[1][i], origin[i], direction[i]
        if not lo <= hi:
            return NO_HIT
        if d == 0.0:
            if not lo <= o <= hi:
                return NO_HIT
            continue
        t0, t1 = div(sub(lo, o), d), div(sub(hi, o), d)
        t_near = larger(t_near, smaller(t0, t1))
        t_far = smaller(t_far, larger(t0, t1))
    if not (t_near <= add(t_far, add(mul(t_far, 2.0 ** -21), FLT_MIN)) and t_near <= FLT_MAX):
        return NO_HIT
    return add(t_near, 0.0)


def _edge(px, py, qx, qy):
    """px*qy - py*qx, two rounded products and their difference; a zero
    again with the exact products, their difference rounded once in
    binary64, then to binary32."""
    e = sub(mul(px, qy), mul(py, qx))
    if e != 0.0:
        return e
    return f32(px * qy - py * qx)


def ray_hit_triangle(origin, direction, a, b, c):
    """(t, (wa, wb, wc)): the hit and the weights, or NO_HIT and zeros."""
    miss = (NO_HIT, (0.0, 0.0, 0.0))
    d = direction
    if not (_all_finite(origin) and _all_finite(d)):
        return miss
    mx, my, mz = abs(d[0]), abs(d[1]), abs(d[2])
    kz = 2 if mz > mx and mz > my else 1 if my > mx else 0
    dz = d[kz]
    if dz == 0.0:
        return miss
    kx = (kz + 1) % 3
    ky = (kx + 1) % 3
    moved = []
    for vertex in (a, b, c):
        p = vec3_sub(vertex, origin)
        moved.append((sub(mul(p[kx], dz), mul(d[kx], p[kz])),
                      sub(mul(p[ky], dz), mul(d[ky], p[kz])), p[kz]))
    (ax, ay, az), (bx, by, bz), (cx, cy, cz) = moved
    u = _edge(cx, cy, bx, by)
    v = _edge(ax, ay, cx, cy)
    w = _edge(bx, by, ax, ay)
    if (u < 0.0 or v < 0.0 or w < 0.0) and (u > 0.0 or v > 0.0 or w > 0.0):
        return miss
    det = add(add(u, v), w)
    divisor = mul(det, dz)
    if det == 0.0 or not _finite(det) or divisor == 0.0:
        return miss
    t = div(add(add(mul(u, az), mul(v, bz)), mul(w, cz)), divisor)
    if not (t >= 0.0 and t <= FLT_MAX):
        return miss
    return (add(t, 0.0), (div(u, det), div(v, det), div(w, det)))


def ray_intersect_triangle(origin, direction, a, b, c):
    return ray_hit_triangle(origin, direction, a, b, c)[0]


# ---------------------------------------------------------------------------
# Quaternion calculus: log, exp, pow, squadControl, squad.

def quat_log(q):
    length = vec3_length((q[0], q[1], q[2]))
    k = div(atan2f(length, q[3]), length) if length > 0.0 else 0.0  # False for NaN
    return (mul(q[0], k), mul(q[1], k), mul(q[2], k), logf(quat_length(q)))


def quat_exp(q):
    theta = vec3_length((q[0], q[1], q[2]))
    e = expf(q[3])
    s = div(sinf(theta), theta) if theta > 0.0 else 1.0
    k = mul(e, s)
    return (mul(q[0], k), mul(q[1], k), mul(q[2], k), mul(e, cosf(theta)))


def quat_pow(q, t):
    return quat_exp(quat_scale(quat_log(q), t))


def quat_squad_control(q0, q1, q2):
    n0 = quat_neg(q0) if quat_dot(q0, q1) < 0.0 else q0
    n2 = quat_neg(q2) if quat_dot(q2, q1) < 0.0 else q2
    inverse = quat_conjugate(q1)
    total = quat_add(quat_log(quat_mul(inverse, n0)), quat_log(quat_mul(inverse, n2)))
    return quat_mul(q1, quat_exp(quat_scale(total, -0.25)))


def quat_squad(q1, a, b, q2, t):
    h = mul(add(t, t), sub(1.0, t))
    return quat_slerp(quat_slerp(q1, q2, t), quat_slerp(a, b, t), h)


# ---------------------------------------------------------------------------
# Cubic curves, on points of two or three components: the four weights of t,
# then ((p0*w0 + p1*w1) + p2*w2) + p3*w3 per component.

def catmull_rom_weights(t):
    return (mul(mul(sub(mul(sub(2.0, t), t), 1.0), t), 0.5),
            mul(add(mul(mul(sub(mul(3.0, t), 5.0), t), t), 2.0), 0.5),
            mul(mul(add(mul(sub(4.0, mul(3.0, t)), t), 1.0), t), 0.5),
            mul(mul(mul(sub(t, 1.0), t), t), 0.5))


def hermite_weights(t):
    return (add(mul(mul(sub(add(t, t), 3.0), t), t), 1.0),
            mul(add(mul(sub(t, 2.0), t), 1.0), t),
            mul(mul(sub(3.0, add(t, t)), t), t),
            mul(mul(sub(t, 1.0), t), t))


def bezier_weights(t):
    u = sub(1.0, t)
    t3 = mul(3.0, t)
    return (mul(mul(u, u), u), mul(mul(t3, u), u), mul(mul(t3, t), u), mul(mul(t, t), t))


def _weighted(p0, p1, p2, p3, w):
    return tuple(add(add(add(mul(p0[i], w[0]), mul(p1[i], w[1])), mul(p2[i], w[2])),
                     mul(p3[i], w[3])) for i in range(len(p0)))


def catmull_rom(p0, p1, p2, p3, t):
    return _weighted(p0, p1, p2, p3, catmull_rom_weights(t))


def hermite(p0, m0, p1, m1, t):
    return _weighted(p0, m0, p1, m1, hermite_weights(t))


def bezier(p0, p1, p2, p3, t):
    return _weighted(p0, p1, p2, p3, bezier_weights(t))
# frame batches: the arrays of a frame, each element its single call's
# formula.

def vec3_lerp_all(a, b, t):
    return [vec3_lerp(a[i], b[i], t) for i in range(len(a))]


def quat_slerp_all(a, b, t):
    return [quat_slerp(a[i], b[i], t) for i in range(len(a))]


def quat_nlerp_all(a, b, t):
    return [quat_nlerp(a[i], b[i], t) for i in range(len(a))]


def mat4_from_trs_all(translation, rotation, scale):
    return [mat4_from_trs(translation[i], rotation[i], scale[i]) for i in range(len(rotation))]


def mat4_multiply_all(a, b):
    return [mat4_mul_mat4(a[i], b[i]) for i in range(len(a))]


def mat4_multiply_hierarchy(local, parent):
    """world[i] = world[parent[i]] * local[i] for 0 <= parent[i] < i, else
    local[i] as it stands."""
    world = []
    for i, m in enumerate(local):
        p = parent[i]
        world.append(mat4_mul_mat4(world[p], m) if 0 <= p < i else list(m))
    return world


def mat4_multiply_affine(a, b):
    """Rows 0..2 of a * b from its first three terms, a's column 3 added as
    it stands in column 3; neither bottom row read, the result's (0, 0, 0, 1)."""
    out = mat4_zero()
    for c in range(4):
        for r in range(3):
            s = add(add(mul(a[r], b[c * 4]), mul(a[4 + r], b[c * 4 + 1])),
                    mul(a[8 + r], b[c * 4 + 2]))
            _set(out, c, r, add(s, a[12 + r]) if c == 3 else s)
    _set(out, 3, 3, 1.0)
    return out


def mat4_multiply_affine_all(a, b):
    return [mat4_multiply_affine(a[i], b[i]) for i in range(len(a))]


def mat4_multiply_hierarchy_affine(local, parent):
    """world[i] = multiplyAffine(world[parent[i]], local[i]) for
    0 <= parent[i] < i, else local[i]'s rows 0..2 with the bottom row
    (0, 0, 0, 1)."""
    world = []
    for i, m in enumerate(local):
        p = parent[i]
        if 0 <= p < i:
            world.append(mat4_multiply_affine(world[p], m))
        else:
            root = list(m)
            root[3] = root[7] = root[11] = 0.0
            root[15] = 1.0
            world.append(root)
    return world


def frustum_cull_transformed(f, boxes, worlds):
    """The visibility of each box under its matrix as 1 or 0, then the
    number of 1s."""
    visible = [1 if frustum_intersects_aabb(f, aabb_transformed(boxes[i], worlds[i])) else 0
               for i in range(len(boxes))]
    return visible + [sum(visible)]
