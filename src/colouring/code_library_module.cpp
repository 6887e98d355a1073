// libbrindle-colouring.so: GNU Source-highlight behind TCodeLibrary (posttext/code_library.h),
// loaded by the programs when they first colour code.
#include <srchilite/formatter.h>
#include <srchilite/formattermanager.h>
#include <srchilite/formatterparams.h>
#include <srchilite/langdefmanager.h>
#include <srchilite/langmap.h>
#include <srchilite/languageinfer.h>
#include <srchilite/regexrulefactory.h>
#include <srchilite/settings.h>
#include <srchilite/sourcehighlighter.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>

#include "posttext/code_library.h"

namespace brindle {

namespace {

// Names people give fenced blocks that the library's own map lacks or reads otherwise
// ("pl" is Perl in posts, Prolog in the library's map of file extensions).
constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
    {"c++", "cpp.lang"},         {"cplusplus", "cpp.lang"},
    {"bash", "sh.lang"},         {"shell", "sh.lang"},
    {"console", "sh.lang"},      {"ksh", "sh.lang"},
    {"ts", "javascript.lang"},   {"typescript", "javascript.lang"},
    {"jsx", "javascript.lang"},  {"tsx", "javascript.lang"},
    {"node", "javascript.lang"}, {"delphi", "pascal.lang"},
    {"pas", "pascal.lang"},      {"objectpascal", "pascal.lang"},
    {"make", "makefile.lang"},   {"mk", "makefile.lang"},
    {"golang", "go.lang"},       {"rs", "rust.lang"},
    {"pl", "perl.lang"},         {"python3", "python.lang"},
    {"py3", "python.lang"},      {"htm", "html.lang"},
    {"xhtml", "html.lang"},      {"svg", "xml.lang"},
    {"c#", "csharp.lang"},       {"mysql", "sql.lang"},
    {"postgresql", "sql.lang"},  {"sqlite", "sql.lang"},
    {"plsql", "sql.lang"},
};

// The languages the windows offer, named as people name them.
constexpr std::pair<std::string_view, std::string_view> kOffered[] = {
    {"C", "c.lang"},       {"C++", "cpp.lang"},       {"C#", "csharp.lang"},
    {"CSS", "css.lang"},   {"Delphi", "pascal.lang"}, {"Go", "go.lang"},
    {"HTML", "html.lang"}, {"Java", "java.lang"},     {"JavaScript", "javascript.lang"},
    {"JSON", "json.lang"}, {"Lua", "lua.lang"},       {"Makefile", "makefile.lang"},
    {"Perl", "perl.lang"}, {"PHP", "php.lang"},       {"Python", "python.lang"},
    {"Ruby", "ruby.lang"}, {"Rust", "rust.lang"},     {"Shell", "sh.lang"},
    {"SQL", "sql.lang"},   {"XML", "xml.lang"},
};

// Changes A to Z only, whatever the locale: 'C' (67) becomes 'c' (99), and bytes from 0x80 up stay
// as they are.
std::string LowerAscii(std::string text) {
  std::ranges::transform(text, text.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  });
  return text;
}

std::string Trimmed(std::string_view text) {
  // The cast matters where char is signed: a byte such as 0xE9 would be negative there and count
  // as blank.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return std::string(text);
}

// The line's characters as the library's rules read them, one byte each: ASCII as it is,
// every other character a byte that is neither a letter, a digit nor a blank, so that
// positions stay the line's.
std::string LibraryBytesOf(TEditorText line) {
  // One byte for each UTF-16 unit, so a start the library reports is also an index into the
  // editor's line. In UTF-8 an accented letter would take two bytes and shift every span after it.
  std::string bytes(line.size(), '\0');
  std::ranges::transform(line, bytes.begin(), [](char16_t c) {
    return c < 0x80 ? static_cast<char>(c) : static_cast<char>(0xB7);
  });
  return bytes;
}

// Where the rules stand at the end of a line: the current state and the states to go back to, as
// inside a comment that runs over several lines. Colour makes one after a line and starts the next
// line from it.
class TSourceResume final : public TCodeResume {
 public:
  TSourceResume(srchilite::HighlightStatePtr current, srchilite::HighlightStateStack stack)
      : current_(std::move(current)), stack_(std::move(stack)) {}
  bool Same(const TCodeResume& other) const override {
    const auto* source = dynamic_cast<const TSourceResume*>(&other);
    // States are compared by pointer, so two resumes are the same only when they refer to the same
    // state objects.
    return source != nullptr && current_ == source->current_ && stack_ == source->stack_;
  }
  const srchilite::HighlightStatePtr& Current() const { return current_; }
  const srchilite::HighlightStateStack& Stack() const { return stack_; }

 private:
  srchilite::HighlightStatePtr current_;
  srchilite::HighlightStateStack stack_;
};

// Collects the elements the library reports into a line's spans.
class TSpanFormatter final : public srchilite::Formatter {
 public:
  TSpanFormatter(TCodeElement element, std::vector<TCodeSpan>& spans)
      : element_(element), spans_(spans) {}

  void format(const std::string& s, const srchilite::FormatterParams* params) override {
    // Without a start there is no place in the line to put the span at, and an empty element would
    // give a span of length 0.
    if (params == nullptr || params->start < 0 || s.empty())
      return;
    const int length = static_cast<int>(s.size());
    // An element that directly follows one of its own kind lengthens that span. Example: after a
    // span with start 4 and length 2, three more bytes at start 6 give start 4 and length 5.
    if (!spans_.empty() && spans_.back().Element == element_ &&
        spans_.back().Start + spans_.back().Length == params->start) {
      spans_.back().Length += length;
      return;
    }
    spans_.push_back({params->start, length, element_});
  }

 private:
  const TCodeElement element_;
  // Refers to the vector of the owning TSourceRules, which the formatters of all elements share,
  // so the spans come out in the order reported.
  std::vector<TCodeSpan>& spans_;
};

// The library's plain text: no span.
class TPlainFormatter final : public srchilite::Formatter {
 public:
  void format(const std::string&, const srchilite::FormatterParams*) override {}
};

// Colours lines one at a time with the rules of one language. The highlighter holds the addresses
// of the formatters and parameters, and the formatters refer to spans_, so an object must stay
// where it was built; RulesOf hands it out by pointer.
class TSourceRules final : public TLanguageRules {
 public:
  // The plain formatter is the manager's default: an element that gets no formatter in the loop
  // below leaves no span.
  explicit TSourceRules(srchilite::HighlightStatePtr main)
      : main_(std::move(main)),
        formatters_(srchilite::FormatterPtr(new TPlainFormatter())),
        highlighter_(main_) {
    for (const std::string_view name : LibraryElementNames()) {
      formatters_.addFormatter(std::string(name), srchilite::FormatterPtr(new TSpanFormatter(
                                                      CodeElementOf(name), spans_)));
    }
    highlighter_.setFormatterManager(&formatters_);
    highlighter_.setOptimize(false);  // every element reported with its start
    highlighter_.setFormatterParams(&params_);
  }

  // Lines have to be coloured in order, each with the `resume` the line before it left; null means
  // the start of a text. The highlighter is set anew on each call, so nothing else is carried over
  // from the last one.
  std::vector<TCodeSpan> Colour(TEditorText line,
                                std::shared_ptr<const TCodeResume>& resume) override {
    spans_.clear();
    const auto* from = static_cast<const TSourceResume*>(resume.get());
    highlighter_.setCurrentState(from == nullptr ? main_ : from->Current());
    // The highlighter changes its stack as it reads, so it gets a copy; the caller's resume is
    // const and can serve again for the same line.
    highlighter_.setStateStack(
        from == nullptr ? boost::make_shared<srchilite::HighlightStateStack>()
                        : boost::make_shared<srchilite::HighlightStateStack>(from->Stack()));
    try {
      highlighter_.highlightParagraph(LibraryBytesOf(line));
    } catch (const std::exception&) {
      // A rule that gives up on this line (too complex a match): the line stays plain and
      // the next starts where this one did.
      spans_.clear();
      return {};
    }
    const auto& stack = *highlighter_.getStateStack();
    // Being back in the main state with nothing stacked is the same as a fresh start, so it is
    // stored as null, without an object.
    if (highlighter_.getCurrentState() == main_ && stack.empty())
      resume = nullptr;
    else
      resume = std::make_shared<const TSourceResume>(highlighter_.getCurrentState(), stack);
    return spans_;
  }

 private:
  const srchilite::HighlightStatePtr main_;
  std::vector<TCodeSpan> spans_;
  // Declared after spans_ and before the highlighter, which is given this manager's address and is
  // destroyed first.
  srchilite::FormatterManager formatters_;
  srchilite::FormatterParams params_;
  srchilite::SourceHighlighter highlighter_;
};

class TSourceHighlightLibrary final : public TCodeLibrary {
 public:
  TSourceHighlightLibrary()
      : dataFolder_(std::filesystem::path(srchilite::Settings::retrieveDataDir()) / ""),
        definitions_(&rules_) {
    try {
      srchilite::LangMap map(dataFolder_.string(), "lang.map");
      map.open();
      // A name the map lists twice keeps its first file, as emplace does not overwrite.
      for (const auto& [name, file] : map)
        files_.emplace(name, file);
    } catch (const std::exception&) {
      // No map installed: only the aliases below and the definition files' own names serve.
    }
    // Assigned, not emplaced, so that an alias wins over the library's map: "pl" ends up as
    // perl.lang whatever the map said.
    for (const auto& [alias, file] : kAliases)
      files_[std::string(alias)] = file;
  }

  // Tries the name as written, then in lower case, then as a definition file's own name; empty
  // when none fits. Example: for " Delphi " the key "Delphi" is looked up first, then "delphi",
  // which the aliases give as pascal.lang.
  std::string LanguageFileOf(std::string_view name) const override {
    const std::string trimmed = Trimmed(name);
    for (const std::string& key : {trimmed, LowerAscii(trimmed)}) {
      // The first key found settles it: when its file is not installed the result is empty, and
      // neither the other key nor the name's own .lang file is tried.
      if (const auto found = files_.find(key); found != files_.end())
        return Installed(found->second) ? found->second : std::string();
    }
    const std::string own = LowerAscii(trimmed) + ".lang";
    if (trimmed.find('/') == std::string::npos && Installed(own))
      return own;
    return {};
  }

  std::string FirstLineLanguage(TEditorText firstLine) const override {
    // The library infers from a stream, so the line is given as a text of one line.
    std::istringstream line{LibraryBytesOf(firstLine) + "\n"};
    // The full name is tried before digits are cut, so that names ending in one, such as the alias
    // "python3", are found. Otherwise "python3.11" loses "1", "1", "." and "3" in turn and is
    // looked up as "python".
    std::string name = srchilite::LanguageInfer().infer(line);
    if (std::string file = LanguageFileOf(name); !file.empty())
      return file;
    // "python3.11" and the like: the name without its version.
    while (!name.empty() && ((name.back() >= '0' && name.back() <= '9') || name.back() == '.'))
      name.pop_back();
    return name.empty() ? std::string() : LanguageFileOf(name);
  }

  std::vector<TChoosableLanguage> ChoosableLanguages() const override {
    std::vector<TChoosableLanguage> installed;
    for (const auto& [name, file] : kOffered) {
      // Checked on each call; the order of kOffered is kept.
      if (Installed(std::string(file)))
        installed.push_back({std::string(name), std::string(file)});
    }
    return installed;
  }

  // Returns null for a language without usable rules. Each call builds its own TSourceRules, so
  // callers do not share spans or a highlighter; only the loaded main state is common to them.
  std::unique_ptr<TLanguageRules> RulesOf(const std::string& file) const override {
    // Held through the loading too, because the definition manager and its rule factory change
    // while they read a file.
    const std::lock_guard lock(guard_);
    auto found = loaded_.find(file);
    if (found == loaded_.end()) {
      srchilite::HighlightStatePtr main;
      if (Installed(file)) {
        try {
          main = definitions_.getHighlightState(dataFolder_.string(), file);
        } catch (const std::exception&) {
          // A definition the library cannot read leaves its language uncoloured.
        }
      }
      // A null state is stored as well, so a missing or unreadable definition is not tried again
      // on every call.
      found = loaded_.emplace(file, main).first;
    }
    return found->second ? std::make_unique<TSourceRules>(found->second) : nullptr;
  }

 private:
  // Refuses a name with a slash, so only files directly in the data folder count. With the error
  // code given, a failed look at the file yields false instead of an exception.
  bool Installed(const std::string& file) const {
    std::error_code error;
    return !file.empty() && file.find('/') == std::string::npos &&
           std::filesystem::is_regular_file(dataFolder_ / file, error);
  }

  const std::filesystem::path dataFolder_;
  std::map<std::string, std::string> files_;
  mutable std::mutex guard_;
  // Declared before definitions_, which receives its address, so that it is built first and
  // destroyed last.
  mutable srchilite::RegexRuleFactory rules_;
  mutable srchilite::LangDefManager definitions_;
  // Keeps every state loaded until the library object ends; guarded by guard_, and mutable because
  // RulesOf is const.
  mutable std::map<std::string, srchilite::HighlightStatePtr> loaded_;
};

}  // namespace

}  // namespace brindle

// C linkage keeps the name unmangled, so a program can look it up by that name after loading the
// module; the attribute exports it even when other symbols are hidden.
extern "C" __attribute__((visibility("default"))) const brindle::TCodeLibrary*
BrindleCodeLibrary() {
  // Built at the first call, once even if several threads call together. The caller gets a pointer
  // to it and must not delete it.
  static const brindle::TSourceHighlightLibrary library;
  return &library;
}
