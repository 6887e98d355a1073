// An installation into a temporary prefix: the files it holds, their validation, the
// installed brindle-cli's knowledge base folder (also for an installation into ~/.local) and
// the shipped keyword dictionary.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace brindle {
namespace {

using test::ReadBytes;
using test::RunProgram;
using test::TCliRun;
using test::TTempDir;
using test::WriteBytes;

// A program on the PATH, "" when there is none.
std::string FindTool(const std::string& name) {
  // The first match wins, so /usr/bin comes before the others. Only these three folders are tried,
  // whatever the environment's PATH holds, and the callers skip their test on an empty result.
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    const std::string path = dir + name;
    if (::access(path.c_str(), X_OK) == 0)
      return path;
  }
  return {};
}

// The installation is made once for a whole test suite and held in a static member, because
// installing for each test would be slow. Its tests therefore share the files and must leave them
// as they found them.
class Installation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The folder is made before the install runs, so TearDownTestSuite has a prefix to dereference
    // even when the assertion below fails.
    prefix_ = std::make_unique<TTempDir>();
    const TCliRun run = RunProgram(BRINDLE_CMAKE_COMMAND,
                                   {"--install", BRINDLE_BUILD_DIR, "--prefix", prefix_->Path()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
  }
  // Entries can only be removed from a folder that is writable, so bin gets its write permission
  // back before the temporary folder goes. InstalledCli inherits this function and takes that
  // permission away during its tests.
  static void TearDownTestSuite() {
    ::chmod((*prefix_ / "bin").c_str(), 0755);
    prefix_.reset();
  }
  static std::string Installed(const std::string& path) { return *prefix_ / path; }

  static std::unique_ptr<TTempDir> prefix_;
};

std::unique_ptr<TTempDir> Installation::prefix_;

TEST_F(Installation, HoldsEveryFile) {
  std::vector<std::string> files = {
      "bin/brindle-cli",
      "bin/brindle-share-server",
      "lib/brindle/modules/libbrindle-colouring.so",
      "share/applications/org.brindle.brindle.desktop",
      "share/metainfo/org.brindle.brindle.metainfo.xml",
      "share/icons/hicolor/scalable/apps/brindle.svg",
      "share/man/man1/brindle-cli.1.gz",
      "share/man/man1/brindle-share-server.1.gz",
      "share/bash-completion/completions/brindle-cli",
      "share/brindle/MD5Data.dat",
      "share/brindle/lang/English.lng",
      "share/brindle/lang/Chinese.lng",
      "share/doc/brindle/README.md",
      "share/doc/brindle/USER-GUIDE.md",
      "share/doc/brindle/USER-GUIDE.zh.md",
      "share/doc/brindle/screenshots/zh/main-window.png",
      "share/doc/brindle/screenshots/main-window.png",
      "share/doc/brindle/SHARING-SERVER.md",
      "share/doc/brindle/DICTIONARY.md",
      "share/doc/brindle/LICENSE.jieba",
      "share/doc/brindle/copyright",
      "share/doc/brindle/changelog.gz",
      "share/doc/brindle/examples/brindle-share-server.service",
  };
  // A plain if rather than #if: the macro has to expand to a value, and both branches are compiled
  // in either configuration.
  if (BRINDLE_WITH_GUI) {
    files.push_back("bin/brindle");
    files.push_back("share/man/man1/brindle.1.gz");
  }
  for (const char* size : {"16x16", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"})
    files.push_back(std::string("share/icons/hicolor/") + size + "/apps/brindle.png");
  for (const char* button :
       {"quit", "group", "all", "edit", "view", "add", "paste", "stop", "save", "find"})
    files.push_back(std::string("share/brindle/skin/") + button + ".bmp");
  // Every picture the installed guide shows.
  const std::string guide = ReadBytes(Installed("share/doc/brindle/USER-GUIDE.md"));
  // Each hit is the middle of a Markdown picture link. For "![Main](screenshots/main-window.png)",
  // adding 2 skips "](" and the text up to ")" gives
  // share/doc/brindle/screenshots/main-window.png. A picture shown twice is merely checked twice.
  for (size_t at = guide.find("](screenshots/"); at != std::string::npos;
       at = guide.find("](screenshots/", at + 1)) {
    const size_t start = at + 2;
    files.push_back("share/doc/brindle/" + guide.substr(start, guide.find(')', start) - start));
  }
  for (const std::string& file : files) {
    // Zeroed for each file, so a failed stat leaves the size at 0 and the second check fails too
    // instead of reading an indeterminate value. EXPECT lets the loop go on, so one run names
    // every missing file.
    struct stat info {};
    EXPECT_EQ(::stat(Installed(file).c_str(), &info), 0) << file;
    EXPECT_GT(info.st_size, 0) << file;
  }
  // A PNG file starts with the byte 0x89 and then the letters PNG, hence the offset of 1.
  EXPECT_EQ(ReadBytes(Installed("share/icons/hicolor/48x48/apps/brindle.png")).substr(1, 3), "PNG");
  // 1F 8B are the two bytes that open every gzip file, so a page that was merely renamed to .gz
  // fails here.
  for (const char* packed : {"share/man/man1/brindle-cli.1.gz", "share/doc/brindle/changelog.gz"})
    EXPECT_EQ(ReadBytes(Installed(packed)).substr(0, 2), "\x1F\x8B") << packed;
}

TEST_F(Installation, DesktopEntryValidates) {
  const std::string validate = FindTool("desktop-file-validate");
  if (validate.empty())
    GTEST_SKIP() << "desktop-file-validate is not installed";
  const TCliRun run =
      RunProgram(validate, {Installed("share/applications/org.brindle.brindle.desktop")});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // The output is searched as well as the exit status, so a reported error fails the test even if
  // the tool exits with 0.
  EXPECT_EQ(run.out.find("error"), std::string::npos) << run.out;
  // The menu shows the program in Chinese too.
  const std::string entry = ReadBytes(Installed("share/applications/org.brindle.brindle.desktop"));
  // The leading line break ties each key to the start of a line, so the same text inside another
  // value does not count.
  for (const char* key : {"\nName[zh_CN]=", "\nComment[zh_CN]="})
    EXPECT_NE(entry.find(key), std::string::npos) << key;
}

TEST_F(Installation, MetainfoValidates) {
  const std::string appstream = FindTool("appstreamcli");
  if (appstream.empty())
    GTEST_SKIP() << "appstreamcli is not installed";
  // The --no-net option keeps the result independent of network access and of the servers behind
  // the file's links.
  const TCliRun run =
      RunProgram(appstream, {"validate", "--pedantic", "--no-net",
                             Installed("share/metainfo/org.brindle.brindle.metainfo.xml")});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // Not even a pedantic remark.
  EXPECT_NE(run.out.find("Validation was successful.\n"), std::string::npos) << run.out;
}

// The two programs print their version in different forms, and each output is compared whole. A
// new version number has to be entered in both expectations.
TEST_F(Installation, ProgramsTellTheirVersion) {
  TCliRun run = RunProgram(Installed("bin/brindle-cli"), {"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Brindle v2.33\n");
  run = RunProgram(Installed("bin/brindle-share-server"), {"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "brindle-share-server 2.33\n");
}

// The installed brindle-cli without BRINDLE_HOME and with a program folder it may not write.
class InstalledCli : public Installation {
 protected:
  // Mode 0555 still lets the programs in bin be started but refuses new files there, so the
  // program cannot keep its data beside itself.
  void SetUp() override { ::chmod(Installed("bin").c_str(), 0555); }
  void TearDown() override { ::chmod(Installed("bin").c_str(), 0755); }
  TCliRun Run(const std::vector<std::string>& args, const std::string& input = {}) {
    // The bare name is the variable the run must be without; the others are set. Both data
    // locations lie in this test's own folder, so the data of whoever runs the tests stays
    // untouched.
    return RunProgram(Installed("bin/brindle-cli"), args, input,
                      {"BRINDLE_HOME", "XDG_DATA_HOME=" + user.Path() + "data",
                       "HOME=" + user.Path(), "LC_ALL=C.UTF-8"});
  }
  // A new fixture object is built for each test, so each one starts with an empty home, while the
  // installation is shared.
  TTempDir user;
};

TEST_F(InstalledCli, CreatesAndUsesTheUserDataFolder) {
  TCliRun run = Run({"groups"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Five columns separated by tabs, the third and fourth empty. The group is there although
  // nothing was set up: listing the groups is itself the first start that creates it.
  EXPECT_EQ(run.out, "1\tNotes\t\t\tPosts\\Notes\n");
  const std::string home = user.Path() + "data/brindle/knowledge-base/";
  // "[Notes]" is 7 characters and the CR LF adds 2, which makes the 9 bytes compared.
  EXPECT_EQ(ReadBytes(home + "Brindle.ini").substr(0, 9), "[Notes]\r\n");

  run = Run({"new-post", "--title", "First", "-"}, "text");
  ASSERT_EQ(run.status, 0) << run.err;
  // The command prints the new post's name without .txt, and the two checks below look for that
  // name on disk: as the text file, with no line break added to the input, and as a line of the
  // index.
  EXPECT_EQ(run.out, "C_000001\n");
  EXPECT_EQ(ReadBytes(home + "Posts/Notes/C_000001.txt"), "text");
  EXPECT_EQ(ReadBytes(home + "Posts/Notes/Index.txt"), "C_000001 : First\r\n");
  EXPECT_FALSE(::access(Installed("bin/Brindle.ini").c_str(), F_OK) == 0);
  EXPECT_FALSE(::access(Installed("bin/Setting.ini").c_str(), F_OK) == 0);

  // A second start keeps the folder as it is.
  run = Run({"topics"});
  EXPECT_EQ(run.out, "1\tC_000001\tFirst\n");
}

TEST_F(InstalledCli, ColoursCodeWithTheInstalledLanguageDefinitions) {
  // The two posts get their language in different ways: C_000001 names python in its fence, while
  // C_000002 has no fence and depends on the group's CodeLanguage=sh.
  WriteBytes(user / "kb/Brindle.ini", "[Code]\r\nFolder=Code\r\nCodeLanguage=sh\r\n");
  WriteBytes(user / "kb/Code/Index.txt", "C_000001 : Fenced\r\nC_000002 : Shell\r\n");
  WriteBytes(user / "kb/Code/C_000001.txt", "```python\r\ndef f(): return 1\r\n```\r\n");
  WriteBytes(user / "kb/Code/C_000002.txt", "if true; then echo; fi\r\n");
  for (const char* name : {"C_000001", "C_000002"}) {
    const TCliRun run = Run({"--home", user / "kb", "read", "--colour", name});
    ASSERT_EQ(run.status, 0) << run.err;
    // The sequence switches the terminal to bold blue. One occurrence is enough, so the test does
    // not depend on which words are coloured.
    EXPECT_NE(run.out.find("\x1b[1;34m"), std::string::npos) << name << ": " << run.out;
  }
}

TEST_F(InstalledCli, BashCompletesCommandsOptionsAndGroupNumbers) {
  WriteBytes(user / "kb/Brindle.ini", "[One]\r\nFolder=One\r\n[Two]\r\nFolder=Two\r\n");
  // Each line: the words typed so far (the last one being completed) and the expected replies.
  const struct {
    // A space at the end matters: "brindle-cli dict " asks for what may follow dict, whereas
    // "brindle-cli se" asks for the rest of se. Several replies are expected in one string, joined
    // by spaces.
    const char* words;
    const char* replies;
  } cases[] = {
      {"brindle-cli se", "search"},
      {"brindle-cli dict ", "build dump"},
      {"brindle-cli share up", "upload update-md5"},
      {"brindle-cli --enc", "--encoding"},
      {"brindle-cli --encoding ", "raw locale"},
      {"brindle-cli --home KB --group ", "1 2"},
  };
  for (const auto& c : cases) {
    // KB stands for the knowledge base written above, whose path is known only at run time. The
    // script splits the line at blanks, so that path must not contain any.
    std::string words = c.words;
    for (size_t at = words.find("KB"); at != std::string::npos; at = words.find("KB"))
      words.replace(at, 2, user / "kb");
    // The script fills in by hand what an interactive bash hands to a completion function. As read
    // drops the blank at the end, an empty word is appended for it: "brindle-cli dict " becomes
    // three words and COMP_CWORD is 2, the index of the empty one.
    const std::string script = "source " +
                               Installed("share/bash-completion/completions/brindle-cli") +
                               "\nread -ra COMP_WORDS <<< \"$1\"\n"
                               "[[ $1 == *' ' ]] && COMP_WORDS+=('')\n"
                               "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                               "_brindle_cli\necho \"${COMPREPLY[*]}\"\n";
    // The argument "bash" becomes $0 and the typed words $1. With the installed bin first in PATH,
    // a brindle-cli started by the completion function is the installed one.
    const TCliRun run = RunProgram("/bin/bash", {"-c", script, "bash", words}, {},
                                   {"PATH=" + Installed("bin") + ":/usr/bin:/bin"});
    EXPECT_EQ(run.out, std::string(c.replies) + "\n") << c.words << "\n" << run.err;
  }
}

// Every file below `folder`, relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  // Only regular files are listed, so an empty folder leaves no trace in the result. The iterator
  // throws when the folder does not exist, which fails the calling test.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      files.push_back(entry.path().lexically_relative(folder).string());
  }
  // The iterator's order is unspecified. Sorting makes lists comparable and is what the binary
  // search in AddedToSharedBrindle needs.
  std::sort(files.begin(), files.end());
  return files;
}

// An installation into the user's ~/.local, whose shipped data folder ~/.local/share/brindle/
// is where the user's data folder keeps Brindle's files too.
class InstalledInHome : public ::testing::Test {
 protected:
  // Unlike the shared installation above, this one is made anew for each test, because the tests
  // write into its data folder.
  void SetUp() override {
    const TCliRun run =
        RunProgram(BRINDLE_CMAKE_COMMAND, {"--install", BRINDLE_BUILD_DIR, "--prefix", Local()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // This has to be recorded before brindle-cli runs for the first time; files it created earlier
    // would pass for shipped ones.
    shippedData_ = FilesBelow(SharedBrindle());
  }
  std::string Local() const { return home_ / ".local"; }
  std::string SharedBrindle() const { return home_ / ".local/share/brindle/"; }
  TCliRun Run(const std::vector<std::string>& args, const std::string& input = {}) {
    // With XDG_DATA_HOME absent as well, the data folder follows from HOME alone and so falls on
    // the installation's own share folder.
    return RunProgram(Local() + "/bin/brindle-cli", args, input,
                      {"BRINDLE_HOME", "XDG_DATA_HOME", "HOME=" + home_.Path(), "LC_ALL=C.UTF-8"});
  }
  // The files of the shipped data folder that are not the installation's.
  std::vector<std::string> AddedToSharedBrindle() const {
    // Only new names are found; a shipped file that was changed or removed does not show up. The
    // result keeps the sorted order of FilesBelow.
    std::vector<std::string> added;
    for (const std::string& file : FilesBelow(SharedBrindle())) {
      if (!std::binary_search(shippedData_.begin(), shippedData_.end(), file))
        added.push_back(file);
    }
    return added;
  }

  TTempDir home_;
  std::vector<std::string> shippedData_;
};

TEST_F(InstalledInHome, FirstStartKeepsTheKnowledgeBaseApartFromTheShippedData) {
  // An empty list would mean that nothing was installed in this folder, and the test would then
  // prove nothing about keeping the two apart.
  ASSERT_FALSE(shippedData_.empty());
  const TCliRun run = Run({"new-post", "--title", "First", "-"}, "text");
  ASSERT_EQ(run.status, 0) << run.err;
  // The write lock's file is the knowledge base's too.
  const std::vector<std::string> userFiles = {".brindle-lock", "Brindle.ini",
                                              "Posts/Notes/C_000001.txt", "Posts/Notes/Index.txt"};
  // The expected names are in byte order, as FilesBelow sorts them: "." before "B" before "P". A
  // name added to the list must go in its sorted place.
  EXPECT_EQ(FilesBelow(SharedBrindle() + "knowledge-base"), userFiles);
  std::vector<std::string> added;
  for (const std::string& file : userFiles)
    added.push_back("knowledge-base/" + file);
  EXPECT_EQ(AddedToSharedBrindle(), added);
}

TEST_F(InstalledInHome, KnowledgeBaseOfAnEarlierVersionKeepsBeingUsed) {
  // Here the knowledge base lies directly among the shipped files, not in a folder of its own. The
  // backslash in Folder stands for the folder Posts/Kept on disk.
  WriteBytes(SharedBrindle() + "Brindle.ini", "[Kept]\r\nFolder=Posts\\Kept\r\n");
  WriteBytes(SharedBrindle() + "Posts/Kept/Index.txt", "C_000001 : Old\r\n");
  WriteBytes(SharedBrindle() + "Posts/Kept/C_000001.txt", "old text");
  const TCliRun run = Run({"topics"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1\tC_000001\tOld\n");
  // The old posts being listed is not enough: a second, empty knowledge base must not appear
  // beside them either.
  EXPECT_FALSE(std::filesystem::exists(SharedBrindle() + "knowledge-base"));
}

// A small Chinese post: "数据库连接池的配置" twice and "内存泄漏" once, in GBK.
const std::string kChinesePost =
    "\xCA\xFD\xBE\xDD\xBF\xE2\xC1\xAC\xBD\xD3\xB3\xD8\xB5\xC4\xC5\xE4\xD6\xC3\r\n"
    "\xCA\xFD\xBE\xDD\xBF\xE2\xC1\xAC\xBD\xD3\xB3\xD8\xB5\xC4\xC5\xE4\xD6\xC3\r\n"
    "\xC4\xDA\xB4\xE6\xD0\xB9\xC2\xA9";

// Its keywords with the shipped dictionary (数据库, 配置, 连接, 内存泄漏; with no dictionary it
// has none), and its fingerprint.
const std::string kExpectedKeywords =
    "\xCA\xFD\xBE\xDD\xBF\xE2\r\n\xC5\xE4\xD6\xC3\r\n\xC1\xAC\xBD\xD3\r\n"
    "\xC4\xDA\xB4\xE6\xD0\xB9\xC2\xA9\r\n";
const char* const kExpectedFingerprint = "MDs8q5mFYy0_r5H0CvJjEAx";

TEST_F(InstalledCli, ShippedDictionaryGivesChinesePostsTheirKeywords) {
  // With raw the keywords are expected in the GBK bytes of the post, although Run sets a UTF-8
  // locale. Their order is compared too.
  TCliRun run = Run({"--encoding", "raw", "keywords", "-"}, kChinesePost);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kExpectedKeywords);
  run = Run({"fingerprint", "-"}, kChinesePost);
  ASSERT_EQ(run.status, 0) << run.err;
  // The line ends with a tab and the name of the input, which is "-" for standard input.
  EXPECT_EQ(run.out, std::string(kExpectedFingerprint) + "\t-\n");
}

TEST_F(Installation, DictionaryBuildIsReproducible) {
  TTempDir work;
  const std::string words = work / "words.txt";
  // The texts are joined without a separator, so the first must end with a line break or its last
  // word would run into the next one.
  WriteBytes(words, ReadBytes(BRINDLE_SOURCE_DIR "/data/dictionary/common-words.gbk.txt") +
                        ReadBytes(BRINDLE_SOURCE_DIR "/data/dictionary/programming-terms.gbk.txt"));
  // Two builds under different names show that neither the run nor the output's name gets into the
  // bytes.
  for (const char* name : {"first.dat", "second.dat"}) {
    const TCliRun run = RunProgram(BRINDLE_CLI_PATH, {"dict", "build", words, "-o", work / name});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const std::string shipped = ReadBytes(Installed("share/brindle/MD5Data.dat"));
  // This guards the comparisons below, which would also hold if all three files were empty.
  EXPECT_GT(shipped.size(), 100000u);
  EXPECT_EQ(ReadBytes(work / "first.dat"), shipped);
  EXPECT_EQ(ReadBytes(work / "second.dat"), shipped);
}

}  // namespace
}  // namespace brindle
