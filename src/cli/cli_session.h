// The knowledge base a brindle-cli command works on.
#pragma once

#include <memory>
#include <string>

#include "catalogue/knowledge_base.h"
#include "cli/command.h"

namespace brindle::cli {

// Whether a command works on the groups of the knowledge base, or may run before the first
// group exists (add-group, forum-user).
enum class TGroupsFile { Needed, MayBeMissing };

// A started TKnowledgeBase over the context's front end: the home folder's settings and
// catalogue, with the group of --group (else the saved group) current, and the search index
// folder of the user's cache. Setting.ini is not written when the command ends. Throws
// std::runtime_error naming the folder when a knowledge base folder given by --home or
// BRINDLE_HOME does not exist, or holds no groups file while `groupsFile` is Needed, and
// naming the group when --group names none (the user's own data folder is made on first use,
// as the desktop program makes it).
std::unique_ptr<TKnowledgeBase> OpenKnowledgeBase(TCliContext& context,
                                                  TGroupsFile groupsFile = TGroupsFile::Needed);

// The bytes of FILE, or of standard input for "-". Throws std::runtime_error naming a file
// that cannot be read.
std::string ReadInput(const std::string& source);

// Writes code-page text to standard output (converted on a terminal, text_streams.h).
void WriteOutput(const std::string& bytes);

}  // namespace brindle::cli
