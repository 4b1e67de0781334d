// The RAR 2.0 block cipher: decryption undoes encryption block after block
// while the key evolves, and the key depends on the whole password.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/rar20_cipher.h"
#include "tests/assets/archive_fixtures.h"

namespace mossvale::test {
namespace {

using rar20::Cipher;

Bytes encrypt_all(const std::string& password, Bytes data) {
  Cipher c;
  c.set_key(password);
  for (std::size_t i = 0; i < data.size(); i += 16) c.encrypt_block(data.data() + i);
  return data;
}

TEST(Cipher, DecryptionUndoesEncryptionAcrossManyBlocks) {
  for (const std::string& password :
       std::vector<std::string>{"QF", "MV 3D QSF", "a", std::string(259, 'k'), std::string(300, 'z')}) {
    const Bytes plain = random_bytes(16 * 50, 9);
    const Bytes cipher_text = encrypt_all(password, plain);
    EXPECT_NE(cipher_text, plain);
    Cipher c;
    c.set_key(password);
    Bytes back = cipher_text;
    for (std::size_t i = 0; i < back.size(); i += 16) c.decrypt_block(back.data() + i);
    EXPECT_EQ(back, plain) << password.size();
  }
}

TEST(Cipher, KeyEvolvesAndDependsOnEveryCharacter) {
  const Bytes zeros(32, 0);
  const Bytes a = encrypt_all("QF", zeros);
  // The same block twice gives two different cipher blocks.
  EXPECT_NE(Bytes(a.begin(), a.begin() + 16), Bytes(a.begin() + 16, a.end()));
  // Setting the key again starts over.
  EXPECT_EQ(encrypt_all("QF", zeros), a);
  for (const char* other : {"QG", "qf", "QF ", "FQ", ""}) EXPECT_NE(encrypt_all(other, zeros), a) << other;
}

}  // namespace
}  // namespace mossvale::test
