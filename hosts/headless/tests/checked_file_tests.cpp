// Files written whole or not at all, and the names that are not files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/headless/CheckedFile.h"

namespace endscreen {
namespace {

// Gives each test a new folder of its own, removed with all it holds afterwards. folder_ has no
// trailing slash, so Exists takes "/a" where Others takes the bare "a".
class CheckedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/checked-file-XXXXXX";
    // mkdtemp writes the name it chose over the X's, so pattern has to be a writable array and is
    // copied only after the call.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  bool Exists(const std::string& name) { return access((folder_ + name).c_str(), F_OK) == 0; }
  // The names in the folder besides those given.
  std::vector<std::string> Others(std::initializer_list<std::string> known) {
    // Names starting with a dot are listed too, so a hidden temporary cannot slip by. A known name
    // that is absent goes unreported: an empty result does not show that the file exists, which is
    // why the tests then read it.
    std::vector<std::string> others;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      const std::string name = entry.path().filename();
      if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    }
    return others;
  }

  std::string folder_;
};

TEST_F(CheckedFileTest, TheFileTakesItsNameOnlyWhenCommitted) {
  CheckedFile file;
  ASSERT_TRUE(file.Open(folder_ + "/a"));
  ASSERT_TRUE(file.Write("hello", 5));
  EXPECT_FALSE(Exists("/a")) << "named before it is complete";
  EXPECT_EQ(Others({}).size(), 1u) << "no temporary beside it";
  ASSERT_TRUE(file.Commit()) << file.Error();
  EXPECT_TRUE(Others({"a"}).empty());
  std::ifstream in(folder_ + "/a");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "hello");
}

// The first block closes the stream, so "old" is on disk before the second opens the same path;
// the second block's end runs the destructor before the folder is looked at.
TEST_F(CheckedFileTest, AnAbandonedFileLeavesNothingAndTheOldFileStands) {
  {
    std::ofstream old(folder_ + "/a");
    old << "old";
  }
  {
    CheckedFile file;
    ASSERT_TRUE(file.Open(folder_ + "/a"));
    ASSERT_TRUE(file.Write("new", 3));
  }  // destroyed without a commit
  EXPECT_TRUE(Others({"a"}).empty());
  std::ifstream in(folder_ + "/a");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

TEST_F(CheckedFileTest, ANewFileHasTheUsualModeAndAReplacedOneKeepsItsOwn) {
  // umask can be read only by setting it, so the mask is swapped out and put straight back. With a
  // mask of 022 the new file should have 0666 & ~022 = 0644.
  const mode_t mask = umask(022);
  umask(mask);
  std::string error;
  ASSERT_TRUE(WriteWholeFile(folder_ + "/a", "x", 1, error)) << error;
  struct stat status {};
  ASSERT_EQ(stat((folder_ + "/a").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0666u & ~mask) << "a temporary's own 0600 left on the file";
  // 0604 is neither a temporary's 0600 nor the 0644 that a mask of 022 gives, so finding it after
  // the second write shows the old file's mode was carried over.
  ASSERT_EQ(chmod((folder_ + "/a").c_str(), 0604), 0);
  ASSERT_TRUE(WriteWholeFile(folder_ + "/a", "y", 1, error)) << error;
  ASSERT_EQ(stat((folder_ + "/a").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0604u);
}

TEST_F(CheckedFileTest, NamesThatAreNotFilesFailWithTheReasonOrAreWrittenInPlace) {
  // One object serves every case, so this also checks that Open works again after a refused open
  // and after a failed commit.
  CheckedFile file;
  EXPECT_FALSE(file.Open(folder_));
  EXPECT_NE(file.Error().find("Is a directory"), std::string::npos) << file.Error();
  // A FIFO nobody reads: an error at once, not a wait.
  ASSERT_EQ(mkfifo((folder_ + "/fifo").c_str(), 0600), 0);
  EXPECT_FALSE(file.Open(folder_ + "/fifo"));
  EXPECT_NE(file.Error().find("/fifo"), std::string::npos) << file.Error();
  // A device is written in place, never renamed over, and its failure is seen.
  ASSERT_TRUE(file.Open("/dev/full")) << file.Error();
  file.Write("x", 1);  // may be held until the commit
  // Whether Write failed at once or held the byte back, Commit has to report the failure.
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(file.Error(), "cannot write /dev/full: No space left on device");
  struct stat status {};
  // Had the commit renamed a temporary over the device, a regular file would stand here.
  ASSERT_EQ(stat("/dev/full", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
  ASSERT_TRUE(file.Open("/dev/null"));
  EXPECT_TRUE(file.Write("x", 1));
  EXPECT_TRUE(file.Commit()) << file.Error();
}

}  // namespace
}  // namespace endscreen
