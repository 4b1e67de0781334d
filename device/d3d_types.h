/*
 * Declares, as constexpr constants and plain structs, the numeric vocabulary shared by the device
 * interface and its callers. Most value groups follow the state identifiers they are values for,
 * so a group of D3DBLEND_, D3DCMP_ or D3DTOP_ numbers belongs with the identifiers that take them.
 * Two constexpr helpers build composite values: make_d3d_status forms result codes and make_fourcc
 * forms the four-character compressed formats. The records carry member defaults, several have
 * memberwise equality, and the three declared functions derive stage defaults, vertex strides and
 * pixel sizes from these numbers.
 */
#pragma once
// The Direct3D 8 vocabulary the program speaks: render states, texture-stage
// states, formats, flexible vertex format bits, blend factors, result codes and
// the plain records passed to the device. The numbers are Direct3D 8's
// documented values so that stored settings and data files read the same.
#include <array>
#include <cstdint>
#include <string>

#include "device/math/vec3.h"
#include "platform/status.h"

namespace mossvale {

// ---------------------------------------------------------------- result codes
constexpr Status make_d3d_status(std::uint32_t code) {
  // ORs the small code into the fixed high part 0x88760000. For example 2156 is 0x86C, so
  // D3DERR_INVALIDCALL becomes 0x8876086C. Because the high part has its top bit set, every code
  // built here has bit 31 set.
  return static_cast<Status>(0x88760000u | code);
}
constexpr Status D3DERR_WRONGTEXTUREFORMAT = make_d3d_status(2072);
constexpr Status D3DERR_NOTFOUND = make_d3d_status(2150);
constexpr Status D3DERR_NOTAVAILABLE = make_d3d_status(2154);
constexpr Status D3DERR_INVALIDDEVICE = make_d3d_status(2155);
constexpr Status D3DERR_INVALIDCALL = make_d3d_status(2156);
constexpr Status D3DERR_OUTOFVIDEOMEMORY = make_d3d_status(380);
constexpr Status D3DXERR_INVALIDDATA = make_d3d_status(2905);
// These two are the answers test_cooperative_level gives while the device is lost and then
// awaiting reset.
constexpr Status D3DERR_DEVICELOST = make_d3d_status(2152);
constexpr Status D3DERR_DEVICENOTRESET = make_d3d_status(2153);

constexpr std::uint32_t D3D_SDK_VERSION = 120;

// ---------------------------------------------------------------- formats
using Format = std::uint32_t;
// Packs the first character into the lowest byte. For 'D','X','T','1' (0x44, 0x58, 0x54, 0x31) the
// result is 0x31545844. The cast to uint8_t first stops a negative char from sign-extending over
// the higher bytes.
constexpr Format make_fourcc(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
}
// DisplayMode and PresentParameters use this value as their default format.
constexpr Format D3DFMT_UNKNOWN = 0;
constexpr Format D3DFMT_R8G8B8 = 20;
constexpr Format D3DFMT_A8R8G8B8 = 21;
constexpr Format D3DFMT_X8R8G8B8 = 22;
constexpr Format D3DFMT_R5G6B5 = 23;
constexpr Format D3DFMT_X1R5G5B5 = 24;
constexpr Format D3DFMT_A1R5G5B5 = 25;
constexpr Format D3DFMT_A4R4G4B4 = 26;
// The block-compressed formats are named by four characters rather than a small number;
// make_fourcc places them in the same Format space as the numbered formats.
constexpr Format D3DFMT_DXT1 = make_fourcc('D', 'X', 'T', '1');
constexpr Format D3DFMT_DXT2 = make_fourcc('D', 'X', 'T', '2');
constexpr Format D3DFMT_DXT3 = make_fourcc('D', 'X', 'T', '3');
constexpr Format D3DFMT_DXT4 = make_fourcc('D', 'X', 'T', '4');
constexpr Format D3DFMT_DXT5 = make_fourcc('D', 'X', 'T', '5');
constexpr Format D3DFMT_D32 = 71;
constexpr Format D3DFMT_D15S1 = 73;
constexpr Format D3DFMT_D24S8 = 75;
constexpr Format D3DFMT_D16 = 80;
constexpr Format D3DFMT_D24X8 = 77;
// These are the index formats that IndexBuffer and draw_indexed_primitive_up's index_format take.
constexpr Format D3DFMT_INDEX16 = 101;
constexpr Format D3DFMT_INDEX32 = 102;

// ---------------------------------------------------------------- render states
using RenderState = std::uint32_t;
// The identifiers are sparse, with gaps between values, so a table indexed by state needs
// kRenderStateCount entries rather than one per constant listed.
constexpr RenderState D3DRS_ZENABLE = 7;
constexpr RenderState D3DRS_FILLMODE = 8;
constexpr RenderState D3DRS_SHADEMODE = 9;
constexpr RenderState D3DRS_ZWRITEENABLE = 14;
constexpr RenderState D3DRS_ALPHATESTENABLE = 15;
constexpr RenderState D3DRS_LASTPIXEL = 16;
constexpr RenderState D3DRS_SRCBLEND = 19;
constexpr RenderState D3DRS_DESTBLEND = 20;
constexpr RenderState D3DRS_CULLMODE = 22;
constexpr RenderState D3DRS_ZFUNC = 23;
constexpr RenderState D3DRS_ALPHAREF = 24;
constexpr RenderState D3DRS_ALPHAFUNC = 25;
constexpr RenderState D3DRS_DITHERENABLE = 26;
constexpr RenderState D3DRS_ALPHABLENDENABLE = 27;
constexpr RenderState D3DRS_FOGENABLE = 28;
constexpr RenderState D3DRS_SPECULARENABLE = 29;
constexpr RenderState D3DRS_FOGCOLOR = 34;
constexpr RenderState D3DRS_TEXTUREFACTOR = 60;
constexpr RenderState D3DRS_CLIPPING = 136;
constexpr RenderState D3DRS_LIGHTING = 137;
constexpr RenderState D3DRS_AMBIENT = 139;
constexpr RenderState D3DRS_COLORVERTEX = 141;
constexpr RenderState D3DRS_LOCALVIEWER = 142;
constexpr RenderState D3DRS_NORMALIZENORMALS = 143;
constexpr RenderState D3DRS_DIFFUSEMATERIALSOURCE = 145;
constexpr RenderState D3DRS_SPECULARMATERIALSOURCE = 146;
constexpr RenderState D3DRS_AMBIENTMATERIALSOURCE = 147;
constexpr RenderState D3DRS_EMISSIVEMATERIALSOURCE = 148;
constexpr RenderState D3DRS_VERTEXBLEND = 151;
constexpr RenderState D3DRS_CLIPPLANEENABLE = 152;
constexpr RenderState D3DRS_SOFTWAREVERTEXPROCESSING = 153;
constexpr RenderState D3DRS_MULTISAMPLEANTIALIAS = 161;
constexpr RenderState kRenderStateCount = 176;  // one past the largest Direct3D 8 state

// These are the values for D3DRS_ZENABLE.
constexpr std::uint32_t D3DZB_FALSE = 0;
constexpr std::uint32_t D3DZB_TRUE = 1;

constexpr std::uint32_t D3DFILL_POINT = 1;
constexpr std::uint32_t D3DFILL_WIREFRAME = 2;
constexpr std::uint32_t D3DFILL_SOLID = 3;

constexpr std::uint32_t D3DSHADE_FLAT = 1;
constexpr std::uint32_t D3DSHADE_GOURAUD = 2;

// These are the values for D3DRS_SRCBLEND and D3DRS_DESTBLEND; SRCALPHA as source with INVSRCALPHA
// as destination gives ordinary alpha blending.
constexpr std::uint32_t D3DBLEND_ZERO = 1;
constexpr std::uint32_t D3DBLEND_ONE = 2;
constexpr std::uint32_t D3DBLEND_SRCCOLOR = 3;
constexpr std::uint32_t D3DBLEND_INVSRCCOLOR = 4;
constexpr std::uint32_t D3DBLEND_SRCALPHA = 5;
constexpr std::uint32_t D3DBLEND_INVSRCALPHA = 6;
constexpr std::uint32_t D3DBLEND_DESTALPHA = 7;
constexpr std::uint32_t D3DBLEND_INVDESTALPHA = 8;
constexpr std::uint32_t D3DBLEND_DESTCOLOR = 9;
constexpr std::uint32_t D3DBLEND_INVDESTCOLOR = 10;
constexpr std::uint32_t D3DBLEND_SRCALPHASAT = 11;
constexpr std::uint32_t D3DBLEND_BOTHSRCALPHA = 12;
constexpr std::uint32_t D3DBLEND_BOTHINVSRCALPHA = 13;

constexpr std::uint32_t D3DCULL_NONE = 1;
constexpr std::uint32_t D3DCULL_CW = 2;
constexpr std::uint32_t D3DCULL_CCW = 3;

// These comparisons serve both D3DRS_ZFUNC and D3DRS_ALPHAFUNC.
constexpr std::uint32_t D3DCMP_NEVER = 1;
constexpr std::uint32_t D3DCMP_LESS = 2;
constexpr std::uint32_t D3DCMP_EQUAL = 3;
constexpr std::uint32_t D3DCMP_LESSEQUAL = 4;
constexpr std::uint32_t D3DCMP_GREATER = 5;
constexpr std::uint32_t D3DCMP_NOTEQUAL = 6;
constexpr std::uint32_t D3DCMP_GREATEREQUAL = 7;
constexpr std::uint32_t D3DCMP_ALWAYS = 8;

// These are the values for the four D3DRS_*MATERIALSOURCE states: take the colour from the
// material or from the vertex's diffuse or specular colour.
constexpr std::uint32_t D3DMCS_MATERIAL = 0;
constexpr std::uint32_t D3DMCS_COLOR1 = 1;
constexpr std::uint32_t D3DMCS_COLOR2 = 2;

// These are the values for D3DRS_VERTEXBLEND; n weights blend n + 1 world matrices, so
// D3DVBF_1WEIGHTS mixes D3DTS_WORLD and D3DTS_WORLD1.
constexpr std::uint32_t D3DVBF_DISABLE = 0;
constexpr std::uint32_t D3DVBF_1WEIGHTS = 1;
constexpr std::uint32_t D3DVBF_2WEIGHTS = 2;
constexpr std::uint32_t D3DVBF_3WEIGHTS = 3;

// Bits of D3DRS_CLIPPLANEENABLE.
constexpr std::uint32_t D3DCLIPPLANE0 = 1;

// ---------------------------------------------------------------- texture stages
using TextureStageState = std::uint32_t;
constexpr TextureStageState D3DTSS_COLOROP = 1;
constexpr TextureStageState D3DTSS_COLORARG1 = 2;
constexpr TextureStageState D3DTSS_COLORARG2 = 3;
constexpr TextureStageState D3DTSS_ALPHAOP = 4;
constexpr TextureStageState D3DTSS_ALPHAARG1 = 5;
constexpr TextureStageState D3DTSS_ALPHAARG2 = 6;
constexpr TextureStageState D3DTSS_TEXCOORDINDEX = 11;
constexpr TextureStageState D3DTSS_ADDRESSU = 13;
constexpr TextureStageState D3DTSS_ADDRESSV = 14;
constexpr TextureStageState D3DTSS_BORDERCOLOR = 15;
constexpr TextureStageState D3DTSS_MAGFILTER = 16;
constexpr TextureStageState D3DTSS_MINFILTER = 17;
constexpr TextureStageState D3DTSS_MIPFILTER = 18;
constexpr TextureStageState D3DTSS_MIPMAPLODBIAS = 19;
constexpr TextureStageState D3DTSS_MAXMIPLEVEL = 20;
constexpr TextureStageState D3DTSS_MAXANISOTROPY = 21;
constexpr TextureStageState D3DTSS_TEXTURETRANSFORMFLAGS = 24;
constexpr TextureStageState D3DTSS_ADDRESSW = 25;
// Every D3DTSS_ constant here is below 29, so it indexes a StageStates array directly; entry 0
// matches no constant listed.
constexpr TextureStageState kTextureStageStateCount = 29;
constexpr std::uint32_t kMaxTextureStages = 8;
using StageStates = std::array<std::uint32_t, kTextureStageStateCount>;
// Direct3D 8's documented defaults of texture stage `stage`: stage 0 modulates
// the texture with the current colour and takes the texture's alpha, the other
// stages are disabled; wrap addressing, point filtering, no mip filter.
StageStates default_stage_states(std::uint32_t stage);

// These are the values for D3DTSS_COLOROP and D3DTSS_ALPHAOP.
constexpr std::uint32_t D3DTOP_DISABLE = 1;
constexpr std::uint32_t D3DTOP_SELECTARG1 = 2;
constexpr std::uint32_t D3DTOP_SELECTARG2 = 3;
constexpr std::uint32_t D3DTOP_MODULATE = 4;
constexpr std::uint32_t D3DTOP_MODULATE2X = 5;
constexpr std::uint32_t D3DTOP_MODULATE4X = 6;
constexpr std::uint32_t D3DTOP_ADD = 7;
constexpr std::uint32_t D3DTOP_ADDSIGNED = 8;
constexpr std::uint32_t D3DTOP_ADDSIGNED2X = 9;
constexpr std::uint32_t D3DTOP_SUBTRACT = 10;
constexpr std::uint32_t D3DTOP_ADDSMOOTH = 11;
constexpr std::uint32_t D3DTOP_BLENDDIFFUSEALPHA = 12;
constexpr std::uint32_t D3DTOP_BLENDTEXTUREALPHA = 13;
constexpr std::uint32_t D3DTOP_BLENDFACTORALPHA = 14;
constexpr std::uint32_t D3DTOP_BLENDCURRENTALPHA = 16;

// The low four bits choose the source, and COMPLEMENT and ALPHAREPLICATE are modifier bits ORed on
// top. For example D3DTA_TEXTURE | D3DTA_COMPLEMENT is 0x12, and masking it with SELECTMASK gives
// back 2, the texture.
constexpr std::uint32_t D3DTA_SELECTMASK = 0x0000000f;
constexpr std::uint32_t D3DTA_DIFFUSE = 0x00000000;
constexpr std::uint32_t D3DTA_CURRENT = 0x00000001;
constexpr std::uint32_t D3DTA_TEXTURE = 0x00000002;
constexpr std::uint32_t D3DTA_TFACTOR = 0x00000003;
constexpr std::uint32_t D3DTA_SPECULAR = 0x00000004;
constexpr std::uint32_t D3DTA_COMPLEMENT = 0x00000010;
constexpr std::uint32_t D3DTA_ALPHAREPLICATE = 0x00000020;

// These are the values for D3DTSS_ADDRESSU, V and W; BORDER takes its colour from
// D3DTSS_BORDERCOLOR.
constexpr std::uint32_t D3DTADDRESS_WRAP = 1;
constexpr std::uint32_t D3DTADDRESS_MIRROR = 2;
constexpr std::uint32_t D3DTADDRESS_CLAMP = 3;
constexpr std::uint32_t D3DTADDRESS_BORDER = 4;

// These are the values for the MAG, MIN and MIP filter states; D3DTEXF_NONE on the mip filter
// turns mipmapping off.
constexpr std::uint32_t D3DTEXF_NONE = 0;
constexpr std::uint32_t D3DTEXF_POINT = 1;
constexpr std::uint32_t D3DTEXF_LINEAR = 2;
constexpr std::uint32_t D3DTEXF_ANISOTROPIC = 3;

// These flags sit in the high 16 bits of D3DTSS_TEXCOORDINDEX, with the coordinate-set index in
// the low bits. For example CAMERASPACENORMAL | 1 is 0x10001.
constexpr std::uint32_t D3DTSS_TCI_PASSTHRU = 0x00000000;
constexpr std::uint32_t D3DTSS_TCI_CAMERASPACENORMAL = 0x00010000;
constexpr std::uint32_t D3DTSS_TCI_CAMERASPACEPOSITION = 0x00020000;
constexpr std::uint32_t D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x00030000;

// A count is ORed with PROJECTED; for example D3DTTFF_COUNT3 | D3DTTFF_PROJECTED is 259.
constexpr std::uint32_t D3DTTFF_DISABLE = 0;
constexpr std::uint32_t D3DTTFF_COUNT1 = 1;
constexpr std::uint32_t D3DTTFF_COUNT2 = 2;
constexpr std::uint32_t D3DTTFF_COUNT3 = 3;
constexpr std::uint32_t D3DTTFF_COUNT4 = 4;
constexpr std::uint32_t D3DTTFF_PROJECTED = 256;

// ---------------------------------------------------------------- transforms
using TransformState = std::uint32_t;
constexpr TransformState D3DTS_VIEW = 2;
constexpr TransformState D3DTS_PROJECTION = 3;
constexpr TransformState D3DTS_TEXTURE0 = 16;
constexpr TransformState D3DTS_TEXTURE1 = 17;
constexpr TransformState D3DTS_WORLD = 256;
constexpr TransformState D3DTS_WORLD1 = 257;
constexpr TransformState D3DTS_WORLD2 = 258;
constexpr TransformState D3DTS_WORLD3 = 259;
// Maps index 0 to D3DTS_WORLD and 3 to D3DTS_WORLD3. Nothing limits the index, so larger values
// give larger state numbers.
constexpr TransformState D3DTS_WORLDMATRIX(std::uint32_t index) { return 256 + index; }

// ---------------------------------------------------------------- primitives
using PrimitiveType = std::uint32_t;
// These are the primitive types; a list of n triangles reads 3n vertices and a strip reads n + 2.
constexpr PrimitiveType D3DPT_POINTLIST = 1;
constexpr PrimitiveType D3DPT_LINELIST = 2;
constexpr PrimitiveType D3DPT_LINESTRIP = 3;
constexpr PrimitiveType D3DPT_TRIANGLELIST = 4;
constexpr PrimitiveType D3DPT_TRIANGLESTRIP = 5;
constexpr PrimitiveType D3DPT_TRIANGLEFAN = 6;

// ---------------------------------------------------------------- vertex formats
constexpr std::uint32_t D3DFVF_XYZ = 0x002;
// The position kind occupies the bits of D3DFVF_POSITION_MASK, and the texture-set count is (fvf &
// D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT. For example kScreenVertexFvf 324 is 0x144:
// XYZRHW 0x004, DIFFUSE 0x040 and TEX1 0x100.
constexpr std::uint32_t D3DFVF_XYZRHW = 0x004;
constexpr std::uint32_t D3DFVF_XYZB1 = 0x006;
constexpr std::uint32_t D3DFVF_XYZB2 = 0x008;
constexpr std::uint32_t D3DFVF_XYZB3 = 0x00a;
constexpr std::uint32_t D3DFVF_XYZB4 = 0x00c;
constexpr std::uint32_t D3DFVF_XYZB5 = 0x00e;
constexpr std::uint32_t D3DFVF_POSITION_MASK = 0x00e;
constexpr std::uint32_t D3DFVF_NORMAL = 0x010;
constexpr std::uint32_t D3DFVF_PSIZE = 0x020;
constexpr std::uint32_t D3DFVF_DIFFUSE = 0x040;
constexpr std::uint32_t D3DFVF_SPECULAR = 0x080;
constexpr std::uint32_t D3DFVF_TEXCOUNT_MASK = 0xf00;
constexpr std::uint32_t D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr std::uint32_t D3DFVF_TEX0 = 0x000;
constexpr std::uint32_t D3DFVF_TEX1 = 0x100;
constexpr std::uint32_t D3DFVF_TEX2 = 0x200;
constexpr std::uint32_t D3DFVF_LASTBETA_UBYTE4 = 0x1000;

// ---------------------------------------------------------------- misc enums
constexpr std::uint32_t D3DCLEAR_TARGET = 1;
constexpr std::uint32_t D3DCLEAR_ZBUFFER = 2;
constexpr std::uint32_t D3DCLEAR_STENCIL = 4;

using Pool = std::uint32_t;
// Device::reset keeps MANAGED textures, as its comment states.
constexpr Pool D3DPOOL_DEFAULT = 0;
constexpr Pool D3DPOOL_MANAGED = 1;
constexpr Pool D3DPOOL_SYSTEMMEM = 2;

// These usage flags are bits; RENDERTARGET marks the textures that set_render_target accepts.
constexpr std::uint32_t D3DUSAGE_RENDERTARGET = 0x1;
constexpr std::uint32_t D3DUSAGE_DEPTHSTENCIL = 0x2;
constexpr std::uint32_t D3DUSAGE_WRITEONLY = 0x8;
constexpr std::uint32_t D3DUSAGE_DYNAMIC = 0x200;

// These lock flags are bits passed as the flags argument of the buffers' lock.
constexpr std::uint32_t D3DLOCK_READONLY = 0x10;
constexpr std::uint32_t D3DLOCK_NOOVERWRITE = 0x1000;
constexpr std::uint32_t D3DLOCK_DISCARD = 0x2000;

using ResourceType = std::uint32_t;
constexpr ResourceType D3DRTYPE_SURFACE = 1;
constexpr ResourceType D3DRTYPE_TEXTURE = 3;

using DeviceType = std::uint32_t;
constexpr DeviceType D3DDEVTYPE_HAL = 1;
constexpr DeviceType D3DDEVTYPE_REF = 2;

using MultisampleType = std::uint32_t;
constexpr MultisampleType D3DMULTISAMPLE_NONE = 0;

constexpr std::uint32_t D3DSWAPEFFECT_DISCARD = 1;
constexpr std::uint32_t D3DSWAPEFFECT_FLIP = 2;
constexpr std::uint32_t D3DSWAPEFFECT_COPY = 3;

constexpr std::uint32_t D3DCREATE_FPU_PRESERVE = 0x02;
constexpr std::uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr std::uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr std::uint32_t D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

constexpr std::uint32_t D3DDEVCAPS_TLVERTEXSYSTEMMEMORY = 0x40;
constexpr std::uint32_t D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;

constexpr std::uint32_t D3DSGR_NO_CALIBRATION = 0;
constexpr std::uint32_t D3DSGR_CALIBRATE = 1;

using LightType = std::uint32_t;
// Light's type defaults to D3DLIGHT_DIRECTIONAL.
constexpr LightType D3DLIGHT_POINT = 1;
constexpr LightType D3DLIGHT_SPOT = 2;
constexpr LightType D3DLIGHT_DIRECTIONAL = 3;

// D3DX: "take it from the file" / "the default" for sizes, mip counts, filters.
constexpr std::uint32_t D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr std::uint32_t D3DX_FILTER_NONE = 1;
constexpr std::uint32_t D3DX_FILTER_POINT = 2;
constexpr std::uint32_t D3DX_FILTER_LINEAR = 3;
constexpr std::uint32_t D3DX_FILTER_TRIANGLE = 4;
constexpr std::uint32_t D3DX_FILTER_BOX = 5;

// ---------------------------------------------------------------- records
// A colour as four floats (Direct3D's D3DCOLORVALUE).
struct ColorValue {
  // By default all four components are zero, which is black with zero alpha. The defaulted ==
  // compares floats exactly.
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
  friend bool operator==(const ColorValue&, const ColorValue&) = default;
};

// A packed 32-bit colour, 0xAARRGGBB.
using Color = std::uint32_t;
// Each channel is masked to its low eight bits, so out-of-range inputs wrap rather than spill. For
// example make_argb(0x80, 0xFF, 0, 0) is 0x80FF0000, and make_argb(255, 256, 0, 1) is 0xFF000001
// because 256 masks to 0.
constexpr Color make_argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

struct Material {  // D3DMATERIAL8
  ColorValue diffuse;
  ColorValue ambient;
  ColorValue specular;
  ColorValue emissive;
  // This is the specular exponent used with the specular colour.
  float power = 0.0f;
  friend bool operator==(const Material&, const Material&) = default;
};

struct Light {  // D3DLIGHT8
  LightType type = D3DLIGHT_DIRECTIONAL;
  ColorValue diffuse;
  ColorValue specular;
  ColorValue ambient;
  Vec3 position;
  Vec3 direction;  // the direction the light travels, world space
  // range, falloff, the three attenuation terms, theta and phi apply to point and spot lights; a
  // directional light uses direction.
  float range = 0.0f;
  float falloff = 0.0f;
  float attenuation0 = 0.0f;
  float attenuation1 = 0.0f;
  float attenuation2 = 0.0f;
  float theta = 0.0f;
  float phi = 0.0f;
};

// By default width and height are 0 and the depth range is 0 to 1; BufferPool stores one of these
// when it binds a device, and its quads are measured against it.
struct Viewport {  // D3DVIEWPORT8
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float min_z = 0.0f;
  float max_z = 1.0f;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};

struct DisplayMode {  // D3DDISPLAYMODE
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t refresh_rate = 0;
  Format format = D3DFMT_UNKNOWN;
  friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

// Each channel maps 256 input levels to 16-bit output levels; the defaulted == compares all 768
// entries.
struct GammaRamp {  // D3DGAMMARAMP
  std::array<std::uint16_t, 256> red{};
  std::array<std::uint16_t, 256> green{};
  std::array<std::uint16_t, 256> blue{};
  friend bool operator==(const GammaRamp&, const GammaRamp&) = default;
};

// A rectangle for Clear (D3DRECT): x1, y1 inclusive, x2, y2 exclusive.
struct ClearRect {
  // Because x2 and y2 are exclusive, a rectangle with x2 equal to x1 covers no column.
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  std::int32_t x2 = 0;
  std::int32_t y2 = 0;
};

}  // namespace mossvale

// This is declared at global scope so that it names SDL's own window type; only a pointer is held,
// so no SDL header is included.
struct SDL_Window;

namespace mossvale {

struct PresentParameters {  // D3DPRESENT_PARAMETERS
  std::uint32_t back_buffer_width = 0;
  std::uint32_t back_buffer_height = 0;
  Format back_buffer_format = D3DFMT_UNKNOWN;
  std::uint32_t back_buffer_count = 0;
  MultisampleType multisample_type = D3DMULTISAMPLE_NONE;
  // The default 0 is none of the D3DSWAPEFFECT_ values listed above.
  std::uint32_t swap_effect = 0;
  SDL_Window* device_window = nullptr;  // null: the focus window
  bool windowed = false;
  bool enable_auto_depth_stencil = false;
  Format auto_depth_stencil_format = D3DFMT_UNKNOWN;
  std::uint32_t flags = 0;
  std::uint32_t full_screen_refresh_rate = 0;
  std::uint32_t full_screen_presentation_interval = 0;
};

// The capabilities the program reads (a part of D3DCAPS8).
struct DeviceCaps {
  // The default device type is D3DDEVTYPE_HAL, and dev_caps holds D3DDEVCAPS_ bits tested by
  // masking, for example dev_caps & D3DDEVCAPS_HWTRANSFORMANDLIGHT.
  DeviceType device_type = D3DDEVTYPE_HAL;
  std::uint32_t adapter_ordinal = 0;
  std::uint32_t dev_caps = 0;
  std::uint32_t vertex_shader_version = 0;
  std::uint32_t max_texture_width = 0;
  std::uint32_t max_texture_height = 0;
  std::uint32_t max_vertex_blend_matrices = 0;
  std::uint32_t max_texture_blend_stages = 0;
  std::uint32_t max_simultaneous_textures = 0;
  std::uint32_t max_user_clip_planes = 0;
};

struct AdapterIdentifier {  // D3DADAPTER_IDENTIFIER8
  std::string driver;
  std::string description;
  // The whole driver version is held in one 64-bit number.
  std::uint64_t driver_version = 0;
  std::uint32_t vendor_id = 0;
  std::uint32_t device_id = 0;
};

// Size in bytes of one vertex of a flexible vertex format, counting every
// component the device reads (positions with blend weights, normal, point
// size, diffuse, specular and up to eight 2D texture coordinate sets).
std::uint32_t fvf_stride(std::uint32_t fvf);

// Bits per pixel of a surface format; 0 for formats without a fixed size.
std::uint32_t format_bits(Format format);

}  // namespace mossvale
