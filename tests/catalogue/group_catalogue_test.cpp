/*
 * Checks the group catalogue on its own: reading and saving the groups file, selecting a group,
 * the kind tests, and the folder and library paths derived from a group's fields. Tests about the
 * file write it first, load it and then compare raw bytes after a save; the others fill GroupTable
 * by hand. Relative paths resolve against home, and refusals are read from the messages collected
 * in frontEnd. Groups are numbered from 1, so the first row of GroupTable is group 1.
 */
#include "catalogue/group_catalogue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kb_fixture.h"

namespace brindle::test {
namespace {

class GroupCatalogueTest : public TKbTest {
 protected:
  // A catalogue holding one group with the given fields, selected.
  TGroupCatalogue SelectOne(const TUserCategory& group) {
    TGroupCatalogue catalogue;
    catalogue.SetPackedLibsDir(home / "PackedLibs/");
    catalogue.GroupTable.push_back(group);
    // The result is dropped, so a test that depends on the selection having worked, or having
    // failed, must look at CurrentGroup or frontEnd itself.
    catalogue.SelectGroup(1, frontEnd);
    return catalogue;
  }
};

TEST_F(GroupCatalogueTest, LoadsAtMostAHundredGroupsAndKeepsTheRestInTheFile) {
  std::string text;
  for (int i = 1; i <= 105; ++i) {
    text += "[g" + std::to_string(i) + "]\r\nFolder=f" + std::to_string(i) + "\r\n";
  }
  // No header follows, so this line belongs to the last section, [g105], and gives a group beyond
  // the limit a line of its own to preserve.
  WriteGroups(text + "bbsFormID=7\r\n");
  TGroupCatalogue catalogue;
  catalogue.LoadGroups(home / "Brindle.ini");
  ASSERT_EQ(catalogue.GroupCount(), kMaxGroups);
  EXPECT_EQ(catalogue.Group(100).Name, "g100");
  EXPECT_EQ(catalogue.Group(100).Folder, "f100");

  // 105 sections less the 100 loaded leaves 5 that are counted but not held in the table.
  EXPECT_EQ(catalogue.HiddenGroupCount(), 5);
  // Saving rewrites the file from a table that lacks g101 to g105, so their text has to be carried
  // over from the file itself.
  catalogue.SaveGroup(Lock(), home / "Brindle.ini", 100);
  const std::string saved = ReadBytes(home / "Brindle.ini");
  EXPECT_NE(saved.find("[g105]\r\nFolder=f105\r\nbbsFormID=7\r\n"), std::string::npos);

  // Name and folder are both unused, so the full table is the one reason left to refuse.
  EXPECT_FALSE(catalogue.AddGroup("one more", "x", frontEnd));
  EXPECT_EQ(catalogue.GroupCount(), kMaxGroups);
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  // The limit message, in GBK (no language chosen).
  EXPECT_EQ(frontEnd.messages[0].substr(0, 4), "\xb7\xd6\xc0\xe0");
}

TEST_F(GroupCatalogueTest, SavingKeepsUnknownLinesAndAppendsNewSections) {
  WriteGroups("; my groups\r\n[A]\r\nFolder=a\r\nbbsFormID=12\r\nNote=keep me\r\n");
  TGroupCatalogue catalogue;
  catalogue.LoadGroups(home / "Brindle.ini");
  EXPECT_EQ(catalogue.Group(1).bbsFormID, "12");
  // Adding changes the table; the section reaches the file with the SaveGroup call below, which
  // takes the new group's number, 2.
  ASSERT_TRUE(catalogue.AddGroup("B", "b", frontEnd));
  catalogue.SaveGroup(Lock(), home / "Brindle.ini", 2);
  const std::string saved = ReadBytes(home / "Brindle.ini");
  EXPECT_EQ(saved.find("; my groups\r\n[A]\r\n"), 0u);
  EXPECT_NE(saved.find("bbsFormID=12\r\n"), std::string::npos);
  EXPECT_NE(saved.find("Note=keep me\r\n"), std::string::npos);
  // Fields left empty are still written as empty keys, so a new section shows which keys it can
  // hold.
  EXPECT_NE(saved.find("[B]\r\nFolder=b\r\nBasePage=\r\nBaseLink=\r\nBasePath=\r\nCategory=\r\n"
                       "Packed=\r\nPackedFile=\r\n"),
            std::string::npos);
  // A missing [B] would pass here too, since npos is the largest size_t; the check before this one
  // rules that out.
  EXPECT_GT(saved.find("[B]"), saved.find("Note=keep me"));
}

TEST_F(GroupCatalogueTest, Kinds) {
  // Category is matched without regard to case, while Packed parks a group for "on" but not for
  // "yes". An unknown category such as "other" makes an ordinary, writable group.
  struct Case {
    const char* category;
    const char* packed;
    bool sys, share, parked;
  } cases[] = {
      {"SHARE", "", false, true, false},  {"sys", "", true, false, false},
      {"", "on", false, false, true},     {"", "yes", false, false, false},
      {"other", "", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.category) + "/" + c.packed);
    TGroupCatalogue catalogue = SelectOne({"g", "posts", "", "", "", c.category, c.packed, "", ""});
    EXPECT_EQ(catalogue.IsSysGroup(), c.sys);
    EXPECT_EQ(catalogue.IsShareGroup(), c.share);
    EXPECT_EQ(catalogue.IsParkedGroup(), c.parked);
    // Read-only is the union of the three kinds, so with no group selected it is true as well.
    EXPECT_EQ(catalogue.IsReadOnlyGroup(), c.sys || c.share || c.parked);
  }
  // No group: every kind test is true.
  TGroupCatalogue empty;
  EXPECT_TRUE(empty.IsSysGroup() && empty.IsShareGroup() && empty.IsParkedGroup());
}

TEST_F(GroupCatalogueTest, SharingGroupIsTheFirstShareGroup) {
  TGroupCatalogue catalogue;
  catalogue.GroupTable = {{"a", "a", "", "", "", "", "", "", ""},
                          {"b", "Shared\\Pool", "", "", "", "Share", "", "", ""},
                          {"c", "c", "", "", "", "share", "", "", ""}};
  // Groups 2 and 3 both qualify, since case is ignored; the lower number wins. The search runs
  // after the table is filled because its result is what SharingGroup reports.
  catalogue.FindSharingGroup();
  EXPECT_EQ(catalogue.SharingGroup(), 2);
  EXPECT_EQ(catalogue.SharingGroupFolder(), home / "Shared/Pool/");
}

TEST_F(GroupCatalogueTest, LibraryPaths) {
  // Without a PackedFile the last part of the folder names the pair, so "Posts\Delphi" gives
  // Delphi.Idx and Delphi.Lib. An extension is replaced, not extended: "old.v2" gives old.Idx. A
  // relative PackedFile lies under PackedLibs, an absolute one is taken as it stands.
  struct Case {
    const char* folder;
    const char* packedFile;
    std::string index, data;
  } cases[] = {
      {"Posts\\Delphi", "", home / "PackedLibs/Delphi.Idx", home / "PackedLibs/Delphi.Lib"},
      {"Posts/Delphi/", "", home / "PackedLibs/Delphi.Idx", home / "PackedLibs/Delphi.Lib"},
      {"p", "old.v2", home / "PackedLibs/old.Idx", home / "PackedLibs/old.Lib"},
      {"p", "/libs/old", "/libs/old.Idx", "/libs/old.Lib"},
      {"p", "sub\\old", home / "PackedLibs/sub/old.Idx", home / "PackedLibs/sub/old.Lib"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " / " + c.packedFile);
    TGroupCatalogue catalogue = SelectOne({"g", c.folder, "", "", "", "", "", c.packedFile, ""});
    EXPECT_EQ(catalogue.GroupLibIndexPath(), c.index);
    EXPECT_EQ(catalogue.GroupLibDataPath(), c.data);
  }
}

TEST_F(GroupCatalogueTest, SelectionDerivesTheFolderAndCreatesIt) {
  TGroupCatalogue catalogue =
      SelectOne({"Delphi", "Posts\\Delphi", "http://x/", "", "", "", "", "", ""});
  EXPECT_EQ(catalogue.CurrentGroup(), 1);
  EXPECT_EQ(catalogue.GroupName(), "Delphi");
  EXPECT_EQ(catalogue.GroupBasePage(), "http://x/");
  EXPECT_EQ(catalogue.GroupFolder(), home / "Posts/Delphi/");
  EXPECT_TRUE(FolderExists(home / "Posts/Delphi"));

  // A parked group's folder is not created.
  TGroupCatalogue parked = SelectOne({"P", "Parked", "", "", "", "", "On", "", ""});
  EXPECT_EQ(parked.GroupFolder(), home / "Parked/");
  EXPECT_FALSE(PathExists(home / "Parked"));
}

TEST_F(GroupCatalogueTest, AnEmptyFolderIsRefused) {
  TGroupCatalogue catalogue = SelectOne({"Good", "good", "", "", "", "", "", "", ""});
  // A folder of blanks counts as empty.
  catalogue.GroupTable.push_back({"Blank", "  ", "", "", "", "", "", "", ""});
  EXPECT_FALSE(catalogue.SelectGroup(2, frontEnd));
  // The refusal comes before any state changes, so group 1 and its folder stay current.
  EXPECT_EQ(catalogue.CurrentGroup(), 1);
  EXPECT_EQ(catalogue.GroupFolder(), home / "good/");
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_NE(frontEnd.messages[0].find("\"Blank\""), std::string::npos);
}

TEST_F(GroupCatalogueTest, AFolderThatCannotBeMadeEndsTheProgram) {
  // A plain file in the place of the parent makes creating "file/sub" fail whatever rights the
  // test runs with.
  WriteBytes(home / "file", "a file where the folder should be");
  TGroupCatalogue catalogue = SelectOne({"g", "file/sub", "", "", "", "", "", "", ""});
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_NE(frontEnd.messages[0].find(home / "file/sub"), std::string::npos);
  EXPECT_TRUE(frontEnd.EndRequested());
  // The derived folder is kept even though it could not be made; the end request is what stops
  // further work.
  EXPECT_EQ(catalogue.GroupFolder(), home / "file/sub/");
}

TEST_F(GroupCatalogueTest, GroupExistsIgnoresCaseBlanksAndTrailingSeparators) {
  TGroupCatalogue catalogue;
  catalogue.GroupTable.push_back({"Delphi", "Posts\\Delphi", "", "", "", "", "", "", ""});
  // A match on either name or folder is enough. "Posts\Delphi2" is free because whole paths are
  // compared, not prefixes.
  struct Case {
    const char* name;
    const char* folder;
    bool taken;
  } cases[] = {
      {"Other", "posts\\delphi\\", true},
      {"Other", "Posts/Delphi", true},
      {" delphi ", "elsewhere", true},
      {"Other", "Posts\\Delphi2", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(catalogue.GroupExists(c.name, c.folder), c.taken) << c.name << " " << c.folder;
  }
  // A full path naming the same folder is taken too.
  EXPECT_TRUE(catalogue.GroupExists("Other", home / "Posts/Delphi"));
}

TEST_F(GroupCatalogueTest, RemoveAndMarkParked) {
  TGroupCatalogue catalogue = SelectOne({"a", "posts/a", "", "", "", "", "", "", ""});
  catalogue.MarkGroupParked(1);
  EXPECT_EQ(catalogue.Group(1).Packed, "On");
  // An empty PackedFile is filled with the last part of the folder, "posts/a" giving "a", so
  // renaming the folder later does not change which pair is looked up.
  EXPECT_EQ(catalogue.Group(1).PackedFile, "a");

  // A PackedFile that names a path is kept, so the pair is found where it was written.
  TGroupCatalogue withPath = SelectOne({"b", "posts/b", "", "", "", "", "", "/libs/b.v2", ""});
  withPath.MarkGroupParked(1);
  EXPECT_EQ(withPath.Group(1).PackedFile, "/libs/b.v2");
  withPath.SelectGroup(1, frontEnd);
  // The kept value "/libs/b.v2" loses its extension only when the path is derived.
  EXPECT_EQ(withPath.GroupLibDataPath(), "/libs/b.Lib");

  // One group is held, so 0 and 2 are the nearest numbers outside the range; both are refused and
  // leave group 1 to be removed below.
  EXPECT_FALSE(catalogue.RemoveGroup(0));
  EXPECT_FALSE(catalogue.RemoveGroup(2));
  EXPECT_TRUE(catalogue.RemoveGroup(1));
  EXPECT_EQ(catalogue.GroupCount(), 0);
}

}  // namespace
}  // namespace brindle::test
