// Outputs that would overwrite each other, found before the run that writes them starts.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace endscreen {

// The outputs of one run, checked before it starts: two that lead to the same file (the same
// device and inode, or for a file not there yet the same name in the same folder, links
// followed) would overwrite each other, and are refused.
class OutputNames {
 public:
  // A file the run writes; option is named in the message.
  void AddFile(const std::string& option, const std::string& name);
  // A folder the run fills with the files whose names owns accepts.
  void AddFolder(const std::string& option, const std::string& name,
                 bool (*owns)(const std::string& file_name));
  // False, with error set to one line, when two of them lead to the same file.
  bool Distinct(std::string& error) const;

 private:
  struct Identity {
    dev_t Device = 0;
    ino_t Inode = 0;
    std::string Name;  // for what is not there yet: its name in the folder Device, Inode
    bool operator==(const Identity&) const = default;
  };
  struct Output {
    std::string Option;
    std::string Given;
    bool (*Owns)(const std::string&) = nullptr;  // a folder's
    Identity Self;
    Identity Folder;       // the folder it is in
    std::string BaseName;  // its name there
  };
  void Add(Output output);

  std::vector<Output> outputs_;
};

}  // namespace endscreen
