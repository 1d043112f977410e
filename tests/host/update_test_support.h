// Shared helpers of the updater's tests: the signature fixtures (tests/fixtures/updates, made
// by make-fixtures.sh there) and base64 as the feed carries files.
#pragma once

#include <sodium.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::update::testing {

inline std::filesystem::path fixture_path(std::string_view name) {
  return std::filesystem::path(__FILE__).parent_path() / "../fixtures/updates" / name;
}

inline std::string read_fixture(std::string_view name) {
  std::ifstream file(fixture_path(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

inline std::string to_base64(std::string_view bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

// A fixture file as the feed or the settings carry it: the base64 of the whole file.
inline std::string fixture_base64(std::string_view name) { return to_base64(read_fixture(name)); }

}  // namespace quorvane::update::testing
