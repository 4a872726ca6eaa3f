// Entry point of reelwright: everything but gathering the arguments lives in the core library.
#include "app/platform.h"
#include "app/run.h"

int main(int argc, char** argv) { return reelwright::app::runReelwright(argc, argv); }
