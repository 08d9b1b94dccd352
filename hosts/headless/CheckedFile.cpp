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

#include "hosts/headless/OutputTarget.h"

namespace endscreen {

namespace {

constexpr size_t kBufferBytes = 1 << 16;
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
  OutputTarget target;
  if (!ResolveOutput(path, target)) return Fail("cannot write", errno);
  switch (target.What) {
    case OutputTarget::Kind::Folder:
      return Fail("cannot write", EISDIR);
    case OutputTarget::Kind::Descriptor:
      direct_ = true;
      handle_ = fcntl(target.Descriptor, F_DUPFD_CLOEXEC, 3);
      if (handle_ < 0) return Fail("cannot write", errno);
      break;
    case OutputTarget::Kind::Other: {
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
    case OutputTarget::Kind::Missing:
    case OutputTarget::Kind::Regular: {
      final_ = target.Path;
      CreationMask();
      handle_ = ProcessTemporaries().Create(FolderOf(final_), temporary_);
      if (handle_ < 0) {
        temporary_.clear();
        return Fail("cannot write", errno);
      }
      // The mode a new file would have; a file replaced keeps its own.
      const mode_t mode = target.What == OutputTarget::Kind::Regular ? target.Status.st_mode & 07777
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
