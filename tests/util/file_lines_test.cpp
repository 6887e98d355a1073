#include "util/file_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace brindle {
namespace {

using test::TTempDir;
using test::WriteBytes;

// Bytes that differ from page to page and within a page, so that a byte read to the wrong
// place, lost or doubled shows.
std::string PatternBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(i * 7 + i / 4096);
  return bytes;
}

// Sizes around the page, around the size from which the buffer is a mapping of its own, and
// around and past one huge page (the buffer holds one byte more than the file).
TEST(FileBytesTest, ReadsEveryByteOfFilesOfEverySize) {
  constexpr size_t kMiB = size_t{1} << 20;
  TTempDir dir;
  const std::string path = dir / "bytes";
  for (const size_t size : {size_t{0}, size_t{1}, size_t{4095}, size_t{4096}, kMiB - 2, kMiB - 1,
                            kMiB, 2 * kMiB - 2, 2 * kMiB - 1, 2 * kMiB, 5 * kMiB + 17}) {
    SCOPED_TRACE(size);
    const std::string bytes = PatternBytes(size);
    WriteBytes(path, bytes);
    TFileBytes read = TFileBytes::Read(path);
    ASSERT_EQ(read.View().size(), size);
    EXPECT_TRUE(read.View() == bytes);
    const char* const at = read.View().data();
    const TFileBytes moved = std::move(read);
    EXPECT_EQ(moved.View().data(), at);
    EXPECT_TRUE(moved.View() == bytes);
  }
}

TEST(FileBytesTest, MissingFilesAndFoldersReadEmpty) {
  TTempDir dir;
  EXPECT_TRUE(TFileBytes::Read(dir / "missing").View().empty());
  EXPECT_TRUE(TFileBytes::Read(dir.Path()).View().empty());
}

struct TLines {
  std::vector<std::string> lines;
  bool allInData = true;  // ForEachFileLine gave every line as a view into the data
};

TLines GeneralLines(std::string_view data) {
  TLines result;
  ForEachFileLine(data, [&](std::string_view line, bool inData) {
    result.lines.emplace_back(line);
    result.allInData = result.allInData && inData && line.data() >= data.data() &&
                       line.data() + line.size() <= data.end();
  });
  return result;
}

// Line ends, CRs and byte 26 on both sides of the 64-byte blocks of the vectorised scan, and
// lines that span blocks.
std::vector<std::string> AwkwardLineFiles() {
  std::vector<std::string> files = {
      "",
      "\n",
      "\r",
      "\r\n",
      "a",
      "a\r",
      "a\r\r",
      "\r\ra",
      "a\n\r",
      "a\r\r\n",
      "one\r\ntwo\nthree",
      "\n\n\r\n\n",
      "a\x1a\rb\n",
      "a\r\x1a",
      "a\rb\r\n",
      "\x1a",
      std::string(200, 'x'),
      std::string(200, '\n'),
      std::string(100, '\r') + "\n",
  };
  const std::vector<std::string> marks = {"\n", "\r\n", "\r", "\r\r\n", "\n\r", "\x1a", "\r\x1a"};
  for (const size_t at : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{62}, size_t{63},
                          size_t{64}, size_t{65}, size_t{127}, size_t{128}}) {
    for (const std::string& mark : marks) {
      const std::string before(at, 'b');
      files.push_back(before + mark);
      files.push_back(before + mark + "after\r\n");
      files.push_back(before + mark + std::string(130, 'c') + "\r\nd");
    }
  }
  return files;
}

// Where the vectorised scan gives lines, they are ForEachFileLine's; it is unsure exactly
// where ForEachFileLine copies a line (on machines without SSE2 always).
TEST(PlainFileLinesTest, GivesTheLinesOfTheGeneralRuleOrIsUnsure) {
  for (const std::string& file : AwkwardLineFiles()) {
    SCOPED_TRACE(testing::PrintToString(file));
    const TLines general = GeneralLines(file);
    std::vector<std::string> plain;
    const bool sure = ForEachPlainFileLine(file, [&](std::string_view line) {
      EXPECT_TRUE(line.data() >= file.data() &&
                  line.data() + line.size() <= file.data() + file.size());
      plain.emplace_back(line);
    });
#if defined(__SSE2__)
    EXPECT_EQ(sure, general.allInData);
#endif
    if (sure) {
      EXPECT_EQ(plain, general.lines);
    } else {
      ASSERT_LE(plain.size(), general.lines.size());
      EXPECT_EQ(plain,
                std::vector<std::string>(general.lines.begin(),
                                         general.lines.begin() + static_cast<long>(plain.size())));
    }
  }
}

}  // namespace
}  // namespace brindle
