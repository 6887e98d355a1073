// TCodeColouring: a document coloured as code, from the core's elements (posttext/code_lines.h)
// through the theme (posttext/code_theme.h).
//
// The colours are formats of the blocks' layouts, drawn over the document's own character
// formats: they change no character, enter no undo history and leave the document unmodified.
// Where a character has a colour of its own (a search word, an answer heading, an attachment
// marker) that colour shows. Each block is coloured from the state the block before left;
// a change colours its blocks again and the blocks after while the state they start from
// changes, the rest of the work going on in idle steps of at most kStepMilliseconds. The
// blocks shown can be coloured first (ColourShown), from the nearest state known before them,
// and are coloured again in order when the steps reach them.
#pragma once

#include <QObject>
#include <QTextBlock>
#include <memory>

#include "posttext/code_lines.h"

class QTextDocument;
class QTimer;

namespace brindle::postwindow {

class TCodeColouring final : public QObject {
  Q_OBJECT
 public:
  static constexpr int kStepMilliseconds = 6;
  // A change of at most this many characters is coloured at once, a larger one in steps.
  static constexpr int kTypedCharacters = 4096;

  // Colours `document` by `setup` from now on (a child of the document).
  TCodeColouring(QTextDocument& document, TCodeSetup setup);
  ~TCodeColouring() override;

  // Colours the document anew by `setup` (another "Colour as").
  void Restart(TCodeSetup setup);
  // Colours the blocks from `first` to `last` that have no colours yet.
  void ColourShown(QTextBlock first, const QTextBlock& last);
  // Whether blocks wait for their colours in order.
  bool Pending() const;
  // Colours every block waiting now.
  void Finish();
  const TCodeSetup& Setup() const { return colourer_->Setup(); }

 private:
  void OnContentsChange(int position, int removed, int added);
  // Colours waiting blocks in order until `milliseconds` have passed (-1: all).
  void Advance(int milliseconds);
  // Colours `block` from `before`; true when the state after it changed.
  bool ColourBlock(const QTextBlock& block, TCodeLineState before, bool settled);
  void SetFenced(bool fenced);

  QTextDocument& document_;
  std::unique_ptr<TCodeColourer> colourer_;
  // The number of blocks coloured in order by this setup; block states counted by another
  // counter (an earlier setup's) count as none.
  std::shared_ptr<int> settledBlocks_;
  int firstUnsettled_ = 0;  // the blocks before it are coloured in order
  bool applying_ = false;
  QTimer* steps_;
};

}  // namespace brindle::postwindow
