/*
 * Completes the forum user name and password in TSettings by prompting through the front end. One
 * path offers both fields anew, the other asks only for empty ones. Each accepted answer is stored
 * at once, before the next prompt.
 */
#include "sharing/forum_user.h"

namespace brindle {

void mnSetUserPassClick(TFrontEnd& frontEnd, TSettings& settings) {
  std::string user = settings.ForumUser;
  if (!frontEnd.AskText(frontEnd.Tr("Setting"), frontEnd.Tr("BBS User name: "), user, false))
    return;
  settings.ForumUser = user;
  std::string password;
  if (frontEnd.AskText(frontEnd.Tr("Setting"), frontEnd.Tr("BBS User pass: "), password, true)) {
    settings.ForumPassword = password;
    // An empty answer is stored too but leaves this mark, so EnsureCredentials still shows its
    // message next time.
    if (!password.empty())
      settings.UnreadablePassword.clear();
  }
}

bool EnsureCredentials(TFrontEnd& frontEnd, TSettings& settings) {
  if (settings.ForumUser.empty() || settings.ForumPassword.empty()) {
    if (settings.ForumPassword.empty() && !settings.UnreadablePassword.empty())
      frontEnd.ShowError(UnreadablePasswordMessage(frontEnd));
    mnSetUserPassClick(frontEnd, settings);
  }
  // Checked again, since a prompt may have been cancelled or answered with nothing.
  return !settings.ForumUser.empty() && !settings.ForumPassword.empty();
}

bool AskMissingCredentials(TFrontEnd& frontEnd, TSettings& settings) {
  if (settings.ForumPassword.empty() && !settings.UnreadablePassword.empty())
    frontEnd.ShowError(UnreadablePasswordMessage(frontEnd));
  if (settings.ForumUser.empty()) {
    std::string user;
    if (!frontEnd.AskText(frontEnd.Tr("Setting"), frontEnd.Tr("BBS User name: "), user, false) ||
        user.empty())
      return false;
    // Stays set even when the password prompt below is cancelled, so the next run asks only for
    // the password.
    settings.ForumUser = user;
  }
  if (settings.ForumPassword.empty()) {
    std::string password;
    if (!frontEnd.AskText(frontEnd.Tr("Setting"), frontEnd.Tr("BBS User pass: "), password, true) ||
        password.empty())
      return false;
    settings.ForumPassword = password;
    settings.UnreadablePassword.clear();
  }
  return true;
}

}  // namespace brindle
