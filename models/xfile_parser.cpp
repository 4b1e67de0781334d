/*
 * Builds the document tree from tokens. standard_table parses the built-in template text once, and
 * each parse_xfile call works on a copy of that table, so templates a file declares change only
 * its own copy. Parser moves one cursor through the tokens. It reads template declarations into
 * the table and data objects into XObject trees, whose values are laid out member by member from
 * their template, with array sizes taken from earlier integer members. Once all object vectors are
 * complete, index_objects maps names and GUIDs to objects and resolve points each reference at
 * one. XValueReader then reads an object's flattened values in order.
 */
#include <algorithm>
#include <map>
#include <new>
#include <unordered_map>

#include "models/xfile.h"
#include "models/xfile_tokens.h"

namespace mossvale {
namespace xfile {
namespace {

enum class Primitive { None, Integer, Float, String };

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Exporters differ in the letter case of type names (TextureFileName,
// TextureFilename), so names of templates and types compare without it.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lower(x) == lower(y);
         });
}

// Orders names without regard to case, consistent with same_name, so a lookup of "texturefilename"
// finds "TextureFilename". is_transparent lets find take a string_view without building a
// std::string.
struct NameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lower(x) < lower(y); });
  }
};

// Maps primitive type names, in any letter case, to the kind of value they produce; any other name
// is either a template or unknown.
Primitive primitive_of(std::string_view type) {
  for (const char* name : {"WORD", "DWORD", "SWORD", "SDWORD", "CHAR", "UCHAR", "BYTE"})
    if (same_name(type, name)) return Primitive::Integer;
  for (const char* name : {"FLOAT", "DOUBLE"})
    if (same_name(type, name)) return Primitive::Float;
  for (const char* name : {"STRING", "LPSTR", "CSTRING", "UNICODE"})
    if (same_name(type, name)) return Primitive::String;
  return Primitive::None;
}

// One array bound: either a fixed number, or the name of an earlier integer member whose value in
// the data gives the size.
struct Dimension {
  std::uint32_t fixed = 0;
  std::string member;  // empty: fixed size
};

struct Member {
  std::string type;
  std::string name;
  bool array = false;
  std::vector<Dimension> dimensions;
};

struct Template {
  std::string name;
  std::vector<Member> members;
  bool closed = true;  // no child objects allowed
};

// Keyed without regard to case; a file's own declaration of a known template
// replaces its layout but keeps the key's spelling, which the data objects take.
using TemplateTable = std::map<std::string, Template, NameLess>;

// A recursive-descent reader over the token vector. All methods share pos_, and error_ keeps the
// first reason recorded, because fail never overwrites it.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, TemplateTable& templates, std::string& error)
      : tokens_(tokens), templates_(templates), error_(error) {}

  bool parse_templates_only() {
    while (!at_end()) {
      if (!parse_template()) return false;
    }
    return true;
  }

  // Template declarations, stray separators and data objects may come in any order at the top
  // level, but a template must be declared before any data that uses it.
  bool parse_file(std::vector<XObject>& objects) {
    while (!at_end()) {
      const Token& t = peek();
      if (t.kind == TokenKind::Name && t.text == "template") {
        if (!parse_template()) return false;
        continue;
      }
      if (t.kind == TokenKind::Comma || t.kind == TokenKind::Semicolon) {
        ++pos_;
        continue;
      }
      XObject object;
      if (!parse_object(object, 1)) return false;
      objects.push_back(std::move(object));
    }
    return true;
  }

 private:
  bool at_end() const { return pos_ >= tokens_.size(); }
  const Token& peek() const { return tokens_[pos_]; }
  bool is(TokenKind kind) const { return !at_end() && tokens_[pos_].kind == kind; }
  bool fail(const char* why) {
    if (error_.empty()) error_ = why;
    return false;
  }
  bool expect(TokenKind kind, const char* why) {
    if (!is(kind)) return fail(why);
    ++pos_;
    return true;
  }
  void skip_separators() {
    while (is(TokenKind::Comma) || is(TokenKind::Semicolon)) ++pos_;
  }

  // template Name { <guid> members [restrictions] }
  bool parse_template() {
    ++pos_;  // "template"
    if (!is(TokenKind::Name)) return fail("template without a name");
    Template t;
    t.name = std::string(peek().text);
    ++pos_;
    if (!expect(TokenKind::OBrace, "template without '{'")) return false;
    if (is(TokenKind::Guid)) ++pos_;
    while (true) {
      if (at_end()) return fail("template not closed");
      if (is(TokenKind::CBrace)) {
        ++pos_;
        break;
      }
      if (is(TokenKind::OBracket)) {
        if (!parse_restriction(t)) return false;
        continue;
      }
      if (is(TokenKind::Semicolon) || is(TokenKind::Comma)) {
        ++pos_;
        continue;
      }
      Member m;
      if (is(TokenKind::Name) && peek().text == "array") {
        m.array = true;
        ++pos_;
      }
      if (!is(TokenKind::Name)) return fail("template member without a type");
      m.type = std::string(peek().text);
      ++pos_;
      // A member type must be a primitive, a template already in the table, or the template being
      // declared; a template declared further on is unknown here.
      if (primitive_of(m.type) == Primitive::None && !templates_.contains(m.type) &&
          !same_name(m.type, t.name))
        return fail("template member of an unknown type");
      if (!is(TokenKind::Name)) return fail("template member without a name");
      m.name = std::string(peek().text);
      ++pos_;
      // Each bracket pair adds a dimension. For example, "array FLOAT m[4][4]" gives two fixed
      // dimensions and 16 values, while "array Vector v[n]" takes its size from an earlier member
      // n.
      while (m.array && is(TokenKind::OBracket)) {
        ++pos_;
        Dimension d;
        if (is(TokenKind::Integer)) {
          if (peek().integer < 0) return fail("negative array size");
          d.fixed = static_cast<std::uint32_t>(peek().integer);
        } else if (is(TokenKind::Name)) {
          d.member = std::string(peek().text);
          bool found = false;
          // The size member must come before the array in the same template and be a plain
          // integer, so its value is already known when the array is read.
          for (const Member& earlier : t.members)
            if (!earlier.array && earlier.name == d.member &&
                primitive_of(earlier.type) == Primitive::Integer)
              found = true;
          if (!found) return fail("array size names no earlier integer member");
        } else {
          return fail("malformed array size");
        }
        ++pos_;
        if (!expect(TokenKind::CBracket, "array size without ']'")) return false;
        m.dimensions.push_back(std::move(d));
      }
      if (m.array && m.dimensions.empty()) return fail("array member without a size");
      t.members.push_back(std::move(m));
    }
    templates_[t.name] = std::move(t);
    return true;
  }

  // Any '.', name or GUID inside the brackets opens the template to children, while an empty "[]"
  // leaves it closed. The listed names are not stored, and the guard gives up after 4096 tokens.
  bool parse_restriction(Template& t) {
    ++pos_;  // '['
    int guard = 0;
    while (!is(TokenKind::CBracket)) {
      if (at_end() || ++guard > 4096) return fail("template restriction not closed");
      if (is(TokenKind::Dot)) {
        t.closed = false;
      } else if (is(TokenKind::Name)) {
        t.closed = false;  // restricted templates take the named children
      } else if (!is(TokenKind::Guid) && !is(TokenKind::Comma)) {
        return fail("malformed template restriction");
      }
      ++pos_;
    }
    ++pos_;
    return true;
  }

  const Template* find_template(std::string_view name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : &it->second;
  }

  // Steps over a data object from its type name to its closing brace without
  // reading it: braces are counted, and everything between them (numbers,
  // strings, nested objects, references) is passed over token by token, which
  // serves the text and the binary form alike.
  bool skip_object(int depth) {
    ++pos_;  // type name
    while (is(TokenKind::Name) || is(TokenKind::Guid)) ++pos_;
    if (!expect(TokenKind::OBrace, "data object without '{'")) return false;
    int open = 1;
    while (open > 0) {
      if (at_end()) return fail("data object not closed");
      // The nesting limit counts the braces open inside the skipped object, so skipped data is
      // held to the same depth limit as parsed data.
      if (is(TokenKind::OBrace) && depth + open > kXMaxObjectDepth) return fail("data objects nested too deeply");
      if (is(TokenKind::OBrace)) ++open;
      if (is(TokenKind::CBrace)) --open;
      ++pos_;
    }
    return true;
  }

  // Whether an element of this type consumes at least one value token.
  bool has_values(const std::string& type, int depth) const {
    if (primitive_of(type) != Primitive::None) return true;
    // Past the template depth limit the answer is no, which ends the recursion for a template that
    // contains itself. A member with a fixed zero dimension adds no tokens.
    if (depth > kXMaxTemplateDepth) return false;
    const Template* t = find_template(type);
    if (!t) return false;
    for (const Member& m : t->members) {
      bool zero = false;
      for (const Dimension& d : m.dimensions)
        if (d.member.empty() && d.fixed == 0) zero = true;
      if (!zero && has_values(m.type, depth + 1)) return true;
    }
    return false;
  }

  // Reads one element of type. A primitive takes exactly one token after any separators, and a
  // template type expands recursively into its members. Integer tokens are accepted for float
  // members, e.g. "1" is stored as 1.0.
  bool parse_value(const std::string& type, XObject& out, int depth) {
    switch (primitive_of(type)) {
      case Primitive::Integer: {
        skip_separators();
        if (!is(TokenKind::Integer)) return fail("integer expected in data");
        XValue v;
        v.kind = XValue::Kind::Integer;
        v.integer = peek().integer;
        v.real = peek().real;
        out.values.push_back(v);
        ++pos_;
        return true;
      }
      case Primitive::Float: {
        skip_separators();
        if (!is(TokenKind::Float) && !is(TokenKind::Integer)) return fail("number expected in data");
        XValue v;
        v.kind = XValue::Kind::Float;
        v.real = peek().real;
        out.values.push_back(v);
        ++pos_;
        return true;
      }
      case Primitive::String: {
        skip_separators();
        if (!is(TokenKind::String)) return fail("string expected in data");
        XValue v;
        v.kind = XValue::Kind::String;
        // A string value holds an index into out.strings, e.g. the second string in an object gets
        // index 1.
        v.string = static_cast<std::uint32_t>(out.strings.size());
        out.strings.emplace_back(peek().text);
        out.values.push_back(v);
        ++pos_;
        return true;
      }
      case Primitive::None:
        break;
    }
    if (depth > kXMaxTemplateDepth) return fail("templates nested too deeply");
    const Template* t = find_template(type);
    if (!t) return fail("data of an unknown template");
    return parse_members(*t, out, depth + 1);
  }

  // Reads the members of t in order into out. Each plain integer member is recorded by name in
  // sizes, so later arrays in this same template instance can use its value. sizes is local, so a
  // size never comes from an enclosing or sibling template.
  bool parse_members(const Template& t, XObject& out, int depth) {
    std::vector<std::pair<std::string_view, std::int64_t>> sizes;
    for (const Member& m : t.members) {
      if (!m.array) {
        const std::size_t index = out.values.size();
        if (!parse_value(m.type, out, depth)) return false;
        if (primitive_of(m.type) == Primitive::Integer) sizes.emplace_back(m.name, out.values[index].integer);
        continue;
      }
      std::uint64_t count = 1;
      for (const Dimension& d : m.dimensions) {
        std::int64_t n = d.fixed;
        if (!d.member.empty()) {
          n = -1;
          for (auto& [name, value] : sizes)
            if (name == d.member) n = value;
          if (n < 0) return fail("negative or missing array size");
        }
        // The product only grows, so once it passes the number of tokens no data could satisfy it
        // and the loop stops. With 10000 tokens, for example, [100000][100000] stops after the
        // first factor.
        count *= static_cast<std::uint64_t>(n);
        if (count > tokens_.size()) break;
      }
      // Zero-length arrays, and element types that take no tokens, read nothing, so a huge count
      // of such elements costs no time.
      if (count == 0 || !has_values(m.type, depth)) continue;
      // Every element needs at least one more token: a count beyond the data fails here.
      if (count > tokens_.size() - pos_) return fail("array count beyond the data");
      for (std::uint64_t i = 0; i < count; ++i)
        if (!parse_value(m.type, out, depth)) return false;
    }
    // Separators after the last member are consumed, so the caller sees the next child or the '}'.
    skip_separators();
    return true;
  }

  // Type [name] [<guid>] { data children }
  bool parse_object(XObject& object, int depth) {
    if (depth > kXMaxObjectDepth) return fail("data objects nested too deeply");
    if (!is(TokenKind::Name)) return fail("data object expected");
    // The type must name a known template. The object records the table's spelling of that name,
    // not the file's.
    const auto known = templates_.find(peek().text);
    if (known == templates_.end()) return fail("data object of an unknown template");
    object.type = known->first;
    ++pos_;
    if (is(TokenKind::Name)) {
      object.name = std::string(peek().text);
      ++pos_;
    }
    if (is(TokenKind::Guid)) {
      object.guid = std::string(peek().text);
      ++pos_;
    }
    if (!expect(TokenKind::OBrace, "data object without '{'")) return false;
    const Template* t = &known->second;
    if (is(TokenKind::Guid)) ++pos_;  // some writers repeat the GUID inside
    if (!parse_members(*t, object, 1)) return false;
    while (true) {
      skip_separators();
      if (at_end()) return fail("data object not closed");
      if (is(TokenKind::CBrace)) {
        ++pos_;
        return true;
      }
      // A template without a restriction allows no children, so anything but '}' after its members
      // is an error.
      if (t->closed) return fail("child object in a closed template");
      XObject child;
      // "{ name }" or "{ <guid> }" makes a reference child; resolve fills in its target later.
      if (is(TokenKind::OBrace)) {
        ++pos_;
        child.reference = true;
        if (is(TokenKind::Name)) {
          child.name = std::string(peek().text);
          ++pos_;
        }
        if (is(TokenKind::Guid)) {
          child.guid = std::string(peek().text);
          ++pos_;
        }
        if (child.name.empty() && child.guid.empty()) return fail("empty reference");
        if (!expect(TokenKind::CBrace, "reference without '}'")) return false;
      } else if (is(TokenKind::Name) && !find_template(peek().text)) {
        // Data of a template we do not know (an exporter's own record): the
        // rest of the object still loads.
        if (!skip_object(depth + 1)) return false;
        continue;
      } else if (!parse_object(child, depth + 1)) {
        return false;
      }
      // The child is moved into the vector. No object's address is taken until index_objects runs
      // after parsing, so growth of the vector here moves nothing that is referred to.
      object.children.push_back(std::move(child));
    }
  }

  const std::vector<Token>& tokens_;
  std::size_t pos_ = 0;
  TemplateTable& templates_;
  std::string& error_;
};

// Built once, on first use, from the built-in template text; C++ runs this initializer once even
// when the first calls come at the same time. Lexing and parsing errors in that text are ignored,
// and the table keeps whatever was read.
const TemplateTable& standard_table() {
  static const TemplateTable table = [] {
    TemplateTable t;
    std::vector<Token> tokens;
    std::string error;
    std::string_view text = standard_templates();
    lex_text(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), tokens, error);
    Parser(tokens, t, error).parse_templates_only();
    return t;
  }();
  return table;
}

// Collects every non-reference object at any depth. With duplicate names or GUIDs, the first one
// in file order wins, with parents before their children, because emplace keeps an existing key.
void index_objects(std::vector<XObject>& objects,
                   std::unordered_map<std::string, const XObject*>& by_name,
                   std::unordered_map<std::string, const XObject*>& by_guid) {
  for (XObject& o : objects) {
    if (o.reference) continue;
    if (!o.name.empty()) by_name.emplace(o.name, &o);
    if (!o.guid.empty()) by_guid.emplace(o.guid, &o);
    index_objects(o.children, by_name, by_guid);
  }
}

// Points each reference at the object it names (by name first, then by GUID).
// A reference to nothing keeps a null target; the reader of that object
// decides whether it matters.
void resolve(std::vector<XObject>& objects,
             const std::unordered_map<std::string, const XObject*>& by_name,
             const std::unordered_map<std::string, const XObject*>& by_guid) {
  for (XObject& o : objects) {
    if (o.reference) {
      // An empty name or GUID is never looked up, so a reference that has only a GUID goes
      // straight to the GUID map.
      auto it = o.name.empty() ? by_name.end() : by_name.find(o.name);
      if (it != by_name.end()) {
        o.target = it->second;
      } else {
        auto g = o.guid.empty() ? by_guid.end() : by_guid.find(o.guid);
        if (g != by_guid.end()) o.target = g->second;
      }
      continue;
    }
    resolve(o.children, by_name, by_guid);
  }
}

}  // namespace
}  // namespace xfile

// Runs the header check, MSZIP inflation when the format needs it, lexing by format, parsing
// against a copy of the standard templates, and then reference resolution. document is cleared
// first and again on every later failure, so a failed parse leaves it with no objects. A
// std::bad_alloc in any step becomes E_OUTOFMEMORY.
Status parse_xfile(std::span<const std::uint8_t> bytes, XDocument& document, std::string* error) {
  using namespace xfile;
  std::string reason;
  document.objects.clear();
  try {
    XHeader header;
    if (!read_header(bytes, header, reason)) {
      if (error) *error = reason;
      return E_INVALIDARG;
    }
    std::vector<std::uint8_t> inflated;
    // read_header has confirmed at least 16 bytes, so subspan(16) is in range.
    std::span<const std::uint8_t> body = bytes.subspan(16);
    if (header.format == XFormat::TextZip || header.format == XFormat::BinaryZip) {
      if (!inflate_mszip(body, inflated, kXMaxInflatedSize, reason)) {
        if (error) *error = reason;
        return E_INVALIDARG;
      }
      // body now refers to inflated, which stays alive until the end of this block, past lexing
      // and parsing.
      body = inflated;
    }
    std::vector<Token> tokens;
    const bool lexed = (header.format == XFormat::Text || header.format == XFormat::TextZip)
                           ? lex_text(body, tokens, reason)
                           : lex_binary(body, header.float_bits, tokens, reason);
    bool ok = lexed;
    if (ok) {
      // Parsing works on a copy of the table, so templates this file declares are not seen by
      // later parses.
      TemplateTable templates = standard_table();
      ok = Parser(tokens, templates, reason).parse_file(document.objects);
    }
    if (ok) {
      std::unordered_map<std::string, const XObject*> by_name, by_guid;
      index_objects(document.objects, by_name, by_guid);
      resolve(document.objects, by_name, by_guid);
    }
    if (!ok) {
      document.objects.clear();
      if (error) *error = reason;
      return E_INVALIDARG;
    }
  } catch (const std::bad_alloc&) {
    document.objects.clear();
    if (error) *error = "out of memory";
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Every accessor reads through here. Once ok_ is false it stays false and every later read yields
// nothing, so a caller can check ok() once after a run of reads.
const XValue* XValueReader::next() {
  if (!ok_ || position_ >= object_.values.size()) {
    ok_ = false;
    return nullptr;
  }
  return &object_.values[position_++];
}

std::uint32_t XValueReader::dword() {
  const XValue* v = next();
  if (!v) return 0;
  if (v->kind != XValue::Kind::Integer) {
    ok_ = false;
    return 0;
  }
  // Negative SDWORD values come back as their unsigned 32-bit pattern, e.g. -1 gives 0xFFFFFFFF.
  return static_cast<std::uint32_t>(v->integer);
}

float XValueReader::real() {
  const XValue* v = next();
  if (!v) return 0.0f;
  // Integer values are accepted here through the real copy stored with them.
  if (v->kind == XValue::Kind::String) {
    ok_ = false;
    return 0.0f;
  }
  return static_cast<float>(v->real);
}

std::string XValueReader::string() {
  const XValue* v = next();
  if (!v) return {};
  // The index is checked against strings, so a bad index clears ok() and does not read out of
  // range.
  if (v->kind != XValue::Kind::String || v->string >= object_.strings.size()) {
    ok_ = false;
    return {};
  }
  return object_.strings[v->string];
}

// Skipping past the end clears ok() and moves to the end, so remaining() then returns 0.
void XValueReader::skip(std::size_t n) {
  if (n > remaining()) {
    ok_ = false;
    position_ = object_.values.size();
    return;
  }
  position_ += n;
}

}  // namespace mossvale
