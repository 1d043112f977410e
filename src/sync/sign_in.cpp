/*
 * Supplies the parts of the browser sign-in, and sign_in_with_browser runs them in a fixed order.
 * It checks the provider, binds the loopback listener to learn its port, makes a fresh state,
 * builds the page address and writes it into a private redirect file. It then opens that file in
 * the browser and hands the socket and state to the listener to wait. The socket and the redirect
 * file are owned by RAII objects, so each failure return on the way closes or removes what was
 * made so far.
 */
#include "src/sync/sign_in.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "src/framework/posix_file.h"
#include "src/secure/base64.h"

namespace quorvane::sync {

namespace {

using framework::Result;

constexpr std::array<std::string_view, 3> kProviders = {"google", "github", "apple"};
constexpr std::size_t kStateBytes = 16;
constexpr int kBacklog = 128;

// The text as an HTML attribute value inside double quotes.
std::string html_attribute(std::string_view text) {
  std::string out;
  // Each character is escaped on its own, so an ampersand already in the text is never read as an
  // entity: a&b"c becomes a&amp;b&quot;c.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

bool is_accepted_provider(std::string_view provider) {
  for (auto name : kProviders) {
    if (provider == name) return true;
  }
  return false;
}

Result<std::string> new_sign_in_state() {
  std::array<std::uint8_t, kStateBytes> bytes{};
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked, so the loop keeps filling from the offset
  // reached. An interrupted call is retried, and any other failure or a zero-byte return ends with
  // an error.
  while (got < bytes.size()) {
    auto n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Result<std::string>::failure("the system's random source failed");
    got += static_cast<std::size_t>(n);
  }
  // Standard base64 turned URL-safe ("+" to "-", "/" to "_"), without its "=" padding.
  auto text = secure::base64_encode(bytes);
  while (!text.empty() && text.back() == '=') text.pop_back();
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return text;
}

std::string sign_in_url(std::string_view origin, std::uint16_t port, std::string_view state,
                        std::string_view provider) {
  std::string url(origin);
  // The state uses only URL-safe characters, and sign_in_with_browser passes only accepted
  // provider names, so these query pieces are appended without escaping.
  url += "/auth.html?port=" + std::to_string(port);
  url += "&state=";
  url += state;
  url += "&provider=";
  url += provider;
  url += "&post=1";
  return url;
}

Result<BoundListener> bind_sign_in_listener() {
  using R = Result<BoundListener>;
  BoundListener bound;
  bound.socket = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (bound.socket.get() < 0) return R::failure(framework::os_error_text(errno));
  // The loopback address only: the hosted page posts to 127.0.0.1, and nothing off this
  // machine may reach the port.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads back which one it chose.
  address.sin_port = 0;
  if (::bind(bound.socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 ||
      ::listen(bound.socket.get(), kBacklog) < 0) {
    return R::failure(framework::os_error_text(errno));
  }
  socklen_t length = sizeof address;
  if (::getsockname(bound.socket.get(), reinterpret_cast<sockaddr*>(&address), &length) < 0) {
    return R::failure(framework::os_error_text(errno));
  }
  bound.port = ntohs(address.sin_port);
  return bound;
}

Result<RedirectFile> RedirectFile::create(const std::string& folder, std::string_view target) {
  using R = Result<RedirectFile>;
  // mkostemps replaces the six X characters, and the suffix length 5 passed below keeps ".html" at
  // the end.
  std::string path = folder + "/quorvane-sign-in-XXXXXX.html";
  // mkostemps: a new file (O_EXCL), mode 0600 whatever the umask allows beyond it.
  UniqueFd fd(::mkostemps(path.data(), 5, O_CLOEXEC));
  if (fd.get() < 0) return R::failure(framework::os_error_text(errno));
  // The object exists from here on, so any failure return below unlinks the file through the
  // destructor.
  RedirectFile file(path);
  auto address = html_attribute(target);
  std::string page =
      "<!doctype html><meta charset=utf-8><meta name=referrer content=no-referrer>"
      "<meta http-equiv=refresh content=\"0;url=" +
      address + "\"><title>Quorvane</title><a href=\"" + address + "\">Continue to sign in</a>\n";
  if (::fchmod(fd.get(), 0600) < 0) return R::failure(framework::os_error_text(errno));
  // A page the browser reads at once: written, not flushed to the disk.
  if (int code = framework::write_all(fd.get(), page, /*flush=*/false)) {
    return R::failure(framework::os_error_text(code));
  }
  return file;
}

RedirectFile::~RedirectFile() {
  // A moved-from file has an empty path, so only the last owner removes the file.
  if (!path_.empty()) ::unlink(path_.c_str());
}

std::string RedirectFile::uri() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path_) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      // Every other byte becomes "%" and two uppercase hex digits, high nibble first; for example,
      // a space becomes %20.
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::string redirect_folder() {
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* value = std::getenv(name);
    // Only an absolute path is taken: an unset, empty or relative value is skipped, and "/tmp" is
    // used when neither variable qualifies.
    if (value && value[0] == '/') return value;
  }
  return "/tmp";
}

ListenerTimings sign_in_timings() {
  ListenerTimings timings;
#ifdef QUORVANE_AUTOMATION
  if (const char* text = std::getenv("QUORVANE_TEST_SIGN_IN_WAIT_MS")) {
    std::string_view digits(text);
    std::uint64_t ms = 0;
    // At most six digits keeps ms below one million, so the sum cannot overflow. "250" sets a 250
    // ms wait, while "0", "abc" or an empty value keep the default.
    bool ok = !digits.empty() && digits.size() <= 6;
    for (char c : digits) {
      ok = ok && c >= '0' && c <= '9';
      if (ok) ms = ms * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (ok && ms >= 1 && ms <= 600'000) timings.wait = std::chrono::milliseconds(ms);
  }
#endif
  return timings;
}

Result<std::string> sign_in_with_browser(std::string_view provider, const SignInSetup& setup) {
  using R = Result<std::string>;
  if (!is_accepted_provider(provider)) return R::failure("bad provider");
  auto bound = bind_sign_in_listener();
  if (!bound.ok()) return R::failure(bound.error());
  auto state = new_sign_in_state();
  if (!state.ok()) return R::failure(state.error());
  auto url = sign_in_url(setup.sign_in_origin, bound.value().port, state.value(), provider);
  auto redirect = RedirectFile::create(setup.redirect_folder, url);
  if (!redirect.ok()) return R::failure(redirect.error());
  // redirect is a local of this function, so its destructor runs only after the listener call
  // below returns. If the opener fails, the file is removed at once.
  if (auto error = setup.open(redirect.value().uri())) return R::failure(*error);
  // The browser is on its way; the redirect file goes when the listener ends.
  return loopback_sign_in_listener(
      SignInTicket{std::move(bound.value().socket), std::move(state.value())}, setup.timings);
}

}  // namespace quorvane::sync
