// The sharing protocol: the requests the client sends to the sharing script and the rules by
// which it reads the replies. Pure text handling; the flows (share_download.h,
// share_upload.h) send the requests. docs/PROTOCOL.md describes the protocol as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/frontend.h"

namespace brindle {

// The client's version, sent with the index and new post requests.
inline constexpr std::string_view kClientVersion = "2.33";
// The three bytes that close every list and data reply.
inline constexpr std::string_view kEndMark = "\x01\x02\x03";

// The sharing script: SharingServerUrl(chosen) + "/brindle/servshare.php".
std::string SharingScriptUrl(std::string_view chosen);

// The digest sent as the password: MD5 of the password's bytes, 32 lower-case hex digits.
std::string PasswordDigest(std::string_view password);

// Query strings of the GET requests, to be appended to SharingScriptUrl(). Values are
// concatenated as they are, without encoding.
std::string FingerprintListQuery(std::string_view largestId, int count, std::string_view user,
                                 std::string_view pass);
std::string IndexQuery(std::string_view firstId, int count, std::string_view user,
                       std::string_view pass);
std::string NewPostQuery(std::string_view id, std::string_view user, std::string_view pass);
std::string RightsQuery(std::string_view user, std::string_view pass);

// The form body of the upload request (values encoded by EncodeFormFields).
std::string UploadBody(const std::string& user, const std::string& pass, bool batch,
                       const std::string& name, const std::string& fingerprint,
                       const std::string& title, const std::string& text);

// How a list or data reply ("MD5LIST=", "INDEXLIST=", "DATA=") came back.
enum class TReplyOutcome {
  NoConnection,  // empty reply
  ServerError,   // begins with "ERR=": ShowServerError
  Unexpected,    // does not begin with the tag
  DataLost,      // no end mark
  Payload,       // the payload is between the tag and the end mark
};

struct TUnwrappedReply {
  TReplyOutcome outcome;
  std::string payload;  // only for TReplyOutcome::Payload
};

// Checks a list or data reply against `tag` and takes out its payload.
TUnwrappedReply UnwrapReply(const std::string& reply, std::string_view tag);

// The trimmed, non-empty lines of a payload, in order (a line ends at CR or CR LF; a lone
// LF does not end a line).
std::vector<std::string> SplitLines(std::string payload);

// For a reply beginning with "ERR=": shows its first line and, when the rest is "URL=" and
// an http or https address, opens that address. Anything else after "URL=" is not opened.
void ShowServerError(TFrontEnd& frontEnd, std::string_view reply);

// True for a web address that may be opened: "http://" or "https://" (any case), a host,
// and no blanks or control bytes.
bool IsWebAddress(std::string_view address);

// True when `id` is a post id: one or more decimal digits and nothing else.
bool IsPostId(std::string_view id);

// Whether two post ids name the same post: "7" and "007" do.
bool SamePostId(std::string_view a, std::string_view b);

// The lines of a fingerprint list payload that may enter ShareMD5List.ini: a fingerprint of
// the form clients make, one blank and a post id. Others are left out.
std::vector<std::string> FingerprintLinesToKeep(std::string payload);

// The payload of a "DATA=" reply: id, title and text, each trimmed; an empty field means
// the post is missing on the server.
struct TSharedPost {
  std::string id;
  std::string title;
  std::string text;
};
TSharedPost ParseNewPost(std::string payload);

// A line of the fingerprint list: the fingerprint before the first space (trimmed) and the
// server id after it (0 when it is not a number).
struct TFingerprintLine {
  std::string fingerprint;
  int64_t id = 0;
};
TFingerprintLine ParseFingerprintLine(std::string_view line);

// True when a rights reply grants batch uploads: "BAT=" followed by "YES" after trimming.
bool RightsGranted(std::string_view reply);

// How the server answered an upload request.
enum class TUploadVerdict {
  Refused,   // "ERR=": the batch stops
  Declined,  // "MSG=": this post is skipped
  Accepted,  // "OK=": text is the acknowledgement
  Failed,    // anything else, the empty reply included: text is the whole reply
};
struct TUploadReply {
  TUploadVerdict verdict;
  std::string text;  // the text after the tag; the whole reply for Failed
};
TUploadReply ReadUploadReply(std::string_view reply);

}  // namespace brindle
