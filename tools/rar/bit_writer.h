#pragma once
// Writes bit fields most significant bit first, the order the RAR 2.0 decoder
// reads them in.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mossvale::rar20 {

class BitWriter {
 public:
  // Appends the low n bits of value (n at most 24).
  void put(std::uint32_t value, std::uint32_t n) {
    if (n == 0) return;
    acc_ = (acc_ << n) | (value & ((1u << n) - 1));
    pending_ += n;
    bits_ += n;
    while (pending_ >= 8) {
      pending_ -= 8;
      bytes_.push_back(std::uint8_t(acc_ >> pending_));
    }
    acc_ &= (1ull << pending_) - 1;
  }
  std::size_t bit_count() const { return bits_; }
  // Pads the last byte with zero bits and hands the bytes over.
  std::vector<std::uint8_t> finish() {
    if (pending_ > 0) put(0, 8 - pending_);
    return std::move(bytes_);
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t acc_ = 0;
  std::uint32_t pending_ = 0;
  std::size_t bits_ = 0;
};

}  // namespace mossvale::rar20
