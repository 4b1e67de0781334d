/*
 * These tests cover RegistryDocument, which handles text in REGEDIT4 form. parse builds keys of
 * typed values, find_value looks them up by key and name without regard to letter case, set_value
 * checks and stores a value, and serialise writes text back. Lines that parse cannot read are kept
 * and written back as they were. A dword's bytes are stored low byte first.
 */
#include <gtest/gtest.h>

#include "platform/registry_store.h"

namespace mossvale {
namespace {

constexpr const char* kKey = "HKEY_CURRENT_USER\\Software\\Test";

// Narrows each int to one byte so that tables can write values such as 255 or 0xde directly.
std::vector<std::uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<std::uint8_t> v;
  for (int b : list) v.push_back(static_cast<std::uint8_t>(b));
  return v;
}

TEST(RegistryDocument, ParsesEveryValueForm) {
  const RegistryDocument doc = RegistryDocument::parse(
      "REGEDIT4\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Test]\r\n"
      "\"Count\"=dword:0000002a\r\n"
      "\"Short\"=dword:7\r\n"
      "\"Text\"=\"say \\\"hi\\\" C:\\\\\"\r\n"
      "\"Blob\"=hex:01,02,\\\r\n"
      "  03,ff\r\n"
      "\"Multi\"=hex(7):41,00,00\r\n"
      "\"Empty\"=hex:\r\n"
      "\"Quo\\\"te\"=dword:00000001\r\n"
      "@=\"default\"\r\n");
  const struct {
    const char* name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
  } cases[] = {
      {"Count", kRegDword, bytes({42, 0, 0, 0})},
      {"Short", kRegDword, bytes({7, 0, 0, 0})},
      {"Text", kRegString, bytes({'s', 'a', 'y', ' ', '"', 'h', 'i', '"', ' ', 'C', ':', '\\', 0})},
      {"Blob", kRegBinary, bytes({1, 2, 3, 255})},
      {"Multi", kRegMultiString, bytes({0x41, 0, 0})},
      {"Empty", kRegBinary, {}},
      {"Quo\"te", kRegDword, bytes({1, 0, 0, 0})},
      {"", kRegString, bytes({'d', 'e', 'f', 'a', 'u', 'l', 't', 0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RegistryValue* v = doc.find_value(kKey, c.name);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, c.type);
    EXPECT_EQ(v->data, c.data);
  }
}

// Both headers name the same key despite their letter case. The later "a" replaces "A", so the
// data begins with 2.
TEST(RegistryDocument, NamesIgnoreLetterCaseAndLaterValuesWin) {
  const RegistryDocument doc = RegistryDocument::parse(
      "[hkey_current_user\\software\\TEST]\n"
      "\"A\"=dword:00000001\n"
      "[HKEY_CURRENT_USER\\Software\\Test]\n"
      "\"a\"=dword:00000002\n");
  const RegistryValue* v = doc.find_value(kKey, "A");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->data[0], 2);
}

// A non-hex dword, a nine-digit dword, an unterminated string and hex with single-digit bytes are
// not turned into values. Every line, including junk, the comment and the empty header, is still
// written back verbatim next to the new value. The output must start with the REGEDIT4 header,
// which rfind at position 0 tests.
TEST(RegistryDocument, MalformedLinesAreNotValuesButSurviveAWrite) {
  const std::string text =
      "REGEDIT4\n"
      "junk before any key\n"
      "[HKEY_CURRENT_USER\\Software\\Test]\n"
      "; a comment\n"
      "\"Bad\"=dword:xyz\n"
      "\"TooLong\"=dword:123456789\n"
      "\"Open\"=\"no end\n"
      "\"Hex\"=hex:1,2\n"
      "\"Good\"=dword:00000005\n"
      "random \x01\x02 bytes\n"
      "[]\n";
  RegistryDocument doc = RegistryDocument::parse(text);
  for (const char* name : {"Bad", "TooLong", "Open", "Hex"}) {
    EXPECT_EQ(doc.find_value(kKey, name), nullptr) << name;
  }
  ASSERT_NE(doc.find_value(kKey, "Good"), nullptr);

  RegistryValue v{"New", kRegDword, bytes({9, 0, 0, 0})};
  ASSERT_TRUE(doc.set_value(kKey, v));
  const std::string out = doc.serialise();
  for (const char* kept : {"junk before any key\n", "; a comment\n", "\"Bad\"=dword:xyz\n",
                           "\"Open\"=\"no end\n", "random \x01\x02 bytes\n", "[]\n",
                           "\"Good\"=dword:00000005\n", "\"New\"=dword:00000009\n"}) {
    EXPECT_NE(out.find(kept), std::string::npos) << kept;
  }
  EXPECT_EQ(out.rfind("REGEDIT4\n", 0), 0u);
}

// Carriage returns inside a line are kept as text. One round trip may change the output, but after
// that the text stays fixed, and K is still the only key.
TEST(RegistryDocument, RewritingIsStableForLinesEndingInCarriageReturns) {
  const std::string once = RegistryDocument::parse("\r\r%\r\r\n[K]\r\n\"a\"=hex:01,\\\r\n").serialise();
  EXPECT_NE(once.find("\r\r%\r\r\n"), std::string::npos);
  const std::string twice = RegistryDocument::parse(once).serialise();
  EXPECT_EQ(RegistryDocument::parse(twice).serialise(), twice);
  EXPECT_EQ(RegistryDocument::parse(twice).key_names(), std::vector<std::string>{"K"});
}

// A four-byte dword is written as dword text, high byte first, so 01 02 03 04 becomes 04030201. A
// two-byte dword is written as hex(4):02,00 so its length survives. Strings with quotes,
// backslashes or a newline read back unchanged, and a second serialise matches the first.
TEST(RegistryDocument, SerialiseKeepsTypesAndLengthsAndReadsBackTheSame) {
  RegistryDocument doc;
  const RegistryValue values[] = {
      {"Dword", kRegDword, bytes({1, 2, 3, 4})},
      {"ShortDword", kRegDword, bytes({2, 0})},  // a DWORD of the wrong length stays so
      {"Text", kRegString, bytes({'a', '"', '\\', 0})},
      {"TextWithBreak", kRegString, bytes({'a', '\n', 'b', 0})},
      {"Qword", kRegQword, bytes({1, 0, 0, 0, 0, 0, 0, 0})},
      {"Bin", kRegBinary, bytes({0xde, 0xad})},
      {"", kRegDword, bytes({5, 0, 0, 0})},
  };
  for (const auto& v : values) ASSERT_TRUE(doc.set_value(kKey, v));
  const std::string text = doc.serialise();
  const RegistryDocument back = RegistryDocument::parse(text);
  for (const auto& v : values) {
    SCOPED_TRACE(v.name);
    const RegistryValue* r = back.find_value(kKey, v.name);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, v.type);
    EXPECT_EQ(r->data, v.data);
  }
  EXPECT_EQ(back.serialise(), text);
  EXPECT_NE(text.find("\"Dword\"=dword:04030201\n"), std::string::npos);
  EXPECT_NE(text.find("\"ShortDword\"=hex(4):02,00\n"), std::string::npos);
}

// A name with a newline, a key containing ']' and an empty key are refused. No key is created by a
// refused call.
TEST(RegistryDocument, RefusesNamesTheTextFormCannotHold) {
  RegistryDocument doc;
  EXPECT_FALSE(doc.set_value(kKey, {"two\nlines", kRegDword, bytes({0, 0, 0, 0})}));
  EXPECT_FALSE(doc.set_value("HKEY_CURRENT_USER\\a]b", {"x", kRegDword, bytes({0, 0, 0, 0})}));
  EXPECT_FALSE(doc.set_value("", {"x", kRegDword, bytes({0, 0, 0, 0})}));
  EXPECT_TRUE(doc.key_names().empty());
}

}  // namespace
}  // namespace mossvale
