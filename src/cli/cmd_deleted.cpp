// brindle-cli deleted | restore NAME...
#include <optional>

#include "catalogue/deleted_posts.h"
#include "catalogue/topic_entry.h"
#include "cli/cli_session.h"
#include "cli/text_streams.h"

namespace brindle::cli {
namespace {

// What a line of the listing names: the post's name, or the group's for a deleted group.
std::string ListedName(const TDeletedRecord& record) {
  return record.Kind == TDeletedRecord::TKind::Post ? record.Name : record.Group.Name;
}

int Deleted(TCliContext& context) {
  if (!context.args.empty())
    throw TUsageError{"takes no arguments"};
  const auto kb = OpenKnowledgeBase(context);
  TListingWriter out(StandardOutput());
  for (const TDeletedItem& item : DeletedItems(*kb)) {
    const TDeletedRecord& record = item.Record;
    const bool post = record.Kind == TDeletedRecord::TKind::Post;
    out.Line({LocalTimeText(record.Time), post ? "post" : "group", record.Group.Name,
              ListedName(record), post ? record.Title : record.Group.Folder,
              std::to_string(item.Size)});
  }
  out.Finish();
  return kExitOk;
}

int Restore(TCliContext& context) {
  if (context.args.empty())
    throw TUsageError{"give the names of the posts or groups to bring back"};
  const auto kb = OpenKnowledgeBase(context);
  const std::vector<TDeletedItem> items = DeletedItems(*kb);
  std::vector<TDeletedRecord> chosen;
  bool allFound = true;
  for (const std::string& given : context.args) {
    const std::string name = UserText(given, context.frontEnd);
    // The newest deletion of that name (items come newest first); a post's name is compared
    // without regard to ASCII case, as the lists compare it.
    std::optional<TDeletedRecord> found;
    for (const TDeletedItem& item : items) {
      const TDeletedRecord& record = item.Record;
      const bool named = record.Kind == TDeletedRecord::TKind::Post
                             ? SamePostName(record.Name, name)
                             : record.Group.Name == name;
      if (named) {
        found = record;
        break;
      }
    }
    if (!found) {
      kb->FrontEnd().ShowError("No deleted post or group named " + name + " in the trash");
      allFound = false;
      continue;
    }
    chosen.push_back(*found);
  }
  const int restored = chosen.empty() ? 0 : RestoreDeleted(*kb, chosen);
  return allFound && restored == static_cast<int>(chosen.size()) ? kExitOk : kExitFailed;
}

const TCommandRegistration deleted{{"deleted", "", Deleted}};
const TCommandRegistration restore{{"restore", "NAME...", Restore}};

}  // namespace
}  // namespace brindle::cli
