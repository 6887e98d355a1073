// Writing a new file another program reads (an exported page, a new post's file before it is
// listed): written under a temporary name "NAME.tmp~PID-notes" in `scratch` (a small folder on
// the same file system, such as the knowledge base folder, so that a large folder changes only
// once per file) and moved into place when whole, so no reader sees part of it and a writer
// killed midway leaves only a temporary file of an ended writer, which the next writer removes.
// Where `scratch` is on another file system the temporary file lies beside the target. The
// name must be free. Not synced to disk: many thousands are written at a time.
#pragma once

#include <string>
#include <string_view>

namespace brindle {

// False, with errno telling why and nothing left behind, when the file cannot be written or
// `path` exists. `scratch` ends in "/"; empty: the target's folder.
bool WritePlainFile(const std::string& path, std::string_view bytes, const std::string& scratch);

// As WritePlainFile; throws EFileError "Writing file error!" naming the path.
void WritePlainFileOrThrow(const std::string& path, std::string_view bytes,
                           const std::string& scratch);

}  // namespace brindle
