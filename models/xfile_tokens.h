#pragma once
// Tokens of the .X text and binary forms. Both lexers produce the same token
// kinds so that one parser reads either form. Keywords of the binary form
// ("template", "array", "DWORD", ...) arrive as Name tokens carrying the
// keyword's text form. Text of Name, String and Guid tokens points into the
// buffer that was lexed, which must outlive the tokens.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mossvale::xfile {

enum class TokenKind : std::uint8_t {
  Name,
  String,
  Integer,
  Float,
  Guid,
  OBrace,
  CBrace,
  OParen,
  CParen,
  OBracket,
  CBracket,
  OAngle,
  CAngle,
  Dot,
  Comma,
  Semicolon,
};

struct Token {
  TokenKind kind = TokenKind::Name;
  std::int64_t integer = 0;
  double real = 0.0;
  std::string_view text;
};

// The 16-byte file header: "xof ", version, format, float size.
enum class XFormat { Text, Binary, TextZip, BinaryZip };
struct XHeader {
  XFormat format = XFormat::Text;
  int float_bits = 32;
};
bool read_header(std::span<const std::uint8_t> bytes, XHeader& header, std::string& error);

// Lexers over the data that follows the 16-byte header.
bool lex_text(std::span<const std::uint8_t> body, std::vector<Token>& tokens, std::string& error);
bool lex_binary(std::span<const std::uint8_t> body, int float_bits, std::vector<Token>& tokens,
                std::string& error);

// Inflates the MSZIP-compressed body of a "tzip"/"bzip" file (the bytes after
// the 16-byte header). Returns false with a reason on damaged or oversized data.
bool inflate_mszip(std::span<const std::uint8_t> body, std::vector<std::uint8_t>& out,
                   std::size_t limit, std::string& error);

// Compresses `plain` into the MSZIP body layout inflate_mszip reads (used by our
// tools and tests to make compressed files).
std::vector<std::uint8_t> deflate_mszip(std::span<const std::uint8_t> plain);

// The standard templates in text form.
std::string_view standard_templates();

}  // namespace mossvale::xfile
