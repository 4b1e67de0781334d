/*
 * Builds the readable report of a loaded model line by line into an Out buffer, indenting two
 * spaces per depth level. describe_model prints the file name and bounding sphere, then walks the
 * frame tree with describe_frames, which loops over siblings, recurses into children and hands
 * meshes to describe_mesh and animation keys to describe_keys. It finishes by listing each
 * animation set with its length and the targets of its animations. The options choose whether keys
 * and raw vertex data are printed, and with_device is set from the model so a missing texture is
 * only marked where one could have been loaded.
 */
#include "models/model_info.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace mossvale {
namespace {

class Out {
 public:
  std::string text;
  void line(int depth, const std::string& s) {
    // Depth 2 gives four leading spaces.
    text.append(static_cast<std::size_t>(depth) * 2, ' ');
    text += s;
    text += '\n';
  }
};

// Lets GCC and Clang check each call's arguments against its format string.
std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* format, ...) {
  // vsnprintf writes at most 511 characters plus the terminator, so longer results come back cut
  // to that length; long lines are built by joining pieces with +.
  char buf[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

// %.6g keeps six significant digits: 0.5 prints as "0.5" and 1234567 as "1.23457e+06".
std::string num(float v) { return fmt("%.6g", static_cast<double>(v)); }

// Rows are separated by " | ", so an identity matrix prints as "[1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 0
// 0 1]".
std::string matrix_text(const Matrix4& m) {
  std::string s = "[";
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) s += (c ? " " : "") + num(m(r, c));
    s += r < 3 ? " | " : "]";
  }
  return s;
}

std::string vec_text(const Vec3& v) { return "(" + num(v.x) + ", " + num(v.y) + ", " + num(v.z) + ")"; }

std::string color_text(const ColorValue& c) {
  return "(" + num(c.r) + " " + num(c.g) + " " + num(c.b) + " " + num(c.a) + ")";
}

std::string name_text(const std::optional<std::string>& name) {
  return name ? "\"" + *name + "\"" : std::string("(unnamed)");
}

// Every vertex is printed as raw 4-byte floats across its stride, whatever the format, so a
// 24-byte row shows six numbers.
void describe_mesh_data(Out& out, int depth, const Mesh& m) {
  for (std::uint32_t v = 0; v < m.vertex_count; ++v) {
    std::string s = fmt("v%u:", v);
    for (std::uint32_t b = 0; b < m.stride; b += 4) {
      float f;
      std::memcpy(&f, &m.vertices[static_cast<std::size_t>(v) * m.stride + b], 4);
      s += " " + num(f);
    }
    out.line(depth, s);
  }
  std::string s = "indices:";
  // Three indices per face, read through the mesh's index().
  for (std::size_t i = 0; i < static_cast<std::size_t>(m.face_count) * 3; ++i) s += fmt(" %u", m.index(i));
  out.line(depth, s);
  s = "attributes:";
  for (std::uint32_t a : m.attributes) s += fmt(" %u", a);
  out.line(depth, s);
}

void describe_mesh(Out& out, int depth, const ModelMesh& mesh, const ModelInfoOptions& options) {
  // A skinned mesh whose blended mesh is gone has nothing to count.
  const Mesh* m = mesh.drawable();
  if (!m) {
    out.line(depth, "mesh " + name_text(mesh.name) + ": released");
    return;
  }
  out.line(depth, "mesh " + name_text(mesh.name) +
                      fmt(": %u vertices, %u faces, fvf 0x%03X (%s), %s indices, %u attribute groups",
                          m->vertex_count, m->face_count, m->fvf, describe_fvf(m->fvf).c_str(),
                          m->uses_32bit_indices() ? "32-bit" : "16-bit", mesh.attribute_group_count));
  for (std::size_t i = 0; i < mesh.materials.size(); ++i) {
    const Material& mat = mesh.materials[i];
    std::string texture = "no texture";
    // Materials, texture names and textures share an index; an empty name or a missing slot prints
    // "no texture".
    if (i < mesh.texture_names.size() && !mesh.texture_names[i].empty())
      texture = "texture \"" + mesh.texture_names[i] + "\"" +
                (!options.with_device || (i < mesh.textures.size() && mesh.textures[i]) ? "" : " (not loaded)");
    out.line(depth + 1, fmt("material %zu: diffuse ", i) + color_text(mat.diffuse) + " power " +
                            num(mat.power) + " specular " + color_text(mat.specular) + " emissive " +
                            color_text(mat.emissive) + ", " + texture);
  }
  if (mesh.skinned()) {
    std::string bones = fmt("bones %zu:", mesh.bone_names.size());
    for (const std::string& b : mesh.bone_names) bones += " \"" + b + "\"";
    out.line(depth + 1, bones);
    out.line(depth + 1, fmt("max influences per face %u", mesh.max_face_influences));
    if (mesh.blended) {
      // One line per bone combination: its material, its face and vertex ranges as start+count,
      // and its bone ids.
      for (std::size_t g = 0; g < mesh.blended->combinations.size(); ++g) {
        const BoneCombination& c = mesh.blended->combinations[g];
        std::string s = fmt("group %zu: material %u, faces %u+%u, vertices %u+%u, bones", g, c.attrib_id,
                            c.face_start, c.face_count, c.vertex_start, c.vertex_count);
        for (std::int32_t id : c.bone_ids) s += fmt(" %d", id);
        out.line(depth + 2, s);
      }
    }
    // Bone offset matrices are printed only together with the raw vertex data.
    if (options.vertices)
      for (std::size_t b = 0; b < mesh.bone_offsets.size(); ++b)
        out.line(depth + 2, fmt("offset %zu ", b) + matrix_text(mesh.bone_offsets[b]));
  }
  if (options.vertices) describe_mesh_data(out, depth + 1, *m);
}

// An empty key list prints nothing. `value` turns a key's value into text and is passed as a
// lambda or one of the helper functions above.
template <typename K, typename F>
void describe_keys(Out& out, int depth, const char* kind, const std::vector<K>& keys, F value) {
  if (keys.empty()) return;
  out.line(depth, fmt("%s keys %zu", kind, keys.size()));
  for (const K& k : keys) out.line(depth + 1, fmt("%u: ", k.time) + value(k.value));
}

void describe_frames(Out& out, int depth, const ModelFrame* frame, const ModelInfoOptions& options) {
  for (const ModelFrame* f = frame; f; f = f->next_sibling.get()) {
    // Animation sets also have is_animation set by the loader, so they must be tested first.
    if (f->is_animation_set) {
      out.line(depth, "animation set " + name_text(f->name));
    } else if (f->is_animation) {
      out.line(depth, "animation " + name_text(f->name) + " target " +
                          (f->target ? name_text(f->target->name) : std::string("none")) +
                          fmt(": %zu rotation, %zu scale, %zu position, %zu matrix keys",
                              f->rotation_keys.size(), f->scale_keys.size(), f->position_keys.size(),
                              f->matrix_keys.size()));
      if (options.keys) {
        describe_keys(out, depth + 1, "rotation", f->rotation_keys, [](const Quaternion& q) {
          return "(" + num(q.x) + ", " + num(q.y) + ", " + num(q.z) + ", " + num(q.w) + ")";
        });
        describe_keys(out, depth + 1, "scale", f->scale_keys, vec_text);
        describe_keys(out, depth + 1, "position", f->position_keys, vec_text);
        describe_keys(out, depth + 1, "matrix", f->matrix_keys, matrix_text);
      }
    } else {
      out.line(depth, "frame " + name_text(f->name) + " local " + matrix_text(f->local));
    }
    // A frame's meshes and children of every kind print one level deeper, after the frame's own
    // line; this includes frames nested inside animations.
    for (const auto& mesh : f->meshes) describe_mesh(out, depth + 1, *mesh, options);
    describe_frames(out, depth + 1, f->first_child.get(), options);
  }
}

}  // namespace

// Prints the position type first, then the flags, joined with "|": FVF_XYZ | FVF_NORMAL | FVF_TEX1
// gives "XYZ|NORMAL|TEX1". Position types and bits not listed here are left out, so a format made
// only of those gives an empty string.
std::string describe_fvf(std::uint32_t fvf) {
  std::string s;
  auto add = [&](const char* part) {
    if (!s.empty()) s += "|";
    s += part;
  };
  switch (fvf & FVF_POSITION_MASK) {
    case FVF_XYZ: add("XYZ"); break;
    case FVF_XYZB1: add("XYZB1"); break;
    case FVF_XYZB2: add("XYZB2"); break;
    case FVF_XYZB3: add("XYZB3"); break;
    case FVF_XYZB4: add("XYZB4"); break;
    case FVF_XYZB5: add("XYZB5"); break;
    default: break;
  }
  if (fvf & FVF_NORMAL) add("NORMAL");
  if (fvf & FVF_DIFFUSE) add("DIFFUSE");
  if (fvf & FVF_TEX1) add("TEX1");
  return s;
}

std::string describe_model(const Model& model, const ModelInfoOptions& given) {
  ModelInfoOptions options = given;
  // Overrides whatever the caller passed, since only the model knows whether textures could have
  // been made.
  options.with_device = model.device() != nullptr;
  Out out;
  const ModelFile* file = model.current_file();
  if (!file) {
    out.line(0, "no model loaded");
    return out.text;
  }
  out.line(0, "model \"" + file->file_name + "\"");
  out.line(0, "bounding sphere centre " + vec_text(file->centre) + " radius " + num(file->radius));
  out.line(0, "frames:");
  describe_frames(out, 1, file->root.get(), options);
  out.line(0, fmt("animation sets: %d", model.animation_count()));
  for (int i = 0; i < model.animation_count(); ++i) {
    const AnimationSetEntry& e = model.animation_sets()[i];
    std::string targets;
    int count = 0;
    // Only the set's direct children flagged as animations are counted; a missing target prints
    // "none".
    for (const ModelFrame* a = e.set->first_child.get(); a; a = a->next_sibling.get()) {
      if (!a->is_animation) continue;
      ++count;
      targets += " " + (a->target ? name_text(a->target->name) : std::string("none"));
    }
    out.line(1, fmt("%d ", i) + name_text(e.set->name) + " length " + num(e.length) +
                    fmt(" ticks (%.4g s), %d animations, targets:", e.length / model.ticks_per_second(), count) +
                    targets);
  }
  return out.text;
}

}  // namespace mossvale
