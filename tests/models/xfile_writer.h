#pragma once
// Test helper: turns a text .X file into its binary ("bin ") and compressed
// ("tzip"/"bzip") equivalents, so that every hand-written text fixture can be
// checked in all forms without hand-typed binary data.
#include <cstdint>
#include <string_view>
#include <vector>

namespace mossvale::testing {

// The binary form of a text .X file: numbers of data objects as integer and
// float lists (floats of float_bits 32 or 64), strings with their terminator,
// template declarations token by token.
std::vector<std::uint8_t> text_to_binary(std::string_view text_file, int float_bits = 32);

// The same file with "0064" in the header (text floats are size-free).
std::vector<std::uint8_t> text_with_64bit_header(std::string_view text_file);

// The MSZIP-compressed form of a text or binary file ("txt " -> "tzip",
// "bin " -> "bzip").
std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& file);

std::vector<std::uint8_t> bytes_of(std::string_view text);

}  // namespace mossvale::testing
