// A shared library loaded when a program first needs it (dlopen) rather than at every start:
// for libraries that only some commands use. It stays loaded for the rest of the run.
#pragma once

#include <string>

namespace brindle {

class TSharedLibrary {
 public:
  // Loads `soname`. Throws std::runtime_error "Cannot load SONAME: REASON".
  explicit TSharedLibrary(std::string soname);

  // Sets `function` to the library's function `name`. Throws std::runtime_error
  // "SONAME lacks NAME".
  template <typename Function>
  void Resolve(Function& function, const char* name) const {
    function = reinterpret_cast<Function>(Address(name));
  }

 private:
  void* Address(const char* name) const;

  std::string soname_;
  void* handle_;  // never closed: the library's threads and objects may outlive any owner
};

}  // namespace brindle
