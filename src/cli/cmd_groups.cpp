// brindle-cli groups | add-group NAME FOLDER | delete-group
#include "catalogue/group_commands.h"
#include "cli/cli_session.h"
#include "cli/text_streams.h"

namespace brindle::cli {
namespace {

void ExpectArgs(const TCliContext& context, size_t count) {
  if (context.args.size() != count)
    throw TUsageError{"wrong number of arguments"};
}

int ListGroups(TCliContext& context) {
  ExpectArgs(context, 0);
  const auto kb = OpenKnowledgeBase(context);
  std::string out;
  for (int number = 1; number <= kb->Catalogue.GroupCount(); ++number) {
    const TUserCategory& group = kb->Catalogue.Group(number);
    out += std::to_string(number) + '\t' + group.Name + '\t' + group.Category + '\t' +
           group.Packed + '\t' + group.Folder + '\n';
  }
  WriteOutput(out);
  return kExitOk;
}

int AddGroup(TCliContext& context) {
  ExpectArgs(context, 2);
  const auto kb = OpenKnowledgeBase(context, TGroupsFile::MayBeMissing);
  // Both are texts of the groups file, in the code page like every text the program stores.
  const std::string name = UserText(context.args[0], context.frontEnd);
  const std::string folder = UserText(context.args[1], context.frontEnd);
  if (!CheckNewGroup(kb->Catalogue, name, folder, context.frontEnd) ||
      !CreateGroup(*kb, name, folder))
    return kExitFailed;
  // The new group is current for the commands that follow, as in the desktop program.
  kb->SaveCurrentGroup();
  return kExitOk;
}

int DeleteGroup(TCliContext& context) {
  ExpectArgs(context, 0);
  const auto kb = OpenKnowledgeBase(context);
  // --yes answers both questions and stands in for the arithmetic question.
  const TAnswerCheck check = context.answerYes ? TAnswerCheck::AlreadyConfirmed : TAnswerCheck::Ask;
  return DeleteCurrentGroup(*kb, check) ? kExitOk : kExitFailed;
}

const TCommandRegistration groups{{"groups", "", ListGroups}};
const TCommandRegistration addGroup{{"add-group", "NAME FOLDER", AddGroup}};
const TCommandRegistration deleteGroup{{"delete-group", "", DeleteGroup}};

}  // namespace
}  // namespace brindle::cli
