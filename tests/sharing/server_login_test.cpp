// Logins on the server: the throttle's turns and the verified-digest cache, on a clock the
// tests set; and, end to end, the slow-down, its log lines and the upgrade of old hashes.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "raw_http.h"
#include "server/login_throttle.h"
#include "server/password_hash.h"
#include "server/verified_digests.h"
#include "share_engines.h"
#include "share_fixture.h"

namespace brindle::test {
namespace {

using server::TLoginThrottle;
using server::TVerifiedDigests;
using std::chrono::minutes;
using std::chrono::seconds;
using TTime = TLoginThrottle::TClock::time_point;

const TTime kStart = TTime() + seconds(1800000000);

TEST(LoginThrottle, DelayGrowsAfterTheFreeFailures) {
  const int delays[] = {0, 0, 0, 1, 2, 4, 8, 16, 32, 60, 60};
  for (int failures = 0; failures < 11; ++failures)
    EXPECT_EQ(TLoginThrottle::DelayAfter(failures), seconds(delays[failures])) << failures;
  EXPECT_EQ(TLoginThrottle::DelayAfter(1000), seconds(60));
}

// The counts live in the store: run against both engines.
class LoginThrottleTest : public testing::TestWithParam<TEngine> {
 protected:
  void SetUp() override {
    where = NewDatabase(GetParam(), home);
    store = server::OpenShareStore(where, 2);
  }
  // One attempt that failed: its slot, then its failure; the account's failure count.
  static int Fail(TLoginThrottle& throttle, const std::string& account, const std::string& address,
                  TTime at) {
    EXPECT_TRUE(throttle.Reserve(account, address, at)) << account << " " << address;
    return throttle.Failed(account, address);
  }
  TTempDir home;
  std::string where;
  std::unique_ptr<server::TShareStore> store;
};

TEST_P(LoginThrottleTest, AnAddressIsSlowedFromItsFourthAttemptAndTurnsComeOneDelayApart) {
  TLoginThrottle throttle(*store);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(throttle.Reserve("user" + std::to_string(i), "10.0.0.1", kStart), kStart) << i;
    throttle.Failed("user" + std::to_string(i), "10.0.0.1");
  }
  // Three failures cost nothing; the fourth attempt waits a second; one sent with it waits
  // its turn after that, one delay later.
  EXPECT_EQ(throttle.Reserve("erin", "10.0.0.1", kStart), kStart + seconds(1));
  EXPECT_EQ(throttle.Reserve("erin", "10.0.0.1", kStart), kStart + seconds(3));
  EXPECT_EQ(throttle.Reserve("erin", "10.0.0.2", kStart), kStart);
  // An IPv6 client is one /64.
  for (const char* address : {"2001:db8:1:2::5", "2001:db8:1:2:aaaa::1", "2001:db8:1:2::7"})
    Fail(throttle, "frank", address, kStart);
  EXPECT_EQ(throttle.Reserve("gina", "2001:db8:1:2:ffff:ffff:ffff:ffff", kStart),
            kStart + seconds(1));
  EXPECT_EQ(throttle.Reserve("gina", "2001:db8:1:3::5", kStart), kStart);
  // Counts are forgotten a while after their last failure.
  const TTime later = kStart + TLoginThrottle::kForgetAfter + seconds(1);
  EXPECT_EQ(throttle.Reserve("erin", "10.0.0.1", later), later);
  EXPECT_EQ(Fail(throttle, "user0", "10.0.0.1", later), 1);
}

TEST_P(LoginThrottleTest, AnAccountGuessedAtSlowsOnlyTheAddressesThatFailedOnIt) {
  TLoginThrottle throttle(*store);
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(Fail(throttle, "alice", "10.0.0." + std::to_string(i), kStart), i);
  EXPECT_EQ(throttle.Reserve("alice", "10.0.0.1", kStart), kStart + seconds(2));
  EXPECT_EQ(throttle.Reserve("alice", "10.0.0.4", kStart), kStart + seconds(6));
  // Her owner, elsewhere, is not held up; nor is another account from a failing address.
  EXPECT_EQ(throttle.Reserve("alice", "192.0.2.7", kStart), kStart);
  EXPECT_EQ(throttle.Reserve("bob", "10.0.0.1", kStart), kStart);
  // A success clears the account's count.
  throttle.Succeeded("alice", "192.0.2.7");
  EXPECT_EQ(throttle.Reserve("alice", "10.0.0.4", kStart + seconds(10)), kStart + seconds(10));
}

// Attempts sent at once are counted as they come, before any of them is checked.
TEST_P(LoginThrottleTest, AttemptsSentAtOnceWaitTheirTurnsOrAreRefused) {
  TLoginThrottle throttle(*store);
  std::vector<TTime> turns;
  while (const auto slot = throttle.Reserve("alice", "10.0.0.1", kStart))
    turns.push_back(*slot);
  // Three at once, then turns 1, 2, 4 and 8 s apart; the next, at 31 s, is too far.
  EXPECT_EQ(turns,
            (std::vector<TTime>{kStart, kStart, kStart, kStart + seconds(1), kStart + seconds(3),
                                kStart + seconds(7), kStart + seconds(15)}));
  // A right one among them is taken back.
  EXPECT_EQ(throttle.Reserve("bob", "10.0.0.9", kStart), kStart);
  throttle.Succeeded("bob", "10.0.0.9");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(throttle.Reserve("carol", "10.0.0.9", kStart), kStart) << i;
}

// Two server processes are two stores on one database: they count the same failures.
TEST_P(LoginThrottleTest, ProcessesSharingADatabaseCountTogether) {
  const auto other = server::OpenShareStore(where, 2);
  TLoginThrottle first(*store);
  TLoginThrottle second(*other);
  EXPECT_EQ(Fail(first, "alice", "10.0.0.1", kStart), 1);
  EXPECT_EQ(Fail(second, "alice", "10.0.0.1", kStart), 2);
  EXPECT_EQ(Fail(first, "alice", "10.0.0.1", kStart), 3);
  EXPECT_EQ(second.Reserve("alice", "10.0.0.1", kStart), kStart + seconds(1));
  EXPECT_EQ(first.Reserve("alice", "10.0.0.1", kStart), kStart + seconds(3));
}

INSTANTIATE_TEST_SUITE_P(Engines, LoginThrottleTest,
                         testing::Values(TEngine::Sqlite, TEngine::Postgres), EngineName);

TEST(VerifiedDigests, RememberedForAShortTimeAndOnlyForTheStoredHash) {
  const auto start = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
  TVerifiedDigests verified;
  const server::TStoredAccount alice{"alice", "salt", "hash", 600000, false};
  verified.Add(alice, "digest", start);
  EXPECT_TRUE(verified.Contains(alice, "digest", start + seconds(59)));
  EXPECT_FALSE(verified.Contains(alice, "digest", start + TVerifiedDigests::kLifetime));
  EXPECT_FALSE(verified.Contains(alice, "other", start));
  server::TStoredAccount changed = alice;
  changed.hash = "new hash";
  EXPECT_FALSE(verified.Contains(changed, "digest", start));
  // Parts are told apart by their lengths, not run together.
  const server::TStoredAccount shifted{"alic", "salt", "hash", 600000, false};
  EXPECT_FALSE(verified.Contains(shifted, "edigest", start));
  // Another process has another key.
  TVerifiedDigests other;
  EXPECT_FALSE(other.Contains(alice, "digest", start));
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

namespace brindle::test {
namespace {

// The server under guessing, on both engines.
class ServerGuessingTest : public TShareTest, public testing::WithParamInterface<TEngine> {
 protected:
  void SetUp() override {
    TShareTest::SetUp();
    db = NewDatabase(GetParam(), home);
    ASSERT_EQ(RunServerTool({"user", "add", "alice", "secret", "--batch", "--db", db}), 0);
  }
  static std::string Rights(const TServerProcess& to, const std::string& user,
                            const std::string& digest, const char* from = nullptr) {
    return Exchange(to.Port(), "GET",
                    "/brindle/servshare.php?&action=checkrights&user=" + user + "&pass=" + digest,
                    {}, from);
  }
  const std::string wrong = "0123456789abcdef0123456789abcdef";
};

// Twelve wrong guesses sent at once from another address queue up one delay apart; alice,
// logging in meanwhile, is answered while most of them still wait.
TEST_P(ServerGuessingTest, TheOwnerIsNotHeldUpByAnotherAddressGuessing) {
  TServerProcess process(db);
  std::atomic<int> answered = 0;
  std::vector<std::thread> guesses;
  for (int i = 0; i < 12; ++i) {
    guesses.emplace_back([&] {
      Rights(process, "alice", wrong, "127.0.0.2");
      ++answered;
    });
  }
  while (answered < 4)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Rights(process, "alice", PasswordDigest("secret")), "BAT=YES");
  EXPECT_LT(answered.load(), 12) << "alice's login waited for the guesses";
  for (auto& guess : guesses)
    guess.join();
}

TEST_P(ServerGuessingTest, GuessesSpreadOverTwoProcessesAreCountedTogether) {
  const std::string firstLog = home / "first.log";
  const std::string secondLog = home / "second.log";
  {
    TServerProcess first(db, {}, firstLog);
    TServerProcess second(db, {}, secondLog);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(Rights(first, "alice", wrong, "127.0.0.2"), "ERR=Wrong user name or password.");
      EXPECT_EQ(Rights(second, "alice", wrong, "127.0.0.2"), "ERR=Wrong user name or password.");
    }
  }
  const std::string second = ReadBytes(secondLog);
  EXPECT_NE(second.find("failure 2 of the account"), std::string::npos) << second;
  EXPECT_NE(second.find("failure 4 of the account"), std::string::npos) << second;
  EXPECT_NE(ReadBytes(firstLog).find("failure 3 of the account"), std::string::npos);
}

// A wrong password costs as long for a missing account as for an existing one: the median
// time of one lies within half and twice the other's (each try from an address of its own,
// so that none is throttled).
TEST_P(ServerGuessingTest, AMissingAccountTakesAsLongAsAnExistingOne) {
  TServerProcess process(db);
  const auto median = [&](const std::string& user, int firstAddress) {
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) {
      const std::string from = "127.0.1." + std::to_string(firstAddress + i);
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(Rights(process, user, wrong, from.c_str()), "ERR=Wrong user name or password.");
      times.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  };
  const double existing = median("alice", 1);
  const double missing = median("nobody-here", 101);
  EXPECT_GT(missing, existing / 2) << existing << " s against " << missing << " s";
  EXPECT_LT(missing, existing * 2) << existing << " s against " << missing << " s";
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerGuessingTest,
                         testing::Values(TEngine::Sqlite, TEngine::Postgres), EngineName);

}  // namespace
}  // namespace brindle::test
