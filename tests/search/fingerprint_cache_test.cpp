#include "search/fingerprint_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace brindle {
namespace {

using test::ReadBytes;
using test::TTempDir;
using test::WriteBytes;

constexpr char kFingerprint[] = "ABCDEFGHIJKLMNOPQRSTUVW";
constexpr char kOther[] = "abcdefghijklmnopqrstuvw";
// A stamp of a file last changed long ago (a settled stamp).
constexpr TPostStamp kOld{120, 1'000'000'000, 1'000'000'000, 42};

std::string StampText(const TPostStamp& stamp) {
  return std::to_string(stamp.Size) + " " + std::to_string(stamp.MtimeNs) + " " +
         std::to_string(stamp.CtimeNs) + " " + std::to_string(stamp.Inode);
}

// Writes a cache file of the posts `kept` (name, fingerprint), all with the stamp kOld.
void WriteCache(const std::string& path,
                const std::vector<std::pair<std::string, std::string>>& kept) {
  TFingerprintCache cache(path, "d");
  for (const auto& [name, fingerprint] : kept)
    cache.Keep(name, kOld, fingerprint);
  ASSERT_TRUE(cache.Save(true));
}

TEST(FingerprintCache, KeptFingerprintsComeBackWhileTheStampHolds) {
  TTempDir dir;
  const std::string path = dir / "cache/group.fingerprints";  // the folder is made
  {
    TFingerprintCache cache(path, "dictionary 1");
    cache.Keep("tip_0001", kOld, kFingerprint);
    cache.Keep("name\twith tabs and spaces ", kOld, kOther);
    cache.Keep("empty", kOld, "");
    ASSERT_TRUE(cache.Save(true));
  }
  TFingerprintCache cache(path, "dictionary 1");
  EXPECT_EQ(cache.Reuse("tip_0001", kOld), kFingerprint);
  EXPECT_EQ(cache.Reuse("name\twith tabs and spaces ", kOld), kOther);
  EXPECT_EQ(cache.Reuse("empty", kOld), "");
  EXPECT_EQ(cache.Reuse("tip_0002", kOld), std::nullopt);
  // Any field of the stamp changed: the post is read again.
  const TPostStamp changed[] = {{121, kOld.MtimeNs, kOld.CtimeNs, kOld.Inode},
                                {kOld.Size, kOld.MtimeNs + 1, kOld.CtimeNs, kOld.Inode},
                                {kOld.Size, kOld.MtimeNs, kOld.CtimeNs + 1, kOld.Inode},
                                {kOld.Size, kOld.MtimeNs, kOld.CtimeNs, kOld.Inode + 1}};
  for (const TPostStamp& stamp : changed)
    EXPECT_EQ(cache.Reuse("tip_0001", stamp), std::nullopt) << StampText(stamp);
  // Another dictionary or code page: nothing is reused.
  TFingerprintCache other(path, "dictionary 2");
  EXPECT_EQ(other.Reuse("tip_0001", kOld), std::nullopt);
}

TEST(FingerprintCache, AStampTakenRightAfterAChangeIsNeverReused) {
  TTempDir dir;
  const std::string path = dir / "group.fingerprints";
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const TPostStamp fresh{120, now, now, 7};
  TFingerprintCache cache(path, "d");
  cache.Keep("tip_0001", fresh, kFingerprint);
  ASSERT_TRUE(cache.Save(true));
  EXPECT_EQ(TFingerprintCache(path, "d").Reuse("tip_0001", fresh), std::nullopt);
}

TEST(FingerprintCache, AWholeCheckDropsThePostsItNoLongerHas) {
  TTempDir dir;
  const std::string path = dir / "group.fingerprints";
  WriteCache(path, {{"kept", kFingerprint}, {"gone", kOther}});
  {
    // Interrupted after the first post: the other keeps its fingerprint.
    TFingerprintCache cache(path, "d");
    ASSERT_EQ(cache.Reuse("kept", kOld), kFingerprint);
    ASSERT_TRUE(cache.Save(false));
    EXPECT_EQ(TFingerprintCache(path, "d").Reuse("gone", kOld), kOther);
  }
  TFingerprintCache cache(path, "d");
  ASSERT_EQ(cache.Reuse("kept", kOld), kFingerprint);
  ASSERT_TRUE(cache.Save(true));
  TFingerprintCache after(path, "d");
  EXPECT_EQ(after.Reuse("gone", kOld), std::nullopt);
  EXPECT_EQ(after.Reuse("kept", kOld), kFingerprint);
}

TEST(FingerprintCache, ANameWithALineBreakIsNotKept) {
  TTempDir dir;
  const std::string path = dir / "group.fingerprints";
  WriteCache(path, {{"two\nlines", kFingerprint}, {"plain", kOther}});
  TFingerprintCache again(path, "d");
  EXPECT_EQ(again.Reuse("two\nlines", kOld), std::nullopt);
  EXPECT_EQ(again.Reuse("lines", kOld), std::nullopt);
  EXPECT_EQ(again.Reuse("plain", kOld), kOther);
}

// A file that does not read back whole is not used at all.
TEST(FingerprintCache, ADamagedFileIsIgnored) {
  const std::string header = "Brindle fingerprints 1\td\n";
  const std::string good = std::string(kFingerprint) + "\t120 1000000000 1000000000 42\tgood\n";
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"cut short", header + good + std::string(kOther) + "\t120 1000000000 10"},
      {"a fingerprint of other characters",
       header + good + "ABCDEFGHIJKLMNOPQRSTUV!\t120 1000000000 1000000000 42\tbad\n"},
      {"a short fingerprint", header + good + "ABC\t120 1000000000 1000000000 42\tbad\n"},
      {"a stamp field that is no number",
       header + good + std::string(kOther) + "\t120 x 1000000000 42\tbad\n"},
      {"a missing stamp field", header + good + std::string(kOther) + "\t120 1 1\tbad\n"},
      {"no name", header + good + std::string(kOther) + "\t120 1 1 1\n"},
      {"another format", "Brindle fingerprints 2\td\n" + good},
      {"no header", good},
      {"binary", std::string("\0\x1a\x1b[2J\r\n", 8) + good},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    WriteBytes(dir / "group.fingerprints", c.file);
    TFingerprintCache cache(dir / "group.fingerprints", "d");
    EXPECT_EQ(cache.Reuse("good", kOld), std::nullopt) << c.what;
  }
}

TEST(FingerprintCache, AFolderThatCannotBeMadeFailsTheSaveOnly) {
  TTempDir dir;
  WriteBytes(dir / "file", "not a folder");
  TFingerprintCache cache(dir / "file/group.fingerprints", "d");
  cache.Keep("tip_0001", kOld, kFingerprint);
  EXPECT_FALSE(cache.Save(true));
  EXPECT_EQ(ReadBytes(dir / "file"), "not a folder");
}

}  // namespace
}  // namespace brindle
