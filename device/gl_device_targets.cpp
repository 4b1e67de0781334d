// The back buffer. Whenever the window's own framebuffer can hold the picture
// as asked (same size, no multisampling, a straight gamma ramp, enough depth
// and colour bits) the device draws straight into it and present() only
// swaps. Otherwise it draws into a framebuffer object, and present() resolves
// the multisampling and copies the picture to the window, scaled to the
// window's size and looked up in the gamma ramp on the way. The display's
// own gamma ramp is never touched: it would change the whole desktop, is
// ignored by composited desktops and outlives a program that dies.
#include <algorithm>
#include <cstring>

#include "device/gl_device_internal.h"
#include "device/presentation_interval.h"
#include "platform/display_refresh.h"
#include "platform/graphics_drivers.h"

namespace mossvale::gl {
namespace {

// The position passes straight through as clip space, so the quad drawn by draw_through_ramp
// covers the window whatever matrices are loaded.
const char* kGammaVertexShader =
    "void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = gl_Vertex; }\n";
// Each channel is rounded to its 0..255 level and moved to the centre of that texel of the
// 256-wide ramp: 1.0 gives (255 + 0.5) / 256, texel 255, and 0.0 gives 0.5 / 256, texel 0. Each
// output channel reads its own channel of the ramp.
const char* kGammaFragmentShader =
    "uniform sampler2D picture;\n"
    "uniform sampler2D ramp;\n"
    "void main() {\n"
    "  vec3 c = texture2D(picture, gl_TexCoord[0].st).rgb;\n"
    "  vec3 i = (floor(c * 255.0 + 0.5) + 0.5) / 256.0;\n"
    "  gl_FragColor = vec4(texture2D(ramp, vec2(i.r, 0.5)).r, texture2D(ramp, vec2(i.g, 0.5)).g,\n"
    "                      texture2D(ramp, vec2(i.b, 0.5)).b, 1.0);\n"
    "}\n";

// Gives the depth bits a format asks for; anything but D16 and D32 counts as 24.
int depth_bits_of(Format format) {
  switch (format) {
    case D3DFMT_D16: return 16;
    case D3DFMT_D32: return 32;
    default: return 24;
  }
}

// Returns 0 and deletes the shader when compilation fails.
GLuint compile_shader(GLenum type, const char* source) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

// ------------------------------------------------------------------ shared with the other device files
GLuint link_program(const char* vertex, const char* fragment) {
  const GLuint vs = compile_shader(GL_VERTEX_SHADER, vertex);
  const GLuint fs = compile_shader(GL_FRAGMENT_SHADER, fragment);
  GLuint program = 0;
  // If either shader failed, no program is created and 0 is returned.
  if (vs != 0 && fs != 0) {
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
      glDeleteProgram(program);
      program = 0;
    }
  }
  // Deleting after the link only flags the shaders; a linked program keeps working with them
  // attached.
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  return program;
}

// Gives the internal format for an off-screen colour buffer; X8R8G8B8, R8G8B8 and any unlisted
// format take GL_RGB8.
GLenum color_format_of(Format format) {
  switch (format) {
    case D3DFMT_A8R8G8B8: return GL_RGBA8;
    case D3DFMT_R5G6B5: return GL_RGB565;
    case D3DFMT_X1R5G5B5: return GL_RGB5;
    case D3DFMT_A1R5G5B5: return GL_RGB5_A1;
    default: return GL_RGB8;
  }
}

// Unlisted formats take 24-bit depth without stencil; only D24S8 brings a stencil buffer.
GLenum depth_format_of(Format format) {
  switch (format) {
    case D3DFMT_D16: return GL_DEPTH_COMPONENT16;
    case D3DFMT_D32: return GL_DEPTH_COMPONENT32;
    case D3DFMT_D24S8: return GL_DEPTH24_STENCIL8;
    default: return GL_DEPTH_COMPONENT24;
  }
}

bool has_alpha(Format format) { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5; }

// ------------------------------------------------------------------ choosing
// Whether the window's framebuffer matches the asked back buffer bit for bit:
// eight-bit colour (16-bit formats keep their precision off-screen), alpha
// when the format has it, the depth and stencil asked, and no multisampling.
bool GlDevice::window_framebuffer_fits() const {
  const Format format = parameters_.back_buffer_format;
  // Only 8-bit-per-channel formats can match the window, so 16-bit formats always go off-screen.
  if (format != D3DFMT_X8R8G8B8 && format != D3DFMT_A8R8G8B8 && format != D3DFMT_R8G8B8) return false;
  // The bit queries describe the bound framebuffer, so the window's own, 0, is bound first.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  GLint red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0, samples = 0;
  glGetIntegerv(GL_RED_BITS, &red);
  glGetIntegerv(GL_GREEN_BITS, &green);
  glGetIntegerv(GL_BLUE_BITS, &blue);
  glGetIntegerv(GL_ALPHA_BITS, &alpha);
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  glGetIntegerv(GL_SAMPLES, &samples);
  if (red != 8 || green != 8 || blue != 8 || samples > 1) return false;
  if (has_alpha(format) && alpha < 8) return false;
  if (parameters_.enable_auto_depth_stencil) {
    // For example, D32 needs min(32, 24) = 24 depth bits and D16 needs 16, so a window with 24
    // bits fits either; D24S8 also needs 8 stencil bits.
    const Format d = parameters_.auto_depth_stencil_format;
    // A 32-bit depth request is served by 24 bits, as an FBO would.
    if (depth < std::min(depth_bits_of(d), 24)) return false;
    if (d == D3DFMT_D24S8 && stencil < 8) return false;
  }
  return true;
}

bool GlDevice::needs_offscreen_target() const {
  // Any of four reasons sends drawing off-screen: two or more samples, a ramp that is not
  // straight, a drawable of another size, or a window that does not fit. window_fits_ must already
  // be current when this runs.
  if (parameters_.multisample_type >= 2) return true;
  if (!ramp_is_straight(gamma_)) return true;
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  if (dw != static_cast<int>(target_width_) || dh != static_cast<int>(target_height_)) return true;
  return !window_fits_;
}

// A windowed device, or one asked to present at once, swaps at once; a
// full-screen one waits for the display's refresh, through the swap interval
// where the driver honours it and through the pacer where it does not (a
// software OpenGL on X returns from the swap at once whatever the interval).
void GlDevice::choose_presentation_pace() {
  const bool at_once =
      parameters_.windowed || parameters_.full_screen_presentation_interval == D3DPRESENT_INTERVAL_IMMEDIATE;
  // The interval counts as set only if SDL accepts it and reads the same value back.
  const bool interval_set = SDL_GL_SetSwapInterval(at_once ? 0 : 1) == 0 && SDL_GL_GetSwapInterval() == (at_once ? 0 : 1);
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // Only a device that should wait is paced by the program. A software renderer is paced even when
  // the interval took, since its swap does not wait.
  self_paced_ = !at_once && (!interval_set || is_software_renderer(renderer != nullptr ? renderer : ""));
  if (self_paced_) {
    pacer_.set_rate(display_refresh_rate(window_));
  }
}

bool GlDevice::apply_parameters(std::string* error) {
  int ww = 0, wh = 0;
  SDL_GL_GetDrawableSize(window_, &ww, &wh);
  // A zero size takes the drawable's, at least one pixel, so a 0 × 0 drawable gives a 1 × 1 back
  // buffer.
  if (parameters_.back_buffer_width == 0) parameters_.back_buffer_width = static_cast<std::uint32_t>(std::max(ww, 1));
  if (parameters_.back_buffer_height == 0) parameters_.back_buffer_height = static_cast<std::uint32_t>(std::max(wh, 1));
  if (parameters_.back_buffer_format == D3DFMT_UNKNOWN) parameters_.back_buffer_format = D3DFMT_X8R8G8B8;
  if (parameters_.back_buffer_count == 0) parameters_.back_buffer_count = 1;
  choose_presentation_pace();

  // The old targets are freed before the new ones are made, so make_offscreen_target starts with
  // no handles held.
  release_targets();
  target_width_ = parameters_.back_buffer_width;
  target_height_ = parameters_.back_buffer_height;
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_size);
  // A size beyond GL_MAX_RENDERBUFFER_SIZE fails here, before any buffer is made.
  if (target_width_ > static_cast<std::uint32_t>(max_size) || target_height_ > static_cast<std::uint32_t>(max_size)) {
    if (error) *error = "back buffer larger than the OpenGL stack allows";
    return false;
  }
  // needs_offscreen_target reads window_fits_ on the next line, so it is worked out first.
  window_fits_ = window_framebuffer_fits();
  if (needs_offscreen_target() && !make_offscreen_target(error)) return false;
  // This comes after the target is chosen, since the mask depends on whether drawing goes to the
  // window.
  update_alpha_mask();
  bind_target();
  // The first clear writes every channel, alpha included, giving an opaque black picture and, with
  // a depth buffer, a depth of 1.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1.0);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | (parameters_.enable_auto_depth_stencil ? GL_DEPTH_BUFFER_BIT : 0));
  return true;
}

// The render target (multisampled when asked) and, for a multisampled one,
// the single-sampled picture it resolves into; without multisampling the
// picture itself is the render target.
bool GlDevice::make_offscreen_target(std::string* error) {
  ++target_generation_;
  // Earlier errors are drained so that the checks below see only errors raised here.
  while (glGetError() != GL_NO_ERROR) {
  }
  const GLsizei w = static_cast<GLsizei>(target_width_), h = static_cast<GLsizei>(target_height_);
  // Zero samples means no multisampling; a multisample_type of 1 counts as none.
  const GLsizei samples = parameters_.multisample_type >= 2 ? static_cast<GLsizei>(parameters_.multisample_type) : 0;
  const GLenum color_format = color_format_of(parameters_.back_buffer_format);
  const GLenum depth_format = depth_format_of(parameters_.auto_depth_stencil_format);

  glGenTextures(1, &resolve_texture_);
  glBindTexture(GL_TEXTURE_2D, resolve_texture_);
  // A multisampled target resolves into RGBA8. Otherwise the picture takes the asked format,
  // falling back to RGBA8 if the driver refuses it.
  glTexImage2D(GL_TEXTURE_2D, 0, samples > 0 ? GL_RGBA8 : static_cast<GLint>(color_format), w, h, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, nullptr);
  if (glGetError() != GL_NO_ERROR) glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A single level, so the texture is complete without mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glGenFramebuffers(1, &resolve_fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, resolve_fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolve_texture_, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    if (error) *error = "the picture buffer cannot be made";
    release_targets();
    return false;
  }
  // A multisampled target gets its own framebuffer with a multisampled colour renderbuffer,
  // falling back to GL_RGB8 if the asked format is refused; resolve() blits it into the picture.
  if (samples > 0) {
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenRenderbuffers(1, &color_rb_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_rb_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, color_format, w, h);
    if (glGetError() != GL_NO_ERROR) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGB8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_rb_);
  } else {
    // When single-sampled, fbo_ and resolve_fbo_ are one object, which release_targets and resolve
    // both check for.
    fbo_ = resolve_fbo_;
  }
  // Depth goes on the framebuffer bound now, the one drawn into. With 0 samples the multisample
  // call makes an ordinary renderbuffer, so one path serves both cases.
  if (parameters_.enable_auto_depth_stencil) {
    glGenRenderbuffers(1, &depth_rb_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_rb_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, depth_format, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                              depth_format == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, depth_rb_);
  }
  // On failure everything made so far is released and every handle is 0 again.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR) {
    if (error) *error = "the back buffer cannot be made with these formats";
    release_targets();
    return false;
  }
  return true;
}

void GlDevice::release_targets() {
  ++target_generation_;
  // fbo_ is deleted only when it is a separate object, so a shared one is not deleted twice.
  if (fbo_ && fbo_ != resolve_fbo_) glDeleteFramebuffers(1, &fbo_);
  if (resolve_fbo_) glDeleteFramebuffers(1, &resolve_fbo_);
  if (color_rb_) glDeleteRenderbuffers(1, &color_rb_);
  if (depth_rb_) glDeleteRenderbuffers(1, &depth_rb_);
  if (resolve_texture_) glDeleteTextures(1, &resolve_texture_);
  fbo_ = resolve_fbo_ = color_rb_ = depth_rb_ = resolve_texture_ = 0;
}

void GlDevice::choose_target(bool keep_picture) {
  const bool offscreen = needs_offscreen_target();
  // Returns early when drawing is already on the path that fits.
  if (offscreen == !drawing_to_window()) return;
  // A held-back clear belongs to the target in use now, so it is done before switching.
  flush_clear();
  const GLint w = static_cast<GLint>(target_width_), h = static_cast<GLint>(target_height_);
  auto copy_picture = [&](GLuint from, GLuint to) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Only colour is copied; depth is cleared afterwards instead.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  };
  if (offscreen) {
    if (!make_offscreen_target(nullptr)) return;  // stays on the window
    // The window's picture is copied in only when the new target is single-sampled, since blitting
    // into a multisampled framebuffer is not allowed.
    if (keep_picture && fbo_ == resolve_fbo_) copy_picture(0, fbo_);
  } else {
    if (keep_picture) {
      // Going back to the window, the off-screen picture is resolved and copied over before its
      // buffers are freed.
      resolve();
      copy_picture(resolve_fbo_, 0);
    }
    release_targets();
  }
  update_alpha_mask();
  // Depth is not carried across, so a kept picture gets its depth cleared to 1.
  if (keep_picture && parameters_.enable_auto_depth_stencil) {
    bind_target();
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
  }
}

void GlDevice::update_alpha_mask() {
  GLint window_alpha = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetIntegerv(GL_ALPHA_BITS, &window_alpha);
  // True when drawing into a window with alpha bits while the format has none; alpha writes are
  // then masked and clears write alpha 1, keeping the window opaque.
  mask_window_alpha_ = drawing_to_window() && window_alpha > 0 && !has_alpha(parameters_.back_buffer_format);
}

// ------------------------------------------------------------------ frame
Status GlDevice::clear(std::uint32_t rect_count, const ClearRect* rects, std::uint32_t flags, Color color, float z,
                       std::uint32_t) {
  // A lost device ignores the clear but reports success.
  if (lost_) return S_OK;
  // At least one of target, z or stencil must be asked, and z only with a depth buffer.
  if ((flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) == 0) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_ZBUFFER) && !parameters_.enable_auto_depth_stencil) return D3DERR_INVALIDCALL;
  life_->make_current();
  float c[4];
  color_to_floats(color, c);
  if (mask_window_alpha_) c[3] = 1.0f;
  z = std::clamp(z, 0.0f, 1.0f);
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) mask |= GL_COLOR_BUFFER_BIT;
  if (flags & D3DCLEAR_ZBUFFER) mask |= GL_DEPTH_BUFFER_BIT;
  // No rectangles, or a null array, means the whole target.
  const bool whole = rect_count == 0 || rects == nullptr;
  const std::uint32_t width = current_width(), height = current_height();
  const bool whole_viewport = viewport_.x == 0 && viewport_.y == 0 && viewport_.width == width &&
                              viewport_.height == height;
  // Anything on the back buffer comes after a clear still held back for it.
  if (!render_target_) flush_clear();
  // Only a whole-viewport clear of the back buffer is held back; a clear of a render target or of
  // part of the picture is done at once below.
  if (whole && whole_viewport && !render_target_) {
    // Done when something next touches the back buffer, or not at all when
    // that is a kept frame laid back over every pixel.
    pending_clear_ = PendingClear{mask, {c[0], c[1], c[2], c[3]}, z};
    return S_OK;
  }
  bind_target();
  glClearColor(c[0], c[1], c[2], c[3]);
  glClearDepth(z);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  if (whole && whole_viewport) {
    glDisable(GL_SCISSOR_TEST);
    glClear(mask);
    return S_OK;
  }
  glEnable(GL_SCISSOR_TEST);
  // Each area is cut to the viewport and its y turned over for OpenGL; in a 600-row target, rows
  // 10 to 50 become a scissor at y 550 that is 40 rows high.
  auto clear_area = [&](int x1, int y1, int x2, int y2) {
    x1 = std::max<int>(x1, static_cast<int>(viewport_.x));
    y1 = std::max<int>(y1, static_cast<int>(viewport_.y));
    x2 = std::min<int>(x2, static_cast<int>(viewport_.x + viewport_.width));
    y2 = std::min<int>(y2, static_cast<int>(viewport_.y + viewport_.height));
    // An area wholly outside the viewport clears nothing.
    if (x2 <= x1 || y2 <= y1) return;
    glScissor(x1, upside_down() ? y1 : static_cast<int>(height) - y2, x2 - x1, y2 - y1);
    glClear(mask);
  };
  if (whole) {
    clear_area(0, 0, static_cast<int>(width), static_cast<int>(height));
  } else {
    for (std::uint32_t i = 0; i < rect_count; ++i) clear_area(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
  }
  glDisable(GL_SCISSOR_TEST);
  return S_OK;
}

void GlDevice::flush_clear() {
  if (pending_clear_.mask == 0) return;
  // fbo_ is 0, the window, when drawing goes there, so the clear lands on the back buffer either
  // way; bind_target then restores the target drawing uses.
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glClearColor(pending_clear_.color[0], pending_clear_.color[1], pending_clear_.color[2], pending_clear_.color[3]);
  glClearDepth(pending_clear_.z);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  glClear(pending_clear_.mask);
  pending_clear_.mask = 0;
  bind_target();
}

Status GlDevice::present() {
  if (lost_) return D3DERR_DEVICELOST;
  life_->make_current();
  flush_clear();
  if (!drawing_to_window()) {
    resolve();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    // A minimised window can report an empty drawable, and the back buffer's own size is used
    // then.
    if (dw <= 0 || dh <= 0) {
      dw = static_cast<int>(target_width_);
      dh = static_cast<int>(target_height_);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The ramp is used only when it is not straight and the program linked; otherwise the picture
    // is blitted unchanged.
    if (!ramp_is_straight(gamma_) && ensure_gamma_program()) {
      draw_through_ramp(dw, dh);
    } else {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_fbo_);
      // A same-size copy keeps pixels exact, while scaling filters linearly.
      const bool same = dw == static_cast<int>(target_width_) && dh == static_cast<int>(target_height_);
      glBlitFramebuffer(0, 0, static_cast<GLint>(target_width_), static_cast<GLint>(target_height_), 0, 0, dw, dh,
                        GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    }
  }
  // The pacer waits before the swap, so the swap falls on the display's refresh.
  if (self_paced_) pacer_.wait();
  SDL_GL_SwapWindow(window_);
  // The window may have changed size: the next frame takes the path that fits.
  choose_target(false);
  return S_OK;
}

void GlDevice::resolve() {
  // When single-sampled, the picture already sits in the resolve texture.
  if (fbo_ == resolve_fbo_) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_fbo_);
  glDisable(GL_SCISSOR_TEST);
  const GLint w = static_cast<GLint>(target_width_), h = static_cast<GLint>(target_height_);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// ------------------------------------------------------------------ gamma
void GlDevice::set_gamma_ramp(std::uint32_t, const GammaRamp& ramp) {
  gamma_ = ramp;
  // The ramp texture is rebuilt on next use. choose_target(true) keeps the picture while moving
  // between window and off-screen, since a straight ramp may let drawing return to the window.
  ramp_uploaded_ = false;
  life_->make_current();
  choose_target(true);
}

bool GlDevice::ensure_gamma_program() {
  // A link is tried once; a failure is remembered and not retried every frame.
  if (gamma_program_ == 0 && !gamma_program_failed_) {
    gamma_program_ = link_program(kGammaVertexShader, kGammaFragmentShader);
    gamma_program_failed_ = gamma_program_ == 0;
    if (gamma_program_ != 0) {
      picture_uniform_ = glGetUniformLocation(gamma_program_, "picture");
      ramp_uniform_ = glGetUniformLocation(gamma_program_, "ramp");
    }
  }
  return gamma_program_ != 0;
}

// The ramp as a 256 × 1 texture, sent again only when it changed.
void GlDevice::upload_ramp() {
  // The texture is bound even when already sent, since draw_through_ramp relies on it being bound
  // on unit 1.
  if (ramp_texture_ == 0) glGenTextures(1, &ramp_texture_);
  glBindTexture(GL_TEXTURE_2D, ramp_texture_);
  if (ramp_uploaded_) return;
  std::array<std::uint8_t, 256 * 3> ramp{};
  for (int i = 0; i < 256; ++i) {
    // Each 16-bit entry keeps its high byte: 65535 gives 255 and 32768 gives 128.
    ramp[3 * i] = static_cast<std::uint8_t>(gamma_.red[i] >> 8);
    ramp[3 * i + 1] = static_cast<std::uint8_t>(gamma_.green[i] >> 8);
    ramp[3 * i + 2] = static_cast<std::uint8_t>(gamma_.blue[i] >> 8);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 256, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, ramp.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  ramp_uploaded_ = true;
}

// The picture copied to the window (scaled to its size) through the ramp.
void GlDevice::draw_through_ramp(int dw, int dh) {
  // The ramp goes on unit 1 and the picture on unit 0, matching the uniforms set below.
  glActiveTexture(GL_TEXTURE1);
  upload_ramp();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, resolve_texture_);
  glUseProgram(gamma_program_);
  glUniform1i(picture_uniform_, 0);
  glUniform1i(ramp_uniform_, 1);
  glViewport(0, 0, dw, dh);
  // States that could drop or alter the quad are switched off and are not restored here.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_CULL_FACE);
  for (GLenum plane = GL_CLIP_PLANE0; plane <= GL_CLIP_PLANE5; ++plane) glDisable(plane);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  // Texture coordinate (0, 0) at the bottom left matches OpenGL's bottom-first rows, so the
  // picture is not flipped.
  glBegin(GL_TRIANGLE_STRIP);
  glMultiTexCoord2f(GL_TEXTURE0, 0, 0);
  glVertex4f(-1, -1, 0.5f, 1);
  glMultiTexCoord2f(GL_TEXTURE0, 1, 0);
  glVertex4f(1, -1, 0.5f, 1);
  glMultiTexCoord2f(GL_TEXTURE0, 0, 1);
  glVertex4f(-1, 1, 0.5f, 1);
  glMultiTexCoord2f(GL_TEXTURE0, 1, 1);
  glVertex4f(1, 1, 0.5f, 1);
  glEnd();
  glUseProgram(0);
}

// ------------------------------------------------------------------ read back
Status GlDevice::read_back_buffer(Image& out, bool with_gamma) {
  life_->make_current();
  flush_clear();
  if (!drawing_to_window()) resolve();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, drawing_to_window() ? 0 : resolve_fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The scratch image is kept between calls and remade only when the size changes.
  if (scratch_picture_.width != target_width_ || scratch_picture_.height != target_height_) {
    scratch_picture_ = Image(target_width_, target_height_);
  }
  glReadPixels(0, 0, static_cast<GLsizei>(target_width_), static_cast<GLsizei>(target_height_), GL_RGBA,
               GL_UNSIGNED_BYTE, scratch_picture_.rgba.data());
  // OpenGL's rows run bottom to top.
  const std::size_t row = std::size_t{target_width_} * 4;
  if (out.width != target_width_ || out.height != target_height_) out = Image(target_width_, target_height_);
  for (std::uint32_t y = 0; y < target_height_; ++y) {
    // Output row y comes from row h - 1 - y of what was read; with 600 rows, row 0 comes from row
    // 599.
    std::memcpy(&out.rgba[y * row], &scratch_picture_.rgba[(target_height_ - 1 - y) * row], row);
  }
  const bool alpha = has_alpha(parameters_.back_buffer_format);
  for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
    // With gamma, each channel is looked up through the ramp's high bytes, the same values
    // upload_ramp sends.
    if (with_gamma) {
      out.rgba[i] = static_cast<std::uint8_t>(gamma_.red[out.rgba[i]] >> 8);
      out.rgba[i + 1] = static_cast<std::uint8_t>(gamma_.green[out.rgba[i + 1]] >> 8);
      out.rgba[i + 2] = static_cast<std::uint8_t>(gamma_.blue[out.rgba[i + 2]] >> 8);
    }
    // Formats without alpha read back as fully opaque.
    if (!alpha) out.rgba[i + 3] = 255;
  }
  return S_OK;
}

}  // namespace mossvale::gl
