// Logins on the server: the throttle's turns and the verified-digest cache, on a clock the
// tests set; and, end to end, the slow-down, its log lines and the upgrade of old hashes.
#include <sqlite3.h>

#include <fstream>

#include "server/login_throttle.h"
#include "server/password_hash.h"
#include "server/verified_digests.h"
#include "share_fixture.h"

namespace brindle::test {
namespace {

using server::TLoginThrottle;
using server::TVerifiedDigests;
using std::chrono::minutes;
using std::chrono::seconds;
using TTime = std::chrono::steady_clock::time_point;

const TTime kStart = TTime() + std::chrono::hours(1);

TEST(LoginThrottle, DelayGrowsAfterTheFreeFailures) {
  const int delays[] = {0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 60, 60};
  for (int failures = 0; failures < 12; ++failures)
    EXPECT_EQ(TLoginThrottle::DelayAfter(failures), seconds(delays[failures])) << failures;
  EXPECT_EQ(TLoginThrottle::DelayAfter(1000), seconds(60));
}

TEST(LoginThrottle, AttemptsOnAThrottledAccountWaitTheirTurnsOneDelayApart) {
  TLoginThrottle throttle;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(throttle.Reserve("alice", "10.0.0.1", kStart), kStart);
    throttle.Failed("alice", "10.0.0.1", kStart);
  }
  // Three failures cost nothing; the fourth makes the next attempt wait a second.
  EXPECT_EQ(throttle.Reserve("alice", "10.0.0.2", kStart), kStart);
  EXPECT_EQ(throttle.Failed("alice", "10.0.0.2", kStart), 4);
  // Sent together, attempts get turns one delay apart, from any address.
  EXPECT_EQ(throttle.Reserve("alice", "10.0.0.3", kStart), kStart + seconds(1));
  EXPECT_EQ(throttle.Reserve("alice", "10.0.0.4", kStart), kStart + seconds(2));
  // Another account from a fresh address is not held up.
  EXPECT_EQ(throttle.Reserve("bob", "10.0.0.5", kStart), kStart);
  // The address that failed four times is held up for any account.
  throttle.Failed("carol", "10.0.0.9", kStart);
  for (int i = 0; i < 3; ++i)
    throttle.Failed("dave" + std::to_string(i), "10.0.0.9", kStart);
  EXPECT_EQ(throttle.Reserve("erin", "10.0.0.9", kStart), kStart + seconds(1));

  // A success clears the account's count, not the address's.
  throttle.Succeeded("alice");
  EXPECT_EQ(throttle.Reserve("alice", "10.0.0.6", kStart + seconds(10)), kStart + seconds(10));
  EXPECT_EQ(throttle.Reserve("alice", "10.0.0.9", kStart + seconds(10)),
            kStart + seconds(10));  // its delay has passed
  // Counts are forgotten a while after their last failure.
  const TTime later = kStart + TLoginThrottle::kForgetAfter + seconds(1);
  EXPECT_EQ(throttle.Failed("erin", "10.0.0.9", later), 1);
  EXPECT_EQ(throttle.Reserve("frank", "10.0.0.9", later), later);
}

TEST(LoginThrottle, AttemptsTooFarBehindAreRefused) {
  TLoginThrottle throttle;
  for (int i = 0; i < 8; ++i)
    throttle.Failed("alice", "10.0.0.1", kStart);  // a 16 s delay
  int waiting = 0;
  while (throttle.Reserve("alice", "10.0.0.1", kStart))
    ++waiting;
  EXPECT_EQ(waiting, 7);  // turns at 16, 32, ..., 112 s; the next, at 128 s, is too far
}

TEST(VerifiedDigests, RememberedForAShortTimeAndOnlyForTheStoredHash) {
  TVerifiedDigests verified;
  const server::TStoredAccount alice{"alice", "salt", "hash", 600000, false};
  verified.Add(alice, "digest", kStart);
  EXPECT_TRUE(verified.Contains(alice, "digest", kStart + seconds(59)));
  EXPECT_FALSE(verified.Contains(alice, "digest", kStart + TVerifiedDigests::kLifetime));
  EXPECT_FALSE(verified.Contains(alice, "other", kStart));
  server::TStoredAccount changed = alice;
  changed.hash = "new hash";
  EXPECT_FALSE(verified.Contains(changed, "digest", kStart));
  // Parts are told apart by their lengths, not run together.
  const server::TStoredAccount shifted{"alic", "salt", "hash", 600000, false};
  EXPECT_FALSE(verified.Contains(shifted, "edigest", kStart));
  // Another process has another key.
  TVerifiedDigests other;
  EXPECT_FALSE(other.Contains(alice, "digest", kStart));
}

class ServerLoginTest : public TShareTest {
 protected:
  std::string Rights(const std::string& user, const std::string& digest) {
    TScriptedFrontEnd quiet;
    return HttpGet(quiet,
                   SharingScriptUrl("") + "?&action=checkrights&user=" + user + "&pass=" + digest);
  }
};

TEST_F(ServerLoginTest, FailedLoginsAreLoggedWithAddressAndAccountAndThenSlowed) {
  ASSERT_EQ(RunServerTool({"user", "add", "alice", "secret", "--batch", "--db", db}), 0);
  const std::string log = home / "server.log";
  server = std::make_unique<TServerProcess>(db, std::vector<std::string>{}, log);
  setenv("BRINDLE_SHARE_URL", server->BaseUrl().c_str(), 1);

  const std::string wrong = "0123456789abcdef0123456789abcdef";
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Rights("alice", wrong), "ERR=Wrong user name or password.") << i;
  EXPECT_EQ(Rights("ev%1B[2Jil", wrong), "ERR=Wrong user name or password.");
  // The right password still gets in, after its turn.
  EXPECT_EQ(Rights("alice", PasswordDigest("secret")), "BAT=YES");
  server.reset();

  const std::string text = ReadBytes(log);
  EXPECT_EQ(text.find(wrong), std::string::npos) << text;
  EXPECT_EQ(text.find(PasswordDigest("secret")), std::string::npos) << text;
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "login failed: account \"alice\" from 127.0.0.1, failure 1 of the account",
                       "login failed: account \"alice\" from 127.0.0.1, failure 2 of the account",
                       "login failed: account \"alice\" from 127.0.0.1, failure 3 of the account",
                       "login failed: account \"alice\" from 127.0.0.1, failure 4 of the account",
                       "login failed: account \"ev\\x1b[2Jil\" from 127.0.0.1 (no such account), "
                       "failure 1 of the account",
                   }));
}

// A database of the first servers: no version row, hashes of 5,000 rounds.
TEST_F(ServerLoginTest, OldDatabasesAreUpgradedAndTheirHashesAtTheNextLogin) {
  const std::string salt = "0123456789abcdef";
  const std::string oldHash =
      server::HashDigest(PasswordDigest("secret"), salt, server::kFirstHashIterations);
  {
    sqlite3* old = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &old), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(old,
                           "CREATE TABLE accounts (name BLOB PRIMARY KEY, salt BLOB NOT NULL,"
                           " hash BLOB NOT NULL, batch INTEGER NOT NULL DEFAULT 0);"
                           "CREATE TABLE posts (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " name BLOB NOT NULL, fingerprint BLOB NOT NULL UNIQUE,"
                           " title BLOB NOT NULL, body BLOB NOT NULL, uploader BLOB NOT NULL);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(old, "INSERT INTO accounts VALUES (?1, ?2, ?3, 1)", -1, &insert, nullptr);
    sqlite3_bind_blob(insert, 1, "alice", 5, SQLITE_STATIC);
    sqlite3_bind_blob(insert, 2, salt.data(), static_cast<int>(salt.size()), SQLITE_STATIC);
    sqlite3_bind_blob(insert, 3, oldHash.data(), static_cast<int>(oldHash.size()), SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
    sqlite3_close(old);
  }
  server = std::make_unique<TServerProcess>(db);
  setenv("BRINDLE_SHARE_URL", server->BaseUrl().c_str(), 1);
  EXPECT_EQ(Rights("alice", PasswordDigest("x")), "ERR=Wrong user name or password.");
  EXPECT_EQ(Rights("alice", PasswordDigest("secret")), "BAT=YES");

  const auto store = server::OpenShareStore(db, 1);
  const auto alice = store->FindAccount("alice");
  ASSERT_TRUE(alice);
  EXPECT_EQ(alice->iterations, server::kHashIterations);
  EXPECT_EQ(alice->hash,
            server::HashDigest(PasswordDigest("secret"), alice->salt, server::kHashIterations));
  EXPECT_TRUE(alice->batch);
  // A new server process, without the cache, checks the new hash.
  server = std::make_unique<TServerProcess>(db);
  setenv("BRINDLE_SHARE_URL", server->BaseUrl().c_str(), 1);
  EXPECT_EQ(Rights("alice", PasswordDigest("secret")), "BAT=YES");
}

}  // namespace
}  // namespace brindle::test
