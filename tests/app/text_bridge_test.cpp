// The bridge between code-page bytes and the windows' text: every byte string survives the
// round trip, valid characters decode to their Unicode text.
#include <QTest>
#include <QTextDocument>
#include <string>
#include <vector>

#include "posttext/post_colours.h"
#include "support/character_table.h"
#include "support/code_page_scope.h"
#include "ui/text_bridge.h"
#include "util/codepage.h"

using brindle::ui::BytesToText;
using brindle::ui::TextToBytes;

class TTextBridgeTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QCOMPARE(brindle::CodePage(), std::string("GB18030")); }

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
    QTest::newRow("four-byte characters") << QByteArray("\x94\x39\xFC\x36\x81\x30\x81\x30x");
    QTest::newRow("lead byte and digit at the end") << QByteArray("ab\x94\x39");
    QTest::newRow("digit pair without its lead bytes") << QByteArray("\x39\xFC\x36 \x30\x30");
    QTest::newRow("three of four bytes") << QByteArray("\x94\x39\xFC");
    QTest::newRow("four-byte form no character has")
        << QByteArray("\x84\x31\xA5\x30\xFE\x39\xFE\x39");
    QTest::newRow("private characters' own bytes") << QByteArray("\x83\x39\xD8\x37");  // U+F780
    QByteArray allFourByte;
    for (int second = 0x30; second <= 0x39; ++second) {
      for (int third = 0x81; third <= 0xFE; third += 7)
        allFourByte += QByteArray("\x95") + char(second) + char(third) + char(0x30 + third % 10);
    }
    QTest::newRow("four-byte sequences") << allFourByte;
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

  // Characters GBK lacks get GB18030's four-byte form and read back as one character each.
  void everyCharacterIsKept_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    for (const brindle::test::TCharacter& c : brindle::test::kCharacterTable) {
      QTest::newRow(c.what) << QString::fromStdString(c.utf8)
                            << QByteArray(c.stored.data(), static_cast<qsizetype>(c.stored.size()));
    }
  }

  void everyCharacterIsKept() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const std::string stored(bytes.constData(), static_cast<size_t>(bytes.size()));
    QCOMPARE(TextToBytes("x" + text + "9"), "x" + stored + "9");
    QCOMPARE(BytesToText("x" + stored + "9"), "x" + text + "9");
    QVERIFY(brindle::ui::CharactersNotKept(text).empty());
  }

  // U+FEFF is a character like any other (GB18030 84 31 95 33), also where a decoded piece
  // begins with it: it is never skipped as a byte order mark.
  void aLeadingZeroWidthNoBreakSpaceIsKept() {
    const QString typed = QString(QChar(char16_t(0xFEFF))) + "a" + QChar(char16_t(0xFEFF));
    QCOMPARE(TextToBytes(typed), std::string("\x84\x31\x95\x33" "a\x84\x31\x95\x33"));
    QCOMPARE(BytesToText("\x84\x31\x95\x33" "a\x84\x31\x95\x33"), typed);
    // After a byte the code page does not define, the rest is decoded piece by piece.
    QCOMPARE(BytesToText("\xFF\x84\x31\x95\x33"),
             QString(QChar(char16_t(0xF7FF))) + QChar(char16_t(0xFEFF)));
  }

  void charactersGbkLacksBecomeQuestionMarks() {
    const brindle::test::TCodePageScope codePage("GBK");
    const QString typed = QString::fromUtf8("x\U0001F600y\U0001F600") + QChar(char16_t(0xF7FF));
    QCOMPARE(TextToBytes(typed), std::string("x?y?\xFF"));
    // The carried byte is not one of them.
    QCOMPARE(brindle::ui::CharactersNotKept(typed), std::vector<char32_t>({0x1F600}));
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
    // Characters beyond U+FFFF are two UTF-16 positions, in the document as in the core.
    QTest::newRow("four-byte characters") << QByteArray("\x94\x39\xFC\x36\x83\x36\x84\x33\r\n")
                                          << QString::fromUtf8("\xF0\x9F\x98\x80\xED\x95\x9C\n");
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
