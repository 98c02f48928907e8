
#endif  // VEXO_MATH3D_IO_HPP
