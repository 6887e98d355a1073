// brindle-cli topics | next-name | read NAME [--colour] | new-post | edit-post | delete-post NAME
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "catalogue/post_operations.h"
#include "catalogue/post_store.h"
#include "catalogue/topic_entry.h"
#include "cli/cli_session.h"
#include "cli/text_streams.h"
#include "library/biglib.h"
#include "posttext/code_choice.h"
#include "posttext/code_languages.h"
#include "posttext/code_terminal.h"
#include "util/error_text.h"
#include "util/files.h"
#include "util/strtools.h"

namespace brindle::cli {
namespace {

// The command's arguments: options with a value (--title T) and the words left over.
struct TPostArgs {
  // An option that was not given stays empty, so --title "" is told apart from no --title:
  // EditPost then sets an empty title instead of keeping the listed one.
  std::optional<std::string> title;
  // Holds the argument of --body (a file name, or - for standard input), not the text; EditPost
  // reads it later.
  std::optional<std::string> body;
  std::vector<std::string> words;
};

// One pass in which each option takes the word after it as its value, even one that begins with
// --, and a repeated option keeps its last value. With `bodyOption` false, --body is refused like
// an unknown option. Example: `p1 --title New` gives words {p1} and the title New.
TPostArgs ParsePostArgs(const TCliContext& context, bool bodyOption) {
  TPostArgs parsed;
  const auto& args = context.args;
  for (size_t i = 0; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--title" && hasValue) {
      // The ++i steps over the value, or the next turn would read it as an argument of its own.
      // UserText may ask about characters the code page cannot hold and throws when the answer is
      // No; the callers parse before they open the knowledge base.
      parsed.title = UserText(args[++i], context.frontEnd);
    } else if (bodyOption && args[i] == "--body" && hasValue) {
      parsed.body = args[++i];
    } else if (args[i].starts_with("--")) {
      // An option that stands last lands here too, as hasValue is false for it. A single - does
      // not begin with -- and goes on to the words.
      throw TUsageError{"unknown option or missing value: " + args[i]};
    } else {
      parsed.words.push_back(args[i]);
    }
  }
  return parsed;
}

// Throws for no name as for several; main() turns that into the usage text and exit status 2.
std::string OneName(const TCliContext& context) {
  if (context.args.size() != 1)
    throw TUsageError{"give one post name"};
  return context.args[0];
}

void NoArgs(const TCliContext& context) {
  if (!context.args.empty())
    throw TUsageError{"takes no arguments"};
}

// Reports a post name that the current group does not list; false then.
bool IsListed(TKnowledgeBase& kb, const std::string& name) {
  if (kb.TopicList.FindPostName(name) >= 0)
    return true;
  kb.FrontEnd().ShowError("No post named " + name + " in group " + kb.Catalogue.GroupName());
  return false;
}

// The name as the group lists it (post names are compared without regard to ASCII case;
// the file system is not); `name` itself when it is not listed.
std::string ListedName(TKnowledgeBase& kb, const std::string& name) {
  const int index = kb.TopicList.FindPostName(name);
  return index < 0 ? name : TopicPostName(kb.TopicList.Entries().Get(index));
}

int Topics(TCliContext& context) {
  NoArgs(context);
  const auto kb = OpenKnowledgeBase(context);
  TListingWriter out(StandardOutput());
  for (int row = 0; row < kb->TopicList.ViewRowCount(); ++row) {
    // A row without data is skipped, so the listing can have fewer lines than the view has rows.
    if (const auto data = kb->TopicList.TopicViewData(row))
      out.Line({std::to_string(data->Number), data->PostName, data->Title});
  }
  // Line writes only when a block is full; without this call a short listing would print nothing.
  out.Finish();
  return kExitOk;
}

int NextName(TCliContext& context) {
  NoArgs(context);
  const auto kb = OpenKnowledgeBase(context);
  WriteOutput(kb->TopicList.NextPostName() + '\n');
  return kExitOk;
}

// Whether `read` colours code: --colour (or --color) given, or standard output a terminal
// and NO_COLOR unset. The option is taken out of the arguments.
bool TakeColourOption(TCliContext& context) {
  auto& args = context.args;
  const auto option = std::ranges::find_if(
      args, [](const std::string& arg) { return arg == "--colour" || arg == "--color"; });
  if (option != args.end()) {
    // The option has to leave the arguments, because Read hands the rest to OneName, which accepts
    // exactly one.
    args.erase(option);
    return true;
  }
  // An empty NO_COLOR counts as unset. When the option is given, neither the variable nor the kind
  // of stream is looked at.
  const char* noColour = std::getenv("NO_COLOR");
  return StandardOutput().Terminal() && (noColour == nullptr || *noColour == '\0');
}

void WriteColoured(const std::string& post, const TCodeChoice& choice) {
  // The parts hold views, not copies, so the bytes they point at must live until WriteStyled
  // returns.
  std::vector<TTextStream::TStyledPart> parts;
  for (const TCodeRun& run : CodeRunsOf(post, choice))
    parts.push_back({AnsiStyleOf(run.Element), run.Bytes});
  StandardOutput().WriteStyled(parts);
}

int Read(TCliContext& context) {
  const bool colour = TakeColourOption(context);
  const std::string given = ExpandOldPostName(OneName(context));
  const auto kb = OpenKnowledgeBase(context);
  const std::string name = ListedName(*kb, given);
  const TPostText post = TPostStore::ReadPost(kb->CurrentPostGroup(), name);
  // Used only in the error messages below; the text itself comes from ReadPost, which is given the
  // group.
  const std::string path = TPostStore::PostPath(kb->Catalogue.GroupFolder(), name);
  TFrontEnd& frontEnd = kb->FrontEnd();
  switch (post.State) {
    case TPostState::Found:
      if (colour) {
        WriteColoured(post.Text, CodeChoiceOf(kb->Catalogue, name));
        // The post is already written at this point, so a colouring problem is reported as a
        // status and the command still returns kExitOk.
        if (const std::string problem = CodeColouringProblemStatus(frontEnd); !problem.empty())
          frontEnd.SetStatus(problem);
      } else
        WriteOutput(post.Text);
      return kExitOk;
    case TPostState::Missing:
      if (kb->Catalogue.IsParkedGroup()) {
        frontEnd.ShowError("No post named " + name + " in the library " +
                           kb->Catalogue.GroupLibIndexPath());
      } else {
        frontEnd.ShowError(frontEnd.Tr("File does not exist!") + " " + path);
      }
      return kExitFailed;
    case TPostState::Unreadable:
      frontEnd.ShowError(frontEnd.TrFormat("The post %s cannot be read: %s.",
                                           {path, frontEnd.Tr(SystemErrorReason(post.Error))}));
      return kExitFailed;
  }
  // Each case above returns, so only a state without a case gets here; it counts as a failure.
  return kExitFailed;
}

// Saves through the post window's Save and reports its status text.
int Save(TKnowledgeBase& kb, TOpenPost& post, const TPostChanges& changes) {
  const TSaveResult result = SavePost(kb, post, changes);
  // Reported for a failed save as well: main() shows the front end's last message as the error
  // when a command fails without one.
  if (!result.Status.empty())
    kb.FrontEnd().SetStatus(result.Status);
  return result.Saved ? kExitOk : kExitFailed;
}

int NewPost(TCliContext& context) {
  const TPostArgs args = ParsePostArgs(context, false);
  if (!args.title || args.words.size() > 1)
    throw TUsageError{"--title TITLE [FILE|-]"};
  const auto kb = OpenKnowledgeBase(context);
  // Asked before ReadInput, so that a refused command does not first wait for standard input.
  if (!MayChangePosts(*kb))
    return kExitFailed;
  TPostChanges changes;
  changes.Title = *args.title;
  changes.Body =
      args.words.empty() ? std::string() : UserText(ReadInput(args.words[0]), context.frontEnd);
  changes.BodyChanged = changes.TitleChanged = true;
  // Starts out empty, as there is no file yet. Save takes it by reference, and its PostFileName
  // gives the new post's name afterwards.
  TOpenPost post;
  const int status = Save(*kb, post, changes);
  // The name goes to standard output only after a successful save, so a script that captures it
  // gets the name of a stored post.
  if (status == kExitOk)
    WriteOutput(PostNameOf(post.PostFileName) + '\n');
  return status;
}

int EditPost(TCliContext& context) {
  const TPostArgs args = ParsePostArgs(context, true);
  if (args.words.size() != 1)
    throw TUsageError{"NAME [--title TITLE] [--body FILE|-]"};
  const auto kb = OpenKnowledgeBase(context);
  const std::string name = ListedName(*kb, ExpandOldPostName(args.words[0]));
  // ListedName gives an unlisted name back unchanged, so this check is what stops it. The index
  // found below is then 0 or more, as the title lookup needs.
  if (!IsListed(*kb, name))
    return kExitFailed;
  TOpenPost post;
  // What the post window saves to (a parked group's post is refused by the save).
  post.PostFileName = TPostStore::PostPath(kb->Catalogue.GroupFolder(), name);
  post.TopicIndex = kb->TopicList.FindPostName(name);
  TPostChanges changes;
  if (args.title) {
    changes.Title = *args.title;
    changes.TitleChanged = true;
  } else {
    // Without --title the listed title is passed along, and TitleChanged is not set.
    changes.Title = TopicTitle(kb->TopicList.Entries().Get(post.TopicIndex));
  }
  if (args.body) {
    changes.Body = UserText(ReadInput(*args.body), context.frontEnd);
    // Set only together with a body, so an empty file given with --body still counts as a change.
    changes.BodyChanged = true;
  }
  return Save(*kb, post, changes);
}

int DeletePostCommand(TCliContext& context) {
  const std::string given = Trim(OneName(context));
  const auto kb = OpenKnowledgeBase(context);
  const std::string name = ListedName(*kb, given);
  // The order matters for the message: where posts may not be changed, the name is not looked up
  // and no missing post is reported.
  if (!MayChangePosts(*kb) || !IsListed(*kb, name))
    return kExitFailed;
  return DeletePost(*kb, name) ? kExitOk : kExitFailed;
}

// These objects are constructed before main() runs, which is how FindCommand comes to know the
// commands. The first string is matched with the command line, the second only shown in the usage.
const TCommandRegistration topics{{"topics", "", Topics}};
const TCommandRegistration nextName{{"next-name", "", NextName}};
const TCommandRegistration read{{"read", "NAME [--colour]", Read}};
const TCommandRegistration newPost{{"new-post", "--title TITLE [FILE|-]", NewPost}};
const TCommandRegistration editPost{
    {"edit-post", "NAME [--title TITLE] [--body FILE|-]", EditPost}};
const TCommandRegistration deletePost{{"delete-post", "NAME", DeletePostCommand}};

}  // namespace
}  // namespace brindle::cli
