/*
 * Turns version text into a SemVer, writes it back in canonical form and orders two versions.
 * parse_semver cuts off the build part at the first '+', then the pre-release part at the first
 * '-' of what is left, and then needs exactly three numeric core parts. All three stages go
 * through split, and both identifier lists go through parse_identifiers. compare_precedence orders
 * the three numbers first and then the pre-release identifiers through compare_identifier; build
 * identifiers play no part.
 */
#include "src/update/semver.h"

#include <algorithm>
#include <charconv>

namespace quorvane::update {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool all_digits(std::string_view text) { return std::all_of(text.begin(), text.end(), is_digit); }

// A numeric part: digits only, no leading zero unless it is "0", within 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.empty() || !all_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports out-of-range past 64 bits, so "18446744073709551616" is refused here rather
  // than wrapping.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Always yields at least one part: "" gives one empty part, and "a..b" gives "a", "", "b". Empty
// parts are left for the callers to refuse.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// Dot-separated identifiers; pre-release numbers may not have leading zeros (§9), build
// identifiers may (§10).
std::optional<std::vector<std::string>> parse_identifiers(std::string_view text, bool pre) {
  std::vector<std::string> identifiers;
  for (auto part : split(text, '.')) {
    if (part.empty() || !std::all_of(part.begin(), part.end(), is_identifier_char))
      return std::nullopt;
    // "07" is refused in a pre-release but kept in build metadata. "0" and "0a" pass.
    if (pre && all_digits(part) && part.size() > 1 && part[0] == '0') return std::nullopt;
    identifiers.emplace_back(part);
  }
  return identifiers;
}

int compare_identifier(const std::string& a, const std::string& b) {
  bool a_numeric = all_digits(a), b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    // No leading zeros, so the longer number is the larger one.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // With equal lengths and no leading zeros, comparing the text gives the numeric order: "19" <
    // "20".
    return a.compare(b);
  }
  if (a_numeric != b_numeric) return a_numeric ? -1 : 1;  // numbers rank below words
  // Plain byte order, so upper case ranks below lower case: "RC" < "rc".
  return a.compare(b);
}

std::string join(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) {
    if (!text.empty()) text += '.';
    text += part;
  }
  return text;
}

}  // namespace

std::string SemVer::text() const {
  // to_string writes no leading zeros, so the text parses back to the same numbers.
  auto text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) text += "-" + join(pre);
  if (!build.empty()) text += "+" + join(build);
  return text;
}

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer version;
  // The build part is cut first because it may hold '-' ("1.0.0+a-b"), which the pre-release
  // search below must not see.
  auto plus = text.find('+');
  if (plus != std::string_view::npos) {
    auto build = parse_identifiers(text.substr(plus + 1), false);
    if (!build) return std::nullopt;
    version.build = std::move(*build);
    text = text.substr(0, plus);
  }
  auto dash = text.find('-');
  if (dash != std::string_view::npos) {
    auto pre = parse_identifiers(text.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    version.pre = std::move(*pre);
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  auto major = parse_number(core[0]), minor = parse_number(core[1]), patch = parse_number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

int compare_precedence(const SemVer& a, const SemVer& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  if (a.pre.empty() || b.pre.empty()) {
    if (a.pre.empty() == b.pre.empty()) return 0;
    return a.pre.empty() ? 1 : -1;  // a pre-release ranks below its release
  }
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    // compare may return any magnitude, so it is narrowed to -1 or 1.
    if (int order = compare_identifier(a.pre[i], b.pre[i])) return order < 0 ? -1 : 1;
  }
  if (a.pre.size() == b.pre.size()) return 0;
  // When every shared identifier is equal, fewer identifiers rank lower: "rc.1" < "rc.1.x".
  return a.pre.size() < b.pre.size() ? -1 : 1;
}

// Strips every leading 'v': "vv2.4.0" gives "2.4.0".
std::string_view drop_leading_v(std::string_view text) {
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  return text;
}

}  // namespace quorvane::update
