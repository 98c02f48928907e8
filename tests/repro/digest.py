"""The probe's digest lines, computed from model.py with inputs.py.

  digest.py                         every line, as digest.txt holds them
  digest.py --piece K/N             only the lines of piece K of N, pieces
                                    balanced by the cost of their cases
  digest.py --compare FILE          also fails unless each line printed is
                                    the line of the same name in FILE
  digest.py --system-libm           sinf, cosf, tanf, acosf, atan2f, logf
                                    and expf from the system's math library,
                                    for the probe built with
                                    VEXO_PROBE_SYSTEM_LIBM
  digest.py --libm COMMAND          the same functions of another target:
                                    COMMAND runs libm.cpp built for it
                                    (under qemu, say), which answers the
                                    model's calls
  digest.py --output FILE           writes the lines to FILE, not stdout
"""

import argparse
import os
import shlex
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import model  # noqa: E402
from inputs import (Float, INDICES, Mat3, Mat4, NearUnit, Nudged, Partner, Partner3,  # noqa: E402
                    Partner4, Plain, PlainVec3, Quat, Rng, SLERP_T, SMALL, SmallVec3, Special,
                    Tolerance, Vec3, Vec4, fnv1a64, from_bits, to_bits)
from inputs import Alike, Partner2, Vec2  # noqa: E402

NAME_WIDTH = 24
MASK64 = (1 << 64) - 1
_pack_f32 = struct.Struct("<f").pack
_pack_u32 = struct.Struct("<I").pack
# A NaN's sign and payload are the hardware's: all NaNs hash alike.
_NAN_BYTES = struct.pack("<I", 0x7FC00000)


class Digest:
    """FNV-1a 64 of the little-endian bytes of each float, as the probe's."""

    def __init__(self):
        self.h = 0xCBF29CE484222325

    def add(self, values):
        h = self.h
        for v in values:
            # h is reduced once per float: the bytes xored in touch only its
            # low bits, and the product modulo 2^64 depends only on h modulo
            # 2^64.
            # An integer (a distance, or a truth value as 1 or 0) is its
            # four bytes.
            if v.__class__ is int:
                data = _pack_u32(v)
            else:
                data = _NAN_BYTES if v != v else _pack_f32(v)
            for byte in data:
                h = (h ^ byte) * 0x100000001B3
            h &= MASK64
        self.h = h


# Each case draws its inputs in the probe's order and returns the floats of
# its results in the order the probe adds them.

def _near_unit_or_any(r):
    """A near-unit quaternion half the time, else any."""
    return NearUnit(r) if r.below(2) == 0 else Quat(r)


def _one(gen, op):
    return lambda r: _floats(op(gen(r)))


def _two(gen_a, gen_b, op):
    def case(r):
        a = gen_a(r)
        return _floats(op(a, gen_b(r)))
    return case


def _floats(v):
    return v if isinstance(v, (tuple, list)) else (v,)


def _and_negated(gen, sub, neg):
    """a - b, then -a."""
    def case(r):
        a = gen(r)
        return _floats(sub(a, gen(r))) + _floats(neg(a))
    return case


def _both_sides(gen, times, scaled_by):
    """v * s, then s * v."""
    def case(r):
        v = gen(r)
        s = Float(r)
        return _floats(times(v, s)) + _floats(scaled_by(s, v))
    return case


def _paired(gen, partner, op):
    """op(a, b) with b a partner of a; a truth value as 1 or 0."""
    def case(r):
        a = gen(r)
        result = op(a, partner(r, a))
        return (1.0 if result else 0.0,) if isinstance(result, bool) else result
    return case


def _indexed(gen):
    def case(r):
        v = gen(r)
        return [model.component(v, i) for i in INDICES]
    return case


def _normalized(draw, n, normalized):
    """normalized() of a vector of n components, one case in four along one
    axis, its length within 4 ulps of the threshold, the other components
    signed zeros."""
    def case(r):
        v = draw(r)
        if r.below(4) == 0:
            signs = r.below(2 << n)
            c = [-0.0 if signs & (1 << i) else 0.0 for i in range(n)]
            t = Nudged(r, model.DEGENERACY_THRESHOLD)
            c[r.below(n)] = -t if signs & (1 << n) else t
            v = tuple(c)
        return normalized(v)
    return case


def _clamped(draw, partner, clamp):
    """clamp(v, lo, hi): lo a partner of v, hi a partner or any vector."""
    def case(r):
        v = draw(r)
        lo = partner(r, v)
        hi = partner(r, v) if r.below(2) == 0 else draw(r)
        return clamp(v, lo, hi)
    return case


def _lerp_vec2(r):
    a = Vec2(r)
    b = Vec2(r)
    return model.vec2_lerp(a, b, Float(r))


def _clamp_float(r):
    """Bounds alike v (v itself, -v or any float), hi half the time any."""
    v = Float(r)
    lo = Alike(r, v)
    hi = Alike(r, v) if r.below(2) == 0 else Float(r)
    return (model.clamp_float(v, lo, hi),)


def _lerp(r):
    a = Vec3(r)
    b = Vec3(r)
    return model.vec3_lerp(a, b, Float(r))


def _translate(r):
    t = Vec3(r)
    return model.mat4_translate(t) * 2  # the vec3 and the x, y, z overloads


def _scale(r):
    s = Vec3(r)
    return model.mat4_scale(s) * 2


def _look_at(r):
    eye = Vec3(r)
    target = eye if r.below(4) == 0 else Vec3(r)
    return model.mat4_look_at(eye, target, Vec3(r))


def _transform_points(r):
    m = Mat4(r)
    into_other = [Vec3(r) for _ in range(21)]
    in_place = [Vec3(r) for _ in range(5)]
    out = model.mat4_transform_points(m, into_other)
    out += model.mat4_transform_points(m, in_place)
    return [c for p in out for c in p]


def _direction(r):
    """A vector, one time in four of signed zeros."""
    v = Vec3(r)
    if r.below(4) != 0:
        return v
    signs = r.below(8)
    return tuple(-0.0 if signs & bit else 0.0 for bit in (1, 2, 4))


def _batch_21_and_5(r, vector, batch):
    """21 vectors into another array, then 5 in place."""
    into_other = [vector(r) for _ in range(21)]
    in_place = [vector(r) for _ in range(5)]
    return [c for v in batch(into_other) + batch(in_place) for c in v]


def _transform_points_affine(r):
    m = Mat4(r)
    signs = r.below(8)
    for c in range(3):  # the bottom row's zeros, then 1
        m[c * 4 + 3] = -0.0 if signs & (1 << c) else 0.0
    m[15] = 1.0
    if r.below(4) == 0:  # a near miss
        c = r.below(4)
        m[c * 4 + 3] = Float(r)
    return _batch_21_and_5(r, Vec3, lambda points: model.mat4_transform_points(m, points))


def _transform_vectors(r):
    m = Mat4(r)
    return _batch_21_and_5(r, _direction, lambda vectors: model.mat4_transform_vectors(m, vectors))


def _rotate_batch(r):
    q = _near_unit_or_any(r)
    return _batch_21_and_5(r, _direction, lambda vectors: model.quat_rotate_all(q, vectors))


# mat3 batches

def _batch_2d(r, directions, batch):
    """21 2D points into another array, then 5 in place; one direction in
    four a pair of signed zeros."""
    def draw():
        x, y = Float(r), Float(r)
        if not directions or r.below(4) != 0:
            return (x, y)
        signs = r.below(4)
        return (-0.0 if signs & 1 else 0.0, -0.0 if signs & 2 else 0.0)
    into_other = [draw() for _ in range(21)]
    in_place = [draw() for _ in range(5)]
    return [c for p in batch(into_other) + batch(in_place) for c in p]


def _mat3_transform_points(r):
    m = Mat3(r)
    kind = r.below(4)
    if kind < 2:  # w at the threshold, or w exactly 1 but not affine
        signs = r.below(8)
        m[2] = -0.0 if signs & 1 else 0.0
        m[5] = -0.0 if signs & 2 else 0.0
        if kind == 0:
            t = Nudged(r, model.DEGENERACY_THRESHOLD)
            m[8] = -t if signs & 4 else t
        else:
            s = Nudged(r, from_bits(0x2B800000))  # 2^-40
            m[2] = -s if signs & 4 else s
            m[8] = 1.0
    return _batch_2d(r, False, lambda points: model.mat3_transform_points(m, points))


def _mat3_transform_points_affine(r):
    m = Mat3(r)
    signs = r.below(4)
    m[2] = -0.0 if signs & 1 else 0.0
    m[5] = -0.0 if signs & 2 else 0.0
    m[8] = 1.0
    if r.below(4) == 0:  # a near miss
        c = r.below(3)
        m[3 * c + 2] = Float(r)
    return _batch_2d(r, False, lambda points: model.mat3_transform_points(m, points))


def _mat3_transform_vectors(r):
    m = Mat3(r)
    return _batch_2d(r, True, lambda vectors: model.mat3_transform_vectors(m, vectors))


def _transform_point(r):
    m = Mat4(r)
    if r.below(2) == 0:
        m[15] = 1.0  # affine-like rows as well
    return model.mat4_transform_point(m, Vec3(r))


def _from_columns(r):
    c0, c1, c2 = Vec4(r), Vec4(r), Vec4(r)
    return model.mat4_from_columns(c0, c1, c2, Vec4(r))


def _from_quat(r):
    return model.mat4_from_quat(_near_unit_or_any(r))


def _parts(draw, n, part):
    """Every column (or row) of a drawn n x n matrix, part(m, i) for i in
    order, one list."""
    def case(r):
        m = draw(r)
        return [e for i in range(n) for e in part(m, i)]
    return case


def _scaled_quat(r):
    s = Float(r)
    return model.quat_scaled_by(s, Quat(r))


def _mat4_products(r):
    m = Mat4(r)
    by_vector = model.mat4_mul_vec4(m, Vec4(r))
    return list(by_vector) + model.mat4_mul_mat4(m, Mat4(r))


def _transform_vector(r):
    m = Mat4(r)
    v = Vec3(r)
    if r.below(4) == 0:  # a vector of signed zeros
        signs = r.below(8)
        v = tuple(-0.0 if signs & bit else 0.0 for bit in (1, 2, 4))
    return model.mat4_transform_vector(m, v)
def _affine_or_any(r):
    m = Mat4(r)
    if r.below(2) == 0:
        m[3] = m[7] = m[11] = 0.0  # bottom row (0, 0, 0, 1)
        m[15] = 1.0
    return m


# mat3, and mat4's conversions to and from it, as the probe draws them.

def _mat3_defaults(_):
    return model.mat3_zero() + [0.0] * 4 + [0.0] * 12


def _mat3_from_columns(r):
    c0, c1 = Vec3(r), Vec3(r)
    return model.mat3_from_columns(c0, c1, Vec3(r))


def _mat3_builder(builder):
    """builder(x, y), for the vec2 overload and the x, y one."""
    def case(r):
        x = Float(r)
        y = Float(r)
        return builder(x, y) * 2
    return case


def _mat3_from_quat(r):
    return model.mat3_from_quat(_near_unit_or_any(r))


def _pair_of(draw, n):
    """Two values of n floats: equal, one element negated or fresh, or any."""
    def pair(r):
        a = draw(r)
        kind = r.below(3)
        b = a
        if kind == 1:
            c = list(a)
            i = r.below(n)
            c[i] = -c[i] if r.below(2) == 0 else Float(r)
            b = type(a)(c)
        elif kind == 2:
            b = draw(r)
        return a, b
    return pair


def _compared(pair, predicate):
    """1 where predicate holds for the pair drawn, else 0."""
    return lambda r: (1.0 if predicate(*pair(r)) else 0.0,)


def _mat3_products(r):
    m = Mat3(r)
    by_vector = model.mat3_mul_vec3(m, _direction(r))
    return list(by_vector) + model.mat3_mul_mat3(m, Mat3(r))


def _mat3_or_small(r):
    m = Mat3(r)
    if r.below(4) == 0:
        m = [SMALL[r.below(7)] for _ in range(9)]
    return m


def _mat3_transform_point(r):
    """Any matrix, or a bottom row (+-0, +-0, e): e = 1, e near
    +-DEGENERACY_THRESHOLD, or e near 1."""
    m = Mat3(r)
    kind = r.below(4)
    if kind != 0:
        signs = r.below(8)
        m[2] = -0.0 if signs & 1 else 0.0
        m[5] = -0.0 if signs & 2 else 0.0
        t = Nudged(r, model.DEGENERACY_THRESHOLD)
        if kind == 1:
            m[8] = 1.0
        elif kind == 2:
            m[8] = -t if signs & 4 else t
        else:
            m[8] = Nudged(r, 1.0)
    x = Float(r)
    return model.mat3_transform_point(m, (x, Float(r)))


def _mat3_transform_vector(r):
    m = Mat3(r)
    x, y = Float(r), Float(r)
    if r.below(4) == 0:
        signs = r.below(4)
        x = -0.0 if signs & 1 else 0.0
        y = -0.0 if signs & 2 else 0.0
    return model.mat3_transform_vector(m, (x, y))


def _padded_vec3(r):
    p = model.padded_vec3(Vec3(r))
    return list(p) + list(model.padded_vec3_xyz(p))


def _padded_mat3(r):
    p = model.padded_mat3(Mat3(r))
    out = list(p)
    for c in range(3):
        p[c * 4 + 3] = Float(r)
    return out + model.padded_mat3_unpadded(p)


def _mat3_approx_equal(r):
    tolerance, a, b = _partners(r, 9)
    return (model.approx_equal_all(a, b, tolerance),)


def _rotate(r):
    q = _near_unit_or_any(r)
    return model.quat_rotate(q, Vec3(r))


def _interpolation(op):
    """slerp's and nlerp's inputs: equal, near-unit or any quaternions, and
    a t from a table or any float."""
    def case(r):
        kind = r.below(4)
        a = Quat(r) if kind == 3 else NearUnit(r)
        if kind == 0:
            b = a
        elif kind == 3:
            b = Quat(r)
        else:
            b = NearUnit(r)
        t = SLERP_T[r.below(9)] if r.below(2) == 0 else Float(r)
        return op(a, b, t)
    return case


def _sum_of_products(r):
    f = [Float(r) for _ in range(8)]
    return [model.sum_of_products(*f[:n]) for n in (4, 6, 8)]


def _partners(r, n):
    """approxEqual's inputs: a tolerance, then n floats of a, each followed
    by its partner in b."""
    tolerance = Tolerance(r)
    a, b = [], []
    for _ in range(n):
        a.append(Float(r))
        b.append(Partner(r, a[-1]))
    return tolerance, a, b


def _approx_equal(r):
    tolerance, a, b = _partners(r, 16)
    return [model.approx_equal(a[0], b[0], tolerance)] + [
        model.approx_equal_all(a[:n], b[:n], tolerance) for n in (3, 4, 4, 16)]


def _ulp_distance(r):
    a = Float(r)
    b = Nudged(r, a) if r.below(2) == 0 else Float(r)
    return (model.ulp_distance(a, b),)


def _approx_equal_vec2(r):
    tolerance, a, b = _partners(r, 2)
    return (model.approx_equal_vec2(a, b, tolerance),)


def _ulp_distance_vec2(r):
    """Each component of b a neighbour of a's or any float."""
    a = Vec2(r)
    b = tuple(Nudged(r, c) if r.below(2) == 0 else Float(r) for c in a)
    return (model.ulp_distance_vec2(a, b),)


def _operator_mul(r):
    a = Quat(r)
    return model.quat_mul(a, Quat(r)) + model.quat_scale(a, Float(r))


def _inverted(r):
    q = _near_unit_or_any(r)
    return model.quat_inverted(q)


FROM_TO_PARTS = (0.0, -0.0, 1.0, -1.0, 0.5, 2.0)


def _from_to(r):
    kind = r.below(4)
    a = Vec3(r)
    if kind == 3:
        a = tuple(FROM_TO_PARTS[r.below(6)] for _ in range(3))
    b = Vec3(r) if kind == 0 else (-a[0], -a[1], -a[2])
    if kind == 2:
        b = tuple(from_bits((to_bits(c) + r.below(9) - 4) & 0xFFFFFFFF) for c in b)
    return model.quat_from_to(a, b)


FROM_MAT4_DIAGONAL = (-1.0, 0.0, 1.0, 0.5, -0.5)


def _from_mat4(r):
    m = Mat4(r)
    if r.below(4) == 0:
        for i in range(3):
            m[i * 5] = FROM_MAT4_DIAGONAL[r.below(5)]
    return model.quat_from_mat4(m)


# Euler angles, axis and angle, lookRotation, lookTo, fromTrs and decompose:
# the probe's cases, draw for draw. An order is one of the six or, one time
# in seven, a value outside them.
def _order(r):
    return r.below(7)


EULER_DEGENERATE = [(0.0, 0.0, 0.0, 0.0), (-0.0, 0.0, -0.0, -0.0),
                    (from_bits(0x7FC00000), 0.0, 0.0, 1.0), (0.0, from_bits(0x7F800000), 0.0, 1.0),
                    tuple(from_bits(to_bits(x)) for x in (5e-5, 0.0, -5e-5, 5e-5)),
                    (0.0, 0.0, 0.0, -1.0)]
EULER_MIDDLE = [1, 2, 0, 2, 0, 1, 1]  # each order's second axis


def _turn(r, order):
    """Any, near-unit, near and at gimbal lock (fromEuler's), degenerate."""
    kind = r.below(8)
    if kind < 3:
        return Quat(r)
    if kind == 3:
        return NearUnit(r)
    if kind == 7:
        return EULER_DEGENERATE[r.below(6)]
    angles = [Plain(r) for _ in range(3)]
    if kind == 6:
        b = Nudged(r, model.HALF_PI)
    else:
        b = model.sub(model.HALF_PI, 2.0 ** -r.below(30))
    angles[EULER_MIDDLE[order]] = b if r.below(2) == 0 else -b
    return model.quat_from_euler(angles, order)


def _from_euler(op):
    def case(r):
        angles = Vec3(r)
        return op(angles, _order(r))
    return case


def _to_euler(r):
    order = _order(r)
    return model.quat_to_euler(_turn(r, order), order)


SPIN_ANGLES = [from_bits(to_bits(x)) for x in (
    1e-6, 1e-3, 0.5, 3.1, 3.1415925, model.PI, 3.1415930, 3.2, -1e-6, -3.1415925)]
SPIN_TINY = [from_bits(to_bits(x)) for x in (1e-30, 1e-20, 1e-3)]
TINY_W = from_bits(to_bits(1e-30))


def _spin(r):
    """The axis and angle's quaternions."""
    kind = r.below(4)
    if kind == 0:
        return Quat(r)
    if kind == 1:
        return NearUnit(r) if r.below(2) == 0 else model.quat_neg(NearUnit(r))
    if kind == 2:
        axis = PlainVec3(r)
        return model.quat_from_axis_angle(axis, Nudged(r, SPIN_ANGLES[r.below(10)]))
    c = []
    for _ in range(3):
        k = r.below(4)
        t = 0.0 if k == 3 else Nudged(r, SPIN_TINY[k])
        c.append(t if r.below(2) == 0 else -t)
    w = 1.0 if r.below(2) == 0 else TINY_W
    c.append(w if r.below(2) == 0 else -w)
    return tuple(c)


def _look_rotation(r):
    kind = r.below(4)
    forward = _direction(r) if kind == 0 else PlainVec3(r)
    if kind == 1:
        c = [0.0, -0.0, 0.0]
        axis = r.below(3)
        t = model.DEGENERACY_THRESHOLD
        c[axis] = Nudged(r, t if r.below(2) == 0 else -t)
        forward = tuple(c)
    up_kind = r.below(4)
    if up_kind == 0:
        up = Vec3(r)
    elif up_kind == 1:
        up = (0.0, 1.0, 0.0)
    elif up_kind == 2:
        up = model.vec3_times(forward, Plain(r))
    else:
        up = PlainVec3(r)
    return model.quat_look_rotation(forward, up)


def _look_to(r):
    eye = Vec3(r)
    direction = _direction(r)
    up = direction if r.below(4) == 0 else Vec3(r)
    return model.mat4_look_to(eye, direction, up)


def _from_trs(r):
    translation = Vec3(r)
    rotation = _near_unit_or_any(r)
    scale = Vec3(r)
    r.below(2)  # isTrs, not read
    return model.mat4_from_trs(translation, rotation, scale) * 2  # both overloads


DECOMPOSE_SCALES = [from_bits(to_bits(x)) for x in (0.0, -0.0, 5e-5, -5e-5, 1.0, -1.0, 0.5, 2.0)]


def _decompose(r):
    kind = r.below(8)
    if kind == 0:
        m = Mat4(r)
    else:
        t = PlainVec3(r)
        q = NearUnit(r)
        if r.below(2) == 0:
            axis = PlainVec3(r)
            q = model.quat_from_axis_angle(axis, Plain(r))
        s = [DECOMPOSE_SCALES[r.below(8)] if kind == 2 else Plain(r) for _ in range(3)]
        m = model.mat4_from_trs(t, (0.0, 0.0, 0.0, 1.0) if kind == 3 else q, s)
        if kind == 5:
            c = r.below(3)
            row = r.below(3)
            m[c * 4 + row] = model.add(m[c * 4 + row], Plain(r))
        elif kind == 6:
            c = r.below(3)
            n = (c + 1) % 3
            for row in range(3):
                m[n * 4 + row] = m[c * 4 + row]
        elif kind == 7:
            c = r.below(4)
            m[c * 4 + 3] = Float(r) if r.below(2) == 0 else Nudged(r, m[c * 4 + 3])
    translation, rotation, scale, is_trs = model.mat4_decompose(m)
    return list(translation) + list(rotation) + list(scale) + [is_trs]


# Projections, window coordinates and rays. The depth range is any of the
# three, or a value outside them, which counts as -1..1.
def _depth(r):
    return r.below(4)


def _perspective(r):
    p = Vec4(r)
    return (model.mat4_perspective(*p) +
            model.mat4_perspective_in(p[0], p[1], p[2], p[3], _depth(r)))


def _perspective_infinite(r):
    p = Vec3(r)
    return model.mat4_perspective_infinite(p[0], p[1], p[2], _depth(r))


def _volume(builder):
    def case(r):
        a = Vec3(r)
        b = Vec3(r)
        return builder(a[0], a[1], a[2], b[0], b[1], b[2], _depth(r))
    return case


def _window(op):
    """op(point, view, projection, viewport, depth): the view affine or any,
    the projection any."""
    def case(r):
        p = Vec3(r)
        view = _affine_or_any(r)
        projection = Mat4(r)
        viewport = Vec4(r)
        return op(p, view, projection, viewport, _depth(r))
    return case


def _pick_ray(r):
    x = Float(r)
    y = Float(r)
    view = _affine_or_any(r)
    projection = Mat4(r)
    viewport = Vec4(r)
    return model.pick_ray(x, y, view, projection, viewport, _depth(r))


def _point_at(r):
    origin = Vec3(r)
    direction = Vec3(r)
    return model.ray_point_at(origin, direction, Float(r))


def _intersect_plane(r):
    origin = Vec3(r)
    direction = Vec3(r)
    normal = Vec3(r)
    return (model.ray_intersect_plane(origin, direction, normal, Float(r)),)


def _intersect_sphere(r):
    origin = Vec3(r)
    direction = Vec3(r)
    centre = Vec3(r)
    return (model.ray_intersect_sphere(origin, direction, centre, Float(r)),)


# ---------------------------------------------------------------------------
# Bounding volumes, culling and picking: the probe's structured cases (see
# probe.cpp), draw for draw.

def _box(r):
    """One in eight empty(), one in eight a point, two in eight a vector and
    its partner, else vexo::min and vexo::max of two vectors."""
    kind = r.below(8)
    if kind == 0:
        return model.aabb_empty()
    a = Vec3(r)
    if kind == 1:
        return (a, a)
    if kind < 4:
        return (a, Partner3(r, a))
    b = Vec3(r)
    return (model.vec3_min(a, b), model.vec3_max(a, b))


def _affine_matrix(r):
    kind = r.below(3)
    if kind == 0:
        return Mat4(r)
    if kind == 1:
        m = model.mat4_translate(PlainVec3(r))
        for c in range(3):
            for row in range(3):
                m[c * 4 + row] = SMALL[r.below(7)]
        return m
    t = PlainVec3(r)
    axis = PlainVec3(r)
    angle = Plain(r)
    s = PlainVec3(r)
    return model.mat4_mul_mat4(model.mat4_mul_mat4(model.mat4_translate(t),
                                                   model.mat4_rotate(axis, angle)),
                               model.mat4_scale(s))


RADII = [from_bits(to_bits(x)) for x in (0.0, -0.0, 1e-6, 0.01, 0.5, 2.0, -1.0, float("nan"))]


def _radius(r):
    return RADII[r.below(8)] if r.below(2) == 0 else Float(r)


FOV = [from_bits(to_bits(x)) for x in (0.25, 1.0, 1.5, 2.5)]
ASPECT = [0.5, 1.0, 1.5, 2.0]
NEAR = [from_bits(to_bits(x)) for x in (0.01, 0.1, 1.0, 3.0)]
FAR = [5.0, 100.0, 1000.0, 1e6]


def _camera(r):
    """(m, depth, m's inverse)."""
    kind = r.below(4)
    if kind == 0:
        m = Mat4(r)
        depth = _depth(r)
    else:
        depth = r.below(3)
        eye = PlainVec3(r)
        target = PlainVec3(r)
        up = (0.0, 1.0, 0.0) if r.below(2) == 0 else PlainVec3(r)
        fov = FOV[r.below(4)]
        aspect = ASPECT[r.below(4)]
        z_near = NEAR[r.below(4)]
        z_far = FAR[r.below(4)]
        if kind == 1:
            projection = model.mat4_perspective_in(fov, aspect, z_near, z_far, depth)
        elif kind == 2:
            projection = model.mat4_ortho(-aspect, aspect, -fov, fov, z_near, z_far, depth)
        else:
            projection = model.mat4_perspective_infinite(fov, aspect, z_near, depth)
        m = model.mat4_mul_mat4(projection, model.mat4_look_at(eye, target, up))
    return m, depth, model.mat4_inverted(m)


NDC = [-1.0, -0.5, 0.0, 0.5, 1.0]


def _near_point(r, camera):
    ndc = tuple(NDC[r.below(5)] for _ in range(3))
    p = model.mat4_transform_point(camera[2], ndc)
    return tuple(Nudged(r, x) for x in p)


def _near_sphere(r, camera, f):
    if r.below(4) == 0:
        centre = Vec3(r)
        return (centre, _radius(r))
    p = _near_point(r, camera)
    radius = RADII[r.below(8)]
    n = f[r.below(6)][0]
    return (model.vec3_sub(p, model.vec3_times(n, radius)), radius)


EXTENTS = [from_bits(to_bits(x)) for x in (0.0, 1e-6, 0.01, 0.5, 2.0)]


def _near_box(r, camera, f):
    if r.below(4) == 0:
        return _box(r)
    p = _near_point(r, camera)
    e = EXTENTS[r.below(5)]
    n = f[r.below(6)][0]
    below = tuple(e if n[i] > 0.0 else 0.0 for i in range(3))
    above = tuple(0.0 if n[i] > 0.0 else e for i in range(3))
    return (model.vec3_sub(p, below), model.vec3_add(p, above))


def _box_and_ray(r):
    """(box, origin, direction)."""
    kind = r.below(4)
    if kind == 0:
        box = _box(r)
        origin = Vec3(r)
        return box, origin, _direction(r)
    a = PlainVec3(r)
    b = PlainVec3(r)
    box = (model.vec3_min(a, b), model.vec3_max(a, b))
    centre = model.aabb_centre(box)
    target = []
    for i in range(3):
        where = r.below(3)
        target.append(Nudged(r, (box[0], box[1], centre)[where][i]))
    start = centre if kind == 3 else PlainVec3(r)
    origin = list(start)
    direction = list(model.vec3_sub(tuple(target), start))
    if kind == 2:
        zeros = r.below(8)
        for i in range(3):
            if zeros & (1 << i):
                direction[i] = -0.0 if zeros & 4 else 0.0
                origin[i] = target[i]
    return box, tuple(origin), tuple(direction)


REACH = [from_bits(to_bits(x)) for x in (1.0, 1.0000001, 0.9999999, 1.5, 0.33333334, 0.5)]


def _triangle_and_ray(r):
    """(a, b, c, origin, direction)."""
    kind = r.below(4)
    if kind == 0:
        v = [Vec3(r) for _ in range(3)]
        origin = Vec3(r)
        return v + [origin, _direction(r)]
    v = [PlainVec3(r), PlainVec3(r)]
    shape = r.below(8)
    v.append(v[0] if shape == 0 else
             model.vec3_lerp(v[0], v[1], 0.5) if shape == 1 else PlainVec3(r))
    i = r.below(3)
    aim = v[i]
    if r.below(4) != 0:
        edge = model.vec3_lerp(v[(i + 1) % 3], v[(i + 2) % 3], 0.5)
        aim = model.vec3_lerp(v[i], edge, REACH[r.below(6)])
    target = tuple(Nudged(r, x) for x in aim)
    start = r.below(8)
    origin = model.vec3_lerp(v[0], v[1], -1.0) if start == 0 else PlainVec3(r)
    direction = model.vec3_sub(target, origin)
    if start == 1:
        direction = model.vec3_neg(direction)
    return v + [origin, direction]


def _plane_floats(pl):
    return list(pl[0]) + [pl[1]]


def _box_floats(box):
    return list(box[0]) + list(box[1])


def _truth(b):
    return (1 if b else 0,)


def _from_point_normal(r):
    point = Vec3(r)
    return _plane_floats(model.plane_from_point_normal(point, _direction(r)))


def _from_points(r):
    kind = r.below(4)
    if kind == 2:
        a, b, c = SmallVec3(r), SmallVec3(r), SmallVec3(r)
    else:
        a = Vec3(r)
        b = Vec3(r)
        c = Vec3(r) if kind == 0 else a if kind == 1 else model.vec3_lerp(a, b, 2.0)
    return _plane_floats(model.plane_from_points(a, b, c))


def _signed_distance(r):
    normal = _direction(r)
    offset = Float(r)
    return (model.plane_signed_distance((normal, offset), Vec3(r)),)


def _plane_normalized(r):
    normal = _direction(r)
    if r.below(4) == 0:
        signs = r.below(4)
        normal = (Special(r), -0.0 if signs & 1 else 0.0, -0.0 if signs & 2 else 0.0)
    return _plane_floats(model.plane_normalized((normal, Float(r))))


def _sphere_transformed(r):
    m = _affine_matrix(r)
    centre = Vec3(r)
    s = model.sphere_transformed((centre, _radius(r)), m)
    return list(s[0]) + [s[1]]


def _merged(r):
    box = _box(r)
    other = _box(r)
    return (_box_floats(model.aabb_merged(box, other)) +
            _box_floats(model.aabb_merged_point(box, Vec3(r))))


def _from_points_box(r):
    count = r.below(6)
    return _box_floats(model.aabb_from_points([Vec3(r) for _ in range(count)]))


def _contains(r):
    box = _box(r)
    p = []
    for i in range(3):
        where = r.below(3)
        p.append(Float(r) if where == 2 else Nudged(r, box[where][i]))
    return _truth(model.aabb_contains(box, p))


def _intersects(r):
    box = _box(r)
    if r.below(2) == 0:
        other = _box(r)
    else:
        lo, hi = box
        a, b = [], []
        for i in range(3):
            side = r.below(3)
            a.append(Nudged(r, hi[i]) if side == 0 else Nudged(r, lo[i]) if side == 1 else lo[i])
            b.append(Nudged(r, hi[i]) if side == 0 else Nudged(r, lo[i]) if side == 1 else hi[i])
        other = (tuple(a), tuple(b))
    return _truth(model.aabb_intersects(box, other))


def _box_transformed(r):
    box = _box(r)
    return _box_floats(model.aabb_transformed(box, _affine_matrix(r)))


def _with_frustum(op):
    """op(r, camera, frustum) after the probe's camera and its frustum."""
    def case(r):
        camera = _camera(r)
        return op(r, camera, model.frustum_from_matrix(camera[0], camera[1]))
    return case


def _frustum_floats(f):
    return [x for pl in f for x in _plane_floats(pl)]


def _cull(near, test):
    def op(r, camera, f):
        count = r.below(20)
        return model.frustum_cull(f, [near(r, camera, f) for _ in range(count)], test)
    return op


def _contains_point(r, camera, f):
    p = Vec3(r) if r.below(4) == 0 else _near_point(r, camera)
    return _truth(model.frustum_contains(f, p))


def _intersect_aabb(r):
    box, origin, direction = _box_and_ray(r)
    return (model.ray_intersect_aabb(origin, direction, box),)


def _intersect_triangle(r):
    a, b, c, origin, direction = _triangle_and_ray(r)
    return (model.ray_intersect_triangle(origin, direction, a, b, c),)


def _hit_triangle(r):
    a, b, c, origin, direction = _triangle_and_ray(r)
    t, weights = model.ray_hit_triangle(origin, direction, a, b, c)
    return [t] + list(weights)


# The named constants digested first on the constants line, in this order,
# then the default mat4 (zero), quat (identity), vec3, vec4 and ray (zeros).
CONSTANTS = ("PI", "TWO_PI", "HALF_PI", "DEG_TO_RAD", "RAD_TO_DEG",
             "DEGENERACY_THRESHOLD", "SLERP_LINEAR_THRESHOLD", "NO_HIT")


def _constants(_):
    return ([getattr(model, name) for name in CONSTANTS] + model.mat4_zero() +
            [0.0, 0.0, 0.0, 1.0] + [0.0] * 3 + [0.0] * 4 + [0.0] * 6)


def _environment_predicate(predicate):
    def case(_):
        return [1 if predicate(bits & 1 != 0, bits & 2 != 0, bits & 4 != 0) else 0
                for bits in range(8)]
    return case


def _caller_sum(r):
    a = Float(r)
    b = Float(r)
    c = Float(r)
    v = Vec3(r)
    w = Vec4(r)
    q = Quat(r)
    m = Mat4(r)
    results = [
        model.radians(a),
        model.product(a, b),
        model.vec3_times(v, a)[0],
        model.vec3_scaled_by(a, v)[1],
        model.vec4_times(w, a)[2],
        model.vec4_scaled_by(a, w)[3],
        model.quat_scale(q, a)[0],
        model.quat_normalized(q)[1],
        model.quat_from_axis_angle(v, a)[2],
        model.quat_from_mat4(m)[3],
        model.mat4_perspective_in(a, b, v[0], v[1], model.ZERO_TO_ONE)[14],
        model.mat4_ortho(w[0], w[1], w[2], w[3], a, b, model.ONE_TO_ZERO)[14],
    ]
    return [model.add(x, c) for x in results]


def _fma_caller(r):
    a = Vec3(r)
    b = Vec3(r)
    p = Quat(r)
    q = Quat(r)
    m = Mat4(r)
    v = Vec4(r)
    c = Float(r)
    out = [model.add(model.vec3_dot(a, b), c)]
    out += model.vec3_cross(a, b)
    out.append(model.add(model.quat_mul(p, q)[0], c))
    out += model.quat_rotate(p, a)
    out += model.mat4_mul_vec4(m, v)
    out += model.mat4_transform_point(m, a)
    out += model.mat4_transform_vector(m, b)
    out.append(model.add(model.radians(c), a[0]))
    out.append(model.add(model.sum_of_products(a[0], b[0], a[1], b[1]), c))
    out += model.mat4_look_at(a, b, v[:3])
    return out


# Quaternion log, exp, pow, squadControl and squad, and the cubic curves: the
# probe's cases, draw for draw.
from inputs import Vec2  # noqa: E402

SPECIAL_TURNS = [(0.0, 0.0, 0.0, 1.0), (0.0, 0.0, 0.0, -1.0), (0.0, 0.0, 0.0, 0.0),
                 (-0.0, 0.0, -0.0, -0.0),
                 (from_bits(0x19416D9A), 0.0, from_bits(0x99416D9A), 1.0),  # +-1e-23f
                 (from_bits(0x7FC00000), 0.0, 0.0, 1.0), (0.0, model.INF, 0.0, 1.0),
                 (0.0, 0.0, 0.0, model.INF)]
EXPONENTS = [0.0, -0.0, 1.0, 0.5, -0.5, 0.25, 2.0, -1.0, 3.0]
TINY = [0.0, -0.0, from_bits(0x19416D9A), from_bits(0x8DA24260)]  # 1e-23f, -1e-30f
SQUAD_T = [0.0, 1.0, 0.5, 0.25, 0.75, -0.25, 1.25]
CURVE_T = [0.0, 1.0, 0.5, 0.25, 0.75, -0.0, -0.5, 1.5, 2.0]


def _rotation(r):
    kind = r.below(8)
    if kind < 2:
        return NearUnit(r)
    if kind == 2:
        return model.quat_neg(NearUnit(r))
    if kind == 3:
        axis = PlainVec3(r)
        return model.quat_from_axis_angle(axis, Plain(r))
    if kind == 7:
        return SPECIAL_TURNS[r.below(8)]
    return Quat(r)


def _exp(r):
    kind = r.below(4)
    if kind == 0:
        q = Quat(r)
    elif kind == 1:
        q = model.quat_log(_rotation(r))
    elif kind == 2:
        q = PlainVec3(r) + ((0.0 if r.below(2) == 0 else -0.0),)
    else:
        x = TINY[r.below(4)]
        z = TINY[r.below(4)]
        q = (x, 0.0, z, Float(r))
    return model.quat_exp(q)


def _pow(r):
    q = _rotation(r)
    t = EXPONENTS[r.below(9)] if r.below(2) == 0 else Float(r)
    return model.quat_pow(q, t)


def _neighbour(r, q1):
    q = q1 if r.below(4) == 0 else _rotation(r)
    return q if r.below(2) == 0 else model.quat_neg(q)


def _squad_control(r):
    q1 = _rotation(r)
    q0 = _neighbour(r, q1)
    return model.quat_squad_control(q0, q1, _neighbour(r, q1))


def _squad(r):
    q1 = _rotation(r)
    q2 = _rotation(r)
    controls = []
    for _ in range(2):
        if r.below(2) == 0:
            controls.append(_rotation(r))
        else:
            key = q1 if r.below(2) == 0 else q2
            q0 = _rotation(r)
            controls.append(model.quat_squad_control(q0, key, _rotation(r)))
    t = SQUAD_T[r.below(7)] if r.below(2) == 0 else Float(r)
    return model.quat_squad(q1, controls[0], controls[1], q2, t)


def _curve(point, f):
    def case(r):
        p = [point(r) for _ in range(4)]
        t = CURVE_T[r.below(9)] if r.below(2) == 0 else Float(r)
        return f(p[0], p[1], p[2], p[3], t)
    return case


def _point3(r):
    return Vec3(r) if r.below(2) == 0 else PlainVec3(r)


def _point2(r):
    return Vec2(r) if r.below(2) == 0 else (Plain(r), Plain(r))


# Inputs per operation, as probe.cpp's kCases, unless a line says otherwise.
CASES_EACH = 5000

# One line per operation, in the probe's order: its name, the number of
# cases (the probe's), the cost of one case relative to the cheapest, which
# only balances the pieces, and the case.

CASES = [
    ("constants", 1, 10, _constants),
    ("floatEnvironment.current", 1, 1, lambda r: model.float_environment_current()),
    ("floatEnvironment.isDefault", 1, 1, _environment_predicate(model.float_environment_is_default)),
    ("floatEnvironment.isReproducible", 1, 1,
     _environment_predicate(model.float_environment_is_reproducible)),
    ("radians", CASES_EACH, 1, _one(Float, model.radians)),
    ("degrees", CASES_EACH, 1, _one(Float, model.degrees)),
    ("product", CASES_EACH, 1, _two(Float, Float, model.product)),
    ("sumOfProducts", CASES_EACH, 6, _sum_of_products),
    ("vec2.vec2/splat", 2000, 1, _one(Float, model.vec2_splat)),
    ("vec2.operator+", CASES_EACH, 4, _two(Vec2, Vec2, model.vec2_add)),
    ("vec2.operator-", CASES_EACH, 5, _and_negated(Vec2, model.vec2_sub, model.vec2_neg)),
    ("vec2.operator*", CASES_EACH, 5, _both_sides(Vec2, model.vec2_times, model.vec2_scaled_by)),
    ("vec2.operator/", CASES_EACH, 3, _two(Vec2, Float, model.vec2_div)),
    ("vec2.operator*/vec2", CASES_EACH, 4, _two(Vec2, Vec2, model.vec2_mul)),
    ("vec2.operator//vec2", CASES_EACH, 4, _two(Vec2, Vec2, model.vec2_div_vec2)),
    ("vec2.dot", CASES_EACH, 3, _two(Vec2, Vec2, model.vec2_dot)),
    ("vec2.cross", CASES_EACH, 3, _two(Vec2, Vec2, model.vec2_cross)),
    ("vec2.perpendicular", CASES_EACH, 2, _one(Vec2, model.vec2_perpendicular)),
    ("vec2.lengthSquared", CASES_EACH, 2, _one(Vec2, model.vec2_length_squared)),
    ("vec2.length", CASES_EACH, 3, _one(Vec2, model.vec2_length)),
    ("vec2.normalized", CASES_EACH, 4, _normalized(Vec2, 2, model.vec2_normalized)),
    ("vec2.operator==", CASES_EACH, 3, _paired(Vec2, Partner2, model.vec2_eq)),
    ("vec2.operator!=", CASES_EACH, 3, _paired(Vec2, Partner2, model.vec2_ne)),
    ("vec2.operator[]", 2000, 7, _indexed(Vec2)),
    ("min/vec2", CASES_EACH, 3, _paired(Vec2, Partner2, model.vec2_min)),
    ("max/vec2", CASES_EACH, 3, _paired(Vec2, Partner2, model.vec2_max)),
    ("abs/vec2", CASES_EACH, 2, _one(Vec2, model.vec2_abs)),
    ("clamp/vec2", CASES_EACH, 5, _clamped(Vec2, Partner2, model.vec2_clamp)),
    ("lerp/vec2", CASES_EACH, 5, _lerp_vec2),
    ("distance/vec2", CASES_EACH, 3, _two(Vec2, Vec2, model.vec2_distance)),
    ("clamp/float", CASES_EACH, 2, _clamp_float),
    ("vec3.operator+", CASES_EACH, 5, _two(Vec3, Vec3, model.vec3_add)),
    ("vec3.operator-", CASES_EACH, 6, _and_negated(Vec3, model.vec3_sub, model.vec3_neg)),
    ("vec3.operator/", CASES_EACH, 3, _two(Vec3, Float, model.vec3_div)),
    ("vec3.dot", CASES_EACH, 4, _two(Vec3, Vec3, model.vec3_dot)),
    ("vec3.cross", CASES_EACH, 5, _two(Vec3, Vec3, model.vec3_cross)),
    ("vec3.lengthSquared", CASES_EACH, 3, _one(Vec3, model.vec3_length_squared)),
    ("vec3.length", CASES_EACH, 3, _one(Vec3, model.vec3_length)),
    ("vec3.normalized", CASES_EACH, 3, _one(Vec3, model.vec3_normalized)),
    ("vec3.operator*", CASES_EACH, 6, _both_sides(Vec3, model.vec3_times, model.vec3_scaled_by)),
    ("vec3.vec3/splat", 2000, 1, _one(Float, model.vec3_splat)),
    ("vec3.operator*/vec3", CASES_EACH, 5, _two(Vec3, Vec3, model.vec3_mul)),
    ("vec3.operator//vec3", CASES_EACH, 5, _two(Vec3, Vec3, model.vec3_div_vec3)),
    ("vec3.operator==", CASES_EACH, 3, _paired(Vec3, Partner3, model.vec3_eq)),
    ("vec3.operator!=", CASES_EACH, 3, _paired(Vec3, Partner3, model.vec3_ne)),
    ("vec3.operator[]", 2000, 8, _indexed(Vec3)),
    ("vec3.xy", 2000, 2, _one(Vec3, model.vec3_xy)),
    ("min", CASES_EACH, 4, _paired(Vec3, Partner3, model.vec3_min)),
    ("max", CASES_EACH, 4, _paired(Vec3, Partner3, model.vec3_max)),
    ("abs", CASES_EACH, 3, _one(Vec3, model.vec3_abs)),
    ("clamp", CASES_EACH, 6, _clamped(Vec3, Partner3, model.vec3_clamp)),
    ("lerp", CASES_EACH, 6, _lerp),
    ("distance", CASES_EACH, 4, _two(Vec3, Vec3, model.vec3_distance)),
    ("vec4.perspectiveDivide", CASES_EACH, 3, _one(Vec4, model.vec4_perspective_divide)),
    ("vec4.operator+", CASES_EACH, 6, _two(Vec4, Vec4, model.vec4_add)),
    ("vec4.operator-", CASES_EACH, 8, _and_negated(Vec4, model.vec4_sub, model.vec4_neg)),
    ("vec4.operator*", CASES_EACH, 8, _both_sides(Vec4, model.vec4_times, model.vec4_scaled_by)),
    ("vec4.dot", CASES_EACH, 5, _two(Vec4, Vec4, model.vec4_dot)),
    ("vec4.operator/", CASES_EACH, 4, _two(Vec4, Float, model.vec4_div)),
    ("vec4.lengthSquared", CASES_EACH, 4, _one(Vec4, model.vec4_length_squared)),
    ("vec4.length", CASES_EACH, 4, _one(Vec4, model.vec4_length)),
    ("vec4.normalized", CASES_EACH, 5, _normalized(Vec4, 4, model.vec4_normalized)),
    ("vec4.operator==", CASES_EACH, 4, _paired(Vec4, Partner4, model.vec4_eq)),
    ("vec4.operator!=", CASES_EACH, 4, _paired(Vec4, Partner4, model.vec4_ne)),
    ("vec4.operator[]", 2000, 9, _indexed(Vec4)),
    ("vec4.xyz", 2000, 3, _one(Vec4, model.vec4_xyz)),
    ("vec4.xy", 2000, 3, _one(Vec4, model.vec4_xy)),
    ("vec4.vec4/splat", 2000, 1, _one(Float, model.vec4_splat)),
    ("mat4.identity", 1, 10, lambda r: model.mat4_identity()),
    ("mat4.translate", CASES_EACH, 8, _translate),
    ("mat4.scale", CASES_EACH, 8, _scale),
    ("mat4.rotateY", CASES_EACH, 4, _one(Float, model.mat4_rotate_y)),
    ("mat4.perspective", CASES_EACH, 12, _perspective),
    ("mat4.lookAt", CASES_EACH, 13, _look_at),
    ("mat4.fromColumns", CASES_EACH, 13, _from_columns),
    ("mat4.rotateX", CASES_EACH, 4, _one(Float, model.mat4_rotate_x)),
    ("mat4.rotateZ", CASES_EACH, 4, _one(Float, model.mat4_rotate_z)),
    ("mat4.rotate", CASES_EACH, 10, _two(Vec3, Float, model.mat4_rotate)),
    ("mat4.fromQuat", CASES_EACH, 9, _from_quat),
    ("mat4.transformPoints", 2000, 140, _transform_points),
    ("mat4.transformPoints/affine", 2000, 140, _transform_points_affine),
    ("mat4.transformVectors", 2000, 100, _transform_vectors),
    ("mat4.column", CASES_EACH, 14, _parts(Mat4, 4, model.mat4_column)),
    ("mat4.row", CASES_EACH, 14, _parts(Mat4, 4, model.mat4_row)),
    ("mat4.operator*", CASES_EACH, 38, _mat4_products),
    ("mat4.transposed", CASES_EACH, 14, _one(Mat4, model.mat4_transposed)),
    ("mat4.transformVector", CASES_EACH, 15, _transform_vector),
    ("mat4.transformPoint", CASES_EACH, 15, _transform_point),
    ("mat4.determinant", CASES_EACH, 20, _one(_affine_or_any, model.mat4_determinant)),
    ("mat4.inverted", CASES_EACH, 60, _one(_affine_or_any, model.mat4_inverted)),
    ("mat4.invertedAffine", CASES_EACH, 30, _one(_affine_or_any, model.mat4_inverted_affine)),
    ("mat4.normalMatrix", CASES_EACH, 25, _one(_affine_or_any, model.mat4_normal_matrix)),
    # mat3 batches
    ("mat3.transformPoints", 2000, 110, _mat3_transform_points),
    ("mat3.transformPoints/affine", 2000, 100, _mat3_transform_points_affine),
    ("mat3.transformVectors", 2000, 70, _mat3_transform_vectors),
    ("mat3.mat3/zero", 1, 3, _mat3_defaults),
    ("mat3.identity", 1, 3, lambda r: model.mat3_identity()),
    ("mat3.fromColumns", CASES_EACH, 9, _mat3_from_columns),
    ("mat3.fromMat4", CASES_EACH, 14, _one(Mat4, model.mat3_from_mat4)),
    ("mat3.translate", CASES_EACH, 6, _mat3_builder(model.mat3_translate)),
    ("mat3.scale", CASES_EACH, 6, _mat3_builder(model.mat3_scale)),
    ("mat3.rotate", CASES_EACH, 4, _one(Float, model.mat3_rotate)),
    ("mat3.fromQuat", CASES_EACH, 9, _mat3_from_quat),
    ("mat3.column", CASES_EACH, 9, _parts(Mat3, 3, model.mat3_column)),
    ("mat3.row", CASES_EACH, 9, _parts(Mat3, 3, model.mat3_row)),
    ("mat3.transposed", CASES_EACH, 9, _one(Mat3, model.mat3_transposed)),
    ("mat3.operator==", CASES_EACH, 12, _compared(_pair_of(Mat3, 9), model.mat3_eq)),
    ("mat3.operator!=", CASES_EACH, 12, _compared(_pair_of(Mat3, 9), model.mat3_ne)),
    ("mat3.operator*", CASES_EACH, 25, _mat3_products),
    ("mat3.determinant", CASES_EACH, 10, _one(_mat3_or_small, model.mat3_determinant)),
    ("mat3.inverted", CASES_EACH, 20, _one(_mat3_or_small, model.mat3_inverted)),
    ("mat3.transformPoint", CASES_EACH, 10, _mat3_transform_point),
    ("mat3.transformVector", CASES_EACH, 9, _mat3_transform_vector),
    ("mat4.fromMat3", CASES_EACH, 12, _one(Mat3, model.mat4_from_mat3)),
    ("mat4.normalMatrix3", CASES_EACH, 25, _one(_affine_or_any, model.mat4_normal_matrix3)),
    ("paddedVec3.xyz", 2000, 4, _padded_vec3),
    ("paddedMat3.unpadded", 2000, 12, _padded_mat3),
    ("approxEqual/mat3", CASES_EACH, 20, _mat3_approx_equal),
    ("quat.operator[]", 2000, 9, _indexed(Quat)),
    ("quat.fromAxisAngle", CASES_EACH, 5, _two(Vec3, Float, model.quat_from_axis_angle)),
    ("quat.lengthSquared", CASES_EACH, 3, _one(Quat, model.quat_length_squared)),
    ("quat.length", CASES_EACH, 4, _one(Quat, model.quat_length)),
    ("quat.normalized", CASES_EACH, 4, _one(Quat, model.quat_normalized)),
    ("quat.conjugate", CASES_EACH, 3, _one(Quat, model.quat_conjugate)),
    ("quat.operator*", CASES_EACH, 11, _operator_mul),
    ("quat.operator*/float", CASES_EACH, 4, _scaled_quat),
    ("quat.operator+", CASES_EACH, 5, _two(Quat, Quat, model.quat_add)),
    ("quat.rotate", CASES_EACH, 9, _rotate),
    ("quat.rotate/batch", 2000, 230, _rotate_batch),
    ("quat.slerp", CASES_EACH, 7, _interpolation(model.quat_slerp)),
    ("approxEqual", CASES_EACH, 30, _approx_equal),
    ("ulpDistance", CASES_EACH, 2, _ulp_distance),
    ("approxEqual/vec2", CASES_EACH, 5, _approx_equal_vec2),
    ("ulpDistance/vec2", CASES_EACH, 3, _ulp_distance_vec2),
    ("quat.dot", CASES_EACH, 4, _two(Quat, Quat, model.quat_dot)),
    ("quat.inverted", CASES_EACH, 5, _inverted),
    ("quat.operator-", CASES_EACH, 3, _one(Quat, model.quat_neg)),
    ("quat.operator-/quat", CASES_EACH, 5, _two(Quat, Quat, model.quat_sub)),
    ("quat.operator==", CASES_EACH, 4, _compared(_pair_of(Quat, 4), model.quat_eq)),
    ("quat.operator!=", CASES_EACH, 4,
     _compared(_pair_of(Quat, 4), lambda a, b: not model.quat_eq(a, b))),
    ("quat.nlerp", CASES_EACH, 8, _interpolation(model.quat_nlerp)),
    ("quat.fromTo", CASES_EACH, 9, _from_to),
    ("quat.fromMat4", CASES_EACH, 12, _from_mat4),
    ("quat.fromEuler", CASES_EACH, 14, _from_euler(model.quat_from_euler)),
    ("quat.toEuler", CASES_EACH, 30, _to_euler),
    ("mat4.fromEuler", CASES_EACH, 60, _from_euler(model.mat4_from_euler)),
    ("quat.angle", CASES_EACH, 6, lambda r: (model.quat_angle(_spin(r)),)),
    ("quat.axis", CASES_EACH, 6, lambda r: model.quat_axis(_spin(r))),
    ("quat.toAxisAngle", CASES_EACH, 8, lambda r: model.quat_to_axis_angle(_spin(r))),
    ("quat.lookRotation", CASES_EACH, 20, _look_rotation),
    ("mat4.lookTo", CASES_EACH, 13, _look_to),
    ("mat4.fromTrs", CASES_EACH, 20, _from_trs),
    ("mat4.decompose", CASES_EACH, 60, _decompose),
    ("mat4.perspectiveInfinite", CASES_EACH, 6, _perspective_infinite),
    ("mat4.frustum", CASES_EACH, 8, _volume(model.mat4_frustum)),
    ("mat4.ortho", CASES_EACH, 8, _volume(model.mat4_ortho)),
    ("project", CASES_EACH, 30, _window(model.project)),
    ("unProject", CASES_EACH, 130, _window(model.un_project)),
    ("pickRay", CASES_EACH, 150, _pick_ray),
    ("ray.pointAt", CASES_EACH, 6, _point_at),
    ("ray.intersectPlane", CASES_EACH, 8, _intersect_plane),
    ("fences.callerSum", CASES_EACH, 40, _caller_sum),
    ("fences.fmaCaller", CASES_EACH, 60, _fma_caller),
    ("ray.intersectSphere", CASES_EACH, 12, _intersect_sphere),
    ("plane.fromPointNormal", CASES_EACH, 4, _from_point_normal),
    ("plane.fromPoints", CASES_EACH, 8, _from_points),
    ("plane.signedDistance", CASES_EACH, 5, _signed_distance),
    ("plane.normalized", CASES_EACH, 5, _plane_normalized),
    ("sphere.transformed", CASES_EACH, 40, _sphere_transformed),
    ("aabb.empty", 1, 1, lambda r: _box_floats(model.aabb_empty())),
    ("aabb.isEmpty", CASES_EACH, 4, lambda r: _truth(model.aabb_is_empty(_box(r)))),
    ("aabb.merged", CASES_EACH, 10, _merged),
    ("aabb.fromPoints", CASES_EACH, 10, _from_points_box),
    ("aabb.centre", CASES_EACH, 5, lambda r: model.aabb_centre(_box(r))),
    ("aabb.halfExtents", CASES_EACH, 5, lambda r: model.aabb_half_extents(_box(r))),
    ("aabb.contains", CASES_EACH, 6, _contains),
    ("aabb.intersects", CASES_EACH, 8, _intersects),
    ("aabb.transformed", CASES_EACH, 40, _box_transformed),
    ("frustum.fromMatrix", CASES_EACH, 150,
     _with_frustum(lambda r, camera, f: _frustum_floats(f))),
    ("frustum.contains", CASES_EACH, 160, _with_frustum(_contains_point)),
    ("frustum.intersects", CASES_EACH, 170, _with_frustum(
        lambda r, camera, f: _truth(model.frustum_intersects_sphere(
            f, _near_sphere(r, camera, f))))),
    ("frustum.intersects/aabb", CASES_EACH, 170, _with_frustum(
        lambda r, camera, f: _truth(model.frustum_intersects_aabb(
            f, _near_box(r, camera, f))))),
    ("frustum.cull", 2000, 500,
     _with_frustum(_cull(_near_sphere, model.frustum_intersects_sphere))),
    ("frustum.cull/boxes", 2000, 500,
     _with_frustum(_cull(_near_box, model.frustum_intersects_aabb))),
    ("ray.intersectAabb", CASES_EACH, 15, _intersect_aabb),
    ("ray.intersectTriangle", CASES_EACH, 25, _intersect_triangle),
    ("ray.hitTriangle", CASES_EACH, 28, _hit_triangle),
    # Quaternion log, exp, pow, squadControl and squad; the cubic curves.
    ("log", CASES_EACH, 6, lambda r: model.quat_log(_rotation(r))),
    ("exp", CASES_EACH, 6, _exp),
    ("pow", CASES_EACH, 10, _pow),
    ("quat.squadControl", CASES_EACH, 25, _squad_control),
    ("quat.squad", CASES_EACH, 45, _squad),
    ("catmullRom", CASES_EACH, 8, _curve(_point3, model.catmull_rom)),
    ("catmullRom/vec2", CASES_EACH, 6, _curve(_point2, model.catmull_rom)),
    ("hermite", CASES_EACH, 8, _curve(_point3, model.hermite)),
    ("hermite/vec2", CASES_EACH, 6, _curve(_point2, model.hermite)),
    ("bezier", CASES_EACH, 8, _curve(_point3, model.bezier)),
    ("bezier/vec2", CASES_EACH, 6, _curve(_point2, model.bezier)),
]


# frame batches: the probe's draws, case for case (see probe.cpp).

def _blend_t(r):
    return SLERP_T[r.below(9)] if r.below(2) == 0 else Float(r)


def _flat(values):
    return [x for v in values for x in v]


def _lerp_batch(r):
    t = _blend_t(r)
    a, b = [], []
    for _ in range(21):
        a.append(Vec3(r))
        b.append(Vec3(r))
    out = model.vec3_lerp_all(a, b, t)
    return _flat(out) + _flat(out[:5])


def _pairs(r, n):
    mode = r.below(3)
    a, b = [], []
    for _ in range(n):
        kind = 0 if mode == 1 else 3 if mode == 2 else r.below(4)
        a.append(Quat(r) if kind == 3 else NearUnit(r))
        b.append(a[-1] if kind == 0 else Quat(r) if kind == 3 else NearUnit(r))
    return a, b


def _blends_batch(batch):
    def case(r):
        t = _blend_t(r)
        a, b = _pairs(r, 21)
        out = batch(a, b, t)
        a, b = _pairs(r, 5)
        return _flat(out) + _flat(batch(a, b, t))
    return case


def _from_trs_batch(r):
    t, q, s = [], [], []
    for _ in range(21):
        t.append(Vec3(r))
        q.append(_near_unit_or_any(r))
        s.append(Vec3(r))
    return _flat(model.mat4_from_trs_all(t, q, s))


def _multiply_batch(r):
    a, b = [], []
    for _ in range(21):
        a.append(_affine_or_any(r))
        b.append(Mat4(r))
    out = model.mat4_multiply_all(a, b)
    return _flat(out) + _flat(out[:5])


INT_MIN = -(1 << 31)


def _hierarchy(r):
    n = r.below(22)
    local, parent = [], []
    for i in range(n):
        kind = r.below(8)
        if kind == 0:
            p = -1
        elif kind == 1:
            p = INT_MIN
        elif kind == 2:
            p = i + r.below(3)
        elif kind < 5:
            p = i - 1
        else:
            p = 0 if i == 0 else r.below(i)
        parent.append(p)
        local.append(_affine_or_any(r))
    world = _flat(model.mat4_multiply_hierarchy(local, parent))
    return world + world


def _cull_transformed(r, camera, f):
    count = r.below(20)
    boxes, worlds = [], []
    for _ in range(count):
        if r.below(4) == 0:
            boxes.append(_box(r))
            worlds.append(_affine_matrix(r))
        else:
            t = SmallVec3(r)
            near = _near_box(r, camera, f)
            boxes.append((model.vec3_sub(near[0], t), model.vec3_sub(near[1], t)))
            worlds.append(model.mat4_translate(t))
    return model.frustum_cull_transformed(f, boxes, worlds)


CASES += [
    ("lerp/batch", 2000, 130, _lerp_batch),
    ("quat.slerp/batch", 2000, 200, _blends_batch(model.quat_slerp_all)),
    ("quat.nlerp/batch", 2000, 200, _blends_batch(model.quat_nlerp_all)),
    ("mat4.fromTrs/batch", 2000, 250, _from_trs_batch),
    ("mat4.multiply", 2000, 700, _multiply_batch),
    ("mat4.multiplyHierarchy", 2000, 700, _hierarchy),
    ("frustum.cull/transformed", 2000, 900, _with_frustum(_cull_transformed)),
]

def _affine_products(r):
    return model.mat4_multiply_affine(_affine_or_any(r), _affine_or_any(r))


def _multiply_affine_batch(r):
    a, b = [], []
    for _ in range(21):
        a.append(_affine_or_any(r))
        b.append(_affine_or_any(r))
    out = model.mat4_multiply_affine_all(a, b)
    return _flat(out) + _flat(out[:5])


def _hierarchy_affine(r):
    n = r.below(22)
    local, parent = [], []
    for i in range(n):
        kind = r.below(8)
        if kind == 0:
            p = -1
        elif kind == 1:
            p = INT_MIN
        elif kind == 2:
            p = i + r.below(3)
        elif kind < 5:
            p = i - 1
        else:
            p = 0 if i == 0 else r.below(i)
        parent.append(p)
        local.append(_affine_or_any(r))
    world = _flat(model.mat4_multiply_hierarchy_affine(local, parent))
    return world + world


CASES += [
    ("mat4.multiplyAffine", CASES_EACH, 30, _affine_products),
    ("mat4.multiplyAffine/batch", 2000, 500, _multiply_affine_batch),
    ("mat4.multiplyHierarchyAffine", 2000, 500, _hierarchy_affine),
]

def pieces(count):
    """The names of CASES in `count` pieces of about equal cost: the dearest
    case first, each to the piece with the least so far. Fixed by the table
    alone, so separate runs agree on the pieces."""
    by_cost = sorted(CASES, key=lambda c: -c[1] * c[2])
    totals = [0] * count
    names = [set() for _ in range(count)]
    for name, cases, cost, _ in by_cost:
        k = totals.index(min(totals))
        totals[k] += cases * cost
        names[k].add(name)
    return names


def line(name, cases, case):
    rng = Rng(fnv1a64(name.encode()))
    d = Digest()
    for _ in range(cases):
        d.add(case(rng))
    return "%-*s %016x" % (NAME_WIDTH, name, d.h)


def lines_with_libm(command, wanted):
    """The lines of `wanted` with the library that `command` runs. An
    argument can be the result of an earlier call (slerp's sines of
    acosf's angle), so the lines run again, each time with the answers to
    the calls it made that the table lacked, until one makes none."""
    table, missing = {}, set()
    model.use_libm_table(table, missing)
    lines, pending = {}, [c for c in CASES if c[0] in wanted]
    while pending:
        missing.clear()
        again = []
        for name, cases, _, case in pending:
            before = model.libm_misses
            lines[name] = line(name, cases, case)
            if model.libm_misses > before:
                again.append((name, cases, _, case))
        if not missing:
            break
        calls = sorted(missing)
        text = "".join("%s %x\n" % call for call in calls)
        result = subprocess.run(shlex.split(command), input=text, stdout=subprocess.PIPE,
                                universal_newlines=True, check=True)
        answers = result.stdout.split()
        if len(answers) != len(calls):
            raise SystemExit("%s answered %d of %d calls" % (command, len(answers), len(calls)))
        for call, bits in zip(calls, answers):
            table[call] = from_bits(int(bits, 16))
        pending = again
    return [lines[c[0]] for c in CASES if c[0] in wanted]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--piece", metavar="K/N")
    parser.add_argument("--compare", metavar="FILE")
    parser.add_argument("--system-libm", action="store_true")
    parser.add_argument("--libm", metavar="COMMAND")
    parser.add_argument("--output", metavar="FILE")
    args = parser.parse_args()
    if args.system_libm:
        model.use_system_libm()
    wanted = {c[0] for c in CASES}
    if args.piece:
        k, n = (int(x) for x in args.piece.split("/"))
        if not 1 <= k <= n:
            parser.error("--piece K/N needs 1 <= K <= N")
        wanted = pieces(n)[k - 1]
    if args.libm:
        lines = lines_with_libm(args.libm, wanted)
    else:
        lines = [line(name, cases, case) for name, cases, _, case in CASES
                 if name in wanted]
    text = "".join(l + "\n" for l in lines)
    if args.output:
        with open(args.output, "w") as out:
            out.write(text)
    else:
        sys.stdout.write(text)
    if args.compare:
        with open(args.compare) as f:
            expected = {l.split()[0]: l.rstrip("\n") for l in f if l.strip()}
        wrong = [l for l in lines if expected.get(l.split()[0]) != l]
        for l in wrong:
            name = l.split()[0]
            print("MISMATCH %s\n  model:  %s\n  %s: %s" % (
                name, l, os.path.basename(args.compare),
                expected.get(name, "(no line)")))
        if wrong:
            return 1
        print("%d lines as in %s" % (len(lines), os.path.basename(args.compare)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
