// What both of BizHawk's formats refuse alike: a movie that begins with a savestate.
#pragma once

#include "formats/outcome.h"

namespace reelwright::bizhawk {

enum class Rejection {
  savestateRejected,  // the movie begins with a savestate, which FM2 can't carry
  count,
};

// The savestate message has no line end: users' scripts match the console text as it has
// always been, the key prompt following it on its line.
inline constexpr formats::MessageRow<Rejection> kRejectionMessages[] = {
    {Rejection::savestateRejected,
     {"Movies that begin with a savestate are not supported.", false, false}},
};
constexpr const auto& outcomeRows(Rejection) { return kRejectionMessages; }

}  // namespace reelwright::bizhawk
