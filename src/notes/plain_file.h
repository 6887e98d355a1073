// Writing a file another program reads (an exported page, a new post's file before it is
// listed): through a temporary file "NAME.tmp~PID-notes" renamed into place, so no reader sees
// part of it and a writer killed midway leaves only a temporary file of an ended writer. Not
// synced to disk: many thousands are written at a time.
#pragma once

#include <string>
#include <string_view>

namespace brindle {

// False, with errno telling why and nothing left behind, when the file cannot be written.
bool WritePlainFile(const std::string& path, std::string_view bytes);

// As WritePlainFile; throws EFileError "Writing file error!" naming the path.
void WritePlainFileOrThrow(const std::string& path, std::string_view bytes);

}  // namespace brindle
