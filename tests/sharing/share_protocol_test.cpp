/*
 * Checks the client's side of the sharing protocol as plain text, without a server. Request
 * builders are compared with exact strings, and reply parsers are fed complete, damaged and
 * foreign replies. A list or data reply first goes through UnwrapReply, whose payload SplitLines,
 * ParseFingerprintLine or ParseNewPost can then take apart, while upload, rights and error replies
 * are read directly by their tags. Most tests walk a table of cases and print the failing input.
 */
#include "sharing/share_protocol.h"

#include <gtest/gtest.h>

#include "support/scripted_frontend.h"

namespace brindle {
namespace {

using test::TScriptedFrontEnd;

// The three bytes that close a complete list or data reply; without them the reply counts as cut
// short.
const std::string kEnd = "\x01\x02\x03";

// Values go into the query as they are: the user "a b&c" keeps its blank and its "&", which a
// reader of the query would take for a separator. The index and new-post queries also carry `ver`,
// the other two do not.
TEST(ShareRequests, QueriesAreConcatenatedUnencoded) {
  const struct {
    std::string query;
    std::string expected;
  } cases[] = {
      {FingerprintListQuery("0", 0, "a b&c", "d41d"),
       "?&action=getmd5list&bbsid=0&count=0&user=a b&c&pass=d41d"},
      {IndexQuery("412", 3, "bob", "ff"),
       "?&action=getindex&bbsid=412&count=3&user=bob&pass=ff&ver=2.33"},
      {NewPostQuery("17", "bob", "ff"), "?&action=getnewpost&bbsid=17&user=bob&pass=ff&ver=2.33"},
      {RightsQuery("bob", "ff"), "?&action=checkrights&user=bob&pass=ff"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.query, c.expected);
}

// Encoding works byte by byte with lower-case hex: a blank becomes "+", a literal "+" becomes
// "%2b", and CR LF becomes "%0d%0a". The single byte E9 becomes "%e9", with no conversion to
// UTF-8.
TEST(ShareRequests, UploadBodyEncodesEveryValueInOrder) {
  EXPECT_EQ(UploadBody("a b&c", "ff", true, "tip_0012", "FP+1", "T\xe9", "line 1\r\nline 2"),
            "&action=postnew&user=a+b%26c&pass=ff&batch=yes&fileid=tip_0012&newmd5=FP%2b1"
            "&newtitle=T%e9&newtext=line+1%0d%0aline+2");
  EXPECT_NE(UploadBody("u", "p", false, "n", "f", "t", "x").find("&batch=no&"), std::string::npos);
}

TEST(ShareRequests, PasswordDigestIsLowerCaseMd5) {
  EXPECT_EQ(PasswordDigest(""), "d47674ac2c7e54972b55dccb0338e717");
  EXPECT_EQ(PasswordDigest("secret"), "5eb65d433a752f20d1da4eb86c784c8a");
}

// The trailer alone does not make a reply good: "<html>" with all three end bytes is still
// Unexpected, and the tag must match in case. With the right tag, a partial trailer such as one or
// two bytes means DataLost, and the payload stays empty instead of handing over the lines that did
// arrive. A tag followed directly by the trailer is a valid empty list.
TEST(UnwrapReply, ClassifiesListAndDataReplies) {
  const struct {
    std::string reply;
    TReplyOutcome outcome;
    std::string payload;
  } cases[] = {
      {"", TReplyOutcome::NoConnection, ""},
      {"ERR=locked" + kEnd, TReplyOutcome::ServerError, ""},
      {"md5list=" + kEnd, TReplyOutcome::Unexpected, ""},
      {"<html>" + kEnd, TReplyOutcome::Unexpected, ""},
      {"MD5LIST=", TReplyOutcome::DataLost, ""},
      {"MD5LIST=\x03", TReplyOutcome::DataLost, ""},
      {"MD5LIST=ab 1\r\n\x01\x02", TReplyOutcome::DataLost, ""},
      {"MD5LIST=" + kEnd, TReplyOutcome::Payload, ""},
      {"MD5LIST=ab 1\r\ncd 2\r\n" + kEnd, TReplyOutcome::Payload, "ab 1\r\ncd 2\r\n"},
  };
  for (const auto& c : cases) {
    const TUnwrappedReply unwrapped = UnwrapReply(c.reply, "MD5LIST=");
    EXPECT_EQ(unwrapped.outcome, c.outcome) << c.reply;
    EXPECT_EQ(unwrapped.payload, c.payload) << c.reply;
  }
}

// A lone CR ends a line, so "13\r14" gives two entries, while lines that are blank after trimming
// vanish. "12\n13" stays one entry, which IsPostId then rejects as an id.
TEST(SplitLines, KeepsTrimmedNonEmptyLines) {
  EXPECT_EQ(SplitLines(" 12 \r\n\r\n13\r14\r\n  \r\n"),
            (std::vector<std::string>{"12", "13", "14"}));
  // A lone LF does not end a line.
  const TUnwrappedReply index = UnwrapReply("INDEXLIST=12\n13" + kEnd, "INDEXLIST=");
  EXPECT_EQ(SplitLines(index.payload), std::vector<std::string>{"12\n13"});
  EXPECT_TRUE(SplitLines("").empty());
}

// The first line is the id, the second the title, and everything after it the text. Blanks and
// line ends are trimmed from the outside of each part, but the CR LF inside the text stays. A
// reply with an id alone leaves title and text empty, which is how a post absent from the pool
// looks.
TEST(ParseNewPost, TakesIdTitleAndText) {
  const TSharedPost post = ParseNewPost(" 12 \r\n Title \r\n  line 1\r\nline 2\n ");
  EXPECT_EQ(post.id, "12");
  EXPECT_EQ(post.title, "Title");
  EXPECT_EQ(post.text, "line 1\r\nline 2");
  const TSharedPost missing = ParseNewPost("12\r\n\r\n");
  EXPECT_EQ(missing.id, "12");
  EXPECT_EQ(missing.title, "");
  EXPECT_EQ(missing.text, "");
}

// Everything after the first space must be a number, or the id is 0: "ABCDEF  7 x" leaves " 7 x"
// and gives 0. Without a space the whole line serves as both fields, so "15" yields fingerprint
// "15" and id 15.
TEST(ParseFingerprintLine, SplitsAtTheFirstSpace) {
  const struct {
    std::string line;
    std::string fingerprint;
    int64_t id;
  } cases[] = {
      {"ABCDEF 42", "ABCDEF", 42},
      {"ABCDEF  7 x", "ABCDEF", 0},
      {"ABCDEF", "ABCDEF", 0},  // no space: the whole line is read as the id
      {"15", "15", 15},
  };
  for (const auto& c : cases) {
    const TFingerprintLine line = ParseFingerprintLine(c.line);
    EXPECT_EQ(line.fingerprint, c.fingerprint) << c.line;
    EXPECT_EQ(line.id, c.id) << c.line;
  }
}

// The value is trimmed, then compared whole and in exact case, so "BAT=YESS" grants nothing.
TEST(RightsGranted, OnlyBatYes) {
  EXPECT_TRUE(RightsGranted("BAT=YES"));
  EXPECT_TRUE(RightsGranted("BAT= YES \r\n"));
  for (const char* reply : {"BAT=yes", "BAT=NO", "bat=YES", "ERR=YES", "", "BAT=YESS"}) {
    EXPECT_FALSE(RightsGranted(reply)) << reply;
  }
}

// A known tag is cut from the text. An unknown reply is kept whole, so "ok=1" remains available to
// show as it came.
TEST(ReadUploadReply, TagsAreCaseSensitive) {
  const struct {
    std::string reply;
    TUploadVerdict verdict;
    std::string text;
  } cases[] = {
      {"OK=Shared as S_000001", TUploadVerdict::Accepted, "Shared as S_000001"},
      {"MSG=Duplicate", TUploadVerdict::Declined, "Duplicate"},
      {"ERR=Locked", TUploadVerdict::Refused, "Locked"},
      {"ok=1", TUploadVerdict::Failed, "ok=1"},
      {"", TUploadVerdict::Failed, ""},
  };
  for (const auto& c : cases) {
    const TUploadReply reply = ReadUploadReply(c.reply);
    EXPECT_EQ(reply.verdict, c.verdict) << c.reply;
    EXPECT_EQ(reply.text, c.text) << c.reply;
  }
}

// The message loses its "ERR=" tag and is shown even when the address is rejected. The scheme is
// matched without regard to case, and blanks around the address are trimmed. Another scheme, a
// missing host, a blank inside the address or a further line after it means nothing is opened.
TEST(ShowServerError, ShowsTheFirstLineAndOpensOnlyWebAddresses) {
  const struct {
    std::string reply;
    std::string opened;  // empty: nothing opened
  } cases[] = {
      {"ERR=Your account is locked\r\nURL=HTTP://example.org/help", "HTTP://example.org/help"},
      {"ERR=Your account is locked\r\n URL=https://example.org/a?b=c \r\n",
       "https://example.org/a?b=c"},
      {"ERR=Your account is locked\r\nURL=ftp://example.org/", ""},
      {"ERR=Your account is locked\r\nURL=httpfoo", ""},
      {"ERR=Your account is locked\r\nURL=http://", ""},
      {"ERR=Your account is locked\r\nURL=http://a.org/x\r\nmore", ""},
      {"ERR=Your account is locked\r\nURL=http://a b/", ""},
      {"ERR=Your account is locked", ""},
  };
  for (const auto& c : cases) {
    TScriptedFrontEnd frontEnd;
    ShowServerError(frontEnd, c.reply);
    EXPECT_EQ(frontEnd.messages, std::vector<std::string>{"Your account is locked"}) << c.reply;
    EXPECT_EQ(frontEnd.opened,
              c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened})
        << c.reply;
  }
}

// Looks at characters, not at size: leading zeros pass, and so does 12345678901, which would not
// fit in 32 bits. Signs, blanks and an empty string fail.
TEST(IsPostId, OnlyPlainDecimalDigits) {
  for (const char* id : {"0", "12", "000123", "12345678901"})
    EXPECT_TRUE(IsPostId(id)) << id;
  for (const char* id : {"", "-1", "+1", "1 2", "12\n13", "../x", "1a", " 1"}) {
    EXPECT_FALSE(IsPostId(id)) << id;
  }
}

}  // namespace
}  // namespace brindle
