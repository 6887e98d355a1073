// brindle-cli share download | share upload [--post NAME] | share update-md5 | forum-user
//
// The sharing commands take the forum user from Setting.ini, or from --user NAME with the
// password in the environment variable BRINDLE_PASSWORD (never an argument: it would show
// in the process list). A missing user or password is asked for on standard input; what is
// typed there is kept in Setting.ini, as forum-user keeps it.
#include <cstdlib>
#include <functional>
#include <optional>

#include "catalogue/topic_entry.h"
#include "cli/cli_session.h"
#include "cli/text_streams.h"
#include "sharing/forum_user.h"
#include "sharing/share_download.h"
#include "sharing/share_protocol.h"
#include "sharing/share_upload.h"
#include "util/files.h"

namespace brindle::cli {
namespace {

struct TShareArgs {
  std::optional<std::string> user;
  std::optional<std::string> post;
};

TShareArgs ParseShareArgs(const TCliContext& context, bool postOption) {
  TShareArgs parsed;
  const auto& args = context.args;
  for (size_t i = 0; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--user" && hasValue) {
      parsed.user = UserText(args[++i], context.frontEnd);
    } else if (postOption && args[i] == "--post" && hasValue) {
      parsed.post = args[++i];
    } else {
      throw TUsageError{"unknown argument or missing value: " + args[i]};
    }
  }
  return parsed;
}

// The knowledge base with the forum user of the command line, when one is given.
std::unique_ptr<TKnowledgeBase> OpenWithUser(TCliContext& context, const TShareArgs& args) {
  auto kb = OpenKnowledgeBase(context);
  if (args.user)
    kb->Settings.ForumUser = *args.user;
  if (const char* password = std::getenv("BRINDLE_PASSWORD")) {
    kb->Settings.ForumPassword = password;
  }
  return kb;
}

// Runs a sharing command; a user name or password typed at its prompts is kept in
// Setting.ini, as forum-user keeps them.
int KeepingTypedCredentials(TKnowledgeBase& kb, const std::function<int()>& command) {
  const std::string user = kb.Settings.ForumUser;
  const std::string password = kb.Settings.ForumPassword;
  const int status = command();
  if (kb.Settings.ForumUser != user || kb.Settings.ForumPassword != password)
    kb.SaveSettings();
  return status;
}

int Download(TCliContext& context) {
  const auto kb = OpenWithUser(context, ParseShareArgs(context, false));
  return KeepingTypedCredentials(*kb, [&] {
    mnShareDownloadClick(*kb);
    return kExitOk;
  });
}

int Upload(TCliContext& context) {
  const TShareArgs args = ParseShareArgs(context, true);
  const auto kb = OpenWithUser(context, args);
  if (!args.post) {
    return KeepingTypedCredentials(*kb, [&] {
      mnUploadAllClick(*kb);
      return kExitOk;
    });
  }
  const int index = kb->TopicList.FindPostName(*args.post);
  if (index < 0) {
    kb->FrontEnd().ShowError("No post named " + *args.post + " in group " +
                             kb->Catalogue.GroupName());
    return kExitFailed;
  }
  const std::string& entry = kb->TopicList.Entries().Get(index);
  return KeepingTypedCredentials(*kb, [&] {
    piUploadOneClick(*kb, TopicPostName(entry), TopicTitle(entry));
    return kExitOk;
  });
}

int UpdateMd5(TCliContext& context) {
  const auto kb = OpenWithUser(context, ParseShareArgs(context, false));
  return KeepingTypedCredentials(*kb, [&] {
    if (!EnsureCredentials(kb->FrontEnd(), kb->Settings))
      return kExitFailed;
    return UpdateSharedFingerprints(
               kb->FrontEnd(), SharingScriptUrl(kb->Settings.SharingServer), kb->SharedFingerprints,
               ProgramPath("ShareMD5List.ini"), [&kb] { return kb->LockForWriting(); },
               kb->Settings.ForumUser, PasswordDigest(kb->Settings.ForumPassword))
               ? kExitOk
               : kExitFailed;
  });
}

int ForumUser(TCliContext& context) {
  if (!context.args.empty())
    throw TUsageError{"takes no arguments"};
  const auto kb = OpenKnowledgeBase(context);
  mnSetUserPassClick(kb->FrontEnd(), kb->Settings);
  kb->SaveSettings();
  return kExitOk;
}

const TCommandRegistration download{{"share download", "[--user NAME]", Download}};
const TCommandRegistration upload{{"share upload", "[--post NAME] [--user NAME]", Upload}};
const TCommandRegistration updateMd5{{"share update-md5", "[--user NAME]", UpdateMd5}};
const TCommandRegistration forumUser{{"forum-user", "", ForumUser}};

}  // namespace
}  // namespace brindle::cli
