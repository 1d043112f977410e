// What the harnesses share: the fuzzer's bytes as text, split into fields, a UTF-8 check, and a
// failed promise reported as a crash (libFuzzer keeps the input that caused it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "src/framework/instance_message.h"

namespace quorvane::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input cut at every `separator`, at most `most` pieces (the last one keeps the rest).
inline std::vector<std::string> fields(std::string_view text, char separator, std::size_t most) {
  std::vector<std::string> out;
  while (out.size() + 1 < most) {
    auto at = text.find(separator);
    if (at == std::string_view::npos) break;
    out.emplace_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  out.emplace_back(text);
  return out;
}

// Whether `text` is valid UTF-8: the lossy reading leaves it as it is.
inline bool valid_utf8(std::string_view text) { return framework::lossy_utf8(text) == text; }

// A broken promise: printed, then aborted so the input is kept as a crash.
[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

inline void require(bool holds, const char* what) {
  if (!holds) broken(what);
}

}  // namespace quorvane::fuzz
