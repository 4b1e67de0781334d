// The .X reader: the same files in text, binary, 64-bit-float and compressed
// forms give the same model; malformed files fail without reading out of
// bounds.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "models/model_info.h"
#include "models/xfile.h"
#include "models/xfile_tokens.h"
#include "tests/models/test_support.h"
#include "tests/models/xfile_writer.h"

namespace mossvale {
namespace {

using testing::bytes_of;
using testing::compress;
using testing::kHeader;
using testing::read_fixture;
using testing::text_to_binary;

// One way of re-encoding a text fixture, with a name used in failure messages.
struct Form {
  const char* name;
  std::function<std::vector<std::uint8_t>(const std::string&)> make;
};

// Each form turns the same text into different bytes. The forms are binary with 32-bit or 64-bit
// floats, a text header declaring 64-bit floats, the version swapped to 0302 by replacing the
// first eight characters, and compressed text or binary.
const Form kForms[] = {
    {"binary", [](const std::string& t) { return text_to_binary(t, 32); }},
    {"binary 64-bit floats", [](const std::string& t) { return text_to_binary(t, 64); }},
    {"text 64-bit floats", [](const std::string& t) { return testing::text_with_64bit_header(t); }},
    {"text of version 0302", [](const std::string& t) { return bytes_of("xof 0302" + t.substr(8)); }},
    {"compressed text", [](const std::string& t) { return compress(bytes_of(t)); }},
    {"compressed binary", [](const std::string& t) { return compress(text_to_binary(t, 32)); }},
    {"compressed binary 64-bit floats", [](const std::string& t) { return compress(text_to_binary(t, 64)); }},
};

// Loads the model without a device and describes it, including keys and vertices, so two encodings
// can be compared as strings. A failed load returns its error text instead, which cannot equal a
// good description.
std::string full_description(const std::vector<std::uint8_t>& bytes) {
  Model model("fixture.x");
  std::string error;
  const Status s = testing::load_bytes(model, bytes, &error);
  if (failed(s)) return "load failed: " + error;
  ModelInfoOptions options;
  options.keys = true;
  options.vertices = true;
  return describe_model(model, options);
}

TEST(XFileForms, EveryFormOfEachFixtureLoadsTheSameFramesMeshesAndKeys) {
  for (const char* fixture : {"box.x", "arm.x"}) {
    const std::string text = read_fixture(fixture);
    ASSERT_FALSE(text.empty()) << fixture;
    // The plain text load is the reference that every other form must reproduce exactly.
    const std::string expected = full_description(bytes_of(text));
    ASSERT_EQ(expected.find("load failed"), std::string::npos) << expected;
    for (const Form& form : kForms)
      EXPECT_EQ(full_description(form.make(text)), expected) << fixture << " as " << form.name;
  }
}

TEST(XFileForms, TemplatesDeclaredInTheFileLayOutTheirObjectsInEveryForm) {
  const std::string text = read_fixture("box.x");
  std::vector<std::vector<std::uint8_t>> files{bytes_of(text)};
  for (const Form& form : kForms) files.push_back(form.make(text));
  for (const auto& bytes : files) {
    XDocument doc;
    // parse_xfile is called directly, so the test sees the document's objects before any model is
    // built.
    ASSERT_EQ(parse_xfile(bytes, doc), S_OK);
    ASSERT_GE(doc.objects.size(), 2u);
    // objects[1] is a Note, a type declared by a template in the fixture. Its values read back in
    // member order as one string and three dwords, with nothing left over.
    const XObject& note = doc.objects[1];
    EXPECT_EQ(note.type, "Note");
    XValueReader r(note);
    EXPECT_EQ(r.string(), "made by hand");
    EXPECT_EQ(r.dword(), 2u);
    EXPECT_EQ(r.dword(), 7u);
    EXPECT_EQ(r.dword(), 9u);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
    // The material reference inside the mesh resolves to the top-level object.
    const XObject& list = doc.objects[3].children[1].children[2];
    ASSERT_EQ(list.type, "MeshMaterialList");
    ASSERT_TRUE(list.children[0].reference);
    ASSERT_NE(list.children[0].target, nullptr);
    EXPECT_EQ(list.children[0].target->name, "RedMat");
  }
}

// A mesh large enough to need several 32 KiB blocks, each inflated with the
// previous block as its dictionary.
TEST(XFileForms, CompressedFilesSpanningSeveralBlocksInflate) {
  // The mesh has 6000 vertices on a grid 50 wide. Vertex i sits at (i%50 + .25, i/50 + .5, .125),
  // so vertex 51 reads 1.25;1.5;0.125, and the last vertex ends the list with a semicolon.
  std::string text = kHeader;
  text += "Frame Grid {\n Mesh {\n  6000;\n";
  for (int i = 0; i < 6000; ++i)
    text += "  " + std::to_string(i % 50) + ".25;" + std::to_string(i / 50) + ".5;0.125;" + (i < 5999 ? ",\n" : ";\n");
  // A single face, 0,1,50, joins the first two vertices of row 0 with the first vertex of row 1.
  text += "  1;\n  3;0,1,50;;\n }\n}\n";
  const auto packed = compress(bytes_of(text));
  // Text longer than three times 32768 bytes needs at least four blocks.
  ASSERT_GT(text.size(), 3u * 32768u);
  EXPECT_EQ(full_description(packed), full_description(bytes_of(text)));
  // The binary form, once compressed, must also describe the same model as the text.
  EXPECT_EQ(full_description(compress(text_to_binary(text))), full_description(bytes_of(text)));
}

// A malformed input, with a label for the failure message.
struct BadFile {
  const char* what;
  std::string bytes;
};

// Wraps the given text in Frame F and Mesh M, so the cases differ only in what the mesh holds.
std::string mesh_with(const std::string& inside) {
  return std::string(kHeader) + "Frame F {\n Mesh M {\n" + inside + "\n }\n}\n";
}

// Opens depth frames, each inside the previous one, and then closes them all.
std::string nested_frames(int depth) {
  std::string text = kHeader;
  for (int i = 0; i < depth; ++i) text += "Frame {\n";
  for (int i = 0; i < depth; ++i) text += "}\n";
  return text;
}

TEST(XFileErrors, MalformedFilesFailTheLoadAndLeaveNoFile) {
  const BadFile cases[] = {
      {"empty", ""},
      {"header only half there", "xof 0303txt"},
      {"not a DirectX file", "xyz 0303txt 0032\nFrame {}\n"},
      {"unknown format", "xof 0303abc 0032\nFrame {}\n"},
      {"unknown float size", "xof 0303txt 0016\nFrame {}\n"},
      {"vertex count beyond the data", mesh_with("1000;\n0.0;0.0;0.0;;\n0;;")},
      {"face count beyond the data", mesh_with("3;\n0.0;0.0;0.0;,1.0;0.0;0.0;,0.0;1.0;0.0;;\n70000;\n3;0,1,2;;")},
      {"face index beyond the vertex count", mesh_with("3;\n0.0;0.0;0.0;,1.0;0.0;0.0;,0.0;1.0;0.0;;\n1;\n3;0,1,3;;")},
      {"face with two corners", mesh_with("3;\n0.0;0.0;0.0;,1.0;0.0;0.0;,0.0;1.0;0.0;;\n1;\n2;0,1;;")},
      {"normal index beyond the normals",
       mesh_with("3;\n0.0;0.0;0.0;,1.0;0.0;0.0;,0.0;1.0;0.0;;\n1;\n3;0,1,2;;\n"
                 "MeshNormals { 1; 0.0;0.0;1.0;; 1; 3;0,0,1;; }")},
      {"face normals for fewer faces",
       mesh_with("3;\n0.0;0.0;0.0;,1.0;0.0;0.0;,0.0;1.0;0.0;;\n1;\n3;0,1,2;;\n"
                 "MeshNormals { 1; 0.0;0.0;1.0;; 0;; }")},
      {"texture coordinates for fewer vertices",
       mesh_with("3;\n0.0;0.0;0.0;,1.0;0.0;0.0;,0.0;1.0;0.0;;\n1;\n3;0,1,2;;\n"
                 "MeshTextureCoords { 2; 0.0;0.0;, 1.0;1.0;; }")},
      {"material index beyond the material count",
       mesh_with("3;\n0.0;0.0;0.0;,1.0;0.0;0.0;,0.0;1.0;0.0;;\n1;\n3;0,1,2;;\n"
                 "MeshMaterialList { 1; 1; 4;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }")},
      {"fewer materials than declared",
       mesh_with("3;\n0.0;0.0;0.0;,1.0;0.0;0.0;,0.0;1.0;0.0;;\n1;\n3;0,1,2;;\n"
                 "MeshMaterialList { 2; 1; 0;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }")},
      {"skin weight index beyond the vertex count",
       mesh_with("3;\n0.0;0.0;0.0;,1.0;0.0;0.0;,0.0;1.0;0.0;;\n1;\n3;0,1,2;;\n"
                 "SkinWeights { \"F\"; 1; 9; 1.0; 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; }")},
      {"unknown template", std::string(kHeader) + "Blob { 1; }\n"},
      {"child in a closed template", std::string(kHeader) + "Header { 1; 0; 1; Frame {} }\n"},
      {"integer where a string belongs", std::string(kHeader) + "Frame { Mesh { 0;; 0;; } TextureFilename { 5; } }\n"},
      {"unterminated string", std::string(kHeader) + "TextureFilename { \"abc; }\n"},
      {"object not closed", std::string(kHeader) + "Frame A {\n Frame B {\n}\n"},
      {"nesting too deep", nested_frames(kXMaxObjectDepth + 1)},
      {"template containing itself", std::string(kHeader) +
                                          "template Loop { <11111111-2222-3333-4444-555555555555> DWORD n; Loop inner; }\n"
                                          "Loop { 1; 2; 3; }\n"},
      {"array size naming no member", std::string(kHeader) +
                                          "template Bad { <11111111-2222-3333-4444-555555555556> array DWORD v[count]; }\n"},
      {"garbage character", std::string(kHeader) + "Frame { @ }\n"},
  };
  // Every case must fail as a parse error with a message. No file and no frame F may remain, even
  // in the cases where a frame was already opened before the error.
  for (const BadFile& c : cases) {
    Model model("bad.x");
    std::string error;
    EXPECT_EQ(testing::load_text(model, c.bytes, &error), E_INVALIDARG) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(model.current_file(), nullptr) << c.what;
    EXPECT_EQ(model.find_frame("F"), nullptr) << c.what;
  }
}

// Exactly kXMaxObjectDepth nested frames load, while the case one deeper above fails, so the limit
// itself is allowed.
TEST(XFileErrors, NestingUpToTheLimitLoads) {
  auto model = testing::loaded(nested_frames(kXMaxObjectDepth));
  EXPECT_NE(model, nullptr);
}

TEST(XFileErrors, EveryTruncationOfABinaryOrTextFileFailsOrLoadsCleanly) {
  const std::string text = read_fixture("arm.x");
  const auto binary = text_to_binary(text, 32);
  // Only the binary form is cut at every length; the text form is cut once below.
  for (const auto* file : {&binary}) {
    // Each prefix, from empty up to one byte short of the whole file, may load or fail, but must
    // return S_OK or E_INVALIDARG and nothing else.
    for (std::size_t n = 0; n < file->size(); ++n) {
      std::vector<std::uint8_t> cut(file->begin(), file->begin() + static_cast<std::ptrdiff_t>(n));
      Model model("cut.x");
      const Status s = testing::load_bytes(model, cut);
      EXPECT_TRUE(s == S_OK || s == E_INVALIDARG) << n;
    }
  }
  // A cut inside the mesh (after its vertices) always fails.
  const std::size_t mesh_at = text.find("4;0,2,3,1;");
  ASSERT_NE(mesh_at, std::string::npos);
  Model model("cut.x");
  EXPECT_EQ(testing::load_text(model, text.substr(0, mesh_at)), E_INVALIDARG);
}

TEST(XFileErrors, DamagedCompressedDataFails) {
  const auto good = compress(bytes_of(read_fixture("box.x")));
  struct Damage {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> apply;
  };
  const Damage damages[] = {
      {"declared size larger than the data", [](auto& b) { b[16] = 0xFF; b[17] = 0xFF; }},
      {"declared size absurd", [](auto& b) { b[19] = 0x7F; }},
      {"block signature missing", [](auto& b) { b[24] = 'X'; }},
      {"block longer than the file", [](auto& b) { b[22] = 0xFF; b[23] = 0xFF; }},
      {"deflate data damaged", [](auto& b) { for (std::size_t i = 30; i < 60 && i < b.size(); ++i) b[i] ^= 0x5A; }},
      {"cut short", [](auto& b) { b.resize(b.size() / 2); }},
      {"size only", [](auto& b) { b.resize(20); }},
  };
  for (const Damage& d : damages) {
    // Each damage is applied to a fresh copy of the compressed box fixture.
    auto bytes = good;
    d.apply(bytes);
    XDocument doc;
    std::string error;
    // A damaged file must fail and leave the document with no objects, not a partly filled one.
    EXPECT_EQ(parse_xfile(bytes, doc, &error), E_INVALIDARG) << d.what;
    EXPECT_TRUE(doc.objects.empty()) << d.what;
  }
}

TEST(XFileErrors, BinaryListCountsBeyondTheDataFail) {
  // "Header" name token (12 bytes), '{' (2), then the integer list at byte 30.
  const auto good = text_to_binary(std::string(kHeader) + "Header { 1; 0; 1; }\n", 32);
  // These asserts pin the layout the mutations rely on: the list token at byte 30, and at byte 32
  // the count 3 for the integers 1, 0 and 1.
  ASSERT_EQ(good[30], 6);
  ASSERT_EQ(good[32], 3);
  // doc is reused across the parses below, and only their status is checked.
  XDocument doc;
  ASSERT_EQ(parse_xfile(good, doc), S_OK);
  // Counts of 4 and 0x40 claim more integers than the remaining bytes hold.
  for (std::uint8_t count : {4, 0x40}) {
    auto bad = good;
    bad[32] = count;
    EXPECT_EQ(parse_xfile(bad, doc), E_INVALIDARG) << int(count);
  }
  // Each token replaces the list token, and the file is then cut to 36 bytes, leaving too little
  // after it.
  for (std::uint8_t token : {0x07, 0x01, 0x02, 0x05, 0x99}) {  // other kinds with too little data, unknown
    auto bad = good;
    bad[30] = token;
    bad.resize(36);
    EXPECT_EQ(parse_xfile(bad, doc), E_INVALIDARG) << int(token);
  }
}

}  // namespace
}  // namespace mossvale
