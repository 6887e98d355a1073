// The change journal of a running Watchman (the file watcher that git's fsmonitor uses),
// reached through its socket in the binary protocol (index/bser.h): it is never started from
// here, and a folder it does not watch yet is given to it, to be answered for from the next
// run on. Whatever goes wrong (no Watchman, a socket of another user, an error, no answer in
// time, a fresh instance, a recrawl) gives nullopt.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "index/bser.h"
#include "index/folder_journal.h"

namespace brindle {

// Watchman's socket: $WATCHMAN_SOCK, else where Watchman puts it by default
// ($TMPDIR or /tmp, then "USER-state/sock").
std::string WatchmanSocketPath();

class TWatchmanJournal : public TFolderJournal {
 public:
  explicit TWatchmanJournal(std::string socketPath = WatchmanSocketPath(),
                            std::chrono::milliseconds answerTime = std::chrono::milliseconds(500));
  ~TWatchmanJournal() override;
  TWatchmanJournal(const TWatchmanJournal&) = delete;
  TWatchmanJournal& operator=(const TWatchmanJournal&) = delete;

  std::optional<std::string> Clock(const std::string& folder) override;
  std::optional<TJournalChanges> ChangedSince(const std::string& folder,
                                              const std::string& clock) override;

 private:
  // Sends `request` and returns the answer; nullopt on any failure, after which the
  // connection is given up for the rest of this instance's life.
  std::optional<TBserValue> Ask(const TBserValue& request);
  bool Connect();
  void GiveUp();

  std::string socketPath_;
  std::chrono::milliseconds answerTime_;
  int fd_ = -1;
  bool failed_ = false;
};

}  // namespace brindle
