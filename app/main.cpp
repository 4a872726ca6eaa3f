// Entry point of reelwright: everything, the reading of the arguments included, is in the core.
#include "app/run.h"

int main(int argc, char** argv) { return reelwright::app::runProgram(argc, argv); }
