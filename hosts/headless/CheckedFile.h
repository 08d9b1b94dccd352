// Files written whole or not at all. The bytes go to NAME.tmp; every write is checked, and so is
// the close; the file takes its name only once all of it is safely written. On any failure the
// partial file is removed at once, so nothing that looks complete is ever left behind. A name
// that is a device or a FIFO (/dev/stdout, a pipe) is written in place, every write still checked.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace endscreen {

class CheckedFile {
 public:
  CheckedFile() = default;
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;
  ~CheckedFile() { Abandon(); }

  // Creates NAME.tmp (replacing any left there); false with Error set when it cannot.
  bool Open(const std::string& path);
  // False when bytes could not be written. Small writes are gathered and go out later, so a
  // failure may show at a later Write or at Commit instead.
  bool Write(const void* data, size_t size);
  // Moves the write position as lseek does (for containers that go back to fill in a length);
  // the new position, or -1 with Error set and the file abandoned.
  long long Seek(long long offset, int whence);
  // Closes the file and renames it to its name.
  bool Commit();
  // Closes and removes a file not committed; nothing if none is open.
  void Abandon();

  bool IsOpen() const { return handle_ >= 0; }
  const std::string& Path() const { return path_; }
  // "cannot write NAME: reason" for the failure that ended the file.
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const char* what, int error_number);
  bool Flush();
  bool WriteOut(const char* bytes, size_t size);

  int handle_ = -1;
  bool direct_ = false;  // writing in place, to a device or a FIFO
  std::string path_;
  std::string temporary_;
  std::string error_;
  // Small writes (an image format's chunk headers, a compressor's blocks) are gathered here and
  // go out in large ones; each of those is checked.
  std::vector<char> buffer_;
};

// The whole of data as the file path; false with error set when it cannot be written.
bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& error);

}  // namespace endscreen
