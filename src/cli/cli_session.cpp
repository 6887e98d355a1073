/*
 * Opens the knowledge base for a command and moves the command's raw bytes in and out.
 * OpenKnowledgeBase first checks the chosen folder, then builds the knowledge base, connects it to
 * the front end and the search index, starts it and last verifies the requested group. Failures
 * are thrown as std::runtime_error with a text fit for the user.
 */
#include "cli/cli_session.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "cli/text_streams.h"
#include "index/search_index.h"
#include "index/watchman_journal.h"
#include "util/files.h"
#include "util/program_folder.h"

namespace brindle::cli {

namespace {

// Refuses a knowledge base folder that a mistyped --home or BRINDLE_HOME would make up.
void CheckKnowledgeBaseFolder(TGroupsFile groupsFile) {
  const TProgramFolderChoice home = CurrentProgramFolder();
  // The user's own data folder may be absent on first use, so it skips both checks.
  if (home.source == TProgramFolderSource::UserData)
    return;
  if (!FolderExists(home.folder))
    throw std::runtime_error("The knowledge base folder " + home.folder + " does not exist.");
  if (groupsFile == TGroupsFile::Needed && !PathExists(ProgramIniName())) {
    throw std::runtime_error("The knowledge base folder " + home.folder +
                             " holds no groups file Brindle.ini (brindle-cli add-group NAME "
                             "FOLDER makes the first group).");
  }
}

}  // namespace

std::unique_ptr<TKnowledgeBase> OpenKnowledgeBase(TCliContext& context, TGroupsFile groupsFile) {
  CheckKnowledgeBaseFolder(groupsFile);
  auto kb = std::make_unique<TKnowledgeBase>(context.frontEnd);
  // Connected before Start, so the front end already knows which runner an interrupt has to stop
  // while Start runs.
  context.frontEnd.StopThrough(kb->Operations());
  kb->SearchIndexFolder = DefaultIndexFolder();
  // A running Watchman tells which posts changed; without one every stamp is compared.
  kb->SearchIndexJournal = std::make_shared<TWatchmanJournal>();
  kb->Start(context.group);
  const TGroupCatalogue& catalogue = kb->Catalogue;
  // Can only be checked after Start, which selects the group. With three groups and --group 7 the
  // current group is not 7, or there is none, and the command ends here instead of working on
  // another group. HasCurrentGroup is tested first, so CurrentGroup is asked only when there is
  // one.
  if (context.group &&
      (!catalogue.HasCurrentGroup() || catalogue.CurrentGroup() != *context.group)) {
    throw std::runtime_error("No group " + std::to_string(*context.group) +
                             " in the knowledge base " + ProgramFolder() + " (it has " +
                             std::to_string(catalogue.GroupCount()) + " groups).");
  }
  return kb;
}

std::string ReadInput(const std::string& source) {
  if (source == "-") {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  // A folder opens like a file; only its read fails, so it is refused by name first.
  std::error_code error;
  // With the error_code overload a failed check yields false instead of throwing; a missing path
  // thus falls through to the open below, which reports the reason.
  if (std::filesystem::is_directory(source, error))
    throw std::runtime_error("Cannot read " + source + ": it is a folder");
  std::ifstream file(source, std::ios::binary);
  if (!file)
    throw std::runtime_error("Cannot read " + source + ": " + std::strerror(errno));
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad())
    throw std::runtime_error("Cannot read " + source + ": " + std::strerror(errno));
  return bytes;
}

void WriteOutput(const std::string& bytes) {
  StandardOutput().Write(bytes);
}

}  // namespace brindle::cli
