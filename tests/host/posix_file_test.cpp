#include "src/framework/posix_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace quorvane::framework {
namespace {

TEST(OsErrorText, IsTheSystemMessageAndCode) {
  EXPECT_EQ(os_error_text(EADDRINUSE), "Address already in use (os error 98)");
}

// What a descriptor holds, read from its start.
std::string contents(int fd) {
  std::string out(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
  EXPECT_EQ(::pread(fd, out.data(), out.size(), 0), static_cast<ssize_t>(out.size()));
  return out;
}

// Every byte arrives, flushed or not: none, a zero byte among others, a few hundred KiB.
TEST(WriteAll, WritesEveryByte) {
  const std::string large(300 * 1024, 'q');
  for (const auto& [text, flush] :
       {std::pair{std::string(), true}, std::pair{std::string("a\0b", 3), true},
        std::pair{large, true}, std::pair{large, false}}) {
    const int fd = ::memfd_create("written", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write_all(fd, text, flush), 0);
    EXPECT_EQ(contents(fd), text) << text.size() << (flush ? " flushed" : "");
    ::close(fd);
  }
}

// A descriptor that cannot take the bytes gives the write's errno; one that cannot be flushed
// (a pipe) gives the flush's, and only when a flush was asked for.
TEST(WriteAll, AnswersTheFailuresErrno) {
  const int read_only = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(read_only, 0);
  EXPECT_EQ(write_all(read_only, "x"), EBADF);
  ::close(read_only);

  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  EXPECT_EQ(write_all(pipe_ends[1], "x", /*flush=*/false), 0);
  EXPECT_EQ(write_all(pipe_ends[1], "x"), EINVAL);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

}  // namespace
}  // namespace quorvane::framework
