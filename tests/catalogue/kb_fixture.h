// A knowledge base home folder for one test: the program folder is a fresh temporary folder
// and the private configuration folder (the password key) lies inside it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "catalogue/knowledge_base.h"
#include "support/scripted_frontend.h"
#include "support/temp_dir.h"
#include "util/files.h"

namespace brindle::test {

class TKbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolder(home.Path());
    setenv("XDG_CONFIG_HOME", (home / "xdg").c_str(), 1);
  }

  // Writes the groups file, lines joined with CR LF.
  void WriteGroups(const std::string& text) { WriteBytes(home / "Brindle.ini", text); }

  // A started knowledge base over `frontEnd`.
  std::unique_ptr<TKnowledgeBase> StartKb(std::optional<int32_t> group = std::nullopt) {
    auto kb = std::make_unique<TKnowledgeBase>(frontEnd);
    kb->Start(group);
    return kb;
  }

  // The knowledge base's write lock, for the list changes a test makes directly.
  TWriteLock Lock() { return locks.Acquire(home.Path(), frontEnd, std::chrono::milliseconds(0)); }

  TTempDir home;
  TScriptedFrontEnd frontEnd;
  TWriteLocks locks;
};

// The entries of a topic list (or of a TStrList), in order.
template <class List>
std::vector<std::string> EntriesOf(const List& list) {
  std::vector<std::string> entries;
  for (int i = 0; i < list.Count(); ++i)
    entries.emplace_back(list.Get(i));
  return entries;
}

}  // namespace brindle::test
