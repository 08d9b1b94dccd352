#include "hosts/headless/CheckedFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace endscreen {

namespace {

constexpr size_t kBufferBytes = 1 << 16;
// As many links as the kernel follows before it says ELOOP.
constexpr int kMostLinks = 40;
// The temporary's name in the target's folder: short, so that a name as long as the file system
// allows still has room beside it, and hidden from a plain listing while it is written.
constexpr const char* kTemporaryName = "/.endscreen-XXXXXX";

// ---- The temporaries of the process, removed however it ends.

class Temporaries {
 public:
  // Creates a unique temporary in folder: its descriptor, or -1 with errno set.
  int Create(const std::string& folder, std::string& path) {
    path = folder + kTemporaryName;
    std::lock_guard<std::mutex> lock(mutex_);
    const int handle = mkostemp(path.data(), O_CLOEXEC);
    if (handle >= 0) paths_.push_back(path);
    return handle;
  }
  // Gives the temporary its final name (rename's result and errno), or removes it (final null).
  int Settle(const std::string& path, const char* final) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int renamed = final != nullptr ? std::rename(path.c_str(), final) : -1;
    const int error_number = errno;
    if (renamed != 0) unlink(path.c_str());
    paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
    errno = error_number;
    return renamed;
  }
  // Removes every temporary and ends the process; holds the lock to the end, so that no file
  // takes its name meanwhile.
  [[noreturn]] void RemoveAllAndEnd(const char* line, int status) {
    mutex_.lock();
    for (const std::string& path : paths_) unlink(path.c_str());
    if (line != nullptr) {
      const ssize_t ignored = write(STDERR_FILENO, line, std::strlen(line));
      (void)ignored;
    }
    _exit(status);
  }
  // What exit() leaves: a refusal that ended the process with files still open.
  void RemoveAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& path : paths_) unlink(path.c_str());
    paths_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> paths_;
};

// One for the process, never destroyed: the signals' thread and exit() may reach it after main.
Temporaries& ProcessTemporaries() {
  static Temporaries* temporaries = new Temporaries;
  return *temporaries;
}

// ---- Where a name leads.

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

struct Target {
  enum class Kind { Missing, Regular, Folder, Other, Descriptor } What = Kind::Missing;
  std::string Path;     // the name with its links followed
  int Descriptor = -1;  // for Kind::Descriptor
  struct stat Status {};
};

// Follows the links of a name; false with errno set when that fails.
bool Resolve(const std::string& name, Target& target) {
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
      target.What = Target::Kind::Descriptor;
      target.Descriptor = descriptor;
      return true;
    }
    if (lstat(path.c_str(), &target.Status) != 0) {
      if (errno != ENOENT) return false;
      target.What = Target::Kind::Missing;
      return true;
    }
    if (!S_ISLNK(target.Status.st_mode)) {
      target.What = S_ISREG(target.Status.st_mode)   ? Target::Kind::Regular
                    : S_ISDIR(target.Status.st_mode) ? Target::Kind::Folder
                                                     : Target::Kind::Other;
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
        target.What = Target::Kind::Other;
        return true;
      }
      link = FolderOf(path) + "/" + link;
    }
    path = link;
  }
  errno = ELOOP;
  return false;
}

mode_t CreationMask() {
  // Read once, before any thread could create files of its own (umask sets as it reads).
  static const mode_t mask = [] {
    const mode_t old = umask(022);
    umask(old);
    return old;
  }();
  return mask;
}

}  // namespace

// ---- CheckedFile

bool CheckedFile::Fail(const char* what, int error_number) {
  error_ = std::string(what) + " " + path_ + ": " + std::strerror(error_number);
  Abandon();
  return false;
}

bool CheckedFile::Open(const std::string& path) {
  Abandon();
  path_ = path;
  final_.clear();
  temporary_.clear();
  error_.clear();
  direct_ = false;
  seekable_ = false;
  base_ = 0;
  Target target;
  if (!Resolve(path, target)) return Fail("cannot write", errno);
  switch (target.What) {
    case Target::Kind::Folder:
      return Fail("cannot write", EISDIR);
    case Target::Kind::Descriptor:
      direct_ = true;
      handle_ = fcntl(target.Descriptor, F_DUPFD_CLOEXEC, 3);
      if (handle_ < 0) return Fail("cannot write", errno);
      break;
    case Target::Kind::Other: {
      // A device or a FIFO is written in place: renaming over it would replace it. Opened
      // without waiting, so that a FIFO nobody reads is an error rather than a hang.
      direct_ = true;
      handle_ = open(target.Path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (handle_ < 0) return Fail("cannot write", errno);
      const int flags = fcntl(handle_, F_GETFL);
      if (flags < 0 || fcntl(handle_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return Fail("cannot write", errno);
      }
      break;
    }
    case Target::Kind::Missing:
    case Target::Kind::Regular: {
      final_ = target.Path;
      CreationMask();
      handle_ = ProcessTemporaries().Create(FolderOf(final_), temporary_);
      if (handle_ < 0) {
        temporary_.clear();
        return Fail("cannot write", errno);
      }
      // The mode a new file would have; a file replaced keeps its own.
      const mode_t mode = target.What == Target::Kind::Regular ? target.Status.st_mode & 07777
                                                               : 0666 & ~CreationMask();
      if (fchmod(handle_, mode) != 0) return Fail("cannot write", errno);
      seekable_ = true;
      break;
    }
  }
  if (direct_) {
    // Positions are counted from where the file stood, so that a container written after
    // other output still finds its own start.
    base_ = lseek(handle_, 0, SEEK_CUR);
    seekable_ = base_ >= 0;
    if (!seekable_) base_ = 0;
  }
  buffer_.reserve(kBufferBytes);
  return true;
}

bool CheckedFile::Write(const void* data, size_t size) {
  if (handle_ < 0) {
    if (error_.empty()) error_ = "cannot write " + path_ + ": the file is not open";
    return false;
  }
  const char* bytes = static_cast<const char*>(data);
  if (buffer_.size() + size > kBufferBytes && !Flush()) return false;
  if (size >= kBufferBytes) return WriteOut(bytes, size);  // a large write goes out as it is
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  return true;
}

bool CheckedFile::Flush() {
  if (!WriteOut(buffer_.data(), buffer_.size())) return false;
  buffer_.clear();
  return true;
}

bool CheckedFile::WriteOut(const char* at, size_t size) {
  while (size > 0) {
    const ssize_t written = write(handle_, at, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return Fail("cannot write", errno);
    }
    if (written == 0) return Fail("cannot write", ENOSPC);
    at += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

long long CheckedFile::Seek(long long offset, int whence) {
  if (handle_ < 0 || !Flush()) return -1;
  if (!seekable_) {
    Fail("cannot write", ESPIPE);
    return -1;
  }
  if (whence == SEEK_SET) offset += base_;
  const off_t position = lseek(handle_, static_cast<off_t>(offset), whence);
  if (position < base_) {
    Fail("cannot write", position < 0 ? errno : EINVAL);
    return -1;
  }
  return static_cast<long long>(position - base_);
}

bool CheckedFile::Commit() {
  if (handle_ < 0) {
    if (error_.empty()) error_ = "cannot write " + path_ + ": the file is not open";
    return false;
  }
  if (!Flush()) return false;
  // A file system that reports a failed write-back late (a network one) reports it here.
  const int handle = handle_;
  handle_ = -1;
  if (close(handle) != 0) {
    const int error_number = errno;
    if (!direct_) ProcessTemporaries().Settle(temporary_, nullptr);
    error_ = "cannot write " + path_ + ": " + std::strerror(error_number);
    return false;
  }
  if (!direct_ && ProcessTemporaries().Settle(temporary_, final_.c_str()) != 0) {
    error_ = "cannot name " + path_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void CheckedFile::Abandon() {
  if (handle_ < 0) return;
  close(handle_);
  handle_ = -1;
  buffer_.clear();
  if (!direct_) ProcessTemporaries().Settle(temporary_, nullptr);
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& error) {
  CheckedFile file;
  if (!file.Open(path) || !file.Write(data, size) || !file.Commit()) {
    error = file.Error();
    return false;
  }
  return true;
}

// ---- OutputNames

namespace {

// What a name is: its device and inode when it is there, else its name in its folder's.
bool IdentityOf(const std::string& name, dev_t& device, ino_t& inode, std::string& missing_name,
                std::string* folder_path) {
  Target target;
  missing_name.clear();
  if (Resolve(name, target) && target.What != Target::Kind::Missing) {
    // For /dev/stdout and its kind, what the descriptor has open.
    device = target.Status.st_dev;
    inode = target.Status.st_ino;
    if (folder_path != nullptr) *folder_path = FolderOf(target.Path);
    return true;
  }
  // Not there yet: the same name in the same folder is the same file.
  const std::string path = target.Path.empty() ? name : target.Path;
  if (folder_path != nullptr) *folder_path = FolderOf(path);
  struct stat folder {};
  if (stat(FolderOf(path).c_str(), &folder) == 0) {
    device = folder.st_dev;
    inode = folder.st_ino;
    missing_name = BaseNameOf(path);
  } else {
    device = 0;
    inode = 0;
    missing_name = path;
  }
  return false;
}

}  // namespace

void OutputNames::Add(Output output) {
  std::string folder_path;
  IdentityOf(output.Given, output.Self.Device, output.Self.Inode, output.Self.Name, &folder_path);
  Target target;
  const std::string resolved = Resolve(output.Given, target) ? target.Path : output.Given;
  output.BaseName = BaseNameOf(resolved);
  IdentityOf(folder_path, output.Folder.Device, output.Folder.Inode, output.Folder.Name, nullptr);
  outputs_.push_back(std::move(output));
}

void OutputNames::AddFile(const std::string& option, const std::string& name) {
  Output output;
  output.Option = option;
  output.Given = name;
  Add(std::move(output));
}

void OutputNames::AddFolder(const std::string& option, const std::string& name,
                            bool (*owns)(const std::string& file_name)) {
  Output output;
  output.Option = option;
  output.Given = name;
  output.Owns = owns;
  Add(std::move(output));
}

bool OutputNames::Distinct(std::string& error) const {
  for (size_t i = 0; i < outputs_.size(); ++i) {
    for (size_t j = i + 1; j < outputs_.size(); ++j) {
      const Output& a = outputs_[i];
      const Output& b = outputs_[j];
      if (a.Self == b.Self) {
        error = a.Option + " " + a.Given + " and " + b.Option + " " + b.Given +
                " are the same file: each would overwrite the other";
        return false;
      }
      // A file among a folder's own.
      for (const auto& [folder, file] : {std::pair(&a, &b), std::pair(&b, &a)}) {
        if (folder->Owns != nullptr && file->Owns == nullptr && file->Folder == folder->Self &&
            folder->Owns(file->BaseName)) {
          error = file->Option + " " + file->Given + " is one of the files " + folder->Option +
                  " " + folder->Given + " writes";
          return false;
        }
      }
    }
  }
  return true;
}

// ---- The ending signals

namespace {

struct SignalLines {
  sigset_t Taken;
  std::string Program;
};

std::string SignalLine(const std::string& program, const char* name) {
  return program + ": ended by " + name + "; no file left unfinished\n";
}

void WaitForEndingSignals(SignalLines* lines) {
  const std::string interrupt = SignalLine(lines->Program, "SIGINT");
  const std::string terminate = SignalLine(lines->Program, "SIGTERM");
  const std::string hang_up = SignalLine(lines->Program, "SIGHUP");
  while (true) {
    int signal_number = 0;
    if (sigwait(&lines->Taken, &signal_number) != 0) continue;
    const std::string& line = signal_number == SIGINT    ? interrupt
                              : signal_number == SIGTERM ? terminate
                                                         : hang_up;
    ProcessTemporaries().RemoveAllAndEnd(line.c_str(), 128 + signal_number);
  }
}

}  // namespace

void EndCleanlyOnSignals(const char* program) {
  signal(SIGPIPE, SIG_IGN);
  std::atexit([] { ProcessTemporaries().RemoveAll(); });
  auto* lines = new SignalLines{{}, program};  // the thread's, for the life of the process
  sigemptyset(&lines->Taken);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction found {};
    if (sigaction(signal_number, nullptr, &found) == 0 && found.sa_handler == SIG_IGN) continue;
    sigaddset(&lines->Taken, signal_number);
  }
  // Blocked here, and so in every thread started from now on: only the waiting thread takes them.
  pthread_sigmask(SIG_BLOCK, &lines->Taken, nullptr);
  std::thread(WaitForEndingSignals, lines).detach();
}

}  // namespace endscreen
