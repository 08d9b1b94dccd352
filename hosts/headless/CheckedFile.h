// Output files that cannot hurt: written whole or not at all, never through a name that is not
// theirs to replace, and never left half-written behind.
//
// A file's bytes go to a temporary with a unique name in the folder it will live in; every write
// is checked, and so is the close; the temporary takes the file's name only once all of it is
// safely written, and on any failure it is removed at once. A name that is a symbolic link is
// followed first, so the link's target is what gets replaced. A name that is, or leads to,
// something other than a regular file (a device, a FIFO, a terminal, /dev/stdout) is written in
// place, every write still checked: renaming over it would replace it.
#pragma once

#include <sys/types.h>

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

  // Creates the temporary for path (or opens path itself, when it is written in place); false
  // with Error set when it cannot.
  bool Open(const std::string& path);
  // False when bytes could not be written. Small writes are gathered and go out later, so a
  // failure may show at a later Write or at Commit instead.
  bool Write(const void* data, size_t size);
  // Moves the write position as lseek does (for containers that go back to fill in a length);
  // the new position, or -1 with Error set and the file abandoned.
  long long Seek(long long offset, int whence);
  // Whether Seek can work: false for a pipe, a terminal, a device written in place.
  bool Seekable() const { return seekable_; }
  // Closes the file and gives it its name.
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
  bool direct_ = false;  // writing in place, to a device, a FIFO, an open descriptor
  bool seekable_ = false;
  off_t base_ = 0;         // where an in-place file stood when it was opened
  std::string path_;       // the name as given, for messages
  std::string final_;      // where the file goes: the name with its links followed
  std::string temporary_;  // the temporary beside it
  std::string error_;
  // Small writes (an image format's chunk headers, a compressor's blocks) are gathered here and
  // go out in large ones; each of those is checked.
  std::vector<char> buffer_;
};

// The whole of data as the file path; false with error set when it cannot be written.
bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& error);

// Makes SIGINT, SIGTERM and SIGHUP end the process cleanly: every temporary a CheckedFile holds
// is removed, one line names the signal on standard error, and the status is 128 + the signal's
// number (130, 143, 129). A signal that was ignored when the process started (nohup, a
// background job) stays ignored. A broken pipe is an error of the write that met it rather than
// the end of the process. Call it first in main, before any thread starts: the signals are then
// taken by a thread of their own, whichever thread is at work when they come. program begins
// the line.
void EndCleanlyOnSignals(const char* program);

}  // namespace endscreen
