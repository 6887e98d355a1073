/*
 * Builds on disk the program folder that a knowledge base starts from: the constructor writes the
 * groups file and creates the group folders, AddPost fills them, and Open starts a knowledge base
 * on the result. Open sets the program folder again, so it points here even if another home was
 * made in between.
 */
#include "support/group_home.h"

#include <filesystem>
#include <fstream>

#include "util/files.h"

namespace brindle::test {

TGroupHome::TGroupHome(std::vector<TGroupSpec> groups) : groups_(std::move(groups)) {
  std::string ini;
  for (const TGroupSpec& group : groups_) {
    ini += "[" + group.name + "]\r\nFolder=" + group.folder + "\r\nCategory=" + group.category +
           "\r\n";
    std::filesystem::create_directories(dir_ / group.folder);
  }
  SetProgramFolder(dir_.Path());
  WriteBytes(ProgramIniName(), ini);
}

std::string TGroupHome::GroupFolder(int number) const {
  // Number 1 takes groups_[0]; 0 or a number past the last group makes at() throw.
  return dir_ / (groups_.at(static_cast<size_t>(number - 1)).folder + "/");
}

void TGroupHome::AddPost(const std::string& name, const std::string& title, const std::string& body,
                         int group) {
  WriteBytes(GroupFolder(group) + name + ".txt", body);
  // Append mode creates the index with the first post and keeps the entries in call order.
  std::ofstream index(GroupFolder(group) + "Index.txt", std::ios::binary | std::ios::app);
  index << name << " : " << title << "\r\n";
}

std::unique_ptr<TKnowledgeBase> TGroupHome::Open(TFrontEnd& frontEnd, int group) const {
  SetProgramFolder(dir_.Path());
  auto kb = std::make_unique<TKnowledgeBase>(frontEnd);
  kb->Start(group);
  return kb;
}

std::vector<std::string> HitTexts(const TKnowledgeBase& kb) {
  std::vector<std::string> hits;
  for (int i = 0; i < kb.TopicList.Hits().Count(); ++i) {
    const THit& hit = kb.TopicList.Hits()[i];
    hits.push_back(std::to_string(hit.TopicIndex) + ":" + std::to_string(hit.Mark));
  }
  return hits;
}

}  // namespace brindle::test
