// The colouring library (GNU Source-highlight) behind one interface, in a module of its own
// (libbrindle-colouring.so, src/colouring/) that is loaded when code is first coloured: the
// library and the ICU tables its regular expressions bring would cost every start of every
// program over a millisecond. Everything here is safe to call from any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "posttext/code_theme.h"
#include "posttext/editor_text.h"

namespace brindle {

// Where a language's rules stand at a line's end; compared by what it holds.
class TCodeResume {
 public:
  virtual ~TCodeResume() = default;
  virtual bool Same(const TCodeResume& other) const = 0;
};

// A run of a line's characters that is one element.
struct TCodeSpan {
  int Start = 0;
  int Length = 0;
  TCodeElement Element = TCodeElement::Plain;
  bool operator==(const TCodeSpan&) const = default;
};

// One language's rules applied line by line. Not for two threads at once.
class TLanguageRules {
 public:
  virtual ~TLanguageRules() = default;
  // The elements of `line` (one editor character each, without its line break), coloured
  // from `resume` (nullptr: the language's start), which becomes where the line leaves them.
  virtual std::vector<TCodeSpan> Colour(TEditorText line,
                                        std::shared_ptr<const TCodeResume>& resume) = 0;
};

// A language the user can choose: its name as shown and stored, and its definition file.
struct TChoosableLanguage {
  std::string Name;
  std::string File;
};

class TCodeLibrary {
 public:
  virtual ~TCodeLibrary() = default;
  // See code_languages.h.
  virtual std::string LanguageFileOf(std::string_view name) const = 0;
  virtual std::string FirstLineLanguage(TEditorText firstLine) const = 0;
  virtual std::vector<TChoosableLanguage> ChoosableLanguages() const = 0;
  // The rules of definition file `file` (loaded once per run and shared); nullptr when it is
  // not installed or cannot be read.
  virtual std::unique_ptr<TLanguageRules> RulesOf(const std::string& file) const = 0;
};

// The module's one entry point, an extern "C" function of that name.
using TCodeLibraryEntry = const TCodeLibrary* (*)();
inline constexpr const char* kCodeLibraryEntry = "BrindleCodeLibrary";
inline constexpr const char* kCodeLibraryModule = "libbrindle-colouring.so";

// The colouring library, loaded on the first call from the module beside the program
// (<program folder>/../lib/brindle/modules/); nullptr when it cannot be loaded, and then no
// language is known.
const TCodeLibrary* CodeLibrary();

// Why the module could not be loaded ("Cannot load PATH: REASON", the reason dlerror's), the
// first time this is asked after CodeLibrary() failed; "" otherwise (loaded, not tried yet, or
// told already), so that a run says it once, not for every post.
std::string CodeLibraryProblemToTell();

}  // namespace brindle
