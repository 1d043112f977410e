// What the page server decides without touching the web view: which asset a path names, the
// fresh nonces, and the policy served with the page.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::framework {

using AssetMap = std::map<std::string, std::span<const unsigned char>>;

// The asset a request path names: the path without a trailing "/" ("" becomes "index.html"),
// then with ".html", then with "/index.html", and finally "index.html" itself. None only when
// the map lacks even "/index.html".
std::optional<std::string> resolve_asset_path(std::string_view request_path,
                                              const AssetMap& assets);

// Replaces every occurrence of `placeholder` with a fresh decimal nonce from `next_random`,
// appending each nonce used to `nonces`.
std::string fill_nonces(std::string_view page, std::string_view placeholder,
                        const std::function<std::uint64_t()>& next_random,
                        std::vector<std::string>& nonces);

// The served policy: the configured one with 'self', the nonces and the hashes added to
// script-src and style-src when the page has any for that directive.
std::string compose_policy(std::string_view configured,
                           const std::vector<std::string>& script_hashes,
                           const std::vector<std::string>& script_nonces,
                           const std::vector<std::string>& style_nonces);

// A 64-bit number from the operating system's random source.
std::uint64_t os_random_u64();

}  // namespace quorvane::framework
