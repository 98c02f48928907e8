"""The probe's input generator, draw for draw: the same splitmix64 stream and
the same mapping of its numbers to floats, vectors, matrices and quaternions
as probe.cpp, so that both feed every operation the same inputs."""

import struct

MASK64 = (1 << 64) - 1

_pack_u32 = struct.Struct("<I").pack
_unpack_f32 = struct.Struct("<f").unpack
_pack_f32 = struct.Struct("<f").pack
_unpack_u32 = struct.Struct("<I").unpack


def from_bits(u):
    return _unpack_f32(_pack_u32(u))[0]


def to_bits(f):
    return _unpack_u32(_pack_f32(f))[0]


def fnv1a64(data):
    """FNV-1a, 64 bits, of a byte string: the probe's seed of each operation
    from its name, and its digest of the result bytes."""
    h = 0xCBF29CE484222325
    for byte in data:
        h = ((h ^ byte) * 0x100000001B3) & MASK64
    return h


# Zeros, denormals, the smallest normal, both thresholds and their
# neighbours, ones, halves, the largest float, infinities, NaN.
SPECIAL = [from_bits(u) for u in (
    0x00000000, 0x80000000, 0x00000001, 0x80000001, 0x007FFFFF, 0x807FFFFF,
    0x00800000, 0x80800000, 0x38D1B717, 0xB8D1B717, 0x38D1B718, 0xB8D1B718,
    0x38D1B716, 0xB8D1B716, 0x3F7FDF3B, 0xBF7FDF3B, 0x3F7FDF3C, 0x3F7FDF3A,
    0x3F800000, 0xBF800000, 0x3F000000, 0xBF000000, 0x40000000, 0x7F7FFFFF,
    0xFF7FFFFF, 0x7F800000, 0xFF800000, 0x7FC00000, 0x3FC90FDB, 0x40490FDB,
)]

# Unit quaternions with exact components, as bit patterns.
UNIT_PARTS = [tuple(to_bits(c) for c in parts) for parts in (
    (1, 0, 0, 0), (0, 0, 0, 1), (0.6, 0.8, 0, 0), (0, 0.6, 0, 0.8),
    (0.5, 0.5, 0.5, 0.5), (-0.5, 0.5, -0.5, 0.5), (0, 0, 0.28, 0.96),
    (0.36, 0.48, 0.8, 0),
)]

SLERP_T = [-0.5, -0.25, 0.0, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5]


class Rng:
    def __init__(self, seed):
        self.state = seed

    def next(self):  # splitmix64
        self.state = z = (self.state + 0x9E3779B97F4A7C15) & MASK64
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n


def Float(rng):
    """One in eight a special value, one in eight any bit pattern, else a
    magnitude between 2^-8 and 2^5 with either sign."""
    kind = rng.below(8)
    if kind == 0:
        return SPECIAL[rng.below(len(SPECIAL))]
    r = rng.next() >> 32
    if kind == 1:
        return from_bits(r)
    exponent = 119 + rng.below(13)
    return from_bits((r & 0x807FFFFF) | (exponent << 23))


def Vec2(rng):
    return (Float(rng), Float(rng))


def Vec3(rng):
    return (Float(rng), Float(rng), Float(rng))


def Vec4(rng):
    return Vec3(rng) + (Float(rng),)


Quat = Vec4


def Mat4(rng):
    return [Float(rng) for _ in range(16)]


def Mat3(rng):
    return [Float(rng) for _ in range(9)]


def NearUnit(rng):
    """A unit quaternion from UNIT_PARTS, each nonzero component moved by at
    most 4 ulps either way, so that pairs reach both branches of slerp."""
    parts = UNIT_PARTS[rng.below(len(UNIT_PARTS))]
    return tuple(from_bits(u + rng.below(9) - 4) if u else 0.0 for u in parts)


def Nudged(rng, v):
    """v with its bit pattern moved by -4..+4, wrapping as a 32-bit word."""
    return from_bits((to_bits(v) + rng.below(9) - 4) & 0xFFFFFFFF)


def Partner(rng, v):
    """Mostly a neighbour of v, one time in sixteen a float of its own."""
    return Nudged(rng, v) if rng.below(16) != 0 else Float(rng)


TOLERANCES = [from_bits(to_bits(t)) for t in (
    0.0, 1e-7, 1.1920929e-7, 1e-6, 1e-5, 1e-3, 0.5, 1.0, 2.0, 1e30, -1.0)] + [
    from_bits(0x7FC00000)]


def Tolerance(rng):
    return TOLERANCES[rng.below(12)] if rng.below(2) == 0 else Float(rng)
def Alike(rng, a):
    """A component to pair with a: a's own twice in four, a's negated once,
    else a fresh float."""
    kind = rng.below(4)
    if kind < 2:
        return a
    if kind == 2:
        return -a
    return Float(rng)


def Partner2(rng, a):
    return tuple(Alike(rng, c) for c in a[:2])


def Partner3(rng, a):
    return tuple(Alike(rng, c) for c in a[:3])


def Partner4(rng, a):
    return Partner3(rng, a) + (Alike(rng, a[3]),)


# Indices for operator[]: each component, and some outside the range.
INDICES = [0, 1, 2, 3, 4, -1, -2**31, 2**31 - 1]


def Plain(rng):
    """A magnitude between 2^-8 and 2^5 with either sign, never special:
    the coordinates of the structured cases of the volumes and rays."""
    r = rng.next() >> 32
    exponent = 119 + rng.below(13)
    return from_bits((r & 0x807FFFFF) | (exponent << 23))


def PlainVec3(rng):
    return (Plain(rng), Plain(rng), Plain(rng))


# A few exact coordinates, so that points coincide and lie on one line.
SMALL = [0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 3.0]


def SmallVec3(rng):
    return tuple(SMALL[rng.below(7)] for _ in range(3))


def Special(rng):
    return SPECIAL[rng.below(len(SPECIAL))]
