/*
 * Works out which folder the knowledge base lives in and builds paths inside it.
 * CurrentProgramFolder gathers the facts of this run, and ChooseProgramFolder picks from them
 * without looking at the environment itself. Only the folder set by SetProgramFolder is
 * remembered, so a ProgramPath call for a name that is not a full path decides afresh.
 */
#include "util/program_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "util/files.h"
#include "util/user_folders.h"

namespace brindle {
namespace {

namespace fs = std::filesystem;

// Set by SetProgramFolder; ends in "/".
std::optional<std::string>& FolderOverride() {
  static std::optional<std::string> folder;
  return folder;
}

std::string AbsoluteFolder(const std::string& dir) {
  std::error_code error;
  // Folds "." and ".." by text alone, without resolving symbolic links: from /srv, "a/../kb" gives
  // "/srv/kb/".
  fs::path path = fs::absolute(NativePath(dir), error);
  if (error)
    path = NativePath(dir);
  return WithTrailingSlash(path.lexically_normal().string());
}

// <prefix>/share/brindle/ for an executable folder <prefix>/bin/, else "".
std::string ShippedDataFolderOf(const std::string& executableFolder) {
  // With the slash left on, filename() of "/usr/bin/" would be empty and the test for "bin" would
  // fail.
  const fs::path bin = fs::path(WithoutTrailingSlash(executableFolder));
  if (bin.filename() != "bin")
    return {};
  const std::string data = WithTrailingSlash((bin.parent_path() / "share/brindle").string());
  return FolderExists(data) ? data : std::string();
}

}  // namespace

std::string ProgramFolder() {
  return CurrentProgramFolder().folder;
}

void SetProgramFolder(const std::string& dir) {
  FolderOverride() = AbsoluteFolder(dir);
}

std::string ProgramPath(std::string_view name) {
  std::string path = NativePath(name);
  if (IsFullPath(path))
    return path;
  return ProgramFolder() + path;
}

std::string ProgramIniName() {
  return ProgramPath("Brindle.ini");
}

TProgramFolderChoice ChooseProgramFolder(const TProgramFolderFacts& facts) {
  if (facts.chosen)
    return {*facts.chosen, TProgramFolderSource::Chosen};
  if (!facts.environment.empty())
    return {AbsoluteFolder(facts.environment), TProgramFolderSource::Environment};
  // Without a user data folder there is nowhere else to go, so the program's own folder is taken
  // even when it is not writable.
  if ((facts.executableFolderWritable && !facts.installed) || facts.userDataHome.empty())
    return {facts.executableFolder, TProgramFolderSource::BesideProgram};
  const std::string userFolder = facts.userDataHome + "brindle/";
  return {facts.userDataHoldsGroups ? userFolder : userFolder + "knowledge-base/",
          TProgramFolderSource::UserData};
}

TProgramFolderChoice CurrentProgramFolder() {
  TProgramFolderFacts facts;
  facts.chosen = FolderOverride();
  if (!facts.chosen) {
    const char* home = std::getenv("BRINDLE_HOME");
    facts.environment = home != nullptr ? home : "";
  }
  // The remaining facts cost file system queries and are gathered only when neither earlier choice
  // applies; otherwise ChooseProgramFolder returns before it looks at them.
  if (!facts.chosen && facts.environment.empty()) {
    facts.executableFolder = ExecutableFolder();
    facts.executableFolderWritable = ::access(facts.executableFolder.c_str(), W_OK) == 0;
    facts.installed = !ShippedDataFolderOf(facts.executableFolder).empty();
    facts.userDataHome = UserDataHome();
    facts.userDataHoldsGroups = PathExists(facts.userDataHome + "brindle/Brindle.ini");
  }
  return ChooseProgramFolder(facts);
}

std::string ExecutableFolder() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error)
    return AbsoluteFolder(".");
  return WithTrailingSlash(exe.parent_path().string());
}

std::string InstalledDataFolder() {
  return ShippedDataFolderOf(ExecutableFolder());
}

std::string DataFilePath(std::string_view name) {
  const std::string own = ProgramPath(name);
  if (PathExists(own))
    return own;
  const std::string data = InstalledDataFolder();
  if (!data.empty() && !IsFullPath(NativePath(name))) {
    const std::string shipped = data + NativePath(name);
    if (PathExists(shipped))
      return shipped;
  }
  // With neither copy present the result is the knowledge base path, so callers must expect a file
  // that does not exist.
  return own;
}

}  // namespace brindle
