#include "search/index_build.h"

#include <utility>

#include "catalogue/knowledge_base.h"
#include "index/search_index.h"
#include "search/event_pacer.h"
#include "util/frontend.h"

namespace brindle {

TIndexBuildResult BuildSearchIndex(TKnowledgeBase& kb, TIndexBuildCaller caller) {
  TGroupSearchIndex* index = kb.SearchIndex();
  if (index == nullptr)
    return TIndexBuildResult::NoIndex;
  return BuildSearchIndex(kb, *index, caller);
}

TIndexBuildResult BuildSearchIndex(TKnowledgeBase& kb, TGroupSearchIndex& index,
                                   TIndexBuildCaller caller) {
  TFrontEnd& frontEnd = kb.FrontEnd();
  TOperationRunner& operations = kb.Operations();
  TIndexBuildResult result = TIndexBuildResult::Refused;
  operations.Run(TOperationKind::IndexBuild, [&] {
    TEventPacer pacer(std::chrono::milliseconds(100));
    TIndexWork work;
    work.Progress = [&](int64_t done, int64_t total) {
      operations.SetProgress(done, total);
      frontEnd.SetStatus(frontEnd.TrFormat("Building search index (%d/%d) ...",
                                           {std::to_string(done), std::to_string(total)}));
      if (pacer.Due())
        frontEnd.ProcessPendingEvents();
    };
    work.Stopping = [&operations] { return operations.StopRequested(); };
    const auto failed = [&](const EIndexError& error) {
      if (caller == TIndexBuildCaller::Command)
        frontEnd.ShowError(error.what());
      else
        frontEnd.SetStatus(frontEnd.TrFormat("%s The search reads every post.", {error.what()}));
    };
    bool toldOfOtherBuilder = false;
    if (caller == TIndexBuildCaller::Command) {
      work.WaitForOtherBuilder = [&] {
        if (!std::exchange(toldOfOtherBuilder, true))
          frontEnd.SetStatus(frontEnd.Tr(
              "Another program is building this search index: waiting until it has finished."));
        frontEnd.ProcessPendingEvents();
        return true;
      };
    }
    try {
      if (!index.Update(work)) {
        frontEnd.SetStatus(frontEnd.Tr("Search index build stopped."));
        result = TIndexBuildResult::Stopped;
        return;
      }
    } catch (const EIndexBusy& busy) {
      result = TIndexBuildResult::Busy;
      failed(busy);
      return;
    } catch (const EIndexError& error) {
      result = TIndexBuildResult::Failed;
      failed(error);
      return;
    }
    frontEnd.SetStatus(
        frontEnd.TrFormat("Search index ready: %d posts.", {std::to_string(index.IndexedPosts())}));
    result = TIndexBuildResult::Ready;
  });
  return result;
}

TBackgroundIndexBuild::TBackgroundIndexBuild(const std::string& indexFolder,
                                             const TIndexSource& source)
    : source_(source), worker_([this, indexFolder] { Run(indexFolder); }) {}

TBackgroundIndexBuild::~TBackgroundIndexBuild() {
  stop_ = true;
  worker_.join();
}

void TBackgroundIndexBuild::Run(const std::string& indexFolder) {
  TIndexWork work;
  work.Progress = [this](int64_t done, int64_t total) {
    done_ = done;
    total_ = total;
  };
  work.Stopping = [this] { return stop_.load(); };
  work.BatchPosts = 200;  // Stop takes effect soon
  try {
    TGroupSearchIndex index(indexFolder, source_);
    result_ = index.Update(work) ? TIndexBuildResult::Ready : TIndexBuildResult::Stopped;
    indexed_ = index.IndexedPosts();
    generation_ = index.FreshGeneration();
  } catch (const EIndexBusy& busy) {
    error_ = busy.what();
    result_ = TIndexBuildResult::Busy;
  } catch (const std::exception& error) {
    error_ = error.what();
    result_ = TIndexBuildResult::Failed;
  }
  finished_ = true;
}

}  // namespace brindle
