// Stream output, with the target's ABI tags selected again below.
namespace vexo {

// A width set with std::setw is used up by the opening parenthesis and never pads the numbers;
// precision and notation flags apply to each component.
VEXO_DETAIL_ABI inline std::ostream& operator<<(std::ostream& out, const vec2& v) {
  return out << '(' << v.x << ", " << v.y << ')';
}

VEXO_DETAIL_ABI inline std::ostream& operator<<(std::ostream& out, const vec3& v) {
  return out << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

VEXO_DETAIL_ABI inline std::ostream& operator<<(std::ostream& out, const vec4& v) {
  return out << '(' << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ')';
}

VEXO_DETAIL_ABI inline std::ostream& operator<<(std::ostream& out, const quat& q) {
  return out << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}

VEXO_DETAIL_ABI inline std::ostream& operator<<(std::ostream& out, const mat4& m) {
  out << '[';
  // Rows run in the outer loop, so storage is read with a stride of four: m[0], m[4], m[8], m[12]
  // make the first row.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      out << m.at(c, r) << (c < 3 ? ", " : r < 3 ? "; " : "]");
    }
  }
  return out;
}

VEXO_DETAIL_ABI inline std::ostream& operator<<(std::ostream& out, const mat3& m) {
  out << '[';
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // The separator also ends the text: c = 2 writes "; " after rows 0 and 1, and "]" after row
      // 2.
      out << m.at(c, r) << (c < 2 ? ", " : r < 2 ? "; " : "]");
    }
  }
  return out;
}

}  // namespace vexo
