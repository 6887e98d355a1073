#include "postwindow/code_colouring.h"

#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <array>

#include "posttext/code_theme.h"
#include "ui/text_bridge.h"

namespace brindle::postwindow {

namespace {

// What a block's colouring left: the state after it, whether it was coloured from the state
// the block before left (settled) or from a guess, and whether it was a fence. It counts
// itself among its colouring's settled blocks while it is settled.
class TBlockCode final : public QTextBlockUserData {
 public:
  TBlockCode(std::shared_ptr<int> settledBlocks, TCodeLineState after, bool settled, bool fence)
      : After(std::move(after)), Fence(fence), settledBlocks_(std::move(settledBlocks)) {
    SetSettled(settled);
  }
  ~TBlockCode() override { SetSettled(false); }
  TBlockCode(const TBlockCode&) = delete;
  TBlockCode& operator=(const TBlockCode&) = delete;

  bool Settled() const { return settled_; }
  void SetSettled(bool settled) {
    if (settled != settled_)
      *settledBlocks_ += settled ? 1 : -1;
    settled_ = settled;
  }
  // The counter of the colouring (and its setup) that made it.
  const std::shared_ptr<int>& SettledBlocks() const { return settledBlocks_; }

  const TCodeLineState After;
  const bool Fence;

 private:
  const std::shared_ptr<int> settledBlocks_;
  bool settled_ = false;
};

// What `block`'s colouring left, when it was coloured by the setup counting `settledBlocks`.
TBlockCode* CodeOf(const QTextBlock& block, const std::shared_ptr<int>& settledBlocks) {
  auto* code = static_cast<TBlockCode*>(block.userData());
  return code != nullptr && code->SettledBlocks() == settledBlocks ? code : nullptr;
}

// The theme's format of each element, made once: every span shares its element's format.
const QTextCharFormat& FormatOf(TCodeElement element) {
  static const std::array<QTextCharFormat, static_cast<size_t>(TCodeElement::Label) + 1> formats =
      [] {
        std::array<QTextCharFormat, static_cast<size_t>(TCodeElement::Label) + 1> made;
        for (size_t i = 1; i < made.size(); ++i) {
          const TCodeStyle style = CodeStyleOf(static_cast<TCodeElement>(i));
          made[i].setForeground(QColor(style.Red, style.Green, style.Blue));
          if (style.Bold)
            made[i].setFontWeight(QFont::Bold);
          if (style.Italic)
            made[i].setFontItalic(true);
        }
        return made;
      }();
  return formats[static_cast<size_t>(element)];
}

// The formats of a block: its code elements, then the characters' own colours over them.
QList<QTextLayout::FormatRange> LayoutFormatsOf(const QTextBlock& block,
                                                const std::vector<TCodeSpan>& spans) {
  QList<QTextLayout::FormatRange> formats;
  if (spans.empty())
    return formats;
  for (const TCodeSpan& span : spans)
    formats.append({span.Start, span.Length, FormatOf(span.Element)});
  for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
    const QTextCharFormat own = fragment.fragment().charFormat();
    if (!own.hasProperty(QTextFormat::ForegroundBrush))
      continue;
    QTextCharFormat format;
    format.setForeground(own.foreground());
    formats.append(
        {fragment.fragment().position() - block.position(), fragment.fragment().length(), format});
  }
  return formats;
}

}  // namespace

TCodeColouring::TCodeColouring(QTextDocument& document, TCodeSetup setup)
    : QObject(&document),
      document_(document),
      colourer_(std::make_unique<TCodeColourer>(std::move(setup))),
      steps_(new QTimer(this)) {
  connect(&document_, &QTextDocument::contentsChange, this, &TCodeColouring::OnContentsChange);
  connect(steps_, &QTimer::timeout, this, [this] { Advance(kStepMilliseconds); });
  Restart(colourer_->Setup());
}

TCodeColouring::~TCodeColouring() = default;

void TCodeColouring::Restart(TCodeSetup setup) {
  colourer_ = std::make_unique<TCodeColourer>(std::move(setup));
  settledBlocks_ = std::make_shared<int>(0);  // the blocks' states so far count as none
  firstUnsettled_ = 0;
  steps_->start(0);
}

bool TCodeColouring::Pending() const {
  return *settledBlocks_ < document_.blockCount();
}

void TCodeColouring::Finish() {
  Advance(-1);
}

bool TCodeColouring::ColourBlock(const QTextBlock& block, TCodeLineState before, bool settled) {
  const QString text = block.text();
  const TEditorText line = ui::EditorView(text);
  std::vector<TCodeSpan> spans = colourer_->ColourLine(line, before);
  const TBlockCode* old = CodeOf(block, settledBlocks_);
  const bool changed = old == nullptr || !(old->After == before);
  QTextBlock(block).setUserData(
      new TBlockCode(settledBlocks_, std::move(before), settled, IsFenceLine(line)));
  QTextLayout& layout = *block.layout();
  const QList<QTextLayout::FormatRange> formats = LayoutFormatsOf(block, spans);
  if (!(formats.isEmpty() && layout.formats().isEmpty())) {
    // The layout asks for the block to be drawn again, which may ask for the shown blocks.
    const QScopedValueRollback applying(applying_, true);
    layout.setFormats(formats);
    document_.markContentsDirty(block.position(), block.length());
  }
  return changed;
}

void TCodeColouring::Advance(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  QTextBlock block = document_.findBlockByNumber(firstUnsettled_);
  int skipped = 0;
  while (block.isValid() && Pending()) {
    const TBlockCode* code = CodeOf(block, settledBlocks_);
    if (code != nullptr && code->Settled()) {
      block = block.next();
      ++firstUnsettled_;
      if (milliseconds >= 0 && ++skipped % 1024 == 0 && clock.elapsed() >= milliseconds)
        return;
      continue;
    }
    // The blocks before are settled: the one before left the state this one starts from.
    const TBlockCode* previous = CodeOf(block.previous(), settledBlocks_);
    if (ColourBlock(block, previous != nullptr ? previous->After : colourer_->Start(), true)) {
      // The next block starts from another state now.
      if (TBlockCode* next = CodeOf(block.next(), settledBlocks_))
        next->SetSettled(false);
    }
    block = block.next();
    ++firstUnsettled_;
    if (milliseconds >= 0 && clock.elapsed() >= milliseconds)
      break;
  }
  if (!Pending())
    steps_->stop();
}

void TCodeColouring::ColourShown(QTextBlock first, const QTextBlock& last) {
  if (applying_)
    return;
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    if (CodeOf(block, settledBlocks_) == nullptr) {
      // From the nearest state known: the block before's, else a guess of the start.
      const TBlockCode* previous = CodeOf(block.previous(), settledBlocks_);
      ColourBlock(block, previous != nullptr ? previous->After : colourer_->Start(),
                  !block.previous().isValid());
    }
    if (block == last)
      break;
  }
}

void TCodeColouring::OnContentsChange(int position, int /*removed*/, int added) {
  if (applying_)
    return;
  QTextBlock block = document_.findBlock(position);
  const QTextBlock last = document_.findBlock(position + std::max(added, 0));
  bool fenceTouched = false;
  for (; block.isValid(); block = block.next()) {
    if (TBlockCode* code = CodeOf(block, settledBlocks_)) {
      fenceTouched = fenceTouched || code->Fence;
      code->SetSettled(false);
    }
    fenceTouched = fenceTouched || IsFenceLine(ui::EditorView(block.text()));
    if (block == last)
      break;
  }
  firstUnsettled_ = std::min(firstUnsettled_, document_.findBlock(position).blockNumber());
  if (fenceTouched) {
    bool fenced = false;
    for (QTextBlock b = document_.begin(); b.isValid() && !fenced; b = b.next())
      fenced = IsFenceLine(ui::EditorView(b.text()));
    SetFenced(fenced);
  }
  // What is typed is coloured at once; a large insertion (a paste, a staged part of a post)
  // is left to the steps, so that no pass of the event loop grows by a whole step.
  if (added <= kTypedCharacters)
    Advance(kStepMilliseconds);
  if (Pending())
    steps_->start(0);
}

void TCodeColouring::SetFenced(bool fenced) {
  if (fenced == colourer_->Setup().Fenced)
    return;
  TCodeSetup setup = colourer_->Setup();
  setup.Fenced = fenced;
  Restart(std::move(setup));
}

}  // namespace brindle::postwindow
