/*
 * Works out a post's decoration by painting passes onto a canvas that holds one colour and one
 * underline state per character, then merging equal neighbours into runs. The word passes find
 * their places through NextWholeWord or Occurrences, both built on FindNoCase, and paint over what
 * is there. Pass order therefore decides which colour survives. Colour and underline are kept
 * apart, so a keyword inside a link turns blue and stays underlined.
 */
#include "posttext/post_colours.h"

#include <algorithm>

#include "posttext/attachments.h"
#include "posttext/post_links.h"
#include "util/strtools.h"

namespace brindle {

namespace {

// The look of every character, painted pass after pass; a later pass wins.
class TLookCanvas {
 public:
  // Both vectors are value-initialised, which makes each character Unchanged, the zero enumerator
  // of either enum.
  explicit TLookCanvas(size_t length) : colour_(length), underline_(length) {}

  // Nothing is clipped: start and length must lie within the length the canvas was made with.
  void Colour(int start, size_t length, TPostColour colour) {
    std::fill_n(colour_.begin() + start, length, colour);
  }
  void Underline(int start, size_t length, TUnderline underline) {
    std::fill_n(underline_.begin() + start, length, underline);
  }

  std::vector<TDecorationRun> Runs() const {
    std::vector<TDecorationRun> runs;
    size_t i = 0;
    while (i < colour_.size()) {
      const size_t start = i;
      while (i < colour_.size() && colour_[i] == colour_[start] &&
             underline_[i] == underline_[start]) {
        ++i;
      }
      // Stretches with neither a colour nor an underline state give no run, so "begin x" with its
      // keyword painted yields just {0, 5}. Underline Off differs from Unchanged and is reported.
      if (colour_[start] != TPostColour::Unchanged || underline_[start] != TUnderline::Unchanged) {
        runs.push_back({{static_cast<int>(start), static_cast<int>(i - start)},
                        colour_[start],
                        underline_[start]});
      }
    }
    return runs;
  }

 private:
  std::vector<TPostColour> colour_;
  std::vector<TUnderline> underline_;
};

void PaintWholeWords(TLookCanvas& canvas, TEditorText text, std::string_view word,
                     TPostColour colour, int offset = 0) {
  const std::u16string editorWord = AsciiToEditorText(word);
  for (const int start : WholeWordOccurrences(text, editorWord))
    canvas.Colour(offset + start, editorWord.size(), colour);
}

// The Delphi keywords inside `range` of `text`.
void PaintKeywords(TLookCanvas& canvas, TEditorText text, TTextRange range) {
  // Words are searched in the cut-out part, so its edges count as word boundaries and the starts
  // found are relative to it. A keyword at 4 in a range starting at 100 is painted at 104.
  const TEditorText part =
      text.substr(static_cast<size_t>(range.Start), static_cast<size_t>(range.Length));
  std::string rest(kDelphiKeywordList);
  while (!rest.empty())
    PaintWholeWords(canvas, part, CutToken(rest, '|'), TPostColour::Keyword, range.Start);
}

}  // namespace

size_t NextWholeWord(TEditorText text, TEditorText word, size_t from) {
  size_t at = from;
  while ((at = FindNoCase(text, word, at)) != TEditorText::npos) {
    const size_t after = at + word.size();
    // Digits are not word characters, so "end" is found in "end2" but not in "ending" or "_end".
    if ((at == 0 || !IsWordChar(text[at - 1])) &&
        (after >= text.size() || !IsWordChar(text[after]))) {
      return at;
    }
    at = after;
  }
  return TEditorText::npos;
}

std::vector<int> WholeWordOccurrences(TEditorText text, TEditorText word) {
  std::vector<int> starts;
  size_t at = 0;
  // An empty word ends this at once, because FindNoCase answers npos for it; otherwise the
  // position would never advance.
  while ((at = NextWholeWord(text, word, at)) != TEditorText::npos) {
    starts.push_back(static_cast<int>(at));
    at += word.size();
  }
  return starts;
}

std::vector<int> Occurrences(TEditorText text, TEditorText word) {
  std::vector<int> starts;
  size_t at = 0;
  while ((at = FindNoCase(text, word, at)) != TEditorText::npos) {
    starts.push_back(static_cast<int>(at));
    // Occurrences never overlap: "aa" in "aaaa" starts at 0 and 2, not at 1.
    at += word.size();
  }
  return starts;
}

int FirstAnswerPosition(TEditorText text) {
  const size_t at = NextWholeWord(text, AsciiToEditorText(kAcceptedAnswer), 0);
  return at == TEditorText::npos ? -1 : static_cast<int>(at);
}

std::vector<std::string> SearchWordsOf(std::string searchText) {
  std::vector<std::string> words;
  while (!searchText.empty()) {
    std::string word = CutWord(searchText);
    if (word.empty())
      break;
    words.push_back(std::move(word));
  }
  return words;
}

std::vector<TDecorationRun> DecorationRuns(TEditorText text, const TDecorationRequest& request) {
  TLookCanvas canvas(text.size());
  for (const TTextRange& link : WebLinkRanges(text))
    canvas.Underline(link.Start, static_cast<size_t>(link.Length), TUnderline::On);
  if (request.HighlightKeywords && text.size() < kKeywordTextLimit) {
    // A list that is given but empty colours no keywords, whereas a missing list opens the whole
    // text to them.
    if (!request.KeywordRanges) {
      PaintKeywords(canvas, text, {0, static_cast<int>(text.size())});
    } else {
      for (const TTextRange& range : *request.KeywordRanges)
        PaintKeywords(canvas, text, range);
    }
  }
  for (const std::u16string& word : request.SearchWords) {
    // Search words also match inside longer words: "end" colours the last three letters of
    // "append".
    for (const int start : Occurrences(text, word))
      canvas.Colour(start, word.size(), TPostColour::SearchWord);
  }
  PaintWholeWords(canvas, text, kAcceptedAnswer, TPostColour::Answer);
  PaintWholeWords(canvas, text, kAssistedAnswer, TPostColour::Answer);
  // Markers come last, so they cover keyword, search and answer colours and can cancel the
  // underline set by the link pass.
  for (const TTextRange& marker : AttachmentColourRanges(text)) {
    canvas.Colour(marker.Start, static_cast<size_t>(marker.Length), TPostColour::Attachment);
    canvas.Underline(marker.Start, static_cast<size_t>(marker.Length), TUnderline::Off);
  }
  return canvas.Runs();
}

std::vector<TDecorationRun> AnswerRuns(TEditorText text) {
  TLookCanvas canvas(text.size());
  PaintWholeWords(canvas, text, kAcceptedAnswer, TPostColour::Answer);
  return canvas.Runs();
}

}  // namespace brindle
