#include "catalogue/operation_runner.h"

#include <stdexcept>
#include <utility>

#include "catalogue/topic_list.h"
#include "util/frontend.h"

namespace brindle {

std::string_view OperationName(TOperationKind kind) {
  switch (kind) {
    case TOperationKind::Search:
      return "A search";
    case TOperationKind::DuplicateCheck:
      return "The duplicate check";
    case TOperationKind::Import:
      return "An import";
    case TOperationKind::Park:
      return "Parking";
    case TOperationKind::Upload:
      return "An upload";
    case TOperationKind::Download:
      return "A download";
    case TOperationKind::IndexBuild:
      return "A search index build";
    case TOperationKind::IndexCheck:
      return "A search index check";
    case TOperationKind::Export:
      return "An export";
    case TOperationKind::Backup:
      return "A backup";
  }
  return "An operation";
}

TOperationRunner::TOperationRunner(TFrontEnd& frontEnd, TTopicList& topics)
    : frontEnd_(frontEnd), topics_(topics) {}

bool TOperationRunner::MayStart() {
  if (!running_)
    return true;
  frontEnd_.SetStatus(
      frontEnd_.TrFormat("%s is running: wait until it has finished, or press Stop.",
                         {frontEnd_.Tr(OperationName(*running_))}));
  return false;
}

bool TOperationRunner::Run(TOperationKind kind, const std::function<void()>& operation) {
  if (!MayStart())
    return false;
  // Ends the operation however it ends: the view settles and the front end hears of it.
  struct TRunning {
    TOperationRunner& runner;
    ~TRunning() {
      ++runner.ended_[*runner.running_];
      runner.running_.reset();
      runner.progress_ = {};
      runner.topics_.SettleView(runner.flags_.ListAllRequested);
      runner.frontEnd_.LongOperationChanged();
    }
  };
  running_ = kind;
  flags_ = {};
  progress_ = {};
  frontEnd_.LongOperationChanged();
  const TRunning running{*this};
  operation();
  return true;
}

int TOperationRunner::Ended(TOperationKind kind) const {
  const auto found = ended_.find(kind);
  return found == ended_.end() ? 0 : found->second;
}

void TOperationRunner::Stop() {
  RequestStop();
  if (!running_ && backgroundStop_)
    backgroundStop_();
}

bool TOperationRunner::StopRequested() const {
  return flags_.StopRequested || frontEnd_.EndRequested();
}

void TOperationRunner::SetProgress(int64_t done, int64_t total) {
  progress_ = {done, total};
}

std::optional<TOperationRunner::TBackgroundSlot> TOperationRunner::StartBackground(
    TOperationKind kind, std::function<void()> stop) {
  bool& running = BackgroundFlag(kind);
  if (running)
    return std::nullopt;
  running = true;
  if (kind == TOperationKind::IndexBuild)
    backgroundStop_ = std::move(stop);
  frontEnd_.LongOperationChanged();
  return TBackgroundSlot(*this, kind);
}

bool TOperationRunner::BackgroundRunning(TOperationKind kind) const {
  return kind == TOperationKind::IndexBuild ? buildRunning_
                                            : kind == TOperationKind::IndexCheck && checkRunning_;
}

bool& TOperationRunner::BackgroundFlag(TOperationKind kind) {
  switch (kind) {
    case TOperationKind::IndexBuild:
      return buildRunning_;
    case TOperationKind::IndexCheck:
      return checkRunning_;
    default:
      throw std::logic_error("Not a background operation: " + std::string(OperationName(kind)));
  }
}

void TOperationRunner::EndBackground(TOperationKind kind) {
  BackgroundFlag(kind) = false;
  if (kind == TOperationKind::IndexBuild)
    backgroundStop_ = nullptr;
  frontEnd_.LongOperationChanged();
}

TOperationRunner::TBackgroundSlot::TBackgroundSlot(TOperationRunner& runner, TOperationKind kind)
    : runner_(&runner), kind_(kind) {}

TOperationRunner::TBackgroundSlot::TBackgroundSlot(TBackgroundSlot&& other) noexcept
    : runner_(std::exchange(other.runner_, nullptr)), kind_(other.kind_) {}

TOperationRunner::TBackgroundSlot& TOperationRunner::TBackgroundSlot::operator=(
    TBackgroundSlot&& other) noexcept {
  if (this != &other) {
    if (runner_ != nullptr)
      runner_->EndBackground(kind_);
    runner_ = std::exchange(other.runner_, nullptr);
    kind_ = other.kind_;
  }
  return *this;
}

TOperationRunner::TBackgroundSlot::~TBackgroundSlot() {
  if (runner_ != nullptr)
    runner_->EndBackground(kind_);
}

}  // namespace brindle
