// The sharing script's answers: one reply text for each request of the sharing protocol
// (docs/PROTOCOL.md). Bad requests get an "ERR=" reply; nothing here trusts the client.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/form_fields.h"
#include "server/share_store.h"

namespace brindle::server {

class TShareService {
 public:
  explicit TShareService(TShareStore& store) : store_(store) {}

  // The reply to one request, whose query or form fields are `fields`. Throws EStoreError
  // when the database fails.
  std::string Handle(const TFields& fields);

 private:
  std::string FingerprintList(const TFields& fields);
  std::string Index(const TFields& fields);
  std::string NewPost(const TFields& fields);
  std::string Rights(const TFields& fields);
  std::string Upload(const TFields& fields);

  // The account of the request's user and pass, when they are right.
  std::optional<TAccount> Login(const TFields& fields);

  TShareStore& store_;
};

// "S_" and the id padded to six digits: how clients name a shared post.
std::string SharedPostName(int64_t id);

}  // namespace brindle::server
