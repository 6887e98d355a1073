// Downloading the shared pool: the sharing group receives the posts that are new to it, and
// the shared fingerprint list (ShareMD5List.ini) learns the fingerprints of the pool.
//
// Progress goes to the status line, messages to the user, all through the front end; the
// loops ask `stopRequested` (Stop or the program's end) between two posts. `pass` is always
// the password digest (PasswordDigest).
#pragma once

#include <functional>
#include <string>

#include "catalogue/operation_runner.h"
#include "catalogue/post_store.h"
#include "catalogue/write_lock.h"
#include "util/frontend.h"
#include "util/strlist.h"

namespace brindle {

class TKnowledgeBase;

struct TSharedListStats {
  int count = 0;          // lines of the list
  std::string largestId;  // the largest server id in decimal, "0" for an empty list
};

// The number of lines and the largest server id of the shared fingerprint list.
TSharedListStats GetSharedListStats(const TStrList& sharedFingerprints);

// Asks the server for the fingerprints it holds beyond the list's largest id and adds them to
// `listFile` as it is now (under the write lock); `sharedFingerprints` becomes the file's
// list. False (after a message) when the server cannot be reached, refuses or answers
// something unexpected, or when `stopRequested` ends the request.
bool UpdateSharedFingerprints(TFrontEnd& frontEnd, const std::string& scriptUrl,
                              TStrList& sharedFingerprints, const std::string& listFile,
                              const TLockForWriting& lockForWriting,
                              const TStopCheck& stopRequested, const std::string& user,
                              const std::string& pass);

// Downloads the posts of the pool that `sharingFolder` (ending in "/") does not list yet,
// each named "S_" + six-digit id. The posts fetched are kept until 10 are in, then stored
// through `posts` under the write lock (their files written and listed in the folder's
// Index.txt as it is then), and the rest at the end. False (after a message) when the run
// failed; a run stopped by the user counts as a success. Posts downloaded before a failure
// are stored; a post file that cannot be written ends the run with an error naming the file
// and the reason, and that post is not listed.
// Unexpected replies, ids that are not decimal numbers included, are kept in `errorLog`.
// `downloaded`, when given, gets the number of posts stored.
bool DownloadSharedPosts(TFrontEnd& frontEnd, const std::string& scriptUrl,
                         const std::string& sharingFolder, const std::string& errorLog,
                         TPostStore& posts, const TLockForWriting& lockForWriting,
                         const TStopCheck& stopRequested, const std::string& user,
                         const std::string& pass, int* downloaded = nullptr);

// "Update Sharing Group": asks, makes sure the forum user is set, downloads as the knowledge
// base's long operation, and on success says so and makes the sharing group current. Without
// a sharing group it only says so; while another long operation runs it is refused.
void mnShareDownloadClick(TKnowledgeBase& kb);

}  // namespace brindle
