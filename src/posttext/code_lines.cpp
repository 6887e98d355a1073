/*
 * Decides which lines of a post are code and in which language, then colours them one by one.
 * CodeSetupOf scans the whole text for the setup; TCodeColourer then takes the lines in text
 * order, each call reading and updating the caller's TCodeLineState. ColourLine and DelphiRangesOf
 * both track fences through FollowFence, so they agree on where a block begins and ends.
 */
#include "posttext/code_lines.h"

#include <algorithm>

#include "posttext/code_languages.h"

namespace brindle {

bool TCodeLineState::operator==(const TCodeLineState& other) const {
  if (InFence != other.InFence || FenceMark != other.FenceMark ||
      FenceLength != other.FenceLength || Language != other.Language) {
    return false;
  }
  // Same needs an object on both sides, so null is settled first: two nulls are equal, a null and
  // a stored state are not.
  if (Resume == nullptr || other.Resume == nullptr)
    return Resume == other.Resume;
  return Resume->Same(*other.Resume);
}

namespace {

constexpr bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

struct TFence {
  char16_t Mark = 0;
  int Length = 0;
  TEditorText Info;  // what follows the marks, blanks trimmed
};

// The fence `line` is, if any: blanks, three or more of one mark, the rest.
bool ReadFence(TEditorText line, TFence& fence) {
  size_t at = 0;
  while (at < line.size() && IsBlank(line[at]))
    ++at;
  if (at == line.size() || (line[at] != u'`' && line[at] != u'~'))
    return false;
  const size_t marks = at;
  while (at < line.size() && line[at] == line[marks])
    ++at;
  if (at - marks < 3)
    return false;
  fence.Mark = line[marks];
  fence.Length = static_cast<int>(at - marks);
  size_t end = line.size();
  while (end > at && IsBlank(line[end - 1]))
    --end;
  while (at < end && IsBlank(line[at]))
    ++at;
  fence.Info = line.substr(at, end - at);
  return true;
}

// The language an opening fence's words name: the first word, "{." and "}" around it aside.
std::string FenceLanguageName(TEditorText info) {
  std::string name;
  for (const char16_t c : info) {
    if (IsBlank(c) || c == u'}' || c == u',')
      break;
    // The opening "{" and "." are dropped only while the name is still empty, so "{.cpp}" gives
    // "cpp" but a later dot stays in the name. Characters outside ASCII are left out, which keeps
    // the cast to char lossless.
    if (c < 0x80 && !(name.empty() && (c == u'{' || c == u'.')))
      name += static_cast<char>(c);
  }
  return name;
}

// Whether `line` is a fence, with `state` following it (for a fenced setup).
bool FollowFence(const TCodeSetup& setup, TEditorText line, TCodeLineState& state) {
  TFence fence;
  if (!ReadFence(line, fence))
    return false;
  if (!state.InFence) {
    const std::string name = FenceLanguageName(fence.Info);
    // The null Resume makes each block start at its language's beginning, whatever the block
    // before left. A named language that is unknown gives "", not the post's language; such a
    // block is then left to DelphiRangesOf.
    state = {true, fence.Mark, fence.Length, name.empty() ? setup.Language : LanguageFileOf(name),
             nullptr};
    return true;
  }
  // Inside a block opened by "````", the lines "```", "~~~~" and "````cpp" all fail here and count
  // as code; "`````" closes it.
  if (fence.Mark != state.FenceMark || fence.Length < state.FenceLength || !fence.Info.empty())
    return false;
  state = {};
  return true;
}

// Calls `visit(start, line)` for each line of `text` (without its "\n").
template <typename Visit>
void ForEachLine(TEditorText text, Visit visit) {
  size_t start = 0;
  // "<=" lets an empty text, and the end after a final "\n", count as one empty line: "a\n" is
  // visited as "a" at 0 and "" at 2.
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == TEditorText::npos)
      end = text.size();
    visit(start, text.substr(start, end - start));
    if (end == text.size())
      break;
    start = end + 1;
  }
}

}  // namespace

TCodeColourer::TCodeColourer(TCodeSetup setup) : setup_(std::move(setup)) {}

TCodeColourer::~TCodeColourer() = default;

TCodeLineState TCodeColourer::Start() const {
  TCodeLineState state;
  // In a fenced post the lines outside the blocks must have no language; FollowFence sets one when
  // a block opens.
  if (!setup_.Fenced && !setup_.NotCode)
    state.Language = setup_.Language;
  return state;
}

TLanguageRules* TCodeColourer::RulesOf(const std::string& file) {
  auto found = languages_.find(file);
  if (found == languages_.end()) {
    const TCodeLibrary* library = CodeLibrary();
    // A null result is stored too, so an unknown language is looked up once per colourer and not
    // again for every line.
    found = languages_.emplace(file, library ? library->RulesOf(file) : nullptr).first;
  }
  return found->second.get();
}

std::vector<TCodeSpan> TCodeColourer::ColourLine(TEditorText line, TCodeLineState& state) {
  if (setup_.NotCode || (setup_.Fenced && brindle::FollowFence(setup_, line, state)))
    return {};
  if (state.Language.empty() || line.size() > kLongestCodeLine)
    return {};
  TLanguageRules* rules = RulesOf(state.Language);
  return rules == nullptr ? std::vector<TCodeSpan>() : rules->Colour(line, state.Resume);
}

bool IsFenceLine(TEditorText line) {
  TFence fence;
  return ReadFence(line, fence);
}

TCodeSetup CodeSetupOf(TEditorText text, const TCodeChoice& choice) {
  TCodeSetup setup;
  ForEachLine(text, [&setup](size_t, TEditorText line) {
    setup.Fenced = setup.Fenced || IsFenceLine(line);
  });
  if (choice.Post == kNoCodeLanguage) {
    setup.NotCode = true;
    return setup;
  }
  // The post's own choice is final: if its name is unknown, Language stays empty and neither the
  // first line nor the group is asked.
  if (!choice.Post.empty()) {
    setup.Language = LanguageFileOf(choice.Post);
    return setup;
  }
  const TEditorText firstLine = text.substr(0, std::min(text.find(u'\n'), text.size()));
  if (firstLine.size() <= kLongestCodeLine)
    setup.Language = FirstLineLanguage(firstLine);
  // A group set to kNoCodeLanguage only withholds its language. NotCode stays false, so
  // DelphiRangesOf still covers an unfenced post that has no other language.
  if (setup.Language.empty() && choice.Group != kNoCodeLanguage)
    setup.Language = LanguageFileOf(choice.Group);
  return setup;
}

std::vector<TTextRange> DelphiRangesOf(TEditorText text, const TCodeSetup& setup) {
  if (setup.NotCode)
    return {};
  if (!setup.Fenced) {
    if (setup.Language.empty())
      return {{0, static_cast<int>(text.size())}};
    return {};
  }
  std::vector<TTextRange> ranges;
  TCodeLineState state;
  ForEachLine(text, [&](size_t start, TEditorText line) {
    if (FollowFence(setup, line, state) || !state.InFence || !state.Language.empty())
      return;
    // The line with its line break, joined to the range of the line before.
    const int begin = static_cast<int>(start);
    // The added 1 takes in the line break, and the minimum drops it for a last line without one.
    // In "```\na\nb\n```" with no language known, "a" gives {4, 2} and "b" begins at 6, so the
    // range grows to {4, 4}.
    const int end = static_cast<int>(std::min(start + line.size() + 1, text.size()));
    if (!ranges.empty() && ranges.back().Start + ranges.back().Length == begin)
      ranges.back().Length = end - ranges.back().Start;
    else
      ranges.push_back({begin, end - begin});
  });
  return ranges;
}

std::vector<TTextCodeSpan> CodeSpansOf(TEditorText text, const TCodeSetup& setup) {
  std::vector<TTextCodeSpan> spans;
  TCodeColourer colourer(setup);
  TCodeLineState state = colourer.Start();
  ForEachLine(text, [&](size_t start, TEditorText line) {
    for (const TCodeSpan& span : colourer.ColourLine(line, state))
      spans.push_back({{static_cast<int>(start) + span.Start, span.Length}, span.Element});
  });
  return spans;
}

}  // namespace brindle
