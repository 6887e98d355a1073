#include "search/fingerprint_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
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

// The fingerprints handed out are views into the cache: they hold when the cache is moved, and
// when entries are kept after them (short names and long ones, new and replaced).
TEST(FingerprintCache, FingerprintsHandedOutHoldWhileTheCacheLives) {
  TTempDir dir;
  const std::string path = dir / "group.fingerprints";
  WriteCache(path, {{"a", kFingerprint}, {"tip_0001", kOther}});
  std::optional<TFingerprintCache> moved;
  std::optional<std::string_view> first;
  {
    TFingerprintCache cache(path, "d");
    first = cache.Reuse("a", kOld);
    moved.emplace(std::move(cache));
  }
  ASSERT_EQ(first, kFingerprint);
  const std::optional<std::string_view> second = moved->Reuse("tip_0001", kOld);
  for (int i = 0; i < 1000; ++i)
    moved->Keep(i % 2 == 0 ? "b" + std::to_string(i) : std::string(40, 'n') + std::to_string(i),
                kOld, kOther);
  moved->Keep("tip_0001", kOld, kFingerprint);
  EXPECT_EQ(first, kFingerprint);
  EXPECT_EQ(second, kOther);
  EXPECT_EQ(moved->Reuse("tip_0001", kOld), kFingerprint);
  EXPECT_EQ(moved->Reuse("b998", kOld), kOther);
  ASSERT_TRUE(moved->Save(true));
  moved.reset();
  TFingerprintCache reread(path, "d");
  EXPECT_EQ(reread.Reuse("a", kOld), kFingerprint);
  EXPECT_EQ(reread.Reuse(std::string(40, 'n') + "999", kOld), kOther);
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

// A file that does not read back whole, or is not this group's, is not used at all: nothing
// comes back that the cache did not keep for this group.
TEST(FingerprintCache, ADamagedFileIsIgnored) {
  TTempDir dir;
  const std::string path = dir / "group.fingerprints";
  WriteCache(path, {{"good", kFingerprint}, {"other", kOther}});
  const std::string whole = ReadBytes(path);
  ASSERT_EQ(TFingerprintCache(path, "d").Reuse("good", kOld), kFingerprint);
  const auto nothingReused = [&](const std::string& file) {
    WriteBytes(path, file);
    TFingerprintCache cache(path, "d");
    return !cache.Reuse("good", kOld) && !cache.Reuse("other", kOld);
  };
  // Cut at every length, and every byte changed (a letter of a fingerprint into another
  // letter makes a fingerprint of the right form).
  for (size_t size = 0; size < whole.size(); ++size)
    EXPECT_TRUE(nothingReused(whole.substr(0, size))) << "cut to " << size;
  for (size_t at = 0; at < whole.size(); ++at) {
    std::string changed = whole;
    changed[at] = changed[at] == 'B' ? 'C' : 'B';
    EXPECT_TRUE(nothingReused(changed)) << "byte " << at << " changed";
  }
  const std::string line = std::string(kFingerprint) + "\t120 1000000000 1000000000 42\tgood\n";
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"bytes after the end", whole + line},
      {"the previous format", "Brindle fingerprints 1\td\n" + line},
      {"no header", line},
      {"binary", std::string("\0\x1a\x1b[2J\r\n", 8) + line},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(nothingReused(c.file)) << c.what;

  // Another group's file renamed to this group's name, with the same posts and stamps.
  WriteCache(dir / "another.fingerprints", {{"good", kFingerprint}});
  ASSERT_EQ(::rename((dir / "another.fingerprints").c_str(), path.c_str()), 0);
  EXPECT_EQ(TFingerprintCache(path, "d").Reuse("good", kOld), std::nullopt);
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
