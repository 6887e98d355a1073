#include "fingerprint/keyword_automaton.h"

#include <algorithm>
#include <stdexcept>

namespace brindle {
namespace {

// The shortest entry that is a phrase.
constexpr uint32_t kMinPhrase = 3;
// The most states an automaton has, the root included.
constexpr size_t kMaxNodes = size_t{1} << 24;
// A node with more edges than this looks its children up in a row of 256.
constexpr uint32_t kMostListedEdges = 8;

}  // namespace

TKeywordAutomaton::TKeywordAutomaton() : TKeywordAutomaton(std::vector<std::string_view>{}) {}

TKeywordAutomaton::TKeywordAutomaton(std::vector<std::string_view> loweredEntries) {
  BuildTrie(loweredEntries);
  LinkFailures();
}

void TKeywordAutomaton::BuildTrie(std::vector<std::string_view>& entries) {
  // In byte order, the entries that share a prefix follow one another, and the children of
  // every node appear in ascending order of their bytes.
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());

  struct TEdge {
    TState parent;
    unsigned char byte;
    TState child;
  };
  std::vector<TEdge> edges;
  nodes_.assign(1, TNode{});
  std::vector<TState> path{kStart};  // the nodes of the previous entry, by depth
  std::string_view previous;
  for (const std::string_view entry : entries) {
    if (entry.empty())
      continue;
    longestEntry_ = std::max(longestEntry_, entry.size());
    size_t common = 0;
    while (common < previous.size() && common < entry.size() && previous[common] == entry[common])
      ++common;
    path.resize(common + 1);
    for (size_t depth = common; depth < entry.size(); ++depth) {
      if (nodes_.size() >= kMaxNodes)
        throw std::length_error("The keyword dictionary is too large");
      const auto child = static_cast<TState>(nodes_.size());
      nodes_.push_back(TNode{});
      nodes_.back().depth = static_cast<uint32_t>(depth + 1);
      edges.push_back({path.back(), static_cast<unsigned char>(entry[depth]), child});
      path.push_back(child);
    }
    nodes_[path.back()].entry = true;
    previous = entry;
  }

  // Every node's edges side by side, each node's in the order they were made.
  for (const TEdge& edge : edges)
    ++nodes_[edge.parent].edgeCount;
  uint32_t next = 0;
  for (TNode& node : nodes_) {
    node.edges = next;
    next += node.edgeCount;
  }
  labels_.resize(edges.size());
  targets_.resize(edges.size());
  std::vector<uint32_t> filled(nodes_.size(), 0);
  for (const TEdge& edge : edges) {
    const uint32_t at = nodes_[edge.parent].edges + filled[edge.parent]++;
    labels_[at] = edge.byte;
    targets_[at] = edge.child;
  }
  for (size_t n = 0; n < nodes_.size(); ++n) {
    TNode& node = nodes_[n];
    if (n == kStart || node.edgeCount > kMostListedEdges) {
      node.row = static_cast<uint32_t>(rows_.size() / 256);
      rows_.resize(rows_.size() + 256, kStart);
      for (uint32_t k = 0; k < node.edgeCount; ++k)
        rows_[size_t{node.row} * 256 + labels_[node.edges + k]] = targets_[node.edges + k];
    }
    if (node.entry && node.depth >= kMinPhrase)
      node.phrase = static_cast<uint32_t>(phraseCount_++);
  }
}

void TKeywordAutomaton::LinkFailures() {
  // Breadth first: a node's failure is shallower than the node, so it is linked before it.
  std::vector<TState> queue{kStart};
  queue.reserve(nodes_.size());
  for (size_t at = 0; at < queue.size(); ++at) {
    const TState parent = queue[at];
    const TNode& from = nodes_[parent];
    for (uint32_t k = 0; k < from.edgeCount; ++k) {
      const TState child = targets_[from.edges + k];
      TNode& node = nodes_[child];
      node.fail = parent == kStart ? kStart : Step(from.fail, labels_[from.edges + k]);
      node.match = node.phrase != kNoPhrase ? child : nodes_[node.fail].match;
      queue.push_back(child);
    }
  }
}

bool TKeywordAutomaton::Contains(std::string_view lowered) const {
  if (lowered.empty())
    return false;
  TState node = kStart;
  for (const char c : lowered) {
    node = Child(node, static_cast<unsigned char>(c));
    if (node == kStart)
      return false;
  }
  return nodes_[node].entry;
}

}  // namespace brindle
