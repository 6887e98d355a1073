/*
 * Converts between post names and file paths, and refuses a name that would lead out of the
 * folder.
 */
#include "util/post_files.h"

#include "util/strtools.h"

namespace brindle {

bool IsPostFileName(std::string_view name) {
  // The explicit length 2 keeps the NUL in the searched set; a plain literal would end at it.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::string PostFilePath(std::string_view folder, std::string_view name) {
  if (!IsPostFileName(name))
    return {};
  std::string path;
  path.reserve(folder.size() + name.size() + kPostFileExtension.size());
  return path.append(folder).append(name).append(kPostFileExtension);
}

std::string_view PostNameOfFile(std::string_view fileName) {
  // A bare ".txt" fails the size test.
  if (fileName.size() <= kPostFileExtension.size() || !fileName.ends_with(kPostFileExtension))
    return {};
  const std::string_view name = fileName.substr(0, fileName.size() - kPostFileExtension.size());
  if (EqualNoCase(name, "Index") || !IsPostFileName(name))
    return {};
  return name;
}

}  // namespace brindle
