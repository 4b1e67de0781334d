// Pictures beside the back buffer: render-target textures (drawn into with
// their rows top first, as Direct3D textures hold them) and kept frames (a
// copy of the back buffer's colour and depth, laid back later, with a
// reduced-resolution layer added on the way when asked).
#include <utility>

#include "device/gl_device_internal.h"

namespace mossvale::gl {
namespace {

// The kept colour and the added layer over the whole back buffer: each
// pixel takes its own texel of the kept colour (`kept_flip`: its rows are
// stored top first) and the layer's texel it falls in (the layer's rows are
// always stored top first). Both are read unfiltered, since on a software
// OpenGL a filtered read of the layer cost about as much again as the rest
// of the pass, and through coordinates interpolated from the corners rather
// than from the pixel's own position, since a software OpenGL steps those
// along a row cheaply while an integer fetch at gl_FragCoord costs about a
// third more over the whole frame.
const char* kLayerVertexShader =
    "#version 130\n"
    "uniform bool kept_flip;\n"
    "out vec2 kept_uv;\n"
    "out vec2 layer_uv;\n"
    "void main() {\n"
    "  gl_Position = gl_Vertex;\n"
    "  vec2 uv = gl_Vertex.xy * 0.5 + 0.5;\n"
    "  layer_uv = vec2(uv.x, 1.0 - uv.y);\n"
    "  kept_uv = kept_flip ? layer_uv : uv;\n"
    "}\n";
const char* kLayerFragmentShader =
    "#version 130\n"
    "uniform sampler2D kept;\n"
    "uniform sampler2D layer;\n"
    "in vec2 kept_uv;\n"
    "in vec2 layer_uv;\n"
    "void main() {\n"
    "  vec4 k = texture(kept, kept_uv);\n"
    "  gl_FragColor = vec4(k.rgb + texture(layer, layer_uv).rgb, k.a);\n"
    "}\n";

// Colour and depth in a framebuffer of its own, in the back buffer's formats.
// The colour is a texture, so that it can be drawn from as well as copied.
// A copy of the window's framebuffer keeps its rows top first and its pixels
// as the window holds them: copies back and forth then need no flip and no
// conversion of the depth (on a software OpenGL, a plain memory copy).
class GlKeptFrame final : public KeptFrame {
 public:
  GlKeptFrame(std::shared_ptr<ContextLife> life, const void* owner, std::uint64_t generation, GLsizei width,
              GLsizei height)
      : life_(std::move(life)), owner_(owner), generation_(generation), width_(width), height_(height) {}
  ~GlKeptFrame() override {
    if (!life_->alive) return;
    life_->make_current();
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteTextures(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
  }

  bool make(GLenum color_format, GLenum depth_format, bool like_window) {
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(color_format), width_, height_, 0,
                 like_window ? GL_BGRA : GL_RGBA, like_window ? GL_UNSIGNED_INT_8_8_8_8_REV : GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, depth_format, width_, height_);
    with_stencil_ = depth_format == GL_DEPTH24_STENCIL8;
    upside_down_ = like_window;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, with_stencil_ ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, depth_);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  bool fits(const void* owner, std::uint64_t generation) const { return owner == owner_ && generation == generation_; }
  GLuint fbo() const { return fbo_; }
  GLuint color() const { return color_; }
  GLsizei width() const { return width_; }
  GLsizei height() const { return height_; }
  // Its rows are stored top first: copies to and from it turn them over.
  bool upside_down() const { return upside_down_; }
  bool with_stencil() const { return with_stencil_; }

 private:
  std::shared_ptr<ContextLife> life_;
  const void* owner_;
  std::uint64_t generation_;
  GLsizei width_, height_;
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;
  bool upside_down_ = false, with_stencil_ = false;
};

// Copies between two framebuffers of the same size: colour and depth (with
// stencil when the depth buffer has it: part of a packed depth-stencil buffer
// cannot be copied as plain memory). `flip` turns the rows over. False when
// OpenGL refused.
bool copy_frame(GLuint from, GLuint to, GLsizei w, GLsizei h, bool flip, bool with_stencil, bool color) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  const GLbitfield mask =
      (color ? GL_COLOR_BUFFER_BIT : 0) | GL_DEPTH_BUFFER_BIT | (with_stencil ? GL_STENCIL_BUFFER_BIT : 0);
  glBlitFramebuffer(0, flip ? h : 0, w, flip ? 0 : h, 0, 0, w, h, mask, GL_NEAREST);
  return glGetError() == GL_NO_ERROR;
}

}  // namespace

// ------------------------------------------------------------------ render targets
GLuint GlTexture::target_framebuffer() {
  if (target_fbo_ != 0) return target_fbo_;
  life_->make_current();
  const auto w = static_cast<GLsizei>(width()), h = static_cast<GLsizei>(height());
  glBindTexture(GL_TEXTURE_2D, name_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glGenFramebuffers(1, &target_fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, target_fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name_, 0);
  glGenRenderbuffers(1, &target_depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, target_depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target_depth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glDeleteFramebuffers(1, &target_fbo_);
    glDeleteRenderbuffers(1, &target_depth_);
    target_fbo_ = target_depth_ = 0;
  }
  return target_fbo_;
}

void GlDevice::bind_target() const {
  glBindFramebuffer(GL_FRAMEBUFFER, render_target_ ? render_target_->target_framebuffer() : fbo_);
}

std::uint32_t GlDevice::current_width() const { return render_target_ ? render_target_->width() : target_width_; }
std::uint32_t GlDevice::current_height() const {
  return render_target_ ? render_target_->height() : target_height_;
}

Status GlDevice::set_render_target(const TexturePtr& texture) {
  std::shared_ptr<GlTexture> target;
  if (texture) {
    target = std::dynamic_pointer_cast<GlTexture>(texture);
    if (!target || target->life() != life_.get() || (target->usage() & D3DUSAGE_RENDERTARGET) == 0 ||
        target->level_count() != 1)
      return D3DERR_INVALIDCALL;
    life_->make_current();
    if (target->target_framebuffer() == 0) return D3DERR_OUTOFVIDEOMEMORY;
  }
  render_target_ = std::move(target);
  life_->make_current();
  bind_target();
  viewport_ = Viewport{0, 0, current_width(), current_height(), 0.0f, 1.0f};
  return S_OK;
}

// ------------------------------------------------------------------ kept frames
KeptFramePtr GlDevice::keep_frame() {
  // A multisampled back buffer cannot take a copy back.
  if (lost_ || render_target_ || !parameters_.enable_auto_depth_stencil || parameters_.multisample_type >= 2)
    return nullptr;
  // Laid back, it replaces the whole back buffer: only a frame drawn over all of it.
  if (viewport_.x != 0 || viewport_.y != 0 || viewport_.width != target_width_ || viewport_.height != target_height_)
    return nullptr;
  life_->make_current();
  flush_clear();
  while (glGetError() != GL_NO_ERROR) {
  }
  // The copy's formats are the back buffer's: the window's own, or those of
  // the off-screen target. OpenGL refuses a depth copy between two formats,
  // so the window's depth is matched by its size: a window asked for 24 bits
  // may get 32 (as the saver's full-screen window does on some X servers),
  // and a copy taken as 24 bits would fail, leaving every frame drawn in full.
  GLenum color_format = color_format_of(parameters_.back_buffer_format);
  GLenum depth_format = depth_format_of(parameters_.auto_depth_stencil_format);
  if (drawing_to_window()) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint alpha = 0, depth = 0, stencil = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    color_format = alpha > 0 ? GL_RGBA8 : GL_RGB8;
    depth_format = stencil > 0 ? GL_DEPTH24_STENCIL8
                   : depth <= 16 ? GL_DEPTH_COMPONENT16
                   : depth <= 24 ? GL_DEPTH_COMPONENT24
                                 : GL_DEPTH_COMPONENT32;
  }
  const auto w = static_cast<GLsizei>(target_width_), h = static_cast<GLsizei>(target_height_);
  auto frame = std::make_shared<GlKeptFrame>(life_, this, target_generation_, w, h);
  const bool made = frame->make(color_format, depth_format, drawing_to_window()) &&
                    copy_frame(fbo_, frame->fbo(), w, h, frame->upside_down(), frame->with_stencil(), true);
  bind_target();
  if (!made) return nullptr;
  return frame;
}

Status GlDevice::lay_back_frame(const KeptFrame& kept, const Texture* added) {
  if (lost_) return S_OK;
  const auto* frame = dynamic_cast<const GlKeptFrame*>(&kept);
  if (render_target_ || frame == nullptr || !frame->fits(this, target_generation_) ||
      frame->width() != static_cast<GLsizei>(target_width_) || frame->height() != static_cast<GLsizei>(target_height_))
    return E_FAIL;
  const auto* layer = dynamic_cast<const GlTexture*>(added);
  if (added != nullptr && (layer == nullptr || layer->life() != life_.get() ||
                           (layer->usage() & D3DUSAGE_RENDERTARGET) == 0))
    return E_FAIL;
  life_->make_current();
  while (glGetError() != GL_NO_ERROR) {
  }
  // Every pixel's colour and depth are replaced: a clear waiting for the
  // back buffer is not needed, unless the frame cannot be laid back after all
  // (then whatever is drawn instead starts from the cleared buffer).
  const PendingClear held = std::exchange(pending_clear_, PendingClear{});
  // With a layer, only the depth is copied; the colour is drawn.
  bool done = copy_frame(frame->fbo(), fbo_, frame->width(), frame->height(), frame->upside_down(),
                         frame->with_stencil(), layer == nullptr);
  bind_target();
  if (done && layer != nullptr) {
    done = draw_with_layer(frame->color(), frame->upside_down(), *layer);
    // The pass covers every pixel and is most of the frame's drawing. Handed
    // to the drawing threads now, it is drawn while this thread prepares the
    // rest of the frame, instead of after it.
    if (done) glFlush();
  }
  if (!done) pending_clear_ = held;
  return done ? S_OK : E_FAIL;
}

bool GlDevice::draw_with_layer(GLuint kept_color, bool kept_upside_down, const GlTexture& added) {
  if (layer_program_ == 0 && !layer_program_failed_) {
    layer_program_ = link_program(kLayerVertexShader, kLayerFragmentShader);
    layer_program_failed_ = layer_program_ == 0;
    if (layer_program_ != 0) {
      glUseProgram(layer_program_);
      glUniform1i(glGetUniformLocation(layer_program_, "kept"), 0);
      glUniform1i(glGetUniformLocation(layer_program_, "layer"), 1);
      layer_flip_uniform_ = glGetUniformLocation(layer_program_, "kept_flip");
    }
  }
  if (layer_program_ == 0) return false;
  glUseProgram(layer_program_);
  glUniform1i(layer_flip_uniform_, kept_upside_down ? 1 : 0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, added.name());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, kept_color);
  glViewport(0, 0, static_cast<GLsizei>(target_width_), static_cast<GLsizei>(target_height_));
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  for (GLenum plane = GL_CLIP_PLANE0; plane <= GL_CLIP_PLANE5; ++plane) glDisable(plane);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, mask_window_alpha_ ? GL_FALSE : GL_TRUE);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glBegin(GL_TRIANGLE_STRIP);
  glVertex4f(-1, -1, 0.5f, 1);
  glVertex4f(1, -1, 0.5f, 1);
  glVertex4f(-1, 1, 0.5f, 1);
  glVertex4f(1, 1, 0.5f, 1);
  glEnd();
  glUseProgram(0);
  return glGetError() == GL_NO_ERROR;
}

}  // namespace mossvale::gl
