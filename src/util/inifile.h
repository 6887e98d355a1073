// An ini text file read and written key by key, as Setting.ini and the groups file are.
//
// Section lines hold a name in square brackets; below a section, lines key=value. Section
// and key names compare without regard to ASCII letter case; a value is the text after the
// first "=", without leading and trailing blanks. Lines before the first section, comments
// (";"), blank lines, lines without "=" and sections nobody asks for are kept as they are.
// When a name occurs twice, the first occurrence counts.
//
// Changes are made in memory and reach the disk with Save (the file is replaced safely,
// keeping its permission bits). Lines are written with CR LF.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brindle {

class TIniFile {
 public:
  // Reads `fileName`; a missing or unreadable file reads as empty (an unreadable one is
  // then never overwritten: Save throws).
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  // The value of `key` in `section`, or `defaultValue` when either is missing.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue = {}) const;
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // The section names in file order, each once.
  std::vector<std::string> ReadSections() const;

  // Sets `key` in `section`: the key's line is replaced where it stands, or added after the
  // last entry of the section; a missing section is added at the end of the file. The
  // section, key and value are made one line each (ListLine).
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  // Removes a section (its first occurrence) with all its lines.
  void EraseSection(std::string_view section);

  // Forgets every line, so that the next Save writes only what is written from now on.
  void Clear();

  // True when there are changes that Save has not written.
  bool Modified() const { return modified_; }

  // Writes the file when it was modified (see WriteFileStr: a read-only file is written and
  // stays read-only; on failure the old file is intact). Throws EFileError with
  // "ResetFileAttr: Can not write file!" or "Writing file error!" (also for a file that
  // exists but could not be read).
  void Save();

 private:
  struct TSection {
    std::string header;              // the section line as read or written
    std::string name;                // trimmed, as in the file
    std::vector<std::string> lines;  // the lines up to the next section
  };

  void Parse(std::string_view text);
  void AddSection(std::string header);
  const TSection* FindSection(std::string_view name) const;
  // The index in section.lines of `key`'s line, or -1.
  static long FindKey(const TSection& section, std::string_view key);

  std::string fileName_;
  std::vector<std::string> preamble_;  // lines before the first section
  std::vector<TSection> sections_;
  std::unordered_map<std::string, size_t> index_;  // lower-case name -> first section
  bool modified_ = false;
  bool unreadable_ = false;  // the file exists but could not be opened for reading
};

}  // namespace brindle
