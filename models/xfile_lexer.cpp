/*
 * Checks the 16-byte header of a .X file and turns its body into one flat stream of tokens, so the
 * parser sees the same tokens whether the body was text or binary. read_header runs first: it
 * picks the format and the float width, and the caller then passes the bytes after the header to
 * lex_text or lex_binary. Binary number lists become one token per value, and binary keyword codes
 * become Name tokens spelled as in text, so template declarations read the same in both forms.
 */
#include <charconv>
#include <cstring>

#include "models/xfile_tokens.h"
#include "platform/little_endian.h"

namespace mossvale::xfile {
namespace {

bool is_name_start(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Hyphens and digits may follow the first character, so a name such as "arm-left2" lexes as a
// single Name.
bool is_name_char(char c) { return is_name_start(c) || is_digit(c) || c == '-'; }

}  // namespace

// Checks the fixed layout: bytes 0-3 the signature, 4-7 the version, 8-11 the format and 12-15 the
// float width. On a mismatch it sets error and returns false, and header may already hold the
// fields checked before it.
bool read_header(std::span<const std::uint8_t> bytes, XHeader& header, std::string& error) {
  if (bytes.size() < 16) {
    error = "file shorter than its header";
    return false;
  }
  const char* h = reinterpret_cast<const char*>(bytes.data());
  if (std::memcmp(h, "xof ", 4) != 0) {
    error = "not a DirectX file (no \"xof \" signature)";
    return false;
  }
  // Any version of the form "03" followed by two digits passes, e.g. "0302" and "0303".
  if (std::memcmp(h + 4, "03", 2) != 0 || !is_digit(h[6]) || !is_digit(h[7])) {
    error = "unsupported file version";
    return false;
  }
  if (std::memcmp(h + 8, "txt ", 4) == 0) {
    header.format = XFormat::Text;
  } else if (std::memcmp(h + 8, "bin ", 4) == 0) {
    header.format = XFormat::Binary;
  } else if (std::memcmp(h + 8, "tzip", 4) == 0) {
    header.format = XFormat::TextZip;
  } else if (std::memcmp(h + 8, "bzip", 4) == 0) {
    header.format = XFormat::BinaryZip;
  } else {
    error = "unknown file format";
    return false;
  }
  if (std::memcmp(h + 12, "0032", 4) == 0) {
    header.float_bits = 32;
  } else if (std::memcmp(h + 12, "0064", 4) == 0) {
    header.float_bits = 64;
  } else {
    error = "unsupported float size";
    return false;
  }
  return true;
}

// Scans the body left to right. Each branch consumes what it recognises and continues, and the
// first byte that no branch takes stops lexing with an error. NUL bytes count as whitespace.
bool lex_text(std::span<const std::uint8_t> body, std::vector<Token>& tokens, std::string& error) {
  const char* p = reinterpret_cast<const char*>(body.data());
  const char* end = p + body.size();
  auto punct = [&](TokenKind kind) {
    Token t;
    t.kind = kind;
    tokens.push_back(t);
  };
  while (p < end) {
    char c = *p;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '\0') {
      ++p;
      continue;
    }
    // Comments starting with '#' or '//' run to the newline, which the whitespace branch then
    // consumes; a comment on the last line just ends the body.
    if (c == '#' || (c == '/' && p + 1 < end && p[1] == '/')) {
      while (p < end && *p != '\n') ++p;
      continue;
    }
    switch (c) {
      case '{': punct(TokenKind::OBrace); ++p; continue;
      case '}': punct(TokenKind::CBrace); ++p; continue;
      case '(': punct(TokenKind::OParen); ++p; continue;
      case ')': punct(TokenKind::CParen); ++p; continue;
      case '[': punct(TokenKind::OBracket); ++p; continue;
      case ']': punct(TokenKind::CBracket); ++p; continue;
      case ',': punct(TokenKind::Comma); ++p; continue;
      case ';': punct(TokenKind::Semicolon); ++p; continue;
      default: break;
    }
    // A GUID is everything up to the next '>', with blanks and tabs trimmed at both ends. The '>'
    // must lie within 64 bytes of the '<', so a stray '<' cannot swallow the rest of the file.
    if (c == '<') {
      const char* close = static_cast<const char*>(std::memchr(p, '>', static_cast<std::size_t>(end - p)));
      if (!close || close - p > 64) {
        error = "unterminated GUID";
        return false;
      }
      Token t;
      t.kind = TokenKind::Guid;
      const char* b = p + 1;
      const char* e = close;
      while (b < e && (*b == ' ' || *b == '\t')) ++b;
      while (e > b && (e[-1] == ' ' || e[-1] == '\t')) --e;
      t.text = std::string_view(b, static_cast<std::size_t>(e - b));
      tokens.push_back(t);
      p = close + 1;
      continue;
    }
    // Strings have no escapes: the text is exactly the bytes up to the next double quote, and an
    // opening quote with no partner fails.
    if (c == '"') {
      const char* close =
          static_cast<const char*>(std::memchr(p + 1, '"', static_cast<std::size_t>(end - p - 1)));
      if (!close) {
        error = "unterminated string";
        return false;
      }
      Token t;
      t.kind = TokenKind::String;
      t.text = std::string_view(p + 1, static_cast<std::size_t>(close - p - 1));
      tokens.push_back(t);
      p = close + 1;
      continue;
    }
    // A number starts with a digit, or with a sign or dot followed by a digit, or with a sign and
    // then ".digit" as in "-.5". A lone '-', '+' or '.' falls through to the branches below.
    if (is_digit(c) || ((c == '-' || c == '+' || c == '.') && p + 1 < end &&
                        (is_digit(p[1]) || (p[1] == '.' && p + 2 < end && is_digit(p[2]))))) {
      const char* b = p;
      bool is_float = false;
      // Greedily takes digits, dots, exponent letters and signs. The whole run must then parse as
      // one number (r.ptr == p), so a run like "1.2.3" fails instead of being split.
      while (p < end && (is_digit(*p) || *p == '.' || *p == 'e' || *p == 'E' || *p == '-' ||
                         *p == '+')) {
        if (*p == '.' || *p == 'e' || *p == 'E') is_float = true;
        ++p;
      }
      // std::from_chars does not accept a leading '+', so it is stepped over here; a leading '-'
      // is left for from_chars.
      const char* nb = (*b == '+') ? b + 1 : b;
      Token t;
      // Any dot or exponent letter makes a Float, e.g. "1e3" parses to 1000.0; otherwise the token
      // is an Integer.
      if (is_float) {
        t.kind = TokenKind::Float;
        auto r = std::from_chars(nb, p, t.real);
        if (r.ec != std::errc() || r.ptr != p) {
          error = "malformed number";
          return false;
        }
      } else {
        t.kind = TokenKind::Integer;
        auto r = std::from_chars(nb, p, t.integer);
        // Integers must fit in the DWORD range (up to 0xFFFFFFFF) or the SDWORD range (down to
        // -0x80000000), so 4294967296 fails. The value is also copied into real, so a Float member
        // can take an integer token.
        if (r.ec != std::errc() || r.ptr != p || t.integer > 0xFFFFFFFFll ||
            t.integer < -0x80000000ll) {
          error = "malformed integer";
          return false;
        }
        t.real = static_cast<double>(t.integer);
      }
      tokens.push_back(t);
      continue;
    }
    // A dot that did not start a number becomes punctuation, as in template restrictions.
    if (c == '.') {
      punct(TokenKind::Dot);
      ++p;
      continue;
    }
    if (is_name_start(c)) {
      const char* b = p;
      while (p < end && (is_name_char(*p) || (*p == '.' && p + 1 < end && is_name_char(p[1])))) ++p;
      Token t;
      t.kind = TokenKind::Name;
      t.text = std::string_view(b, static_cast<std::size_t>(p - b));
      tokens.push_back(t);
      continue;
    }
    error = "unexpected character in text data";
    return false;
  }
  return true;
}

namespace {

// Reads little-endian words and dwords from the binary body. Each read checks the bytes left first
// and leaves the cursor unmoved when it fails.
struct BinaryCursor {
  const std::uint8_t* p;
  const std::uint8_t* end;
  std::size_t left() const { return static_cast<std::size_t>(end - p); }
  bool word(std::uint16_t& v) {
    if (left() < 2) return false;
    v = read_le16(p);
    p += 2;
    return true;
  }
  bool dword(std::uint32_t& v) {
    if (left() < 4) return false;
    v = read_le32(p);
    p += 4;
    return true;
  }
};

// Text forms of the binary keyword tokens 0x28..0x34 and 0x1f.
std::string_view keyword_text(std::uint16_t token) {
  switch (token) {
    case 0x1f: return "template";
    case 0x28: return "WORD";
    case 0x29: return "DWORD";
    case 0x2a: return "FLOAT";
    case 0x2b: return "DOUBLE";
    case 0x2c: return "CHAR";
    case 0x2d: return "UCHAR";
    case 0x2e: return "SWORD";
    case 0x2f: return "SDWORD";
    case 0x30: return "void";
    case 0x31: return "LPSTR";
    case 0x32: return "UNICODE";
    case 0x33: return "CSTRING";
    case 0x34: return "array";
    default: return {};
  }
}

}  // namespace

// Decodes the binary body: each token is a 16-bit code followed by a payload whose size that code
// sets. Every count is checked against the bytes left before it is used, so a truncated or
// oversized count fails with the truncation error.
bool lex_binary(std::span<const std::uint8_t> body, int float_bits, std::vector<Token>& tokens,
                std::string& error) {
  BinaryCursor in{body.data(), body.data() + body.size()};
  auto truncated = [&] {
    error = "binary data ends inside a token";
    return false;
  };
  while (in.left() > 0) {
    std::uint16_t code = 0;
    if (!in.word(code)) return truncated();
    Token t;
    switch (code) {
      case 1:    // name
      case 2: {  // string
        std::uint32_t n = 0;
        // Names and strings carry a 32-bit byte count, and n may not exceed what is left, so a
        // count of 0xFFFFFFFF in a short body fails here.
        if (!in.dword(n) || n > in.left()) return truncated();
        t.kind = code == 1 ? TokenKind::Name : TokenKind::String;
        t.text = std::string_view(reinterpret_cast<const char*>(in.p), n);
        in.p += n;
        // A string is followed by its own ',' or ';' code, which is consumed here and not emitted;
        // the parser skips separators in any case.
        if (code == 2) {
          std::uint16_t terminator = 0;
          if (!in.word(terminator)) return truncated();
          if (terminator != 0x13 && terminator != 0x14) {
            error = "string without terminator";
            return false;
          }
        }
        tokens.push_back(t);
        break;
      }
      // A single DWORD. real is filled as well, so the token can also serve a Float member.
      case 3: {
        std::uint32_t v = 0;
        if (!in.dword(v)) return truncated();
        t.kind = TokenKind::Integer;
        t.integer = v;
        t.real = v;
        tokens.push_back(t);
        break;
      }
      // The GUID token holds the 16 raw bytes, unlike the trimmed text between angle brackets that
      // the text lexer produces.
      case 5: {
        if (in.left() < 16) return truncated();
        // Data1 (DWORD), Data2, Data3 (WORD), Data4 (8 bytes); kept as raw bytes.
        t.kind = TokenKind::Guid;
        t.text = std::string_view(reinterpret_cast<const char*>(in.p), 16);
        in.p += 16;
        tokens.push_back(t);
        break;
      }
      // An integer list: a count, then that many DWORDs, each emitted as its own Integer token.
      // Checking n against left()/4 up front ensures every in.dword in the loop succeeds; e.g. n =
      // 3 needs 12 bytes left.
      case 6: {
        std::uint32_t n = 0;
        if (!in.dword(n) || n > in.left() / 4) return truncated();
        t.kind = TokenKind::Integer;
        for (std::uint32_t i = 0; i < n; ++i) {
          std::uint32_t v = 0;
          in.dword(v);
          t.integer = v;
          t.real = v;
          tokens.push_back(t);
        }
        break;
      }
      // A float list whose element width comes from the header: 8 bytes for "0064", otherwise 4.
      // memcpy reads each value without needing aligned input.
      case 7: {
        std::uint32_t n = 0;
        const std::size_t size = float_bits == 64 ? 8 : 4;
        if (!in.dword(n) || n > in.left() / size) return truncated();
        t.kind = TokenKind::Float;
        for (std::uint32_t i = 0; i < n; ++i) {
          if (size == 8) {
            double d;
            std::memcpy(&d, in.p, 8);
            t.real = d;
          } else {
            float f;
            std::memcpy(&f, in.p, 4);
            t.real = f;
          }
          in.p += size;
          tokens.push_back(t);
        }
        break;
      }
      // Codes 0x0a to 0x14 are single punctuation tokens with no payload.
      case 0x0a: t.kind = TokenKind::OBrace; tokens.push_back(t); break;
      case 0x0b: t.kind = TokenKind::CBrace; tokens.push_back(t); break;
      case 0x0c: t.kind = TokenKind::OParen; tokens.push_back(t); break;
      case 0x0d: t.kind = TokenKind::CParen; tokens.push_back(t); break;
      case 0x0e: t.kind = TokenKind::OBracket; tokens.push_back(t); break;
      case 0x0f: t.kind = TokenKind::CBracket; tokens.push_back(t); break;
      case 0x10: t.kind = TokenKind::OAngle; tokens.push_back(t); break;
      case 0x11: t.kind = TokenKind::CAngle; tokens.push_back(t); break;
      case 0x12: t.kind = TokenKind::Dot; tokens.push_back(t); break;
      case 0x13: t.kind = TokenKind::Comma; tokens.push_back(t); break;
      case 0x14: t.kind = TokenKind::Semicolon; tokens.push_back(t); break;
      // Any other code must be a keyword code. Its text spelling becomes a Name token; an unknown
      // code stops lexing.
      default: {
        std::string_view kw = keyword_text(code);
        if (kw.empty()) {
          error = "unknown binary token";
          return false;
        }
        t.kind = TokenKind::Name;
        t.text = kw;
        tokens.push_back(t);
        break;
      }
    }
  }
  return true;
}

}  // namespace mossvale::xfile
