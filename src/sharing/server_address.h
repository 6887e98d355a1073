// The sharing server's base address as the user chooses it in the options.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalogue/settings.h"
#include "util/frontend.h"

namespace brindle {

// The base address `typed` stands for: "http://host" or "http://host:port" (a bracketed IPv6
// host allowed; "https://" for a server behind a TLS proxy), the scheme in lower case, blanks
// around it and trailing slashes dropped; "" for an empty text (the built-in address).
// Nullopt, with `problem` saying why, for anything else: another scheme, a path, a query, a
// user part, a bad port, blanks or control bytes.
std::optional<std::string> ServerAddressOf(std::string_view typed, std::string& problem);

// The options entry "Sharing Server Address": prompts with the chosen address until the user
// cancels or types one ServerAddressOf accepts, which goes into `settings` (Setting.ini is
// written when the run ends). Says so when BRINDLE_SHARE_URL overrides the choice.
void ChangeSharingServer(TFrontEnd& frontEnd, TSettings& settings);

}  // namespace brindle
