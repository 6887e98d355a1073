/*
 * Checks how settings travel between a TSettings and Setting.ini in the fixture's home folder.
 * Tests either write raw bytes and load them, or save and then inspect the bytes on disk, so
 * reading and writing are pinned separately. SaveSettings edits the file already there, so what a
 * save writes can depend on keys left by an earlier one. The password tests also rely on a key
 * file in a private folder under home, which has to survive between the save and the load.
 */
#include "catalogue/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "catalogue/protected_text.h"
#include "kb_fixture.h"
#include "util/encoding.h"
#include "util/scramble_keys.h"

namespace brindle::test {
namespace {

class SettingsTest : public TKbTest {
 protected:
  std::string Path() const { return home / "Setting.ini"; }
  // Fills a fresh TSettings each time, so a field the file does not set shows its default and
  // nothing carries over from an earlier load.
  TSettings Load() {
    TSettings settings;
    LoadSettings(Path(), settings);
    return settings;
  }
};

// If stat fails, the zeroed struct gives mode 0, which fails the comparisons below. The mask drops
// the file type bits: 0100444 becomes 0444.
int ModeOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return static_cast<int>(info.st_mode & 0777);
}

TEST_F(SettingsTest, MissingFileKeepsDefaults) {
  const TSettings settings = Load();
  EXPECT_EQ(settings.ClassNo, 1);
  EXPECT_TRUE(settings.AutoLocate);
  EXPECT_TRUE(settings.DelphiSyntax);
  EXPECT_TRUE(settings.LayoutFlag);
  EXPECT_EQ(settings.ForumUser, "");
}

TEST_F(SettingsTest, ReadsSwitchesAndNumbers) {
  struct Case {
    const char* value;
    // Only "off", trimmed and in any letter case, turns this switch off; "no" and an empty value
    // leave it on.
    bool on;
  } cases[] = {{" off ", false}, {"OFF", false}, {"no", true}, {"On", true}, {"", true}};
  for (const Case& c : cases) {
    // Section and key match in any letter case, and a blank before the equals sign is ignored. A
    // ClassNo that is present but no number reads as 0, not as the default 1.
    WriteBytes(Path(), std::string("[Config]\r\nautosearch=") + c.value +
                           "\r\nClassNo = x3\r\nMode=Off\r\n");
    const TSettings settings = Load();
    EXPECT_EQ(settings.AutoLocate, c.on) << "'" << c.value << "'";
    EXPECT_EQ(settings.ClassNo, 0);
    EXPECT_FALSE(settings.LayoutFlag);
  }
}

TEST_F(SettingsTest, WritesTheSixKeysAndKeepsEverythingElse) {
  WriteBytes(Path(), "; mine\r\n[other]\r\nx=1\r\n[config]\r\nMyKey=kept\r\nAutoSearch=Off\r\n");
  TSettings settings;
  settings.ClassNo = 2;
  settings.AutoLocate = false;
  SaveSettings(Path(), settings, frontEnd);
  const std::string text = ReadBytes(Path());
  // Found at position 0, so the comment, the foreign section and the header must stay byte for
  // byte at the start of the file.
  EXPECT_EQ(text.find("; mine\r\n[other]\r\nx=1\r\n[config]\r\n"), 0u) << text;
  EXPECT_NE(text.find("MyKey=kept\r\n"), std::string::npos);
  // These six are written even at their defaults, the empty user and password included.
  for (const char* line : {"ClassNo=2\r\n", "AutoSearch=Off\r\n", "DelphiSyntax=On\r\n",
                           "bbsUser=\r\n", "bbsPass=\r\n", "Mode=On\r\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_LT(text.find("ClassNo="), text.find("bbsPass="));
  EXPECT_LT(text.find("bbsPass="), text.find("Mode="));
}

TEST_F(SettingsTest, OnOffOptionsAreReadAndWrittenOnlyOnceChosen) {
  for (const auto& [key, option] : {std::pair{"SystemFrame", &TSettings::SystemFrame},
                                    std::pair{"PreviewPane", &TSettings::PreviewPane},
                                    std::pair{"SearchEveryGroup", &TSettings::SearchEveryGroup}}) {
    SCOPED_TRACE(key);
    // Drops the file the previous option's pass left; on the first pass there is none, which
    // remove accepts without throwing.
    std::filesystem::remove(Path());
    // Off by default; "Off" in any case or an unreadable value keeps it off.
    EXPECT_FALSE(Load().*option);
    // Unlike AutoSearch above, an unknown word such as "maybe" means off here.
    for (const auto& [value, on] : {std::pair{"On", true}, std::pair{" on ", true},
                                    std::pair{"OFF", false}, std::pair{"maybe", false}}) {
      WriteBytes(Path(), std::string("[config]\r\n") + key + "=" + value + "\r\n");
      EXPECT_EQ(Load().*option, on) << value;
    }
    // A first run that never chose it writes no key.
    std::filesystem::remove(Path());
    TSettings settings;
    SaveSettings(Path(), settings, frontEnd);
    EXPECT_EQ(ReadBytes(Path()).find(key), std::string::npos);
    settings.*option = true;
    SaveSettings(Path(), settings, frontEnd);
    EXPECT_NE(ReadBytes(Path()).find(std::string(key) + "=On\r\n"), std::string::npos);
    EXPECT_TRUE(Load().*option);
    // Once stored, turning it off is stored too.
    settings.*option = false;
    // The same false value wrote no key into a new file; now the key exists, so it must be updated
    // or the old On would come back at the next load.
    SaveSettings(Path(), settings, frontEnd);
    EXPECT_NE(ReadBytes(Path()).find(std::string(key) + "=Off\r\n"), std::string::npos);
  }
}

TEST_F(SettingsTest, PreviewHeightIsWrittenOnceKnown) {
  TSettings settings;
  SaveSettings(Path(), settings, frontEnd);
  EXPECT_EQ(ReadBytes(Path()).find("PreviewHeight"), std::string::npos);
  settings.PreviewHeight = 180;
  SaveSettings(Path(), settings, frontEnd);
  EXPECT_NE(ReadBytes(Path()).find("PreviewHeight=180\r\n"), std::string::npos);
  EXPECT_EQ(Load().PreviewHeight, 180);
  // A hand-edited value that is no height means none is known.
  for (const char* value : {"-40", "tall", ""}) {
    WriteBytes(Path(), std::string("[config]\r\nPreviewHeight=") + value + "\r\n");
    EXPECT_EQ(Load().PreviewHeight, 0) << value;
  }
}

TEST_F(SettingsTest, LanguageIsWrittenOnlyOnceChosen) {
  TSettings settings;
  SaveSettings(Path(), settings, frontEnd);
  EXPECT_EQ(ReadBytes(Path()).find("Language"), std::string::npos);

  settings.Language = "Chinese.lng";
  SaveSettings(Path(), settings, frontEnd);
  TSettings read;
  LoadSettings(Path(), read);
  EXPECT_EQ(read.Language, "Chinese.lng");

  settings.Language.clear();  // back to the texts as designed: the key stays, empty
  SaveSettings(Path(), settings, frontEnd);
  EXPECT_NE(ReadBytes(Path()).find("Language=\r\n"), std::string::npos);
  // Loads into the object that still holds "Chinese.lng", so an empty key has to overwrite the
  // field, not just be skipped.
  LoadSettings(Path(), read);
  EXPECT_EQ(read.Language, "");
}

TEST_F(SettingsTest, AReadOnlyFileIsWrittenAndStaysReadOnly) {
  WriteBytes(Path(), "[config]\r\nClassNo=1\r\n");
  // The save has to get past mode 0444 and then leave that mode in place.
  chmod(Path().c_str(), 0444);
  TSettings settings;
  settings.ClassNo = 5;
  SaveSettings(Path(), settings, frontEnd);
  EXPECT_NE(ReadBytes(Path()).find("ClassNo=5"), std::string::npos);
  EXPECT_EQ(ModeOf(Path()), 0444);
}

TEST_F(SettingsTest, PasswordIsStoredProtectedAndReadBack) {
  TSettings settings;
  settings.ForumUser = "someone";
  settings.ForumPassword = "s3cret pass";
  SaveSettings(Path(), settings, frontEnd);
  const std::string text = ReadBytes(Path());
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  // Plain Radix-64 would be readable by anyone with the file, so the password must not appear in
  // that form either; the user name below is merely encoded.
  EXPECT_EQ(text.find(Radix64Encode("s3cret pass")), std::string::npos);
  EXPECT_NE(text.find(std::string("bbsPass=") + kProtectedPrefix), std::string::npos);
  EXPECT_NE(text.find("bbsUser=" + Radix64Encode("someone")), std::string::npos);

  const TSettings loaded = Load();
  EXPECT_EQ(loaded.ForumUser, "someone");
  EXPECT_EQ(loaded.ForumPassword, "s3cret pass");

  // The key lives in the private folder, never beside the program.
  const std::string folder = home / "xdg/brindle";
  EXPECT_EQ(ModeOf(folder), 0700);
  EXPECT_EQ(ModeOf(folder + "/password.key"), 0600);
  EXPECT_EQ(PrivateConfigFolder(), folder + "/");
}

// A stored value without kProtectedPrefix is decoded as Radix-64, so files holding that form still
// load.
TEST_F(SettingsTest, OlderRadix64PasswordIsAccepted) {
  WriteBytes(Path(), "[config]\r\nbbsPass=" + Radix64Encode("old pass") + "\r\n");
  EXPECT_EQ(Load().ForumPassword, "old pass");
}

TEST_F(SettingsTest, APasswordThatCannotBeDecryptedReadsEmptyAndIsKept) {
  TSettings settings;
  settings.ForumPassword = "pw";
  SaveSettings(Path(), settings, frontEnd);
  const std::string saved = ReadBytes(Path());

  // Another key (another account, a lost key file).
  std::remove((home / "xdg/brindle/password.key").c_str());
  TSettings loaded = Load();
  EXPECT_EQ(loaded.ForumPassword, "");
  // Both searches must give the same position, which proves UnreadablePassword holds the complete
  // stored value up to the line end.
  EXPECT_EQ(saved.find("bbsPass=" + loaded.UnreadablePassword + "\r\n"), saved.find("bbsPass="));
  EXPECT_NE(loaded.UnreadablePassword, "");
  // Saving with the empty password must put the unreadable value back, so the file stays identical
  // and the password works again if its key returns.
  SaveSettings(Path(), loaded, frontEnd);
  EXPECT_EQ(ReadBytes(Path()), saved);
  EXPECT_TRUE(frontEnd.messages.empty());
  EXPECT_TRUE(frontEnd.statuses.empty());

  // Damaged values of every length.
  for (const std::string& bad :
       {std::string(kProtectedPrefix), std::string(kProtectedPrefix) + "7t",
        std::string(kProtectedPrefix) + "!!not radix"}) {
    EXPECT_FALSE(UnprotectText(bad)) << bad;
  }
  // Called for the key it creates: the check below then fails on a different key, not on a missing
  // one.
  ProtectText("make a new key");
  const std::string value = saved.substr(saved.find(kProtectedPrefix));
  EXPECT_FALSE(UnprotectText(value.substr(0, value.find('\r'))));
}

// The prefix's first character lies outside the Radix-64 alphabet, so a protected value can't be
// mistaken for an encoded one. Empty text stays empty, without a prefix.
TEST(ProtectedTextTest, PrefixIsNeverRadix64) {
  EXPECT_EQ(kRadix64Alphabet.find(kProtectedPrefix[0]), std::string_view::npos);
  EXPECT_EQ(ProtectText(""), "");
}

TEST_F(SettingsTest, TheSharingServerIsWrittenOnceChosenAndReadBack) {
  TSettings settings;
  SaveSettings(Path(), settings, frontEnd);
  EXPECT_EQ(ReadBytes(Path()).find("ShareServer"), std::string::npos);

  settings.SharingServer = "http://share.example.org:8080";
  SaveSettings(Path(), settings, frontEnd);
  EXPECT_EQ(Load().SharingServer, "http://share.example.org:8080");

  // Going back to the built-in address empties the key that is there.
  settings.SharingServer.clear();
  // An empty address writes no key into a new file, but here the key exists and must be emptied,
  // or the old server would be loaded again.
  SaveSettings(Path(), settings, frontEnd);
  EXPECT_NE(ReadBytes(Path()).find("ShareServer=\r\n"), std::string::npos);
  EXPECT_EQ(Load().SharingServer, "");
}

}  // namespace
}  // namespace brindle::test
