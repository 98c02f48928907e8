// The file of the program built for the baseline target.
#define VEXO_MIXED_RESULTS baselineResults
#include "ops.inc"
