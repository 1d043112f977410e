/*
 * Text work behind the page server: mapping a request path to an embedded asset, replacing nonce
 * placeholders with random decimal numbers, and rebuilding the content policy with those nonces
 * and script hashes added. compose_policy parses the configured policy into ordered directives,
 * extends them through add_sources and joins them back with "; ". fill_nonces records each nonce
 * it writes, so the caller can pass that list on to compose_policy. os_random_u64 is one source it
 * can use for next_random.
 */
#include "src/framework/page_policy.h"

#include <sys/random.h>

#include <stdexcept>
#include <utility>

namespace quorvane::framework {

namespace {

using Directive = std::pair<std::string, std::vector<std::string>>;

// Trims spaces from both ends of each part and drops parts that end up empty. The loop runs while
// start <= size, so a part after the last separator is still taken. For example, "a; ;b;" split on
// ';' gives {"a", "b"}.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    auto part = text.substr(start, end - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (!part.empty()) parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

// split never yields an empty entry, so `words` always has a first word to use as the name.
// "script-src  'self' x" becomes {"script-src", {"'self'", "x"}}, because the doubled space makes
// an empty part that is dropped.
std::vector<Directive> parse_policy(std::string_view policy) {
  std::vector<Directive> directives;
  for (const auto& entry : split(policy, ';')) {
    auto words = split(entry, ' ');
    std::string name = words.front();
    words.erase(words.begin());
    directives.emplace_back(std::move(name), std::move(words));
  }
  return directives;
}

void add_sources(std::vector<Directive>& directives, std::string_view name,
                 const std::vector<std::string>& nonces, const std::vector<std::string>& hashes) {
  // With no nonces and no hashes the directive is left exactly as configured, and no 'self' is
  // added either.
  if (nonces.empty() && hashes.empty()) return;
  auto it = directives.begin();
  while (it != directives.end() && it->first != name) ++it;
  // A directive that is missing goes at the end, so the configured directives keep their order.
  if (it == directives.end()) {
    directives.emplace_back(std::string(name), std::vector<std::string>{});
    it = std::prev(directives.end());
  }
  auto& sources = it->second;
  // 'self' is added only when it is absent, so it never appears twice.
  if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) {
    sources.emplace_back("'self'");
  }
  // A nonce "42" becomes the source 'nonce-42'. Hashes are added as they are given.
  for (const auto& nonce : nonces) sources.push_back("'nonce-" + nonce + "'");
  for (const auto& hash : hashes) sources.push_back(hash);
}

}  // namespace

std::optional<std::string> resolve_asset_path(std::string_view request_path,
                                              const AssetMap& assets) {
  std::string path(request_path);
  // "/about/" becomes "/about", and "/" becomes "" and then "/index.html". For "/about" the
  // candidates tried are "/about", "/about.html", "/about/index.html" and "/index.html".
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) path = "index.html";
  if (path.front() != '/') path.insert(path.begin(), '/');
  for (const auto& candidate :
       {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
    if (assets.contains(candidate)) return candidate;
  }
  return std::nullopt;
}

std::string fill_nonces(std::string_view page, std::string_view placeholder,
                        const std::function<std::uint64_t()>& next_random,
                        std::vector<std::string>& nonces) {
  std::string out;
  out.reserve(page.size());
  std::size_t from = 0;
  for (;;) {
    // An empty placeholder would match at every position, so it matches nothing and the page is
    // copied unchanged.
    auto at = placeholder.empty() ? std::string_view::npos : page.find(placeholder, from);
    if (at == std::string_view::npos) break;
    out.append(page.substr(from, at - from));
    // Each occurrence gets its own new number, and it is recorded before it is written out.
    nonces.push_back(std::to_string(next_random()));
    out.append(nonces.back());
    // The search resumes after the placeholder, so text already inserted is never searched again.
    from = at + placeholder.size();
  }
  out.append(page.substr(from));
  return out;
}

std::string compose_policy(std::string_view configured,
                           const std::vector<std::string>& script_hashes,
                           const std::vector<std::string>& script_nonces,
                           const std::vector<std::string>& style_nonces) {
  auto directives = parse_policy(configured);
  add_sources(directives, "script-src", script_nonces, script_hashes);
  add_sources(directives, "style-src", style_nonces, {});
  std::string text;
  for (const auto& [name, sources] : directives) {
    if (!text.empty()) text += "; ";
    text += name;
    for (const auto& source : sources) text += " " + source;
  }
  return text;
}

std::uint64_t os_random_u64() {
  std::uint64_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked for, so the loop fills the 8 bytes in as many
  // rounds as it takes. Any negative return throws.
  while (got < sizeof value) {
    auto n = getrandom(bytes + got, sizeof value - got, 0);
    if (n < 0) throw std::runtime_error("the system's random source failed");
    got += static_cast<std::size_t>(n);
  }
  return value;
}

}  // namespace quorvane::framework
