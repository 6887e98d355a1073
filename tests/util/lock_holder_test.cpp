/*
 * Checks how a lock holder is written to and read from its one-line record, how an flock holder is
 * found in the text of the kernel's lock table, and how processes and users are looked up. The
 * first two parts work on strings built in the tests, so no lock is taken; the last asks the
 * running system.
 */
#include "util/lock_holder.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

namespace brindle {
namespace {

TEST(LockRecordTest, ARecordIsReadBackAndAHostileOneIsNoHolder) {
  const TLockHolder holder{4242, 1000, "parking"};
  EXPECT_EQ(LockRecord(holder), "4242 1000 parking\n");
  EXPECT_EQ(ParseLockRecord(LockRecord(holder)), holder);
  // The purpose is one word, whatever the caller gave.
  EXPECT_EQ(LockRecord({7, 0, "park ing\r\n\x1b"}), "7 0 parking\n");

  // The closing LF shows that a record was written to its end, so "1 0 writing" without it is
  // refused. The record with a NUL byte gives its length, 13, because a string made from the bare
  // literal would stop at the NUL and test a cut record instead.
  const struct {
    std::string record;
    bool holds;
  } cases[] = {
      {"1 0 writing\n", true},
      {"", false},
      {"1 0 writing", false},  // cut short by a kill
      {"1 0 writing\r\n", false},
      {"1 0 \n", false},
      {"1 0 two words\n", false},
      {"0 0 writing\n", false},
      {"-5 0 writing\n", false},
      {"5 -1 writing\n", false},
      {"5  0 writing\n", false},
      {"x 0 writing\n", false},
      {"99999999999999999999 0 writing\n", false},
      {std::string("1 0 wri\0ting\n", 13), false},
      {"1 0 " + std::string(100, 'w') + "\n", false},
      {"\xef\xbb\xbf"
       "1 0 writing\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(ParseLockRecord(c.record).has_value(), c.holds);
  }
}

TEST(FlockHolderTest, TheHolderOfTheFileIsFoundInTheKernelsTable) {
  // The table prints the device numbers in hex and the inode in decimal: major 0xfe and minor 1
  // appear as fe:01, inode 77 as 77.
  const dev_t device = ::makedev(0xfe, 0x1);
  const std::string table =
      "1: POSIX  ADVISORY  WRITE 300 fe:01:77 0 EOF\n"     // not an flock
      "2: FLOCK  ADVISORY  WRITE 301 fe:01:78 0 EOF\n"     // another file
      "3: FLOCK  ADVISORY  WRITE 302 fe:02:77 0 EOF\n"     // another device
      "4: -> FLOCK  ADVISORY  WRITE 303 fe:01:77 0 EOF\n"  // a waiter
      "5: FLOCK  ADVISORY  WRITE 304 fe:01:77 0 EOF\n"     // the holder
      "6: OFDLCK ADVISORY  READ  -1 fe:01:77 0 EOF\n";
  EXPECT_EQ(FlockHolderIn(table, device, 77), 304);
  EXPECT_EQ(FlockHolderIn(table, device, 79), 0);
  EXPECT_EQ(FlockHolderIn("", device, 77), 0);
  // Zero stands for "no holder", also where the matching line carries a pid of -1.
  EXPECT_EQ(FlockHolderIn("5: FLOCK  ADVISORY  WRITE -1 fe:01:77 0 EOF\n", device, 77), 0);
  EXPECT_EQ(
      FlockHolderIn("garbage\n: FLOCK\n5: FLOCK  ADVISORY  WRITE 9x fe:01:77 0 EOF", device, 77),
      0);
}

TEST(LockHolderTest, ProcessesAndUsersAreNamed) {
  EXPECT_EQ(ProcessUid(::getpid()), static_cast<int64_t>(::getuid()));
  EXPECT_TRUE(ProcessRuns(::getpid()));
  EXPECT_FALSE(ProcessRuns(0));
  EXPECT_EQ(UserName(0), "root");
  EXPECT_EQ(UserName(3999999999), "3999999999");  // no such user
}

}  // namespace
}  // namespace brindle
