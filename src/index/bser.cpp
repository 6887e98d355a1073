/*
 * Encodes a tree of values into one protocol unit and decodes such a unit back into a tree. Put
 * walks the tree recursively and appends to one string; EncodeBserUnit then puts the header and
 * the body's length in front. For incoming bytes, UnitFrame alone interprets the header:
 * BserUnitLength uses it to tell a caller how many bytes to gather, and DecodeBserUnit uses it to
 * check the size before TReader parses the body. Malformed input comes back as nullopt through
 * every level of the reader, with no partial tree.
 */
#include "index/bser.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace brindle {
namespace {

// The type byte in front of a value. Value and UnitFrame test for integers with a range from kInt8
// to kInt64, and UnitFrame indexes a size table by the distance from kInt8, so those four must
// stay consecutive and in order of width.
enum : uint8_t {
  kArray = 0x00,
  kObject = 0x01,
  kString = 0x02,
  kInt8 = 0x03,
  kInt16 = 0x04,
  kInt32 = 0x05,
  kInt64 = 0x06,
  kReal = 0x07,
  kTrue = 0x08,
  kFalse = 0x09,
  kNull = 0x0a,
  kTemplate = 0x0b,
  kSkip = 0x0c,
  kUtf8String = 0x0d,
};
// The length is given because the first byte is zero: taken as a C string, the literal would be an
// empty view.
constexpr std::string_view kHeader("\x00\x01", 2);
// Bounds the reader's recursion, and so its stack use, on hostile or corrupt nesting. The
// outermost value has depth 0 and depth 64 is still read.
constexpr int kMaxDepth = 64;

// Integers are written in the 8-byte form whatever their size, so one takes 9 bytes with its type;
// the reader takes the shorter forms too.
void PutInt(std::string& out, int64_t value) {
  out.push_back(static_cast<char>(kInt64));
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);  // little-endian, as the protocol wants
  out.append(bytes, sizeof bytes);
}

void Put(std::string& out, const TBserValue& value) {
  struct TPut {
    std::string& out;
    void operator()(std::monostate) const { out.push_back(static_cast<char>(kNull)); }
    void operator()(bool b) const { out.push_back(static_cast<char>(b ? kTrue : kFalse)); }
    void operator()(int64_t i) const { PutInt(out, i); }
    void operator()(double d) const {
      out.push_back(static_cast<char>(kReal));
      char bytes[sizeof d];
      std::memcpy(bytes, &d, sizeof d);
      out.append(bytes, sizeof bytes);
    }
    void operator()(const std::string& s) const {
      // Strings go out under this type even if they were read as kUtf8String, since the tree does
      // not keep the difference.
      out.push_back(static_cast<char>(kString));
      PutInt(out, static_cast<int64_t>(s.size()));
      out += s;
    }
    void operator()(const TBserArray& a) const {
      out.push_back(static_cast<char>(kArray));
      PutInt(out, static_cast<int64_t>(a.size()));
      for (const TBserValue& item : a)
        Put(out, item);
    }
    void operator()(const TBserObject& o) const {
      out.push_back(static_cast<char>(kObject));
      PutInt(out, static_cast<int64_t>(o.size()));
      // Members go out in the map's key order, so equal trees give equal bytes.
      for (const auto& [key, item] : o) {
        (*this)(key);
        Put(out, item);
      }
    }
  };
  std::visit(TPut{out}, value.Value);
}

// The value holding `item`; nullopt when there is none.
template <typename T>
std::optional<TBserValue> Made(std::optional<T> item) {
  if (!item)
    return std::nullopt;
  std::optional<TBserValue> value(std::in_place);
  // Naming the alternative keeps the type exact, with no conversion between bool, integer and
  // real.
  value->Value.template emplace<T>(std::move(*item));
  return value;
}

// Reads values from the front of `rest_`.
class TReader {
 public:
  // The bytes are only viewed and must outlive the reader; decoded strings are copies.
  explicit TReader(std::string_view bytes) : rest_(bytes) {}
  bool AtEnd() const { return rest_.empty(); }

  // The type byte is consumed even when the read then fails, so a reader that has returned nullopt
  // is not at a usable position.
  std::optional<int64_t> Int() {
    if (rest_.empty())
      return std::nullopt;
    const uint8_t type = static_cast<uint8_t>(rest_[0]);
    rest_.remove_prefix(1);
    switch (type) {
      case kInt8:
        return Fixed<int8_t>();
      case kInt16:
        return Fixed<int16_t>();
      case kInt32:
        return Fixed<int32_t>();
      case kInt64:
        return Fixed<int64_t>();
      default:
        return std::nullopt;
    }
  }

  std::optional<TBserValue> Value(int depth) {
    if (rest_.empty() || depth > kMaxDepth)
      return std::nullopt;
    const uint8_t type = static_cast<uint8_t>(rest_[0]);
    // The type is only looked at so far, because Int reads that byte itself.
    if (type >= kInt8 && type <= kInt64)
      return Made(Int());
    rest_.remove_prefix(1);
    switch (type) {
      case kReal:
        return Made(Fixed<double>());
      case kTrue:
        return Made(std::optional<bool>(true));
      case kFalse:
        return Made(std::optional<bool>(false));
      case kNull:
        return TBserValue{};
      case kString:
      case kUtf8String:
        return Made(Bytes());
      case kArray:
        return Array(depth);
      case kObject:
        return Object(depth);
      case kTemplate:
        return Template(depth);
      default:
        return std::nullopt;
    }
  }

 private:
  template <typename T>
  std::optional<T> Fixed() {
    if (rest_.size() < sizeof(T))
      return std::nullopt;
    T value{};
    // Copied rather than cast, as the number may lie at any alignment.
    std::memcpy(&value, rest_.data(), sizeof value);
    rest_.remove_prefix(sizeof value);
    return value;
  }

  // A count or length that the rest of the unit could hold (each item takes a byte at least).
  std::optional<size_t> Count() {
    const std::optional<int64_t> count = Int();
    // This check precedes the reserve calls: a count of 1000000 with 20 bytes left is refused
    // before memory is asked for.
    if (!count || *count < 0 || static_cast<uint64_t>(*count) > rest_.size())
      return std::nullopt;
    return static_cast<size_t>(*count);
  }

  std::optional<std::string> Bytes() {
    const std::optional<size_t> length = Count();
    if (!length)
      return std::nullopt;
    std::string bytes(rest_.substr(0, *length));
    rest_.remove_prefix(*length);
    return bytes;
  }

  std::optional<TBserValue> Array(int depth) {
    const std::optional<size_t> count = Count();
    if (!count)
      return std::nullopt;
    TBserArray items;
    items.reserve(*count);
    for (size_t i = 0; i < *count; ++i) {
      std::optional<TBserValue> item = Value(depth + 1);
      if (!item)
        return std::nullopt;
      items.push_back(std::move(*item));
    }
    return Made(std::optional<TBserArray>(std::move(items)));
  }

  std::optional<TBserValue> Object(int depth) {
    const std::optional<size_t> count = Count();
    if (!count)
      return std::nullopt;
    TBserObject members;
    for (size_t i = 0; i < *count; ++i) {
      std::optional<TBserValue> key = Value(depth + 1);
      if (!key || key->String() == nullptr)
        return std::nullopt;
      std::optional<TBserValue> item = Value(depth + 1);
      if (!item)
        return std::nullopt;
      // When a key is repeated, the last value wins.
      members.insert_or_assign(*key->String(), std::move(*item));
    }
    return Made(std::optional<TBserObject>(std::move(members)));
  }

  // An array of objects with the same keys: the keys once, then the values of each object, a
  // skip byte for a member an object lacks.
  std::optional<TBserValue> Template(int depth) {
    // Keys "name" and "size", a count of 2, then "a", 1, skip, 2 give the array [{name: "a", size:
    // 1}, {size: 2}]. The result is an ordinary array, so callers need not know the packed form.
    const std::optional<TBserValue> keys = Value(depth + 1);
    if (!keys || keys->Array() == nullptr)
      return std::nullopt;
    // Checked once here, so that the loop below can dereference each key's string.
    for (const TBserValue& key : *keys->Array())
      if (key.String() == nullptr)
        return std::nullopt;
    const std::optional<size_t> count = Count();
    if (!count)
      return std::nullopt;
    TBserArray objects;
    objects.reserve(*count);
    for (size_t i = 0; i < *count; ++i) {
      TBserObject members;
      for (const TBserValue& key : *keys->Array()) {
        // A skipped member is left out of the object, so Member gives nullptr for it, unlike a
        // member that is present with a null value. Anywhere else a skip byte makes Value fail.
        if (!rest_.empty() && static_cast<uint8_t>(rest_[0]) == kSkip) {
          rest_.remove_prefix(1);
          continue;
        }
        std::optional<TBserValue> item = Value(depth + 1);
        if (!item)
          return std::nullopt;
        members.insert_or_assign(*key.String(), std::move(*item));
      }
      objects.emplace_back().Value = std::move(members);
    }
    return Made(std::optional<TBserArray>(std::move(objects)));
  }

  std::string_view rest_;
};

}  // namespace

const TBserValue* TBserValue::Member(std::string_view key) const {
  const TBserObject* object = Object();
  if (object == nullptr)
    return nullptr;
  // The map's transparent comparison finds a string_view without building a string. The pointer
  // returned lies inside this value.
  const auto found = object->find(key);
  return found != object->end() ? &found->second : nullptr;
}

bool TBserValue::IsTrue() const {
  // The integer 1 does not count as true.
  const bool* b = std::get_if<bool>(&Value);
  return b != nullptr && *b;
}

std::string EncodeBserUnit(const TBserValue& value) {
  std::string body;
  // The body is built first because its length precedes it. The value true gives a body of 1 byte
  // and a unit of 12: 2 of header, 9 for the length, 1 of body.
  Put(body, value);
  std::string unit(kHeader);
  PutInt(unit, static_cast<int64_t>(body.size()));
  return unit + body;
}

namespace {

struct TUnitFrame {
  size_t HeaderBytes = 0;  // 0: not a protocol unit
  size_t BodyBytes = 0;
};

// The frame of the protocol unit at the start of `bytes`; nullopt while its header is
// incomplete.
std::optional<TUnitFrame> UnitFrame(std::string_view bytes) {
  // Too short to hold the length's type. Bytes that agree with the header so far, or none at all,
  // mean waiting for more; a differing byte already settles that this is no unit.
  if (bytes.size() < kHeader.size() + 1)
    return bytes.substr(0, std::min(bytes.size(), kHeader.size())) ==
                   kHeader.substr(0, std::min(bytes.size(), kHeader.size()))
               ? std::nullopt
               : std::optional<TUnitFrame>(TUnitFrame{});
  if (bytes.substr(0, kHeader.size()) != kHeader)
    return TUnitFrame{};
  static constexpr size_t kIntSizes[] = {1, 2, 4, 8};
  const uint8_t type = static_cast<uint8_t>(bytes[kHeader.size()]);
  if (type < kInt8 || type > kInt64)
    return TUnitFrame{};
  // For a length of type kInt64 this is 2 + 1 + 8 = 11.
  const size_t headerBytes = kHeader.size() + 1 + kIntSizes[type - kInt8];
  if (bytes.size() < headerBytes)
    return std::nullopt;
  TReader reader(bytes.substr(kHeader.size(), headerBytes - kHeader.size()));
  const std::optional<int64_t> length = reader.Int();
  // Half the range leaves room for callers to add HeaderBytes to BodyBytes without wrapping.
  if (!length || *length < 0 ||
      static_cast<uint64_t>(*length) > std::numeric_limits<size_t>::max() / 2)
    return TUnitFrame{};
  return TUnitFrame{headerBytes, static_cast<size_t>(*length)};
}

}  // namespace

std::optional<size_t> BserUnitLength(std::string_view bytes) {
  const std::optional<TUnitFrame> frame = UnitFrame(bytes);
  if (!frame)
    return std::nullopt;
  return frame->HeaderBytes == 0 ? 0 : frame->HeaderBytes + frame->BodyBytes;
}

std::optional<TBserValue> DecodeBserUnit(std::string_view unit) {
  const std::optional<TUnitFrame> frame = UnitFrame(unit);
  // The unit must have exactly the framed size: a following unit in the same buffer has to be cut
  // off first, by BserUnitLength.
  if (!frame || frame->HeaderBytes == 0 || frame->HeaderBytes + frame->BodyBytes != unit.size())
    return std::nullopt;
  TReader reader(unit.substr(frame->HeaderBytes));
  std::optional<TBserValue> value = reader.Value(0);
  // A body longer than its value is refused as well.
  if (!value || !reader.AtEnd())
    return std::nullopt;
  return value;
}

}  // namespace brindle
