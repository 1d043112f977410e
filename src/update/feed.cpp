/*
 * Parses and interprets the update feed: parse_feed turns the JSON text into a Feed, build_targets
 * lists the keys this build looks for, and choose_entry picks the installer entry using them. A
 * feed either maps target keys to entries under `platforms` or carries a single `url` and
 * `signature` at its top level, and Feed records which form was read. Every error from parse_feed
 * is wrapped by unreadable, so its texts begin the same way.
 */
#include "src/update/feed.h"

#include <nlohmann/json.hpp>
#include <regex>

namespace quorvane::update {

namespace {

using json = nlohmann::json;

// How this build was installed, for the feed's "{os}-{arch}-{kind}" key: the self-contained
// executable installer ("run"), the only kind the updater hands over to.
constexpr std::string_view kInstallerKind = "run";

#if defined(__x86_64__)
// The os-arch part of every target key is fixed at compile time; an unlisted processor stops the
// build.
constexpr std::string_view kOsArch = "linux-x86_64";
#elif defined(__aarch64__)
constexpr std::string_view kOsArch = "linux-aarch64";
#elif defined(__i386__)
constexpr std::string_view kOsArch = "linux-i686";
#elif defined(__arm__)
constexpr std::string_view kOsArch = "linux-armv7";
#else
#error "unknown processor architecture for the update feed's targets"
#endif

std::string unreadable(std::string_view why) {
  return "Could not read the update feed: " + std::string(why);
}

// RFC 3339 §5.6 date-time, checked by form (the feed's date is informative only).
bool is_rfc3339(const std::string& text) {
  // The length is capped before the regex runs, which bounds the matching work; a longer text is
  // refused as not a date.
  if (text.size() > 64) return false;
  // Static, so the pattern is compiled once; fractional seconds are optional and the offset is Z,
  // z or a signed hh:mm.
  static const std::regex form(
      R"(\d{4}-\d{2}-\d{2}[Tt ]\d{2}:\d{2}:\d{2}(\.\d+)?([Zz]|[+-]\d{2}:\d{2}))");
  return std::regex_match(text, form);
}

// `where` names the entry in errors, as in "the entry for linux-x86_64 has no text `url`"; members
// other than url and signature are ignored.
Result<FeedEntry> read_entry(const json& value, std::string_view where) {
  using R = Result<FeedEntry>;
  if (!value.is_object()) return R::failure(unreadable(std::string(where) + " is not an object"));
  auto url = value.find("url");
  auto signature = value.find("signature");
  if (url == value.end() || !url->is_string()) {
    return R::failure(unreadable(std::string(where) + " has no text `url`"));
  }
  if (signature == value.end() || !signature->is_string()) {
    return R::failure(unreadable(std::string(where) + " has no text `signature`"));
  }
  return FeedEntry{url->get<std::string>(), signature->get<std::string>()};
}

// Rust's debug form of a list of texts, as in ["a", "b"].
std::string quoted_list(const std::vector<std::string>& items) {
  std::string text = "[";
  for (const auto& item : items) {
    // A length above one means an item has already been written, so the separator goes before
    // every item but the first; json's dump quotes and escapes each text, and an empty list gives
    // [].
    if (text.size() > 1) text += ", ";
    text += json(item).dump();
  }
  return text + "]";
}

}  // namespace

std::vector<std::string> update_targets(std::string_view os_arch, std::string_view kind) {
  std::vector<std::string> targets;
  // With kind "run" and os_arch "linux-x86_64" this yields "linux-x86_64-run" then "linux-x86_64";
  // an empty kind yields the bare os_arch only.
  if (!kind.empty()) targets.push_back(std::string(os_arch) + "-" + std::string(kind));
  targets.emplace_back(os_arch);
  return targets;
}

std::vector<std::string> build_targets() { return update_targets(kOsArch, kInstallerKind); }

Result<Feed> parse_feed(std::string_view text) {
  using R = Result<Feed>;
  // With exceptions turned off, invalid JSON gives a discarded value instead of throwing.
  json document = json::parse(text, nullptr, false);
  if (document.is_discarded()) return R::failure(unreadable("it is not JSON"));
  if (!document.is_object()) return R::failure(unreadable("it is not a JSON object"));

  Feed feed;
  auto version = document.find("version");
  if (version == document.end() || !version->is_string()) {
    return R::failure(unreadable("it has no text `version`"));
  }
  auto parsed = parse_semver(drop_leading_v(version->get_ref<const std::string&>()));
  if (!parsed) return R::failure(unreadable("`version` is not a semantic version"));
  feed.version = std::move(*parsed);

  auto notes = document.find("notes");
  // `notes` and `pub_date` are validated but not stored; an absent member and null are both
  // accepted.
  if (notes != document.end() && !notes->is_null() && !notes->is_string()) {
    return R::failure(unreadable("`notes` is not a text"));
  }
  auto date = document.find("pub_date");
  if (date != document.end() && !date->is_null() &&
      !(date->is_string() && is_rfc3339(date->get<std::string>()))) {
    return R::failure(unreadable("`pub_date` is not an RFC 3339 date-time"));
  }

  auto platforms = document.find("platforms");
  // A null `platforms` counts as absent, and the top-level `url` and `signature` are then
  // required.
  if (platforms != document.end() && !platforms->is_null()) {
    if (!platforms->is_object()) return R::failure(unreadable("`platforms` is not an object"));
    feed.has_platforms = true;
    // One malformed entry fails the whole feed, even one for a target this build never looks up.
    for (const auto& [target, value] : platforms->items()) {
      auto entry = read_entry(value, "the entry for " + target);
      if (!entry.ok()) return R::failure(entry.error());
      feed.platforms.emplace(target, std::move(entry.value()));
    }
  } else {
    auto entry = read_entry(document, "the feed");
    if (!entry.ok()) return R::failure(entry.error());
    feed.plain = std::move(entry.value());
  }
  return feed;
}

Result<FeedEntry> choose_entry(const Feed& feed, const std::vector<std::string>& targets) {
  // A plain feed returns its single entry whatever the targets; otherwise targets are tried in
  // order, so the kind-specific key wins over the bare os-arch key.
  if (!feed.has_platforms && feed.plain) return *feed.plain;
  for (const auto& target : targets) {
    if (auto found = feed.platforms.find(target); found != feed.platforms.end()) {
      return found->second;
    }
  }
  return Result<FeedEntry>::failure("None of the fallback platforms `" + quoted_list(targets) +
                                    "` were found in the response `platforms` object");
}

bool is_newer(const SemVer& announced, const SemVer& running) {
  // Only a strictly higher precedence counts, so an equal version is not newer.
  return compare_precedence(announced, running) > 0;
}

}  // namespace quorvane::update
