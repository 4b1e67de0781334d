/*
 * Serialises a Model into the text form of a DirectX .X file. write_x_file writes the header line,
 * then each top-level frame recursively (its transform, its meshes, then its child frames), then
 * each animation set with its animations. An anonymous Writer accumulates every line into one
 * string, indenting by one space per nesting depth. Its helpers print floats with six decimals and
 * end each list element with "," or, after the last, ";". Everything is built in memory and
 * returned as a string; nothing is written to disk here.
 */
#include "tools/gen/xfile.h"

#include <cstdio>

namespace mossvale::gen {

namespace {

class Writer {
 public:
  std::string text;

  void line(int depth, const std::string& s) {
    text.append(size_t(depth), ' ');
    text += s;
    text += '\n';
  }
  // Fixed six decimals give the same text on every run; a value that rounds to negative zero is
  // printed as positive zero, so -0.0000001 becomes "0.000000".
  static std::string num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f", double(v));
    std::string s = buf;
    if (s == "-0.000000") s = "0.000000";
    return s;
  }
  // Element i of n: "," between elements, ";" after the last.
  static const char* sep(size_t i, size_t n) { return i + 1 < n ? "," : ";"; }

  void matrix(int d, const Mat4& m) {
    std::string s;
    // The 16 floats go out in storage order, row by row, so a row-vector Mat4 puts its translation
    // in elements 12 to 14; the last one is closed with ";;".
    for (int i = 0; i < 16; ++i) s += num(m.m[i]) + (i < 15 ? "," : ";;");
    line(d, s);
  }

  void faces(int d, const Mesh& mesh) {
    // Every face is written as a three-index list, so faces must be triangles; the same block is
    // repeated under MeshNormals, so normals are indexed with the position indices.
    line(d, std::to_string(mesh.faces.size()) + ";");
    for (size_t i = 0; i < mesh.faces.size(); ++i) {
      const auto& f = mesh.faces[i];
      line(d, "3;" + std::to_string(f[0]) + "," + std::to_string(f[1]) + "," + std::to_string(f[2]) + ";" +
                  sep(i, mesh.faces.size()));
    }
  }

  void vectors(int d, const std::vector<Vec3>& v) {
    line(d, std::to_string(v.size()) + ";");
    for (size_t i = 0; i < v.size(); ++i)
      line(d, num(v[i].x) + ";" + num(v[i].y) + ";" + num(v[i].z) + ";" + sep(i, v.size()));
  }

  void material(int d, const Material& m) {
    line(d, "Material {");
    line(d + 1, num(m.diffuse[0]) + ";" + num(m.diffuse[1]) + ";" + num(m.diffuse[2]) + ";" + num(m.diffuse[3]) + ";;");
    line(d + 1, num(m.power) + ";");
    line(d + 1, num(m.specular[0]) + ";" + num(m.specular[1]) + ";" + num(m.specular[2]) + ";;");
    line(d + 1, num(m.emissive[0]) + ";" + num(m.emissive[1]) + ";" + num(m.emissive[2]) + ";;");
    if (!m.texture.empty()) {
      line(d + 1, "TextureFilename {");
      line(d + 2, "\"" + m.texture + "\";");
      line(d + 1, "}");
    }
    line(d, "}");
  }

  void mesh(int d, const Mesh& m) {
    line(d, m.name.empty() ? "Mesh {" : "Mesh " + m.name + " {");
    vectors(d + 1, m.positions);
    faces(d + 1, m);

    line(d + 1, "MeshNormals {");
    vectors(d + 2, m.normals);
    faces(d + 2, m);
    line(d + 1, "}");

    if (!m.uvs.empty()) {
      line(d + 1, "MeshTextureCoords {");
      line(d + 2, std::to_string(m.uvs.size()) + ";");
      for (size_t i = 0; i < m.uvs.size(); ++i)
        line(d + 2, num(m.uvs[i].x) + ";" + num(m.uvs[i].y) + ";" + sep(i, m.uvs.size()));
      line(d + 1, "}");
    }

    if (!m.materials.empty()) {
      line(d + 1, "MeshMaterialList {");
      line(d + 2, std::to_string(m.materials.size()) + ";");
      line(d + 2, std::to_string(m.faces.size()) + ";");
      for (size_t i = 0; i < m.faces.size(); ++i) {
        // With face_materials empty every face gets material 0; otherwise it is read by face
        // index, so it needs at least one entry per face.
        int id = m.face_materials.empty() ? 0 : m.face_materials[i];
        line(d + 2, std::to_string(id) + sep(i, m.faces.size()));
      }
      for (const Material& mat : m.materials) material(d + 2, mat);
      line(d + 1, "}");
    }

    if (!m.skin.empty()) {
      line(d + 1, "XSkinMeshHeader {");
      line(d + 2, std::to_string(m.max_weights_per_vertex) + ";");
      line(d + 2, std::to_string(m.max_weights_per_face) + ";");
      line(d + 2, std::to_string(m.skin.size()) + ";");
      line(d + 1, "}");
      for (const SkinWeights& s : m.skin) {
        line(d + 1, "SkinWeights {");
        // The bone's frame name in quotes, then its vertex indices, then their weights in the same
        // order, then the offset matrix.
        line(d + 2, "\"" + s.frame + "\";");
        line(d + 2, std::to_string(s.vertices.size()) + ";");
        for (size_t i = 0; i < s.vertices.size(); ++i)
          line(d + 2, std::to_string(s.vertices[i]) + sep(i, s.vertices.size()));
        for (size_t i = 0; i < s.weights.size(); ++i) line(d + 2, num(s.weights[i]) + sep(i, s.weights.size()));
        matrix(d + 2, s.offset);
        line(d + 1, "}");
      }
    }
    line(d, "}");
  }

  void frame(int d, const Frame& f) {
    line(d, "Frame " + f.name + " {");
    line(d + 1, "FrameTransformMatrix {");
    matrix(d + 2, f.matrix);
    line(d + 1, "}");
    for (const Mesh& m : f.meshes) mesh(d + 1, m);
    for (const Frame& c : f.children) frame(d + 1, c);
    line(d, "}");
  }

  void animation(int d, const Animation& a) {
    line(d, "Animation {");
    // The animated frame is named by reference in braces and has to match the name of a Frame
    // written above.
    line(d + 1, "{" + a.frame + "}");
    if (!a.rotations.empty()) {
      line(d + 1, "AnimationKey {");
      // Key type 0 is rotation; each key is time;4;w,x,y,z;; with the vector part negated.
      line(d + 2, "0;");
      line(d + 2, std::to_string(a.rotations.size()) + ";");
      for (size_t i = 0; i < a.rotations.size(); ++i) {
        // Stored as the conjugate: the reader conjugates rotation keys back.
        const Quat& q = a.rotations[i].value;
        line(d + 2, std::to_string(a.rotations[i].time) + ";4;" + num(q.w) + "," + num(-q.x) + "," + num(-q.y) + "," +
                        num(-q.z) + ";;" + sep(i, a.rotations.size()));
      }
      line(d + 1, "}");
    }
    // Scale keys use type 1 and position keys type 2; each key is time;3;x,y,z;; and an empty list
    // writes no block.
    auto vector_keys = [&](int type, const std::vector<VectorKey>& keys) {
      if (keys.empty()) return;
      line(d + 1, "AnimationKey {");
      line(d + 2, std::to_string(type) + ";");
      line(d + 2, std::to_string(keys.size()) + ";");
      for (size_t i = 0; i < keys.size(); ++i) {
        const Vec3& v = keys[i].value;
        line(d + 2, std::to_string(keys[i].time) + ";3;" + num(v.x) + "," + num(v.y) + "," + num(v.z) + ";;" +
                        sep(i, keys.size()));
      }
      line(d + 1, "}");
    };
    vector_keys(1, a.scales);
    vector_keys(2, a.positions);
    line(d, "}");
  }
};

}  // namespace

std::string write_x_file(const Model& model) {
  Writer w;
  w.line(0, "xof 0303txt 0032");
  w.line(0, "");
  // Frames are written at depth 0 before any animation set; each set's animations are nested one
  // level deeper.
  for (const Frame& f : model.frames) w.frame(0, f);
  for (const AnimationSet& s : model.animation_sets) {
    w.line(0, "AnimationSet " + s.name + " {");
    for (const Animation& a : s.animations) w.animation(1, a);
    w.line(0, "}");
  }
  return w.text;
}

}  // namespace mossvale::gen
