/*
 * Implements the block cipher over 16-byte blocks. set_key resets the four key words and the
 * substitution table, shuffles the table with pairs of password bytes through CRC table values,
 * and then encrypts the password buffer so the key words take it in. Every block that is encrypted
 * or decrypted then XORs CRC table entries of its ciphertext into the key. Blocks must therefore
 * pass in stream order from the last set_key.
 */
#include "assets/rar20_cipher.h"

#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "assets/crc32.h"
#include "assets/rar20_tables.h"

namespace mossvale::rar20 {
namespace {

std::uint32_t load_le(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void store_le(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}

void secure_zero(void* p, std::size_t n) {
  volatile std::uint8_t* v = static_cast<volatile std::uint8_t*>(p);
  while (n--) *v++ = 0;
}

}  // namespace

void Cipher::wipe() {
  secure_zero(key_.data(), sizeof(key_));
  secure_zero(subst_.data(), sizeof(subst_));
}

std::uint32_t Cipher::substitute(std::uint32_t t) const {
  return std::uint32_t(subst_[t & 0xFF]) | std::uint32_t(subst_[(t >> 8) & 0xFF]) << 8 |
         std::uint32_t(subst_[(t >> 16) & 0xFF]) << 16 | std::uint32_t(subst_[t >> 24]) << 24;
}

void Cipher::update_key(const std::uint8_t* bytes) {
  const auto& crc = crc32_table();
  for (int g = 0; g < 4; ++g)
    for (int m = 0; m < 4; ++m) key_[m] ^= crc[bytes[4 * g + m]];
}

void Cipher::set_key(std::string_view password) {
  const auto& crc = crc32_table();
  key_ = {0xD3A3B879u, 0x3F6D12F7u, 0x7515A235u, 0xA4E7F123u};
  for (std::size_t i = 0; i < subst_.size(); ++i) subst_[i] = std::uint8_t(cipher_initial_substitution[i]);

  // The password in a zero-filled buffer long enough for the byte after its
  // last character and for whole 16-byte blocks over it.
  const std::size_t len = password.size();
  // Rounds len + 1 up to whole blocks: 5 characters give (5+1+16)/16*16 = 16 bytes and 16
  // characters give 32, so buf[i + 1] stays in range when i = len - 1.
  std::vector<std::uint8_t> buf((len + 1 + kCipherBlock) / kCipherBlock * kCipherBlock, 0);
  std::memcpy(buf.data(), password.data(), len);

  for (std::uint32_t j = 0; j < 256; ++j) {
    for (std::size_t i = 0; i < len; i += 2) {
      const std::uint32_t w = crc[(buf[i + 1] + j) & 0xFF] & 0xFF;
      std::uint32_t u = crc[(buf[i] - j) & 0xFF] & 0xFF;
      // u walks forward until it meets w, and the swap partner lies a growing step k further on
      // each time.
      for (std::uint32_t k = 1; u != w; ++k) {
        std::swap(subst_[u], subst_[(u + i + k) & 0xFF]);
        u = (u + 1) & 0xFF;
      }
    }
  }
  for (std::size_t i = 0; i < len; i += kCipherBlock) encrypt_block(buf.data() + i);
  secure_zero(buf.data(), buf.size());
}

// One pass of the 32 steps; decryption takes the step keys in reverse order.
void Cipher::transform(std::uint8_t* block, bool reverse) const {
  std::uint32_t a = load_le(block) ^ key_[0];
  std::uint32_t b = load_le(block + 4) ^ key_[1];
  std::uint32_t c = load_le(block + 8) ^ key_[2];
  std::uint32_t d = load_le(block + 12) ^ key_[3];
  for (std::uint32_t n = 0; n < 32; ++n) {
    const std::uint32_t k = key_[(reverse ? 31 - n : n) & 3];
    std::uint32_t t = (c + std::rotl(d, 11)) ^ k;
    const std::uint32_t ta = a ^ substitute(t);
    t = (d ^ std::rotl(c, 17)) + k;
    const std::uint32_t tb = b ^ substitute(t);
    a = c;
    b = d;
    c = ta;
    d = tb;
  }
  store_le(block, c ^ key_[0]);
  store_le(block + 4, d ^ key_[1]);
  store_le(block + 8, a ^ key_[2]);
  store_le(block + 12, b ^ key_[3]);
}

void Cipher::encrypt_block(std::uint8_t* block) {
  transform(block, false);
  update_key(block);
}

void Cipher::decrypt_block(std::uint8_t* block) {
  // The ciphertext is kept because transform overwrites the block, while the key has to be updated
  // from ciphertext, just as in encryption.
  std::uint8_t cipher_text[kCipherBlock];
  std::memcpy(cipher_text, block, kCipherBlock);
  transform(block, true);
  update_key(cipher_text);
}

}  // namespace mossvale::rar20
