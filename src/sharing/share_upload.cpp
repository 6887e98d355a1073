#include "sharing/share_upload.h"
#include "catalogue/knowledge_base.h"
#include "catalogue/post_store.h"
#include "catalogue/topic_entry.h"
#include "sharing/forum_user.h"
#include "sharing/http_client.h"
#include "sharing/share_download.h"
#include "sharing/share_protocol.h"
#include "sharing/share_settings.h"
#include "sharing/upload_record.h"
#include "sharing/upload_summary.h"
#include "util/files.h"
#include "util/strtools.h"
#include "util/timing.h"

namespace brindle {
namespace {

constexpr const char* kReadOnlyGroup = FixedText("Can not do this to this group.");
constexpr const char* kShareGroup = FixedText("You can not upload posts in this group.");
constexpr int kServerNotePause = 100;  // ms after an "ERR=" or "MSG=" reply

// The post of a topic list entry.
struct TEntryPost {
  std::string name;
  std::string title;
};

// The name is brought to the same form as in piUploadOneClick, since it serves both as the file
// name and as the key in the upload record.
TEntryPost EntryPost(const std::string& entry) {
  return {ExpandOldPostName(Trim(CopyBefore(entry, ':'))), TopicTitle(entry)};
}

// The status line and the log of a group upload.
class TUploadLog {
 public:
  // Lines gather in memory and are written out by UploadGroup at the end. The front end is held by
  // reference and must outlive the log.
  explicit TUploadLog(TFrontEnd& frontEnd) : frontEnd_(frontEnd) {}
  // Status and log line.
  void Both(const std::string& text) {
    frontEnd_.SetStatus(text);
    Line(text);
  }
  void Line(const std::string& text) { log_ += text + "\r\n"; }
  const std::string& Text() const { return log_; }

 private:
  TFrontEnd& frontEnd_;
  std::string log_;
};

}  // namespace

TUploadContext UploadContextOf(TKnowledgeBase& kb) {
  return TUploadContext{
      kb.FrontEnd(),
      kb.Catalogue.GroupName(),
      kb.Catalogue.GroupFolder(),
      kb.Catalogue.IsReadOnlyGroup(),
      kb.TopicList.Entries(),
      kb.SharedFingerprints,
      ProgramPath("ShareMD5List.ini"),
      ProgramPath("UploadedList.ini"),
      ProgramPath("Uploaded.log"),
      SharingScriptUrl(kb.Settings.SharingServer),
      [&kb](std::string_view text) { return kb.Fingerprints.PostFingerprint(text); },
      [&kb] { return kb.LockForWriting(); },
      [&kb] { return kb.Operations().StopRequested(); }};
}

void UploadGroup(TUploadContext& context, const std::string& user, const std::string& pass) {
  TFrontEnd& frontEnd = context.frontEnd;
  if (context.readOnly) {
    frontEnd.ShowError(frontEnd.Tr(kReadOnlyGroup));
    return;
  }
  frontEnd.SetStatus(frontEnd.Tr("Connecting server..."));
  const std::string rights = HttpGet(frontEnd, context.scriptUrl + RightsQuery(user, pass),
                                     SharingServerHint(), context.stopRequested);
  if (context.stopRequested())
    return;  // a request ended by Stop is no failure of the server
  if (rights.empty()) {
    frontEnd.ShowError(frontEnd.Tr("Connect failed, please try again later."));
    frontEnd.SetStatus({});
    return;
  }
  if (!RightsGranted(rights)) {
    const std::string refusal =
        frontEnd.TrFormat("User (%s) has no right to do batch upload!", {user});
    frontEnd.ShowError(refusal);
    frontEnd.SetStatus(refusal);
    return;
  }
  if (!UpdateSharedFingerprints(frontEnd, context.scriptUrl, context.sharedFingerprints,
                                context.sharedListFile, context.lockForWriting,
                                context.stopRequested, user, pass)) {
    return;
  }

  TUploadLog log(frontEnd);
  TUploadRecord record(context.recordFile);
  TUploadSummary summary;
  bool failed = false;  // the batch ended on a refusal or an error
  const int count = context.topics.Count();
  for (int i = count - 1; i >= 0; --i) {
    frontEnd.ProcessPendingEvents();
    if (context.stopRequested())
      break;
    const std::string entry(context.topics.Get(i));
    const TEntryPost post = EntryPost(entry);
    if (post.title.empty()) {
      log.Both(frontEnd.TrFormat("Skip empty title: %s", {entry}));
      summary.Skipped();
      continue;
    }
    const std::string progress =
        std::to_string(count - i) + "/" + std::to_string(count) + " : " + post.title;
    if (record.Contains(context.groupName, post.name)) {
      log.Both(frontEnd.TrFormat("Skip: %s", {progress}));
      summary.Skipped();
      continue;
    }
    const std::string text = Trim(TPostStore::ReadPost({context.groupFolder}, post.name).Text);
    if (text.empty()) {
      frontEnd.SetStatus(frontEnd.Tr("Empty post."));
      summary.Skipped();
      continue;
    }
    frontEnd.SetStatus(frontEnd.TrFormat("Uploading: %s", {progress}));
    const std::string fingerprint = context.fingerprint(text);
    if (context.sharedFingerprints.Contains(fingerprint)) {
      log.Both(
          frontEnd.TrFormat("Duplicate topic on server: %s", {post.name + " * " + post.title}));
      summary.Skipped();
      continue;
    }
    const std::string reply =
        HttpPost(frontEnd, context.scriptUrl,
                 UploadBody(user, pass, true, post.name, fingerprint, post.title, text), 0,
                 SharingServerHint(), context.stopRequested);
    if (context.stopRequested())
      break;
    const TUploadReply answer = ReadUploadReply(reply);
    if (answer.verdict == TUploadVerdict::Refused) {
      log.Both(frontEnd.TrFormat("Error message: %s", {answer.text}));
      summary.Refused(post.title, answer.text);
      Delay(frontEnd, kServerNotePause);
      failed = true;
      break;
    }
    if (answer.verdict == TUploadVerdict::Declined) {
      log.Both(frontEnd.TrFormat("Sever returns: %s", {answer.text}));
      summary.Refused(post.title, answer.text);
      Delay(frontEnd, kServerNotePause);
      continue;
    }
    if (answer.verdict == TUploadVerdict::Failed) {
      log.Both(frontEnd.TrFormat("Upload error: %s", {post.name + " * " + answer.text}));
      failed = true;
      break;
    }
    const std::string ack = PlainLine(answer.text);
    frontEnd.SetStatus(ack);
    log.Line(ack);
    record.Add(context.groupName, post.name, ack);
    summary.Sent(text);
    if (i % 50 == 0)
      record.Save(context.lockForWriting());
  }
  record.Save(context.lockForWriting());
  WriteFileStr(log.Text(), context.logFile);
  // A batch cut short by the server is an error to whoever watches the exit status.
  const std::string finished = summary.Text(frontEnd, frontEnd.Tr("Upload finished."));
  failed ? frontEnd.ShowError(finished) : frontEnd.ShowInfo(finished);
}

void UploadOnePost(TUploadContext& context, const std::string& name, const std::string& title,
                   const std::string& user, const std::string& pass) {
  TFrontEnd& frontEnd = context.frontEnd;
  if (name.empty())
    return;
  if (context.readOnly) {
    frontEnd.ShowError(frontEnd.Tr(kReadOnlyGroup));
    return;
  }
  TUploadRecord record(context.recordFile);
  const std::string post = name + " * " + title;
  std::string status;
  bool failed = false;
  const auto setStatus = [&](std::string text) {
    status = std::move(text);
    frontEnd.SetStatus(status);
  };
  if (record.Contains(context.groupName, name)) {
    setStatus(frontEnd.TrFormat("Skip: %s", {post}));
  } else if (const std::string text = Trim(TPostStore::ReadPost({context.groupFolder}, name).Text);
             text.empty()) {
    setStatus(frontEnd.Tr("Empty post."));
  } else {
    setStatus(frontEnd.TrFormat("Uploading: %s", {post}));
    const std::string fingerprint = context.fingerprint(text);
    if (context.sharedFingerprints.Contains(fingerprint)) {
      setStatus(frontEnd.TrFormat("Duplicate post.%s", {post}));
    } else {
      const TUploadReply answer =
          ReadUploadReply(HttpPost(frontEnd, context.scriptUrl,
                                   UploadBody(user, pass, false, name, fingerprint, title, text), 0,
                                   SharingServerHint(), context.stopRequested));
      switch (answer.verdict) {
        case TUploadVerdict::Refused:
          setStatus(frontEnd.TrFormat("Error message: %s", {answer.text}));
          failed = true;
          break;
        case TUploadVerdict::Declined:
          setStatus(frontEnd.TrFormat("Sever returns: %s", {answer.text}));
          break;
        case TUploadVerdict::Accepted:
          setStatus(PlainLine(answer.text));
          record.Add(context.groupName, name, status);
          if (const std::string left = AttachmentsLeftText(frontEnd, AttachmentNamesIn(text));
              !left.empty()) {
            status += "\r\n" + left;
          }
          break;
        case TUploadVerdict::Failed:
          setStatus(frontEnd.TrFormat("Upload error: %s", {name + " * " + answer.text}));
          failed = true;
          break;
      }
    }
  }
  record.Save(context.lockForWriting());
  // A refusal or a failed upload is an error to whoever watches the exit status.
  failed ? frontEnd.ShowError(status) : frontEnd.ShowInfo(status);
}

void mnUploadAllClick(TKnowledgeBase& kb) {
  TFrontEnd& frontEnd = kb.FrontEnd();
  if (!kb.Operations().MayStart())
    return;
  if (!frontEnd.AskYesNo(frontEnd.Tr("Upload all posts in this group to server, Sure?"),
                         frontEnd.Tr("Upload Confirmation"), false)) {
    return;
  }
  if (kb.Catalogue.IsShareGroup()) {
    frontEnd.ShowError(frontEnd.Tr(kShareGroup));
    return;
  }
  if (!EnsureCredentials(frontEnd, kb.Settings))
    return;
  kb.Operations().Run(TOperationKind::Upload, [&] {
    TUploadContext context = UploadContextOf(kb);
    UploadGroup(context, kb.Settings.ForumUser, PasswordDigest(kb.Settings.ForumPassword));
  });
}

void piUploadOneClick(TKnowledgeBase& kb, const std::string& name, const std::string& title) {
  TFrontEnd& frontEnd = kb.FrontEnd();
  if (!kb.Operations().MayStart())
    return;
  if (kb.Catalogue.IsShareGroup()) {
    frontEnd.ShowError(frontEnd.Tr(kShareGroup));
    return;
  }
  if (!EnsureCredentials(frontEnd, kb.Settings))
    return;
  kb.Operations().Run(TOperationKind::Upload, [&] {
    TUploadContext context = UploadContextOf(kb);
    UploadOnePost(context, ExpandOldPostName(Trim(name)), title, kb.Settings.ForumUser,
                  PasswordDigest(kb.Settings.ForumPassword));
  });
}

}  // namespace brindle
