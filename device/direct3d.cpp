// The Direct3D object over SDL's displays and the OpenGL stack.
#define GL_GLEXT_PROTOTYPES 1
#include "device/direct3d.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "device/gl_device.h"
#include "platform/graphics_drivers.h"
#include "platform/video_start.h"

namespace mossvale {

namespace {

// Linear search over one of an adapter's format lists.
bool contains(const std::vector<Format>& list, Format f) {
  return std::find(list.begin(), list.end(), f) != list.end();
}

// What the OpenGL stack offers, learnt once from a hidden window.
struct GlOffer {
  // Set only when a context of OpenGL 3.0 or later was made. Apart from renderer and version, the
  // other fields are filled only then.
  bool ok = false;
  std::vector<Format> depth_formats;
  std::vector<MultisampleType> multisample_types;
  bool s3tc = false;
  std::uint32_t max_texture = 0;
  std::string renderer;
  std::string version;
};

// Makes a hidden 16 x 16 OpenGL window and context and asks the driver for its version, texture
// limit, compression support, exact depth sizes and sample counts. It then destroys both and makes
// the earlier context current again. Any failure returns an offer with ok false.
GlOffer probe_gl() {
  GlOffer offer;
  SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window == nullptr) return offer;
  // Saved before the new context is made, because creating a context also makes it current.
  SDL_GLContext previous = SDL_GL_GetCurrentContext();
  SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context != nullptr) {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    offer.renderer = renderer ? renderer : "";
    offer.version = version ? version : "";
    int major = 0, minor = 0;
    // The version must start with major.minor. "4.6" gives 46 and passes, "2.1" gives 21 and
    // fails, and a string that does not start with a number fails sscanf.
    if (version && std::sscanf(version, "%d.%d", &major, &minor) == 2 && major * 10 + minor >= 30) {
      offer.ok = true;
      GLint max_texture = 0;
      glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
      offer.max_texture = static_cast<std::uint32_t>(std::max(max_texture, 0));
      // Compressed textures are offered only where a graphics card draws:
      // there they save memory and its bandwidth. A software OpenGL decodes
      // a compressed texel at every read, which makes a textured pixel
      // several times dearer (on the clock's glyphs at 1920 x 1080, about
      // half a millisecond a frame), and its textures are in main memory
      // anyway. A compressed picture file still loads as it is.
      offer.s3tc = SDL_GL_ExtensionSupported("GL_EXT_texture_compression_s3tc") && !is_software_renderer(offer.renderer);
      // A 64 x 64 RGBA8 colour attachment gives the framebuffer a colour buffer, so its
      // completeness depends on the depth attachment being tried.
      GLuint fbo = 0, color = 0;
      glGenFramebuffers(1, &fbo);
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      glGenRenderbuffers(1, &color);
      glBindRenderbuffer(GL_RENDERBUFFER, color);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 64, 64);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
      const std::pair<Format, GLenum> depths[] = {
          {D3DFMT_D16, GL_DEPTH_COMPONENT16}, {D3DFMT_D24X8, GL_DEPTH_COMPONENT24}, {D3DFMT_D32, GL_DEPTH_COMPONENT32}};
      for (auto [format, gl] : depths) {
        // Drains earlier errors so that glGetError below reports only this attempt.
        while (glGetError() != GL_NO_ERROR) {
        }
        GLuint depth = 0;
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, gl, 64, 64);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        GLint bits = 0;
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_DEPTH_SIZE, &bits);
        // Only an exact bit count lists the format. A driver that gives 24 bits when 16 were
        // requested does not list D16.
        const bool exact = (format == D3DFMT_D16 && bits == 16) || (format == D3DFMT_D24X8 && bits == 24) ||
                           (format == D3DFMT_D32 && bits == 32);
        if (glGetError() == GL_NO_ERROR && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && exact) {
          offer.depth_formats.push_back(format);
        }
        // Detached before deletion so that the next depth format is tested alone.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &depth);
      }
      GLint max_samples = 0;
      glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
      // Each count from 2 up to max_samples, capped at 16, is listed only when the driver stores
      // exactly that many samples. A driver that rounds 3 up to 4 lists 2 and 4 but not 3. The
      // type listed is the one whose value is n.
      for (GLint n = 2; n <= std::min(max_samples, 16); ++n) {
        while (glGetError() != GL_NO_ERROR) {
        }
        GLuint rb = 0;
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_RGBA8, 16, 16);
        GLint got = 0;
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &got);
        if (glGetError() == GL_NO_ERROR && got == n) offer.multisample_types.push_back(static_cast<MultisampleType>(n));
        glDeleteRenderbuffers(1, &rb);
      }
      // Unbinds the framebuffer before deleting it and its colour buffer.
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glDeleteRenderbuffers(1, &color);
      glDeleteFramebuffers(1, &fbo);
    }
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(window);
  // The earlier context is restored only if one was current when the probe began.
  if (previous != nullptr) SDL_GL_MakeCurrent(previous_window, previous);
  return offer;
}

}  // namespace

// Any other SDL format maps to D3DFMT_UNKNOWN, which is not among the display formats set below.
Format format_from_sdl(std::uint32_t f) {
  switch (f) {
    case SDL_PIXELFORMAT_RGB888: return D3DFMT_X8R8G8B8;
    case SDL_PIXELFORMAT_ARGB8888: return D3DFMT_A8R8G8B8;
    case SDL_PIXELFORMAT_RGB565: return D3DFMT_R5G6B5;
    case SDL_PIXELFORMAT_RGB555: return D3DFMT_X1R5G5B5;
    case SDL_PIXELFORMAT_ARGB1555: return D3DFMT_A1R5G5B5;
    case SDL_PIXELFORMAT_ARGB4444: return D3DFMT_A4R4G4B4;
    case SDL_PIXELFORMAT_RGB24: return D3DFMT_R8G8B8;
    default: return D3DFMT_UNKNOWN;
  }
}

// Each SDL display becomes one adapter. All adapters share the single OpenGL probe, so they report
// the same depth formats, sample counts, texture limit and compression support. No video, or no
// OpenGL 3.0 context, yields no adapters, and Direct3D::create then returns null.
DisplaySystem probe_display_system() {
  DisplaySystem system;
  if (!start_visible_video()) return system;
  // Keep the OpenGL library loaded for the whole process: SDL would unload it
  // with the last OpenGL window, and the driver does not expect to be
  // unloaded and loaded again.
  static const bool gl_loaded = SDL_GL_LoadLibrary(nullptr) == 0;
  (void)gl_loaded;
  const GlOffer offer = probe_gl();
  if (!offer.ok) return system;
  const int displays = SDL_GetNumVideoDisplays();
  for (int d = 0; d < displays; ++d) {
    AdapterDescription adapter;
    adapter.identifier.driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // The description joins the renderer string with the display name in parentheses, or with
    // "display" when SDL gives no name.
    adapter.identifier.description = offer.renderer + " (" + (SDL_GetDisplayName(d) ? SDL_GetDisplayName(d) : "display") + ")";
    const int modes = SDL_GetNumDisplayModes(d);
    for (int m = 0; m < modes; ++m) {
      SDL_DisplayMode mode{};
      // Modes that cannot be read or have no size are skipped, so the list can be shorter than
      // SDL's count.
      if (SDL_GetDisplayMode(d, m, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
      adapter.modes.push_back({static_cast<std::uint32_t>(mode.w), static_cast<std::uint32_t>(mode.h),
                               static_cast<std::uint32_t>(mode.refresh_rate), format_from_sdl(mode.format)});
    }
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(d, &desktop) == 0) {
      adapter.desktop = {static_cast<std::uint32_t>(desktop.w), static_cast<std::uint32_t>(desktop.h),
                         static_cast<std::uint32_t>(desktop.refresh_rate), format_from_sdl(desktop.format)};
      // When the desktop is readable, at least one mode is listed. When neither the modes nor the
      // desktop can be read, modes stays empty.
      if (adapter.modes.empty()) adapter.modes.push_back(adapter.desktop);
    } else {
      // get_adapter_display_mode then answers D3DERR_NOTAVAILABLE.
      adapter.desktop_readable = false;
    }
    // Fixed lists. R8G8B8 is not a display format, so full-screen creation refuses it.
    adapter.display_formats = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5};
    adapter.depth_formats = offer.depth_formats;
    adapter.multisample_types = offer.multisample_types;
    adapter.texture_formats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                               D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4};
    // DXT formats are added only when the probe found S3TC support on a renderer that is not
    // software.
    if (offer.s3tc) {
      for (Format f : {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5}) adapter.texture_formats.push_back(f);
    }
    adapter.caps.device_type = D3DDEVTYPE_HAL;
    adapter.caps.adapter_ordinal = static_cast<std::uint32_t>(d);
    adapter.caps.dev_caps = D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    adapter.caps.vertex_shader_version = 0xFFFE0000u;  // no vertex shaders
    adapter.caps.max_texture_width = offer.max_texture;
    adapter.caps.max_texture_height = offer.max_texture;
    adapter.caps.max_vertex_blend_matrices = 4;
    adapter.caps.max_texture_blend_stages = 8;
    adapter.caps.max_simultaneous_textures = 8;
    adapter.caps.max_user_clip_planes = 6;
    system.adapters.push_back(std::move(adapter));
  }
  return system;
}

Direct3D::Direct3D(DisplaySystem system) : system_(std::move(system)) {}

// Returns null for any other SDK version, or when the probe finds no adapter. The probe runs on
// every call.
std::unique_ptr<Direct3D> Direct3D::create(std::uint32_t sdk_version) {
  if (sdk_version != D3D_SDK_VERSION) return nullptr;
  DisplaySystem system = probe_display_system();
  if (system.adapters.empty()) return nullptr;
  return std::make_unique<Direct3D>(std::move(system));
}

// Every query passes through this bounds check. An out-of-range index yields D3DERR_INVALIDCALL, a
// mode count of 0, or null.
const AdapterDescription* Direct3D::adapter(std::uint32_t index) const {
  return index < system_.adapters.size() ? &system_.adapters[index] : nullptr;
}

std::uint32_t Direct3D::get_adapter_count() { return static_cast<std::uint32_t>(system_.adapters.size()); }

Status Direct3D::get_adapter_identifier(std::uint32_t index, std::uint32_t, AdapterIdentifier& out) {
  const AdapterDescription* a = adapter(index);
  if (a == nullptr) return D3DERR_INVALIDCALL;
  out = a->identifier;
  return S_OK;
}

std::uint32_t Direct3D::get_adapter_mode_count(std::uint32_t index) {
  const AdapterDescription* a = adapter(index);
  return a == nullptr ? 0 : static_cast<std::uint32_t>(a->modes.size());
}

Status Direct3D::enum_adapter_modes(std::uint32_t index, std::uint32_t mode, DisplayMode& out) {
  const AdapterDescription* a = adapter(index);
  if (a == nullptr || mode >= a->modes.size()) return D3DERR_INVALIDCALL;
  out = a->modes[mode];
  return S_OK;
}

Status Direct3D::get_adapter_display_mode(std::uint32_t index, DisplayMode& out) {
  const AdapterDescription* a = adapter(index);
  if (a == nullptr) return D3DERR_INVALIDCALL;
  // An unreadable desktop gives D3DERR_NOTAVAILABLE rather than D3DERR_INVALIDCALL.
  if (!a->desktop_readable) return D3DERR_NOTAVAILABLE;
  out = a->desktop;
  return S_OK;
}

Status Direct3D::check_device_type(std::uint32_t index, DeviceType type, Format display_format,
                                   Format back_buffer_format, bool) {
  const AdapterDescription* a = adapter(index);
  // Only the HAL type is known. The windowed flag is ignored, so both formats must be display
  // formats even for a window.
  if (a == nullptr || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  if (!contains(a->display_formats, display_format) || !contains(a->display_formats, back_buffer_format)) {
    return D3DERR_NOTAVAILABLE;
  }
  return S_OK;
}

Status Direct3D::check_device_format(std::uint32_t index, DeviceType type, Format, std::uint32_t usage,
                                     ResourceType resource_type, Format check_format) {
  const AdapterDescription* a = adapter(index);
  if (a == nullptr || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  // Depth-stencil usage is answered from the depth list before the resource type is considered.
  // Resources other than textures are checked against the display formats, and the adapter format
  // is ignored.
  if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0) {
    return contains(a->depth_formats, check_format) ? S_OK : D3DERR_NOTAVAILABLE;
  }
  if (resource_type == D3DRTYPE_TEXTURE) {
    return contains(a->texture_formats, check_format) ? S_OK : D3DERR_NOTAVAILABLE;
  }
  return contains(a->display_formats, check_format) ? S_OK : D3DERR_NOTAVAILABLE;
}

Status Direct3D::check_device_multisample_type(std::uint32_t index, DeviceType type, Format surface_format, bool,
                                               MultisampleType multisample) {
  const AdapterDescription* a = adapter(index);
  if (a == nullptr || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  // No multisampling is accepted before the surface format is checked, so it succeeds even for a
  // format the adapter cannot display.
  if (multisample == D3DMULTISAMPLE_NONE) return S_OK;
  if (!contains(a->display_formats, surface_format)) return D3DERR_NOTAVAILABLE;
  return std::find(a->multisample_types.begin(), a->multisample_types.end(), multisample) != a->multisample_types.end()
             ? S_OK
             : D3DERR_NOTAVAILABLE;
}

Status Direct3D::check_depth_stencil_match(std::uint32_t index, DeviceType type, Format, Format render_target_format,
                                           Format depth_format) {
  const AdapterDescription* a = adapter(index);
  if (a == nullptr || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  // The adapter format is ignored. The render target must be a display format, and the depth
  // format must be one the adapter lists.
  if (!contains(a->depth_formats, depth_format) || !contains(a->display_formats, render_target_format)) {
    return D3DERR_NOTAVAILABLE;
  }
  return S_OK;
}

Status Direct3D::get_device_caps(std::uint32_t index, DeviceType type, DeviceCaps& out) {
  const AdapterDescription* a = adapter(index);
  if (a == nullptr || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  out = a->caps;
  return S_OK;
}

Status Direct3D::create_device(std::uint32_t index, DeviceType type, SDL_Window* focus_window,
                               std::uint32_t behavior_flags, PresentParameters& parameters,
                               std::unique_ptr<Device>& out) {
  out.reset();
  const AdapterDescription* a = adapter(index);
  if (a == nullptr || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  // device_window, when set, takes precedence over the focus window.
  SDL_Window* window = parameters.device_window ? parameters.device_window : focus_window;
  if (window == nullptr) return D3DERR_INVALIDCALL;
  // At least one vertex-processing flag must be present.
  if ((behavior_flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                         D3DCREATE_MIXED_VERTEXPROCESSING)) == 0) {
    return D3DERR_INVALIDCALL;
  }
  // Full-screen requests need a listed display format and explicit sizes. Windowed ones can leave
  // sizes at 0 and the format unknown; these are filled in below.
  if (!parameters.windowed) {
    Format f = parameters.back_buffer_format;
    if (!contains(a->display_formats, f)) return D3DERR_INVALIDCALL;
    if (parameters.back_buffer_width == 0 || parameters.back_buffer_height == 0) return D3DERR_INVALIDCALL;
  }
  // The checks run before any parameter is changed, so a refused request leaves parameters as the
  // caller passed them.
  if (parameters.enable_auto_depth_stencil && !contains(a->depth_formats, parameters.auto_depth_stencil_format)) {
    return D3DERR_INVALIDCALL;
  }
  if (parameters.multisample_type != D3DMULTISAMPLE_NONE &&
      std::find(a->multisample_types.begin(), a->multisample_types.end(), parameters.multisample_type) ==
          a->multisample_types.end()) {
    return D3DERR_INVALIDCALL;
  }
  // Example: a windowed request of 0 x 0 on an 800 x 600 window becomes 800 x 600. A window that
  // reports 0 gives 1.
  if (parameters.back_buffer_width == 0 || parameters.back_buffer_height == 0) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (parameters.back_buffer_width == 0) parameters.back_buffer_width = static_cast<std::uint32_t>(std::max(w, 1));
    if (parameters.back_buffer_height == 0) parameters.back_buffer_height = static_cast<std::uint32_t>(std::max(h, 1));
  }
  // With the probed display formats this applies only to windowed devices, because D3DFMT_UNKNOWN
  // is not among them.
  if (parameters.back_buffer_format == D3DFMT_UNKNOWN) parameters.back_buffer_format = a->desktop.format;
  if (parameters.back_buffer_count == 0) parameters.back_buffer_count = 1;
  GlDeviceOptions options;
  options.window = window;
  // The device receives the completed parameters and the adapter's caps.
  options.parameters = parameters;
  options.caps = a->caps;
  std::string error;
  out = create_gl_device(options, &error);
  if (!out) {
    // The creation error is handed to SDL, so SDL_GetError can report it after
    // D3DERR_NOTAVAILABLE.
    SDL_SetError("%s", error.c_str());
    return D3DERR_NOTAVAILABLE;
  }
  return S_OK;
}

}  // namespace mossvale
