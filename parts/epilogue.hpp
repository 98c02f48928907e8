
#endif  // VEXO_MATH3D_HPP
