#include "catalogue/settings.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "catalogue/protected_text.h"
#include "util/codepage.h"
#include "util/encoding.h"
#include "util/files.h"
#include "util/frontend.h"
#include "util/inifile.h"
#include "util/strtools.h"

namespace brindle {
namespace {

constexpr const char* kSection = "config";

// The password as stored: the protected form, or the radix-64 form of older files. A
// protected form this account cannot decrypt is kept as it is.
void ReadPassword(const std::string& stored, TSettings& settings) {
  // Both are cleared first, so that nothing of an earlier load remains; at most one of them is
  // filled below.
  settings.ForumPassword.clear();
  settings.UnreadablePassword.clear();
  // A text without the prefix is taken for the older form. The next successful SaveSettings stores
  // that password in the protected form.
  if (!IsProtectedText(stored)) {
    settings.ForumPassword = Radix64Decode(stored);
  } else if (auto plain = UnprotectText(stored)) {
    settings.ForumPassword = *plain;
  } else {
    settings.UnreadablePassword = stored;
  }
}

}  // namespace

std::string UnreadablePasswordMessage(const TFrontEnd& frontEnd) {
  return frontEnd.TrFormat(
      "The saved forum password cannot be read on this account (its key in "
      "%s is missing or different); please enter it again. Until then the "
      "saved one is kept.",
      {PrivateConfigFolder()});
}

void LoadSettings(const std::string& path, TSettings& settings) {
  if (!PathExists(path))
    return;
  const TIniFile ini(path);
  auto read = [&](const char* key, const char* def) { return ini.ReadString(kSection, key, def); };
  settings.ForumUser = Radix64Decode(read("bbsUser", ""));
  ReadPassword(read("bbsPass", ""), settings);
  settings.ClassNo = static_cast<int32_t>(StrToInt64Def(read("ClassNo", "0"), 0));
  settings.AutoLocate = OnOffToBool(read("AutoSearch", "on"), true);
  settings.SearchEveryGroup = OnOffToBool(read("SearchEveryGroup", "off"), false);
  settings.DelphiSyntax = OnOffToBool(read("DelphiSyntax", "on"), true);
  settings.LayoutFlag = OnOffToBool(read("Mode", "on"), true);
  const auto number = [&](const char* key) {
    return static_cast<int32_t>(StrToInt64Def(read(key, "0"), 0));
  };
  TWindowPlace& place = settings.MainWindow;
  place.Left = number("WindowLeft");
  place.Top = number("WindowTop");
  place.Width = std::max(0, number("WindowWidth"));
  place.Height = std::max(0, number("WindowHeight"));
  place.Maximized = OnOffToBool(read("WindowMaximized", "off"), false);
  if (place.Width == 0 || place.Height == 0)
    place = {};
  settings.Language = Trim(read("Language", ""));
  settings.LanguageChosen = ini.ValueExists(kSection, "Language");
  settings.SystemFrame = OnOffToBool(read("SystemFrame", "off"), false);
  settings.SharingServer = read("ShareServer", "");
  settings.PreviewPane = OnOffToBool(read("PreviewPane", "off"), false);
  settings.PreviewHeight = std::max(0, number("PreviewHeight"));
  settings.PreviewShare = std::clamp(number("PreviewShare"), 0, 10000);
}

std::string KnowledgeBaseCodePage(const std::string& path) {
  const std::string name =
      PathExists(path) ? Trim(TIniFile(path).ReadString(kSection, "CodePage", "")) : "";
  if (name.empty())
    return kDefaultCodePage;
  try {
    // Converting an empty text only tests the name: an unknown one throws and leads to the
    // default.
    ConvertCharset({}, name, "UTF-8");
    return name;
  } catch (const std::runtime_error&) {
    return kDefaultCodePage;
  }
}

void SaveGroupNumber(const std::string& path, int32_t number) {
  TIniFile ini(path);
  ini.WriteString(kSection, "ClassNo", std::to_string(number));
  ini.Save();
}

void SaveSettings(const std::string& path, const TSettings& settings, TFrontEnd& frontEnd) {
  std::string password = settings.UnreadablePassword;
  try {
    if (!settings.ForumPassword.empty() || password.empty())
      password = ProtectText(settings.ForumPassword);
  } catch (const std::exception& error) {
    frontEnd.ShowError(frontEnd.TrFormat("The forum password was not saved: %s", {error.what()}));
  }
  // Save writes key by key through WriteFileStr: a read-only file is made writable for the
  // write and gets its permission bits back, also when the write fails.
  TIniFile ini(path);
  ini.WriteString(kSection, "ClassNo", std::to_string(settings.ClassNo));
  ini.WriteString(kSection, "AutoSearch", BoolToOnOff(settings.AutoLocate));
  ini.WriteString(kSection, "DelphiSyntax", BoolToOnOff(settings.DelphiSyntax));
  ini.WriteString(kSection, "bbsUser", Radix64Encode(settings.ForumUser));
  ini.WriteString(kSection, "bbsPass", password);
  ini.WriteString(kSection, "Mode", BoolToOnOff(settings.LayoutFlag));
  const TWindowPlace& place = settings.MainWindow;
  if (place.Width > 0 && place.Height > 0) {
    ini.WriteString(kSection, "WindowLeft", std::to_string(place.Left));
    ini.WriteString(kSection, "WindowTop", std::to_string(place.Top));
    ini.WriteString(kSection, "WindowWidth", std::to_string(place.Width));
    ini.WriteString(kSection, "WindowHeight", std::to_string(place.Height));
    ini.WriteString(kSection, "WindowMaximized", BoolToOnOff(place.Maximized));
  }
  // A file of a run without a language keeps the keys it always had.
  if (!settings.Language.empty() || ini.ValueExists(kSection, "Language"))
    ini.WriteString(kSection, "Language", settings.Language);
  // Likewise for a run that never searched every group.
  if (settings.SearchEveryGroup || ini.ValueExists(kSection, "SearchEveryGroup"))
    ini.WriteString(kSection, "SearchEveryGroup", BoolToOnOff(settings.SearchEveryGroup));
  // Likewise for a run that never chose the desktop's frame.
  if (settings.SystemFrame || ini.ValueExists(kSection, "SystemFrame"))
    ini.WriteString(kSection, "SystemFrame", BoolToOnOff(settings.SystemFrame));
  // Written once an address was chosen, so that a first run keeps the six keys.
  if (!settings.SharingServer.empty() || ini.ValueExists(kSection, "ShareServer"))
    ini.WriteString(kSection, "ShareServer", settings.SharingServer);
  if (settings.PreviewPane || ini.ValueExists(kSection, "PreviewPane"))
    ini.WriteString(kSection, "PreviewPane", BoolToOnOff(settings.PreviewPane));
  if (settings.PreviewHeight > 0)
    ini.WriteString(kSection, "PreviewHeight", std::to_string(settings.PreviewHeight));
  if (settings.PreviewShare > 0)
    ini.WriteString(kSection, "PreviewShare", std::to_string(settings.PreviewShare));
  ini.Save();
}

}  // namespace brindle
