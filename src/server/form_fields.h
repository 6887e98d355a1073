// The fields of a query string or a form body, as the sharing clients send them.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace brindle::server {

// Key to value. A key that comes more than once keeps its first value.
using TFields = std::map<std::string, std::string, std::less<>>;

// Splits "&"-separated "key=value" pairs (a leading "?" and empty pairs are skipped) and
// decodes "+" as a space and "%" with two hex digits as that byte, in keys and values.
// Every other byte is kept as it is, so texts arrive byte for byte.
TFields ParseFields(std::string_view text);

// The value of `key`, or "" when it is missing.
std::string FieldOf(const TFields& fields, std::string_view key);

}  // namespace brindle::server
