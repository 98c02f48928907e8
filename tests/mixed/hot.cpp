// The file of the program built for another target (check.py gives its flags).
#define VEXO_MIXED_RESULTS hotResults
#include "ops.inc"
