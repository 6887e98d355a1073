// Reads arbitrary bytes as each reply of the sharing server: the list and data replies are
// unwrapped under every tag, their lines split, the data reply and fingerprint lines parsed,
// upload and rights replies judged, an error reply shown (it may open only a web address),
// and the not-found page test applied. Each reader keeps its promises on any bytes.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "quiet_frontend.h"
#include "sharing/http_client.h"
#include "sharing/share_protocol.h"
#include "util/strtools.h"

using brindle::fuzz::Check;

namespace {

class TOpeningFrontEnd : public brindle::bench::TQuietFrontEnd {
 public:
  void OpenPath(const std::string& target) override { opened.push_back(target); }
  std::vector<std::string> opened;
};

bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

bool IsTrimmed(std::string_view s) {
  return brindle::Trim(s) == s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);

  for (const std::string_view tag : {"MD5LIST=", "INDEXLIST=", "DATA="}) {
    const brindle::TUnwrappedReply unwrapped = brindle::UnwrapReply(reply, tag);
    if (unwrapped.outcome != brindle::TReplyOutcome::Payload)
      continue;
    Check(reply.starts_with(tag) && reply.find(brindle::kEndMark) != std::string::npos,
          "a payload comes only from a tagged reply with its end mark");
    Check(unwrapped.payload.size() + tag.size() + brindle::kEndMark.size() <= reply.size(),
          "the payload lies inside the reply");
    for (const std::string& line : brindle::SplitLines(unwrapped.payload)) {
      Check(!line.empty() && IsTrimmed(line) && line.find('\r') == std::string::npos,
            "split lines are trimmed, not empty, without CR");
      const brindle::TFingerprintLine fingerprint = brindle::ParseFingerprintLine(line);
      Check(fingerprint.fingerprint.size() <= line.size(), "fingerprint inside its line");
      if (brindle::IsPostId(line))
        Check(line.find_first_not_of("0123456789") == std::string::npos, "post ids are digits");
    }
    const brindle::TSharedPost post = brindle::ParseNewPost(unwrapped.payload);
    Check(IsTrimmed(post.id) && IsTrimmed(post.title), "post fields are trimmed");
    Check(!HasLineBreak(brindle::ListLine(post.title)), "a single line has no break");
  }

  const brindle::TUploadReply upload = brindle::ReadUploadReply(reply);
  if (upload.verdict == brindle::TUploadVerdict::Failed)
    Check(upload.text == reply, "a failed upload keeps the whole reply");
  brindle::RightsGranted(reply);
  brindle::IsNotFoundPage(reply);

  if (brindle::IsWebAddress(reply))
    Check(reply.find_first_of(" \t\r\n") == std::string::npos, "a web address has no blanks");
  if (reply.starts_with("ERR=")) {
    TOpeningFrontEnd frontEnd;
    brindle::ShowServerError(frontEnd, reply);
    for (const std::string& target : frontEnd.opened)
      Check(brindle::IsWebAddress(target), "only a web address is opened");
  }
  return 0;
}
