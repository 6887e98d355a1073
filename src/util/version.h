// The program's name and version as the windows and the tray icon show them.
#pragma once

namespace brindle {

inline constexpr const char* kProgramTitle = "Brindle v2.33";
// The version alone, as the package and --version show it.
inline constexpr const char* kProgramVersion = "2.33";

}  // namespace brindle
