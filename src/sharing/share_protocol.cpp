/*
 * Builds the requests sent to the sharing server and takes its replies apart, without doing any
 * network traffic itself. The query functions return text to append to SharingScriptUrl, while
 * UploadBody makes a form body. List and post replies pass through UnwrapReply first, and the
 * parsers then work on the bare payload; rights and upload replies have their own prefixes and are
 * read directly.
 */
#include "sharing/share_protocol.h"

#include <algorithm>

#include "fingerprint/fingerprint.h"
#include "sharing/http_client.h"
#include "sharing/share_settings.h"
#include "util/md5.h"
#include "util/strtools.h"
#include "util/urls.h"

namespace brindle {
namespace {

// The parts are only views. Temporaries such as std::to_string(count) live until the end of the
// caller's full expression, so they are still valid while the text is joined.
std::string Concat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts)
    text += part;
  return text;
}

}  // namespace

std::string SharingScriptUrl(std::string_view chosen) {
  return SharingServerUrl(chosen) + "/brindle/servshare.php";
}

std::string PasswordDigest(std::string_view password) {
  return Md5Hex(password);
}

std::string FingerprintListQuery(std::string_view largestId, int count, std::string_view user,
                                 std::string_view pass) {
  return Concat({"?&action=getmd5list&bbsid=", largestId, "&count=", std::to_string(count),
                 "&user=", user, "&pass=", pass});
}

std::string IndexQuery(std::string_view firstId, int count, std::string_view user,
                       std::string_view pass) {
  return Concat({"?&action=getindex&bbsid=", firstId, "&count=", std::to_string(count),
                 "&user=", user, "&pass=", pass, "&ver=", kClientVersion});
}

std::string NewPostQuery(std::string_view id, std::string_view user, std::string_view pass) {
  return Concat(
      {"?&action=getnewpost&bbsid=", id, "&user=", user, "&pass=", pass, "&ver=", kClientVersion});
}

std::string RightsQuery(std::string_view user, std::string_view pass) {
  return Concat({"?&action=checkrights&user=", user, "&pass=", pass});
}

std::string UploadBody(const std::string& user, const std::string& pass, bool batch,
                       const std::string& name, const std::string& fingerprint,
                       const std::string& title, const std::string& text) {
  return EncodeFormFields(
      {"action", "postnew", "user", user, "pass", pass, "batch", batch ? "yes" : "no", "fileid",
       name, "newmd5", fingerprint, "newtitle", title, "newtext", text},
      true);
}

// The order of the tests decides the outcome: empty, then "ERR=", then the tag, then the end mark.
// A reply with the right tag but no end mark counts as cut short, giving DataLost.
TUnwrappedReply UnwrapReply(const std::string& reply, std::string_view tag) {
  if (reply.empty())
    return {TReplyOutcome::NoConnection, {}};
  if (reply.starts_with("ERR="))
    return {TReplyOutcome::ServerError, {}};
  if (!reply.starts_with(tag))
    return {TReplyOutcome::Unexpected, {}};
  std::string_view rest(reply);
  // The tag is removed before the end mark is looked for, so the two cannot overlap in a very
  // short reply.
  rest.remove_prefix(tag.size());
  if (!rest.ends_with(kEndMark))
    return {TReplyOutcome::DataLost, {}};
  rest.remove_suffix(kEndMark.size());
  return {TReplyOutcome::Payload, std::string(rest)};
}

std::vector<std::string> SplitLines(std::string payload) {
  std::vector<std::string> lines;
  while (!payload.empty()) {
    std::string line = Trim(CutLine(payload));
    if (!line.empty())
      lines.push_back(std::move(line));
  }
  return lines;
}

void ShowServerError(TFrontEnd& frontEnd, std::string_view reply) {
  // The min keeps substr from throwing on a reply shorter than the four bytes of "ERR=".
  std::string rest(reply.substr(std::min<size_t>(4, reply.size())));
  frontEnd.ShowError(CutLine(rest), {});
  rest = Trim(rest);
  if (!rest.starts_with("URL="))
    return;
  rest.erase(0, 4);
  if (IsWebAddress(rest))
    frontEnd.OpenPath(rest);
}

bool IsWebAddress(std::string_view address) {
  const std::string lower = LowerAscii(address.substr(0, 8));
  if (!lower.starts_with("http://") && !lower.starts_with("https://"))
    return false;
  const bool plain = std::none_of(address.begin(), address.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 32 || byte == 127;
  });
  return plain && !UrlHost(address).empty();
}

// The empty test is needed because all_of is true for an empty text.
bool IsPostId(std::string_view id) {
  return !id.empty() &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Compares without leading zeros, so "000412" equals "412", and "0" equals "000" since both reduce
// to nothing. Working on text, it has no overflow for long ids.
bool SamePostId(std::string_view a, std::string_view b) {
  const auto digits = [](std::string_view id) {
    const size_t first = id.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : id.substr(first);
  };
  return digits(a) == digits(b);
}

// Keeps lines of the form fingerprint, one blank, decimal id. The cut is at the first blank, so a
// second one stays in the id part and fails IsPostId.
std::vector<std::string> FingerprintLinesToKeep(std::string payload) {
  std::vector<std::string> lines = SplitLines(std::move(payload));
  std::erase_if(lines, [](const std::string& line) {
    const size_t blank = line.find(' ');
    return blank == std::string::npos || !IsPostFingerprint(line.substr(0, blank)) ||
           !IsPostId(std::string_view(line).substr(blank + 1));
  });
  return lines;
}

// The first line is the id, the second the title, and all that remains is the text with its inner
// line breaks.
TSharedPost ParseNewPost(std::string payload) {
  TSharedPost post;
  post.id = Trim(CutLine(payload));
  post.title = Trim(CutLine(payload));
  post.text = Trim(payload);
  return post;
}

TFingerprintLine ParseFingerprintLine(std::string_view line) {
  return {Trim(CopyBefore(line, ' ')), StrToInt64Def(CopyAfter(line, ' '), 0)};
}

// Blanks around the answer are ignored but case counts: "BAT= YES " grants the rights, "BAT=yes"
// does not.
bool RightsGranted(std::string_view reply) {
  return reply.starts_with("BAT=") && Trim(reply.substr(4)) == "YES";
}

TUploadReply ReadUploadReply(std::string_view reply) {
  if (reply.starts_with("ERR="))
    return {TUploadVerdict::Refused, std::string(reply.substr(4))};
  if (reply.starts_with("MSG="))
    return {TUploadVerdict::Declined, std::string(reply.substr(4))};
  if (reply.starts_with("OK="))
    return {TUploadVerdict::Accepted, std::string(reply.substr(3))};
  // Any other reply, an empty one included, is Failed and is passed on whole.
  return {TUploadVerdict::Failed, std::string(reply)};
}

}  // namespace brindle
