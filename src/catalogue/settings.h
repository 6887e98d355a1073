// The settings file Setting.ini: section "config", six keys and the chosen language, written key
// by key so that every other line of the file survives.
#pragma once

#include <cstdint>
#include <string>

namespace brindle {

class TFrontEnd;

// The main window's place on the desktop, kept between runs. Width 0: none saved.
struct TWindowPlace {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool Maximized = false;
};

// The settings of a run, as held in memory between start-up and shutdown.
struct TSettings {
  std::string ForumUser;      // sharing server user name
  std::string ForumPassword;  // plain in memory; stored protected (protected_text.h)
  // The stored bbsPass value when it cannot be decrypted on this account (its key is missing
  // or another one): written back unchanged while ForumPassword stays empty.
  std::string UnreadablePassword;
  int32_t ClassNo = 1;     // the saved group number (CurrentGroup at start-up)
  bool AutoLocate = true;  // "Auto Locate": search while typing
  // Key SearchEveryGroup: the search strip searches every group rather than the current one.
  bool SearchEveryGroup = false;
  bool DelphiSyntax = true;  // "Highlight Delphi Keywords"
  bool LayoutFlag = true;    // stored under "Mode"; always on while the program runs
  // Keys WindowLeft, WindowTop, WindowWidth, WindowHeight, WindowMaximized.
  TWindowPlace MainWindow;
  std::string Language;         // a language file's name in the language folder; empty: none
  bool LanguageChosen = false;  // Setting.ini names the language (also none): the user chose
  bool SystemFrame = false;     // windows in the desktop's own frame instead of the skinned one
  bool PreviewPane = false;     // the main window shows the selected post under the list
  int32_t PreviewHeight = 0;    // key PreviewHeight: the preview pane's height; 0: not known
  // Key PreviewShare: the pane's share of the list area in ten-thousandths; 0: not known. It
  // keeps the pane's proportion on a screen of another size or scale factor.
  int32_t PreviewShare = 0;
  // Key ShareServer: the sharing server's base address chosen in the options; empty for the
  // built-in one.
  std::string SharingServer;
};

// Reads `path` into `settings`. A missing file changes nothing. A stored password that
// cannot be read back (another user's file, a lost key) gives an empty ForumPassword and is
// kept in UnreadablePassword. Never throws for bad values.
void LoadSettings(const std::string& path, TSettings& settings);

// The code page the knowledge base whose settings file is `path` stores its texts in: the key
// CodePage of section "config" when iconv knows it, else kDefaultCodePage (codepage.h). The
// key is only read; a knowledge base keeps the code page it names.
std::string KnowledgeBaseCodePage(const std::string& path);

// The message that a stored password cannot be read here (UnreadablePassword is set), for
// the place that needs the password.
std::string UnreadablePasswordMessage(const TFrontEnd& frontEnd);

// Writes the six keys in order, then the window place keys (and Language, SystemFrame,
// PreviewPane, PreviewHeight and ShareServer once chosen, known or stored), into `path`, keeping
// every other line; a read-only file is made writable for the write and read-only again afterwards
// (also when the write fails). Throws EFileError
// ("ResetFileAttr: Can not write file!", "Writing file error!"). When the password cannot be
// protected, `frontEnd` shows why and bbsPass gets UnreadablePassword (mostly empty): a
// password is never written in clear. An empty ForumPassword writes UnreadablePassword back as
// it was stored.
void SaveSettings(const std::string& path, const TSettings& settings, TFrontEnd& frontEnd);

// Writes the saved group number (ClassNo) alone into the Setting.ini at `path`.
void SaveGroupNumber(const std::string& path, int32_t number);

}  // namespace brindle
