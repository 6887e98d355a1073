// Helpers shared by the libFuzzer targets: a check that aborts with a reason, a scratch
// folder of this process for readers that take files, and input splitting.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace brindle::fuzz {

inline void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

// A folder of this process below the temporary folder, ending in "/". Created on first use;
// XDG_CONFIG_HOME points into it so that no reader touches the user's own configuration.
inline const std::string& ScratchDir() {
  static const std::string dir = [] {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("brindle-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path / "config");
    ::setenv("XDG_CONFIG_HOME", (path / "config").c_str(), 1);
    return path.string() + "/";
  }();
  return dir;
}

// Replaces `path` with `bytes`.
inline void PutFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Check(out.good(), "scratch file written");
}

// Takes a part from the front of `input`: its length is the first two bytes (little-endian),
// cut to what is there. Lets one input carry two files or two texts.
inline std::string_view TakePart(std::string_view& input) {
  if (input.size() < 2) {
    const std::string_view part = input;
    input = {};
    return part;
  }
  const size_t length = static_cast<uint8_t>(input[0]) | static_cast<uint8_t>(input[1]) << 8;
  input.remove_prefix(2);
  const std::string_view part = input.substr(0, length);
  input.remove_prefix(part.size());
  return part;
}

}  // namespace brindle::fuzz
