#include "src/storage_room.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace quorvane {
namespace {

namespace fs = std::filesystem;

class StorageRoom : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/quorvane-room-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    folder_ = name;
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(StorageRoom, WritesItsScratchFileAndLeavesNothingBehind) {
  EXPECT_EQ(check_room(folder_, 300 * 1024), std::nullopt);
  EXPECT_TRUE(fs::is_empty(folder_));
}

// A folder that is gone, or a scratch name that is a link placed there, gives the system's text;
// the link is never followed (its target stays as it was).
TEST_F(StorageRoom, FailsWithTheSystemsText) {
  EXPECT_EQ(check_room((folder_ / "gone").string(), 10), "No such file or directory (os error 2)");

  auto target = folder_ / "target";
  {
    std::FILE* f = std::fopen(target.c_str(), "w");
    std::fclose(f);
  }
  fs::create_symlink(target, folder_ / ".room-check");
  EXPECT_EQ(check_room(folder_, 10), "Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(fs::file_size(target), 0u);
}

}  // namespace
}  // namespace quorvane
