// brindle-cli share download | share upload [--post NAME] | share update-md5 | forum-user
//
// The sharing commands take the forum user from Setting.ini, or from --user NAME with the
// password in the environment variable BRINDLE_PASSWORD (never an argument: it would show
// in the process list). A missing user or password is asked for on standard input; what is
// typed there is kept in Setting.ini, as forum-user keeps it. A command whose user or password
// stays missing fails before it sends anything.
#include <cstdlib>
#include <optional>
#include <stdexcept>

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

// The forum user's name and password for `kb`: --user and BRINDLE_PASSWORD, else those of
// Setting.ini; what is still missing is asked for on standard input and kept in Setting.ini,
// as forum-user keeps it. Throws when it stays missing, so that nothing is sent without them.
void RequireCredentials(TKnowledgeBase& kb, const TShareArgs& args) {
  TSettings& settings = kb.Settings;
  if (args.user)
    settings.ForumUser = *args.user;
  if (const char* password = std::getenv("BRINDLE_PASSWORD"))
    settings.ForumPassword = password;
  if (!settings.ForumUser.empty() && !settings.ForumPassword.empty())
    return;
  if (!AskMissingCredentials(kb.FrontEnd(), settings)) {
    if (settings.ForumUser.empty())
      throw std::runtime_error(
          "No forum user: give --user NAME, or keep one with brindle-cli forum-user.");
    throw std::runtime_error("No forum password for " + settings.ForumUser +
                             ": set BRINDLE_PASSWORD, or keep it with brindle-cli forum-user.");
  }
  kb.SaveSettings();
}

int Download(TCliContext& context) {
  const TShareArgs args = ParseShareArgs(context, false);
  const auto kb = OpenKnowledgeBase(context);
  RequireCredentials(*kb, args);
  mnShareDownloadClick(*kb);
  return kExitOk;
}

int Upload(TCliContext& context) {
  const TShareArgs args = ParseShareArgs(context, true);
  const auto kb = OpenKnowledgeBase(context);
  if (!args.post) {
    RequireCredentials(*kb, args);
    mnUploadAllClick(*kb);
    return kExitOk;
  }
  const int index = kb->TopicList.FindPostName(*args.post);
  if (index < 0) {
    kb->FrontEnd().ShowError("No post named " + *args.post + " in group " +
                             kb->Catalogue.GroupName());
    return kExitFailed;
  }
  const std::string_view entry = kb->TopicList.Entries().Get(index);
  RequireCredentials(*kb, args);
  piUploadOneClick(*kb, TopicPostName(entry), TopicTitle(entry));
  return kExitOk;
}

int UpdateMd5(TCliContext& context) {
  const TShareArgs args = ParseShareArgs(context, false);
  const auto kb = OpenKnowledgeBase(context, TGroupsFile::MayBeMissing);
  RequireCredentials(*kb, args);
  return UpdateSharedFingerprints(
             kb->FrontEnd(), SharingScriptUrl(kb->Settings.SharingServer), kb->SharedFingerprints,
             ProgramPath("ShareMD5List.ini"), [&kb] { return kb->LockForWriting(); },
             [&kb] { return kb->Operations().StopRequested(); }, kb->Settings.ForumUser,
             PasswordDigest(kb->Settings.ForumPassword))
             ? kExitOk
             : kExitFailed;
}

int ForumUser(TCliContext& context) {
  if (!context.args.empty())
    throw TUsageError{"takes no arguments"};
  const auto kb = OpenKnowledgeBase(context, TGroupsFile::MayBeMissing);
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
