/*
 * Runs one update check against the feed and, when a newer version appears, fetches, verifies and
 * stages its installer in the shared Waiting slot. Control goes from parsing the running version,
 * through an HTTP GET of the feed, feed parsing and the version comparison, to target selection,
 * the installer download and signature verification. The Waiting slot is shared with
 * update_install and is touched only under its lock, which is never held during network traffic.
 * Every early return that is not a failure reports whatever is already staged.
 */
#include "src/update/check.h"

#include "src/update/feed.h"
#include "src/update/http.h"
#include "src/update/minisign.h"
#include "src/update/semver.h"

namespace quorvane::update {

namespace {

using Answer = framework::Result<std::optional<std::string>>;

// Reads the staged version under the slot's lock and returns it by value, so no caller keeps a
// reference into the slot after the lock is released.
std::optional<std::string> staged_version(Waiting& waiting) {
  std::lock_guard lock(waiting.lock);
  if (!waiting.staged_update) return std::nullopt;
  return waiting.staged_update->version;
}

}  // namespace

Answer check_for_update(const UpdaterSettings& settings, std::string_view running_version,
                        Waiting& waiting) {
  // The running version must parse before any request is made, since is_newer compares the feed's
  // version against it.
  auto running = parse_semver(running_version);
  if (!running) return Answer::failure("the running version is not a semantic version");

  auto feed_reply = http_get({.url = settings.endpoint,
                              .accept = "application/json",
                              .timeout = kFeedTimeout,
                              .max_bytes = kMaxFeedBytes,
                              .too_large = "The update feed is larger than 1 MiB",
                              .allow_loopback_http = settings.allow_loopback_http});
  if (!feed_reply.ok()) return Answer::failure(feed_reply.error());
  const auto& reply = feed_reply.value();
  // 204: the server says there is nothing newer.
  if (reply.status == 204) return staged_version(waiting);
  // Any other status outside 2xx fails, including a 3xx that http_get returned because it had no
  // location; status_text makes a code readable, as in "404 Not Found".
  if (reply.status < 200 || reply.status > 299) {
    return Answer::failure("Could not fetch a valid release JSON from the remote (status: " +
                           status_text(reply.status) + ")");
  }
  auto feed = parse_feed({reinterpret_cast<const char*>(reply.body.data()), reply.body.size()});
  if (!feed.ok()) return Answer::failure(feed.error());
  // An equal or older feed version keeps whatever is staged: running 1.2.0 against a feed
  // announcing 1.2.0 or 1.1.9 downloads nothing.
  if (!is_newer(feed.value().version, *running)) return staged_version(waiting);

  const std::string announced = feed.value().version.text();
  // The target is chosen before the staged version is compared, so a feed lacking this build's
  // target fails even when its version is already staged.
  auto entry = choose_entry(feed.value(), build_targets());
  if (!entry.ok()) return Answer::failure(entry.error());
  if (staged_version(waiting) == announced) {
    return std::optional<std::string>(announced);  // downloaded once per run
  }

  auto download = http_get({.url = entry.value().url,
                            .accept = "application/octet-stream",
                            .timeout = kDownloadTimeout,
                            .max_bytes = kMaxInstallerBytes,
                            .too_large = "The installer is larger than 256 MiB",
                            .allow_loopback_http = settings.allow_loopback_http});
  if (!download.ok()) return Answer::failure(download.error());
  if (download.value().status < 200 || download.value().status > 299) {
    return Answer::failure("Download request failed with status: " +
                           status_text(download.value().status));
  }
  // The announced version is passed in so that a signature whose trusted comment names another
  // version is refused; a refusal leaves the slot unchanged.
  if (auto refused =
          verify_installer(download.value().body, entry.value().signature, settings.pubkey,
                           announced, settings.require_signed_version)) {
    return Answer::failure(*refused);
  }
  {
    // The metadata and the installer bytes are replaced together under one lock, so update_install
    // never sees one version paired with another version's bytes.
    std::lock_guard lock(waiting.lock);
    waiting.staged_update =
        StagedUpdate{announced, entry.value().url, entry.value().signature, settings.install_mode};
    waiting.installer_bytes = std::move(download.value().body);
  }
  // The slot is read again rather than returning announced; the two differ only if another thread
  // changed the slot after the lock above was released.
  return staged_version(waiting);
}

}  // namespace quorvane::update
