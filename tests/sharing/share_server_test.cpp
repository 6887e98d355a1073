// The reference sharing server, spoken to over HTTP by the client's own calls.
#include "raw_http.h"
#include "server/account_gate.h"
#include "server/form_fields.h"
#include "server/share_store.h"
#include "share_engines.h"
#include "share_fixture.h"
#include "sharing/share_protocol.h"

namespace brindle::test {
namespace {

// Closes the list and post replies (INDEXLIST, MD5LIST, DATA); the one-line BAT, OK, MSG and ERR
// replies are expected without it.
const std::string kEnd = "\x01\x02\x03";
const std::string kAlice = "&user=alice&pass=" + PasswordDigest("secret");

// Runs against both storage engines.
class ShareServerTest : public TShareTest, public testing::WithParamInterface<TEngine> {
 protected:
  // The base set-up comes first because the database is made under `home`. The server starts last,
  // so that it opens the database of the engine under test.
  void SetUp() override {
    TShareTest::SetUp();
    db = NewDatabase(GetParam(), home);
    StartServer();
  }
  // The query is appended as it stands, so a case brings its own "?" and any escapes; an empty one
  // asks for the bare script. Messages to the user land in a front end that is thrown away.
  std::string Get(const std::string& query) {
    TScriptedFrontEnd quiet;
    return HttpGet(quiet, SharingScriptUrl("") + query);
  }
  std::string Post(const std::string& body) {
    TScriptedFrontEnd quiet;
    return HttpPost(quiet, SharingScriptUrl(""), body, 0);
  }
};

TEST_P(ShareServerTest, BadRequestsGetErrReplies) {
  // A missing bbsid, a negative one and one of twenty digits, too large even for an unsigned
  // 64-bit number, are refused like plain letters. getnewpost has its own wording for the same
  // fault. The quoted user name must simply fail to match an account, with the same reply as an
  // unknown user or a wrong password.
  const struct {
    std::string query;
    std::string reply;
  } cases[] = {
      {"?&action=getindex&bbsid=abc&count=0" + kAlice, "ERR=Bad bbsid."},
      {"?&action=getindex&bbsid=-1&count=0" + kAlice, "ERR=Bad bbsid."},
      {"?&action=getindex&bbsid=99999999999999999999&count=0" + kAlice, "ERR=Bad bbsid."},
      {"?&action=getmd5list&count=0" + kAlice, "ERR=Bad bbsid."},
      {"?&action=getnewpost&bbsid=1;DROP%20TABLE%20posts" + kAlice, "ERR=Bad post id."},
      {"?&action=dropall" + kAlice, "ERR=Unknown action."},
      {"", "ERR=Unknown action."},
      {"?&action=getindex&bbsid=0&user=alice&pass=x", "ERR=Wrong user name or password."},
      {"?&action=getindex&bbsid=0&user=alice'%20OR%20'1'='1&pass=x",
       "ERR=Wrong user name or password."},
      {"?&action=checkrights&user=&pass=", "ERR=Wrong user name or password."},
      {"?&action=checkrights&user=carol&pass=" + PasswordDigest("x"),
       "ERR=Wrong user name or password."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Get(c.query), c.reply) << c.query;
  // Control bytes, a broken escape, empty pairs and a pair without a name: no action field comes
  // out of this, so the reply is the one for an empty body.
  EXPECT_EQ(Post("\x01\xff garbage %zz &&=="), "ERR=Unknown action.");
  EXPECT_EQ(Post(""), "ERR=Unknown action.");
  // Still serving, and nothing was dropped.
  EXPECT_EQ(Get("?&action=getindex&bbsid=0&count=0" + kAlice), "INDEXLIST=" + kEnd);
}

// The steps share the fingerprint F1 and depend on their order. The two refused uploads must leave
// neither an id nor a fingerprint behind, or the third could not become S_000001. The last differs
// in user, name, title and text, so the fingerprint alone makes it a duplicate.
TEST_P(ShareServerTest, RightsAndUploadReplies) {
  EXPECT_EQ(Get("?&action=checkrights" + kAlice), "BAT=YES");
  EXPECT_EQ(Get("?&action=checkrights&user=bob&pass=" + PasswordDigest("pw")), "BAT=NO");
  const std::string bob = PasswordDigest("pw");
  EXPECT_EQ(Post(UploadBody("bob", bob, true, "tip_0001", Fp("F1"), "T", "X")),
            "ERR=User (bob) has no right to do batch upload.");
  EXPECT_EQ(Post(UploadBody("bob", bob, false, "tip_0001", Fp("F1"), "T", " ")),
            "MSG=Empty title or text, not shared.");
  EXPECT_EQ(Post(UploadBody("bob", bob, false, "tip_0001", Fp("F1"), "T", "X")),
            "OK=Shared as S_000001");
  EXPECT_EQ(
      Post(UploadBody("alice", PasswordDigest("secret"), true, "tip_0009", Fp("F1"), "U", "Y")),
      "MSG=Duplicate post, shared before as S_000001.");
}

TEST_P(ShareServerTest, UploadsAcceptOnlyClientFingerprintsAndOneLineTitles) {
  const std::string alice = PasswordDigest("secret");
  const std::string badFingerprint = "ERR=Bad fingerprint: not the form the client makes.";
  const std::string badTitle = "ERR=The title holds control characters.";
  // Rows B, E and F drop one character and add another, so their length is right and only the
  // character is wrong; C is one too long and D one too short. "+" and "=" are refused while "-"
  // and "_" pass, as the last row shows.
  const struct {
    std::string fingerprint;
    std::string title;
    std::string reply;
  } cases[] = {
      {Fp("A") + "\r\nINJ 2000000000", "T", badFingerprint},
      {Fp("B").substr(1) + "\n", "T", badFingerprint},
      {Fp("C") + "0", "T", badFingerprint},
      {Fp("D").substr(1), "T", badFingerprint},
      {Fp("E").substr(1) + "+", "T", badFingerprint},
      {Fp("F").substr(1) + "=", "T", badFingerprint},
      {Fp("G"), "cut\x1a here", badTitle},
      {Fp("H"), "two\nlines", badTitle},
      {Fp("I"), "esc\x1b[2J", badTitle},
      {Fp("J"), "tab\there", badTitle},
      {Fp("K"), "  blanks and line ends around are trimmed\r\n", "OK=Shared as S_000001"},
      {"Zz-_" + Fp("L").substr(4), "\xd6\xd0 GBK", "OK=Shared as S_000002"},
  };
  // The text carries the fingerprint, so no two rows send the same text. The accepted rows get ids
  // 1 and 2 although ten refusals came before them: a refused upload uses up no id.
  for (const auto& c : cases) {
    EXPECT_EQ(Post(UploadBody("alice", alice, false, "tip_0001", c.fingerprint, c.title,
                              "text " + c.fingerprint)),
              c.reply)
        << testing::PrintToString(c.fingerprint) << " " << testing::PrintToString(c.title);
  }
  EXPECT_EQ(Get("?&action=getmd5list&bbsid=0&count=0" + kAlice),
            "MD5LIST=" + Fp("K") + " 1\r\nZz-_" + Fp("L").substr(4) + " 2\r\n" + kEnd);
  // The stored title has lost its outer blanks and its line end, so the title still fills exactly
  // one line of the reply and the text starts on the next.
  EXPECT_EQ(Get("?&action=getnewpost&bbsid=1" + kAlice),
            "DATA=1\r\nblanks and line ends around are trimmed\r\ntext " + Fp("K") + kEnd);
}

TEST_P(ShareServerTest, PostsKeepTheirBytesAndSurviveARestart) {
  // Holds what a form body or a text column could damage: line ends, bytes that are not valid
  // UTF-8, the separators "&", "%" and "+", and a length well past one small buffer.
  const std::string text =
      "line 1\r\nline 2 \xd6\xd0\xce\xc4 & 100% + more" + std::string(20000, 'x');
  ASSERT_EQ(SeedPost("Title \xd6\xd0", text, Fp("FP1")), "OK=Shared as S_000001");
  // The old process is ended before the new one is made. A plain assignment would start the second
  // while the first still ran, and that would not be a restart.
  server.reset();
  server = std::make_unique<TServerProcess>(db);
  // The client finds the server through this variable, so it must follow the new process;
  // otherwise the calls below would go to the old address.
  setenv("BRINDLE_SHARE_URL", server->BaseUrl().c_str(), 1);

  EXPECT_EQ(Get("?&action=getnewpost&bbsid=1" + kAlice),
            "DATA=1\r\nTitle \xd6\xd0\r\n" + text + kEnd);
  EXPECT_EQ(Get("?&action=getmd5list&bbsid=0&count=0" + kAlice),
            "MD5LIST=" + Fp("FP1") + " 1\r\n" + kEnd);
  // bbsid is the last id the caller has, and the reply starts after it: with post 1 known, nothing
  // is left to list.
  EXPECT_EQ(Get("?&action=getmd5list&bbsid=1&count=1" + kAlice), "MD5LIST=" + kEnd);
  // An id the pool does not hold comes back without title and text.
  EXPECT_EQ(Get("?&action=getnewpost&bbsid=5" + kAlice), "DATA=5\r\n\r\n" + kEnd);
}

// Each process answers the list from its own copy: an upload through another process is in
// the next reply, and so is one through this process.
TEST_P(ShareServerTest, TheFingerprintListShowsEveryProcesssUploadsAtOnce) {
  TServerProcess other(db);
  const std::string list = "?&action=getmd5list&bbsid=0&count=0" + kAlice;
  // Goes straight to the second process by its port, since Get and Post follow the URL of the
  // fixture's own server.
  const auto viaOther = [&](const std::string& tag) {
    return Exchange(other.Port(), "POST", "/brindle/servshare.php",
                    UploadBody("alice", PasswordDigest("secret"), false, "tip_0001", Fp(tag), "T",
                               "text " + tag));
  };
  // Asking for the empty list first matters: the server has now answered once before the other
  // process writes, so a copy that was never refreshed would show up in the next check.
  EXPECT_EQ(Get(list), "MD5LIST=" + kEnd);
  ASSERT_EQ(viaOther("A1"), "OK=Shared as S_000001");
  EXPECT_EQ(Get(list), "MD5LIST=" + Fp("A1") + " 1\r\n" + kEnd);
  ASSERT_EQ(SeedPost("T", "text B2", Fp("B2")), "OK=Shared as S_000002");
  ASSERT_EQ(viaOther("C3"), "OK=Shared as S_000003");
  // Ids 1 and 3 came through the other process and 2 through this one; the list must hold them
  // once each and in id order.
  EXPECT_EQ(Get(list),
            "MD5LIST=" + Fp("A1") + " 1\r\n" + Fp("B2") + " 2\r\n" + Fp("C3") + " 3\r\n" + kEnd);
  EXPECT_EQ(Get("?&action=getmd5list&bbsid=2&count=2" + kAlice),
            "MD5LIST=" + Fp("C3") + " 3\r\n" + kEnd);
  // A duplicate takes no id and changes nothing.
  EXPECT_EQ(viaOther("A1"), "MSG=Duplicate post, shared before as S_000001.");
  EXPECT_EQ(Get("?&action=getmd5list&bbsid=3&count=3" + kAlice), "MD5LIST=" + kEnd);
}

TEST_P(ShareServerTest, AddingAUserAgainReplacesThePassword) {
  ASSERT_EQ(RunServerTool({"user", "add", "alice", "new one", "--db", db}), 0);
  // The tool ran without --batch, so the old password fails and the right to batch uploads is gone
  // too: alice had BAT=YES and now gets BAT=NO.
  EXPECT_EQ(Get("?&action=checkrights" + kAlice), "ERR=Wrong user name or password.");
  // The user name in a query travels unencoded; the blank reaches the server escaped.
  EXPECT_EQ(Get("?&action=checkrights&user=alice&pass=" + PasswordDigest("new one")), "BAT=NO");
  // A missing password and a malformed listen address both end with exit code 2, the code for a
  // bad command line.
  EXPECT_EQ(RunServerTool({"user", "add", "alice", "--db", db}), 2);
  EXPECT_EQ(RunServerTool({"--listen", "nonsense", "--db", db}), 2);
}

// `user add` refuses names that a query or a form body cannot carry as they are.
TEST_P(ShareServerTest, UserAddRefusesNamesTheRequestsCannotCarry) {
  // These hold a separator, a character that decoding would change, a control character, or
  // nothing but a blank.
  for (const std::string name :
       {"a b", "a&b", "a#b", "100%", "a+b", "a=b", "a\tb", "a\x1b[2J", "a\x7f", "a\r\nINJ", " "}) {
    EXPECT_EQ(RunServerTool({"user", "add", name, "pw", "--db", db}), 2) << name;
  }
  for (const std::string name : {"carol.d-e_f", "\xd5\xc5\xc8\xfd", "x@y!(1)"}) {
    EXPECT_EQ(RunServerTool({"user", "add", name, "pw", "--db", db}), 0) << name;
    // The name goes into the query unescaped, so a login proves that an accepted name really
    // travels as it is, GBK bytes included.
    EXPECT_EQ(Get("?&action=checkrights&user=" + name + "&pass=" + PasswordDigest("pw")), "BAT=NO")
        << name;
  }
}

// Query values arrive as the client sends them: a "+" stays a "+" (an account made by an
// older server may hold one), while a form body decodes "+" as a blank.
TEST_P(ShareServerTest, QueryValuesKeepPlusSigns) {
  {
    // Written through the store because `user add` refuses both names. The block lets go of the
    // store before the server is asked.
    const auto store = server::OpenShareStore(db, 1);
    store->PutAccount(server::NewAccount("a+b", PasswordDigest("plus"), false));
    store->PutAccount(server::NewAccount("a b", PasswordDigest("blank"), true));
  }
  EXPECT_EQ(Get("?&action=checkrights&user=a+b&pass=" + PasswordDigest("plus")), "BAT=NO");
  // The two accounts differ in password and batch right, so a mix-up cannot hide: were "+" read as
  // a blank here, this login would succeed with BAT=YES.
  EXPECT_EQ(Get("?&action=checkrights&user=a+b&pass=" + PasswordDigest("blank")),
            "ERR=Wrong user name or password.");
  // A bare "+" in the body would name the account "a b", whose password is another; the upload
  // succeeds because the body carries the sign escaped.
  EXPECT_EQ(Post(UploadBody("a+b", PasswordDigest("plus"), false, "tip_0001", Fp("F1"), "T", "X")),
            "OK=Shared as S_000001");
  EXPECT_EQ(Get("?&action=getnewpost&bbsid=1&user=a+b&pass=" + PasswordDigest("plus")),
            "DATA=1\r\nT\r\nX" + kEnd);
}

TEST(ServerFields, DecodingByKind) {
  using server::TFieldCoding;
  // %41%4a gives "AJ" under both codings; only "+" is treated differently. Of two fields with one
  // name the first wins, so x is "++" and not "second". An empty pair is skipped, a name without
  // "=" gets an empty value, and incomplete or non-hex escapes stay as written.
  const struct {
    std::string text;
    TFieldCoding coding;
    server::TFields fields;
  } cases[] = {
      {"?&user=a+b&pass=%41%4a", TFieldCoding::Query, {{"user", "a+b"}, {"pass", "AJ"}}},
      {"&user=a+b&pass=%41%4a", TFieldCoding::Form, {{"user", "a b"}, {"pass", "AJ"}}},
      {"&x=%2B%2b&x=second&&y", TFieldCoding::Form, {{"x", "++"}, {"y", ""}}},
      {"?k=100%&j=%zz%4", TFieldCoding::Query, {{"k", "100%"}, {"j", "%zz%4"}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(server::ParseFields(c.text, c.coding), c.fields) << c.text;
}

// Runs every TEST_P above once per engine, so the Postgres half needs a Postgres that NewDatabase
// can use. ServerFields is a plain TEST and runs once.
INSTANTIATE_TEST_SUITE_P(Engines, ShareServerTest,
                         testing::Values(TEngine::Sqlite, TEngine::Postgres), EngineName);

}  // namespace
}  // namespace brindle::test
