/*
 * Exercises TIniFile on real files in a temporary folder and mostly compares the saved bytes, so
 * that stray changes to other lines show up as well as wrong values. Reading matches names without
 * case, drops outer blanks and stops at the first section of a name. Writes collect in the object
 * and reach the file through Save, which ends lines with CR LF. A typical test writes, saves, and
 * then checks the bytes or rereads them through a new TIniFile.
 */
#include "util/inifile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"
#include "util/files.h"

namespace brindle {
namespace {

using test::ReadBytes;
using test::TTempDir;
using test::WriteBytes;

// A settings file as a user may have edited it: a preamble, a comment, a blank line before
// the next section, a key the program does not know and a section of its own.
const std::string kEdited =
    "; my notes\r\n"
    "[Config]\r\n"
    " classno = 3 \r\n"
    "AutoSearch= off = really \r\n"
    "; keep me\r\n"
    "MyKey=mine\r\n"
    "\r\n"
    "[Mine]\r\n"
    "x=1\r\n";

TEST(IniFileTest, ReadsNamesWithoutCaseAndValuesTrimmed) {
  TTempDir dir;
  // The appended second [config] has to be ignored twice over: ClassNo stays 3 from the first
  // section, and Late, which the first section lacks, yields the default.
  WriteBytes(dir / "s.ini", kEdited + "[config]\r\nClassNo=9\r\nLate=yes\r\n");
  const TIniFile ini(dir / "s.ini");
  EXPECT_EQ(ini.ReadString("config", "ClassNo", "0"), "3");
  // The first '=' splits the line, so the value keeps its second '=' and loses just its outer
  // blanks.
  EXPECT_EQ(ini.ReadString("CONFIG", "autosearch"), "off = really");
  EXPECT_EQ(ini.ReadString(" config ", " MyKey "), "mine");
  EXPECT_EQ(ini.ReadString("config", "; keep me", "none"), "none");
  EXPECT_EQ(ini.ReadString("config", "Late", "first section only"), "first section only");
  EXPECT_EQ(ini.ReadString("config", "Missing", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("Nowhere", "x", "dflt"), "dflt");
  EXPECT_TRUE(ini.ValueExists("mine", "X"));
  EXPECT_FALSE(ini.ValueExists("mine", "y"));
  EXPECT_TRUE(ini.SectionExists("MINE"));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Config", "Mine"}));
}

TEST(IniFileTest, WritesKeyByKeyKeepingEveryOtherLine) {
  TTempDir dir;
  WriteBytes(dir / "s.ini", kEdited);
  TIniFile ini(dir / "s.ini");
  // The whole line is replaced by "ClassNo=1", with the caller's spelling and without the old
  // blanks, while the [Config] header keeps its own spelling.
  ini.WriteString("config", "ClassNo", "1");
  // An empty value still makes a line. The new key goes after MyKey but before the blank line that
  // closes the section, so the gap before [Mine] survives.
  ini.WriteString("config", "bbsUser", "");
  ini.WriteString("Groups", "Folder", "a b");
  ini.WriteString("mine", "x", "2");
  EXPECT_TRUE(ini.Modified());
  ini.Save();
  EXPECT_FALSE(ini.Modified());
  EXPECT_EQ(ReadBytes(dir / "s.ini"),
            "; my notes\r\n"
            "[Config]\r\n"
            "ClassNo=1\r\n"
            "AutoSearch= off = really \r\n"
            "; keep me\r\n"
            "MyKey=mine\r\n"
            "bbsUser=\r\n"
            "\r\n"
            "[Mine]\r\n"
            "x=2\r\n"
            "[Groups]\r\n"
            "Folder=a b\r\n");
  EXPECT_EQ(TIniFile(dir / "s.ini").ReadString("groups", "folder"), "a b");
}

TEST(IniFileTest, LineBreaksInWrittenTextCannotAddEntries) {
  TTempDir dir;
  TIniFile ini(dir / "g.ini");
  // With its breaks kept, this one call would put the headers [Evil] and [Other] into the file.
  // Rereading must give two sections, one for each name written.
  ini.WriteString("Group\r\n[Evil]", "Folder", "x\r\n[Other]\r\nFolder=/etc");
  ini.WriteString("Later", "Folder", "cut\x1a");
  ini.Save();
  const TIniFile reread(dir / "g.ini");
  EXPECT_EQ(reread.ReadSections().size(), 2u);
  EXPECT_FALSE(reread.SectionExists("Other"));
  // Byte 26 ends the file for readers of list files; it never reaches the file.
  EXPECT_EQ(ReadBytes(dir / "g.ini").find('\x1a'), std::string::npos);
}

TEST(IniFileTest, UnixLineEndsAreReadAndWrittenBackWithCrLf) {
  TTempDir dir;
  // The last line has no line end. It must still be read as an entry, and it gains CR LF on saving
  // although only k is changed.
  WriteBytes(dir / "s.ini", "[a]\nk=v\nlast=1");
  TIniFile ini(dir / "s.ini");
  EXPECT_EQ(ini.ReadString("a", "k"), "v");
  EXPECT_EQ(ini.ReadString("a", "last"), "1");
  ini.WriteString("a", "k", "w");
  ini.Save();
  EXPECT_EQ(ReadBytes(dir / "s.ini"), "[a]\r\nk=w\r\nlast=1\r\n");
}

TEST(IniFileTest, SaveCreatesMissingFileOnlyWhenSomethingWasWritten) {
  TTempDir dir;
  TIniFile untouched(dir / "none.ini");
  EXPECT_EQ(untouched.ReadString("config", "ClassNo", "0"), "0");
  untouched.Save();
  EXPECT_FALSE(PathExists(dir / "none.ini"));

  TIniFile created(dir / "new.ini");
  created.WriteString("config", "ClassNo", "1");
  created.Save();
  EXPECT_EQ(ReadBytes(dir / "new.ini"), "[config]\r\nClassNo=1\r\n");
}

TEST(IniFileTest, ReadOnlyFileIsWrittenAndStaysReadOnly) {
  TTempDir dir;
  WriteBytes(dir / "s.ini", "[config]\r\nMode=Off\r\n");
  ::chmod((dir / "s.ini").c_str(), 0444);
  TIniFile ini(dir / "s.ini");
  ini.WriteString("config", "Mode", "On");
  ini.Save();
  EXPECT_EQ(ReadBytes(dir / "s.ini"), "[config]\r\nMode=On\r\n");
  struct stat info {};
  ASSERT_EQ(::stat((dir / "s.ini").c_str(), &info), 0);
  // The mask 07777 strips the file type bits from st_mode, which would otherwise make the
  // comparison with 0444 fail.
  EXPECT_EQ(info.st_mode & 07777, 0444u);
}

TEST(IniFileTest, UnreadableFileIsNeverOverwritten) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "root reads every file";
  TTempDir dir;
  WriteBytes(dir / "s.ini", kEdited);
  ::chmod((dir / "s.ini").c_str(), 0200);
  TIniFile ini(dir / "s.ini");
  ini.WriteString("config", "ClassNo", "1");
  // Mode 0200 lets the owner write but not read, so a save would replace unknown contents with the
  // one new key. Neither the constructor nor WriteString throws; the error comes out here.
  EXPECT_THROW(ini.Save(), EFileError);
  ::chmod((dir / "s.ini").c_str(), 0600);
  EXPECT_EQ(ReadBytes(dir / "s.ini"), kEdited);
}

TEST(IniFileTest, ClearWritesTheFileAnew) {
  TTempDir dir;
  WriteBytes(dir / "g.ini", kEdited);
  TIniFile ini(dir / "g.ini");
  // Clear drops the preamble and the comments along with the entries, so the saved file holds
  // nothing but what is written afterwards.
  ini.Clear();
  EXPECT_FALSE(ini.SectionExists("config"));
  ini.WriteString("B", "Folder", "b");
  ini.Save();
  EXPECT_EQ(ReadBytes(dir / "g.ini"), "[B]\r\nFolder=b\r\n");
}

TEST(IniFileTest, EraseSectionRemovesOnlyThatSection) {
  TTempDir dir;
  WriteBytes(dir / "g.ini", kEdited + "[Last]\r\ny=2\r\n");
  TIniFile ini(dir / "g.ini");
  ini.EraseSection(" mine ");
  ini.EraseSection("absent");
  // Writing to the section behind the erased one shows that it is still found in its new place.
  // Erasing the absent section before this is no error.
  ini.WriteString("Last", "z", "3");
  ini.Save();
  // The blank line before [Mine] belongs to the section above it and stays; the cut starts at the
  // header.
  const std::string expected =
      kEdited.substr(0, kEdited.find("[Mine]")) + "[Last]\r\ny=2\r\nz=3\r\n";
  EXPECT_EQ(ReadBytes(dir / "g.ini"), expected);
  EXPECT_FALSE(ini.SectionExists("Mine"));
}

TEST(IniFileTest, HundredsOfSectionsKeepTheirOrderAndKeys) {
  TTempDir dir;
  const char* keys[] = {"Folder",   "BasePage", "BaseLink",  "BasePath",
                        "Category", "Packed",   "PackedFile"};
  TIniFile ini(dir / "Brindle.ini");
  for (int group = 1; group <= 600; ++group) {
    // The value test compares pointers, which works because key is copied from this same array;
    // Folder gets "f" and the other six keys are empty.
    for (const char* key : keys)
      ini.WriteString("Group " + std::to_string(group), key, key == keys[0] ? "f" : "");
  }
  // The lower-case name must reach "Group 300" in the middle of the file; adding a new section
  // instead would make the count below 601.
  ini.WriteString("group 300", "Folder", "changed");
  ini.Save();
  const TIniFile reread(dir / "Brindle.ini");
  const std::vector<std::string> sections = reread.ReadSections();
  ASSERT_EQ(sections.size(), 600u);
  EXPECT_EQ(sections.front(), "Group 1");
  EXPECT_EQ(sections.back(), "Group 600");
  EXPECT_EQ(reread.ReadString("Group 300", "Folder"), "changed");
  EXPECT_TRUE(reread.ValueExists("Group 599", "PackedFile"));
}

}  // namespace
}  // namespace brindle
