// The file of the program built with -mavx2 -mfma.
#define VEXO_MIXED_RESULTS hotResults
#include "ops.inc"
