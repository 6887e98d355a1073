// The bridge between code-page bytes and the windows' text: every byte string survives the
// round trip, valid characters decode to their Unicode text.
#include <QTest>
#include <string>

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
};

QTEST_APPLESS_MAIN(TTextBridgeTest)
#include "text_bridge_test.moc"
