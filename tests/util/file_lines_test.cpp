#include "util/file_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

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

}  // namespace
}  // namespace brindle
