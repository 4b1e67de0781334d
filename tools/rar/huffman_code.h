#pragma once
// Length-limited Huffman code lengths and the canonical codes the RAR 2.0
// decoder builds from them (ordered by length, then by symbol).
#include <cstdint>
#include <vector>

namespace mossvale::rar20 {

// Code lengths for the given symbol frequencies, none longer than `limit`.
// Unused symbols get 0; a lone used symbol gets length 1.
std::vector<std::uint8_t> huffman_lengths(const std::vector<std::uint32_t>& freq, std::uint32_t limit);

// Canonical codes for lengths (0 = no code).
std::vector<std::uint16_t> canonical_codes(const std::vector<std::uint8_t>& lengths);

}  // namespace mossvale::rar20
