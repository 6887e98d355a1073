/*
 * Brings the local sharing group and the shared fingerprint list up to date from the server. Both
 * downloads follow one pattern: they tell the server what is already held, unwrap the reply with
 * UnwrapReply, and take the write lock only to store, not while waiting for the network. After a
 * request the stop check comes before the reply is judged, because an interrupted request would
 * otherwise be reported as a server failure. mnShareDownloadClick is the menu side: it checks the
 * preconditions and runs DownloadSharedPosts as a long operation.
 */
#include "sharing/share_download.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "catalogue/knowledge_base.h"
#include "catalogue/topic_entry.h"
#include "sharing/forum_user.h"
#include "sharing/http_client.h"
#include "sharing/share_protocol.h"
#include "sharing/share_settings.h"
#include "util/error_text.h"
#include "util/files.h"
#include "util/strtools.h"

namespace brindle {
namespace {

constexpr const char* kConnectFailed = FixedText("Connect failed, please try again later.");
constexpr const char* kDownloadFailed = FixedText("Download failed, please try again later.");

// The messages of a list reply that brought no payload (fingerprint list and index).
void ReportListFailure(TFrontEnd& frontEnd, TReplyOutcome outcome, const std::string& reply) {
  // Both callers come here only when the outcome is not Payload; that case shares a branch with
  // Unexpected so that the switch covers each outcome. The message box shows at most 100 bytes of
  // the reply, the status line gets the whole of it.
  switch (outcome) {
    case TReplyOutcome::NoConnection:
      frontEnd.ShowError(frontEnd.Tr(kConnectFailed));
      frontEnd.SetStatus({});
      break;
    case TReplyOutcome::ServerError:
      ShowServerError(frontEnd, reply);
      break;
    case TReplyOutcome::DataLost:
      frontEnd.ShowError(frontEnd.Tr("Data lost, please try again later."));
      frontEnd.SetStatus({});
      break;
    case TReplyOutcome::Unexpected:
    case TReplyOutcome::Payload:
      frontEnd.ShowError(frontEnd.TrFormat("Error: %s", {reply.substr(0, 100)}));
      frontEnd.SetStatus(frontEnd.TrFormat("Error: %s", {reply}));
      break;
  }
}

// An index payload whose lines are all post ids; anything else is an unexpected reply.
bool OnlyPostIds(const std::string& payload) {
  // SplitLines drops blank lines, and all_of is true for an empty list, so an empty payload
  // passes: the server simply has nothing new.
  const std::vector<std::string> lines = SplitLines(payload);
  return std::all_of(lines.begin(), lines.end(),
                     [](const std::string& id) { return IsPostId(id); });
}

// The server id of the sharing group's greatest post: 'S_000412 : Title' gives "412".
std::string FirstPostId(const TStrList& topics) {
  // Only entry 0 is read, so the list must already be sorted by LoadSharingIndex. An empty list or
  // a name without a number gives "0".
  if (topics.Count() == 0)
    return "0";
  const std::string name = CopyBefore(topics.Get(0), ' ');
  return std::to_string(StrToInt64Def(Trim(CopyAfter(name, '_')), 0));
}

// The sharing group's list as Index.txt holds it: one entry per post name, greatest first.
void LoadSharingIndex(TStrList& topics, const std::string& indexFile) {
  // The compare settings come before Sort, which depends on them. Comparing by the key before ':'
  // is also what lets DownloadSharedPosts look up a post by its name, without knowing its title.
  topics.LoadFromFile(indexFile);
  topics.SetKeyCompare(true, ':');
  topics.NoDuplicates = true;
  topics.Ascending = false;
  topics.Sort();
}

// Id "412" gives "S_000412". Index lookups and stored posts both use this form, so they agree on a
// post's name.
std::string SharedPostName(const std::string& id) {
  return "S_" + ZeroPad(id, 6);
}

}  // namespace

// Supplies the two numbers that tell the server how far the list reaches. A line without a
// readable id counts as id 0.
TSharedListStats GetSharedListStats(const TStrList& sharedFingerprints) {
  TSharedListStats stats{sharedFingerprints.Count(), "0"};
  if (stats.count == 0)
    return stats;
  // Starts at the smallest value so that a list of negative ids still yields its own largest one.
  // An id above 2147483647 wraps: 3000000000 is compared as -1294967296.
  int32_t largest = std::numeric_limits<int32_t>::min();
  for (int i = 0; i < stats.count; ++i) {
    // Ids are compared as the signed 32-bit numbers the list was made for.
    const auto id = static_cast<int32_t>(
        static_cast<uint32_t>(ParseFingerprintLine(sharedFingerprints.Get(i)).id));
    largest = std::max(largest, id);
  }
  stats.largestId = std::to_string(largest);
  return stats;
}

// Asks with the numbers of the list in memory, then merges the answer into the file. On a failure
// or a stop it returns before the lock is taken, leaving list and file as they were.
bool UpdateSharedFingerprints(TFrontEnd& frontEnd, const std::string& scriptUrl,
                              TStrList& sharedFingerprints, const std::string& listFile,
                              const TLockForWriting& lockForWriting,
                              const TStopCheck& stopRequested, const std::string& user,
                              const std::string& pass) {
  frontEnd.SetStatus(frontEnd.Tr("Updating MD5 list..."));
  const TSharedListStats stats = GetSharedListStats(sharedFingerprints);
  const std::string reply =
      HttpGet(frontEnd, scriptUrl + FingerprintListQuery(stats.largestId, stats.count, user, pass),
              SharingServerHint(), stopRequested);
  if (stopRequested())
    return false;  // a request ended by Stop is no failure of the server
  const TUnwrappedReply unwrapped = UnwrapReply(reply, "MD5LIST=");
  if (unwrapped.outcome != TReplyOutcome::Payload) {
    ReportListFailure(frontEnd, unwrapped.outcome, reply);
    return false;
  }
  {
    const TWriteLock lock = lockForWriting();
    // The file is read again under the lock, so lines written to it since the request was built
    // survive the save below.
    LoadSharedFingerprintList(sharedFingerprints, listFile);
    // A line that is not a fingerprint and an id would put a hostile server's bytes in the
    // file, and they are no use to the duplicate check.
    for (std::string& line : FingerprintLinesToKeep(unwrapped.payload))
      sharedFingerprints.Add(std::move(line));
    sharedFingerprints.SaveToFile(listFile);
  }
  frontEnd.SetStatus(frontEnd.Tr("MD5 List updated."));
  return true;
}

// Fetches the index of new ids, then one post per id, and hands them to storeFetched in groups.
// Leaving the loop by break still reaches the final storeFetched, so posts already fetched are not
// lost by a stop or a bad reply.
bool DownloadSharedPosts(TFrontEnd& frontEnd, const std::string& scriptUrl,
                         const std::string& sharingFolder, const std::string& errorLog,
                         TPostStore& posts, const TLockForWriting& lockForWriting,
                         const TStopCheck& stopRequested, const std::string& user,
                         const std::string& pass, int* downloaded) {
  MakeDirPath(sharingFolder);
  int stored = 0;
  if (downloaded != nullptr)
    *downloaded = 0;
  TStrList topics;
  LoadSharingIndex(topics, TopicIndexFileIn(sharingFolder));
  // The posts fetched since the last ones were stored.
  std::vector<TSharedPost> fetched;
  // Stores the posts fetched, as one step under the write lock; false (after the message)
  // when a post file could not be written.
  const auto storeFetched = [&] {
    // With nothing fetched, neither the lock nor the index file is touched. This also makes the
    // closing call harmless after a group that has just been stored.
    if (fetched.empty())
      return true;
    // The planned names stand in the same order as the fetched posts, because batch.Add below
    // refers to both by the same index.
    std::vector<TNewPost> planned;
    for (const TSharedPost& post : fetched)
      planned.push_back({SharedPostName(post.id), post.title});
    const TWriteLock lock = lockForWriting();
    bool allStored = true;
    {
      // The inner block ends the batch's lifetime before SaveIndex writes the index, while the
      // lock is still held.
      TPostStore::TNewPosts batch(posts, lock, sharingFolder, planned, true);
      for (size_t i = 0; i < fetched.size() && allStored; ++i) {
        try {
          batch.Add(i,
                    [&](const std::string& path) { return WriteFileStr(fetched[i].text, path); });
          ++stored;
        } catch (const EFileError& error) {
          // The posts stored before stay listed.
          frontEnd.ShowError(UserErrorText(error, frontEnd));
          // Ends the loop over the group: later posts of it are not tried. The clear below drops
          // them too, so the closing storeFetched does not try them again.
          allStored = false;
        }
      }
    }
    fetched.clear();
    posts.SaveIndex(lock, sharingFolder);
    if (downloaded != nullptr)
      *downloaded = stored;
    return allStored;
  };

  // Taken before the loop adds entries to topics, so it names the state the server was asked
  // about.
  const std::string firstId = FirstPostId(topics);
  frontEnd.SetStatus(frontEnd.Tr("Update Index file..."));
  const std::string indexReply =
      HttpGet(frontEnd, scriptUrl + IndexQuery(firstId, topics.Count(), user, pass),
              SharingServerHint(), stopRequested);
  if (stopRequested()) {
    if (!frontEnd.EndRequested())
      frontEnd.SetStatus(frontEnd.Tr("User aborted."));
    return false;
  }
  TUnwrappedReply index = UnwrapReply(indexReply, "INDEXLIST=");
  // Checked as a whole before the first post is requested, so one bad line turns down the entire
  // index.
  if (index.outcome == TReplyOutcome::Payload && !OnlyPostIds(index.payload)) {
    index.outcome = TReplyOutcome::Unexpected;
  }
  if (index.outcome != TReplyOutcome::Payload) {
    ReportListFailure(frontEnd, index.outcome, indexReply);
    return false;
  }

  frontEnd.SetStatus(frontEnd.Tr("Index file updated."));
  frontEnd.ProcessPendingEvents();
  if (stopRequested()) {
    if (!frontEnd.EndRequested())
      frontEnd.SetStatus(frontEnd.Tr("User aborted."));
    return false;
  }

  std::string& payload = index.payload;
  // Counted now because CutLine eats the payload line by line. It includes ids that are later
  // skipped, whereas k counts only fetched posts, so k can end below total.
  const int total = LineCount(payload);
  int k = 0;
  bool failed = false;
  while (!payload.empty()) {
    frontEnd.ProcessPendingEvents();
    if (stopRequested())
      break;
    const std::string id = Trim(CutLine(payload));
    if (id.empty())
      continue;
    const std::string name = SharedPostName(id);
    // Posts fetched in this run are added to topics as well, so an id that the index lists twice
    // is fetched once.
    if (topics.Contains(name)) {
      frontEnd.SetStatus(frontEnd.TrFormat("Skip: %s", {name}));
      continue;
    }

    const std::string reply = HttpGet(frontEnd, scriptUrl + NewPostQuery(id, user, pass),
                                      SharingServerHint(), stopRequested);
    if (stopRequested())
      break;
    TUnwrappedReply data = UnwrapReply(reply, "DATA=");
    TSharedPost post;
    if (data.outcome == TReplyOutcome::Payload) {
      post = ParseNewPost(std::move(data.payload));
      // The id names a file: anything but the decimal number asked for is an unexpected
      // reply (a server answering with another id would overwrite or forge a post).
      if (!post.id.empty() && (!IsPostId(post.id) || !SamePostId(post.id, id)))
        data.outcome = TReplyOutcome::Unexpected;
      post.title = PlainLine(post.title);
    }
    // The server refused, so the run ends here; the posts fetched so far are stored first. The
    // result is false whether or not that storing succeeds.
    if (data.outcome == TReplyOutcome::ServerError) {
      ShowServerError(frontEnd, reply);
      storeFetched();
      return false;
    }
    if (data.outcome == TReplyOutcome::Unexpected) {
      frontEnd.ShowError(frontEnd.TrFormat("Download error:%s", {reply.substr(0, 50)}));
      frontEnd.SetStatus(frontEnd.TrFormat("Download error:%s", {reply}));
      // The log gets the complete reply, while the message box shows only its first 50 bytes.
      WriteFileStr(reply, errorLog);
      failed = true;
      break;
    }
    if (data.outcome != TReplyOutcome::Payload) {
      frontEnd.ShowError(frontEnd.Tr(kDownloadFailed));
      frontEnd.SetStatus({});
      failed = true;
      break;
    }
    // An empty id passes the id check above on purpose of being caught here, together with a reply
    // that has too few lines: ParseNewPost leaves the missing fields empty.
    if (post.id.empty() || post.title.empty() || post.text.empty()) {
      frontEnd.ShowError(frontEnd.Tr("No data on server, please try again later."));
      failed = true;
      break;
    }

    const std::string postName = SharedPostName(post.id);
    topics.Add(MakeTopicEntry(postName, post.title));
    frontEnd.SetStatus(frontEnd.TrFormat(
        "Download successful: %s + %d/%d : %s = %s",
        {firstId, std::to_string(k), std::to_string(total), postName, post.title}));
    fetched.push_back(std::move(post));
    ++k;
    // With 23 new posts, groups are stored after the 10th and the 20th, and the last 3 after the
    // loop. A crash thus costs fewer than a full group of finished downloads plus the one in
    // progress.
    if (k % 10 == 0 && !storeFetched()) {
      failed = true;
      break;
    }
  }
  if (!storeFetched())
    failed = true;
  if (stopRequested() && !frontEnd.EndRequested()) {
    frontEnd.SetStatus(
        frontEnd.TrFormat("User aborted! %d/%d", {std::to_string(k), std::to_string(total)}));
  }
  // A stop does not set failed, so an interrupted loop still returns true.
  return !failed;
}

// Each check returns before anything is sent: another operation running, no sharing group, a
// declined question, missing credentials. The outcome and the count come back through captured
// locals, and the closing message appears only when the download returned true.
void mnShareDownloadClick(TKnowledgeBase& kb) {
  TFrontEnd& frontEnd = kb.FrontEnd();
  if (!kb.Operations().MayStart())
    return;
  // Group number 0 stands for no sharing group. The number is kept so that the group chosen at the
  // start is the one selected at the end.
  const int sharingGroup = kb.Catalogue.SharingGroup();
  if (sharingGroup == 0) {
    frontEnd.ShowError(frontEnd.Tr(
        "There is no sharing group: choose one with Options > Use this group for shared posts."));
    return;
  }
  if (!frontEnd.AskYesNo(frontEnd.Tr("Get the latest new posts from server? "),
                         frontEnd.Tr("Confirmation"), false))
    return;
  if (!EnsureCredentials(frontEnd, kb.Settings))
    return;
  bool done = false;
  int downloaded = 0;
  kb.Operations().Run(TOperationKind::Download, [&] {
    done = DownloadSharedPosts(
        frontEnd, SharingScriptUrl(kb.Settings.SharingServer), kb.Catalogue.SharingGroupFolder(),
        ProgramPath("Error.Log"), kb.Posts(), [&kb] { return kb.LockForWriting(); },
        [&kb] { return kb.Operations().StopRequested(); }, kb.Settings.ForumUser,
        PasswordDigest(kb.Settings.ForumPassword), &downloaded);
  });
  if (done) {
    frontEnd.ShowInfo(frontEnd.Tr("Download Done!") + "\r\n" +
                      frontEnd.TrFormat("New posts downloaded: %d.", {std::to_string(downloaded)}));
    kb.SelectGroupByNumber(sharingGroup);
  }
}

}  // namespace brindle
