// The page and icon that scripts/build-panel embeds into the program.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace quorvane::embedded {
extern const std::span<const unsigned char> kPageBrotli;  // "/index.html", brotli-compressed
extern const std::vector<std::string> kPageScriptHashes;  // 'sha256-…', in page order
extern const std::string kConfiguredPolicy;
extern const std::string kStyleNoncePlaceholder;
extern const std::span<const unsigned char> kWindowIconRgba;  // rows from the top, RGBA
extern const int kWindowIconSize;
}  // namespace quorvane::embedded
