// BSER, the binary form of Watchman's protocol (version 1): a request encoded from a small tree
// of values, and an answer decoded into one. Byte strings stay the bytes they are, which the
// JSON form cannot promise for file names that are not UTF-8.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brindle {

struct TBserValue;
using TBserArray = std::vector<TBserValue>;
using TBserObject = std::map<std::string, TBserValue, std::less<>>;

// null, a boolean, an integer, a real, a byte string, an array or an object.
struct TBserValue {
  std::variant<std::monostate, bool, int64_t, double, std::string, TBserArray, TBserObject> Value;

  const std::string* String() const { return std::get_if<std::string>(&Value); }
  const TBserArray* Array() const { return std::get_if<TBserArray>(&Value); }
  const TBserObject* Object() const { return std::get_if<TBserObject>(&Value); }
  // The member `key` of an object; nullptr when this is no object or has no such member.
  const TBserValue* Member(std::string_view key) const;
  // True when this is the boolean true.
  bool IsTrue() const;
};

// One whole protocol unit (header, length, value) holding `value`.
std::string EncodeBserUnit(const TBserValue& value);

// The length of the protocol unit at the start of `bytes`, header included, once its header
// has arrived; nullopt while it is incomplete, 0 when the bytes are no protocol unit.
std::optional<size_t> BserUnitLength(std::string_view bytes);

// The value of the whole protocol unit `unit`; nullopt when it is malformed (cut short,
// an unknown type, a negative length, nested deeper than 64, bytes left over).
std::optional<TBserValue> DecodeBserUnit(std::string_view unit);

}  // namespace brindle
