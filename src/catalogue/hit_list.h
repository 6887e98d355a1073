// HitList: the entries a filtered topic view shows, in the order it shows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brindle {

struct THit {
  int32_t TopicIndex;  // position in TopicList
  int32_t Mark;        // 0 plain; > 0 highlighted (1 title hit, 2 text hit; 1 duplicate)
};

class THitList {
 public:
  void AddHit(int32_t topicIndex, int32_t mark) { hits_.push_back({topicIndex, mark}); }
  // After TopicList entry `topicIndex` was deleted: its pairs go, later indices move down.
  void RemoveHit(int32_t topicIndex);
  void ClearHits() { hits_.clear(); }

  int Count() const { return static_cast<int>(hits_.size()); }
  // REQUIRES: 0 <= i < Count().
  const THit& operator[](int i) const { return hits_[static_cast<std::size_t>(i)]; }

 private:
  std::vector<THit> hits_;
};

}  // namespace brindle
