// Semantic versions (semver.org 2.0.0): strict parsing and precedence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::update {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers
  std::vector<std::string> build;  // build metadata identifiers (no part in precedence)

  // The canonical text, e.g. "2.4.0-beta.1+7".
  std::string text() const;
};

// MAJOR.MINOR.PATCH[-PRE][+BUILD] exactly: no leading zeros in numbers, no empty identifiers,
// numbers within 64 bits, nothing before or after.
std::optional<SemVer> parse_semver(std::string_view text);

// Precedence (semver.org §11): negative, zero or positive. Build metadata is ignored, and a
// pre-release ranks below its release.
int compare_precedence(const SemVer& a, const SemVer& b);

// `text` without its leading "v" characters ("v2.4.0" → "2.4.0").
std::string_view drop_leading_v(std::string_view text);

}  // namespace quorvane::update
