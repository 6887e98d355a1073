// Colouring a post as code in the post window's editor, as the window does it: the post goes
// in staged, its code colouring starts with it, and the lines shown are coloured first.
//
// CppPost50k, CppPost3MB: C++ code in one fenced block of about 50 KB and 3 MB; the
// *Uncoloured runs show the same posts with the colouring set to no code.
// Counters, in milliseconds of wall time (the work is the UI thread's alone):
//   cleared_ms: the post shown before taken out of the editor;
//   shown_ms: until the lines shown are coloured and painted;
//   whole_ms: until every line is coloured (idle steps run back to back);
//   longest_step_ms: the longest single pass of the event loop meanwhile (a staged step of
//     the text or a colouring step);
//   typing_ms: one character typed in the middle of the post, its colouring and the paint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTextBlock>
#include <algorithm>
#include <string>

#include "postwindow/code_colouring.h"
#include "postwindow/post_decoration.h"
#include "postwindow/post_editor.h"
#include "postwindow/staged_post.h"
#include "ui/text_bridge.h"

namespace {

using brindle::postwindow::TCodeColouring;
using brindle::postwindow::TDecorationSettings;
using brindle::postwindow::TStagedPost;

const char kCode[] =
    "// Counts the words of a stream.\n"
    "#include <map>\n"
    "struct TCounter {\n"
    "  std::map<std::string, int> words;\n"
    "  void Add(const std::string& word) { ++words[word]; }\n"
    "  /* The most frequent word,\n"
    "     or \"\" when there is none. */\n"
    "  std::string Top() const {\n"
    "    const auto best = std::max_element(words.begin(), words.end(), Less);\n"
    "    return best == words.end() ? \"\" : best->first + 'x' + std::to_string(0x1F);\n"
    "  }\n"
    "};\n\n";

std::string MakePost(size_t size) {
  std::string post = "A counter of words, as asked:\n```cpp\n";
  while (post.size() + 5 < size)
    post += kCode;
  return post + "```\n";
}

double Ms(const QElapsedTimer& clock) {
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void Colour(benchmark::State& state, size_t size, bool coloured = true) {
  const QString text = brindle::ui::EditorTextOf(MakePost(size));
  TDecorationSettings settings;
  settings.SearchText = "words";
  brindle::postwindow::TPostEditor editor;
  editor.resize(900, 600);
  editor.show();
  double shown = 0;
  double whole = 0;
  double longest = 0;
  double typing = 0;
  double cleared = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    editor.clear();  // the post shown before goes
    cleared += Ms(clock);
    clock.restart();
    TStagedPost staged(editor, text, settings, TStagedPost::kShownCharacters);
    brindle::TCodeSetup setup = staged.CodeSetup();
    setup.NotCode = !coloured;
    auto* colouring = new TCodeColouring(*editor.document(), setup);
    colouring->ColourShown(editor.cursorForPosition(QPoint(0, 0)).block(),
                           editor.cursorForPosition(QPoint(0, editor.height())).block());
    benchmark::DoNotOptimize(editor.viewport()->grab());
    shown += Ms(clock);
    while (colouring->Pending() || staged.Pending()) {
      QElapsedTimer step;
      step.start();
      QCoreApplication::processEvents();
      longest = std::max(longest, Ms(step));
    }
    whole += Ms(clock);
    QTextCursor middle(editor.document()->findBlockByNumber(editor.document()->blockCount() / 2));
    editor.setTextCursor(middle);
    editor.centerCursor();
    QCoreApplication::processEvents();
    clock.restart();
    editor.textCursor().insertText("/");
    benchmark::DoNotOptimize(editor.viewport()->grab());
    typing += Ms(clock);
    delete colouring;
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["cleared_ms"] = cleared / runs;
  state.counters["shown_ms"] = shown / runs;
  state.counters["whole_ms"] = whole / runs;
  state.counters["longest_step_ms"] = longest;
  state.counters["typing_ms"] = typing / runs;
}

void CppPost50k(benchmark::State& state) {
  Colour(state, 50000);
}
BENCHMARK(CppPost50k)->Unit(benchmark::kMillisecond)->Iterations(5);

void CppPost3MB(benchmark::State& state) {
  Colour(state, 3 << 20);
}
BENCHMARK(CppPost3MB)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same posts shown without code colours: what the window spends besides the colouring.
void CppPost50kUncoloured(benchmark::State& state) {
  Colour(state, 50000, false);
}
BENCHMARK(CppPost50kUncoloured)->Unit(benchmark::kMillisecond)->Iterations(5);

void CppPost3MBUncoloured(benchmark::State& state) {
  Colour(state, 3 << 20, false);
}
BENCHMARK(CppPost3MBUncoloured)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
