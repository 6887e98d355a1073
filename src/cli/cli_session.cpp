#include "cli/cli_session.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "cli/text_streams.h"
#include "index/search_index.h"

namespace brindle::cli {

std::unique_ptr<TKnowledgeBase> OpenKnowledgeBase(TCliContext& context) {
  auto kb = std::make_unique<TKnowledgeBase>(context.frontEnd);
  context.frontEnd.StopThrough(kb->Operations());
  kb->SearchIndexFolder = DefaultIndexFolder();
  kb->Start(context.group);
  return kb;
}

std::string ReadInput(const std::string& source) {
  if (source == "-") {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  std::ifstream file(source, std::ios::binary);
  if (!file)
    throw std::runtime_error("Cannot read " + source);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteOutput(const std::string& bytes) {
  StandardOutput().Write(bytes);
}

}  // namespace brindle::cli
