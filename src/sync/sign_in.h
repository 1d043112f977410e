// Signing in with an identity provider in the person's default browser: the cloud project's
// hosted page `auth.html` is opened with the port of a one-shot listener on 127.0.0.1 and a
// fresh `state`; the page hands the identity service's refresh token back to that listener.
//
// The browser is not handed the page's address itself: a program's command line is readable
// by every local user (/proc/<pid>/cmdline), and the address carries the port and the `state`,
// which would let another user post their own token into this sign-in. The browser opens a
// private file instead (mode 0600, in the user's runtime folder) that redirects to the
// address; the file is removed when the listener ends.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "src/framework/call.h"
#include "src/sync/sign_in_listener.h"

namespace quorvane::sync {

// Byte for byte "google", "github" or "apple".
bool is_accepted_provider(std::string_view provider);

// 16 bytes of the system's random source in unpadded URL-safe base64: 22 characters.
framework::Result<std::string> new_sign_in_state();

// "{origin}/auth.html?port={port}&state={state}&provider={provider}&post=1", where the
// origin is "https://{project id}.{hosting domain}".
std::string sign_in_url(std::string_view origin, std::uint16_t port, std::string_view state,
                        std::string_view provider);

// A listening TCP socket on 127.0.0.1 at a port the system picks (close-on-exec), and that
// port; or the system's description of the failure.
struct BoundListener {
  UniqueFd socket;
  std::uint16_t port = 0;
};
framework::Result<BoundListener> bind_sign_in_listener();

// A private file that sends the browser on to an address; removed when it goes.
class RedirectFile {
 public:
  // Created in `folder` with mode 0600 (never over an existing file); an error text otherwise.
  static framework::Result<RedirectFile> create(const std::string& folder, std::string_view target);
  RedirectFile(RedirectFile&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
  }
  RedirectFile& operator=(RedirectFile&&) = delete;
  RedirectFile(const RedirectFile&) = delete;
  RedirectFile& operator=(const RedirectFile&) = delete;
  ~RedirectFile();

  const std::string& path() const { return path_; }
  std::string uri() const;  // file:// with the path percent-encoded

 private:
  explicit RedirectFile(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// Where the redirect file goes: $XDG_RUNTIME_DIR (the user's own folder), else the temporary
// folder (the file stays private by its mode).
std::string redirect_folder();

// The listener's waits: the product's, or in test builds (QUORVANE_AUTOMATION) a shorter wait
// for the hand-back from QUORVANE_TEST_SIGN_IN_WAIT_MS (milliseconds, 1 to 600000).
ListenerTimings sign_in_timings();

struct SignInSetup {
  std::string sign_in_origin;   // the hosted page's origin, without a trailing "/"
  std::string redirect_folder;  // see redirect_folder()
  // Opens an address with the desktop's default handler: nothing, or the opener's error text.
  std::function<std::optional<std::string>(const std::string& uri)> open;
  ListenerTimings timings;
};

// The whole sign-in, blocking until the hand-back or the end of the wait: the posted refresh
// token, or the error text the command fails with.
framework::Result<std::string> sign_in_with_browser(std::string_view provider,
                                                    const SignInSetup& setup);

}  // namespace quorvane::sync
