#include "util/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/code_page_scope.h"
#include "support/temp_dir.h"
#include "util/atomic_file.h"
#include "util/codepage.h"
#include "util/file_stamp.h"

namespace brindle {
namespace {

using test::ReadBytes;
using test::TTempDir;
using test::WriteBytes;

// The mask drops the file type and keeps the permission, set-id and sticky bits. Symbolic links
// are followed, so the mode is that of the target.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Restores the program folder override and BRINDLE_HOME after a test.
class ProgramFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("BRINDLE_HOME");
    // The text is copied because a later setenv may invalidate the pointer from getenv. An unset
    // variable leaves the optional empty, which TearDown must tell apart from a variable set to
    // "".
    if (home != nullptr)
      savedHome_ = home;
  }
  void TearDown() override {
    if (savedHome_) {
      ::setenv("BRINDLE_HOME", savedHome_->c_str(), 1);
    } else {
      ::unsetenv("BRINDLE_HOME");
    }
  }
  std::optional<std::string> savedHome_;
};

TEST_F(ProgramFolderTest, SetProgramFolderWinsOverEnvironmentAndEndsInSlash) {
  TTempDir dir;
  ::setenv("BRINDLE_HOME", "/somewhere/else", 1);
  // The environment names another folder at this point, so the expected paths can come only from
  // this call.
  SetProgramFolder(dir.Path() + "kb");
  EXPECT_EQ(ProgramFolder(), dir.Path() + "kb/");
  EXPECT_EQ(ProgramPath(""), dir.Path() + "kb/");
  EXPECT_EQ(ProgramPath("Setting.ini"), dir.Path() + "kb/Setting.ini");
  EXPECT_EQ(ProgramIniName(), dir.Path() + "kb/Brindle.ini");
}

TEST(ProgramPathTest, StoredWindowsNamesAndFullPaths) {
  SetProgramFolder("/apps/tool");
  const struct {
    const char* name;
    const char* path;
  } cases[] = {
      {"Setting.ini", "/apps/tool/Setting.ini"},
      {"PackedLibs\\Group1.Lib", "/apps/tool/PackedLibs/Group1.Lib"},
      {"\\Data\\x.txt", "/Data/x.txt"},
      {"/data/y.txt", "/data/y.txt"},
      {"\\\\srv\\s\\y.txt", "//srv/s/y.txt"},
  };
  // Relative names go below the program folder, while a leading slash or backslash marks a full
  // path that only has its separators changed.
  for (const auto& c : cases)
    EXPECT_EQ(ProgramPath(c.name), c.path) << c.name;
}

TEST(NativePathTest, KeepsBackslashThatIsTheTrailByteOfADoubleByteCharacter) {
  // The byte strings below mean these characters only in this code page, so nothing after this is
  // worth running under another one.
  ASSERT_EQ(CodePage(), "GB18030");
  // 0x95 0x5C is one GBK character; the 0x5C after "a" is a separator; a four-byte character
  // before them keeps them apart.
  EXPECT_EQ(NativePath("a\\\x95\\b\\c"), "a/\x95\\b/c");
  EXPECT_EQ(NativePath("\x94\x39\xFC\x36\\\x95\\"), "\x94\x39\xFC\x36/\x95\\");
  const test::TCodePageScope codePage("ISO-8859-1");
  // With single-byte characters 0x95 stands alone, so the backslash after it is now a separator.
  EXPECT_EQ(NativePath("a\\\x95\\b"), "a/\x95/b");
}

TEST(PathHelpersTest, SlashesAndExtensions) {
  EXPECT_TRUE(IsFullPath("/x"));
  EXPECT_TRUE(IsFullPath("\\x"));
  EXPECT_FALSE(IsFullPath("x/y"));
  EXPECT_FALSE(IsFullPath(""));
  EXPECT_TRUE(HasColon("C:x"));
  EXPECT_FALSE(HasColon("Cx"));

  EXPECT_EQ(WithTrailingSlash("a"), "a/");
  EXPECT_EQ(WithTrailingSlash("a\\"), "a/");
  // An empty path has to stay empty: a lone "/" would turn "no folder" into the root folder.
  EXPECT_EQ(WithTrailingSlash(""), "");
  EXPECT_EQ(WithoutTrailingSlash("a/b/"), "a/b");
  EXPECT_EQ(WithoutTrailingSlash("a/b"), "a/b");

  const struct {
    const char* path;
    const char* ext;
    const char* changed;  // with ".Idx"
  } cases[] = {
      {"lib/Group.Lib", ".Lib", "lib/Group.Idx"},
      {"lib/Group", "", "lib/Group.Idx"},
      {"lib.d/Group", "", "lib.d/Group.Idx"},
      {"lib\\a.b.c", ".c", "lib/a.b.Idx"},
      {"x.", ".", "x.Idx"},
  };
  // An extension starts at the last dot after the last separator, so the dot in "lib.d/Group" does
  // not count and "a.b.c" loses only ".c". ChangeFileExt also returns native separators.
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    EXPECT_EQ(ChangeFileExt(c.path, ".Idx"), c.changed) << c.path;
  }
  EXPECT_EQ(ExtractFileName("a\\b/c.txt"), "c.txt");
  EXPECT_EQ(ExtractFilePath("a\\b/c.txt"), "a/b/");
  EXPECT_EQ(ExtractFilePath("c.txt"), "");
}

TEST(ReadFileStrTest, MissingEmptyFolderAndUnreadableGiveEmpty) {
  TTempDir dir;
  WriteBytes(dir / "empty", "");
  WriteBytes(dir / "secret", "data");
  ::chmod((dir / "secret").c_str(), 0);
  EXPECT_EQ(ReadFileStr(dir / "missing"), "");
  EXPECT_EQ(ReadFileStr(dir / "empty"), "");
  EXPECT_EQ(ReadFileStr(dir.Path()), "");
  EXPECT_EQ(ReadFileStr(""), "");
  // Root can read the file in spite of mode 0, so the check holds only for other users.
  if (::geteuid() != 0) {
    EXPECT_EQ(ReadFileStr(dir / "secret"), "");
  }
  // The size tells a missing file (-1) from an empty one (0), which the text from ReadFileStr
  // cannot.
  EXPECT_EQ(GetFileSize64(dir / "missing"), -1);
  EXPECT_EQ(GetFileSize64(dir / "empty"), 0);
}

TEST(ReadFileStrTest, LengthAndFromEnd) {
  TTempDir dir;
  // The explicit length keeps the bytes from the NUL onward, which a plain literal would lose.
  const std::string data("0123456789\0\xff", 12);
  WriteBytes(dir / "f", data);
  const struct {
    bool fromEnd;
    int64_t maxLen;
    std::string expected;
  } cases[] = {
      {false, -1, data},         {false, 0, data},  {false, 4, "0123"}, {false, 100, data},
      {true, 3, data.substr(9)}, {true, 100, data}, {true, -1, data},
  };
  // A length of zero or less means the whole file, and one beyond the end is cut to what is there.
  // Reading 3 from the end of these 12 bytes starts at offset 9 and gives "9", NUL and 0xff.
  for (const auto& c : cases) {
    EXPECT_EQ(ReadFileStr(dir / "f", c.fromEnd, c.maxLen), c.expected)
        << c.fromEnd << " " << c.maxLen;
  }
  EXPECT_EQ(GetFileSize64(dir / "f"), 12);
}

TEST(ReadFileStrTest, LargeFileIsReadWhole) {
  TTempDir dir;
  // The markers sit 4093 bytes apart, a step that does not line up with power-of-two buffers, so a
  // block that is lost, repeated or misplaced changes the comparison.
  std::string data(52428800 + 70000, 'x');
  for (size_t i = 0; i < data.size(); i += 4093)
    data[i] = static_cast<char>(i % 251);
  WriteBytes(dir / "big", data);
  // A plain comparison inside EXPECT_TRUE keeps a failure from printing more than 50 MB of text.
  EXPECT_TRUE(ReadFileStr(dir / "big") == data);
  EXPECT_TRUE(ReadFileStr(dir / "big", true, 65537) == data.substr(data.size() - 65537));
}

TEST(WriteFileStrTest, CreatesAndReplacesWithoutLeftovers) {
  TTempDir dir;
  EXPECT_TRUE(WriteFileStr(std::string("a\0b", 3), dir / "f"));
  EXPECT_EQ(ReadBytes(dir / "f"), std::string("a\0b", 3));
  EXPECT_TRUE(WriteFileStr("", dir / "f"));
  EXPECT_TRUE(std::filesystem::exists(dir / "f"));
  EXPECT_EQ(ReadBytes(dir / "f"), "");
  // The iterator leaves out "." and "..", so the written file alone gives 1.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u) << "a temporary file was left behind";
}

TEST(WriteFileStrTest, ReadOnlyFileIsWrittenAndStaysReadOnly) {
  TTempDir dir;
  WriteBytes(dir / "f", "old");
  ::chmod((dir / "f").c_str(), 0444);
  EXPECT_TRUE(WriteFileStr("new", dir / "f"));
  EXPECT_EQ(ReadBytes(dir / "f"), "new");
  EXPECT_EQ(ModeOf(dir / "f"), 0444u);

  ::chmod((dir / "f").c_str(), 0640);
  // A second mode shows that the file's own bits are kept, not one fixed value put on every file.
  EXPECT_TRUE(WriteFileStr("newer", dir / "f"));
  EXPECT_EQ(ModeOf(dir / "f"), 0640u);
}

TEST(WriteFileStrTest, WritesThroughSymbolicLink) {
  TTempDir dir;
  WriteBytes(dir / "real", "old");
  // Renaming a new file over the link itself would replace the link and leave the real file with
  // its old text, so the write has to reach the target.
  std::filesystem::create_symlink(dir / "real", dir / "link");
  EXPECT_TRUE(WriteFileStr("new", dir / "link"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
  EXPECT_EQ(ReadBytes(dir / "real"), "new");
}

// Makes every write beyond `limit` bytes fail (EFBIG) while it lives, for root too.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // The default action of SIGXFSZ ends the process, so the signal must be ignored before the
    // limit is lowered; then the write fails with an error instead.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    // Only the soft limit goes down. Lowering the hard limit too would keep an ordinary user from
    // raising it again in the destructor.
    lowered.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*oldHandler_)(int) = nullptr;
};

TEST(WriteFileStrTest, FailedWriteLeavesOldFileAndModeIntact) {
  TTempDir dir;
  WriteBytes(dir / "Index.txt", "every title");
  ::chmod((dir / "Index.txt").c_str(), 0444);
  {
    TFileSizeLimit limit(4);
    EXPECT_FALSE(ReplaceFileContents(dir / "Index.txt", "a much longer text"));
    try {
      WriteFileStr("a much longer text", dir / "Index.txt");
      ADD_FAILURE() << "no error raised";
    } catch (const EFileError& error) {
      EXPECT_STREQ(error.what(), "Writing file error!");
      EXPECT_EQ(error.Path(), dir / "Index.txt");
      EXPECT_EQ(error.SystemError(), EFBIG);
    }
  }
  EXPECT_EQ(ReadBytes(dir / "Index.txt"), "every title");
  EXPECT_EQ(ModeOf(dir / "Index.txt"), 0444u);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u) << "a temporary file was left behind";
}

// A failed write leaves the file as a check of its stamp sees it: nothing, not even a chmod
// that changes no bit, touches its change time.
TEST(WriteFileStrTest, FailedWriteLeavesTheFileStampAsItWas) {
  TTempDir dir;
  WriteBytes(dir / "post.txt", "my text");
  const TFileStamp before = FileStampOf(dir / "post.txt");
  // The change time's clock ticks coarsely: a touch after this would show.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  {
    TFileSizeLimit limit(4);
    EXPECT_THROW(WriteFileStr("a much longer text", dir / "post.txt"), EFileError);
  }
  EXPECT_EQ(FileStampOf(dir / "post.txt"), before);
  EXPECT_EQ(ReadBytes(dir / "post.txt"), "my text");
}

TEST(WriteFileStrTest, UnwritableTargetsRaiseWritingFileError) {
  TTempDir dir;
  std::filesystem::create_directory(dir / "folder");
  EXPECT_THROW(WriteFileStr("x", dir / "folder"), EFileError);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
  // Unlike WriteBytes, WriteFileStr does not create missing parent folders.
  EXPECT_THROW(WriteFileStr("x", dir / "missing/f"), EFileError);
  EXPECT_FALSE(ReplaceFileContents(dir / "missing/f", "x"));

  if (::geteuid() == 0)
    return;  // root writes into read-only folders
  WriteBytes(dir / "ro/f", "old");
  ::chmod((dir / "ro").c_str(), 0555);
  // The file itself is still writable; the error comes from its folder, where no new file can be
  // created to take its place.
  EXPECT_THROW(WriteFileStr("new", dir / "ro/f"), EFileError);
  EXPECT_EQ(ReadBytes(dir / "ro/f"), "old");
}

TEST(ResetFileAttrTest, MakesWritableAndReturnsOldBits) {
  TTempDir dir;
  // A missing file yields the plain mode and is not created, and setting its bits afterwards
  // succeeds. Callers can therefore pair the two calls around a write without first asking whether
  // the file exists.
  EXPECT_EQ(ResetFileAttr(dir / "missing"), kPlainFileMode);
  EXPECT_FALSE(PathExists(dir / "missing"));
  EXPECT_TRUE(SetFileAttr(dir / "missing", kPlainFileMode));

  WriteBytes(dir / "f", "x");
  ::chmod((dir / "f").c_str(), 0444);
  EXPECT_EQ(ResetFileAttr(dir / "f"), 0444);
  EXPECT_NE(ModeOf(dir / "f") & S_IWUSR, 0u);
  EXPECT_TRUE(SetFileAttr(dir / "f", 0444));
  EXPECT_EQ(ModeOf(dir / "f"), 0444u);
}

TEST(ResetFileAttrTest, FileWhoseBitsCannotChangeRaises) {
  // A read-only kernel file: nobody, root included, may change its bits.
  const std::string file = "/proc/self/status";
  if ((ModeOf(file) & S_IWUSR) != 0)
    GTEST_SKIP() << file << " is writable here";
  // The unary plus turns each lambda into a plain function pointer, giving the list a single
  // element type.
  for (const auto write : {+[](const std::string& f) { ResetFileAttr(f); },
                           +[](const std::string& f) { WriteFileStr("x", f); }}) {
    try {
      write(file);
      ADD_FAILURE() << "no error raised";
    } catch (const EFileError& error) {
      // Both calls raise the same text, so WriteFileStr makes the target writable before it tries
      // to write.
      EXPECT_STREQ(error.what(), "ResetFileAttr: Can not write file!");
    }
  }
}

TEST(MakeDirPathTest, CreatesParentsAndAcceptsExistingOrEmpty) {
  TTempDir dir;
  EXPECT_TRUE(MakeDirPath(""));
  EXPECT_TRUE(MakeDirPath(dir.Path()));
  EXPECT_TRUE(MakeDirPath(dir.Path() + "a\\b\\c\\"));
  EXPECT_TRUE(FolderExists(dir / "a/b/c"));
  EXPECT_TRUE(PathExists(dir / "a/b"));
  WriteBytes(dir / "file", "x");
  // An existing file is no folder, so it fails both as the last part of the path and as a parent.
  EXPECT_FALSE(MakeDirPath(dir / "file"));
  EXPECT_FALSE(MakeDirPath(dir / "file/sub"));
}

TEST(FindFilesTest, MaskAndKindsSelectEntries) {
  TTempDir dir;
  WriteBytes(dir / "Attach/a.TXT", "12345");
  WriteBytes(dir / "Attach/b.jpg", "x");
  WriteBytes(dir / "Attach/README", "r");
  WriteBytes(dir / "Attach/.hidden", "h");
  WriteBytes(dir / "Attach/ro.txt", "r");
  ::chmod((dir / "Attach/ro.txt").c_str(), 0444);
  std::filesystem::create_directory(dir / "Attach/sub");

  // Collects the names FindFiles reports and checks that its count equals the number of callbacks.
  // Names are sorted because a folder is listed in no fixed order; the sort goes by byte value, so
  // capitals come before small letters.
  auto list = [&dir](const std::string& mask, unsigned kinds) {
    std::vector<std::string> names;
    const int count = FindFiles(dir.Path() + mask, kinds,
                                [&](const std::string& folder, const TFileEntry& entry) {
                                  EXPECT_EQ(folder, dir.Path() + "Attach/");
                                  names.push_back(entry.name);
                                  return true;
                                });
    EXPECT_EQ(static_cast<size_t>(count), names.size());
    std::sort(names.begin(), names.end());
    return names;
  };
  using TNames = std::vector<std::string>;
  const unsigned all = kFileReadOnly | kFileHidden | kFileFolder | kFileNormal;
  // The mask "*.*" also matches names without a dot, such as README, as it does on Windows.
  EXPECT_EQ(list("Attach\\*.*", all),
            (TNames{".", "..", ".hidden", "README", "a.TXT", "b.jpg", "ro.txt", "sub"}));
  // Masks ignore case, so "*.txt" finds a.TXT.
  EXPECT_EQ(list("Attach/*.txt", all), (TNames{"a.TXT", "ro.txt"}));
  EXPECT_EQ(list("Attach/?.*", 0), (TNames{"a.TXT", "b.jpg"}));  // plain files always
  // Kinds add to the plain files: ro.txt would need kFileReadOnly and the names starting with a
  // dot kFileHidden, so asking for folders adds just "sub".
  EXPECT_EQ(list("Attach/*", kFileFolder), (TNames{"README", "a.TXT", "b.jpg", "sub"}));
  EXPECT_EQ(list("Missing/*", all), TNames{});

  int calls = 0;
  // Returning false ends the search, but the entry that was just reported still counts, so the
  // result is 1 and not 0.
  EXPECT_EQ(FindFiles(dir.Path() + "Attach/*", all,
                      [&calls](const auto&, const auto&) {
                        ++calls;
                        return false;
                      }),
            1);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace brindle
