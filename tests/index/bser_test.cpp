// Watchman's binary protocol: requests encode as it reads them, answers decode with their
// bytes kept, and malformed answers are refused rather than half read.
#include "index/bser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace brindle {
namespace {

// One byte of a type, "\x00" (an array) among them.
std::string Type(char type) {
  return std::string(1, type);
}

// Type byte 3, then the value in two's complement: Int8(-1) is 03 ff.
std::string Int8(int8_t value) {
  return std::string("\x03", 1) + static_cast<char>(value);
}

// A unit around `body`, its length as an int8.
std::string Unit(const std::string& body) {
  // The body may have at most 127 bytes, or its length would turn negative in the int8.
  // Unit(String("abc")) is 00 01 03 06 02 03 03 61 62 63: four header bytes, then six of body.
  return std::string("\x00\x01", 2) + Int8(static_cast<int8_t>(body.size())) + body;
}

std::string String(const std::string& bytes) {
  return "\x02" + Int8(static_cast<int8_t>(bytes.size())) + bytes;
}

TEST(Bser, RequestsRoundTripWithTheirBytes) {
  TBserObject options;
  options.emplace("since", TBserValue{std::string("c:1:2:3:4")});
  options.emplace("empty_on_fresh_instance", TBserValue{true});
  // -1000 is outside the range of one byte, so a wider integer must keep its sign.
  options.emplace("sync_timeout", TBserValue{int64_t{-1000}});
  const TBserValue request{TBserArray{TBserValue{std::string("query")},
                                      TBserValue{std::string("/a\xb0\xa1/\x1b\n\0b", 9)},
                                      TBserValue{options}, TBserValue{}, TBserValue{2.5}}};
  const std::string unit = EncodeBserUnit(request);
  EXPECT_EQ(BserUnitLength(unit), unit.size());
  const std::optional<TBserValue> decoded = DecodeBserUnit(unit);
  ASSERT_TRUE(decoded);
  const TBserArray& items = *decoded->Array();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(*items[1].String(), std::string("/a\xb0\xa1/\x1b\n\0b", 9));
  EXPECT_EQ(*items[2].Member("since")->String(), "c:1:2:3:4");
  EXPECT_TRUE(items[2].Member("empty_on_fresh_instance")->IsTrue());
  EXPECT_EQ(std::get<int64_t>(items[2].Member("sync_timeout")->Value), -1000);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(items[3].Value));
  EXPECT_EQ(std::get<double>(items[4].Value), 2.5);
  EXPECT_EQ(items[2].Member("nothing"), nullptr);
}

// An answer as Watchman writes it: small integers, a template for a list of objects with a
// skipped member, UTF-8 strings.
TEST(Bser, AnswersInEveryFormDecode) {
  // The template gives the keys once, then the row count 2, then the values row by row in key
  // order. The first row is "a\xff.txt" and 08 for true; the second is a string of type 0d, then
  // 0c for the skipped member.
  const std::string files = Type('\x0b') + Type('\x00') + Int8(2) + String("name") +
                            String("exists") + Int8(2) + String("a\xff.txt") + "\x08" + "\x0d" +
                            Int8(5) + "b.txt" + "\x0c";
  // An object of three pairs, 75 bytes in all and so within Unit's limit. The four bytes after 05
  // are read lowest first: 01 02 03 04 gives 0x04030201.
  const std::string body = std::string("\x01", 1) + Int8(3) + String("files") + files +
                           String("clock") + String("c:9") + String("n") +
                           std::string("\x05\x01\x02\x03\x04", 5);
  const std::optional<TBserValue> answer = DecodeBserUnit(Unit(body));
  ASSERT_TRUE(answer);
  const TBserArray& list = *answer->Member("files")->Array();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(*list[0].Member("name")->String(), "a\xff.txt");
  EXPECT_TRUE(list[0].Member("exists")->IsTrue());
  EXPECT_EQ(*list[1].Member("name")->String(), "b.txt");
  // A skipped member is absent from its row, not present with an empty value.
  EXPECT_EQ(list[1].Member("exists"), nullptr);
  EXPECT_EQ(*answer->Member("clock")->String(), "c:9");
  EXPECT_EQ(std::get<int64_t>(answer->Member("n")->Value), 0x04030201);
}

TEST(Bser, MalformedUnitsAreRefused) {
  // A hundred arrays of one element around a null: 100 * 3 + 1 = 301 bytes, well formed apart from
  // the depth. That is too long for Unit, so its case writes a header with a four-byte length.
  std::string deep;
  for (int i = 0; i < 100; ++i)
    deep += Type('\x00') + Int8(1);
  deep += "\x0a";
  const struct {
    const char* what;
    std::string unit;
  } cases[] = {
      {"cut short", Unit(String("abc")).substr(0, 6)},
      {"bytes left over", Unit(String("abc") + "\x0a")},
      {"unknown type", Unit("\x0e")},
      {"negative length", Unit("\x02" + Int8(-1))},
      {"length past the end", Unit("\x02" + Int8(100) + "abc")},
      {"count past the end", Unit(Type('\x00') + Int8(100) + "\x0a")},
      {"key that is no string", Unit("\x01" + Int8(1) + Int8(1) + "\x0a")},
      {"nested too deep", std::string("\x00\x01\x05", 3) +
                              [&] {
                                // memcpy keeps the machine's own byte order, which the protocol
                                // uses for its integers.
                                char length[4];
                                const int32_t size = static_cast<int32_t>(deep.size());
                                std::memcpy(length, &size, sizeof length);
                                return std::string(length, 4);
                              }() +
                              deep},
      {"not the protocol", "{\"clock\": 1}\n"},
      {"empty", ""},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(DecodeBserUnit(c.unit)) << c.what;
  // Three answers are told apart: 0 for bytes that cannot start a unit, nullopt while the header
  // is incomplete, and otherwise the size of header and body together.
  EXPECT_EQ(BserUnitLength("{\"clock\""), 0u);
  EXPECT_EQ(BserUnitLength(std::string("\x00", 1)), std::nullopt);  // the header has not arrived
  EXPECT_EQ(BserUnitLength(std::string("\x00\x01\x05\x10", 4)), std::nullopt);
  // The size is known before any of the body has come: 4 + 16 = 20.
  EXPECT_EQ(BserUnitLength(std::string("\x00\x01\x03\x10", 4)), 4u + 0x10);
}

}  // namespace
}  // namespace brindle
