#pragma once
// DirectX file (.X) data: our own reader of the text, binary and MSZIP-compressed
// forms. parse_xfile turns the bytes into a tree of data objects whose members
// are laid out by the standard templates and by the templates declared in the
// file. Every count, index and nesting level is checked against the data, so a
// damaged file fails cleanly instead of reading past its end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/status.h"

namespace mossvale {

// One primitive member value of a data object, in file order.
struct XValue {
  enum class Kind : std::uint8_t { Integer, Float, String };
  Kind kind = Kind::Integer;
  std::int64_t integer = 0;   // Integer
  double real = 0.0;          // Float (and Integer, converted)
  std::uint32_t string = 0;   // String: index into XObject::strings
};

// A data object (`Type name <guid> { members children }`) or, when `reference`
// is set, a child that refers to another data object by name or GUID.
struct XObject {
  std::string type;  // template name as the reader spells it ("Frame", "TextureFilename", ...),
                     // whatever letter case the file used; empty for references
  std::string name;  // object name, or the name referred to
  std::string guid;  // as written, without the angle brackets; may be empty
  bool reference = false;
  const struct XObject* target = nullptr;  // the object a reference resolves to; null when none has its name
  std::vector<XValue> values;              // members flattened in template order
  std::vector<std::string> strings;        // string members
  std::vector<XObject> children;

  // The data object itself, or the target of a reference.
  const XObject& resolved() const { return reference && target ? *target : *this; }
};

// A parsed file. Not copyable: references point into the tree.
struct XDocument {
  XDocument() = default;
  XDocument(const XDocument&) = delete;
  XDocument& operator=(const XDocument&) = delete;
  XDocument(XDocument&&) = default;
  XDocument& operator=(XDocument&&) = default;

  std::vector<XObject> objects;  // top-level data objects in file order
};

// Limits that keep hostile files bounded.
inline constexpr int kXMaxObjectDepth = 64;         // nested data objects
inline constexpr int kXMaxTemplateDepth = 16;       // templates within templates
inline constexpr std::size_t kXMaxInflatedSize = 64u << 20;  // MSZIP output

// Parses a complete .X file held in memory. On failure returns E_INVALIDARG
// (malformed data) or E_OUTOFMEMORY and, when `error` is given, a short reason.
Status parse_xfile(std::span<const std::uint8_t> bytes, XDocument& document,
                   std::string* error = nullptr);

// Sequential, bounds-checked reading of a data object's member values.
class XValueReader {
 public:
  explicit XValueReader(const XObject& object) : object_(object) {}

  bool ok() const { return ok_; }
  std::size_t remaining() const { return object_.values.size() - position_; }
  // Integer member (DWORD, WORD, ...). Sets !ok() and yields 0 past the end or
  // on a value of another kind.
  std::uint32_t dword();
  // Float member (FLOAT, DOUBLE; integers are converted).
  float real();
  // String member; empty past the end.
  std::string string();
  void skip(std::size_t n);

 private:
  const XValue* next();
  const XObject& object_;
  std::size_t position_ = 0;
  bool ok_ = true;
};

}  // namespace mossvale
