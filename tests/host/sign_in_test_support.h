// Raw TCP clients and a child process for the sign-in listener's tests.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "src/sync/sign_in_listener.h"

namespace quorvane::sync::testing {

using namespace std::chrono_literals;

// Timings short enough for tests: 1.5 s of waiting, 300 ms per receive.
inline ListenerTimings short_timings(std::chrono::milliseconds wait = 1500ms) {
  return ListenerTimings{wait, 20ms, 300ms, 200ms};
}

// A connected client socket (close-on-exec, so a child of the test never holds it), or -1.
inline UniqueFd connect_to(std::uint16_t port, const char* address = "127.0.0.1") {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  ::inet_pton(AF_INET, address, &to.sin_addr);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) return {};
  return fd;
}

inline void send_text(int fd, const std::string& text) {
  for (std::size_t sent = 0; sent < text.size();) {
    auto n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// Everything the listener sends until it ends the connection (at most 10 s); `clean_end` tells
// whether it ended with an orderly close rather than a reset or a timeout.
inline std::string read_reply(int fd, bool* clean_end = nullptr) {
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string reply;
  char buffer[4096];
  for (;;) {
    auto got = ::recv(fd, buffer, sizeof buffer, 0);
    if (clean_end) *clean_end = got == 0;
    if (got <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(got));
  }
  return reply;
}

// Sends the request in pieces, pausing between them, and returns the reply.
inline std::string exchange(std::uint16_t port, const std::vector<std::string>& pieces,
                            std::chrono::milliseconds pause = 50ms) {
  auto fd = connect_to(port);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) std::this_thread::sleep_for(pause);
    send_text(fd.get(), pieces[i]);
  }
  return read_reply(fd.get());
}

inline std::string post(const std::string& body, const std::string& headers = "") {
  return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
         "application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + headers + "\r\n" + body;
}

inline bool port_refuses(std::uint16_t port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0 &&
         errno == ECONNREFUSED;
}

// A long-running child, as a browser started by the sign-in is: it is killed when this goes.
class Child {
 public:
  Child() {
    char* const argv[] = {const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
    ::posix_spawnp(&pid_, "sleep", nullptr, nullptr, argv, environ);
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool running() const { return pid_ > 0 && ::kill(pid_, 0) == 0; }
  // How many sockets the child holds open.
  int sockets() const {
    int count = 0;
    std::string folder = "/proc/" + std::to_string(pid_) + "/fd";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return -1;
    while (auto* entry = ::readdir(dir)) {
      char target[256] = {};
      auto path = folder + "/" + entry->d_name;
      auto n = ::readlink(path.c_str(), target, sizeof target - 1);
      if (n > 0 && std::string(target, static_cast<std::size_t>(n)).starts_with("socket:")) {
        ++count;
      }
    }
    ::closedir(dir);
    return count;
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace quorvane::sync::testing
