// Files written whole or not at all, and the names that are not files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "hosts/headless/CheckedFile.h"

namespace endscreen {
namespace {

class CheckedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/checked-file-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    for (const char* name : {"/a", "/a.tmp", "/fifo"}) unlink((folder_ + name).c_str());
    rmdir(folder_.c_str());
  }
  bool Exists(const std::string& name) { return access((folder_ + name).c_str(), F_OK) == 0; }

  std::string folder_;
};

TEST_F(CheckedFileTest, TheFileTakesItsNameOnlyWhenCommitted) {
  CheckedFile file;
  ASSERT_TRUE(file.Open(folder_ + "/a"));
  ASSERT_TRUE(file.Write("hello", 5));
  EXPECT_FALSE(Exists("/a")) << "named before it is complete";
  EXPECT_TRUE(Exists("/a.tmp"));
  ASSERT_TRUE(file.Commit()) << file.Error();
  EXPECT_FALSE(Exists("/a.tmp"));
  std::ifstream in(folder_ + "/a");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "hello");
}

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
  EXPECT_FALSE(Exists("/a.tmp"));
  std::ifstream in(folder_ + "/a");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

TEST_F(CheckedFileTest, NamesThatAreNotFilesFailWithTheReasonOrAreWrittenInPlace) {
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
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(file.Error(), "cannot write /dev/full: No space left on device");
  struct stat status {};
  ASSERT_EQ(stat("/dev/full", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
  ASSERT_TRUE(file.Open("/dev/null"));
  EXPECT_TRUE(file.Write("x", 1));
  EXPECT_TRUE(file.Commit()) << file.Error();
}

}  // namespace
}  // namespace endscreen
