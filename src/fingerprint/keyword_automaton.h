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
  uint32_t PhraseNumber(TState phrase) const { return nodes_[phrase].phrase; }
  size_t PhraseCount() const { return phraseCount_; }
  // The length of the longest entry (0 when there is none).
  size_t LongestEntry() const { return longestEntry_; }

  // Whether `lowered` is one of the entries (of any length).
  bool Contains(std::string_view lowered) const;

 private:
  static constexpr uint32_t kNoRow = UINT32_MAX;
  static constexpr uint32_t kNoPhrase = UINT32_MAX;

  struct TNode {
    uint32_t edges = 0;       // the first of its edges in labels_ and targets_
    uint32_t edgeCount = 0;   // in ascending order of their bytes
    uint32_t row = kNoRow;    // its row in rows_ when it has many edges
    uint32_t fail = kStart;   // the state of the longest proper end of its bytes
    uint32_t match = kStart;  // LongestMatch
    uint32_t depth = 0;
    uint32_t phrase = kNoPhrase;
    bool entry = false;
  };

  // The child of `node` by `byte` in the trie of the entries, else kStart.
  TState Child(TState node, unsigned char byte) const {
    const TNode& n = nodes_[node];
    if (n.row != kNoRow)
      return rows_[size_t{n.row} * 256 + byte];
    const unsigned char* labels = labels_.data() + n.edges;
    for (uint32_t k = 0; k < n.edgeCount; ++k) {
      if (labels[k] == byte)
        return targets_[n.edges + k];
    }
    return kStart;
  }

  void BuildTrie(std::vector<std::string_view>& entries);
  void LinkFailures();

  std::vector<TNode> nodes_;           // the trie's nodes; 0 is the root
  std::vector<unsigned char> labels_;  // per edge: its byte
  std::vector<TState> targets_;        // per edge: its child
  std::vector<TState> rows_;           // 256 children (kStart: none) per row
  size_t phraseCount_ = 0;
  size_t longestEntry_ = 0;
};

}  // namespace brindle
