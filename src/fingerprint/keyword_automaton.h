// The keyword dictionary compiled for the keyword scan: an Aho-Corasick automaton over the
// bytes of the lower-cased entries. Reading a text one byte at a time, its state is the
// longest end of what was read that begins an entry, and every phrase (an entry of at least
// 3 bytes) that ends there is reached from it directly, so the phrases of every position
// come out of one pass. Immutable once built: any number of threads may read it at once.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace brindle {

class TKeywordAutomaton {
 public:
  using TState = uint32_t;
  // The state of an empty text, and no phrase where a phrase is asked for.
  static constexpr TState kStart = 0;

  // An automaton of no entries.
  TKeywordAutomaton();
  // The automaton of `loweredEntries` (lower-cased, any order, duplicates allowed). Throws
  // std::length_error "The keyword dictionary is too large" beyond 16 million states.
  explicit TKeywordAutomaton(std::vector<std::string_view> loweredEntries);

  // The state after reading `byte` in `state`.
  TState Step(TState state, unsigned char byte) const {
    for (;;) {
      const TState next = Child(state, byte);
      if (next != kStart || state == kStart)
        return next;
      state = nodes_[state].fail;
    }
  }

  // Whether an entry begins with `byte`.
  bool Begins(unsigned char byte) const { return rows_[byte] != kStart; }
  // The number of bytes read that `state` stands for; for a phrase, its length.
  uint32_t Depth(TState state) const { return nodes_[state].depth; }
  // The longest phrase that ends what was read in `state`, else kStart.
  TState LongestMatch(TState state) const { return nodes_[state].match; }
  // The next shorter phrase that ends where `phrase` ends, else kStart.
  TState ShorterMatch(TState phrase) const { return nodes_[nodes_[phrase].fail].match; }
  // The number of a phrase, below PhraseCount(): one per distinct phrase.
  uint32_t PhraseNumber(TState phrase) const { return phrases_[phrase]; }
  size_t PhraseCount() const { return phraseCount_; }
  // The length of the longest entry (0 when there is none).
  size_t LongestEntry() const { return longestEntry_; }

  // Whether `lowered` is one of the entries (of any length).
  bool Contains(std::string_view lowered) const;

 private:
  static constexpr uint32_t kNoPhrase = UINT32_MAX;
  // The edge count of a node whose children are looked up in a row of 256.
  static constexpr uint32_t kInRow = 255;

  // What a step reads of a node, in 16 bytes: the nodes of the first levels, which most steps
  // reach, lie side by side (nodes are numbered level by level).
  struct TNode {
    uint32_t edges = 0;       // its first edge in labels_ and targets_, or its row in rows_
    uint32_t fail = kStart;   // the state of the longest proper end of its bytes
    uint32_t match = kStart;  // LongestMatch
    uint32_t depth : 24 = 0;
    uint32_t edgeCount : 8 = 0;  // in ascending order of their bytes, or kInRow
  };

  // The child of `node` by `byte` in the trie of the entries, else kStart.
  TState Child(TState node, unsigned char byte) const {
    const TNode& n = nodes_[node];
    if (n.edgeCount == kInRow)
      return rows_[size_t{n.edges} * 256 + byte];
    const unsigned char* labels = labels_.data() + n.edges;
    for (uint32_t k = 0; k < n.edgeCount; ++k) {
      if (labels[k] == byte)
        return targets_[n.edges + k];
    }
    return kStart;
  }

  void Build(std::vector<std::string_view>& entries);
  // `parents`: per edge, its parent.
  void LinkFailures(const std::vector<TState>& parents);

  std::vector<TNode> nodes_;           // the trie's nodes, level by level; 0 is the root
  std::vector<uint32_t> phrases_;      // per node: its phrase number, else kNoPhrase
  std::vector<bool> entries_;          // per node: an entry ends there
  std::vector<unsigned char> labels_;  // per edge (of every node, listed or in a row): its byte
  std::vector<TState> targets_;        // per edge: its child
  std::vector<TState> rows_;           // 256 children (kStart: none) per row
  size_t phraseCount_ = 0;
  size_t longestEntry_ = 0;
};

}  // namespace brindle
