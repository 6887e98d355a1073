// The sharing commands of brindle-cli against the real sharing server.
#include <filesystem>

#include "share_fixture.h"
#include "support/canned_server.h"
#include "support/character_table.h"
#include "support/run_cli.h"

namespace brindle::test {
namespace {

// Runs brindle-cli as a child process against a sharing server started for each test, and checks
// its exit status, its standard error and the files it leaves. Cli hands each run the knowledge
// base folder as an option, and the server address, settings folder and password through the
// environment. Runs share no memory: what one writes under `home` (settings, password key,
// downloaded posts, upload record) or sends to the server is what the next one finds. The order of
// runs inside a test therefore decides the numbers and texts it expects.
class ShareCliTest : public TShareTest {
 protected:
  void SetUp() override {
    TShareTest::SetUp();
    StartServer();
  }

  TCliRun Cli(const std::vector<std::string>& args, const std::string& input = {},
              const std::string& password = "secret") {
    // The folder option goes first and the caller's words follow it, so global options such as
    // --group and the command itself keep the order the test gave them.
    std::vector<std::string> words{"--home", home.Path()};
    words.insert(words.end(), args.begin(), args.end());
    // The settings folder is placed under `home` too, so the password key a run creates belongs to
    // this test alone and can be deleted by it.
    std::vector<std::string> env{"BRINDLE_SHARE_URL=" + server->BaseUrl(),
                                 "XDG_CONFIG_HOME=" + (home / "xdg")};
    // An empty password adds no variable at all, which is how a test gets to the prompt or to the
    // saved password.
    if (!password.empty())
      env.push_back("BRINDLE_PASSWORD=" + password);
    return RunProgram(BRINDLE_CLI_PATH, words, input, env);
  }
};

TEST_F(ShareCliTest, DownloadAndUpload) {
  // This post takes number 1 on the server, so the uploads below get S_000002 and S_000003.
  SeedPost("Shared one", "text of the shared post", Fp("FP1"));
  WriteGroup("Notes", {{"tip_0002", "Two", "The second post."}, {"tip_0001", "One", "The first."}});

  // Without --yes the question is answered No. For a download that is a choice and not a failure:
  // the status is 0, whereas delete-group answered No exits with 1.
  const TCliRun asked = Cli({"share", "download", "--user", "alice"});
  EXPECT_EQ(asked.status, 0);
  EXPECT_NE(asked.err.find("question: Get the latest new posts from server?  -> no"),
            std::string::npos)
      << asked.err;
  EXPECT_FALSE(PathExists(home / "Shared/S_000001.txt"));

  const TCliRun download = Cli({"--yes", "share", "download", "--user", "alice"});
  EXPECT_EQ(download.status, 0) << download.err;
  EXPECT_NE(download.err.find("info: Download Done!"), std::string::npos) << download.err;
  EXPECT_EQ(ReadBytes(home / "Shared/S_000001.txt"), "text of the shared post");

  // bob may send a single post, although a whole-group upload by him is refused (see the "refused
  // upload" case below).
  const TCliRun one =
      Cli({"--group", "1", "share", "upload", "--post", "tip_0002", "--user", "bob"}, {}, "pw");
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.err.find("info: Shared as S_000002"), std::string::npos) << one.err;

  // tip_0002 keeps the S_000002 it got from bob's upload; only tip_0001 gets a new number, 3.
  const TCliRun all = Cli({"--yes", "--group", "1", "share", "upload", "--user", "alice"});
  EXPECT_EQ(all.status, 0) << all.err;
  // The record is in order of group and post name, not of upload: tip_0001 comes first although it
  // was sent last.
  EXPECT_EQ(FileLines(home / "UploadedList.ini"),
            (std::vector<std::string>{"Notes\\tip_0001*Shared as S_000003",
                                      "Notes\\tip_0002*Shared as S_000002"}));
}

// Titles and texts with characters GBK lacks (GB18030's four-byte form) and GBK's own travel
// to the server and back byte for byte.
TEST_F(ShareCliTest, EveryCharacterTravelsUpAndDown) {
  std::vector<std::array<std::string, 3>> posts;
  std::vector<std::string> titles;
  std::vector<std::string> texts;
  const size_t count = std::size(kCharacterTable);
  for (size_t i = 0; i < count; ++i) {
    // A word of its own gives each post its own fingerprint.
    const std::string word(4, static_cast<char>('a' + i));
    // The expected texts are built from the stored bytes, the same form WriteGroup puts on disk,
    // so the comparison at the end needs no conversion.
    const std::string& character = kCharacterTable[i].stored;
    titles.push_back("Title " + character + " " + word);
    // The character stands once before a line end and once right after it. For i = 0 the text is
    // "aaaa X", a line end, then "Xaaaa", X being the character.
    texts.push_back(word + " " + character + "\r\n" + character + word);
    posts.push_back({"tip_" + std::to_string(1001 + i), titles.back(), texts.back()});
  }
  WriteGroup("Notes", posts);
  const TCliRun upload = Cli({"--yes", "--group", "1", "share", "upload", "--user", "alice"});
  ASSERT_EQ(upload.status, 0) << upload.err;
  // One line per recorded post. Stopping here on a lower count keeps a failed upload from showing
  // up later as a missing download.
  ASSERT_EQ(FileLines(home / "UploadedList.ini").size(), count) << upload.err;

  const TCliRun download = Cli({"--yes", "share", "download", "--user", "alice"});
  ASSERT_EQ(download.status, 0) << download.err;
  const std::string index = ReadBytes(home / "Shared/Index.txt");
  for (size_t i = 0; i < count; ++i) {
    // The entry "S_NNNNNN : title" of the post, whichever number the server gave it.
    const size_t title = index.find(" : " + titles[i] + "\r\n");
    ASSERT_NE(title, std::string::npos) << kCharacterTable[i].what;
    // Walks back from the title to the end of the line before it. The first entry has no such line
    // end, so npos stands for a start at 0.
    const size_t line = index.rfind('\n', title);
    // Eight bytes are the length of "S_" and six digits: from "S_000002 : Title" this takes
    // "S_000002", which is also the name of the text file.
    const std::string name = index.substr(line == std::string::npos ? 0 : line + 1, 8);
    EXPECT_EQ(ReadBytes(home / ("Shared/" + name + ".txt")), texts[i]) << kCharacterTable[i].what;
  }
}

TEST_F(ShareCliTest, ForumUserIsSavedAndUsed) {
  // The two input lines answer the prompts in order, user name and then password; the empty last
  // argument keeps the environment from supplying the password.
  const TCliRun set = Cli({"forum-user"}, "alice\nsecret\n", "");
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_NE(set.err.find("prompt: BBS User pass: "), std::string::npos) << set.err;
  const std::string settings = ReadBytes(home / "Setting.ini");
  EXPECT_EQ(settings.find("secret"), std::string::npos);  // never stored in clear

  // No --user, no password variable and no input: success means both were read back from the
  // settings.
  const TCliRun update = Cli({"share", "update-md5"}, {}, "");
  EXPECT_EQ(update.status, 0) << update.err;
  EXPECT_NE(update.err.find("status: MD5 List updated."), std::string::npos) << update.err;
}

TEST_F(ShareCliTest, AnUnreadableSavedPasswordIsKeptUntilANewOneIsEntered) {
  ASSERT_EQ(Cli({"forum-user"}, "alice\nsecret\n", "").status, 0);
  // The exact bytes are kept, so that the later checks notice a rewritten password as well as a
  // lost one.
  const std::string saved = ReadBytes(home / "Setting.ini");
  // The key is lost (another account, the folder copied to another machine).
  std::filesystem::remove(home / "xdg/brindle/password.key");

  // A settings write that enters no new password keeps the stored one.
  const TCliRun cancelled = Cli({"forum-user"}, "alice\n", "");
  // Input ends after the user name, so the password prompt gets no answer. That is no error, and
  // the file must stay the same to the byte.
  EXPECT_EQ(cancelled.status, 0) << cancelled.err;
  EXPECT_EQ(ReadBytes(home / "Setting.ini"), saved);

  // Sharing says why it asks for the password, once.
  const TCliRun asked = Cli({"share", "update-md5"}, {}, "");
  // With no readable password and no input to answer the prompt, the command cannot sign in and
  // fails.
  EXPECT_EQ(asked.status, 1);
  const std::string why = "error: The saved forum password cannot be read on this account";
  const size_t at = asked.err.find(why);
  EXPECT_NE(at, std::string::npos) << asked.err;
  // The search resumes one byte past the first hit, so a second copy of the message would be
  // found. If there was no first hit, npos + 1 wraps to 0 and the check above has already failed.
  EXPECT_EQ(asked.err.find(why, at + 1), std::string::npos) << asked.err;
  // The same text must not come out a second time as a status line.
  EXPECT_EQ(asked.err.find("status: The saved"), std::string::npos) << asked.err;
  EXPECT_EQ(ReadBytes(home / "Setting.ini"), saved);

  // A new password replaces it and is used from then on.
  ASSERT_EQ(Cli({"forum-user"}, "alice\nsecret\n", "").status, 0);
  // The bytes differ although the same name and password were typed as at the start.
  EXPECT_NE(ReadBytes(home / "Setting.ini"), saved);
  const TCliRun update = Cli({"share", "update-md5"}, {}, "");
  EXPECT_EQ(update.status, 0) << update.err;
  EXPECT_EQ(update.err.find("cannot be read"), std::string::npos) << update.err;
}

// A user name and password typed at a sharing command's prompt are kept, as forum-user keeps
// them: the next command needs no prompt.
TEST_F(ShareCliTest, CredentialsTypedAtAPromptAreKept) {
  // The last two commands ask a question before they work, so they need --yes; update-md5 is run
  // without it.
  const std::vector<std::string> commands[] = {{"share", "update-md5"},
                                               {"--yes", "share", "download"},
                                               {"--yes", "--group", "1", "share", "upload"}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command.back());
    // Each command starts with no saved user or password; on the first round a missing file is
    // fine, as remove then just returns false.
    std::filesystem::remove(home / "Setting.ini");
    const TCliRun typed = Cli(command, "alice\nsecret\n", "");
    EXPECT_EQ(typed.status, 0) << typed.err;
    EXPECT_NE(typed.err.find("prompt: BBS User pass: "), std::string::npos) << typed.err;
    // This run gets no input, so it can succeed only with what the run before it saved.
    const TCliRun again = Cli(command, {}, "");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err.find("prompt: "), std::string::npos) << again.err;
    EXPECT_EQ(ReadBytes(home / "Setting.ini").find("secret"), std::string::npos);
  }
}

// Every command that cannot do its work exits with status 1 and an error line that says why,
// whatever stopped it: a missing group, post, file or folder, a parked group, a question
// answered No, the server down, a wrong or missing password, a refused upload.
TEST_F(ShareCliTest, EveryFailureExitsWithOneAndAnErrorLine) {
  WriteGroup("Notes", {{"tip_0002", "Two", "The second post."}, {"tip_0001", "One", "The first."}});
  // Adds a third group after the two the fixture lists, Notes and Shared; the cases with "--group
  // 3" depend on that position.
  WriteBytes(home / "Brindle.ini", ReadBytes(home / "Brindle.ini") +
                                       "[Parked]\r\nFolder=Parked\r\nPacked=On\r\n"
                                       "PackedFile=Parked\r\n");
  TTempDir empty;
  TTempDir source;
  // The index lists a post, but no text file is put beside it, so an import finds nothing it can
  // take.
  WriteBytes(source / "index.txt", "7 : Seven\r\n");
  // The canned server is destroyed when the lambda returns. What remains is an address that was
  // really in use a moment ago and where nothing listens now.
  const std::string closedServer = [] {
    TCannedServer gone([](const std::string&) { return std::string(); });
    return gone.Url("");
  }();
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string password;  // BRINDLE_PASSWORD, none when empty
    std::string url;       // BRINDLE_SHARE_URL, the test server's when empty
    std::string error;     // what the error line holds
  } cases[] = {
      {"no such group",
       {"--group", "9", "topics"},
       "",
       "",
       "error: No group 9 in the knowledge base"},
      {"no such post", {"read", "tip_0404"}, "", "", "error: File does not exist!"},
      {"no such file",
       {"new-post", "--title", "T", "/nonexistent/p.txt"},
       "",
       "",
       "error: Cannot read /nonexistent/p.txt: No such file or directory"},
      {"a folder for a file", {"new-post", "--title", "T", empty.Path()}, "", "", "it is a folder"},
      {"no import folder", {"import", "/nonexistent/src"}, "", "", "does not exist: nothing was"},
      {"no index.txt", {"import", empty.Path()}, "", "", "holds no index.txt: nothing was"},
      {"every listed post missing",
       {"import", source.Path()},
       "",
       "",
       "error: 1 of the listed posts could not be imported, and none was"},
      {"parked group: new post",
       {"--group", "3", "new-post", "--title", "T", "-"},
       "",
       "",
       "error: Shared/Parked group cannot be modified."},
      {"parked group: import",
       {"--group", "3", "import", source.Path()},
       "",
       "",
       "error: Can not import post to parked group!"},
      {"too few posts to park",
       {"--yes", "park"},
       "",
       "",
       "error: Less than 100 posts in this group, needn't park."},
      {"question answered No", {"delete-group"}, "", "", "error: Answered No (--yes answers Yes)"},
      {"no knowledge base folder",
       {"--home", "/nonexistent/kb", "groups"},
       "",
       "",
       "error: The knowledge base folder /nonexistent/kb/ does not exist."},
      {"no groups file", {"--home", empty.Path(), "topics"}, "", "", "holds no groups file"},
      {"server down",
       {"--yes", "share", "download", "--user", "alice"},
       "secret",
       closedServer,
       "error: "},
      {"wrong password",
       {"share", "update-md5", "--user", "alice"},
       "wrong",
       "",
       "error: Wrong user name or password."},
      {"no password",
       {"--yes", "share", "download", "--user", "alice"},
       "",
       "",
       "error: No forum password for alice: set BRINDLE_PASSWORD"},
      {"refused upload",
       {"--yes", "share", "upload", "--user", "bob"},
       "pw",
       "",
       "error: User (bob) has no right to do batch upload!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Built here and not through Cli because a case may replace the server address. A case's own
    // --home comes after the fixture's, and the later one counts: the expected errors name the
    // case's folder.
    std::vector<std::string> words{"--home", home.Path()};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<std::string> env{"BRINDLE_SHARE_URL=" + (c.url.empty() ? server->BaseUrl() : c.url),
                                 "XDG_CONFIG_HOME=" + (home / "xdg")};
    if (!c.password.empty())
      env.push_back("BRINDLE_PASSWORD=" + c.password);
    const TCliRun run = RunProgram(BRINDLE_CLI_PATH, words, {}, env);
    EXPECT_EQ(run.status, 1) << run.err;
    // Only a part of the output is compared. For "server down" that part is just "error: ", so the
    // wording of the connection error is left open.
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  // Checked once after all the cases: the refused new posts, imports and group deletion must have
  // left the Notes list as it was written.
  EXPECT_EQ(ReadBytes(home / "Notes/Index.txt"), "tip_0002 : Two\r\ntip_0001 : One\r\n");
}

TEST_F(ShareCliTest, RefusalsAndUsageErrors) {
  const TCliRun wrong = Cli({"share", "update-md5", "--user", "alice"}, {}, "wrong");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("error: Wrong user name or password."), std::string::npos) << wrong.err;

  const TCliRun missing = Cli({"--group", "1", "share", "upload", "--post", "tip_0404"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("error: No post named tip_0404 in group Notes"), std::string::npos)
      << missing.err;
  // Status 2 marks a command line that is not understood, here an unknown option and a surplus
  // word; status 1 marks a command that was understood but failed. The password is no option: it
  // comes from the environment, the settings or the prompt.
  EXPECT_EQ(Cli({"share", "update-md5", "--password", "x"}).status, 2);
  EXPECT_EQ(Cli({"forum-user", "extra"}).status, 2);
}

}  // namespace
}  // namespace brindle::test
