#include "hosts/headless/OutputTarget.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace endscreen {

namespace {

// As many links as the kernel follows before it says ELOOP.
constexpr int kMostLinks = 40;

bool AllDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The descriptor a name stands for: /dev/stdout, /dev/fd/N, /proc/self/fd/N and the like; -1
// for any other name.
int DescriptorNamed(const std::string& path) {
  if (path == "/dev/stdin") return 0;
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  std::string number;
  for (const std::string& prefix :
       {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
        std::string("/proc/thread-self/fd/"), "/proc/" + std::to_string(getpid()) + "/fd/"}) {
    if (path.compare(0, prefix.size(), prefix) == 0) number = path.substr(prefix.size());
  }
  if (!AllDigits(number) || number.size() > 9) return -1;
  return std::atoi(number.c_str());
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the links of a name; false with errno set when that fails.
bool ResolveOutput(const std::string& name, OutputTarget& target) {
  std::string path = name;
  for (int links = 0; links <= kMostLinks; ++links) {
    target.Path = path;
    const int descriptor = DescriptorNamed(path);
    if (descriptor >= 0) {
      // The program's own open file: written where it stands, at its position, as a shell
      // redirection wants (a file opened for appending is appended to).
      const int flags = fcntl(descriptor, F_GETFL);
      if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return false;
      }
      if (fstat(descriptor, &target.Status) != 0) return false;
      target.What = OutputTarget::Kind::Descriptor;
      target.Descriptor = descriptor;
      return true;
    }
    if (lstat(path.c_str(), &target.Status) != 0) {
      if (errno != ENOENT) return false;
      target.What = OutputTarget::Kind::Missing;
      return true;
    }
    if (!S_ISLNK(target.Status.st_mode)) {
      target.What = S_ISREG(target.Status.st_mode)   ? OutputTarget::Kind::Regular
                    : S_ISDIR(target.Status.st_mode) ? OutputTarget::Kind::Folder
                                                     : OutputTarget::Kind::Other;
      return true;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length < 0) return false;
    if (static_cast<size_t>(length) >= link.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    link.resize(static_cast<size_t>(length));
    if (link.empty()) {
      errno = ENOENT;
      return false;
    }
    if (link[0] != '/') {
      // A link in /proc that names no file (pipe:[N], socket:[N]) leads to something open
      // elsewhere: what it opens is written in place.
      if (path.compare(0, 6, "/proc/") == 0) {
        if (stat(path.c_str(), &target.Status) != 0) return false;
        target.What = OutputTarget::Kind::Other;
        return true;
      }
      link = FolderOf(path).append("/").append(link);
    }
    path = link;
  }
  errno = ELOOP;
  return false;
}

}  // namespace endscreen
