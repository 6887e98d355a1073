// The bridge between code-page bytes and the windows' text: every byte string survives the
// round trip, valid characters decode to their Unicode text.
#include <QTest>
#include <QTextDocument>
#include <string>

#include "posttext/post_colours.h"
#include "ui/text_bridge.h"
#include "util/codepage.h"

using brindle::ui::BytesToText;
using brindle::ui::TextToBytes;

class TTextBridgeTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { brindle::SetCodePage("GBK"); }

  void validTextDecodes() {
    QCOMPARE(BytesToText("\xC4\xE3\xBA\xC3 abc\r\n"), QString::fromUtf8("你好 abc\r\n"));
    QCOMPARE(TextToBytes(QString::fromUtf8("你好 abc\r\n")),
             std::string("\xC4\xE3\xBA\xC3 abc\r\n"));
  }

  void everyByteStringSurvivesTheRoundTrip_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("0x80 alone") << QByteArray("\x80");
    QTest::newRow("0xFF alone") << QByteArray("\xFF");
    QTest::newRow("lead byte at the end") << QByteArray("abc\xC4");
    QTest::newRow("lead byte before a blank") << QByteArray("\xC4 x\xC4\xE3");
    QTest::newRow("lead byte before a lead byte") << QByteArray("\x81\x81\x40");
    QTest::newRow("raw bytes between characters") << QByteArray("\xC4\xE3\x80\xFF\xBA\xC3");
    QTest::newRow("control bytes") << QByteArray("a\x01\x1b\x7f\tb", 6);
    QByteArray allSingles;
    for (int byte = 1; byte < 256; ++byte)
      allSingles += char(byte);
    QTest::newRow("every single byte") << allSingles;
    QByteArray allPairs;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        allPairs += char(lead);
        allPairs += char(trail);
      }
    }
    QTest::newRow("every double-byte pair") << allPairs;
  }

  void everyByteStringSurvivesTheRoundTrip() {
    QFETCH(QByteArray, bytes);
    const std::string original(bytes.constData(), static_cast<size_t>(bytes.size()));
    QCOMPARE(TextToBytes(BytesToText(original)), original);
  }

  void invalidBytesShowAsPrivateCharacters() {
    const QString text = BytesToText("a\xFFz");
    QCOMPARE(text.size(), 3);
    QCOMPARE(text[1].unicode(), char16_t(0xF7FF));
  }

  void charactersTheCodePageLacksBecomeQuestionMarks() {
    QCOMPARE(TextToBytes(QString::fromUtf8("x\U0001F600y")), std::string("x?y"));
  }

  // A post's bytes become editor characters: one per GBK character, per undefined byte and
  // per line break, exactly as a document loaded with the post counts them.
  void editorTextHasOnePositionPerCharacter_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("editorText");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QString("a\nb\n");
    QTest::newRow("lone CR and LF") << QByteArray("a\rb\nc") << QString("a\nb\nc");
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QString("a\n\nb");
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << QString("\n\n");
    QTest::newRow("GBK") << QByteArray(
                                "\xC4\xE3\xBA\xC3"
                                "end")
                         << QString::fromUtf8("你好end");
    QTest::newRow("undefined byte")
        << QByteArray("\xFF\r\nend") << QString::fromUtf16(u"\uF7FF\nend");
    QTest::newRow("lead byte at the end")
        << QByteArray("end\xC4") << QString::fromUtf16(u"end\uF7C4");
    QTest::newRow("lead byte before a line break")
        << QByteArray("\xC4\r\nx") << QString::fromUtf16(u"\uF7C4\nx");
    QTest::newRow("control bytes") << QByteArray("a\x01\x1a\tb") << QString("a\x01\x1a\tb");
  }

  void editorTextHasOnePositionPerCharacter() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, editorText);
    const std::string post(bytes.constData(), static_cast<size_t>(bytes.size()));
    QCOMPARE(brindle::ui::EditorTextOf(post), editorText);
    QTextDocument document;
    document.setPlainText(BytesToText(post));
    QCOMPARE(brindle::ui::EditorTextOf(document), editorText);
  }

  // Positions the core works out on the editor text land on the same characters in the
  // document, whatever GBK characters and undefined bytes stand before them.
  void corePositionsLandOnTheDocumentsCharacters() {
    const std::string post = "\xC4\xE3\xFF\r\n\x81 if\xBA\xC3then";
    const QString text = brindle::ui::EditorTextOf(post);
    const auto runs = brindle::DecorationRuns(brindle::ui::EditorView(text), {});
    QCOMPARE(runs.size(), size_t(2));
    QTextDocument document;
    document.setPlainText(BytesToText(post));
    const QString shown = brindle::ui::EditorTextOf(document);
    QCOMPARE(shown.mid(runs[0].Range.Start, runs[0].Range.Length), QString("if"));
    QCOMPARE(shown.mid(runs[1].Range.Start, runs[1].Range.Length), QString("then"));
    QCOMPARE(runs[0].Range.Start, 5);  // 你, the undefined byte, the break, 0x81, the blank
  }
};

QTEST_MAIN(TTextBridgeTest)
#include "text_bridge_test.moc"
