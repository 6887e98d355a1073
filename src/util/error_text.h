// The text of an error as its user reads it, in the user's language: the program's general
// error report and every message that shows a caught error use it.
#pragma once

#include <exception>
#include <string>

namespace brindle {

class TFrontEnd;

// Why a system call failed, `systemError` being its errno value: a fixed text for the
// reasons a user can act on ("disk full", "read-only file system", "permission denied",
// "is a folder"), the system's own text for the others; empty for 0.
std::string SystemErrorReason(int systemError);

// The text of `error` for the user. A file error (EFileError, files.h) shows its message,
// the file it concerns and the reason, "Writing file error! /kb/Notes/Index.txt (disk full)",
// its message and reason translated by the front end; any other error its own text (the
// texts of the core's other errors are translated where they are made).
std::string UserErrorText(const std::exception& error, const TFrontEnd& frontEnd);

}  // namespace brindle
