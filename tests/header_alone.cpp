// Compiled once per supported standard: the header needs nothing before it.
#include "math3d.hpp"
