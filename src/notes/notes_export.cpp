/*
 * Writes the posts of one group or of several as files in a new folder tree. ExportGroups checks
 * the destination, picks the groups and gives each its own folder and its own TGroupExport, while
 * the log and the counts are shared by the whole export. Within a group, a post's stored text
 * becomes a page; in Markdown and HTML its attachment markers are resolved through one method that
 * copies a file the first time its name turns up and hands back a link. A stop is passed up as
 * false from Run, and the index pages still due are then left out.
 */
#include "notes/notes_export.h"

#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include <map>
#include <vector>

#include "catalogue/group_posts.h"
#include "catalogue/knowledge_base.h"
#include "catalogue/topic_entry.h"
#include "import/source_folder.h"
#include "notes/export_names.h"
#include "notes/note_links.h"
#include "notes/notes_tree.h"
#include "notes/plain_file.h"
#include "posttext/attachments.h"
#include "posttext/code_terminal.h"
#include "posttext/code_theme.h"
#include "util/codepage.h"
#include "util/files.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// A piece of a post's text: plain text, or an attachment marker with its file name.
struct TTextPiece {
  // A view into the text given to SplitAtMarkers, which must outlive the piece. For a marker it
  // holds the whole marker, so one whose file is missing can go out as it stands.
  std::string_view Text;
  std::string Attachment;  // set for a marker
};

// The text cut at its attachment markers ([at:"name"] whose name stays inside the folder).
std::vector<TTextPiece> SplitAtMarkers(std::string_view text) {
  std::vector<TTextPiece> pieces;
  TCharStarts starts(text);
  size_t done = 0;
  for (size_t at = text.find("[at:\""); at != std::string_view::npos;
       at = text.find("[at:\"", at + 1)) {
    // A "[" can be the second byte of a double-byte character, and a find inside a marker already
    // taken lies before `done`; neither opens a marker.
    if (at < done || !starts.StartsChar(at))
      continue;
    // The search begins just past the five opening bytes. With no closing pair from here on, no
    // later marker can close either, so the loop ends.
    const size_t close = text.find("\"]", at + 5);
    if (close == std::string_view::npos)
      break;
    const std::string_view marker = text.substr(at, close + 2 - at);
    if (marker.find_first_of("\r\n") != std::string_view::npos)
      continue;
    const std::string name = AttachmentFileName(marker);
    if (name.empty())
      continue;
    pieces.push_back({text.substr(done, at - done), {}});
    pieces.push_back({marker, name});
    done = close + 2;
  }
  // The rest goes in even when empty. `a[at:"x.png"]b` gives three pieces: "a", the marker with
  // its name, and "b".
  pieces.push_back({text.substr(done), {}});
  return pieces;
}

// Expects UTF-8: there the bytes of a multi-byte character are all 0x80 or above, so a byte equal
// to "<" or "&" is that character itself. Callers therefore convert with ToUtf8 first. The quote
// is escaped because results also stand in double-quoted attributes.
std::string HtmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\r':
        break;  // the page's lines end in LF
      default:
        // Control bytes are not allowed in HTML text.
        if (static_cast<unsigned char>(c) < 32 && c != '\n' && c != '\t')
          out += "&#xFFFD;";
        else
          out += c;
    }
  }
  return out;
}

// The inline style of a code element in a page.
std::string CssOf(const TCodeStyle& style) {
  // Room for "#", six hex digits and the ending NUL: 255, 0, 16 gives "#ff0010".
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%02x%02x%02x", style.Red, style.Green, style.Blue);
  return std::string("color:") + colour + (style.Bold ? ";font-weight:bold" : "") +
         (style.Italic ? ";font-style:italic" : "");
}

// Escapes the title itself but puts `body` in as markup, so a caller must have escaped the text in
// it. Both must be UTF-8, which the page declares.
std::string HtmlPage(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
         HtmlEscaped(title) +
         "</title>\n<style>body{font-family:sans-serif;max-width:60em;margin:1em auto;padding:0 "
         "1em}pre{white-space:pre-wrap;font-family:monospace}img{max-width:100%}</style>\n"
         "</head>\n<body>\n" +
         body + "</body>\n</html>\n";
}

// The export of one group into its folder.
class TGroupExport {
 public:
  // `scratch`: the export's top folder, where files are written before they move into the
  // group's folder.
  TGroupExport(TKnowledgeBase& kb, std::string folder, std::string scratch, TExportFormat format,
               TImportLog& log, TExportCounts& counts)
      : kb_(kb),
        folder_(std::move(folder)),
        scratch_(std::move(scratch)),
        format_(format),
        log_(log),
        counts_(counts) {
    // Both names are set aside before a post asks for one, so that a post titled "index" does not
    // get the file that Run writes last for HTML.
    names_.Reserve("index.html");
    names_.Reserve(kAttachmentsFolder);
  }

  // False when stopped.
  bool Run(const TUserCategory& group, const TGroupPosts& posts) {
    const std::string& groupName = group.Name;
    MakeDirPath(folder_);
    // Set before the first page is made: HtmlBody looks up the post's code language with the
    // folder, and Attachment searches the attachment folder.
    postFolder_ = posts.Paths().Folder;
    attachFolder_ = AttachFolderOf(postFolder_);
    groupCodeLanguage_ = group.CodeLanguage;
    const TPostGroup postGroup = posts.PostGroup();
    const TTopicEntries& entries = posts.Entries();
    std::string list;
    for (int i = 0; i < entries.Count(); ++i) {
      const std::string entry(entries.Get(i));
      const std::string name = TopicPostName(entry);
      const std::string title = TopicTitle(entry);
      const TPostText post = TPostStore::ReadPost(postGroup, name);
      if (post.State != TPostState::Found) {
        ++counts_.Missing;
        log_.Add(name + ": " + kb_.FrontEnd().Tr("the post cannot be read"));
        continue;
      }
      const std::string file = names_.Take(title, Extension(), name);
      WritePlainFileOrThrow(folder_ + file, Page(name, title, post.Text), scratch_);
      // The encoded name holds only letters, digits, "-._~" and "%XX", so it needs no HTML
      // escaping in the attribute.
      list += "<li><a href=\"" + EncodeLinkTarget(file) + "\">" + HtmlEscaped(ToUtf8(title)) +
              "</a></li>\n";
      ++counts_.Posts;
      kb_.Operations().SetProgress(++done_, entries.Count());
      // Every 64 posts pending events are handled and a stop is noticed. Files written so far
      // stay, but this group then gets no index.html.
      if (done_ % 64 == 0) {
        kb_.FrontEnd().SetStatus(std::to_string(done_) + "/" + std::to_string(entries.Count()));
        kb_.FrontEnd().ProcessPendingEvents();
        if (kb_.Operations().StopRequested())
          return false;
      }
    }
    if (format_ == TExportFormat::Html) {
      WritePlainFileOrThrow(folder_ + "index.html",
                            HtmlPage(ToUtf8(groupName), "<h1>" + HtmlEscaped(ToUtf8(groupName)) +
                                                            "</h1>\n<ul>\n" + list + "</ul>\n"),
                            scratch_);
    }
    return true;
  }

 private:
  std::string Extension() const {
    switch (format_) {
      case TExportFormat::Markdown:
        return ".md";
      case TExportFormat::Html:
        return ".html";
      case TExportFormat::Text:
        return ".txt";
    }
    return ".txt";
  }

  std::string Page(const std::string& name, const std::string& title, const std::string& text) {
    if (format_ == TExportFormat::Text)
      return ToUtf8(text);
    // The heading and one blank line are the form SplitNote takes apart on import: "# Tea", a
    // blank line and "Boil" come back as title "Tea" and text "Boil".
    if (format_ == TExportFormat::Markdown)
      return "# " + ToUtf8(title) + "\r\n\r\n" + MarkdownBody(text);
    return HtmlPage(ToUtf8(title), "<p><a href=\"index.html\">&#8592;</a></p>\n<h1>" +
                                       HtmlEscaped(ToUtf8(title)) + "</h1>\n<pre>" +
                                       HtmlBody(name, text) + "</pre>\n");
  }

  // The text as it is, with its attachment markers turned into links to the copies.
  std::string MarkdownBody(std::string_view text) {
    std::string body;
    for (const TTextPiece& piece : SplitAtMarkers(text)) {
      const std::string href =
          piece.Attachment.empty() ? std::string() : Attachment(piece.Attachment);
      body += href.empty() ? ToUtf8(piece.Text) : MarkdownLink(piece.Attachment, href);
    }
    return body;
  }

  // The text escaped, its code coloured as the post window colours it, and the attachment
  // markers outside code turned into links and pictures.
  std::string HtmlBody(const std::string& name, std::string_view text) {
    const TCodeChoice code{TPostStore::CodeLanguageOf(postFolder_, name), groupCodeLanguage_};
    std::string body;
    // Each run is cut at markers by itself, so a marker is recognised only when it lies whole
    // within one plain run.
    for (const TCodeRun& run : CodeRunsOf(text, code)) {
      if (run.Element != TCodeElement::Plain) {
        body += "<span style=\"" + CssOf(CodeStyleOf(run.Element)) + "\">" +
                HtmlEscaped(ToUtf8(run.Bytes)) + "</span>";
        continue;
      }
      for (const TTextPiece& piece : SplitAtMarkers(run.Bytes)) {
        const std::string href =
            piece.Attachment.empty() ? std::string() : Attachment(piece.Attachment);
        body += href.empty() ? HtmlEscaped(ToUtf8(piece.Text)) : HtmlLink(piece.Attachment, href);
      }
    }
    return body;
  }

  static std::string MarkdownLink(const std::string& name, const std::string& href) {
    // Square brackets in the name could close the link's text too early, so such a name is
    // replaced by a fixed word; the target still names the file.
    std::string text = ToUtf8(name);
    if (text.find_first_of("[]") != std::string::npos)
      text = "attachment";
    return (IsPictureFile(name) ? "!" : "") + std::string("[") + text + "](" + href + ")";
  }

  static std::string HtmlLink(const std::string& name, const std::string& href) {
    const std::string text = HtmlEscaped(ToUtf8(name));
    if (IsPictureFile(name))
      return "<img src=\"" + href + "\" alt=\"" + text + "\">";
    return "<a href=\"" + href + "\">" + text + "</a>";
  }

  // The link to the copy of the attachment `name`, copied on first use; "" when the group
  // has no such file (the marker then stays text).
  std::string Attachment(const std::string& name) {
    // A name met before gives its earlier answer, also when that was "": the file is searched for,
    // copied and counted once however many posts of the group refer to it.
    if (const auto known = attachments_.find(name); known != attachments_.end())
      return known->second;
    std::string href;
    const std::string from = FindAttachmentFile(attachFolder_, name);
    if (!from.empty() && IsRegularFile(from)) {
      const std::string folder = folder_ + kAttachmentsFolder + "/";
      MakeDirPath(folder);
      // Split at the last dot: "my.plan.pdf" gives the stem "my.plan" and the extension ".pdf". A
      // name without a dot has no extension.
      const size_t dot = name.rfind('.');
      const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
      const std::string extension =
          dot == std::string::npos ? "" : "." + SafeFileStem(name.substr(dot + 1));
      const std::string file = attachmentNames_.Take(stem, extension, "file");
      if (!CopyRegularFile(from, folder + file, false))
        throw EFileError("Writing file error!", folder + file, errno);
      ++counts_.Attachments;
      href = std::string(kAttachmentsFolder) + "/" + EncodeLinkTarget(file);
    }
    return attachments_[name] = href;
  }

  TKnowledgeBase& kb_;
  const std::string folder_;
  const std::string scratch_;
  const TExportFormat format_;
  TImportLog& log_;
  TExportCounts& counts_;
  TExportNames names_;
  // Apart from names_, since the copies lie in their own folder and cannot clash with pages.
  TExportNames attachmentNames_;
  std::map<std::string, std::string> attachments_;  // marker name -> link, "" when missing
  std::string postFolder_;                          // the group's folder
  std::string attachFolder_;                        // the group's attachments
  std::string groupCodeLanguage_;
  int done_ = 0;
};

}  // namespace

std::optional<TExportFormat> ExportFormatNamed(const std::string& name) {
  if (name == "markdown")
    return TExportFormat::Markdown;
  if (name == "html")
    return TExportFormat::Html;
  if (name == "text")
    return TExportFormat::Text;
  return std::nullopt;
}

std::optional<TExportCounts> ExportGroups(TKnowledgeBase& kb, const std::string& destination,
                                          const TExportOptions& options, TImportLog& log) {
  // Stays nullopt when the operation below is not run; once it runs and returns, there are counts,
  // after a refusal too.
  std::optional<TExportCounts> counts;
  kb.Operations().Run(TOperationKind::Export, [&] {
    counts.emplace();
    // Cleared inside the operation, so a call that does not run leaves the log untouched.
    log.Clear();
    const std::string root = WithTrailingSlash(destination);
    TFrontEnd& frontEnd = kb.FrontEnd();
    if (!IsEmptyOrMissingFolder(root)) {
      counts->Refused = true;
      const std::string refusal =
          frontEnd.TrFormat("The folder %s is not empty: nothing was exported.", {root});
      log.Add(refusal);
      frontEnd.ShowError(refusal);
      return;
    }
    if (!MakeDirPath(root))
      throw EFileError("Writing file error!", root, errno);
    // Every group is read where it lies, through its own paths: the current group stays as
    // it is, and no folder is made.
    const TGroupCatalogue& catalogue = kb.Catalogue;
    // Group numbers start at 1, so 0 matches none when there is no current group and AllGroups is
    // off.
    const int current = catalogue.HasCurrentGroup() ? catalogue.CurrentGroup() : 0;
    std::vector<int> groups;
    for (int number = 1; number <= catalogue.GroupCount(); ++number) {
      if ((options.AllGroups || number == current) && SearchableGroup(catalogue, number))
        groups.push_back(number);
    }
    TExportNames folders;
    std::string list;
    for (const int number : groups) {
      const std::string name = catalogue.Group(number).Name;
      const TGroupPosts posts(catalogue.PathsOf(number));
      const std::string folder = folders.Take(name, "", "group " + std::to_string(number));
      if (!TGroupExport(kb, root + folder + "/", root, options.Format, log, *counts)
               .Run(catalogue.Group(number), posts)) {
        // The posts already counted stay in the sum, but the stopped group is not counted in
        // Groups and the top index is not written.
        counts->Stopped = true;
        break;
      }
      ++counts->Groups;
      list += "<li><a href=\"" + EncodeLinkTarget(folder) + "/index.html\">" +
              HtmlEscaped(ToUtf8(name)) + "</a></li>\n";
    }
    if (options.Format == TExportFormat::Html && !counts->Stopped) {
      WritePlainFileOrThrow(root + "index.html",
                            HtmlPage("Brindle", "<h1>Brindle</h1>\n<ul>\n" + list + "</ul>\n"),
                            root);
    }
    if (counts->Stopped)
      log.Add(frontEnd.Tr("User stopped."));
    log.Add(frontEnd.TrFormat("%d groups with %d posts and %d attachments were exported to %s.",
                              {std::to_string(counts->Groups), std::to_string(counts->Posts),
                               std::to_string(counts->Attachments), root}));
  });
  return counts;
}

}  // namespace brindle
