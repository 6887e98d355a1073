// Showing a decorated post: the editor loads the text, then the colours, underlines and the
// attachments' pictures and icons are applied.
//
// Post50k: 50,000 characters of Delphi code with three search words, both answer headings
// and 20 attachment markers (10 of them pictures of 800 x 600, scaled to 400 x 300).
// Post1MB, Post3MB: the same text repeated to 1 MB and to 3 MB; their keywords are skipped
// by the length limit.
// Preview1MB: that post as the main window's preview pane shows it: its first 64 KB, cut at a
// line end (the cut itself, a copy, is left out of the time).
// OneLine10MB: a post of one line of 10 MB (minified code with links); Post50MB: the code
// post at 50 MB. Both count the save's making of the bytes ("save_cpu_ms") and the process's
// peak resident size ("peak_rss_mb"; run one benchmark alone for a figure of its own).
//
// Each run reads the post from a file, as the post window does, and then types one character
// in the middle of it and saves it to that file. The resident sizes are counted from the
// start of the last run ("base_rss_mb", the program with the editor empty): its peak up to the
// first paint ("shown_peak_mb"), up to the whole post put in ("open_peak_mb") and up to the
// edit and the save ("save_peak_mb").
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QTextCursor>
#include <QTextEdit>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "posttext/post_preview.h"
#include "postwindow/post_decoration.h"
#include "postwindow/post_editor.h"
#include "postwindow/post_lines.h"
#include "postwindow/staged_post.h"
#include "ui/text_bridge.h"
#include "util/files.h"

namespace {

using brindle::postwindow::TDecorationSettings;
using brindle::postwindow::TStagedPost;

const std::string& AttachFolder() {
  static const std::string folder = [] {
    const std::string made = "/tmp/brindle-post-bench-" + std::to_string(getpid()) + "/Attach/";
    std::filesystem::create_directories(made);
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    for (int n = 0; n < 10; ++n) {
      picture.save(QString::fromStdString(made + "tip_0001_" + std::to_string(n) + ".jpg"));
      std::filesystem::path file(made + "tip_0001_" + std::to_string(n + 10) + ".zip");
      std::FILE* out = std::fopen(file.c_str(), "wb");
      std::fputs("not a picture", out);
      std::fclose(out);
    }
    return made;
  }();
  return folder;
}

const char kCode[] =
    "procedure TForm1.Button1Click(Sender: TObject);\r\n"
    "var\r\n  i: Integer;\r\nbegin\r\n  for i := 0 to ListBox1.Items.Count - 1 do\r\n"
    "    if ListBox1.Selected[i] then\r\n      Memo1.Lines.Add(ListBox1.Items[i]);\r\n"
    "  with TStringList.Create do\r\n  try\r\n    LoadFromFile('data.txt');\r\n"
    "  finally\r\n    Free;\r\n  end;\r\nend;\r\n\r\n";

// A post of about `size` bytes: code, the answer headings near the top, 20 markers spread
// through the first 50,000 characters.
std::string MakePost(size_t size) {
  std::string post = "Question about ListBox selection\r\nAccepted Answer\r\nAssisted Answer\r\n";
  int marker = 0;
  while (post.size() < size) {
    post += kCode;
    if (marker < 20 && post.size() > static_cast<size_t>(marker + 1) * 2400) {
      post +=
          "[at:\"tip_0001_" + std::to_string(marker) + (marker < 10 ? ".jpg" : ".zip") + "\"]\r\n";
      ++marker;
    }
  }
  post.resize(size);
  return post;
}

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The CPU time of one run, as counters: until the visible part is painted ("shown") and
// until the editor has nothing left to do ("idle").
struct TRunTimes {
  double shown = 0;
  double idle = 0;
  double save = 0;
};

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A field of /proc/self/status in MB ("VmHWM", "VmRSS").
double StatusMb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  double kb = 0;
  while (status >> name) {
    if (name == field + ":" && status >> kb)
      return kb / 1024.0;
  }
  return 0;
}

// Starts the peak resident size anew from the present one.
void ResetPeakRss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The resident sizes of the last run, in MB.
struct TRunMemory {
  double base = 0;
  double shown = 0;
  double open = 0;
  double save = 0;
};

void Report(benchmark::State& state, const TRunTimes& total, const QTextDocument& document) {
  const auto runs = static_cast<double>(state.iterations());
  state.counters["chars"] = static_cast<double>(document.characterCount());
  state.counters["shown_cpu_ms"] = total.shown / runs;
  state.counters["idle_cpu_ms"] = total.idle / runs;
  state.counters["save_cpu_ms"] = total.save / runs;
  state.counters["peak_rss_mb"] = PeakRssMb();
}

// Each run loads and decorates the post as the post window does and paints the visible part;
// "idle" adds the rest of the post, which the window otherwise puts in while the program
// waits for input, and the paint after it. "save" is the typed character and the save.
void ShowDecorated(benchmark::State& state, std::string post) {
  const std::string file = AttachFolder() + "../post.txt";
  brindle::WriteFileStr(post, file);
  post = std::string();
  TDecorationSettings settings;
  settings.SearchText = "ListBox1 \"Memo1.Lines\" data";
  settings.AttachFolder = AttachFolder();
  brindle::postwindow::TPostEditor editor;
  // Both scroll bars always shown, as in the post window: a scroll bar that comes with the
  // text would change the editor's width, and a change of width lays out every block anew.
  editor.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor.resize(900, 600);
  editor.show();
  // The window is shown and laid out before the post comes in, as the post window is.
  QCoreApplication::processEvents();
  TRunTimes total;
  TRunMemory memory;
  for (auto _ : state) {
    editor.clear();
    ResetPeakRss();
    memory.base = StatusMb("VmRSS");
    const double start = ThreadCpuMs();
    brindle::postwindow::TEditorLines lines =
        brindle::postwindow::EditorLinesOf(brindle::ReadFileStr(file));
    TStagedPost staged(editor, std::move(lines.Text), settings, TStagedPost::kShownCharacters,
                       TStagedPost::kStepCharacters, std::move(lines.Breaks));
    benchmark::DoNotOptimize(editor.viewport()->grab());
    total.shown += ThreadCpuMs() - start;
    memory.shown = StatusMb("VmHWM");
    staged.Finish();
    benchmark::DoNotOptimize(editor.viewport()->grab());
    QCoreApplication::processEvents();
    total.idle += ThreadCpuMs() - start;
    memory.open = StatusMb("VmHWM");
    const double saveStart = ThreadCpuMs();
    QTextCursor typing(editor.document());
    typing.setPosition(editor.document()->characterCount() / 2);
    typing.insertText(QStringLiteral("x"));
    brindle::WriteFileStr(brindle::postwindow::PostBytesOf(*editor.document(), lines.NewLineEnd),
                          file);
    total.save += ThreadCpuMs() - saveStart;
    memory.save = StatusMb("VmHWM");
  }
  Report(state, total, *editor.document());
  state.counters["base_rss_mb"] = memory.base;
  state.counters["shown_peak_mb"] = memory.shown;
  state.counters["open_peak_mb"] = memory.open;
  state.counters["save_peak_mb"] = memory.save;
}

// The preview pane's way: the text at once, decorated, in a rich-text view that lays out
// all of it ("idle": the layout of the whole document).
void ShowPreview(benchmark::State& state, size_t size) {
  const QString text = brindle::ui::EditorTextOf(brindle::PreviewOf(MakePost(size)).Text);
  TDecorationSettings settings;
  settings.SearchText = "ListBox1 \"Memo1.Lines\" data";
  settings.AttachFolder = AttachFolder();
  QTextEdit view;
  view.resize(900, 600);
  view.show();
  TRunTimes total;
  for (auto _ : state) {
    const double start = ThreadCpuMs();
    view.setPlainText(text);
    brindle::postwindow::DecoratePost(*view.document(), settings);
    benchmark::DoNotOptimize(view.viewport()->grab());
    total.shown += ThreadCpuMs() - start;
    benchmark::DoNotOptimize(view.document()->documentLayout()->documentSize());
    total.idle += ThreadCpuMs() - start;
  }
  Report(state, total, *view.document());
}

void Post50k(benchmark::State& state) {
  ShowDecorated(state, MakePost(50000));
}
BENCHMARK(Post50k)->Unit(benchmark::kMillisecond);

void Post1MB(benchmark::State& state) {
  ShowDecorated(state, MakePost(1 << 20));
}
BENCHMARK(Post1MB)->Unit(benchmark::kMillisecond)->Iterations(5);

void Post3MB(benchmark::State& state) {
  ShowDecorated(state, MakePost(3 << 20));
}
BENCHMARK(Post3MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void OneLine10MB(benchmark::State& state) {
  const std::string part = "var a=b.c(d);if(a){e(\"http://x.org/p?q=1\")}else begin f=g;end;";
  std::string line;
  while (line.size() < (10u << 20))
    line += part;
  line += "\r\n";
  ShowDecorated(state, std::move(line));
}
BENCHMARK(OneLine10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void Post50MB(benchmark::State& state) {
  ShowDecorated(state, MakePost(50u << 20));
}
BENCHMARK(Post50MB)->Unit(benchmark::kMillisecond)->Iterations(1);

void Preview1MB(benchmark::State& state) {
  ShowPreview(state, 1 << 20);
}
BENCHMARK(Preview1MB)->Unit(benchmark::kMillisecond);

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
