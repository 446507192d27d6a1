// The GPU side of the 3D scene: terrain tiles kept as textures and vertex
// buffers in a cache of 64 entries, the frame's transform, presentation,
// the colour key of the overlay buffers and the 512 x 512 RGB565 tile
// textures fused on the processor from height, shade and photo maps.
// 3D chart task only (it owns the GPU context); nothing here locks.
#pragma once

#include <GLES2/gl2.h>

#include "source/base/types.h"
#include "source/chart3d/xj_types.h"
#include "source/lsvc/lsvc.h"

constexpr S32 XJ_TILE_CACHE_ENTRIES = 64;
constexpr S32 XJ_TEXTURE_SIZE = 512;
// Two key pixels in one word of the overlay buffers: the graphics plane
// shows through them.
constexpr U16 XJ_COLOR_KEY = 0x8401;
constexpr U32 XJ_COLOR_KEY_WORD = 0x84018401u;

struct xjTileCache {
  S32 tile;
  S32 active;
  U32 tix;  // milliseconds of the last draw
  S32 vcount;
  S32 vertOffsetX, vertOffsetY;
  GLuint vbos[2];
  GLuint TexBuffTag;
};

extern xjTileCache g_TileCache[XJ_TILE_CACHE_ENTRIES];

// The first active entry holding tile, or null.
xjTileCache* xjDisplay_CheckCache(S32 tile);
// Releases the listed tiles that are cached (the terrain library's tile
// too); their entries keep their GPU names.
void xjDisplay_KickTiles(xjDisplay* d, const S32* kickList, S32 kickCount);
// Draws a tile, uploading its texture (512 x 512 RGB565) and its vertices
// (x, y, z with 11 fraction bits, rewritten in place as floats) when it is
// not cached, and only the vertices again when reload is set.
void xjDisplay_DrawTile(xjDisplay* d, S32 tile, S32* vertices, S32 vCount, const U16* texture, const S32* tcoptr,
                        BOOLEAN reload);
// Loads the frame's transform into the textured shader; TRUE when it is the
// same as the last call's.
BOOLEAN xjDisplay_BeginScene(xjDisplay* d);
void xjDisplay_ClearScene(xjDisplay* d);
// Presents the GPU frame.
void xjDisplay_EndScene(xjDisplay* d);
// Height rows of 800 key pixels into the back buffer.
void xjDisplay_DrawColorKey(xjDisplay* d);
void xjDisplay_SwapBuffers(xjDisplay* d);
// The drawing colour of the software lines and spans.
void xjDisplay_SetColor(xjDisplay* d, U32 color);

// Each RGB565 channel times f / 32, truncated (f 0 ... 32).
U16 xjDisplay_Scale565(U16 pixel, U32 f);
void xjDisplay_FuseShadeHeight(U16* dst, const U8* shadeMap, const U8* heightMap, const U16* colorMap);
void xjDisplay_FusePhotoShadeHeight(U16* dst, const U16* photoMap, const U8* shadeMap, const U8* heightMap,
                                    const U16* colorMap, S32 enlarge);
void xjDisplay_Shade(U16* land, const U8* shade);
void xjDisplay_DownScale(U16* dst, S32 width, S32 height, const U16* pixels);
void xjDisplay_CreateMipMap(U16* dst, S32 width, S32 height, const U16* pixels, S32 levels);
void xjDisplay_DownScale24(U16* dst, S32 width, S32 height, const U8* pixels);
void xjDisplay_FlipDownScale24(U16* final, S32 width, S32 height, const U8* pixels);
void xjDisplay_UpScale24(U8* dst, S32 width, S32 height, const U16* pixels);
