// What an upload tells at its end: how many posts went to the server, how many it refused and
// why, how many were skipped, and which attachments stayed behind (the protocol carries a
// post's text only, so the files its attachment markers name stay on this computer).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/frontend.h"

namespace brindle {

class TUploadSummary {
 public:
  void Sent(std::string_view postText);
  // `why`: the server's words.
  void Refused(const std::string& title, const std::string& why);
  void Skipped() { ++skipped_; }

  // `finished` ("Upload finished.") followed by a line of the counts, a line per refusal and
  // a line naming the attachments that stayed behind (when there are any).
  std::string Text(TFrontEnd& frontEnd, const std::string& finished) const;

 private:
  int sent_ = 0;
  int skipped_ = 0;
  std::vector<std::string> refusals_;     // "title: why"
  std::vector<std::string> attachments_;  // the file names, each once
};

// "These attachments stay on this computer ...: " and `names`; empty for no names.
std::string AttachmentsLeftText(TFrontEnd& frontEnd, const std::vector<std::string>& names);

// The file names of the attachment markers ([at:"name"]) in a post's text, in order.
std::vector<std::string> AttachmentNamesIn(std::string_view postText);

}  // namespace brindle
