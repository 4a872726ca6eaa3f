// Entry point of reelwright: it only gathers the arguments; everything else is in the core.
#include <string>
#include <vector>

#include "app/platform.h"
#include "app/run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = reelwright::app::commandLineArguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  return reelwright::app::runReelwright(static_cast<int>(pointers.size()), pointers.data());
}
