// The knowledge base a brindle-cli command works on.
#pragma once

#include <memory>
#include <string>

#include "catalogue/knowledge_base.h"
#include "cli/command.h"

namespace brindle::cli {

// A started TKnowledgeBase over the context's front end: the home folder's settings and
// catalogue, with the group of --group (else the saved group) current, and the search index
// folder of the user's cache. Setting.ini is not written when the command ends.
std::unique_ptr<TKnowledgeBase> OpenKnowledgeBase(TCliContext& context);

// The bytes of FILE, or of standard input for "-". Throws std::runtime_error naming a file
// that cannot be read.
std::string ReadInput(const std::string& source);

// Writes code-page text to standard output (converted on a terminal, text_streams.h).
void WriteOutput(const std::string& bytes);

}  // namespace brindle::cli
