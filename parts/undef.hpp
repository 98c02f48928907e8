
// Every internal macro ends here, so none is left in a program that
// includes vexo; math3d_io.hpp selects the target again for its own tags.
// @undef
