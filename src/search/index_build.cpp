/*
 * Runs TGroupSearchIndex::Update either on the calling thread, as an operation of the knowledge
 * base, or on a worker thread of its own. Both ways pass callbacks for progress and stopping in a
 * TIndexWork and turn the return value or the exception of Update into a TIndexBuildResult. The
 * first reports through the front end; the second touches no front end and leaves its outcome in
 * members, to be read once finished_ is set.
 */
#include "search/index_build.h"

#include <cerrno>
#include <new>
#include <utility>

#include "catalogue/knowledge_base.h"
#include "index/search_index.h"
#include "search/event_pacer.h"
#include "util/error_text.h"
#include "util/frontend.h"

namespace brindle {
namespace {

// The text of an error that ended a build of the index `indexFile` of `source`. An index error
// names the index file already; any other (a library that cannot be read, no memory, no
// thread to be had) is told with the index file and the folder or library whose posts the
// build read.
std::string BuildErrorText(const std::string& indexFile, const TIndexSource& source,
                           const std::exception& error) {
  if (dynamic_cast<const EIndexError*>(&error) != nullptr)
    return error.what();
  const std::string& posts = source.Parked ? source.LibIndexPath : source.Folder;
  // The what() of a bad_alloc is often only the type's name, so the system's text for ENOMEM is
  // told instead.
  const std::string why = dynamic_cast<const std::bad_alloc*>(&error) != nullptr
                              ? SystemErrorReason(ENOMEM)
                              : std::string(error.what());
  return "search index " + indexFile + ": cannot index the posts of " + posts + ": " + why;
}

}  // namespace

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
  // This value stays when Run returns without having called the function below; each path through
  // that function sets another one.
  TIndexBuildResult result = TIndexBuildResult::Refused;
  operations.Run(TOperationKind::IndexBuild, [&] {
    TEventPacer pacer(std::chrono::milliseconds(100));
    TIndexWork work;
    work.Progress = [&](int64_t done, int64_t total) {
      operations.SetProgress(done, total);
      frontEnd.SetStatus(frontEnd.TrFormat("Building search index (%d/%d) ...",
                                           {std::to_string(done), std::to_string(total)}));
      // The status text is set at every call, but events are processed only when the pacer is due,
      // at intervals of 100 ms.
      if (pacer.Due())
        frontEnd.ProcessPendingEvents();
    };
    work.Stopping = [&operations] { return operations.StopRequested(); };
    const auto failed = [&](const std::exception& error) {
      const std::string text = BuildErrorText(index.FilePath(), index.Source(), error);
      if (caller == TIndexBuildCaller::Command)
        frontEnd.ShowError(text);
      else
        frontEnd.SetStatus(frontEnd.TrFormat("%s The search reads every post.", {text}));
    };
    // Declared outside the if because the callback refers to it while Update runs, after that
    // block has ended. It keeps the message to one showing, however often the callback is called.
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
    } catch (const std::exception& error) {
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

// The folder name is captured by value: the caller's string may be gone by the time the thread
// uses it. The worker reads source_, which is initialised before worker_ starts.
TBackgroundIndexBuild::TBackgroundIndexBuild(const std::string& indexFolder,
                                             const TIndexSource& source)
    : source_(source), worker_([this, indexFolder] { Run(indexFolder); }) {}

TBackgroundIndexBuild::~TBackgroundIndexBuild() {
  // Set before the join, which would otherwise wait for the whole build rather than for the
  // current batch.
  stop_ = true;
  worker_.join();
}

void TBackgroundIndexBuild::Run(const std::string& indexFolder) {
  TIndexWork work;
  // These are two separate atomics, so a reader may briefly see a new count of done posts with the
  // earlier total.
  work.Progress = [this](int64_t done, int64_t total) {
    done_ = done;
    total_ = total;
  };
  work.Stopping = [this] { return stop_.load(); };
  work.BatchPosts = 200;  // Stop takes effect soon
  // Created on the worker thread, so that the index object is used by this thread alone.
  TGroupSearchIndex index(indexFolder, source_);
  try {
    result_ = index.Update(work) ? TIndexBuildResult::Ready : TIndexBuildResult::Stopped;
    // Also reached after a stopped build, so the count then tells what the index holds so far.
    indexed_ = index.IndexedPosts();
    generation_ = index.FreshGeneration();
  } catch (const EIndexBusy& busy) {
    error_ = busy.what();
    result_ = TIndexBuildResult::Busy;
  } catch (const std::exception& error) {
    error_ = BuildErrorText(index.FilePath(), source_, error);
    result_ = TIndexBuildResult::Failed;
  }
  // Must stay the last write: result_, error_, indexed_ and generation_ are not atomic, and a
  // thread that reads true here is thereby sure to see their final values. Reading them earlier
  // would be a data race.
  finished_ = true;
}

}  // namespace brindle
