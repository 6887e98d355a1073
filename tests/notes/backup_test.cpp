#include "notes/backup.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/parking.h"
#include "support/group_home.h"
#include "support/scripted_frontend.h"
#include "support/temp_dir.h"
#include "util/files.h"

namespace brindle {
namespace {

using test::ReadBytes;
using test::TGroupHome;
using test::TGroupSpec;
using test::TScriptedFrontEnd;
using test::WriteBytes;
using TTree = std::map<std::string, std::string>;  // relative path -> bytes ("/" for folders)

void ReadTree(const std::string& root, const std::string& relative, TTree& tree) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir((root + relative).c_str()), ::closedir);
  ASSERT_TRUE(dir) << root + relative;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    const std::string path = relative + name;
    struct stat info {};
    ASSERT_EQ(::lstat((root + path).c_str(), &info), 0);
    if (S_ISDIR(info.st_mode)) {
      tree[path + "/"] = "/";
      ReadTree(root, path + "/", tree);
    } else {
      tree[path] = ReadBytes(root + path);
    }
  }
}

TTree TreeOf(const std::string& root) {
  TTree tree;
  ReadTree(WithTrailingSlash(root), "", tree);
  return tree;
}

// A knowledge base with what a user has: two groups with posts and attachments, a parked
// group with its library, settings and sharing lists; and what a backup leaves out.
class Backup : public ::testing::Test {
 protected:
  Backup() : home({{"Posts", "Posts", ""}, {"Parked", "Parked", ""}, {"Other", "Other", ""}}) {
    home.AddPost("C_000001", "One", "text one\r\n");
    WriteBytes(home.GroupFolder() + "Attach/pic.png", std::string("\x89PNG\0\x01", 6));
    for (int i = 1; i <= 100; ++i) {
      const std::string number = std::to_string(i);
      home.AddPost("C_" + std::string(6 - number.size(), '0') + number, "Post " + number,
                   "text " + number, 2);
    }
    home.AddPost("C_000001", "Other", "\xd6\xd0\xce\xc4", 3);
    WriteBytes(home.Home() + "/ShareMD5List.ini", "abc 1\r\n");
    WriteBytes(home.Home() + "/Setting.ini", "[config]\r\nClassNo=1\r\n");
    TScriptedFrontEnd parking;
    parking.yesNoAnswers = {true};
    const auto kb = home.Open(parking, 2);
    EXPECT_EQ(ParkCurrentGroup(*kb), TParkResult::Parked);
  }

  TGroupHome home;
  test::TTempDir elsewhere;
  TScriptedFrontEnd frontEnd;
  TImportLogLines log;
};

// Backup then restore gives a knowledge base whose files are byte for byte the original's;
// the lock, journals, temporary files and the post window's scratch file are left out.
TEST_F(Backup, RestoreIsByteIdentical) {
  WriteBytes(home.GroupFolder() + "C_000009.txt.tmp~999999-notes", "a dead writer's");
  WriteBytes(home.Home() + "/TempEdit.txt", "scratch");
  WriteBytes(home.Home() + "/.brindle-journal", "");
  const TTree before = [&] {
    TTree tree = TreeOf(home.Home());
    for (const char* leftOut : {"Posts/C_000009.txt.tmp~999999-notes", "TempEdit.txt",
                                ".brindle-journal", ".brindle-lock"})
      tree.erase(leftOut);
    return tree;
  }();
  {
    const auto kb = home.Open(frontEnd);
    const auto counts = BackUpKnowledgeBase(*kb, elsewhere / "kb.tar.gz", log);
    ASSERT_TRUE(counts);
    EXPECT_FALSE(counts->Refused);
    EXPECT_GT(counts->Files, 100);
  }
  const TBackupCounts restored =
      RestoreBackup(elsewhere / "kb.tar.gz", elsewhere / "restored", frontEnd, log);
  EXPECT_FALSE(restored.Refused) << (log.Lines.empty() ? "" : log.Lines.back());
  EXPECT_EQ(TreeOf(elsewhere / "restored"), before);
  // A second restore over it is refused, and changes nothing.
  WriteBytes(elsewhere / "restored/Posts/C_000001.txt", "changed");
  EXPECT_TRUE(
      RestoreBackup(elsewhere / "kb.tar.gz", elsewhere / "restored", frontEnd, log).Refused);
  EXPECT_EQ(ReadBytes(elsewhere / "restored/Posts/C_000001.txt"), "changed");
}

// A group whose folder lies outside the knowledge base folder is named, not taken.
TEST_F(Backup, GroupOutsideTheKnowledgeBaseIsNamed) {
  WriteBytes(home.Home() + "/Brindle.ini", ReadBytes(home.Home() + "/Brindle.ini") +
                                               "[Away]\r\nFolder=" + elsewhere.Path() + "away\r\n");
  WriteBytes(elsewhere / "away/Index.txt", "C_000001 : Away\r\n");
  const auto kb = home.Open(frontEnd);
  ASSERT_TRUE(BackUpKnowledgeBase(*kb, elsewhere / "kb.tar.gz", log));
  EXPECT_EQ(log.Lines.front(), elsewhere / "away/" +
                                   " is outside the knowledge base folder and is not in the "
                                   "backup (group Away).");
}

// Writes an archive of `entries` (path, type, link target or content).
struct TArchiveEntry {
  std::string Path;
  mode_t Type = AE_IFREG;
  std::string Content;
  std::string Link;  // a symbolic link's target, or a hard link's
};

void WriteArchive(const std::string& file, const std::vector<TArchiveEntry>& entries) {
  archive* out = archive_write_new();
  archive_write_add_filter_gzip(out);
  archive_write_set_format_pax_restricted(out);
  ASSERT_EQ(archive_write_open_filename(out, file.c_str()), ARCHIVE_OK);
  for (const TArchiveEntry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.Path.c_str());
    archive_entry_set_filetype(entry, e.Type);
    archive_entry_set_perm(entry, 0644);
    if (e.Type == AE_IFLNK)
      archive_entry_set_symlink(entry, e.Link.c_str());
    else if (!e.Link.empty())
      archive_entry_set_hardlink(entry, e.Link.c_str());
    archive_entry_set_size(entry, e.Type == AE_IFREG && e.Link.empty()
                                      ? static_cast<la_int64_t>(e.Content.size())
                                      : 0);
    archive_write_header(out, entry);
    if (e.Type == AE_IFREG && e.Link.empty())
      archive_write_data(out, e.Content.data(), e.Content.size());
    archive_entry_free(entry);
  }
  archive_write_close(out);
  archive_write_free(out);
}

// Hostile archives are refused before anything is written, inside the destination or out.
TEST(RestoreBackup, HostileArchivesAreRefusedWhole) {
  test::TTempDir dir;
  const TArchiveEntry groups{"Brindle.ini", AE_IFREG, "[Posts]\r\nFolder=Posts\r\n", {}};
  struct TCase {
    const char* name;
    std::vector<TArchiveEntry> entries;
  };
  const std::vector<TCase> cases = {
      {"dot-dot", {groups, {"Posts/../../evil.txt", AE_IFREG, "x", {}}}},
      {"absolute", {groups, {dir.Path() + "evil.txt", AE_IFREG, "x", {}}}},
      {"leading dot-dot", {groups, {"../evil.txt", AE_IFREG, "x", {}}}},
      {"symbolic link",
       {groups, {"Posts", AE_IFLNK, {}, dir.Path()}, {"Posts/evil.txt", AE_IFREG, "x", {}}}},
      {"hard link", {groups, {"Posts/evil.txt", AE_IFREG, {}, "/etc/passwd"}}},
      {"control byte", {groups, {"Posts/a\x1b[2J.txt", AE_IFREG, "x", {}}}},
      {"twice", {groups, {"Posts/a.txt", AE_IFREG, "x", {}}, {"Posts/a.txt", AE_IFREG, "y", {}}}},
      {"no groups file", {{"Posts/a.txt", AE_IFREG, "x", {}}}},
  };
  for (const TCase& c : cases) {
    const std::string archive = dir / (std::string(c.name) + ".tar.gz");
    WriteArchive(archive, c.entries);
    TScriptedFrontEnd frontEnd;
    TImportLogLines log;
    const std::string target = dir / (std::string(c.name) + "-restored");
    EXPECT_TRUE(RestoreBackup(archive, target, frontEnd, log).Refused) << c.name;
    EXPECT_FALSE(PathExists(target)) << c.name;
    EXPECT_FALSE(PathExists(dir / "evil.txt")) << c.name;
  }
  // A damaged archive: cut short.
  const std::string whole = dir / "whole.tar.gz";
  WriteArchive(whole, {groups, {"Posts/a.txt", AE_IFREG, std::string(100000, 'x'), {}}});
  const std::string bytes = ReadBytes(whole);
  WriteBytes(dir / "cut.tar.gz", bytes.substr(0, bytes.size() / 2));
  TScriptedFrontEnd frontEnd;
  TImportLogLines log;
  EXPECT_TRUE(RestoreBackup(dir / "cut.tar.gz", dir / "cut", frontEnd, log).Refused);
  EXPECT_FALSE(PathExists(dir / "cut"));
  EXPECT_FALSE(RestoreBackup(whole, dir / "whole", frontEnd, log).Refused);
  EXPECT_EQ(ReadBytes(dir / "whole/Posts/a.txt"), std::string(100000, 'x'));
}

TEST(RestoreBackup, SafePaths) {
  for (const char* path : {"a", "a/b.txt", "Posts/Attach/x y.png", "..a/b..", ".hidden"})
    EXPECT_TRUE(IsSafeArchivePath(path)) << path;
  for (const char* path : {"", "/a", "a/../b", "..", "a//b", "a/./b", "a\\b", "a/\x01"})
    EXPECT_FALSE(IsSafeArchivePath(path)) << path;
}

}  // namespace
}  // namespace brindle
