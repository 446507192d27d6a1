/*
 * Keeps up to 64 terrain tiles on the GPU, each entry with a tile number, a texture and two vertex
 * buffers whose GL names are made once and reused when the entry is taken for another tile.
 * xjDisplay_DrawTile looks the tile up, takes a free or longest-undrawn entry when it is missing,
 * uploads, refreshes the entry's timestamp and draws between BeginScene and EndScene. The
 * remaining functions work on the processor: the overlay back buffer and RGB565 pixel arithmetic
 * on channels spread apart in a 32-bit word.
 */
#include "source/chart3d/xj_tile_cache.h"

#include "source/chart3d/xj_matrix.h"
#include "source/graphics/dd_lcd_gl.h"
#include "source/platform/gpu.h"
#include "source/terrain/damlib.h"

#include <cstring>
#include <initializer_list>

xjTileCache g_TileCache[XJ_TILE_CACHE_ENTRIES];

namespace {

constexpr GLenum GL_FIXED_TYPE = 0x140C;
// u32Spread keeps red and blue in the low half and moves green to bits 21 to 26, leaving at least
// five zero bits above each channel, enough for a sum of four pixels or a product with f up to 32.
constexpr U32 SPREAD_MASK = 0x07E0F81Fu;

// The transform uploaded by this and by the previous BeginScene.
F32 s_afMatrix[16];
F32 s_afLastMatrix[16];

xjTileCache* pTakeEntry(void) {
  if (!g_TileCache[0].active) return &g_TileCache[0];
  xjTileCache* oldest = nullptr;
  U32 oldestAge = 0;
  for (xjTileCache& e : g_TileCache) {
    if (!e.active) return &e;
    // A copy, because L_TIMER_GetElapsed updates the stamp it is given (DrawTile relies on that)
    // and the entry's age must not reset here; on equal ages the earlier entry stays chosen.
    U32 stamp = e.tix;
    const U32 age = L_TIMER_GetElapsed(&stamp);
    if (oldest == nullptr || age > oldestAge) {
      oldest = &e;
      oldestAge = age;
    }
  }
  (void)ReleaseTile(oldest->tile);
  oldest->active = 0;
  return oldest;
}

void vUploadTexture(xjTileCache* e, const U16* texture) {
  if (e->TexBuffTag == 0) glGenTextures(1, &e->TexBuffTag);
  glBindTexture(GL_TEXTURE_2D, e->TexBuffTag);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, 9729.0f);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, 9729.0f);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, 33071.0f);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, 33071.0f);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, XJ_TEXTURE_SIZE, XJ_TEXTURE_SIZE, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, texture);
}

// Vertices relative to the context's origin, as floats: (x, -z, y) of the
// 11-fraction-bit input, so that the height points up on the screen.
void vUploadVertices(const xjDisplay* d, xjTileCache* e, S32* vertices, S32 vCount, const S32* tcoptr) {
  if (e->vbos[0] == 0) glGenBuffers(2, e->vbos);
  e->vcount = vCount;
  e->vertOffsetX = d->vertOffsetX;
  e->vertOffsetY = d->vertOffsetY;
  const S32 n = vCount > 0 ? vCount : 0;
  for (S32 i = 0; i < n; ++i) {
    S32* v = &vertices[3 * i];
    // Dividing the 16.16 offset by 32 gives it the vertices' 11 fraction bits; the float
    // conversion then divides by 2048, so 2048 becomes 1.0.
    const S32 x = v[0] + d->vertOffsetX / 32;
    const S32 y = v[1] + d->vertOffsetY / 32;
    const S32 z = v[2];
    const F32 f[3] = {(F32)((F64)x * 32.0 / 65536.0), (F32)((F64)(-z) * 32.0 / 65536.0),
                      (F32)((F64)y * 32.0 / 65536.0)};
    // The floats take the integers' 12 bytes, so the array must be refilled with integers before
    // it is uploaded again.
    memcpy(v, f, sizeof f);
  }
  glBindBuffer(GL_ARRAY_BUFFER, e->vbos[0]);
  // A negative count uploads empty buffers while vcount keeps it, and vDrawEntry then draws
  // nothing.
  glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)n * 12, n > 0 ? vertices : nullptr, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, e->vbos[1]);
  glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)n * 8, n > 0 ? tcoptr : nullptr, GL_STATIC_DRAW);
}

void vDrawEntry(const xjTileCache* e) {
  glUniform1i(glGetUniformLocation(g_texturedShader.program, "sTexture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, e->TexBuffTag);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glBindBuffer(GL_ARRAY_BUFFER, e->vbos[0]);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, e->vbos[1]);
  glVertexAttribPointer(1, 2, GL_FIXED_TYPE, GL_FALSE, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (e->vcount > 0) glDrawArrays(GL_TRIANGLES, 0, e->vcount);
  glDisableVertexAttribArray(0);
  glDisableVertexAttribArray(1);
}

U32 u32Spread(U16 p) { return ((U32)p | ((U32)p << 16)) & SPREAD_MASK; }
U16 u16Fold(U32 s) { return (U16)((s & SPREAD_MASK) | ((s & SPREAD_MASK) >> 16)); }

// Top 5, 6 and 5 bits of the three bytes: (255, 128, 0) gives 31 << 11 | 32 << 5 = 0xFC00.
U16 u16From24(const U8* p) { return (U16)(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3)); }

}  // namespace

xjTileCache* xjDisplay_CheckCache(S32 tile) {
  for (xjTileCache& e : g_TileCache) {
    if (e.active && e.tile == tile) return &e;
  }
  return nullptr;
}

void xjDisplay_KickTiles(xjDisplay* d, const S32* kickList, S32 kickCount) {
  (void)d;
  for (S32 i = 0; i < kickCount; ++i) {
    xjTileCache* e = xjDisplay_CheckCache(kickList[i]);
    if (e == nullptr) continue;
    (void)ReleaseTile(e->tile);
    e->active = 0;
  }
}

void xjDisplay_DrawTile(xjDisplay* d, S32 tile, S32* vertices, S32 vCount, const U16* texture, const S32* tcoptr,
                        BOOLEAN reload) {
  xjTileCache* e = xjDisplay_CheckCache(tile);
  if (e == nullptr) {
    e = pTakeEntry();
    e->tile = tile;
    e->active = 1;
    vUploadTexture(e, texture);
    vUploadVertices(d, e, vertices, vCount, tcoptr);
  } else if (reload) {
    vUploadVertices(d, e, vertices, vCount, tcoptr);
  }
  (void)L_TIMER_GetElapsed(&e->tix);
  vDrawEntry(e);
}

BOOLEAN xjDisplay_BeginScene(xjDisplay* d) {
  xjMatrix_ToFloat(s_afMatrix, &d->OpenGlMatrix);
  // Indices 4c + 1 and 4c + 2 are rows 1 and 2 of column c, so the y and z results are negated.
  for (const int i : {1, 2, 5, 6, 9, 10, 13, 14}) s_afMatrix[i] = -s_afMatrix[i];
  glUseProgram(g_texturedShader.program);
  glUniformMatrix4fv(glGetUniformLocation(g_texturedShader.program, "MVPMatrix"), 1, GL_FALSE, s_afMatrix);
  if (memcmp(s_afMatrix, s_afLastMatrix, sizeof s_afMatrix) == 0) return TRUE;
  memcpy(s_afLastMatrix, s_afMatrix, sizeof s_afMatrix);
  return FALSE;
}

void xjDisplay_ClearScene(xjDisplay* d) {
  (void)d;
  glClear(GL_COLOR_BUFFER_BIT);
}

void xjDisplay_EndScene(xjDisplay* d) {
  (void)d;
  PLATFORM_vGpuSwapBuffers(gEglDisplay, gEglSurface);
}

void xjDisplay_DrawColorKey(xjDisplay* d) {
  U32* words = d->BackBuffer;
  // 400 words of two pixels per row: rows of 800 pixels whatever Width is.
  const S32 n = d->Height * 400;
  for (S32 i = 0; i < n; ++i) words[i] = XJ_COLOR_KEY_WORD;
}

void xjDisplay_SwapBuffers(xjDisplay* d) {
  U32* back = d->BackBuffer;
  d->BackBuffer = d->FrontBuffer;
  d->FrontBuffer = back;
  d->RenderSurface = d->BackBuffer;
}

void xjDisplay_SetColor(xjDisplay* d, U32 color) { d->CurColor = color; }

// Example: 0xFFFF with f 16 halves each channel to 15, 31 and 15, giving 0x7BEF; the fold's mask
// cuts the bits each channel drops.
U16 xjDisplay_Scale565(U16 pixel, U32 f) { return u16Fold((u32Spread(pixel) * f) >> 5); }

void xjDisplay_FuseShadeHeight(U16* dst, const U8* shadeMap, const U8* heightMap, const U16* colorMap) {
  for (S32 y = 0; y < XJ_TEXTURE_SIZE; ++y) {
    const U8* h = heightMap + (size_t)(XJ_TEXTURE_SIZE - 1 - y) * XJ_TEXTURE_SIZE;
    const U8* s = shadeMap + (size_t)(XJ_TEXTURE_SIZE - 1 - y) * XJ_TEXTURE_SIZE;
    for (S32 x = 0; x < XJ_TEXTURE_SIZE; ++x) *dst++ = colorMap[h[x] * 256 + s[x]];
  }
}

void xjDisplay_FusePhotoShadeHeight(U16* dst, const U16* photoMap, const U8* shadeMap, const U8* heightMap,
                                    const U16* colorMap, S32 enlarge) {
  const U16* photo = photoMap;
  for (S32 y = 0; y < XJ_TEXTURE_SIZE; ++y) {
    const U8* h = heightMap + (size_t)(XJ_TEXTURE_SIZE - 1 - y) * XJ_TEXTURE_SIZE;
    const U8* s = shadeMap + (size_t)(XJ_TEXTURE_SIZE - 1 - y) * XJ_TEXTURE_SIZE;
    for (S32 x = 0; x < XJ_TEXTURE_SIZE; ++x) {
      if (h[x] <= 128) {
        *dst++ = colorMap[h[x] * 256 + s[x]];
      } else {
        // Shade plus 16, capped at 255, in 32nds: shade 100 gives 116 >> 3 = 14, scaling the photo
        // pixel by 14/32.
        const U32 f = (U32)(s[x] + 16 < 255 ? s[x] + 16 : 255) >> 3;
        *dst++ = xjDisplay_Scale565(*photo, f);
      }
      // With enlarge the photo advances every second column and steps back 256 after even rows, so
      // each pixel of a 256 x 256 photo covers 2 x 2 texels; it advances for colour-mapped texels
      // too.
      if (!enlarge || (x & 1)) ++photo;
    }
    if (enlarge && (y & 1) == 0) photo -= 256;
  }
}

void xjDisplay_Shade(U16* land, const U8* shade) {
  for (S32 y = 0; y < 256; ++y) {
    for (S32 x = 0; x < 256; ++x) {
      const U32 v = (U32)shade[(size_t)(2 * y) * XJ_TEXTURE_SIZE + 2 * x] + 33;
      // Shade plus 33, capped at 256, in 32nds: 0 gives 4/32, 223 and above leave the pixel
      // unchanged.
      const U32 f = (v < 256 ? v : 256) >> 3;
      land[y * 256 + x] = xjDisplay_Scale565(land[y * 256 + x], f);
    }
  }
}

void xjDisplay_DownScale(U16* dst, S32 width, S32 height, const U16* pixels) {
  const S32 W = width >> 1;
  const S32 H = height >> 1;
  for (S32 j = 0; j < H; ++j) {
    const U16* r0 = pixels + (size_t)(2 * j) * width;
    const U16* r1 = r0 + width;
    for (S32 i = 0; i < W; ++i) {
      U16 out;
      // The last column copies its top-left source pixel, the last row averages only its upper
      // two, others average a 2 x 2 square.
      if (W <= 1 || i == W - 1) {
        out = r0[2 * i];
      } else if (j < H - 1) {
        out = u16Fold((u32Spread(r0[2 * i]) + u32Spread(r0[2 * i + 1]) + u32Spread(r1[2 * i]) +
                       u32Spread(r1[2 * i + 1])) >> 2);
      } else {
        out = u16Fold((u32Spread(r0[2 * i]) + u32Spread(r0[2 * i + 1])) >> 1);
      }
      dst[(size_t)j * W + i] = out;
    }
  }
}

void xjDisplay_CreateMipMap(U16* dst, S32 width, S32 height, const U16* pixels, S32 levels) {
  (void)pixels;
  U16* level = dst;
  for (S32 l = 0; l < levels; ++l) {
    // dst must already hold the base image; each level follows the previous, e.g. 512 x 512 puts
    // level 1 at dst + 262144 and level 2 at dst + 327680.
    U16* next = level + (size_t)width * height;
    xjDisplay_DownScale(next, width, height, level);
    level = next;
    width >>= 1;
    height >>= 1;
  }
}

void xjDisplay_DownScale24(U16* dst, S32 width, S32 height, const U8* pixels) {
  // Nearest sampling with an integer step: a 1024-wide source takes every second pixel; one
  // narrower than 512 gets step 0 and repeats its first column.
  const S32 sx = width / XJ_TEXTURE_SIZE, sy = height / XJ_TEXTURE_SIZE;
  for (S32 y = 0; y < XJ_TEXTURE_SIZE; ++y) {
    for (S32 x = 0; x < XJ_TEXTURE_SIZE; ++x) {
      dst[(size_t)y * XJ_TEXTURE_SIZE + x] = u16From24(pixels + ((size_t)(y * sy) * width + (size_t)(x * sx)) * 3);
    }
  }
}

void xjDisplay_FlipDownScale24(U16* final, S32 width, S32 height, const U8* pixels) {
  const S32 sx = width / XJ_TEXTURE_SIZE, sy = height / XJ_TEXTURE_SIZE;
  for (S32 y = 0; y < XJ_TEXTURE_SIZE; ++y) {
    for (S32 x = 0; x < XJ_TEXTURE_SIZE; ++x) {
      final[(size_t)(XJ_TEXTURE_SIZE - 1 - y) * XJ_TEXTURE_SIZE + x] =
          u16From24(pixels + ((size_t)(y * sy) * width + (size_t)(x * sx)) * 3);
    }
  }
}

void xjDisplay_UpScale24(U8* dst, S32 width, S32 height, const U16* pixels) {
  if (width <= 0 || height <= 0) return;
  for (S64 i = 0; i < (S64)width * height; ++i) {
    const U16 p = pixels[i];
    *dst++ = (U8)((p & 0xF800) >> 8);
    *dst++ = (U8)((p & 0x07E0) >> 3);
    *dst++ = (U8)((p & 0x1F) << 3);
  }
}
