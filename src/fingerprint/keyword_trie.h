// The keyword dictionary compiled for the keyword scan: a trie over the bytes of the
// lower-cased entries, walked one byte a step. The nodes of the first levels, which most steps
// reach, lie side by side (nodes are numbered level by level, 12 bytes each); a node with many
// children finds a byte's child in a row of 256, the others in a short list. A phrase (an
// entry of at least 3 bytes) is named by its node, and numbered. Immutable once built: any
// number of threads may read it at once.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace brindle {

class TKeywordTrie {
 public:
  using TNodeId = uint32_t;
  // The root, and no phrase where a phrase is asked for.
  static constexpr TNodeId kRoot = 0;

  // A trie of no entries.
  TKeywordTrie();
  // The trie of `loweredEntries` (lower-cased, any order, duplicates allowed). Throws
  // std::length_error "The keyword dictionary is too large" beyond 16 million nodes.
  explicit TKeywordTrie(std::vector<std::string_view> loweredEntries);

  // The longest phrase that begins `lowered`, else kRoot: one step per byte until no entry
  // goes on.
  TNodeId LongestPhrase(std::string_view lowered) const {
    TNodeId longest = kRoot;
    TNodeId node = kRoot;
    for (const char c : lowered) {
      node = Child(node, static_cast<unsigned char>(c));
      if (node == kRoot)
        break;
      if (nodes_[node].phrase != kNoPhrase)
        longest = node;
    }
    return longest;
  }

  // Whether an entry begins with `byte`.
  bool Begins(unsigned char byte) const { return rows_[byte] != kRoot; }
  // The length of a phrase.
  uint32_t Length(TNodeId phrase) const { return nodes_[phrase].depth; }
  // The number of a phrase, below PhraseCount(): one per distinct phrase.
  uint32_t PhraseNumber(TNodeId phrase) const { return nodes_[phrase].phrase; }
  size_t PhraseCount() const { return phraseCount_; }
  // The length of the longest entry (0 when there is none).
  size_t LongestEntry() const { return longestEntry_; }

  // Whether `lowered` is one of the entries (of any length).
  bool Contains(std::string_view lowered) const;

 private:
  static constexpr uint32_t kNoPhrase = UINT32_MAX;
  // The edge count of a node whose children are looked up in a row of 256.
  static constexpr uint32_t kInRow = 255;

  struct TNode {
    uint32_t edges = 0;           // its first edge in labels_ and targets_, or its row in rows_
    uint32_t phrase = kNoPhrase;  // its phrase number
    uint32_t depth : 24 = 0;
    uint32_t edgeCount : 8 = 0;  // in ascending order of their bytes, or kInRow
  };

  // The child of `node` by `byte`, else kRoot.
  TNodeId Child(TNodeId node, unsigned char byte) const {
    const TNode& n = nodes_[node];
    if (n.edgeCount == kInRow)
      return rows_[size_t{n.edges} * 256 + byte];
    const unsigned char* labels = labels_.data() + n.edges;
    for (uint32_t k = 0; k < n.edgeCount; ++k) {
      if (labels[k] == byte)
        return targets_[n.edges + k];
    }
    return kRoot;
  }

  void Build(std::vector<std::string_view>& entries);

  std::vector<TNode> nodes_;           // level by level; 0 is the root
  std::vector<bool> entries_;          // per node: an entry ends there
  std::vector<unsigned char> labels_;  // per edge: its byte
  std::vector<TNodeId> targets_;       // per edge: its child
  std::vector<TNodeId> rows_;          // 256 children (kRoot: none) per row; the root's first
  size_t phraseCount_ = 0;
  size_t longestEntry_ = 0;
};

}  // namespace brindle
