// The long operations of one knowledge base, and the one way they run.
//
// A long operation (a search, the duplicate check, an import, parking, an upload or download,
// an index build) runs on the calling thread and lets the front end process its pending
// events between two steps; a click handled there may try to start another. The runner is
// the one guard: while an operation runs, a second one is refused with a status line that
// names the running one, and never runs inside it. It also holds what steers the running
// operation (Stop, the All command, a group change), its progress, and the topic view's
// settling when it ends.
//
// Index builds and checks on worker threads are background operations: they do not take
// the guard (the user goes on working meanwhile), but at most one of each kind runs, and
// Stop reaches the build while no operation of the calling thread runs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace brindle {

class TFrontEnd;
class TTopicList;

enum class TOperationKind {
  Search,
  DuplicateCheck,
  Import,
  Park,
  Upload,
  Download,
  IndexBuild,
  IndexCheck,
  Export,
  Backup,
};

// Asked between two steps of an operation that can be stopped: whether to end now.
using TStopCheck = std::function<bool()>;

// The operation as the refusal names it ("A search"), untranslated.
std::string_view OperationName(TOperationKind kind);

// What steers the running operation. Reset when an operation starts.
struct TRunFlags {
  bool StopRequested = false;     // Stop, typing in the search box, Ctrl+C
  bool ListAllRequested = false;  // the All command and every group change
};

// How far the running operation is: `done` of `total` steps (total 0: not known).
struct TProgress {
  int64_t done = 0;
  int64_t total = 0;
};

class TOperationRunner {
 public:
  // `topics` is settled when an operation ends; both must outlive the runner.
  TOperationRunner(TFrontEnd& frontEnd, TTopicList& topics);
  TOperationRunner(const TOperationRunner&) = delete;
  TOperationRunner& operator=(const TOperationRunner&) = delete;

  // Runs `operation` as the one long operation of the calling thread: the flags and the
  // progress are reset and the front end told (LongOperationChanged) before it starts; when it
  // ends, also by an exception, the topic view settles (TTopicList::SettleView) and the front
  // end is told again. While another operation runs, `operation` is not called: the status
  // line says which one runs, and the result is false.
  bool Run(TOperationKind kind, const std::function<void()>& operation);

  // False, with the status line saying which operation runs, while one runs: for a command
  // that asks its questions before it calls Run.
  bool MayStart();

  // The operation of the calling thread that runs now.
  std::optional<TOperationKind> Running() const { return running_; }
  bool Busy() const { return running_.has_value(); }
  // How many operations of `kind` have ended: a later report (a background build's) tells
  // whether one ended meanwhile, whose result the status line should keep.
  int Ended(TOperationKind kind) const;

  // --- Steering ---

  // The running operation ends at its next step (typing in the search box, Ctrl+C).
  void RequestStop() { flags_.StopRequested = true; }
  // The Stop button: the running operation ends at its next step; while none runs, a
  // background build ends after its current batch.
  void Stop();
  // The All command and a group change: a running search or check ends and shows the whole
  // list.
  void RequestListAll() { flags_.ListAllRequested = true; }
  const TRunFlags& Flags() const { return flags_; }
  // Whether Stop was pressed or the program is ending.
  bool StopRequested() const;
  // Whether the running operation should end now: Stop, All, or the program ending.
  bool Stopping() const { return StopRequested() || flags_.ListAllRequested; }
  // Whether Stop has something to stop.
  bool Stoppable() const { return Busy() || backgroundStop_ != nullptr; }

  // --- Progress ---

  void SetProgress(int64_t done, int64_t total);
  TProgress Progress() const { return progress_; }

  // --- Background operations ---

  // Held while a background operation of one kind runs; releasing it ends the operation's
  // hold on its kind.
  class TBackgroundSlot {
   public:
    TBackgroundSlot(TBackgroundSlot&& other) noexcept;
    TBackgroundSlot& operator=(TBackgroundSlot&& other) noexcept;
    ~TBackgroundSlot();
    TOperationKind Kind() const { return kind_; }

   private:
    friend class TOperationRunner;
    TBackgroundSlot(TOperationRunner& runner, TOperationKind kind);
    TOperationRunner* runner_;
    TOperationKind kind_;
  };
  // A slot for a background operation of `kind` (IndexBuild or IndexCheck; any other kind
  // throws std::logic_error); nullopt while one of that kind runs. `stop` (may be empty) is what
  // Stop calls while no operation of the calling thread runs.
  std::optional<TBackgroundSlot> StartBackground(TOperationKind kind, std::function<void()> stop);
  bool BackgroundRunning(TOperationKind kind) const;

 private:
  // Whether a background operation of `kind` runs (IndexBuild or IndexCheck).
  bool& BackgroundFlag(TOperationKind kind);
  void EndBackground(TOperationKind kind);

  TFrontEnd& frontEnd_;
  TTopicList& topics_;
  std::optional<TOperationKind> running_;
  std::map<TOperationKind, int> ended_;
  TRunFlags flags_;
  TProgress progress_;
  bool buildRunning_ = false;
  bool checkRunning_ = false;
  std::function<void()> backgroundStop_;  // the running build's Stop
};

}  // namespace brindle
