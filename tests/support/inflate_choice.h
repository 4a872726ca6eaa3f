// Test support: the inflate engines a test program is run with, as the program takes them from
// its environment (REELWRIGHT_INFLATE=isal runs every stream through ISA-L's inflate).
#pragma once

#include <cstdlib>

#include "zip/inflate.h"

namespace reelwright::testing {

inline zip::InflateChoice inflateChoice() {
  const char* const name = std::getenv("REELWRIGHT_INFLATE");
  return zip::inflateChoiceNamed(name == nullptr ? "" : name);
}

}  // namespace reelwright::testing
