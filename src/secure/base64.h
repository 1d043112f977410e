// Standard base64 (RFC 4648 section 4: "A"-"Z", "a"-"z", "0"-"9", "+", "/", "=" padding) as
// the bridge carries bytes: padded when writing, strict when reading.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "src/secure/secret_bytes.h"

namespace quorvane::secure {

std::string base64_encode(std::span<const std::uint8_t> bytes);

// The decoded bytes, or nothing when the text is not canonical standard base64: a character
// outside the alphabet (white space included), a length that is not a multiple of four,
// padding that is missing, misplaced or longer than needed, or non-zero bits left over in the
// last character (RFC 4648 section 3.5). The empty text decodes to no bytes.
std::optional<SecretBytes> base64_decode(std::string_view text);

}  // namespace quorvane::secure
