/*
 * Wraps dlopen and dlsym and turns a null result of either into an exception that names the
 * library.
 */
#include "util/shared_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <utility>

namespace brindle {

// soname_ must stay declared before handle_, whose initialiser reads it.
TSharedLibrary::TSharedLibrary(std::string soname)
    : soname_(std::move(soname)), handle_(dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr)
    throw std::runtime_error("Cannot load " + soname_ + ": " + dlerror());
}

void* TSharedLibrary::Address(const char* name) const {
  void* address = dlsym(handle_, name);
  if (address == nullptr)
    throw std::runtime_error(soname_ + " lacks " + name);
  return address;
}

}  // namespace brindle
