// The update feed: a static JSON document announcing the latest version and, per target, the
// installer's address and signature.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/framework/call.h"
#include "src/update/semver.h"

namespace quorvane::update {

using framework::Result;

struct FeedEntry {
  std::string url;
  std::string signature;  // base64 of the minisign signature file
};

struct Feed {
  SemVer version;
  // Keyed by target; empty when the feed gives the plain `url` and `signature`.
  std::map<std::string, FeedEntry, std::less<>> platforms;
  bool has_platforms = false;
  std::optional<FeedEntry> plain;
};

// The targets this build looks up, in order: "{os}-{arch}-{kind}" then "{os}-{arch}"; only the
// latter without a kind.
std::vector<std::string> update_targets(std::string_view os_arch, std::string_view kind);
std::vector<std::string> build_targets();

// Reads a feed document strictly: an object with a semantic `version` (leading "v"s dropped),
// optional text `notes`, an RFC 3339 `pub_date`, and either `platforms` or `url` and
// `signature`. An error text names what is wrong.
Result<Feed> parse_feed(std::string_view text);

// The entry for the first target present; a feed with `platforms` but none of them fails with
// a text naming the targets tried.
Result<FeedEntry> choose_entry(const Feed& feed, const std::vector<std::string>& targets);

// True when `announced` is newer than `running` in semantic-version precedence.
bool is_newer(const SemVer& announced, const SemVer& running);

}  // namespace quorvane::update
