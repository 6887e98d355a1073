/*
 * Keeps stored topic positions valid after a deletion, walking backwards so that an erase never
 * shifts unvisited hits.
 */
#include "catalogue/hit_list.h"

namespace brindle {

void THitList::RemoveHit(int32_t topicIndex) {
  for (std::size_t i = hits_.size(); i-- > 0;) {
    if (hits_[i].TopicIndex == topicIndex) {
      hits_.erase(hits_.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (hits_[i].TopicIndex > topicIndex) {
      --hits_[i].TopicIndex;
    }
  }
}

}  // namespace brindle
