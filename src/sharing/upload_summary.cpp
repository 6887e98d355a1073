#include "sharing/upload_summary.h"

#include <algorithm>

namespace brindle {

void TUploadSummary::Sent(std::string_view postText) {
  ++sent_;
  for (std::string& name : AttachmentNamesIn(postText)) {
    if (std::ranges::find(attachments_, name) == attachments_.end())
      attachments_.push_back(std::move(name));
  }
}

void TUploadSummary::Refused(const std::string& title, const std::string& why) {
  refusals_.push_back(title + ": " + why);
}

std::string TUploadSummary::Text(TFrontEnd& frontEnd, const std::string& finished) const {
  std::string text = finished + "\r\n" +
                     frontEnd.TrFormat("Sent: %d, refused by the server: %d, skipped: %d.",
                                       {std::to_string(sent_), std::to_string(refusals_.size()),
                                        std::to_string(skipped_)});
  for (const std::string& refusal : refusals_)
    text += "\r\n" + refusal;
  if (!attachments_.empty())
    text += "\r\n" + AttachmentsLeftText(frontEnd, attachments_);
  return text;
}

std::string AttachmentsLeftText(TFrontEnd& frontEnd, const std::vector<std::string>& names) {
  if (names.empty())
    return {};
  std::string list;
  for (const std::string& name : names)
    list += (list.empty() ? "" : ", ") + name;
  return frontEnd.TrFormat(
      "These attachments stay on this computer (the server takes text only): %s", {list});
}

std::vector<std::string> AttachmentNamesIn(std::string_view postText) {
  constexpr std::string_view kOpen = "[at:\"";
  constexpr std::string_view kClose = "\"]";
  std::vector<std::string> names;
  for (size_t at = postText.find(kOpen); at != std::string_view::npos;
       at = postText.find(kOpen, at + 1)) {
    const size_t start = at + kOpen.size();
    const size_t end = postText.find(kClose, start);
    if (end == std::string_view::npos)
      break;
    const std::string_view name = postText.substr(start, end - start);
    // A marker stands on one line.
    if (!name.empty() && name.find_first_of("\r\n") == std::string_view::npos)
      names.emplace_back(name);
  }
  return names;
}

}  // namespace brindle
