/*
 * Walks a notebook folder by folder and turns its page files into notes of a TMarkdownTree. Each
 * page is read whole, brought to CR LF line ends, split into title and text, and has its file
 * links rewritten before it is added. The line ends must come first, since the splitting looks for
 * CR LF only. The run object holds what all levels of the walk share, while the path, the titles
 * of the parent pages and the depth are passed down.
 */
#include "notes/zim_notebook.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "import/source_folder.h"
#include "notes/markdown_tree.h"
#include "notes/note_text.h"
#include "notes/notes_tree.h"
#include "util/files.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// A Zim name ("Page_Name") as a title ("Page Name").
std::string ZimTitle(std::string name) {
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

// The text of a Zim heading line ("====== Title ======"); false when it is none.
bool ZimHeading(std::string_view line, std::string& title) {
  const std::string trimmed = Trim(line);
  // Five characters are the least that leave something between "==" and "=="; a line of "=" alone
  // passes this test and is turned down below.
  if (trimmed.size() < 5 || !trimmed.starts_with("==") || !trimmed.ends_with("=="))
    return false;
  const size_t start = trimmed.find_first_not_of('=');
  const size_t end = trimmed.find_last_not_of('=');
  if (start == std::string::npos || end < start)
    return false;
  title = Trim(trimmed.substr(start, end - start + 1));
  return true;
}

struct TZimPage {
  std::string Title;
  std::string Text;
};

// Splits a page file (CR LF line ends) into its title and text: the header up to its first
// blank line, the heading, Zim's "Created" line and one blank line after them are not text.
TZimPage SplitZimPage(const std::string& bytes, const std::string& fileStem) {
  TZimPage page{ZimTitle(fileStem), {}};
  size_t at = 0;
  if (bytes.starts_with("Content-Type:")) {
    const size_t blank = bytes.find("\r\n\r\n");
    // A header that no blank line ends takes up the whole file, so the page has an empty text and
    // keeps the title from its file name.
    at = blank == std::string::npos ? bytes.size() : blank + 4;
  }
  // Returns the line at from without its CR LF and sets next to the start of the following line,
  // or to the end of the bytes after the last one. next is set even when the caller's test of the
  // line fails, so at moves only on a match.
  const auto lineAt = [&bytes](size_t from, size_t& next) {
    const size_t end = bytes.find("\r\n", from);
    next = end == std::string::npos ? bytes.size() : end + 2;
    return std::string_view(bytes).substr(from,
                                          (end == std::string::npos ? bytes.size() : end) - from);
  };
  size_t next = 0;
  std::string title;
  // The "Created" line and the blank line are dropped only after a heading; a page that opens
  // otherwise keeps its text from here on.
  if (at < bytes.size() && ZimHeading(lineAt(at, next), title)) {
    page.Title = title;
    at = next;
    if (at < bytes.size() && lineAt(at, next).starts_with("Created "))
      at = next;
    if (at < bytes.size() && Trim(lineAt(at, next)).empty())
      at = next;
  }
  page.Text = bytes.substr(at);
  return page;
}

// The page text with its pictures and files turned into Markdown links to copies in the
// tree's `folder`; `pageFolder` is the page's own folder in the notebook.
std::string LinkFiles(const std::string& text, const std::string& pageFolder,
                      const std::string& notebookFolder, TMarkdownTree& tree,
                      const std::string& folder) {
  std::string out;
  // Text before done is already in out. A link that is not converted is merely passed over, so its
  // Zim form is copied unchanged with the next piece or at the end.
  size_t done = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    const bool picture = text.compare(at, 2, "{{") == 0;
    if (!picture && text.compare(at, 2, "[[") != 0)
      continue;
    const size_t close = text.find(picture ? "}}" : "]]", at + 2);
    // A link must close on the line it opens on.
    if (close == std::string::npos || text.find_first_of("\r\n", at) < close)
      continue;
    std::string target = text.substr(at + 2, close - at - 2);
    std::string label;
    if (const size_t bar = target.find('|'); bar != std::string::npos) {
      label = target.substr(bar + 1);
      target.resize(bar);
    }
    // Picture options go, so "./a.png?width=300" becomes "./a.png"; in a file link the "?" stays
    // part of the name.
    if (const size_t query = target.find('?'); picture && query != std::string::npos)
      target.resize(query);
    std::string from;
    if (target.starts_with("./") || target.starts_with("../"))
      from = pageFolder + target;
    else if (target.starts_with("/") && !target.starts_with("//"))
      from = notebookFolder + target.substr(1);  // Zim's "/" is the notebook's folder
    // Web addresses and links to other pages leave from empty and so stay as they are.
    if (from.empty() || !IsRegularFile(from))
      continue;
    const std::string link = tree.CopyFile(folder, from);
    if (link.empty())
      continue;
    // target starts with "./", "../" or "/" here, so a slash is always found.
    const size_t slash = target.rfind('/');
    const std::string name = label.empty() ? target.substr(slash + 1) : label;
    out += text.substr(done, at - done);
    out += (picture ? "![" : "[") + name + "](" + link + ")";
    // In "x [[./a.pdf|Doc]] y", close is 15: done becomes 17, the space after the link, and at
    // becomes 16, which the loop's step moves to 17 as well.
    done = close + 2;
    at = close + 1;
  }
  return out + text.substr(done);
}

// Holds references to the caller's tree and skip, so it must not outlive the call that makes it.
struct TZimRun {
  const std::string notebook;
  TMarkdownTree& tree;
  const bool nestedTitles;
  const TSkipNote& skip;
  int pages = 0;

  // path is built from the names on disk, parts from the titles made of them; both describe the
  // same folder. A folder that cannot be opened adds nothing.
  void Folder(const std::string& path, const std::vector<std::string>& parts, int depth) {
    std::vector<std::string> names;
    {
      const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
      if (!dir)
        return;
      while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] != '.')
          names.emplace_back(entry->d_name);
      }
    }
    // The directory is closed by now, so the recursion holds no handle open per level. In this
    // order "Home" comes before "Home.txt", so sub-pages are added before their parent page.
    std::sort(names.begin(), names.end());
    const std::string folder = tree.Folder(nestedTitles ? std::vector<std::string>() : parts);
    for (const std::string& name : names) {
      const std::string file = path + name;
      struct stat info {};
      if (::lstat(file.c_str(), &info) != 0)
        continue;
      // A folder beyond the depth limit falls through to the next test and is dropped there, as
      // symbolic links are, because lstat does not follow them.
      if (S_ISDIR(info.st_mode) && depth < kMaxNoteDepth) {
        std::vector<std::string> inner = parts;
        inner.push_back(ZimTitle(name));
        Folder(file + "/", inner, depth + 1);
        continue;
      }
      if (!S_ISREG(info.st_mode) || !name.ends_with(".txt") || name == "notebook.zim")
        continue;
      if (info.st_size > static_cast<off_t>(kMaxNoteBytes)) {
        skip(name, "larger than 16 MB");
        continue;
      }
      const std::string stem = name.substr(0, name.size() - 4);
      const TZimPage page = SplitZimPage(WithCrLf(ReadFileStr(file)), stem);
      std::string title = page.Title;
      // With parts {"Home", "Plans"}, a page titled "May" becomes "Home / Plans / May"; the titles
      // keep the hierarchy that the single folder loses.
      if (nestedTitles) {
        std::string nested;
        for (const std::string& part : parts)
          nested += part + " / ";
        title = nested + title;
      }
      // Relative links start from the folder named after the page: for "A.txt" that is "A/" beside
      // it. The linked files are copied before the note is added.
      tree.AddNote(folder, stem, title,
                   LinkFiles(page.Text, path + stem + "/", notebook, tree, folder));
      ++pages;
    }
  }
};

}  // namespace

bool IsZimNotebook(const std::string& folder) {
  return IsRegularFile(folder + "notebook.zim");
}

int ConvertZimNotebook(const std::string& folder, TMarkdownTree& tree, bool nestedTitles,
                       const TSkipNote& skip) {
  TZimRun run{folder, tree, nestedTitles, skip};
  run.Folder(folder, {}, 0);
  return run.pages;
}

}  // namespace brindle
