// The sharing script's answers: one reply text for each request of the sharing protocol
// (docs/PROTOCOL.md). Bad requests get an "ERR=" reply; nothing here trusts the client. A
// refused upload is logged, one line with the client's address, the account and the reason.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "server/account_gate.h"
#include "server/fingerprint_list.h"
#include "server/form_fields.h"
#include "server/share_store.h"

namespace brindle::server {

// Who sent a request.
struct TRequester {
  std::string address;    // the client's IP address
  bool admitted = false;  // its login waited for its turn already
};

struct TServiceReply {
  std::string text;
  // The login is throttled: nothing is answered yet; handle the request again at this time,
  // admitted.
  std::optional<std::chrono::steady_clock::time_point> retryAt;
  // Admit only: the login is right; the whole request may come.
  bool proceed = false;
};

class TShareService {
 public:
  TShareService(TShareStore& store, TAccountGate& gate, TAccountGate::TLog log)
      : store_(store), gate_(gate), log_(std::move(log)), fingerprints_(store) {}

  // The reply to one request, whose query or form fields are `fields`. Throws EStoreError
  // when the database fails.
  TServiceReply Handle(const TFields& fields, const TRequester& requester);
  // Whether a request whose first fields are `fields` (the start of a form body) may send the
  // rest: `proceed` when its action is known and its login right, else the reply that ends
  // it. Throws EStoreError when the database fails.
  TServiceReply Admit(const TFields& fields, const TRequester& requester);

 private:
  // The account of a request with a known action and the right login, or the reply that
  // refuses it.
  std::variant<TStoredAccount, TServiceReply> LogIn(const TFields& fields,
                                                    const TRequester& requester);
  // The reply to a known action of a logged-in account.
  std::string Answer(const std::string& action, const TFields& fields,
                     const TStoredAccount& account, const TRequester& requester);
  std::string FingerprintList(const TFields& fields);
  std::string Index(const TFields& fields);
  std::string NewPost(const TFields& fields);
  std::string Upload(const TFields& fields, const TStoredAccount& account,
                     const TRequester& requester);

  TShareStore& store_;
  TAccountGate& gate_;
  TAccountGate::TLog log_;
  TFingerprintList fingerprints_;
};

// "S_" and the id padded to six digits: how clients name a shared post.
std::string SharedPostName(int64_t id);

}  // namespace brindle::server
