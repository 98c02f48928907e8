// Compiled once per header and supported standard: the header needs nothing
// before it.
#include VEXO_HEADER
