/*
 * Checks how the address of the sharing server is parsed, chosen and changed. ServerAddressOf
 * cleans up or refuses typed text, SharingServerUrl picks between the environment, the user's
 * setting and the built-in address, and ChangeSharingServer asks the user through a scripted front
 * end. Because BRINDLE_SHARE_URL outranks the setting, each test that depends on it first fixes
 * its value with a TEnvironmentAddress.
 */
#include "sharing/server_address.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "sharing/share_settings.h"
#include "support/scripted_frontend.h"

namespace brindle {
namespace {

using test::TScriptedFrontEnd;

// Sets BRINDLE_SHARE_URL for one test and puts back what was there.
class TEnvironmentAddress {
 public:
  // A null value removes the variable for the test. The old text is copied into a string first,
  // since the pointer from getenv may not survive setenv or unsetenv.
  explicit TEnvironmentAddress(const char* value) {
    if (const char* old = std::getenv("BRINDLE_SHARE_URL"))
      saved_ = old;
    if (value != nullptr) {
      setenv("BRINDLE_SHARE_URL", value, 1);
    } else {
      unsetenv("BRINDLE_SHARE_URL");
    }
  }
  ~TEnvironmentAddress() {
    // An empty optional means the variable did not exist, which differs from one set to "", so it
    // is removed again.
    if (saved_) {
      setenv("BRINDLE_SHARE_URL", saved_->c_str(), 1);
    } else {
      unsetenv("BRINDLE_SHARE_URL");
    }
  }
  TEnvironmentAddress(const TEnvironmentAddress&) = delete;
  TEnvironmentAddress& operator=(const TEnvironmentAddress&) = delete;

 private:
  std::optional<std::string> saved_;
};

TEST(ServerAddressOf, AcceptsBaseAddressesAndRefusesTheRest) {
  const struct {
    std::string typed;
    std::optional<std::string> address;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"http://share.example.org", "http://share.example.org"},
      {"  http://10.0.0.7:8080/  ", "http://10.0.0.7:8080"},
      {"HTTP://Host//", "http://Host"},
      {"http://[::1]:8080", "http://[::1]:8080"},
      {"http://[::1]", "http://[::1]"},
      {"https://share.example.org", "https://share.example.org"},
      {"ftp://host", std::nullopt},
      {"host:8080", std::nullopt},
      {"http://", std::nullopt},
      {"http://:80", std::nullopt},
      {"http://host/brindle", std::nullopt},
      {"http://host?a=b", std::nullopt},
      {"http://user:pw@host", std::nullopt},
      {"http://host:0", std::nullopt},
      {"http://host:65536", std::nullopt},
      {"http://host:80x", std::nullopt},
      {"http://host:", std::nullopt},
      {"http://[::1", std::nullopt},
      {"http://[::1]x", std::nullopt},
      {"http://a b", std::nullopt},
      {"http://host\r\nX-Injected: 1", std::nullopt},
      {std::string("http://ho\0st", 12), std::nullopt},
      {"http://host\x1b[2J", std::nullopt},
      {"http://h\xb2\xe2.cn", std::nullopt},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_EQ(ServerAddressOf(c.typed, problem), c.address) << c.typed;
    // The problem text is filled exactly when the address is refused.
    EXPECT_EQ(problem.empty(), c.address.has_value()) << c.typed;
  }
}

TEST(SharingServerUrl, EnvironmentThenChosenThenBuiltIn) {
  {
    const TEnvironmentAddress none(nullptr);
    EXPECT_EQ(SharingServerUrl(""), BuiltInSharingServerUrl());
    EXPECT_EQ(SharingServerUrl("http://chosen:81"), "http://chosen:81");
    // A hand-edited value that is no address is not used.
    EXPECT_EQ(SharingServerUrl("http://chosen/path"), BuiltInSharingServerUrl());
    EXPECT_NE(SharingServerHint().find("Options"), std::string::npos);
  }
  {
    const TEnvironmentAddress set("http://from-env:82/");
    // The environment's value is cleaned up as well: its final slash is gone.
    EXPECT_EQ(SharingServerUrl("http://chosen:81"), "http://from-env:82");
    EXPECT_NE(SharingServerHint().find("BRINDLE_SHARE_URL"), std::string::npos);
  }
}

TEST(ChangeSharingServer, AsksUntilTheAddressIsGoodAndKeepsItOnCancel) {
  const TEnvironmentAddress none(nullptr);
  TScriptedFrontEnd frontEnd;
  TSettings settings;
  settings.SharingServer = "http://old:80";
  // Answers are used in order: the first has a blank inside and is refused with a message, so the
  // question comes again; the second loses its outer blanks and final slash.
  frontEnd.textAnswers = {std::string("http://new host"), std::string(" http://new:8081/ ")};
  ChangeSharingServer(frontEnd, settings);
  EXPECT_EQ(settings.SharingServer, "http://new:8081");
  ASSERT_EQ(frontEnd.messages.size(), 1u);  // the refusal of the first answer
  EXPECT_NE(frontEnd.messages[0].find("blanks"), std::string::npos);

  // nullopt stands for Cancel and leaves the setting alone, whereas the empty text below is a real
  // answer that clears it.
  frontEnd.textAnswers = {std::nullopt};
  ChangeSharingServer(frontEnd, settings);
  EXPECT_EQ(settings.SharingServer, "http://new:8081");

  frontEnd.textAnswers = {std::string("")};
  ChangeSharingServer(frontEnd, settings);
  EXPECT_EQ(settings.SharingServer, "");
}

TEST(ChangeSharingServer, SaysWhenTheEnvironmentOverridesTheChoice) {
  const TEnvironmentAddress set("http://from-env:82");
  TScriptedFrontEnd frontEnd;
  TSettings settings;
  frontEnd.textAnswers = {std::string("http://chosen:81")};
  ChangeSharingServer(frontEnd, settings);
  // The choice is stored even though the environment still wins; the single message names the
  // variable responsible.
  EXPECT_EQ(settings.SharingServer, "http://chosen:81");
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_NE(frontEnd.messages[0].find("BRINDLE_SHARE_URL"), std::string::npos);
}

}  // namespace
}  // namespace brindle
