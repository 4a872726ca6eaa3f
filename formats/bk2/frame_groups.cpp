#include "formats/bk2/frame_groups.h"

namespace reelwright::bk2 {

void FrameGroups::add(std::string_view bytes) {
  for (const char c : bytes) {
    if (sizes_.size() > kMostCoreGroups) return;  // more groups than any core's line has
    if (!started_) {
      started_ = true;
    } else if (c != '|') {
      ++running_;
    } else if (running_ > 0) {
      if (sizes_.size() <= kMostCoreGroups) sizes_.push_back(running_);
      running_ = 0;
    }
  }
}

}  // namespace reelwright::bk2
