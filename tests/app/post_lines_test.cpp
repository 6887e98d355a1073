// A post's bytes as editor lines: read in parts, a post of megabytes gives the lines and line
// ends its whole text gives, whatever stands where one part ends and the next begins.
#include <QTest>
#include <random>
#include <string>
#include <vector>

#include "postwindow/post_lines.h"
#include "ui/text_bridge.h"
#include "util/codepage.h"

using brindle::TLineEnd;
using brindle::postwindow::EditorLinesOf;
using brindle::postwindow::TBreak;
using brindle::postwindow::TEditorLines;

namespace {

// The parts decoded at a time, small for the test.
constexpr size_t kPart = 4096;

// `size` bytes of short lines ended by LF, the last one without its end.
std::string Filler(size_t size) {
  std::string text;
  text.reserve(size);
  while (text.size() < size)
    text += text.size() % 61 == 60 ? '\n' : static_cast<char>('a' + text.size() % 26);
  if (!text.empty() && text.back() == '\n')
    text.back() = 'z';
  return text;
}

// The line ends of `bytes` in order.
std::vector<TLineEnd> LineEndsOf(const std::string& bytes) {
  std::vector<TLineEnd> ends;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      ends.push_back(TLineEnd::CrLf);
      ++i;
    } else if (bytes[i] == '\r' || bytes[i] == '\n') {
      ends.push_back(bytes[i] == '\r' ? TLineEnd::Cr : TLineEnd::Lf);
    }
  }
  return ends;
}

// A post as other tools leave them: lines of every length, CR LF, LF or a lone CR at random,
// GB18030 characters of two and four bytes and bytes it does not define.
std::string MixedPost(size_t size) {
  std::mt19937 random(38);
  const std::string words[] = {
      "begin ", "\xC4\xE3\xBA\xC3", "\x81\x30\x81\x30", "\xFF", "\t", "\x1A", "end;"};
  const std::string ends[] = {"\r\n", "\n", "\r"};
  std::string post;
  while (post.size() < size) {
    const size_t length = random() % 8 == 0 ? random() % 9000 : random() % 80;
    const size_t lineStart = post.size();
    while (post.size() - lineStart < length)
      post += words[random() % std::size(words)];
    post += ends[random() % std::size(ends)];
  }
  return post;
}

}  // namespace

class TPostLinesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QCOMPARE(brindle::CodePage(), std::string("GB18030")); }

  void partsGiveTheLinesOfTheWholeText_data() {
    QTest::addColumn<QByteArray>("post");
    const auto add = [](const char* name, const std::string& post) {
      QTest::newRow(name) << QByteArray::fromStdString(post);
    };
    add("empty", "");
    // A CR LF and what else may stand where the first part may end.
    for (const int shift : {-2, -1, 0, 1, 2}) {
      const std::string name = "CR LF at a part's end " + std::to_string(shift);
      add(name.c_str(),
          Filler(static_cast<size_t>(static_cast<int>(kPart) + shift)) + "\r\nnext\r\n");
    }
    add("CR CR LF at a part's end", Filler(kPart - 1) + "\r\r\nnext");
    add("lone CRs after a part's end", Filler(kPart) + "x\rsecond\rthird\r");
    add("four-byte characters at a part's end",
        Filler(kPart - 2) + "\x81\x30\x81\x30\x81\x30\n\xFF");
    add("one line of 3 MB", std::string(3 << 20, 'q'));
    add("mixed post of 3 MB", MixedPost(3 << 20));
  }
  void partsGiveTheLinesOfTheWholeText() {
    QFETCH(QByteArray, post);
    const std::string bytes = post.toStdString();
    const TEditorLines lines = EditorLinesOf(bytes, kPart);
    QCOMPARE(static_cast<qsizetype>(lines.Breaks.size()), lines.Text.count(u'\n'));
    // The pieces joined, the text is the whole text's; each line end is the post's.
    QString joined;
    std::vector<TLineEnd> ends;
    size_t breakIndex = 0;
    for (const QChar c : lines.Text) {
      if (c != u'\n') {
        joined += c;
        continue;
      }
      const TBreak kind = lines.Breaks[breakIndex++];
      if (kind == TBreak::Piece)
        continue;
      joined += u'\n';
      ends.push_back(kind == TBreak::New ? lines.NewLineEnd : static_cast<TLineEnd>(kind));
    }
    QCOMPARE(joined.size(), brindle::ui::EditorTextOf(bytes).size());
    QVERIFY(joined == brindle::ui::EditorTextOf(bytes));
    QVERIFY(ends == LineEndsOf(bytes));
  }
};

QTEST_MAIN(TPostLinesTest)
#include "post_lines_test.moc"
