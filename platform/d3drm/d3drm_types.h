/*
 * Gives the 3D layer plain aggregates, integer aliases and flag constants that are passed by value
 * and hold no shared state. Vectors build up boxes and vertices, while quality, mapping and save
 * options are integers whose flags are or-ed together. The renderer depends on some of the numbers
 * themselves: it compares shade modes by size and uses texture qualities as array indices.
 */
#pragma once

// The value types, result codes and constants of the retained 3D layer. The
// scene's axes are left-handed: x to the right, y up, z into the screen; a
// camera looks along +z. Matrices are 4 x 4 floats of row vectors (a point
// is transformed as v * M).

#include <cstdint>

using HRESULT = std::int32_t;
using D3DVALUE = float;
using D3DCOLOR = std::uint32_t;  // 0xAARRGGBB

// Keeps the 32 bits and reads them as signed, so a code with its top bit set becomes negative:
// 0x88760312 gives -2005531886. Failure can therefore be tested as less than zero.
inline constexpr HRESULT kResult(std::uint32_t code) {
    return static_cast<HRESULT>(code);
}

inline constexpr HRESULT D3DRM_OK = 0;
inline constexpr HRESULT DD_OK = 0;
inline constexpr HRESULT D3DRMERR_BADOBJECT = kResult(0x88760312);
inline constexpr HRESULT D3DRMERR_BADTYPE = kResult(0x88760313);
inline constexpr HRESULT D3DRMERR_BADALLOC = kResult(0x8876030F);
inline constexpr HRESULT D3DRMERR_FACEUSED = kResult(0x88760310);
inline constexpr HRESULT D3DRMERR_NOTFOUND = kResult(0x88760311);
inline constexpr HRESULT D3DRMERR_BADFILE = kResult(0x88760317);
inline constexpr HRESULT D3DRMERR_BADVALUE = kResult(0x88760319);
inline constexpr HRESULT D3DRMERR_FILENOTFOUND = kResult(0x8876031C);
inline constexpr HRESULT D3DRMERR_NOTDONEYET = kResult(0x8876030E);
inline constexpr HRESULT E_OUTOFMEMORY = kResult(0x8007000E);
inline constexpr HRESULT E_NOINTERFACE = kResult(0x80004002);
inline constexpr HRESULT DDERR_GENERIC = kResult(0x80004005);
inline constexpr HRESULT DDERR_INVALIDPARAMS = kResult(0x80070057);
inline constexpr HRESULT DDERR_NODIRECTDRAWHW = kResult(0x88760231);
inline constexpr HRESULT DDERR_NOCLIPPERATTACHED = kResult(0x88760208);

// Sixteen bytes, zero by default. The defaulted comparison goes member by member and includes the
// eight bytes of data4.
struct GUID {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};
    friend bool operator==(const GUID&, const GUID&) = default;
};
using REFIID = const GUID&;

// Serves for points and directions, and the renderer also reads emissive and specular colours from
// it as red, green and blue.
struct D3DVECTOR {
    D3DVALUE x = 0, y = 0, z = 0;
};

// A default box is the single point at the origin, not an empty box. Since mergePoint just widens,
// merging (5, 5, 5) into it gives 0 to 5 on each axis; start from a first point instead.
struct D3DRMBOX {
    D3DVECTOR min, max;
};

// A mesh vertex: position, normal, texture coordinates and colour.
struct D3DRMVERTEX {
    D3DVECTOR position;
    D3DVECTOR normal;
    D3DVALUE tu = 0, tv = 0;
    D3DCOLOR color = 0;
};

using D3DRMMATRIX4D = D3DVALUE[4][4];

enum D3DRMCOMBINETYPE { D3DRMCOMBINE_REPLACE, D3DRMCOMBINE_BEFORE, D3DRMCOMBINE_AFTER };
// The renderer sums ambient lights and treats the other types alike, as directional.
enum D3DRMLIGHTTYPE {
    D3DRMLIGHT_AMBIENT,
    D3DRMLIGHT_POINT,
    D3DRMLIGHT_SPOT,
    D3DRMLIGHT_DIRECTIONAL,
    D3DRMLIGHT_PARALLELPOINT
};
enum D3DRMPROJECTIONTYPE { D3DRMPROJECT_PERSPECTIVE, D3DRMPROJECT_ORTHOGRAPHIC };

// Render quality: shade mode, lighting and fill, or-ed.
using D3DRMRENDERQUALITY = std::uint32_t;
// The order matters: the renderer takes the lesser of two shade modes with std::min, so a plainer
// mode needs a smaller number.
inline constexpr D3DRMRENDERQUALITY D3DRMSHADE_FLAT = 0;
inline constexpr D3DRMRENDERQUALITY D3DRMSHADE_GOURAUD = 1;
inline constexpr D3DRMRENDERQUALITY D3DRMSHADE_PHONG = 2;
// The three masks cover separate bits, 0 to 2, 3 to 5 and 6 to 8. Some members are zero, so test a
// mode by masking and comparing, not with a single and.
inline constexpr D3DRMRENDERQUALITY D3DRMSHADE_MASK = 7;
inline constexpr D3DRMRENDERQUALITY D3DRMLIGHT_OFF = 0;
inline constexpr D3DRMRENDERQUALITY D3DRMLIGHT_ON = 8;
inline constexpr D3DRMRENDERQUALITY D3DRMLIGHT_MASK = 0x38;
inline constexpr D3DRMRENDERQUALITY D3DRMFILL_POINTS = 0;
inline constexpr D3DRMRENDERQUALITY D3DRMFILL_WIREFRAME = 0x40;
inline constexpr D3DRMRENDERQUALITY D3DRMFILL_SOLID = 0x80;
inline constexpr D3DRMRENDERQUALITY D3DRMFILL_MASK = 0x1C0;
inline constexpr D3DRMRENDERQUALITY D3DRMRENDER_WIREFRAME =
    D3DRMSHADE_FLAT | D3DRMLIGHT_OFF | D3DRMFILL_WIREFRAME;
inline constexpr D3DRMRENDERQUALITY D3DRMRENDER_FLAT =
    D3DRMSHADE_FLAT | D3DRMLIGHT_ON | D3DRMFILL_SOLID;
// Works out as 1 | 8 | 0x80 = 0x89; flat is 0x88 and phong 0x8A.
inline constexpr D3DRMRENDERQUALITY D3DRMRENDER_GOURAUD =
    D3DRMSHADE_GOURAUD | D3DRMLIGHT_ON | D3DRMFILL_SOLID;
inline constexpr D3DRMRENDERQUALITY D3DRMRENDER_PHONG =
    D3DRMSHADE_PHONG | D3DRMLIGHT_ON | D3DRMFILL_SOLID;

// Used as an index into the renderer's filter tables, and values from D3DRMTEXTURE_MIPNEAREST on
// ask for mipmaps. A change of order must be made there too.
enum D3DRMTEXTUREQUALITY {
    D3DRMTEXTURE_NEAREST,
    D3DRMTEXTURE_LINEAR,
    D3DRMTEXTURE_MIPNEAREST,
    D3DRMTEXTURE_MIPLINEAR,
    D3DRMTEXTURE_LINEARMIPNEAREST,
    D3DRMTEXTURE_LINEARMIPLINEAR
};

using D3DRMMAPPING = std::uint32_t;
inline constexpr D3DRMMAPPING D3DRMMAP_WRAPU = 1;
inline constexpr D3DRMMAPPING D3DRMMAP_WRAPV = 2;
inline constexpr D3DRMMAPPING D3DRMMAP_PERSPCORRECT = 4;

// Mesh file formats and what a save writes.
enum D3DRMXOFFORMAT { D3DRMXOF_BINARY, D3DRMXOF_COMPRESSED, D3DRMXOF_TEXT };
using D3DRMSAVEOPTIONS = std::uint32_t;
inline constexpr D3DRMSAVEOPTIONS D3DRMXOFSAVE_NORMALS = 1;
inline constexpr D3DRMSAVEOPTIONS D3DRMXOFSAVE_TEXTURECOORDINATES = 2;
inline constexpr D3DRMSAVEOPTIONS D3DRMXOFSAVE_MATERIALS = 4;
inline constexpr D3DRMSAVEOPTIONS D3DRMXOFSAVE_TEXTURENAMES = 8;
// The four flags above, 1 + 2 + 4 + 8; templates are not included and must be added by or-ing 16.
inline constexpr D3DRMSAVEOPTIONS D3DRMXOFSAVE_ALL = 15;
inline constexpr D3DRMSAVEOPTIONS D3DRMXOFSAVE_TEMPLATES = 16;
using D3DRMLOADOPTIONS = std::uint32_t;
inline constexpr D3DRMLOADOPTIONS D3DRMLOAD_FROMFILE = 0;

// DirectDraw: cooperative levels, bit depths.
inline constexpr std::uint32_t DDSCL_NORMAL = 8;
// One bit per depth, so that several can be or-ed; the bit gets smaller as the depth grows.
inline constexpr std::uint32_t DDBD_1 = 0x4000;
inline constexpr std::uint32_t DDBD_2 = 0x2000;
inline constexpr std::uint32_t DDBD_4 = 0x1000;
inline constexpr std::uint32_t DDBD_8 = 0x800;
inline constexpr std::uint32_t DDBD_16 = 0x400;
inline constexpr std::uint32_t DDBD_24 = 0x200;
inline constexpr std::uint32_t DDBD_32 = 0x100;

// Packs red, green and blue of 0.0 to 1.0 (clamped) into an opaque colour.
D3DCOLOR D3DRMCreateColorRGB(D3DVALUE red, D3DVALUE green, D3DVALUE blue);
D3DVALUE D3DRMColorGetRed(D3DCOLOR c);
D3DVALUE D3DRMColorGetGreen(D3DCOLOR c);
D3DVALUE D3DRMColorGetBlue(D3DCOLOR c);
