/*
 * Checks make_private_folder and private_webview_folder against a fresh temporary folder under
 * umask 022. New folders must come out 0700, and existing ones lose every group and other bit.
 * Failures give an error that starts with "cannot make <path> private: ". SetUp makes the folder
 * and sets the umask; TearDown restores the umask and removes everything made.
 */
#include "src/framework/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quorvane::framework {
namespace {

namespace fs = std::filesystem;

class PrivateFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so it needs a mutable std::string buffer, not a path.
    std::string pattern = fs::temp_directory_path() / "quorvane-private-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    // The usual desktop umask: without care, new folders would be readable by everyone.
    old_umask_ = umask(022);
  }
  void TearDown() override {
    umask(old_umask_);
    fs::remove_all(base_);
  }
  // lstat reports a symlink itself rather than its target; the 07777 mask drops the file type and
  // keeps the permission and special bits.
  static mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }

  fs::path base_;
  mode_t old_umask_ = 0;
};

TEST_F(PrivateFolder, CreatedOrTightenedToTheOwnerAlone) {
  struct Case {
    const char* name;
    mode_t existing;  // 0: the folder does not exist yet
  } cases[] = {{"missing", 0},  {"open to all", 0777},     {"readable", 0755},
               {"group", 0770}, {"already private", 0700}, {"owner read-only, others read", 0544}};
  for (const auto& c : cases) {
    const fs::path path = base_ / c.name / "dev.quorvane.desktop";
    // Pre-existing cases get their mode set with chmod after creation, because the umask would
    // otherwise clip it.
    if (c.existing) {
      fs::create_directories(path);
      ASSERT_EQ(chmod(path.c_str(), c.existing), 0);
    }
    auto made = make_private_folder(path);
    ASSERT_TRUE(made.ok()) << c.name << ": " << made.error();
    EXPECT_EQ(made.value(), path.string());
    // A folder made here must be 0700. An existing one keeps only its owner bits: 0755 becomes
    // 0700, and 0544 becomes 0500.
    EXPECT_EQ(mode_of(path), c.existing ? (c.existing & 0700) : 0700) << c.name;
  }
}

TEST_F(PrivateFolder, MissingParentsAreMadePrivateAndExistingOnesLeftAlone) {
  // base_ is opened to 0755 so the test can show that a parent that already existed keeps its
  // mode.
  ASSERT_EQ(chmod(base_.c_str(), 0755), 0);
  const fs::path data_home = base_ / "home" / ".local" / "share";
  auto made = private_webview_folder(data_home, "dev.quorvane.desktop");
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(made.value(), (data_home / "dev.quorvane.desktop" / "webview").string());
  for (const auto& folder : {base_ / "home", base_ / "home" / ".local", data_home,
                             data_home / "dev.quorvane.desktop", fs::path(made.value())}) {
    EXPECT_EQ(mode_of(folder), 0700u) << folder;
  }
  EXPECT_EQ(mode_of(base_), 0755u);

  // Files the web view then writes under the umask stay out of others' reach.
  std::ofstream(fs::path(made.value()) / "localstorage.sqlite3") << "vault";
  // Under umask 022 the new file gets others' read bits (044). Only the 0700 folders above it keep
  // others out.
  EXPECT_EQ(mode_of(fs::path(made.value()) / "localstorage.sqlite3") & 077, 044u);
  EXPECT_EQ(mode_of(data_home / "dev.quorvane.desktop") & 077, 0u);
}

TEST_F(PrivateFolder, WhatCannotBeMadePrivateIsAnError) {
  const fs::path file = base_ / "a file";
  std::ofstream(file) << "x";
  const fs::path under_file = file / "dev.quorvane.desktop";
  // A regular file, a path under a file, a relative path and the empty path must all fail with the
  // prefixed message.
  for (const std::string& path :
       {file.string(), under_file.string(), std::string("relative/dir"), std::string()}) {
    auto made = make_private_folder(path);
    ASSERT_FALSE(made.ok()) << path;
    EXPECT_EQ(made.error().rfind("cannot make " + path + " private: ", 0), 0u) << made.error();
  }
  // A folder of another user cannot be tightened by us: refused, not used.
  if (geteuid() == 0) {
    // Changing a folder's owner needs root, so this part runs only as root.
    const fs::path theirs = base_ / "theirs";
    fs::create_directory(theirs);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    auto made = make_private_folder(theirs);
    ASSERT_FALSE(made.ok());
    EXPECT_NE(made.error().find("belongs to another user"), std::string::npos) << made.error();
  }
}

}  // namespace
}  // namespace quorvane::framework
