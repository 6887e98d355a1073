/*
 * Finds the user's base folders from environment variables, with the account database as the last
 * source for the home folder. Nothing is cached or created.
 */
#include "util/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "util/files.h"

namespace brindle {
namespace {

// The absolute folder in `variable`, else `fallback` below the home folder.
std::string BaseFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  // An unset, empty or relative value falls through to the home folder.
  if (value != nullptr && value[0] == '/')
    return WithTrailingSlash(value);
  const std::string home = UserHomeFolder();
  return home.empty() ? std::string() : WithTrailingSlash(home) + fallback;
}

}  // namespace

std::string UserHomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0')
    return home;
  // getpwuid returns static storage that a later call may overwrite; the returned string is a
  // copy.
  const passwd* user = getpwuid(getuid());
  return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

std::string UserDataHome() {
  return BaseFolder("XDG_DATA_HOME", ".local/share/");
}

std::string UserConfigHome() {
  return BaseFolder("XDG_CONFIG_HOME", ".config/");
}

}  // namespace brindle
