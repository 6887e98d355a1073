// The user's own folders, as the XDG base directory rules name them.
#pragma once

#include <string>

namespace brindle {

// $HOME, else the home folder of the user's account; "" when neither is known.
std::string UserHomeFolder();

// $XDG_DATA_HOME (only an absolute value counts), else ~/.local/share; ends in "/". ""
// when no home folder is known.
std::string UserDataHome();

// $XDG_CONFIG_HOME (only an absolute value counts), else ~/.config; ends in "/". "" when no
// home folder is known.
std::string UserConfigHome();

}  // namespace brindle
