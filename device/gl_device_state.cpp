// Render states, transforms, material and lights: the Direct3D state a draw
// call hands to OpenGL.
#include <algorithm>

#include "device/gl_device_internal.h"

namespace mossvale::gl {
namespace {

// Copies the four channels in r, g, b, a order into a float array, which is the layout that
// glMaterialfv and glLightfv read.
void value_to_floats(const ColorValue& c, float out[4]) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

// Unlisted factors become GL_ONE. These include the two BOTH modes, so apply_blending must rewrite
// those before they reach this function.
GLenum gl_blend(std::uint32_t b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

// Unlisted functions, D3DCMP_ALWAYS among them, become GL_ALWAYS, so such a test passes every
// fragment.
GLenum gl_compare(std::uint32_t f) {
  switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

void apply_blending(std::uint32_t enabled, std::uint32_t src, std::uint32_t dst) {
  if (!enabled) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  // The BOTH modes set both factors from the source state alone and override the destination
  // state. BOTHSRCALPHA gives source alpha and one minus source alpha, and BOTHINVSRCALPHA gives
  // the reverse.
  if (src == D3DBLEND_BOTHSRCALPHA) {
    src = D3DBLEND_SRCALPHA;
    dst = D3DBLEND_INVSRCALPHA;
  } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
    src = D3DBLEND_INVSRCALPHA;
    dst = D3DBLEND_SRCALPHA;
  }
  glBlendFunc(gl_blend(src), gl_blend(dst));
}

// Cull modes name the winding as seen on the screen; drawn upside down, the
// winding OpenGL sees is the other one.
void apply_cull_mode(std::uint32_t mode, bool upside_down) {
  // For CW the front face is CCW, so clockwise triangles are the culled back faces. Upside down,
  // only the front face swaps. Any other mode switches culling off.
  switch (mode) {
    case D3DCULL_CW:
      glEnable(GL_CULL_FACE);
      glFrontFace(upside_down ? GL_CW : GL_CCW);
      glCullFace(GL_BACK);
      break;
    case D3DCULL_CCW:
      glEnable(GL_CULL_FACE);
      glFrontFace(upside_down ? GL_CCW : GL_CW);
      glCullFace(GL_BACK);
      break;
    default: glDisable(GL_CULL_FACE); break;
  }
}

void apply_fill_mode(std::uint32_t mode) {
  switch (mode) {
    case D3DFILL_POINT: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
    case D3DFILL_WIREFRAME: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
    default: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
  }
}

}  // namespace

// Each GL state here is set from render_states_ in full on every call rather than by tracking
// changes, so states left behind by other GL work are overwritten.
void GlDevice::apply_render_states(bool pretransformed) {
  const auto& rs = render_states_;
  // Depth testing needs both the state and an auto depth stencil buffer; without that buffer the
  // test stays off whatever ZENABLE says.
  const bool z = rs[D3DRS_ZENABLE] != D3DZB_FALSE && parameters_.enable_auto_depth_stencil;
  if (z) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(gl_compare(rs[D3DRS_ZFUNC]));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  // Alpha writes are shut off when update_alpha_mask found that the window has alpha bits the back
  // buffer format lacks, so the window's alpha keeps the opaque value it was cleared to.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, mask_window_alpha_ ? GL_FALSE : GL_TRUE);
  apply_blending(rs[D3DRS_ALPHABLENDENABLE], rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND]);
  if (rs[D3DRS_ALPHATESTENABLE]) {
    glEnable(GL_ALPHA_TEST);
    // Only the low byte of the reference is kept, scaled to 0..1: an ALPHAREF of 128 becomes 128 /
    // 255, about 0.502.
    glAlphaFunc(gl_compare(rs[D3DRS_ALPHAFUNC]), static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
  } else {
    glDisable(GL_ALPHA_TEST);
  }
  apply_cull_mode(rs[D3DRS_CULLMODE], upside_down());
  apply_fill_mode(rs[D3DRS_FILLMODE]);
  glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
  if (rs[D3DRS_DITHERENABLE]) glEnable(GL_DITHER); else glDisable(GL_DITHER);
  glDisable(GL_FOG);
  if (rs[D3DRS_MULTISAMPLEANTIALIAS]) glEnable(GL_MULTISAMPLE); else glDisable(GL_MULTISAMPLE);
  // Normals are normalised for lighting and for coordinates generated from
  // them alike, lit or not.
  if (rs[D3DRS_NORMALIZENORMALS] && !pretransformed) glEnable(GL_NORMALIZE); else glDisable(GL_NORMALIZE);
  // OpenGL counts rows from the bottom, except in a picture stored top first.
  glViewport(static_cast<GLint>(viewport_.x),
             upside_down() ? static_cast<GLint>(viewport_.y)
                           : static_cast<GLint>(current_height()) - static_cast<GLint>(viewport_.y + viewport_.height),
             static_cast<GLsizei>(viewport_.width), static_cast<GLsizei>(viewport_.height));
  // In the viewport above, a 600-row target with a viewport at y 100 of height 200 gets an OpenGL
  // origin of 600 - 300 = 300; an upside-down target keeps y 100.
  glDepthRange(viewport_.min_z, viewport_.max_z);
  // User clip planes live in world space: specified while the modelview holds the view.
  glMatrixMode(GL_MODELVIEW);
  // This leaves the modelview holding only the view; apply_transforms loads the draw's own
  // modelview.
  glLoadMatrixf(view_.m);
  for (std::uint32_t i = 0; i < clip_planes_.size(); ++i) {
    const GLenum plane = GL_CLIP_PLANE0 + i;
    // Bit i of CLIPPLANEENABLE switches plane i. Pretransformed vertices skip every plane, since
    // their positions are already in clip space.
    if (!pretransformed && (rs[D3DRS_CLIPPLANEENABLE] & (1u << i))) {
      const GLdouble eq[4] = {clip_planes_[i][0], clip_planes_[i][1], clip_planes_[i][2], clip_planes_[i][3]};
      glClipPlane(plane, eq);
      glEnable(plane);
    } else {
      glDisable(plane);
    }
  }
}

void GlDevice::apply_transforms(bool pretransformed, bool software_blend) {
  glMatrixMode(GL_PROJECTION);
  if (pretransformed) {
    glLoadIdentity();  // the positions are in clip space already, turned over when needed
  } else {
    glLoadMatrixf(gl_projection().m);
  }
  glMatrixMode(GL_MODELVIEW);
  if (pretransformed) {
    glLoadIdentity();
  } else if (software_blend) {
    glLoadMatrixf(view_.m);
  } else {
    // Otherwise the modelview is world_[0] times view_; only the first world matrix is used.
    const Matrix4 mv = multiply(world_[0], view_);
    glLoadMatrixf(mv.m);
  }
}

Matrix4 GlDevice::gl_projection() const {
  // Depth 0..w to OpenGL's -w..w without clip control: z' = 2z - w; and y
  // turned over for a picture stored top first.
  Matrix4 fix;
  // With clip control the projection's 0..w depth is used as it is. Without it, a point on the
  // near plane (z 0) maps to -w and one on the far plane (z w) maps to w.
  if (!has_clip_control_) {
    fix.m[10] = 2.0f;
    fix.m[14] = -1.0f;
  }
  if (upside_down()) fix.m[5] = -1.0f;
  return multiply(projection_, fix);
}

// True only when vertex colour is on, the layout carries a diffuse colour, and at least one of the
// diffuse, ambient or emissive sources names the first vertex colour.
bool GlDevice::color_material_active(const VertexLayout& layout) const {
  return render_states_[D3DRS_COLORVERTEX] != 0 && layout.diffuse >= 0 &&
         (render_states_[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1 ||
          render_states_[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1 ||
          render_states_[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1);
}

void GlDevice::apply_lighting(bool lit, const VertexLayout& layout) {
  if (!lit) {
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_COLOR_SUM);
    return;
  }
  glEnable(GL_LIGHTING);
  const auto& rs = render_states_;
  float ambient[4];
  color_to_floats(rs[D3DRS_AMBIENT], ambient);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[D3DRS_LOCALVIEWER] ? 1 : 0);
  // Lighting is one-sided: back faces are lit with the front's normal.
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
  const bool specular = rs[D3DRS_SPECULARENABLE] != 0;
  // Separate specular adds the specular term after texturing. With specular off, apply_material
  // also zeroes the material's specular.
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, specular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
  apply_material(layout);
  apply_lights();
}

void GlDevice::apply_material(const VertexLayout& layout) {
  const auto& rs = render_states_;
  float c[4];
  value_to_floats(material_.diffuse, c);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
  value_to_floats(material_.ambient, c);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
  value_to_floats(material_.emissive, c);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
  if (rs[D3DRS_SPECULARENABLE] != 0) {
    value_to_floats(material_.specular, c);
  } else {
    c[0] = c[1] = c[2] = c[3] = 0.0f;
  }
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c);
  // OpenGL rejects shininess outside 0..128, so the power is clamped; a power of 200 lights as
  // 128.
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material_.power, 0.0f, 128.0f));

  if (!color_material_active(layout)) {
    glDisable(GL_COLOR_MATERIAL);
    return;
  }
  const bool diffuse = rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
  const bool ambient = rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
  // OpenGL follows one material colour from the vertex colour. Diffuse and ambient together give
  // AMBIENT_AND_DIFFUSE, and either alone gives itself. When neither matched,
  // color_material_active guarantees the emissive source did, so EMISSION is used. An emissive
  // source alongside diffuse or ambient is not followed.
  GLenum which = GL_DIFFUSE;
  if (diffuse && ambient) which = GL_AMBIENT_AND_DIFFUSE;
  else if (ambient) which = GL_AMBIENT;
  else if (!diffuse) which = GL_EMISSION;
  glColorMaterial(GL_FRONT_AND_BACK, which);
  glEnable(GL_COLOR_MATERIAL);
}

// Lights are given in world space: specified while the modelview holds the view.
void GlDevice::apply_lights() {
  glMatrixMode(GL_MODELVIEW);
  // The push and pop keep the caller's modelview. Light positions and directions are fixed by the
  // matrix current when they are set.
  glPushMatrix();
  glLoadMatrixf(view_.m);
  GLenum gl_light = GL_LIGHT0;
  float c[4];
  // Enabled lights take GL_LIGHT0 to GL_LIGHT7 in the order lights_ iterates; a ninth or later
  // enabled light is skipped.
  for (const auto& [index, slot] : lights_) {
    (void)index;
    if (!slot.enabled || gl_light > GL_LIGHT7) continue;
    const Light& l = slot.light;
    glEnable(gl_light);
    value_to_floats(l.diffuse, c);
    glLightfv(gl_light, GL_DIFFUSE, c);
    value_to_floats(l.ambient, c);
    glLightfv(gl_light, GL_AMBIENT, c);
    value_to_floats(l.specular, c);
    glLightfv(gl_light, GL_SPECULAR, c);
    if (l.type == D3DLIGHT_DIRECTIONAL) {
      // A w of 0 makes the position a direction towards the light, so the light's direction, which
      // points away from it, is negated.
      const float towards[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0.0f};
      glLightfv(gl_light, GL_POSITION, towards);
      glLightf(gl_light, GL_SPOT_CUTOFF, 180.0f);
      glLightf(gl_light, GL_CONSTANT_ATTENUATION, 1.0f);
      glLightf(gl_light, GL_LINEAR_ATTENUATION, 0.0f);
      glLightf(gl_light, GL_QUADRATIC_ATTENUATION, 0.0f);
    } else {
      const float position[4] = {l.position.x, l.position.y, l.position.z, 1.0f};
      glLightfv(gl_light, GL_POSITION, position);
      // If all three factors were zero, OpenGL would divide by zero, so the constant term becomes
      // 1, meaning no attenuation.
      const float a0 = (l.attenuation0 == 0 && l.attenuation1 == 0 && l.attenuation2 == 0) ? 1.0f : l.attenuation0;
      glLightf(gl_light, GL_CONSTANT_ATTENUATION, a0);
      glLightf(gl_light, GL_LINEAR_ATTENUATION, l.attenuation1);
      glLightf(gl_light, GL_QUADRATIC_ATTENUATION, l.attenuation2);
      if (l.type == D3DLIGHT_SPOT) {
        const float dir[3] = {l.direction.x, l.direction.y, l.direction.z};
        glLightfv(gl_light, GL_SPOT_DIRECTION, dir);
        // phi is the full outer cone angle in radians, while OpenGL wants the half angle in
        // degrees, 0..90. For example, a phi of 1.0 gives 28.6 degrees.
        glLightf(gl_light, GL_SPOT_CUTOFF, std::clamp(l.phi * 0.5f * 57.29578f, 0.0f, 90.0f));
        // The falloff serves as the spot exponent, clamped to OpenGL's 0..128.
        glLightf(gl_light, GL_SPOT_EXPONENT, std::clamp(l.falloff, 0.0f, 128.0f));
      } else {
        glLightf(gl_light, GL_SPOT_CUTOFF, 180.0f);
      }
    }
    ++gl_light;
  }
  // Lights used by an earlier call beyond those set now are switched off.
  for (; gl_light <= GL_LIGHT7; ++gl_light) glDisable(gl_light);
  glPopMatrix();
}

}  // namespace mossvale::gl
