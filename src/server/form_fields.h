// The fields of a query string or a form body, as the sharing clients send them.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace brindle::server {

// Key to value. A key that comes more than once keeps its first value.
using TFields = std::map<std::string, std::string, std::less<>>;

// How the values of a text are encoded.
enum class TFieldCoding {
  // A GET query: the client inserts values as they are and its HTTP layer writes only the
  // bytes a URL cannot hold as "%XX"; a "+" is a "+".
  Query,
  // A POST form body: values are form-encoded, a blank as "+", other bytes as "%XX".
  Form,
};

// Splits "&"-separated "key=value" pairs (a leading "?" and empty pairs are skipped) and
// decodes keys and values by `coding`: "%" with two hex digits is that byte, and in a form
// body "+" is a blank. Every other byte is kept as it is, so texts arrive byte for byte.
TFields ParseFields(std::string_view text, TFieldCoding coding);

// The part of the start of a form body whose fields have all arrived: up to its last "&"
// (the whole text when `complete`).
std::string_view WholeFields(std::string_view bodyStart, bool complete);

// Whether the whole fields of the start of a form body name the account and its password.
bool LoginArrived(std::string_view bodyStart);

// The value of `key`, or "" when it is missing.
std::string FieldOf(const TFields& fields, std::string_view key);

// Whether `name` can travel as a user name in both kinds of request: not empty, and none of
// blank, "&", "#", "%", "+", "=" or a control byte (below 32, or 127).
bool IsCarriableUserName(std::string_view name);

}  // namespace brindle::server
