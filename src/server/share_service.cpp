#include "server/share_service.h"

#include <algorithm>
#include <charconv>

#include "fingerprint/fingerprint.h"
#include "sharing/share_protocol.h"
#include "util/strtools.h"

namespace brindle::server {
namespace {

// The same text answers an empty name or password and a login without an account, so the reply
// does not tell which part was wrong.
constexpr const char* kBadLogin = "ERR=Wrong user name or password.";

// A decimal id of at most 18 digits, as the clients send bbsid.
std::optional<int64_t> ReadId(const std::string& text) {
  // The largest id that passes, 999999999999999999, lies below the int64_t limit of about 9.2e18,
  // so the conversion cannot overflow and its result needs no check.
  if (text.empty() || text.size() > 18 || !IsPostId(text))
    return std::nullopt;
  int64_t id = 0;
  std::from_chars(text.data(), text.data() + text.size(), id);
  return id;
}

// Whether a title holds a control byte: it would break the lines of the reply that carries
// it and of the clients' topic lists.
bool HasControlByte(std::string_view text) {
  // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would be negative
  // and count as control bytes.
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 32 || c == '\x7f'; });
}

}  // namespace

std::string SharedPostName(int64_t id) {
  std::string digits = std::to_string(id);
  // Id 42 becomes "S_000042", while 1234567 stays whole as "S_1234567". Without this test the
  // unsigned subtraction would wrap for ids longer than six digits.
  if (digits.size() < 6)
    digits.insert(0, 6 - digits.size(), '0');
  return "S_" + digits;
}

std::variant<TStoredAccount, TServiceReply> TShareService::LogIn(const TFields& fields,
                                                                 const TRequester& requester) {
  const std::string action = FieldOf(fields, "action");
  if (action != "getmd5list" && action != "getindex" && action != "getnewpost" &&
      action != "checkrights" && action != "postnew") {
    return TServiceReply{"ERR=Unknown action.", std::nullopt};
  }
  const std::string user = FieldOf(fields, "user");
  const std::string pass = FieldOf(fields, "pass");
  if (user.empty() || pass.empty())
    return TServiceReply{kBadLogin, std::nullopt};
  auto login = gate_.Check(user, pass, requester.address, requester.admitted);
  if (login.waitUntil)
    return TServiceReply{"", login.waitUntil};
  if (login.tooManyFailures)
    return TServiceReply{"ERR=Too many failed logins. Please try again in a few minutes.",
                         std::nullopt};
  if (!login.account)
    return TServiceReply{kBadLogin, std::nullopt};
  return std::move(*login.account);
}

TServiceReply TShareService::Handle(const TFields& fields, const TRequester& requester) {
  auto login = LogIn(fields, requester);
  if (auto* refused = std::get_if<TServiceReply>(&login))
    return std::move(*refused);
  return {Answer(FieldOf(fields, "action"), fields, std::get<TStoredAccount>(login), requester),
          std::nullopt};
}

TServiceReply TShareService::Admit(const TFields& fields, const TRequester& requester) {
  auto login = LogIn(fields, requester);
  if (auto* refused = std::get_if<TServiceReply>(&login))
    return std::move(*refused);
  return {"", std::nullopt, true};
}

std::string TShareService::Answer(const std::string& action, const TFields& fields,
                                  const TStoredAccount& account, const TRequester& requester) {
  if (action == "getmd5list")
    return FingerprintList(fields);
  if (action == "getindex")
    return Index(fields);
  if (action == "getnewpost")
    return NewPost(fields);
  if (action == "checkrights")
    return account.batch ? "BAT=YES" : "BAT=NO";
  return Upload(fields, account, requester);
}

std::string TShareService::FingerprintList(const TFields& fields) {
  const auto after = ReadId(FieldOf(fields, "bbsid"));
  if (!after)
    return "ERR=Bad bbsid.";
  return fingerprints_.ReplyAfter(*after);
}

std::string TShareService::Index(const TFields& fields) {
  const auto after = ReadId(FieldOf(fields, "bbsid"));
  if (!after)
    return "ERR=Bad bbsid.";
  std::string reply = "INDEXLIST=";
  // Ids are not filtered by fingerprint here, so this list can hold posts that FingerprintList
  // leaves out.
  for (const int64_t id : store_.PostIdsAfter(*after))
    reply += std::to_string(id) + "\r\n";
  return reply + std::string(kEndMark);
}

std::string TShareService::NewPost(const TFields& fields) {
  const auto id = ReadId(FieldOf(fields, "bbsid"));
  if (!id)
    return "ERR=Bad post id.";
  const auto post = store_.Post(*id);
  // A missing post comes back without title and text, which clients report as missing.
  if (!post)
    return "DATA=" + std::to_string(*id) + "\r\n\r\n" + std::string(kEndMark);
  return "DATA=" + std::to_string(post->id) + "\r\n" + ListLine(post->title) + "\r\n" + post->text +
         std::string(kEndMark);
}

std::string TShareService::Upload(const TFields& fields, const TStoredAccount& account,
                                  const TRequester& requester) {
  const auto refuse = [&](const std::string& reason, std::string reply) {
    log_("upload refused: " + ClientInLog(account.name, requester.address) + " (" + reason + ")");
    return reply;
  };
  if (FieldOf(fields, "batch") == "yes" && !account.batch) {
    return refuse("no batch right",
                  "ERR=User (" + ListLine(account.name) + ") has no right to do batch upload.");
  }
  TStoredPost post{0,
                   FieldOf(fields, "fileid"),
                   FieldOf(fields, "newmd5"),
                   Trim(FieldOf(fields, "newtitle")),
                   Trim(FieldOf(fields, "newtext")),
                   account.name};
  if (post.fingerprint.empty() || post.title.empty() || post.text.empty())
    return refuse("empty title or text", "MSG=Empty title or text, not shared.");
  if (!IsPostFingerprint(post.fingerprint))
    return refuse("bad fingerprint", "ERR=Bad fingerprint: not the form the client makes.");
  if (HasControlByte(post.title))
    return refuse("control characters in the title", "ERR=The title holds control characters.");
  if (const auto id = store_.AddPost(post))
    return "OK=Shared as " + SharedPostName(*id);
  const auto existing = store_.FindFingerprint(post.fingerprint);
  return "MSG=Duplicate post, shared before as " + SharedPostName(existing.value_or(0)) + ".";
}

}  // namespace brindle::server
