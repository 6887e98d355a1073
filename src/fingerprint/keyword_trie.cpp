#include "fingerprint/keyword_trie.h"

#include <algorithm>
#include <stdexcept>

namespace brindle {
namespace {

// The shortest entry that is a phrase.
constexpr uint32_t kMinPhrase = 3;
// The most nodes a trie has, the root included.
constexpr size_t kMaxNodes = size_t{1} << 24;
// A node with more edges than this looks its children up in a row of 256.
constexpr uint32_t kMostListedEdges = 8;

}  // namespace

TKeywordTrie::TKeywordTrie() : TKeywordTrie(std::vector<std::string_view>{}) {}

TKeywordTrie::TKeywordTrie(std::vector<std::string_view> loweredEntries) {
  Build(loweredEntries);
}

void TKeywordTrie::Build(std::vector<std::string_view>& entries) {
  // In byte order, the entries that share a prefix follow one another. The trie is built one
  // level at a time: the nodes of a level come in the order of their prefixes, so the children
  // of every node are made one after another, in ascending order of their bytes.
  if (!std::is_sorted(entries.begin(), entries.end()))  // a dictionary file mostly is
    std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  entries.erase(std::remove(entries.begin(), entries.end(), std::string_view()), entries.end());

  nodes_.assign(1, TNode{});
  entries_.assign(1, false);
  std::vector<size_t> open(entries.size());        // the entries longer than the level built
  std::vector<TNodeId> at(entries.size(), kRoot);  // per entry: its node one level up
  for (size_t k = 0; k < entries.size(); ++k) {
    open[k] = k;
    longestEntry_ = std::max(longestEntry_, entries[k].size());
  }
  std::vector<TNodeId> parents;  // per edge, in the order made
  for (uint32_t depth = 1; !open.empty(); ++depth) {
    size_t kept = 0;
    for (const size_t k : open) {
      const auto byte = static_cast<unsigned char>(entries[k][depth - 1]);
      const bool made = !parents.empty() && parents.back() == at[k] && labels_.back() == byte &&
                        nodes_.back().depth == depth;
      if (!made) {
        if (nodes_.size() >= kMaxNodes)
          throw std::length_error("The keyword dictionary is too large");
        parents.push_back(at[k]);
        labels_.push_back(byte);
        targets_.push_back(static_cast<TNodeId>(nodes_.size()));
        nodes_.push_back(TNode{});
        nodes_.back().depth = depth;
        entries_.push_back(false);
      }
      at[k] = targets_.back();
      if (entries[k].size() == depth)
        entries_[at[k]] = true;
      else
        open[kept++] = k;
    }
    open.resize(kept);
  }

  // Edges were made parent by parent, in the order of the parents.
  std::vector<uint32_t> edgeCounts(nodes_.size(), 0);
  for (size_t edge = parents.size(); edge-- > 0;) {
    nodes_[parents[edge]].edges = static_cast<uint32_t>(edge);
    ++edgeCounts[parents[edge]];
  }
  for (size_t n = 0; n < nodes_.size(); ++n) {
    TNode& node = nodes_[n];
    if (n == kRoot || edgeCounts[n] > kMostListedEdges) {
      const size_t row = rows_.size() / 256;  // the root's is row 0
      rows_.resize(rows_.size() + 256, kRoot);
      for (uint32_t k = 0; k < edgeCounts[n]; ++k)
        rows_[row * 256 + labels_[node.edges + k]] = targets_[node.edges + k];
      node.edges = static_cast<uint32_t>(row);
      node.edgeCount = kInRow;
    } else {
      node.edgeCount = edgeCounts[n];
    }
    if (entries_[n] && node.depth >= kMinPhrase)
      node.phrase = static_cast<uint32_t>(phraseCount_++);
  }
}

bool TKeywordTrie::Contains(std::string_view lowered) const {
  if (lowered.empty())
    return false;
  TNodeId node = kRoot;
  for (const char c : lowered) {
    node = Child(node, static_cast<unsigned char>(c));
    if (node == kRoot)
      return false;
  }
  return entries_[node];
}

}  // namespace brindle
