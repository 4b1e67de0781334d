#pragma once
// The RAR 2.0 block cipher: 16-byte blocks, a key of four words that evolves
// with every block, and a byte substitution table mixed from the password.
#include <array>
#include <cstdint>
#include <string_view>

namespace mossvale::rar20 {

inline constexpr std::uint32_t kCipherBlock = 16;

class Cipher {
 public:
  Cipher() = default;
  Cipher(const Cipher&) = delete;
  Cipher& operator=(const Cipher&) = delete;
  ~Cipher() { wipe(); }

  // Key set-up; restarts the key from the password (every encrypted entry does).
  void set_key(std::string_view password);

  void encrypt_block(std::uint8_t* block);
  void decrypt_block(std::uint8_t* block);

  // Zeroes the key and the substitution table.
  void wipe();

 private:
  std::uint32_t substitute(std::uint32_t t) const;
  void transform(std::uint8_t* block, bool reverse) const;
  void update_key(const std::uint8_t* bytes);

  std::array<std::uint32_t, 4> key_{};
  std::array<std::uint8_t, 256> subst_{};
};

}  // namespace mossvale::rar20
