// Feeds arbitrary bytes to the decoders of stored and transmitted forms: the compression
// frame (either data or EDecompressError, never a crash or a runaway allocation), the
// radix-64 text form and the bit regrouping, and checks that what the encoders make comes
// back unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "util/compression.h"
#include "util/encoding.h"

namespace {

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  try {
    const std::string plain = brindle::DecompressStr(input);
    Check(size > 4 || plain.empty(), "short frame gives data");
  } catch (const brindle::EDecompressError&) {
    Check(size > 4, "short frame raises");
  }

  const std::string decoded = brindle::Radix64Decode(input);
  if (!decoded.empty()) {
    Check(brindle::Radix64Encode(decoded).size() >= input.size() - 1, "decode lost characters");
    Check(brindle::Radix64Decode(brindle::Radix64Encode(decoded)) == decoded,
          "radix-64 round trip");
  }

  if (size > 0) {
    const int n = data[0] % 8 + 1;
    const std::string_view rest = input.substr(1);
    Check(brindle::JoinBits(brindle::SplitBits(rest, n), n) == rest, "bit group round trip");
    const std::string joined = brindle::JoinBits(rest, n);
    Check(rest.empty() || joined.size() == (rest.size() - 1) * n / 8 + 1, "joined size");
    if (size < 4096) {
      Check(brindle::DecompressStr(brindle::CompressStr(rest)) == rest, "compression round trip");
    }
  }
  return 0;
}
