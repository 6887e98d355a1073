// Sets the code page for one scope of a test and puts the previous one back afterwards.
#pragma once

#include <string>

#include "util/codepage.h"

namespace brindle::test {

class TCodePageScope {
 public:
  explicit TCodePageScope(std::string name) : previous_(CodePage()) {
    SetCodePage(std::move(name));
  }
  ~TCodePageScope() { SetCodePage(previous_); }
  TCodePageScope(const TCodePageScope&) = delete;
  TCodePageScope& operator=(const TCodePageScope&) = delete;

 private:
  std::string previous_;
};

}  // namespace brindle::test
