// The forum user settings: the user name and password sent with every sharing request.
#pragma once

#include "catalogue/settings.h"
#include "util/frontend.h"

namespace brindle {

// "Forum User Settings": prompts for the user name (showing the current one), then for the
// password (hidden, starting empty). Cancelling the first prompt changes nothing;
// cancelling the second keeps the old password. Setting.ini is written when the run ends.
void mnSetUserPassClick(TFrontEnd& frontEnd, TSettings& settings);

// True when both ForumUser and ForumPassword are set, after one run of the forum user
// settings when either was empty; a saved password that cannot be read here is named in a
// message first.
bool EnsureCredentials(TFrontEnd& frontEnd, TSettings& settings);

// For a command run without windows: asks only for what is missing, the user name (when
// ForumUser is empty), then the password (hidden), after naming a saved password that cannot
// be read here. True when both are set afterwards; false when a prompt went unanswered or was
// answered with nothing.
bool AskMissingCredentials(TFrontEnd& frontEnd, TSettings& settings);

}  // namespace brindle
