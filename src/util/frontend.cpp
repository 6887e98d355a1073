#include "util/frontend.h"

namespace brindle {

std::optional<TTrashEntry> TFrontEnd::MoveToTrash(const std::string& path,
                                                  const TBeforeTrashMove& beforeMove) {
  return MoveToDesktopTrash(path, beforeMove);
}

std::optional<TTrashEntry> TFrontEnd::TrashEntry(const std::string& name) {
  return DesktopTrashEntry(name);
}

int64_t TFrontEnd::TrashEntrySize(const std::string& name) {
  return DesktopTrashEntrySize(name);
}

bool TFrontEnd::RestoreFromTrash(const std::string& name, const std::string& path) {
  return RestoreFromDesktopTrash(name, path);
}

bool TFrontEnd::EraseFromTrash(const std::string& name) {
  return EraseFromDesktopTrash(name);
}

bool TFrontEnd::ForgetUnmovedTrashEntry(const TTrashEntry& entry) {
  return ForgetUnmovedDesktopTrashEntry(entry);
}

}  // namespace brindle
