// Textures, their OpenGL formats, and the texture stages: samplers, the
// combiners, texture coordinates and the texture transform.
#include <algorithm>

#include "device/gl_device_internal.h"

namespace mossvale::gl {
namespace {

// Only mirror, clamp and border are translated; every other value, wrap included, becomes
// GL_REPEAT.
GLenum gl_address(std::uint32_t a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

// One combiner source for a Direct3D argument.
void combiner_source(GLenum source_slot, GLenum operand_slot, std::uint32_t arg, std::uint32_t stage, bool alpha) {
  // Arguments not handled below (any selector other than diffuse, current, texture or factor) read
  // the vertex colour, as this default does.
  GLenum source = GL_PRIMARY_COLOR;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: source = GL_PRIMARY_COLOR; break;
    // Stage 0 has no previous unit output, so current reads the vertex colour there.
    case D3DTA_CURRENT: source = stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS; break;
    case D3DTA_TEXTURE: source = GL_TEXTURE; break;
    // GL_CONSTANT reads the unit's GL_TEXTURE_ENV_COLOR, which apply_texture_stages sets from the
    // texture factor before the combiners.
    case D3DTA_TFACTOR: source = GL_CONSTANT; break;
    default: source = GL_PRIMARY_COLOR; break;
  }
  glTexEnvi(GL_TEXTURE_ENV, source_slot, static_cast<GLint>(source));
  const bool complement = (arg & D3DTA_COMPLEMENT) != 0;
  GLenum operand;
  // The alpha combiner accepts only alpha operands, and alpha-replicate on a colour argument
  // likewise takes the source's alpha; the complement flag picks the one-minus form in either
  // case.
  if (alpha || (arg & D3DTA_ALPHAREPLICATE)) {
    operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
  } else {
    operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
  }
  glTexEnvi(GL_TEXTURE_ENV, operand_slot, static_cast<GLint>(operand));
}

// All four are cleared, q included, because apply_screen_layer enables generation of q and a later
// draw would otherwise keep it on that unit.
void disable_coordinate_generation() {
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
  glDisable(GL_TEXTURE_GEN_Q);
}

}  // namespace

// Returns 0 for any format without a mapping; supports_texture_format treats 0 as unsupported.
// DXT2 shares DXT3's format and DXT4 shares DXT5's.
GLint texture_internal_format(Format format) {
  switch (format) {
    case D3DFMT_A8R8G8B8: return GL_RGBA8;
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8: return GL_RGB8;
    case D3DFMT_R5G6B5: return GL_RGB565;  // six bits of green
    case D3DFMT_X1R5G5B5: return GL_RGB5;
    case D3DFMT_A1R5G5B5: return GL_RGB5_A1;
    case D3DFMT_A4R4G4B4: return GL_RGBA4;
    case D3DFMT_DXT1: return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3: return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    default: return 0;
  }
}

// ------------------------------------------------------------------ GlTexture
GlTexture::GlTexture(std::shared_ptr<ContextLife> life, std::uint32_t width, std::uint32_t height,
                     std::uint32_t levels, Format format, Pool pool, std::uint32_t usage)
    : Texture(width, height, levels, format, pool, usage), life_(std::move(life)) {
  // Every GL call below acts on the current context, so the device's context is made current
  // first.
  life_->make_current();
  glGenTextures(1, &name_);
  glBindTexture(GL_TEXTURE_2D, name_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  // The level range is capped at the levels this texture has, e.g. 3 levels gives a maximum level
  // of 2, so GL never expects a level that is not uploaded.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(level_count() - 1));
  // Every level exists from the start (black), so the texture is complete
  // whatever the loader fills in.
  const GLint internal = texture_internal_format(format);
  // One zero buffer sized for level 0 at 4 bytes a pixel is reused for every level, each of which
  // is no larger; GL converts the RGBA bytes into the internal format, compressed ones included.
  std::vector<std::uint8_t> zero(std::size_t{level_width(0)} * level_height(0) * 4, 0);
  for (std::uint32_t level = 0; level < level_count(); ++level) {
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), internal, static_cast<GLsizei>(level_width(level)),
                 static_cast<GLsizei>(level_height(level)), 0, GL_RGBA, GL_UNSIGNED_BYTE, zero.data());
  }
}

GlTexture::~GlTexture() {
  // GL names are deleted only while the context lives; the framebuffer and depth renderbuffer are
  // freed only when they were made (nonzero).
  if (life_->alive && name_ != 0) {
    life_->make_current();
    glDeleteTextures(1, &name_);
    if (target_fbo_ != 0) glDeleteFramebuffers(1, &target_fbo_);
    if (target_depth_ != 0) glDeleteRenderbuffers(1, &target_depth_);
  }
}

Status GlTexture::set_level(std::uint32_t level, const Image& pixels) {
  // Rejects an out-of-range level, a size other than that level's, or a pixel buffer not exactly
  // width * height * 4 bytes (a 4 x 2 image needs 32), before any GL work.
  if (level >= level_count() || pixels.width != level_width(level) || pixels.height != level_height(level) ||
      pixels.rgba.size() != std::size_t{pixels.width} * pixels.height * 4) {
    return D3DERR_INVALIDCALL;
  }
  if (!life_->alive) return D3DERR_INVALIDDEVICE;
  life_->make_current();
  glBindTexture(GL_TEXTURE_2D, name_);
  // Image rows carry no padding, so the unpack alignment is set to 1 to read them tightly.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), texture_internal_format(format()),
               static_cast<GLsizei>(pixels.width), static_cast<GLsizei>(pixels.height), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, pixels.rgba.data());
  // Any GL error pending after the upload is reported as lack of video memory.
  return glGetError() == GL_NO_ERROR ? S_OK : D3DERR_OUTOFVIDEOMEMORY;
}

// ------------------------------------------------------------------ creation
Status GlDevice::create_texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                                Format format, Pool pool, TexturePtr& out) {
  // Cleared first, so every failing return leaves out empty rather than holding an earlier
  // texture.
  out.reset();
  // Size and format are checked against the device limits; the level count is passed on unchecked.
  if (width == 0 || height == 0 || width > caps_.max_texture_width || height > caps_.max_texture_height ||
      !supports_texture_format(format)) {
    return D3DERR_INVALIDCALL;
  }
  life_->make_current();
  // Drains errors left by earlier calls, so the check after construction sees only errors raised
  // while making this texture.
  while (glGetError() != GL_NO_ERROR) {
  }
  auto texture = std::make_shared<GlTexture>(life_, width, height, levels, format, pool, usage);
  if (glGetError() != GL_NO_ERROR) return D3DERR_OUTOFVIDEOMEMORY;
  out = std::move(texture);
  return S_OK;
}

bool GlDevice::supports_texture_format(Format format) {
  // No GL internal format means unsupported; the compressed DXT formats further need the S3TC
  // extension.
  if (texture_internal_format(format) == 0) return false;
  switch (format) {
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return has_s3tc();
    default: return true;
  }
}

bool GlDevice::has_s3tc() {
  // s3tc_ below zero means not yet asked; the extension is queried once, with the context current,
  // and cached as 1 or 0.
  if (s3tc_ < 0) {
    life_->make_current();
    s3tc_ = SDL_GL_ExtensionSupported("GL_EXT_texture_compression_s3tc") ? 1 : 0;
  }
  return s3tc_ == 1;
}

// ------------------------------------------------------------------ stages
void GlDevice::apply_texture_stages(const VertexLayout& layout, const std::uint8_t* base, std::uint32_t stride) {
  // disabled becomes true at the first stage whose colour op is disable, and that stage and every
  // later one are switched off. free_stage records that first unused unit, or stays at max_stages_
  // when every stage is in use, which keeps the screen layer off.
  bool disabled = false;
  std::uint32_t free_stage = max_stages_;
  float factor[4];
  // The factor is converted once here and then given to each enabled unit, since the environment
  // colour belongs to each unit.
  color_to_floats(render_states_[D3DRS_TEXTUREFACTOR], factor);
  for (std::uint32_t s = 0; s < max_stages_; ++s) {
    const auto& t = stage_states_[s];
    // Binding, environment and generation state follow the server-side active unit, while the
    // coordinate array pointer follows the client-side one, so both must point at stage s.
    glActiveTexture(GL_TEXTURE0 + s);
    glClientActiveTexture(GL_TEXTURE0 + s);
    if (disabled || t[D3DTSS_COLOROP] == D3DTOP_DISABLE) {
      if (!disabled) free_stage = s;
      disabled = true;
      glDisable(GL_TEXTURE_2D);
      disable_coordinate_generation();
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      continue;
    }
    glEnable(GL_TEXTURE_2D);
    apply_sampler(s);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
    // Colour and alpha are combined separately, each with its own op and pair of arguments.
    combiner(s, t[D3DTSS_COLOROP], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2], false);
    combiner(s, t[D3DTSS_ALPHAOP], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2], true);
    apply_texture_coordinates(s, layout, base, stride);
  }
  // The layer is added only when drawing to the back buffer with untransformed vertices, whose eye
  // position it needs, and when a unit is left free.
  if (screen_layer_ && !render_target_ && !layout.pretransformed && free_stage < max_stages_)
    apply_screen_layer(free_stage);
  // Unit 0 is left active so later texture calls on this device act on stage 0.
  glActiveTexture(GL_TEXTURE0);
  glClientActiveTexture(GL_TEXTURE0);
}

void GlDevice::set_screen_layer(const TexturePtr& layer) {
  auto texture = std::dynamic_pointer_cast<GlTexture>(layer);
  // A texture that is not a GlTexture, belongs to another context or is not a render target leaves
  // screen_layer_ null, which turns the layer off.
  if (texture && (texture->life() != life_.get() || (texture->usage() & D3DUSAGE_RENDERTARGET) == 0)) texture.reset();
  screen_layer_ = std::move(texture);
}

// The layer's texel under each pixel added to the colour the stages made.
// Its coordinates are the pixel's place in the viewport, from the vertex's
// clip-space position (the camera-space position through the projection),
// with the rows top first as the layer stores them; OpenGL divides by w per
// pixel, so they land on the pixel as the lay-back pass's do.
void GlDevice::apply_screen_layer(std::uint32_t stage) {
  glActiveTexture(GL_TEXTURE0 + stage);
  glClientActiveTexture(GL_TEXTURE0 + stage);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, screen_layer_->name());
  // Nearest filtering and edge clamping make each pixel read exactly its own texel, and positions
  // at the border never wrap to the far side.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  // Colour is the previous result plus the layer texel; alpha passes the previous value through
  // unchanged.
  combiner(stage, D3DTOP_ADD, D3DTA_CURRENT, D3DTA_TEXTURE, false);
  combiner(stage, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT, true);
  // All four coordinates are generated, so the vertex coordinate array is turned off.
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  // Camera-space position as (s, t, r, q): planes given under an identity
  // modelview are taken as they are.
  glMatrixMode(GL_MODELVIEW);
  // Eye planes are taken through the inverse of the modelview current when they are given, so
  // loading the identity keeps them as written and s, t, r, q come out as eye x, y, z, w.
  glPushMatrix();
  glLoadIdentity();
  static constexpr float kPlanes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  static constexpr GLenum kCoords[4] = {GL_S, GL_T, GL_R, GL_Q};
  static constexpr GLenum kGen[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
  for (int i = 0; i < 4; ++i) {
    glTexGeni(kCoords[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    glTexGenfv(kCoords[i], GL_EYE_PLANE, kPlanes[i]);
    glEnable(kGen[i]);
  }
  glPopMatrix();
  // Clip space to the layer: s = (x + w) / 2, t = (w - y) / 2, q = w.
  Matrix4 to_layer;
  // The matrix is used column by column: s = 0.5x + 0.5w, t = -0.5y + 0.5w, r = 0 and q = w. For
  // example, x = -w gives s = 0 and x = w gives s = w, or 1 after the divide by q; y = w (the top)
  // gives t = 0, the first row.
  to_layer.m[0] = 0.5f;
  to_layer.m[5] = -0.5f;
  to_layer.m[10] = 0.0f;
  to_layer.m[12] = 0.5f;
  to_layer.m[13] = 0.5f;
  glMatrixMode(GL_TEXTURE);
  // The texture matrix takes the generated eye coordinates through the projection into clip space
  // and then through to_layer.
  glLoadMatrixf(multiply(gl_projection(), to_layer).m);
  // The modelview is left current again, as the other stage functions leave it.
  glMatrixMode(GL_MODELVIEW);
}

// The stage's texture (white when none) with its filters and addressing.
void GlDevice::apply_sampler(std::uint32_t stage) {
  const auto& t = stage_states_[stage];
  const auto* texture = static_cast<const GlTexture*>(textures_[stage].get());
  glBindTexture(GL_TEXTURE_2D, texture ? texture->name() : white_texture_);
  // With no texture the shared white texture is bound and its sampler parameters are left
  // untouched.
  if (texture == nullptr) return;
  // Any filter at or above linear, anisotropic included, is treated as linear.
  const bool mag_linear = t[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR;
  const bool min_linear = t[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
  GLenum min_filter = min_linear ? GL_LINEAR : GL_NEAREST;
  // Mipmapped minification is used only for textures with more than one level; a mip filter of
  // none keeps the plain filter.
  if (texture->level_count() > 1) {
    if (t[D3DTSS_MIPFILTER] == D3DTEXF_POINT) min_filter = min_linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (t[D3DTSS_MIPFILTER] >= D3DTEXF_LINEAR) min_filter = min_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_linear ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min_filter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(gl_address(t[D3DTSS_ADDRESSU])));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(gl_address(t[D3DTSS_ADDRESSV])));
  // The border colour is what border addressing reads outside the texture.
  float border[4];
  color_to_floats(t[D3DTSS_BORDERCOLOR], border);
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
}

void GlDevice::combiner(std::uint32_t stage, std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2, bool alpha) {
  static constexpr GLenum kSource[2][3] = {{GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB},
                                           {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA}};
  static constexpr GLenum kOperand[2][3] = {{GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB},
                                            {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA}};
  const GLenum* s = kSource[alpha ? 1 : 0];
  const GLenum* o = kOperand[alpha ? 1 : 0];
  float factor = 1.0f;
  GLenum mode = GL_MODULATE;
  // a2 defaults to current but is only used when third is set by one of the blend ops.
  std::uint32_t a0 = arg1, a1 = arg2, a2 = D3DTA_CURRENT;
  bool third = false;
  switch (op) {
    // Reached only for alpha, since a disabled colour op ends the stage loop before the combiners;
    // the current alpha is passed on.
    case D3DTOP_DISABLE:  // alpha only: pass the current value on
      mode = GL_REPLACE;
      a0 = D3DTA_CURRENT;
      break;
    case D3DTOP_SELECTARG1: mode = GL_REPLACE; break;
    case D3DTOP_SELECTARG2: mode = GL_REPLACE; a0 = arg2; break;
    case D3DTOP_MODULATE: mode = GL_MODULATE; break;
    case D3DTOP_MODULATE2X: mode = GL_MODULATE; factor = 2.0f; break;
    case D3DTOP_MODULATE4X: mode = GL_MODULATE; factor = 4.0f; break;
    case D3DTOP_ADD: mode = GL_ADD; break;
    case D3DTOP_ADDSIGNED: mode = GL_ADD_SIGNED; break;
    case D3DTOP_ADDSIGNED2X: mode = GL_ADD_SIGNED; factor = 2.0f; break;
    case D3DTOP_SUBTRACT: mode = GL_SUBTRACT; break;
    // Interpolate gives a0 * a2 + a1 * (1 - a2); with a2 as an alpha this is arg1 weighted by that
    // alpha, e.g. alpha 0.25 gives 0.25 * arg1 + 0.75 * arg2.
    case D3DTOP_BLENDDIFFUSEALPHA: mode = GL_INTERPOLATE; a2 = D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE; third = true; break;
    case D3DTOP_BLENDTEXTUREALPHA: mode = GL_INTERPOLATE; a2 = D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE; third = true; break;
    case D3DTOP_BLENDFACTORALPHA: mode = GL_INTERPOLATE; a2 = D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE; third = true; break;
    case D3DTOP_BLENDCURRENTALPHA: mode = GL_INTERPOLATE; a2 = D3DTA_CURRENT | D3DTA_ALPHAREPLICATE; third = true; break;
    // Any op not listed multiplies its two arguments.
    default: mode = GL_MODULATE; break;
  }
  glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB, static_cast<GLint>(mode));
  // The scale is written every time, 1 for ops without a factor, because the unit keeps whatever
  // value it last had.
  glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, factor);
  combiner_source(s[0], o[0], a0, stage, alpha);
  combiner_source(s[1], o[1], a1, stage, alpha);
  if (third) combiner_source(s[2], o[2], a2, stage, alpha);
}

// Texture coordinates: a set of the vertex, or generated from the
// camera-space vertex. Generated ones have no q of their own: it is set to 1
// rather than left at whatever the last draw put there.
void GlDevice::apply_texture_coordinates(std::uint32_t stage, const VertexLayout& layout, const std::uint8_t* base,
                                         std::uint32_t stride) {
  const auto& t = stage_states_[stage];
  // The low 16 bits pick the vertex coordinate set and the high 16 bits the generation mode.
  const std::uint32_t index = t[D3DTSS_TEXCOORDINDEX] & 0xFFFF;
  const std::uint32_t generate = t[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u;
  // Generation and the array are both switched off first, so each branch enables only what it
  // uses.
  disable_coordinate_generation();
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  int input_size = 2;
  // Pretransformed vertices skip generation and read their coordinate set instead.
  if (generate != D3DTSS_TCI_PASSTHRU && !layout.pretransformed) {
    // Any generation flag other than camera-space position or reflection vector falls to the
    // normal map, the camera-space normal.
    GLint mode = GL_NORMAL_MAP;
    if (generate == D3DTSS_TCI_CAMERASPACEPOSITION) mode = GL_EYE_LINEAR;
    if (generate == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR) mode = GL_REFLECTION_MAP;
    if (mode == GL_EYE_LINEAR) {
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      glLoadIdentity();
      // Under an identity modelview these planes make s, t, r equal eye x, y, z.
      const float ps[4] = {1, 0, 0, 0}, pt[4] = {0, 1, 0, 0}, pr[4] = {0, 0, 1, 0};
      glTexGenfv(GL_S, GL_EYE_PLANE, ps);
      glTexGenfv(GL_T, GL_EYE_PLANE, pt);
      glTexGenfv(GL_R, GL_EYE_PLANE, pr);
      glPopMatrix();
    }
    for (GLenum coord : {GL_S, GL_T, GL_R}) glTexGeni(coord, GL_TEXTURE_GEN_MODE, mode);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
    glMultiTexCoord4f(GL_TEXTURE0 + stage, 0, 0, 0, 1);
    // Three coordinates are generated, so the texture matrix treats the input as three wide.
    input_size = 3;
  } else if (index < layout.tex_sets) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(layout.tex_size[index], GL_FLOAT, static_cast<GLsizei>(stride), base + layout.tex_offset[index]);
    input_size = layout.tex_size[index];
  } else {
    glMultiTexCoord4f(GL_TEXTURE0 + stage, 0, 0, 0, 1);
  }
  apply_texture_matrix(stage, layout, input_size);
}

// Direct3D's texture transform. Two coordinates enter as (u, v, 1, 0), so the
// third row acts as the translation. OpenGL always divides by the fourth
// output: when the transform is not projected that output is 1, and when it
// is, the output Direct3D divides by (the last of the counted ones) moves there.
void GlDevice::apply_texture_matrix(std::uint32_t stage, const VertexLayout& layout, int input_size) {
  glMatrixMode(GL_TEXTURE);
  const std::uint32_t flags = stage_states_[stage][D3DTSS_TEXTURETRANSFORMFLAGS];
  // The low byte is the count of output coordinates; zero (disable) or pretransformed vertices get
  // an identity texture matrix.
  const std::uint32_t count = flags & 0xFF;
  if (count == D3DTTFF_DISABLE || layout.pretransformed) {
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    return;
  }
  const Matrix4& d = texture_matrix_[stage];
  Matrix4 m = d;
  // Direct3D feeds two coordinates as (u, v, 1, 0) but OpenGL supplies (s, t, 0, 1), so the row
  // applied to the third input moves to the row applied to the fourth and is then cleared.
  if (input_size == 2) {
    for (int c = 0; c < 4; ++c) {
      m.m[12 + c] = d.m[8 + c];
      m.m[8 + c] = 0.0f;
    }
  }
  // Column c of m (elements c, 4 + c, 8 + c, 12 + c) makes output c.
  const bool projected = (flags & D3DTTFF_PROJECTED) != 0 && count >= 2 && count <= 4;
  // For example, a projected count of 3 sets q_from to 2, so the third output becomes q and s and
  // t are divided by it; otherwise q_from is -1.
  const int q_from = projected ? static_cast<int>(count) - 1 : -1;
  for (int r = 0; r < 4; ++r) {
    // The fourth column becomes a copy of column q_from, or (0, 0, 0, 1) so that q is 1 and the
    // divide changes nothing.
    m.m[4 * r + 3] = q_from >= 0 ? m.m[4 * r + q_from] : (r == 3 ? 1.0f : 0.0f);
  }
  glLoadMatrixf(m.m);
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace mossvale::gl
