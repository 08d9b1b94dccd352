/*
 * Gives each output an identity as it is added, then compares the identities pair by pair, so that
 * different spellings and links leading to one file are caught. AddFile and AddFolder both end in
 * Add, which looks the name and its folder up on disk at that moment. Distinct works from the
 * stored list alone, so what changes on disk after the adding does not reach it.
 */
#include "hosts/headless/OutputNames.h"

#include <sys/stat.h>

#include <utility>

#include "hosts/headless/OutputTarget.h"

namespace endscreen {

namespace {

// What a name is: its device and inode when it is there, else its name in its folder's.
bool IdentityOf(const std::string& name, dev_t& device, ino_t& inode, std::string& missing_name,
                std::string* folder_path) {
  OutputTarget target;
  missing_name.clear();
  if (ResolveOutput(name, target) && target.What != OutputTarget::Kind::Missing) {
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
    // out/a.png and ./out/a.png, neither there yet, both become the device and inode of out plus
    // the name a.png. An output that exists leaves the name empty.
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
  OutputTarget target;
  // Owns has to judge the name behind the links: a link latest that leads to frames/7 counts as 7.
  const std::string resolved = ResolveOutput(output.Given, target) ? target.Path : output.Given;
  output.BaseName = BaseNameOf(resolved);
  // This works for a folder not there yet too: the folder of out/7 is then known by the name out
  // in its parent, just as an output folder given as out is.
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
        // Needs one folder and one plain file, tried both ways round because they may be added in
        // either order; two folders clash only through Self.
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

}  // namespace endscreen
