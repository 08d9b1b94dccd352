// Where an output's name leads: its symbolic links followed one by one, and what it comes to: a
// regular file, a folder, a file not there yet, something else (a device, a FIFO, a terminal),
// or one of the process's own open descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N).
// CheckedFile writes by it, and OutputNames tells by it whether two outputs are one file.
#pragma once

#include <sys/stat.h>

#include <string>

namespace endscreen {

struct OutputTarget {
  enum class Kind { Missing, Regular, Folder, Other, Descriptor } What = Kind::Missing;
  std::string Path;     // the name with its links followed
  int Descriptor = -1;  // for Kind::Descriptor
  struct stat Status {};
};

// Follows the links of a name; false with errno set when that fails.
bool ResolveOutput(const std::string& name, OutputTarget& target);

std::string FolderOf(const std::string& path);
std::string BaseNameOf(const std::string& path);

}  // namespace endscreen
