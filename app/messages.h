// The console text of every outcome and warning of a conversion.
#pragma once

#include <string>
#include <string_view>

#include "formats/outcome.h"

namespace reelwright::app {

// The message printed for `outcome`, with its line end where it has one.
std::string_view messageFor(formats::Outcome outcome);

// The same with the name the result gives (a platform, a control) in its place.
std::string messageFor(const formats::Result& result);

// The message printed for `warning`, with its line end.
std::string_view messageFor(formats::Warning warning);

}  // namespace reelwright::app
