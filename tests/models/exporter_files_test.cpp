// Files as other exporters write them: letter case of template names, records
// of templates the reader does not know, vertex declarations, faces blended
// with up to six (and more) bones, references to objects the file lacks, and
// a playback rate of the file's own. Each fixture loads in every form.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "models/model.h"
#include "tests/models/test_support.h"
#include "tests/models/xfile_writer.h"

namespace mossvale {
namespace {

using testing::bytes_of;
using testing::read_fixture;

// An encoding of the fixture text: its label and the function that turns the text into the bytes
// to load.
struct Form {
  const char* name;
  std::function<std::vector<std::uint8_t>(const std::string&)> make;
};

// Each fixture is loaded as plain text, converted to binary, and converted to binary then
// compressed. The two conversions pass different second arguments to text_to_binary.
const Form kForms[] = {
    {"text", [](const std::string& t) { return bytes_of(t); }},
    {"binary", [](const std::string& t) { return testing::text_to_binary(t, 32); }},
    {"compressed binary", [](const std::string& t) { return testing::compress(testing::text_to_binary(t, 64)); }},
};

// Null when the frame is absent or has no mesh, so the checks can assert on the result.
const ModelMesh* first_mesh(const Model& model, std::string_view frame_name) {
  const ModelFrame* frame = model.find_frame(frame_name);
  return frame && !frame->meshes.empty() ? frame->meshes.front().get() : nullptr;
}

template <typename T>
T vertex_field(const Mesh& mesh, std::uint32_t vertex, int offset) {
  T value{};
  // Reads sizeof(T) bytes at vertex * stride + offset. memcpy does not depend on the alignment of
  // the byte buffer.
  std::memcpy(&value, &mesh.vertices[std::size_t(vertex) * mesh.stride + std::size_t(offset)], sizeof value);
  return value;
}

// The blended vertex at position p, or -1.
int blended_vertex_at(const Mesh& mesh, const Vec3& p) {
  // Positions are compared exactly, so the point must be one the file stores, and the first
  // matching vertex wins.
  for (std::uint32_t v = 0; v < mesh.vertex_count; ++v) {
    const Vec3 q = vertex_field<Vec3>(mesh, v, 0);
    if (q.x == p.x && q.y == p.y && q.z == p.z) return int(v);
  }
  return -1;
}

// Plays the first animation set for `seconds` and returns the playback time.
float ticks_after(Model& model, float seconds) {
  // Only index and length are set. From the default start time, 0.5 s at 24 ticks per second
  // returns 12.
  AnimationState state;
  state.index = 0;
  state.length = model.animation_length(0);
  model.play(state);
  model.advance(seconds);
  return model.animation_state().time;
}

// A fixture under exporters/ and the checks run on the model loaded from each form.
struct ExporterCase {
  const char* fixture;
  std::function<void(Model&)> check;
};

const ExporterCase kCases[] = {
    {"mixed_case.x",
     [](Model& model) {
       const ModelMesh* mesh = first_mesh(model, "Root");
       ASSERT_NE(mesh, nullptr);
       ASSERT_EQ(mesh->texture_names.size(), 1u);
       EXPECT_EQ(mesh->texture_names[0], "leaf.png");
       EXPECT_EQ(mesh->skin.mesh.face_count, 1u);
     }},
    {"unknown_child.x",
     [](Model& model) {
       const ModelMesh* mesh = first_mesh(model, "Root");
       ASSERT_NE(mesh, nullptr);
       // The normals behind the unknown record were read.
       const Mesh& m = mesh->skin.mesh;
       const VertexLayout layout = vertex_layout(m.fvf);
       ASSERT_GE(layout.normal, 0);
       // A z of 1 for vertex 1's normal shows the reader stepped over the unknown record and read
       // the normals after it.
       EXPECT_EQ(vertex_field<Vec3>(m, 1, layout.normal).z, 1.0f);
     }},
    {"decl_data.x",
     [](Model& model) {
       const ModelMesh* mesh = first_mesh(model, "Root");
       ASSERT_NE(mesh, nullptr);
       const Mesh& m = mesh->skin.mesh;
       const VertexLayout layout = vertex_layout(m.fvf);
       ASSERT_GE(layout.normal, 0);
       ASSERT_GE(layout.texcoord, 0);
       const Vec3 expected_normals[] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
       const float expected_uv[][2] = {{0, 0}, {1, 0}, {0, -1}};
       for (std::uint32_t v = 0; v < 3; ++v) {
         const Vec3 n = vertex_field<Vec3>(m, v, layout.normal);
         EXPECT_EQ(n.x, expected_normals[v].x) << v;
         EXPECT_EQ(n.y, expected_normals[v].y) << v;
         EXPECT_EQ(n.z, expected_normals[v].z) << v;
         EXPECT_EQ(vertex_field<float>(m, v, layout.texcoord), expected_uv[v][0]) << v;
         // The second texture coordinate sits 4 bytes after the first.
         EXPECT_EQ(vertex_field<float>(m, v, layout.texcoord + 4), expected_uv[v][1]) << v;
       }
     }},
    {"six_bones.x",
     [](Model& model) {
       const ModelMesh* mesh = first_mesh(model, "Root");
       ASSERT_NE(mesh, nullptr);
       ASSERT_NE(mesh->blended, nullptr);
       EXPECT_EQ(mesh->max_face_influences, 6u);
       // Six influences store five weights, with the sixth taken as the remainder, hence
       // FVF_XYZB5.
       EXPECT_EQ(mesh->blended->mesh.fvf & FVF_POSITION_MASK, FVF_XYZB5);
       ASSERT_EQ(mesh->blended->combinations.size(), 1u);
       EXPECT_EQ(mesh->blended->combinations[0].bone_ids, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
     }},
    {"seven_bones.x",
     [](Model& model) {
       const ModelMesh* mesh = first_mesh(model, "Root");
       ASSERT_NE(mesh, nullptr);
       ASSERT_NE(mesh->blended, nullptr);
       EXPECT_EQ(mesh->max_face_influences, 6u);
       ASSERT_EQ(mesh->blended->combinations.size(), 1u);
       // B6 (bone 2, 0.05 on the first corner) is gone; that corner's other
       // weights make up the whole again.
       EXPECT_EQ(mesh->blended->combinations[0].bone_ids, (std::vector<std::int32_t>{0, 1, 3, 4, 5, 6}));
       const Mesh& m = mesh->blended->mesh;
       const int corner = blended_vertex_at(m, Vec3(0, 0, 0));
       ASSERT_GE(corner, 0);
       // Weights start at byte 12, after the position. Dropping B6's 0.05 leaves 0.95, so 0.5 and
       // 0.45 are each divided by 0.95.
       EXPECT_NEAR(vertex_field<float>(m, corner, 12), 0.5f / 0.95f, 1e-6f);
       EXPECT_NEAR(vertex_field<float>(m, corner, 16), 0.45f / 0.95f, 1e-6f);
       for (int slot = 2; slot < 5; ++slot) EXPECT_EQ(vertex_field<float>(m, corner, 12 + 4 * slot), 0.0f) << slot;
     }},
    {"unknown_reference.x",
     [](Model& model) {
       ASSERT_NE(model.find_frame("Root"), nullptr);
       EXPECT_NE(first_mesh(model, "Root"), nullptr);
     }},
    {"ticks_24.x",
     [](Model& model) {
       EXPECT_EQ(model.ticks_per_second(), 24.0f);
       EXPECT_EQ(ticks_after(model, 0.5f), 12.0f);
       model.update_frame_matrices(Matrix4{});
       // The root matrix passed in is the identity, so the local x comes from the sampled keys
       // alone.
       EXPECT_NEAR(model.find_frame("Root")->local(3, 0), 0.5f, 1e-6f);
     }},
};

// Each fixture is read once and loaded afresh in each form. SCOPED_TRACE names the fixture and
// form in any failure.
TEST(ExporterFiles, EachFixtureLoadsInEveryForm) {
  for (const ExporterCase& c : kCases) {
    const std::string text = read_fixture(std::string("exporters/") + c.fixture);
    ASSERT_FALSE(text.empty()) << c.fixture;
    for (const Form& form : kForms) {
      SCOPED_TRACE(std::string(c.fixture) + " as " + form.name);
      Model model(c.fixture);
      std::string error;
      ASSERT_EQ(testing::load_bytes(model, form.make(text), &error), S_OK) << error;
      c.check(model);
    }
  }
}

TEST(ExporterFiles, WithoutAnimTicksPerSecondPlaybackKeeps4800TicksPerSecond) {
  std::string text = read_fixture("exporters/ticks_24.x");
  const std::size_t at = text.find("AnimTicksPerSecond");
  ASSERT_NE(at, std::string::npos);
  // Removes the whole AnimTicksPerSecond object, from its name through the first closing brace
  // after it: count = brace + 1 - at.
  text.erase(at, text.find('}', at) + 1 - at);
  auto model = testing::loaded(text);
  ASSERT_NE(model, nullptr);
  // Without that object the rate is 4800 ticks per second, so 0.5 s gives 2400.
  EXPECT_EQ(ticks_after(*model, 0.5f), 2400.0f);
}

// The reasons stay specific; these keep failing.
TEST(ExporterFiles, AnimationsNamingNoFrameAndBadDeclarationsStillFail) {
  // A frame and mesh left open, with three vertices and one face. The declaration cases append a
  // DeclData and then close the mesh and frame.
  const std::string frame = "Frame Root { Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; ";
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"animation naming no frame", "AnimationSet s { Animation { { Nowhere } } }\n", "unknown frame"},
      {"rate of 0", "AnimTicksPerSecond { 0; }\n", "ticks per second"},
      {"declaration type beyond the known ones", frame + "DeclData { 1; 99;0;3;0;; 0;; } } }\n", "unknown type"},
      {"declaration data for fewer vertices", frame + "DeclData { 1; 2;0;3;0;; 3; 0,0,0; } } }\n", "shorter"},
  };
  for (const Case& c : cases) {
    Model model("bad.x");
    std::string error;
    // Each case must fail with E_INVALIDARG, and its error text must contain the case's reason.
    EXPECT_EQ(testing::load_text(model, std::string(testing::kHeader) + c.text, &error), E_INVALIDARG) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
}  // namespace mossvale
