#include "hosts/headless/CheckedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace endscreen {

namespace {
constexpr size_t kBufferBytes = 1 << 16;
}  // namespace

bool CheckedFile::Fail(const char* what, int error_number) {
  error_ = std::string(what) + " " + path_ + ": " + std::strerror(error_number);
  Abandon();
  return false;
}

bool CheckedFile::Open(const std::string& path) {
  Abandon();
  path_ = path;
  temporary_ = path + ".tmp";
  error_.clear();
  direct_ = false;
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    if (S_ISDIR(status.st_mode)) return Fail("cannot write", EISDIR);
    // A device or a FIFO is written in place: renaming over it would replace it. Opened without
    // waiting, so that a FIFO nobody reads is an error rather than a hang.
    direct_ = true;
    handle_ = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle_ < 0) return Fail("cannot write", errno);
    const int flags = fcntl(handle_, F_GETFL);
    if (flags < 0 || fcntl(handle_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      return Fail("cannot write", errno);
    }
    buffer_.reserve(kBufferBytes);
    return true;
  }
  handle_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (handle_ < 0) return Fail("cannot write", errno);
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
  const off_t position = lseek(handle_, static_cast<off_t>(offset), whence);
  if (position < 0) {
    Fail("cannot write", errno);
    return -1;
  }
  return static_cast<long long>(position);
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
    if (!direct_) unlink(temporary_.c_str());
    error_ = "cannot write " + path_ + ": " + std::strerror(error_number);
    return false;
  }
  if (!direct_ && std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    const int error_number = errno;
    unlink(temporary_.c_str());
    error_ = "cannot name " + path_ + ": " + std::strerror(error_number);
    return false;
  }
  return true;
}

void CheckedFile::Abandon() {
  if (handle_ < 0) return;
  close(handle_);
  handle_ = -1;
  buffer_.clear();
  if (!direct_) unlink(temporary_.c_str());
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& error) {
  CheckedFile file;
  if (!file.Open(path) || !file.Write(data, size) || !file.Commit()) {
    error = file.Error();
    return false;
  }
  return true;
}

}  // namespace endscreen
