/*
 * Turns a text .X fixture into the other byte forms a loader accepts. text_to_binary lexes
 * everything after the 16-byte header with xfile::lex_text and replays the tokens through
 * BinaryOut as little-endian words, dwords and raw bytes, after rewriting the header's format and
 * float-size fields. Outside template declarations, runs of numbers collapse into counted integer
 * or float lists and separators vanish. Inside one, in_template and template_depth make every
 * token come out on its own, commas and semicolons included. compress keeps the header, swaps its
 * format field and deflates the rest, while text_with_64bit_header only patches the float-size
 * field.
 */
#include "tests/models/xfile_writer.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "models/xfile_tokens.h"

namespace mossvale::testing {
namespace {

using xfile::Token;
using xfile::TokenKind;

// Collects the output; multi-byte values go lowest byte first, so word(0x1234) appends 0x34 then
// 0x12.
class BinaryOut {
 public:
  std::vector<std::uint8_t> bytes;
  void word(std::uint32_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void dword(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Copies memory as it lies, so floats and doubles keep the host's byte order.
  void raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
};

// Gives a name's token code, or 0 for a name that is no keyword; aliases such as UCHAR and BYTE
// share one code.
std::uint32_t keyword_token(std::string_view name) {
  if (name == "template") return 0x1f;
  if (name == "array") return 0x34;
  if (name == "WORD") return 0x28;
  if (name == "DWORD") return 0x29;
  if (name == "FLOAT") return 0x2a;
  if (name == "DOUBLE") return 0x2b;
  if (name == "CHAR") return 0x2c;
  if (name == "UCHAR" || name == "BYTE") return 0x2d;
  if (name == "SWORD") return 0x2e;
  if (name == "SDWORD") return 0x2f;
  if (name == "STRING" || name == "LPSTR") return 0x31;
  if (name == "UNICODE") return 0x32;
  if (name == "CSTRING") return 0x33;
  return 0;
}

// Strips dashes and needs exactly 32 hex digits, then reverses the first four bytes, swaps each of
// the next two pairs and keeps the last eight; text starting "01234567-89AB-CDEF" writes 67 45 23
// 01 AB 89 EF CD.
void write_guid(BinaryOut& out, std::string_view text) {
  std::string hex;
  for (char c : text)
    if (c != '-') hex += c;
  if (hex.size() != 32) throw std::runtime_error("malformed GUID in fixture");
  // byte(i) reads hex digits 2i and 2i+1 as one byte.
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16)); };
  // Data1 (DWORD), Data2, Data3 (WORD) little-endian, Data4 as written.
  const std::uint8_t guid[16] = {byte(3), byte(2), byte(1), byte(0), byte(5), byte(4), byte(7), byte(6),
                                 byte(8), byte(9), byte(10), byte(11), byte(12), byte(13), byte(14), byte(15)};
  out.raw(guid, 16);
}

}  // namespace

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> text_to_binary(std::string_view text_file, int float_bits) {
  // The 16-byte header must be present; only what follows it is lexed.
  if (text_file.size() < 16) throw std::runtime_error("fixture without header");
  std::vector<Token> tokens;
  std::string error;
  const auto body = bytes_of(text_file.substr(16));
  if (!xfile::lex_text(body, tokens, error)) throw std::runtime_error("fixture does not lex: " + error);
  BinaryOut out;
  std::string header(text_file.substr(0, 16));
  // Offsets 8 to 11 hold the format and 12 to 15 the float size; any float_bits other than 64
  // gives "0032".
  header.replace(8, 4, "bin ");
  header.replace(12, 4, float_bits == 64 ? "0064" : "0032");
  out.raw(header.data(), 16);

  int template_depth = 0;  // inside a template declaration: token by token
  bool in_template = false;
  std::size_t i = 0;
  while (i < tokens.size()) {
    const Token& t = tokens[i];
    // Tokens 1, 2; 3 followed by a name give word 6, dword 3, then dwords 1, 2 and 3: commas and
    // semicolons are skipped and the run stops at the first token of another kind.
    if (!in_template && (t.kind == TokenKind::Integer || t.kind == TokenKind::Float)) {
      // A run of numbers of one kind becomes one list; separators are dropped.
      const TokenKind kind = t.kind;
      std::vector<const Token*> run;
      while (i < tokens.size()) {
        const Token& n = tokens[i];
        if (n.kind == TokenKind::Comma || n.kind == TokenKind::Semicolon) {
          ++i;
          continue;
        }
        // A float run ends at an integer and the reverse, so "1.0, 2" gives a float list of one
        // and an integer list of one.
        if (n.kind != kind) break;
        run.push_back(&n);
        ++i;
      }
      out.word(kind == TokenKind::Integer ? 6 : 7);
      out.dword(static_cast<std::uint32_t>(run.size()));
      for (const Token* n : run) {
        if (kind == TokenKind::Integer) {
          out.dword(static_cast<std::uint32_t>(n->integer));
        } else if (float_bits == 64) {
          out.raw(&n->real, 8);
        } else {
          const float f = static_cast<float>(n->real);
          out.raw(&f, 4);
        }
      }
      continue;
    }
    // i already points past t, so the String case below looks at the token after the string.
    ++i;
    switch (t.kind) {
      case TokenKind::Name: {
        const std::uint32_t keyword = keyword_token(t.text);
        if (keyword == 0x1f) {
          in_template = true;
          template_depth = 0;
        }
        // Outside templates a keyword such as DWORD is written as a plain name, code 1 with length
        // and text; "template" itself always counts, since it opens the declaration.
        if (keyword && (in_template || keyword == 0x1f)) {
          out.word(keyword);
        } else {
          out.word(1);
          out.dword(static_cast<std::uint32_t>(t.text.size()));
          out.raw(t.text.data(), t.text.size());
        }
        break;
      }
      case TokenKind::String: {
        out.word(2);
        out.dword(static_cast<std::uint32_t>(t.text.size()));
        out.raw(t.text.data(), t.text.size());
        std::uint32_t terminator = 0x14;
        // A following comma gives terminator 0x13, a semicolon 0x14, and either is consumed; with
        // neither, 0x14 is still written and nothing is consumed.
        if (i < tokens.size() && tokens[i].kind == TokenKind::Comma) terminator = 0x13;
        if (i < tokens.size() && (tokens[i].kind == TokenKind::Comma || tokens[i].kind == TokenKind::Semicolon)) ++i;
        out.word(terminator);
        break;
      }
      case TokenKind::Integer:  // template array sizes
        out.word(3);
        out.dword(static_cast<std::uint32_t>(t.integer));
        break;
      case TokenKind::Float:
        throw std::runtime_error("float in a template declaration");
      case TokenKind::Guid:
        out.word(5);
        write_guid(out, t.text);
        break;
      case TokenKind::OBrace:
        // Braces count depth only inside a template; the closing brace that brings depth back to 0
        // ends template mode, so nested braces keep it on.
        if (in_template) ++template_depth;
        out.word(0x0a);
        break;
      case TokenKind::CBrace:
        if (in_template && --template_depth == 0) in_template = false;
        out.word(0x0b);
        break;
      case TokenKind::OParen: out.word(0x0c); break;
      case TokenKind::CParen: out.word(0x0d); break;
      case TokenKind::OBracket: out.word(0x0e); break;
      case TokenKind::CBracket: out.word(0x0f); break;
      case TokenKind::OAngle: out.word(0x10); break;
      case TokenKind::CAngle: out.word(0x11); break;
      case TokenKind::Dot: out.word(0x12); break;
      // Outside templates separators produce no bytes.
      case TokenKind::Comma:
        if (in_template) out.word(0x13);
        break;
      case TokenKind::Semicolon:
        if (in_template) out.word(0x14);
        break;
    }
  }
  return out.bytes;
}

std::vector<std::uint8_t> text_with_64bit_header(std::string_view text_file) {
  std::vector<std::uint8_t> out = bytes_of(text_file);
  std::memcpy(out.data() + 12, "0064", 4);
  return out;
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& file) {
  std::vector<std::uint8_t> out(file.begin(), file.begin() + 16);
  // Any format field other than "txt " is labelled "bzip".
  const bool text = std::memcmp(file.data() + 8, "txt ", 4) == 0;
  std::memcpy(out.data() + 8, text ? "tzip" : "bzip", 4);
  const auto packed = xfile::deflate_mszip(std::span(file).subspan(16));
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

}  // namespace mossvale::testing
