// Uploading posts to the shared pool: every post of a group ("Upload This Group") or one
// post ("Share this post"), skipping posts the record says were accepted before and posts
// whose fingerprint the pool holds. `pass` is always the password digest (PasswordDigest).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "catalogue/operation_runner.h"
#include "catalogue/topic_entries.h"
#include "catalogue/write_lock.h"

#include "util/frontend.h"
#include "util/strlist.h"

namespace brindle {

class TKnowledgeBase;

// What an upload works with: the current group and the files beside the program.
struct TUploadContext {
  TFrontEnd& frontEnd;
  std::string groupName;        // the current group's name (the record's key)
  std::string groupFolder;      // its folder, ending in "/"
  bool readOnly = false;        // IsReadOnlyGroup
  const TTopicEntries& topics;  // its topic list, greatest name first
  TStrList& sharedFingerprints;
  std::string sharedListFile;  // ShareMD5List.ini
  std::string recordFile;      // UploadedList.ini
  std::string logFile;         // Uploaded.log
  std::string scriptUrl;       // the sharing script of the chosen server
  // The fingerprint of a trimmed post text.
  std::function<std::string(std::string_view)> fingerprint;
  // The write lock of the knowledge base, for the record and the fingerprint list.
  TLockForWriting lockForWriting;
  // Stop or the program's end: the batch ends between two posts, and a request under way
  // ends at once.
  TStopCheck stopRequested;
};

// The context of the knowledge base's current group (fingerprints by kb.Fingerprints).
TUploadContext UploadContextOf(TKnowledgeBase& kb);

// Uploads the group's posts, last entry first, after the batch rights check and a refresh
// of the shared fingerprints. Stops on Stop, on "ERR=" and on an unexpected reply; writes
// the record and the log (Uploaded.log) at the end. The closing "Upload finished." is an
// error message when the batch ended on "ERR=" or an unexpected reply.
void UploadGroup(TUploadContext& context, const std::string& user, const std::string& pass);

// Uploads post `name` (titled `title`) of the group; an empty name does nothing. The
// outcome is shown in the status line and a message.
void UploadOnePost(TUploadContext& context, const std::string& name, const std::string& title,
                   const std::string& user, const std::string& pass);

// "Upload This Group": asks, refuses the sharing group, makes sure the forum user is set,
// then UploadGroup.
void mnUploadAllClick(TKnowledgeBase& kb);

// "Share this post" on the selected row, given by its post name and title columns (a name
// of at most 4 characters is the older "tip_" form); an empty name means no selection.
void piUploadOneClick(TKnowledgeBase& kb, const std::string& name, const std::string& title);

}  // namespace brindle
