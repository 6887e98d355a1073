#include "catalogue/post_writes.h"

#include "catalogue/knowledge_base.h"

namespace brindle {
namespace {

// Posts told together: the index's work for them stays a short pause.
constexpr size_t kBatchPosts = 200;

}  // namespace

TPostWrites::TPostWrites(TKnowledgeBase& kb, std::string folder)
    : kb_(kb), folder_(std::move(folder)) {}

TPostWrites::~TPostWrites() {
  Flush();
}

void TPostWrites::Add(const std::string& name) {
  names_.push_back(name);
  if (names_.size() >= kBatchPosts)
    Flush();
}

void TPostWrites::Flush() {
  if (names_.empty())
    return;
  kb_.PostFilesChanged(folder_, names_);
  names_.clear();
}

}  // namespace brindle
