// The single-instance facility: one running Quorvane per profile and per session. The first
// process holds two flocks, on the lock file "{identifier}-sim" in the instance folder (below)
// and on the file of the same name in the profile folder ($XDG_DATA_HOME/{identifier}, where
// the web view keeps the vault), and listens on the Unix socket "{identifier}-siw" in the
// instance folder; it writes that socket's path into the profile's lock file. A later launch
// that finds either lock held connects to the socket of its holder (the instance folder's own,
// or the path the profile's lock file names), hands over its working directory and arguments
// (framing in instance_message.h), waits for the answer and ends with exit code 0 before any
// window exists; the running program then calls the callback on the window's thread. So every
// launch on one profile meets the running program, also when its environment names another
// runtime folder or none.
//
// Instance folder: $XDG_RUNTIME_DIR when it is set, absolute and private (a real directory of
// ours that no one else may enter, as the XDG Base Directory rules require of it); else the
// user's own /run/user/{uid} when it is such a folder; otherwise "/tmp/{identifier}-{uid}",
// created with mode 0700 and used only when it is such a private directory. /tmp rather than
// $TMPDIR so that every launch of the user finds the same folder. When no private folder can be
// had the program runs unguarded (a note on standard error).
//
// The locks live in the kernel: a killed process releases them, so a stale lock never blocks a
// start, and the new first process replaces the socket file the dead one left. The lock files
// are never removed: removing one would let two processes hold locks on two different files.
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <list>
#include <memory>

#include "src/framework/app.h"
#include "src/framework/facilities.h"
#include "src/framework/instance_message.h"
#include "src/framework/private_folder.h"

namespace quorvane::framework {

namespace {

constexpr int kClientTimeoutMs = 2000;      // a silent client is dropped after this
constexpr int kMaxClients = 8;              // connections read at once; more are closed
constexpr int kHandOverTimeoutSeconds = 5;  // how long a second launch waits for the answer
constexpr int kHandOverAttempts = 3;        // a program that is just ending may drop us
constexpr int kAcceptRetryMs = 250;         // listening pauses this long when accepting fails
constexpr std::size_t kMaxRecordSize = 4096;

void note(const std::string& text) { std::fprintf(stderr, "Quorvane: %s\n", text.c_str()); }

std::string errno_text() { return std::strerror(errno); }

bool is_private_dir(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 077) == 0;
}

std::optional<std::string> instance_folder(const std::string& identifier) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    if (is_private_dir(runtime)) return std::string(runtime);
    note(std::string("XDG_RUNTIME_DIR (") + runtime + ") is not a private folder");
  }
  // The runtime folder the login session made for this user, also for a launch whose
  // environment does not name it.
  std::string own_runtime = "/run/user/" + std::to_string(geteuid());
  if (is_private_dir(own_runtime)) return own_runtime;
  std::string fallback = "/tmp/" + identifier + "-" + std::to_string(geteuid());
  if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
    note("cannot create " + fallback + ": " + errno_text());
    return std::nullopt;
  }
  if (!is_private_dir(fallback)) {
    note(fallback + " is not a private folder of this user");
    return std::nullopt;
  }
  return fallback;
}

std::optional<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof(address.sun_path)) return std::nullopt;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

std::vector<std::string> own_arguments() {
  // The kernel's copy of argv: NUL-separated, the program's path first.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (std::size_t start = 0; start < all.size();) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

std::string working_directory() {
  g_autofree char* cwd = g_get_current_dir();
  return cwd;
}

enum class HandOverResult { kDelivered, kNoListener, kDropped, kNoAnswer };

// A second launch's side: one frame out, the answer back. Blocking, with time-outs; no window
// or loop exists yet in this process.
HandOverResult send_hand_over(const sockaddr_un& address, const std::string& frame) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return HandOverResult::kNoListener;
  timeval timeout{kHandOverTimeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  auto result = HandOverResult::kDelivered;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // A full queue waits out the time-out: someone listens there, but does not answer.
    result = errno == EAGAIN ? HandOverResult::kNoAnswer : HandOverResult::kNoListener;
  }
  // A time-out means the running program does not answer; an end or a reset, that it dropped us.
  auto failure = [](ssize_t n) {
    return n < 0 && errno == EAGAIN ? HandOverResult::kNoAnswer : HandOverResult::kDropped;
  };
  for (std::size_t sent = 0; result == HandOverResult::kDelivered && sent < frame.size();) {
    ssize_t n = send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      result = failure(n);
    }
  }
  char answer[kHandOverAnswerSize];
  for (std::size_t got = 0; result == HandOverResult::kDelivered && got < sizeof answer;) {
    ssize_t n = recv(fd, answer + got, sizeof answer - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      result = failure(n);
    }
  }
  close(fd);
  return result;
}

// The profile's lock file names the socket of the program holding it: its path and a newline.
void record_socket(int lock_fd, const std::string& socket_path) {
  const std::string record = socket_path + "\n";
  if (ftruncate(lock_fd, 0) != 0 ||
      pwrite(lock_fd, record.data(), record.size(), 0) != static_cast<ssize_t>(record.size())) {
    note("cannot record the socket in the profile's lock file: " + errno_text());
  }
}

// The socket a profile's lock file names; none while its holder has not written it (whole).
std::optional<std::string> recorded_socket(int lock_fd) {
  char buffer[kMaxRecordSize];
  const ssize_t n = pread(lock_fd, buffer, sizeof buffer, 0);
  if (n < 2) return std::nullopt;
  const std::string_view record(buffer, static_cast<std::size_t>(n));
  if (record[0] != '/' || record.find('\n') != record.size() - 1) return std::nullopt;
  return std::string(record.substr(0, record.size() - 1));
}

class SingleInstance;

// One connection to the running program, read on the main loop without ever blocking it.
struct Client {
  SingleInstance* owner = nullptr;
  int fd = -1;
  guint read_watch = 0;
  guint timeout = 0;
  FrameReader reader;
};

class SingleInstance : public Facility {
 public:
  explicit SingleInstance(SecondInstanceCallback callback) : callback_(std::move(callback)) {}

  ~SingleInstance() override {
    while (!clients_.empty()) drop(clients_.front().get());
    if (listen_watch_) g_source_remove(listen_watch_);
    if (listen_fd_ >= 0) {
      close(listen_fd_);
      unlink(socket_path_.c_str());
    }
    if (accept_retry_) g_source_remove(accept_retry_);
    // Closing releases the locks.
    if (profile_lock_fd_ >= 0) close(profile_lock_fd_);
    if (session_lock_fd_ >= 0) close(session_lock_fd_);
  }

  std::string_view name() const override { return "single-instance"; }

  std::optional<std::string> setup(App& app) override {
    app_ = &app;
    const auto& identifier = app.config().identity.identifier;
    auto folder = instance_folder(identifier);
    if (!folder) {
      note("running without the single-instance guard");
      return std::nullopt;
    }
    socket_path_ = *folder + "/" + identifier + "-siw";
    const auto own_socket = [this](int) -> std::optional<std::string> { return socket_path_; };
    if (!hold_or_hand_over(session_lock_fd_, *folder + "/" + identifier + "-sim", own_socket)) {
      return std::nullopt;
    }
    auto profile = make_private_folder(std::string(g_get_user_data_dir()) + "/" + identifier);
    if (!profile.ok()) {
      note(profile.error() + "; launches with another runtime folder will not find this one");
    } else {
      hold_or_hand_over(profile_lock_fd_, profile.value() + "/" + identifier + "-sim",
                        recorded_socket);
    }
    listen_for_launches();
    if (profile_lock_fd_ >= 0 && listen_fd_ >= 0) record_socket(profile_lock_fd_, socket_path_);
    return std::nullopt;
  }

  // Ends a connection: its sources go, its descriptor closes.
  void drop(Client* client) {
    if (client->read_watch) g_source_remove(client->read_watch);
    if (client->timeout) g_source_remove(client->timeout);
    close(client->fd);
    clients_.remove_if([client](const auto& held) { return held.get() == client; });
  }

 private:
  // Takes the lock at `lock_path` into `lock_fd`, or hands over to the program holding it,
  // found through `holder_socket` (given the lock's descriptor), and ends this process. True
  // when this process holds the lock; false when it runs without it (a note says why, or the
  // holder listens nowhere and this launch runs as a full instance, as while a first process
  // starts).
  static bool hold_or_hand_over(
      int& lock_fd, const std::string& lock_path,
      const std::function<std::optional<std::string>(int)>& holder_socket) {
    lock_fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd < 0) {
      note("cannot open " + lock_path + ": " + errno_text() + "; running without that lock");
      return false;
    }
    for (int attempt = 1;; ++attempt) {
      if (flock(lock_fd, LOCK_EX | LOCK_NB) == 0) return true;
      if (errno != EWOULDBLOCK) {
        note("cannot lock " + lock_path + ": " + errno_text() + "; running without that lock");
        return release(lock_fd);
      }
      // Another process runs: hand over to it.
      auto socket = holder_socket(lock_fd);
      auto address = socket ? socket_address(*socket) : std::nullopt;
      auto result =
          address ? send_hand_over(*address, encode_hand_over(working_directory(), own_arguments()))
                  : HandOverResult::kNoListener;
      switch (result) {
        case HandOverResult::kDelivered:
          // Ends here: no window, web view or later facility exists in this process.
          std::fflush(nullptr);
          _exit(0);
        case HandOverResult::kNoListener:
          // The lock is held but nothing listens (its socket is not made yet, or is gone): this
          // launch runs as a full instance.
          return release(lock_fd);
        case HandOverResult::kDropped:
          // The running program may be ending: try again, it may have let go of the lock.
          if (attempt < kHandOverAttempts) {
            g_usleep(200 * 1000);
            continue;
          }
          [[fallthrough]];
        case HandOverResult::kNoAnswer:
          std::fprintf(stderr, "Quorvane is already running but did not answer\n");
          std::fflush(nullptr);
          _exit(1);
      }
    }
  }

  static bool release(int& lock_fd) {
    close(lock_fd);
    lock_fd = -1;
    return false;
  }

  void listen_for_launches() {
    auto address = socket_address(socket_path_);
    if (!address) {
      note("the path " + socket_path_ +
           " is too long for a socket; later launches will start in full");
      return;
    }
    // We hold the lock, so whatever file is there was left by a process that has ended.
    unlink(socket_path_.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        chmod(socket_path_.c_str(), 0600) != 0 || listen(fd, kMaxClients) != 0) {
      note("cannot listen on " + socket_path_ + ": " + errno_text());
      if (fd >= 0) close(fd);
      return;
    }
    listen_fd_ = fd;
    listen_watch_ = g_unix_fd_add(listen_fd_, G_IO_IN, on_connection, this);
  }

  static gboolean on_connection(gint listen_fd, GIOCondition, gpointer data) {
    auto* self = static_cast<SingleInstance*>(data);
    int fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
        return G_SOURCE_CONTINUE;
      }
      // Out of descriptors (EMFILE, ENFILE) or memory: the connection stays queued and the
      // socket readable, so watching on would call this again at once and spin. Listening
      // pauses a moment instead; the queued clients wait, within their own time-out.
      self->listen_watch_ = 0;  // this source ends with the return below
      self->accept_retry_ = g_timeout_add(kAcceptRetryMs, on_accept_retry, self);
      return G_SOURCE_REMOVE;
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    const bool own_user =
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid();
    if (!own_user || self->clients_.size() >= static_cast<std::size_t>(kMaxClients)) {
      close(fd);
      return G_SOURCE_CONTINUE;
    }
    auto client = std::make_unique<Client>();
    client->owner = self;
    client->fd = fd;
    client->read_watch = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                       on_client_data, client.get());
    client->timeout = g_timeout_add(kClientTimeoutMs, on_client_timeout, client.get());
    self->clients_.push_back(std::move(client));
    return G_SOURCE_CONTINUE;
  }

  static gboolean on_accept_retry(gpointer data) {
    auto* self = static_cast<SingleInstance*>(data);
    self->accept_retry_ = 0;  // this source ends with the return below
    self->listen_watch_ = g_unix_fd_add(self->listen_fd_, G_IO_IN, on_connection, self);
    return G_SOURCE_REMOVE;
  }

  static gboolean on_client_timeout(gpointer data) {
    auto* client = static_cast<Client*>(data);
    client->timeout = 0;  // this source ends with the return below
    client->owner->drop(client);
    return G_SOURCE_REMOVE;
  }

  static gboolean on_client_data(gint fd, GIOCondition, gpointer data) {
    auto* client = static_cast<Client*>(data);
    char buffer[4096];
    for (;;) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return G_SOURCE_CONTINUE;  // wait for more
      if (n <= 0) break;                                       // closed early or failed
      auto state = client->reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      if (state == FrameReader::State::kComplete) {
        client->owner->answer(*client);
        break;
      }
      if (state == FrameReader::State::kTooLarge) break;
    }
    client->read_watch = 0;  // this source ends with the return below
    client->owner->drop(client);
    return G_SOURCE_REMOVE;
  }

  // A complete request: the hand-over reaches the callback, any other tag is ignored; both
  // are answered.
  void answer(const Client& client) {
    try {
      if (auto hand_over = read_request(client.reader.tag(), client.reader.payload())) {
        callback_(*app_, hand_over->args, hand_over->cwd);
      }
    } catch (...) {
      // Nothing may escape into the main loop; the window requests it makes are best-effort.
    }
    const std::string reply = encode_answer();
    // Four bytes into a fresh connection's empty buffer; a client that is gone loses them.
    (void)send(client.fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }

  SecondInstanceCallback callback_;
  App* app_ = nullptr;
  int session_lock_fd_ = -1;
  int profile_lock_fd_ = -1;
  int listen_fd_ = -1;
  guint listen_watch_ = 0;
  guint accept_retry_ = 0;
  std::string socket_path_;
  std::list<std::unique_ptr<Client>> clients_;
};

}  // namespace

std::unique_ptr<Facility> single_instance_facility(SecondInstanceCallback callback) {
  return std::make_unique<SingleInstance>(std::move(callback));
}

}  // namespace quorvane::framework
