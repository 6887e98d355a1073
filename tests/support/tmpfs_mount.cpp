/*
 * Mounts a tmpfs in the constructor and detaches it in the destructor. The text in failure_ is the
 * only record of the outcome: Mounted() reads it, and a failed mount is therefore not unmounted.
 */
#include "support/tmpfs_mount.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace brindle::test {

TTmpfsMount::TTmpfsMount(std::string folder, size_t bytes) : folder_(std::move(folder)) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
    failure_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
}

TTmpfsMount::~TTmpfsMount() {
  if (Mounted())
    ::umount2(folder_.c_str(), MNT_DETACH);
}

bool TTmpfsMount::SetReadOnly(bool readOnly) {
  // A remount sets the flags anew, so the two from the first mount are repeated; the files stay.
  const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
  return ::mount("tmpfs", folder_.c_str(), "tmpfs", flags, nullptr) == 0;
}

void TTmpfsMount::Fill() {
  const std::string path = folder_ + "/filler";
  // With O_APPEND a second Fill goes on at the end of an existing filler.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  const std::vector<char> block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  // The last partial page, byte by byte.
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

void TTmpfsMount::Free() {
  ::unlink((folder_ + "/filler").c_str());
}

}  // namespace brindle::test
