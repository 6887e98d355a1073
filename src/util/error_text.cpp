/*
 * Builds the message from the error's own text, the path and the bracketed reason, leaving out the
 * path or reason when it is not known.
 */
#include "util/error_text.h"

#include <cerrno>
#include <cstring>

#include "util/files.h"
#include "util/frontend.h"

namespace brindle {

std::string SystemErrorReason(int systemError) {
  switch (systemError) {
    case 0:
      return {};
    case ENOSPC:
    // A used-up quota stops a write just as a full disk does, so both share one text.
    case EDQUOT:
      return FixedText("disk full");
    case EROFS:
      return FixedText("read-only file system");
    case EACCES:
    case EPERM:
      return FixedText("permission denied");
    case EISDIR:
      return FixedText("is a folder");
    default:
      return std::strerror(systemError);
  }
}

std::string UserErrorText(const std::exception& error, const TFrontEnd& frontEnd) {
  const auto* fileError = dynamic_cast<const EFileError*>(&error);
  if (fileError == nullptr)
    return error.what();
  // The path is added outside Tr, so it reaches the user unchanged.
  std::string text = frontEnd.Tr(error.what());
  if (!fileError->Path().empty())
    text += " " + fileError->Path();
  if (fileError->SystemError() != 0)
    text += " (" + frontEnd.Tr(SystemErrorReason(fileError->SystemError())) + ")";
  return text;
}

}  // namespace brindle
