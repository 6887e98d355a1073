/*
 * Checks how a file becomes an attachment of a post and how the marker in the post's text leads
 * back to it. On the way in, a base name taken from the post, a tick and the source's extension
 * form a free file name, under which the file is copied. On the way out, a marker yields a bare
 * file name, which is looked up in the attachment folder and, for pictures, scaled for display.
 * The tests work on real files in temporary folders, so earlier writes decide which names later
 * calls find taken.
 */
#include "posttext/attachments.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/post_operations.h"
#include "catalogue/topic_list.h"
#include "support/scripted_frontend.h"
#include "support/temp_dir.h"
#include "util/files.h"

namespace brindle {
namespace {

using test::ReadBytes;
using test::TTempDir;
using test::WriteBytes;

TEST(AttachmentsTest, NamesCarryThePostTheTickAndTheExtension) {
  TTempDir dir;
  const std::string folder = dir / "g/Attach/";
  // The tick is written modulo 65536: 70000 - 65536 = 4464. The extension keeps the case of the
  // source name.
  EXPECT_EQ(NewAttachmentPath(folder, "tip_0007", "/src/Shot.PNG", 70000),
            folder + "tip_0007_4464.PNG");  // 70000 modulo 65536
  EXPECT_TRUE(FolderExists(folder));        // made for the first attachment
  EXPECT_EQ(NewAttachmentPath(folder, "C_000001", "/src/notes", 5), folder + "C_000001_5");
  // Extensions that are not plain letters and digits are left out.
  EXPECT_EQ(NewAttachmentPath(folder, "t", "/src/a.p\"ng", 1), folder + "t_1");
  EXPECT_EQ(NewAttachmentPath(folder, "t", "/src/a.\x01", 1), folder + "t_1");
  // The dot belongs to a folder here; the file name "c" has no extension.
  EXPECT_EQ(NewAttachmentPath(folder, "t", "/src/a.b/c", 1), folder + "t_1");
}

TEST(AttachmentsTest, ATakenNameGetsACounter) {
  TTempDir dir;
  const std::string folder = dir.Path();
  WriteBytes(folder + "tip_0001_9.gif", "x");
  // The counter goes before the extension, so the copy keeps its file type, and it rises until a
  // name is free.
  EXPECT_EQ(NewAttachmentPath(folder, "tip_0001", "/a/b.gif", 9), folder + "tip_0001_9(1).gif");
  WriteBytes(folder + "tip_0001_9(1).gif", "x");
  EXPECT_EQ(NewAttachmentPath(folder, "tip_0001", "/a/b.gif", 9), folder + "tip_0001_9(2).gif");
  // Two drops within the same tick: the second copy does not overwrite the first.
  bool copied = false;
  WriteBytes(folder + "one.txt", "one");
  WriteBytes(folder + "two.txt", "two");
  // The first copy has to be on disk before the second call, since the existing file is what makes
  // p_3.txt taken.
  const std::string first = AddAttachment(folder, "p", folder + "one.txt", 3, copied);
  EXPECT_TRUE(copied);
  const std::string second = AddAttachment(folder, "p", folder + "two.txt", 3, copied);
  EXPECT_TRUE(copied);
  EXPECT_EQ(second, folder + "p_3(1).txt");
  EXPECT_EQ(ReadBytes(first), "one");
  EXPECT_EQ(ReadBytes(second), "two");
}

TEST(AttachmentsTest, AFailedCopyStillNamesTheTarget) {
  TTempDir dir;
  // Starts as true so that the test notices if the failed copy does not clear it.
  bool copied = true;
  const std::string target = AddAttachment(dir.Path(), "p", dir / "missing.png", 2, copied);
  EXPECT_FALSE(copied);
  EXPECT_EQ(target, dir / "p_2.png");
}

TEST(AttachmentsTest, AFolderThatCannotBeMadeIsReported) {
  TTempDir dir;
  // A plain file stands where a parent folder is needed, so the folder cannot be created.
  WriteBytes(dir / "file", "x");
  try {
    NewAttachmentPath(dir / "file/Attach/", "p", "/a.png", 1);
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot create " + (dir / "file/Attach/"));
  }
}

TEST(AttachmentsTest, TheBaseNameIsThePostsName) {
  TTempDir dir;
  WriteBytes(dir / "Index.txt", "tip_0004 : x\r\n");
  test::TScriptedFrontEnd frontEnd;
  TTopicList topics(frontEnd);
  topics.LoadFromIndexFile(dir.Path());
  // An empty path stands for a post not yet saved: it gets the number after the highest in the
  // index, here 0004 + 1. A saved post gives its own file name without folder and extension.
  EXPECT_EQ(AttachmentBaseName(topics, {"", -1}), "tip_0005");
  EXPECT_EQ(AttachmentBaseName(topics, {dir / "C_000003.txt", 2}), "C_000003");
}

TEST(AttachmentsTest, MarkerFileNamesStayInsideTheFolder) {
  struct Case {
    std::string marker;
    std::string name;
  };
  // A name that could lead out of the folder, or that holds a control character, gives an empty
  // string. Only one leading backslash is dropped, so \\srv\x.png still has backslashes left and
  // is refused. Bytes above 127 pass through unchanged.
  const std::vector<Case> cases = {
      {"[at:\"tip_0001_4.png\"]", "tip_0001_4.png"},
      {"[AT:\"Tip_0001_4.PNG\"]", "Tip_0001_4.PNG"},
      {"[at:\"\\a.png\"]", "a.png"},  // one leading backslash is dropped
      {"[at:\"\"]", "]"},             // an empty name gives the third field
      {"[at:\"", ""},                 // no name at all
      {"[at:\"\xC4\xE3.txt\"]", "\xC4\xE3.txt"},
      {"[at:\"../../etc/passwd\"]", ""},
      {"[at:\"..\"]", ""},
      {"[at:\"a/b.png\"]", ""},
      {"[at:\"/etc/passwd\"]", ""},
      {"[at:\"\\\\srv\\x.png\"]", ""},
      {"[at:\"sub\\x.png\"]", ""},
      {"[at:\"C:x.png\"]", ""},
      {"[at:\"a\x1b.png\"]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    EXPECT_EQ(AttachmentFileName(c.marker), c.name);
  }
}

TEST(AttachmentsTest, FilesAreFoundWithoutRegardToCase) {
  TTempDir dir;
  WriteBytes(dir / "tip_0001_4.png", "x");
  EXPECT_EQ(FindAttachmentFile(dir.Path(), "tip_0001_4.png"), dir / "tip_0001_4.png");
  // The result carries the spelling on disk, not the one asked for, so it can be opened on a
  // case-sensitive file system.
  EXPECT_EQ(FindAttachmentFile(dir.Path(), "TIP_0001_4.PNG"), dir / "tip_0001_4.png");
  EXPECT_EQ(FindAttachmentFile(dir.Path(), "tip_0001_5.png"), "");
  // An empty name, which is what a refused marker yields, finds nothing; a missing folder also
  // gives an empty result instead of an error.
  EXPECT_EQ(FindAttachmentFile(dir.Path(), ""), "");
  EXPECT_EQ(FindAttachmentFile(dir / "missing/", "a"), "");
}

TEST(AttachmentsTest, PictureFilesAndTheirShownSize) {
  for (const char* path : {"a.bmp", "a.JPG", "x/a.jpeg", "a.Gif", "a.png"})
    EXPECT_TRUE(IsPictureFile(path)) << path;
  // Only the last extension counts, and it needs its dot.
  for (const char* path : {"a.txt", "a", "jpg", "a.jpg.zip", "a.tiff"})
    EXPECT_FALSE(IsPictureFile(path)) << path;

  struct Case {
    int width, height, shownWidth, shownHeight;
  };
  // The longer side is limited to 400 and the other follows in proportion: 300x900 gives 300 * 400
  // / 900 = 133.3, so 133. Smaller pictures are not enlarged.
  const std::vector<Case> cases = {
      {800, 600, 400, 300}, {300, 900, 133, 400}, {500, 500, 400, 400},
      {400, 400, 400, 400}, {120, 80, 120, 80},   {401, 1, 400, 1},
      {1000, 5, 400, 2},    {5, 1000, 2, 400},    {1000, 3, 400, 1},  // 1.2 rounds down
      {1600, 5, 400, 1},                                              // 1.25 rounds down
      {1600, 6, 400, 2},                                              // 1.5 rounds to the even 2
      {1600, 10, 400, 2},                                             // 2.5 rounds to the even 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(FittedPictureSize(c.width, c.height), std::make_pair(c.shownWidth, c.shownHeight));
  }
}

TEST(AttachmentsTest, MarkerRangesForColourAndPictures) {
  const std::u16string text = u"x [at:\"a b\"] [AT:\"c?d.png\"]<[at:\"'\"]";
  // Ranges are start and length. The colour run goes on to a delimiter such as a space or "<", so
  // the second marker is coloured from 13 through its bracket at 26.
  EXPECT_EQ(AttachmentColourRanges(text), (std::vector<TTextRange>{{2, 6}, {13, 14}, {28, 8}}));
  // The picture range also stops at "?" and "'", which the colour run passes over: the second
  // marker ends before the "?" at 19, giving length 6.
  EXPECT_EQ(AttachmentMarkerRanges(text), (std::vector<TTextRange>{{2, 6}, {13, 6}, {28, 5}}));
  // A marker inside another's colour run still gets its picture.
  const std::u16string nested = u"[at:\"a'[at:\"b.png\"]";
  // The apostrophe at 6 does not end the colour run, so one run covers all 19 characters, while
  // the picture search stops there and finds the second marker at 7.
  EXPECT_EQ(AttachmentColourRanges(nested), (std::vector<TTextRange>{{0, 19}}));
  EXPECT_EQ(AttachmentMarkerRanges(nested), (std::vector<TTextRange>{{0, 6}, {7, 12}}));
  EXPECT_TRUE(AttachmentMarkerRanges(u"[at:'x'] at:\"y\"").empty());
}

}  // namespace
}  // namespace brindle
