// The whole run of the tool, from the banner to the final wait.
#pragma once

namespace reelwright::app {

// Prints the banner, obtains the two paths (from `arguments` or by asking), refuses an
// output path that names the input file, otherwise opens both files and translates the
// movie, then waits for a key press. Returns exit status 0 in every case.
int runReelwright(int argumentCount, const char* const* arguments);

}  // namespace reelwright::app
