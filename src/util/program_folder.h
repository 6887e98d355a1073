// The program folder: the knowledge base folder that every file of the knowledge base is
// found in, and the folder of the data an installed program ships.
//
// The folder is, in this order: the one set by SetProgramFolder (brindle-cli --home, tests);
// the environment variable BRINDLE_HOME; the folder of the running program when the user may
// write there and it is not an installed program's bin/ folder (a program run from its build
// or unpacked folder keeps everything beside itself); else a folder in the user's data folder:
// $XDG_DATA_HOME/brindle/ (~/.local/share/brindle/) when that already holds a groups file
// Brindle.ini (a knowledge base made there by earlier versions keeps its posts), otherwise
// $XDG_DATA_HOME/brindle/knowledge-base/. The latter is never an installation's shipped data
// folder <prefix>/share/brindle/, not even for the prefix ~/.local, so that a backup of the
// knowledge base holds only the user's files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brindle {

// The program folder, ending in "/".
std::string ProgramFolder();
// Makes `dir` the program folder for the rest of the run (brindle-cli --home, tests). A
// relative `dir` is taken from the current folder.
void SetProgramFolder(const std::string& dir);

// A full `name` unchanged, otherwise ProgramFolder() + name; "" gives ProgramFolder().
std::string ProgramPath(std::string_view name);
// The groups file, ProgramPath("Brindle.ini"), shared by the program and brindle-cli.
std::string ProgramIniName();

// Where a program folder came from.
enum class TProgramFolderSource { Chosen, Environment, BesideProgram, UserData };

// What the choice of the program folder rests on.
struct TProgramFolderFacts {
  std::optional<std::string> chosen;  // set by SetProgramFolder
  std::string environment;            // BRINDLE_HOME, "" when unset
  std::string executableFolder;       // ends in "/"
  bool executableFolderWritable = false;
  bool installed = false;    // the executable sits in <prefix>/bin/ beside <prefix>/share/brindle/
  std::string userDataHome;  // UserDataHome()
  bool userDataHoldsGroups = false;  // userDataHome + "brindle/Brindle.ini" exists
};

struct TProgramFolderChoice {
  std::string folder;  // ends in "/"
  TProgramFolderSource source = TProgramFolderSource::BesideProgram;
};

// The rule above, over given facts.
TProgramFolderChoice ChooseProgramFolder(const TProgramFolderFacts& facts);
// The rule above, over this run's facts.
TProgramFolderChoice CurrentProgramFolder();

// The folder of the running executable, ending in "/".
std::string ExecutableFolder();

// The installed program's shipped data, <prefix>/share/brindle/ for a program in
// <prefix>/bin/, ending in "/"; "" when the program is not installed that way.
std::string InstalledDataFolder();

// A data file that a knowledge base may hold and the installation ships (the keyword
// dictionary, skin pictures): ProgramPath(name) when that exists, else the shipped copy when
// that exists, else ProgramPath(name).
std::string DataFilePath(std::string_view name);

}  // namespace brindle
