/*
 * Drives the 3D terrain view. It keeps a stack of NAV_VIEW_INFO copies paired with the display's
 * matrix stack, and sets the projection and model-view matrices for the eye position. It also
 * picks the terrain tiles around the centre tile and orders them in rings, and builds tile
 * textures from card photos or from shade and height maps through a colour map.
 * T_CHART_3D_vUpdateDamView must run before T_CHART_3D_vRenderFrame, which draws the ordered tiles
 * over several calls using s_IterTile and builds at most one uncached tile per call. Each frame is
 * swapped and published under RES_CHART3D, so panes copy the front buffer together with the view
 * it was drawn for.
 */
#include "source/chart3d/t_chart_3d_view.h"

#include "source/chart/t_chart_highway.h"
#include "source/chart3d/t_chart_3d_priv.h"
#include "source/chart3d/xj_display.h"
#include "source/chart3d/xj_matrix.h"
#include "source/chart3d/xj_tile_cache.h"
#include "source/common/language.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/u_fonts.h"
#include "source/imagery/iit_toolkit.h"
#include "source/lsvc/lsvc.h"
#include "source/terrain/damlib.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace chart3d;

namespace {

constexpr S32 SCREEN_WIDTH = 800;
constexpr S32 SCREEN_HEIGHT = 600;
constexpr S32 PITCH = 245396;  // 337 degrees in 1/262144 turn
// 262144 units per turn divided by 360 degrees.
constexpr F64 UNITS_PER_DEGREE = 728.1778;
constexpr S32 REBASE_LIMIT = 0x40000;  // 1024 metres in 1/256 metre
constexpr U32 BACKGROUND_ENTRY = 179;
// Tiles are ordered into rings 0 to 7, each 2048 units wide, around the camera.
constexpr S32 RING_COUNT = 8;

// One entry per language, indexed by nCurrentLanguage().
const char* const Loading_Charts[NUMBER_OF_LANGUAGES] = {
    "Loading Charts", "Loading Charts", "Loading Charts", "Loading Charts", "Loading Charts", "Loading Charts",
    "Loading Charts", "Loading Charts", "Loading Charts", "Loading Charts", "Loading Charts", "Loading Charts",
    "Loading Charts", "Loading Charts", "Loading Charts", "Loading Charts", "Loading Charts", "Loading Charts",
    "Loading Charts", "Loading Charts", "Loading Charts", "Loading Charts"};

struct ELEVATION_MAP {
  U8 u8tColor[3];
  U8 u8Index;
};
// Seven colour stops by height index, each starting at its index; stops 5 and 6 share index 255,
// so nothing is ever interpolated toward the last one.
const ELEVATION_MAP s_ElevationMap[7] = {
    {{17, 82, 97}, 0},      {{46, 115, 135}, 42},   {{76, 169, 196}, 84},   {{78, 203, 236}, 127},
    {{255, 244, 89}, 129},  {{255, 244, 89}, 255},  {{255, 255, 255}, 255},
};

// ------------------------------------------------------------ view stack
NAV_VIEW_INFO* s_NVIStack[CHART3D_NVI_STACK] = {&chart3d::s_NVI, nullptr, nullptr, nullptr};
// 0 means only the base view is on the stack; entries above it are heap copies owned by the stack.
S32 s_nNVIStackPtr = 0;

// ------------------------------------------------------------ frame state
U32 s_u32TileIdxArray[CHART3D_MAX_TILES];
// Number of ids in s_u32TileIdxArray, nearest ring first; it can be below s_nLastNumTiles because
// ring 8 and beyond are dropped.
S32 s_nOrdered = 0;
// The unordered list from the last GetTilesInRect call, compared with the next one to detect a
// change; tiles that leave it are kicked from the display cache.
S32 s_u32LastTileIdxArray[CHART3D_MAX_TILES];
S32 s_nLastNumTiles = 0;
// Centre tile of the last update; a change forces a reload and restarts the progressive render.
S32 g_LastCenterTile = -1;
U8 s_ShadeMap[CHART3D_MAP_SIZE * CHART3D_MAP_SIZE];
U8 s_HeightMap[CHART3D_MAP_SIZE * CHART3D_MAP_SIZE];
U16 s_PhotoMap[CHART3D_MAP_SIZE * CHART3D_MAP_SIZE];
U16 s_Texture[CHART3D_MAP_SIZE * CHART3D_MAP_SIZE];
// Scratch for one tile's mesh at a time, shared by s32BuildMesh and the draw call that follows it.
DF_Point3d s_Vertices[16384];
S32 s_TexCoords[32768];
// 256 height rows by 256 shade columns of RGB565 colours, filled by T_CHART_3D_vCreateColorMap.
U16 s_ColorMap[256 * 256];
// View and display of the last published frame, written and read under RES_CHART3D.
NAV_VIEW_INFO s_ActiveNVI;
xjDisplay s_ActiveDisplay;
BITMAP s_FrameBitmap;

S32 s32Wrap(S64 x) { return T_CHART_3D_s32WrapX(x); }

// host only: TESSIX_TRACE_CHART3D=1 traces every tile uploaded.
bool bTraceTiles(void) {
  // The variable is read once, on the first call.
  static const bool on = [] {
    const char* v = getenv("TESSIX_TRACE_CHART3D");
    return v != nullptr && strcmp(v, "1") == 0;
  }();
  return on;
}

// Saturates at plus or minus 0x7FFFFFFF; the lowest S32 value is never produced.
S32 s32Clamp(S64 v) { return v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFF ? -0x7FFFFFFF : (S32)v; }

// The view centre relative to the dataset origin, with x wrapped once.
void vDataOffset(const NAV_VIEW_INFO* p, S32* dx, S32* dy) {
  *dx = s32Wrap((S64)p->ptOffsetCenterMM.x - p->ptDataOrigin.x);
  *dy = (S32)((S64)p->ptOffsetCenterMM.y - p->ptDataOrigin.y);
}

// A zero exaggeration is treated as 1.
U32 u32Exaggeration(const NAV_VIEW_INFO* p) { return p->u32VerticalExaggeration != 0 ? p->u32VerticalExaggeration : 1; }

LAYER_ID eCurrentView(void) {
  U32 v = 0;
  (void)H_DATABASE_bFetchU32(FCID("CVEW"), &v);
  return (LAYER_ID)v;
}

// The window's clip edges of the last main-loop pass.
S32 s_nClipLeft = 0;
// Frames use the full-screen clip until T_CHART_3D_vSetWindowClip is called.
S32 s_nClipRight = SCREEN_WIDTH - 1;

void vLoadingScreen(BITMAP* pBitmap, const WINDOW_LOCATION& w) {
  // A copy of the bitmap takes the window's clip, so the caller's clip edges stay as they were.
  BITMAP b = *pBitmap;
  b.s32ClipLeft = b.s32ClipLeft_full_screen = w.s32ClipLeft;
  b.s32ClipRight = b.s32ClipRight_full_screen = w.s32ClipRight;
  b.s32ClipTop = b.s32ClipTop_full_screen = w.s32ClipTop;
  b.s32ClipBottom = b.s32ClipBottom_full_screen = w.s32ClipBottom;
  T_CHART_vSetPremiumHighwayViewCustomColor(6);
  // The background and the text colour both come from the same table entry, read after custom
  // colour 6 and after custom colour 7 respectively.
  const COLOR back = G_COLOR_Load(gCOLOR_pcolColorTable + BACKGROUND_ENTRY);
  G_BOX_vDrawFilled(&b, back, POINT{(PIXEL)w.s32ClipLeft, (PIXEL)w.s32ClipBottom},
                    (U32)(w.s32ClipRight - w.s32ClipLeft + 1), (U32)(w.s32ClipTop - w.s32ClipBottom + 1));
  S32 scale = 0;
  // Without the SNBS scale only the background is drawn.
  if (!H_DATABASE_bFetchS32(FCID("SNBS"), &scale)) return;
  NAV_VIEW_INFO v{};
  v.nChartScale = scale;
  v.nWindowWidth = w.s32ClipRight - w.s32ClipLeft + 1;
  v.nWindowHeight = SCREEN_HEIGHT;
  // The CenterOffset this leaves in v centres the text horizontally.
  T_CHART_vCalculateHighwayParameters(&v, w.s32ClipLeft, w.s32ClipRight, eCurrentView());
  const FONT_DEF* font = std_16x17_font_def_ptr.load();
  if (font == nullptr) return;
  T_CHART_vSetPremiumHighwayViewCustomColor(7);
  const COLOR text = G_COLOR_Load(gCOLOR_pcolColorTable + BACKGROUND_ENTRY);
  const char* s = Loading_Charts[nCurrentLanguage()];
  const S32 width = (S32)G_STRING_u32GetWidth(font, s);
  // x is the centre minus half the width rounded up; y is the middle of the window less the font
  // height, e.g. clip 0 to 599 with a 17-pixel font gives (599 - 17 + 2) / 2 = 292.
  POINT at{(PIXEL)(v.CenterOffset.x - (width + 1) / 2),
           (PIXEL)((w.s32ClipTop - w.s32ClipBottom - (S32)G_FONTS_u32GetHeight(font) + 2) / 2)};
  G_STRING_vPut(&b, text, &at, font, s);
}

// A tile's texture: photo, shade and height fused, or shade and height.
void vBuildTexture(S32 tile, BOOLEAN bPhotos) {
  char name[32] = {0};
  S32 left = 0, top = 0, width = 0, height = 0;
  // Texture link type 2 is tried first; if it is absent, the name is cleared and type 1 is tried.
  if (!GetTextureLink(tile, 2, name, &left, &top, &width, &height)) {
    name[0] = 0;
    width = 0;
    (void)GetTextureLink(tile, 1, name, &left, &top, &width, &height);
  }
  const S32 n = width;
  int st = -1;
  // The photo map holds 512 or 256 (enlarged) pixels a side: other sizes
  // from the card are not read into it.
  if (n != 0 && name[0] != 0 && bPhotos) {
    // The read writes an n x n image at 2 bytes a pixel into the photo map; other widths are
    // logged and fall back to shade and height.
    if (n == 256 || n == 512) {
      char path[DAM_PATH_CHARS + 48];
      GetDataPath(path);
      const size_t len = strlen(path);
      // The data path ends in "3D/" when the dataset load could append it; dropping those three
      // characters puts the TopDown folder beside it.
      if (len >= 3) path[len - 3] = 0;
      // At most 16 characters of the link name are used.
      snprintf(path + strlen(path), sizeof path - strlen(path), "TopDown/%.16s.tpg", name);
      ItlImage image{(U8*)s_PhotoMap, n, n, 2, (unsigned)(n * n * 2)};
      const ItlRect src{left, top, width, height};
      const ItlRect dst{0, 0, n, n};
      (void)L_MUTEX_LockWait(RES_IIT);
      st = iitReadImage(path, &image, &src, &dst);
      (void)L_MUTEX_Unlock(RES_IIT);
    } else {
      log_me("CHART3D: photo of tile %d is %d pixels wide, not used", (int)tile, (int)n);
    }
  }
  // st stays -1 when no photo was tried, so a missing, wrongly sized or unreadable photo falls
  // back to shade and height alone.
  if (st != 0) {
    T_CHART_3D_vFuseShadeHeight((U32)tile, (U8*)s_Texture);
    return;
  }
  T_CHART_3D_vReadTexture((U32)tile, 2, s_ShadeMap);
  T_CHART_3D_vReadTexture((U32)tile, 1, s_HeightMap);
  xjDisplay_FusePhotoShadeHeight(s_Texture, s_PhotoMap, s_ShadeMap, s_HeightMap, s_ColorMap, n == 256);
}

S32 s32BuildMesh(S32 tile, const NAV_VIEW_INFO* pNVI) {
  S32 n = RefineTileMesh_Fix(tile, s_Vertices, nullptr, s_TexCoords, CHART3D_MESH_VERTICES);
  if (n < 0) n = 0;
  // Heights become relative to the water level, so the water surface sits at z 0.
  for (S32 i = 0; i < n; ++i) s_Vertices[i].z -= pNVI->nWaterHeightFixed;
  return n;
}

S32 s32FindWaterHeight(const NAV_VIEW_INFO* pNVI, S32 dx, S32 dy, S32 centerTile) {
  // Fallback level: the previous water height, or 0 when the last update listed no tiles.
  S32 level = s_nLastNumTiles == 0 ? 0 : pNVI->nWaterHeightFixed;
  S32 z = 0, d = 0, t = -1;
  // If the centre point gives no value, the centre tile is loaded and the lookup is tried once
  // more.
  if (GetZValue(dx, dy, 1, &z, &d, &t) != 1) {
    if (centerTile >= 0) (void)LoadTile(centerTile);
    z = d = 0;
    if (GetZValue(dx, dy, 1, &z, &d, &t) != 1) d = 0;
  }
  // A non-zero d gives the result z + d.
  if (d != 0) return z + d;
  if (centerTile < 0) return level;
  DamRect r{};
  if (GetTileExtents(centerTile, &r) < 0) return level;
  // Otherwise a 4 x 4 grid of points 1024 apart, starting 512 in from the tile's south-west
  // corner, is tried in order; the first with non-zero d wins.
  for (S32 i = 0; i < 4; ++i) {
    for (S32 j = 0; j < 4; ++j) {
      z = d = 0;
      if (GetZValue(r.west + 512 + 1024 * i, r.south + 512 + 1024 * j, 1, &z, &d, &t) == 1 && d != 0) return z + d;
    }
  }
  return level;
}

}  // namespace

// ------------------------------------------------------------ stack
void T_CHART_3D_vInitViewStack(NAV_VIEW_INFO* pBase) {
  // Only the copies above the base are freed; the base pointer belongs to the caller.
  for (S32 i = 1; i <= s_nNVIStackPtr; ++i) {
    if (s_NVIStack[i] != nullptr) H_MEMORY_vFree(s_NVIStack[i]);
    s_NVIStack[i] = nullptr;
  }
  s_NVIStack[0] = pBase;
  s_nNVIStackPtr = 0;
}

NAV_VIEW_INFO* T_CHART_3D_pTop3DView(void) { return s_NVIStack[s_nNVIStackPtr]; }

// At most one world width is added or subtracted: with half width H and width W, H + 10 becomes H
// + 10 - W. Inputs more than one width out come back still outside the range.
S32 T_CHART_3D_s32WrapX(S64 x) {
  if (x > CHART_HALF_WORLD_MM) x -= CHART_WORLD_WIDTH_MM;
  else if (x < -CHART_HALF_WORLD_MM) x += CHART_WORLD_WIDTH_MM;
  return (S32)x;
}
S32 T_CHART_3D_nViewStackDepth(void) { return s_nNVIStackPtr; }

NAV_VIEW_INFO* T_CHART_3D_pPush3DView(void) {
  // Depth is capped at CHART3D_NVI_STACK - 1 so the index below stays inside the array.
  if (s_nNVIStackPtr >= CHART3D_NVI_STACK - 1) FATAL_ERROR("3D View Stack Overflow");
  // The display's projection and model-view matrices are pushed with the view copy, so the pop
  // restores the matrices that belong to it.
  if (xjDisplay* d = g_CurDisplay) {
    xjDisplay_MatrixMode(d, XJ_PROJECTION);
    xjDisplay_PushMatrix(d);
    xjDisplay_MatrixMode(d, XJ_MODELVIEW);
    xjDisplay_PushMatrix(d);
  }
  // The new top starts as a copy of the current top; callers change the copy.
  auto* copy = (NAV_VIEW_INFO*)H_MEMORY_pvMalloc(sizeof(NAV_VIEW_INFO));
  *copy = *s_NVIStack[s_nNVIStackPtr];
  s_NVIStack[++s_nNVIStackPtr] = copy;
  return copy;
}

NAV_VIEW_INFO* T_CHART_3D_pPop3DView(void) {
  if (s_nNVIStackPtr < 1) FATAL_ERROR("3D View Stack Underflow");
  if (xjDisplay* d = g_CurDisplay) {
    xjDisplay_MatrixMode(d, XJ_PROJECTION);
    xjDisplay_PopMatrix(d);
    xjDisplay_MatrixMode(d, XJ_MODELVIEW);
    xjDisplay_PopMatrix(d);
    // The combined matrix is rebuilt from the restored pair.
    xjDisplay_CombineMatrices(d);
  }
  H_MEMORY_vFree(s_NVIStack[s_nNVIStackPtr]);
  s_NVIStack[s_nNVIStackPtr--] = nullptr;
  NAV_VIEW_INFO* top = s_NVIStack[s_nNVIStackPtr];
  // Recomputes the restored view's clip factors; this returns early when its width and eye offset
  // are unchanged.
  T_CHART_3D_vCalculateClipFactors(top);
  return top;
}

// ------------------------------------------------------------ matrices
void T_CHART_3D_vUpdate3DView(NAV_VIEW_INFO* pNVI) {
  xjDisplay* d = g_CurDisplay;
  if (d == nullptr || pNVI == nullptr) return;
  // Zero or negative sizes fall back to the 800 x 600 screen.
  const S32 w = pNVI->nWindowWidth > 0 ? pNVI->nWindowWidth : SCREEN_WIDTH;
  const S32 h = pNVI->nWindowHeight > 0 ? pNVI->nWindowHeight : SCREEN_HEIGHT;
  if (d->Width != w || d->Height != h) xjDisplay_Resize(d, w, h);
  S32 dx = 0, dy = 0;
  vDataOffset(pNVI, &dx, &dy);
  const S32 e = pNVI->nEyeOffsetMM;

  xjDisplay_MatrixMode(d, XJ_PROJECTION);
  xjDisplay_LoadIdentity(d);
  // Shifts the projection so that CenterOffset.x becomes the image centre, in 16.16: w = 800 with
  // CenterOffset.x = 600 gives (1200 - 800) / 800 = 0.5, i.e. 32768, while 400 gives 0.
  const S64 shift = (((S64)(2 * pNVI->CenterOffset.x - w) * 65536) * 65536) / ((S64)w * 65536);
  xjDisplay_Translatex(d, (S32)shift, 0, 0);
  xjDisplay_Perspective(d, 35.0f, (F32)w / (F32)h, 0.1f, 10000.0f);

  xjDisplay_MatrixMode(d, XJ_MODELVIEW);
  xjDisplay_LoadIdentity(d);
  // Heading in degrees to 1/262144 turn, rounded: 90 degrees gives 65536.
  const S32 yaw = (S32)(pNVI->fHeading * UNITS_PER_DEGREE + 0.5);
  const F64 rad = (F64)pNVI->fHeading * M_PI / 180.0;
  // The translation is the negated data offset plus the eye's position, e along the heading's sine
  // and cosine and e/2 high, all in 1/256 units and clamped to S32.
  const S32 tx = s32Clamp((S64)(S32)(e * sin(rad) * 256.0) - (S64)dx * 256);
  const S32 ty = (e / 2) * 256;
  const S32 tz = s32Clamp((S64)(S32)(e * cos(rad) * 256.0) - (S64)dy * 256);
  xjMatrix m;
  // The GL matrix belongs to the task's own view: a nested update of a
  // pushed copy (the clip factors' heading-0 view) leaves it and the
  // vertex origin alone.
  if (d->UpdateOpenGlMatrix && s_nNVIStackPtr == 0) {
    S32 v[3];
    // When the eye drifts more than REBASE_LIMIT from the vertex origin on either axis, the origin
    // jumps to it and s_bReload makes the next pass rebuild cached tiles' meshes. Otherwise the
    // GPU matrix uses the translation relative to the current origin.
    if (std::llabs((S64)tx - d->vertOffsetX) > REBASE_LIMIT || std::llabs((S64)tz - d->vertOffsetY) > REBASE_LIMIT) {
      d->vertOffsetX = tx;
      d->vertOffsetY = tz;
      s_bReload = TRUE;
      v[0] = 0, v[1] = ty, v[2] = 0;
    } else {
      v[0] = tx - d->vertOffsetX, v[1] = ty, v[2] = tz - d->vertOffsetY;
    }
    xjMatrix_Set(&m, yaw, PITCH, 0, v);
    xjDisplay_LoadMatrixx(d, &m);
    xjDisplay_CombineMatrices(d);
    // The GPU matrix is kept and the model-view is reset, so the software matrix below starts from
    // identity.
    d->OpenGlMatrix = d->Combine;
    xjDisplay_LoadIdentity(d);
  }
  // The software matrix always uses the full translation; the clip, projection and line routines
  // of the overlay module work with it.
  const S32 full[3] = {tx, ty, tz};
  xjMatrix_Set(&m, yaw, PITCH, 0, full);
  xjDisplay_LoadMatrixx(d, &m);
  xjDisplay_CombineMatrices(d);
  T_CHART_3D_vCalculateClipFactors(pNVI);
}

// ------------------------------------------------------------ terrain view
void T_CHART_3D_vKickLastTileList(void) {
  // Every tile of the last list leaves the display cache, and both counts are zeroed so the next
  // T_CHART_3D_vUpdateDamView sees a changed list and reorders.
  xjDisplay_KickTiles(&s_Display, s_u32LastTileIdxArray, s_nLastNumTiles);
  s_nLastNumTiles = 0;
  s_nOrdered = 0;
}

void T_CHART_3D_vUpdateDamView(NAV_VIEW_INFO* pNVI) {
  S32 dx = 0, dy = 0;
  vDataOffset(pNVI, &dx, &dy);
  const S32 e = pNVI->nEyeOffsetMM;
  // Terrain-library camera: at the view offset and half the eye offset high, looking along -z.
  SetVerticalExageration((F32)u32Exaggeration(pNVI));
  SetScreenError(22.0f);
  SetFieldOfViewParams(60, 60, 800);
  SetCameraPos((F32)dx, (F32)dy, (F32)(e / 2));
  SetCameraViewDirection(0, 0, -1);
  const S32 center = GetTileByPos(dx, dy, 1);
  const S32 level = s32FindWaterHeight(pNVI, dx, dy, center);
  pNVI->nCenterTile = center;
  // No tile under the centre means no terrain: zero tiles and water height, with the previous tile
  // lists left as they were.
  if (center == -1) {
    pNVI->nWaterHeightFixed = 0;
    pNVI->nNumTiles = 0;
    return;
  }
  pNVI->nWaterHeightFixed = level;
  // s_IterTile restarts so the render pass begins again with the nearest ring.
  if (center != g_LastCenterTile) {
    g_LastCenterTile = center;
    s_bReload = TRUE;
    s_IterTile = 0;
  }
  DamRect r{};
  (void)GetTileExtents(center, &r);
  // Centre of the centre tile; the query box reaches 12288 units west and south and 16384 east and
  // north, with x wrapped.
  const S32 cx = (S32)(r.east + (r.west - r.east) * 0.5);
  const S32 cy = (S32)(r.north + (r.south - r.north) * 0.5);
  const DamRect rect{(F64)s32Wrap((S64)cx - 12288), (F64)(cy - 12288), (F64)s32Wrap((S64)cx + 16384),
                     (F64)(cy + 16384)};
  S32 list[CHART3D_MAX_TILES];
  S32 n = GetTilesInRect(&rect, 1, list, CHART3D_MAX_TILES);
  if (n < 0) n = 0;
  // An identical list keeps the previous ordering and leaves the cache untouched.
  if (n == s_nLastNumTiles && memcmp(list, s_u32LastTileIdxArray, (size_t)n * sizeof(S32)) == 0) {
    pNVI->nNumTiles = s_nOrdered;
    return;
  }
  S32 kick[CHART3D_MAX_TILES];
  S32 nKick = 0;
  // Tiles of the previous list missing from the new one are dropped from the display cache.
  for (S32 i = 0; i < s_nLastNumTiles; ++i) {
    bool kept = false;
    for (S32 j = 0; j < n && !kept; ++j) kept = list[j] == s_u32LastTileIdxArray[i];
    if (!kept) kick[nKick++] = s_u32LastTileIdxArray[i];
  }
  xjDisplay_KickTiles(&s_Display, kick, nKick);
  S32 ring[CHART3D_MAX_TILES];
  for (S32 i = 0; i < n; ++i) {
    DamRect t{};
    (void)GetTileExtents(list[i], &t);
    // The ring is the larger of the x and y distances, in 2048-unit steps, from the camera to the
    // tile's nearer edges. For example, with west and east edges 3000 and 5048 east of the camera
    // and south and north edges 1000 and 3048 north of it, rx = min(1, 2) = 1 and ry = min(0, 1) =
    // 0, giving ring 1.
    const S32 ax = std::abs(s32Wrap((S64)(S32)t.west - dx)) / 2048;
    const S32 bx = std::abs(s32Wrap((S64)(S32)t.east - dx)) / 2048;
    const S32 ay = std::abs((S32)t.south - dy) >> 11;
    const S32 by = std::abs((S32)t.north - dy) >> 11;
    const S32 rx = ax < bx ? ax : bx;
    const S32 ry = ay < by ? ay : by;
    ring[i] = rx > ry ? rx : ry;
  }
  // Tiles of ring 8 and beyond only touch the far edge: not drawn, not
  // counted.
  s_nOrdered = 0;
  // Ring by ring, each in list order, so nearer tiles are drawn first.
  for (S32 k = 0; k < RING_COUNT; ++k) {
    for (S32 i = 0; i < n; ++i) {
      if (ring[i] == k) s_u32TileIdxArray[s_nOrdered++] = (U32)list[i];
    }
  }
  // The raw list, not the ordered one, is saved for the next comparison.
  memcpy(s_u32LastTileIdxArray, list, (size_t)n * sizeof(S32));
  s_nLastNumTiles = n;
  pNVI->nNumTiles = s_nOrdered;
}

S32 T_CHART_3D_nOrderedTiles(U32* pOut, S32 n) {
  // Copies at most n ids but returns the full ordered count, so a caller can tell its buffer was
  // too short.
  const S32 k = s_nOrdered < n ? s_nOrdered : n;
  memcpy(pOut, s_u32TileIdxArray, (size_t)(k > 0 ? k : 0) * sizeof(U32));
  return s_nOrdered;
}

// ------------------------------------------------------------ textures
void T_CHART_3D_vReadTexture(U32 u32TileIndex, U32 u32Type, U8* u8pMap) {
  DamTextureInfo info{};
  // A texture that is missing or marked absent leaves the map unchanged.
  if (GetTextureInfo((S32)u32TileIndex, (S32)u32Type, &info) != 1 || !info.present) return;
  // A texture that would not fit the 512 x 512 map keeps the map as it was.
  if (info.width <= 0 || info.height <= 0 || info.bytesPerPixel <= 0 || info.width > CHART3D_MAP_SIZE ||
      info.height > CHART3D_MAP_SIZE ||
      (S64)info.width * info.height * info.bytesPerPixel > (S64)CHART3D_MAP_SIZE * CHART3D_MAP_SIZE) {
    log_me("CHART3D: texture %u of tile %u is %dx%dx%d, not read", (unsigned)u32Type, (unsigned)u32TileIndex,
           (int)info.width, (int)info.height, (int)info.bytesPerPixel);
    return;
  }
  DamTexture t{0, (U32)info.width, (U32)info.height, u8pMap, (U8)info.bytesPerPixel};
  (void)ReadTexture((S32)u32TileIndex, (S32)u32Type, &t);
}

void T_CHART_3D_vFuseShadeHeight(U32 u32TileIndex, U8* pImage) {
  // Shade is texture type 2 and height type 1, as in vBuildTexture.
  T_CHART_3D_vReadTexture(u32TileIndex, 2, s_ShadeMap);
  T_CHART_3D_vReadTexture(u32TileIndex, 1, s_HeightMap);
  xjDisplay_FuseShadeHeight((U16*)pImage, s_ShadeMap, s_HeightMap, s_ColorMap);
}

void T_CHART_3D_vCreateColorMap(void) {
  S32 next = 0;
  const ELEVATION_MAP* start = &s_ElevationMap[0];
  const ELEVATION_MAP* end = &s_ElevationMap[1];
  for (S32 j = 0; j < 256; ++j) {
    // Moves to the next pair of stops when j reaches a stop's index. At j = 255 start and end both
    // have index 255, so n is 0 and that stop's colour is used unchanged.
    while (next < 6 && j == s_ElevationMap[next].u8Index) {
      start = &s_ElevationMap[next];
      end = &s_ElevationMap[next + 1];
      ++next;
    }
    const S32 n = (S32)end->u8Index - start->u8Index;
    S32 c[3];
    for (S32 k = 0; k < 3; ++k) {
      // Rounded linear interpolation: j = 21 between index 0 (red 17) and 42 (red 46) gives 17 +
      // (21 + 21 × 29) / 42 = 32.
      c[k] = n == 0 ? start->u8tColor[k]
                    : start->u8tColor[k] + ((n >> 1) + (j - start->u8Index) * ((S32)end->u8tColor[k] - start->u8tColor[k])) / n;
    }
    U16* row = &s_ColorMap[j * 256];
    // Shade 0 is black in every row.
    row[0] = 0;
    for (S32 k = 1; k < 256; ++k) {
      // Each colour is scaled by k/256 and packed to RGB565 from the top bits of the product: k =
      // 255 on white gives 255 × 255 + 255 = 65280, so 0xF800 | 63 << 5 | 31 = 0xFFFF.
      row[k] = (U16)(((k * c[0] + 255) & 0xF800) | (((k * c[1] + 255) >> 10) << 5) | ((k * c[2] + 255) >> 11));
    }
  }
}

// Both indices are masked to 0..255, so out-of-range heights or shades wrap within the table.
U16 T_CHART_3D_u16ColorMap(S32 height, S32 shade) { return s_ColorMap[(height & 255) * 256 + (shade & 255)]; }

// ------------------------------------------------------------ frames
void T_CHART_3D_vSetWindowClip(S32 nClipLeft, S32 nClipRight) {
  s_nClipLeft = nClipLeft;
  s_nClipRight = nClipRight;
}

// With RES_CHART3D held.
static void vPublishActiveFrameHeld(const NAV_VIEW_INFO* pNVI, const xjDisplay* pDisplay) {
  // View, display and valid flag change together, so a reader holding the mutex never pairs a new
  // view with an old display.
  s_ActiveNVI = *pNVI;
  memcpy((void*)&s_ActiveDisplay, (const void*)pDisplay, sizeof s_ActiveDisplay);
  s_bActiveBufferValid = TRUE;
}

void T_CHART_3D_vRenderFrame(NAV_VIEW_INFO* pNVI) {
  xjDisplay* d = &s_Display;
  BOOLEAN bPhotos = FALSE;
  (void)H_DATABASE_bFetchBoolean(FCID("SP3O"), &bPhotos);
  T_CHART_vSetPremiumHighwayViewCustomColor(6);
  xjDisplay_SetClearColor(d, G_COLOR_Load(gCOLOR_pcolColorTable + BACKGROUND_ENTRY));
  // A scene that does not begin restarts the pass from the first tile.
  if (!xjDisplay_BeginScene(d)) s_IterTile = 0;
  const S32 total = pNVI->nNumTiles;
  // A pass restarts when the list has shrunk below the position; the scene is cleared only when a
  // pass starts.
  if ((S32)s_IterTile >= total) s_IterTile = 0;
  if (s_IterTile == 0) xjDisplay_ClearScene(d);
  S32 c = 0;
  while ((S32)s_IterTile < total) {
    const S32 tile = (S32)s_u32TileIdxArray[s_IterTile];
    // A cached tile is drawn from the cache. With s_bReload set its mesh is rebuilt first, and a
    // tile already loaded, such as the centre tile, is used without another load or release.
    if (xjDisplay_CheckCache(tile) != nullptr) {
      const bool held = s_bReload && GetTileStatus(tile) == eTileLoaded;
      if (s_bReload && (held || LoadTile(tile) != 0)) {
        // A tile that cannot be loaded again keeps its cached mesh.
        const S32 n = s32BuildMesh(tile, pNVI);
        if (!held) (void)ReleaseTile(tile);
        xjDisplay_DrawTile(d, tile, (S32*)s_Vertices, n, s_Texture, s_TexCoords, TRUE);
      } else {
        xjDisplay_DrawTile(d, tile, nullptr, 0, nullptr, nullptr, FALSE);
      }
      ++s_IterTile;
      // c counts tiles drawn in this call; the loop ends once every listed tile has been drawn
      // once.
      if (++c >= total) break;
      continue;
    }
    // GUI activity stops the pass before any tile load; the rest waits for a later call.
    if (s_bGuiActivity) break;
    if (LoadTile(tile) == 0) {
      // No memory for its data now: nothing drawn or cached, the tile is
      // tried again next pass.
      if (bTraceTiles()) log_me("CHART3D: tile %d not loaded", (int)tile);
      break;
    }
    // Only one uncached tile is built per call, because of the break below.
    vBuildTexture(tile, bPhotos);
    const S32 n = s32BuildMesh(tile, pNVI);
    // The GPU keeps the tile's texture and mesh: its terrain data goes back
    // to the memory partitions, which hold only a few tiles at a time.
    if (tile != pNVI->nCenterTile) (void)ReleaseTile(tile);
    if (bTraceTiles()) log_me("CHART3D: tile %d drawn, %d vertices", (int)tile, (int)n);
    xjDisplay_DrawTile(d, tile, (S32*)s_Vertices, n, s_Texture, s_TexCoords, TRUE);
    ++s_IterTile;
    ++c;
    break;
  }
  xjDisplay_DrawColorKey(d);
  xjDisplay_EndScene(d);
  // The back buffer is wrapped as a bitmap so the highway overlay is drawn over the terrain,
  // within the last window clip, before the swap.
  BITMAP* b = G_BUFFERS_pCreateBitmap(SCREEN_WIDTH, SCREEN_HEIGHT, &s_FrameBitmap, d->BackBuffer);
  if (b != nullptr) {
    b->s32ClipLeft = b->s32ClipLeft_full_screen = s_nClipLeft;
    b->s32ClipRight = b->s32ClipRight_full_screen = s_nClipRight;
    pNVI->pBitmap = b;
    T_CHART_vDrawPremiumHighwayViewOverlay(pNVI, eCurrentView());
    pNVI->pBitmap = nullptr;
  }
  // The swap and the frame handed to the panes in one hold: a pane never
  // sees the new buffer with the old frame's view.
  (void)L_MUTEX_LockWait(RES_CHART3D);
  xjDisplay_SwapBuffers(d);
  vPublishActiveFrameHeld(pNVI, d);
  (void)L_MUTEX_Unlock(RES_CHART3D);
  // Render-in-progress and reload clear only in a call that drew all total tiles; a call that
  // starts mid-list or stops at an unloaded tile leaves them set.
  if (total > 0 && c >= total) {
    s_bRenderInProgress = FALSE;
    s_bReload = FALSE;
  }
}

// Both copies and the flag are read in one hold; the copies are made even when the frame is not
// valid.
BOOLEAN T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(NAV_VIEW_INFO* pNVI, xjDisplay* pDisplay) {
  (void)L_MUTEX_LockWait(RES_CHART3D);
  if (pNVI != nullptr) *pNVI = s_ActiveNVI;
  if (pDisplay != nullptr) *pDisplay = s_ActiveDisplay;
  const BOOLEAN valid = s_bActiveBufferValid;
  (void)L_MUTEX_Unlock(RES_CHART3D);
  return valid;
}

void T_CHART_3D_vPublishActiveFrame(const NAV_VIEW_INFO* pNVI, const xjDisplay* pDisplay) {
  (void)L_MUTEX_LockWait(RES_CHART3D);
  vPublishActiveFrameHeld(pNVI, pDisplay);
  (void)L_MUTEX_Unlock(RES_CHART3D);
}

void T_CHART_3D_vInvalidateActiveFrame(void) {
  (void)L_MUTEX_LockWait(RES_CHART3D);
  // Panes show the loading screen until the next frame is published.
  s_bActiveBufferValid = FALSE;
  (void)L_MUTEX_Unlock(RES_CHART3D);
}

void T_CHART_3D_vDrawPremiumPane(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  if (pBitmap == nullptr || pWindowSpec == nullptr) return;
  // Without 3D data the 2D highway view is drawn instead and IBP3 is set FALSE.
  if (!s_b3DDataAvailable) {
    T_CHART_vDrawHighwayView(pBitmap, pWindowSpec);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("IBP3"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    return;
  }
  const WINDOW_LOCATION& w = pWindowSpec->drawWindow;
  bool shown = false;
  // The unlocked read only avoids the lock when no frame exists; the flag is checked again under
  // the mutex before copying.
  if (s_bActiveBufferValid) {
    (void)L_MUTEX_LockWait(RES_CHART3D);
    const S32 paneWidth = w.s32ClipRight - w.s32ClipLeft + 1;
    // A frame drawn for a different pane width is not copied; the loading screen is shown instead.
    if (s_bActiveBufferValid && s_ActiveNVI.nWindowWidth == paneWidth) {
      const U16* src = (const U16*)s_Display.FrontBuffer;
      U16* dst = (U16*)pBitmap->pBuffer;
      const S32 stride = pBitmap->pixels_wide_full_screen > 0 ? pBitmap->pixels_wide_full_screen : SCREEN_WIDTH;
      // Each of the 600 rows copies the pane's columns, 2 bytes a pixel, from the 800-pixel-wide
      // front buffer into the bitmap's stride at the same x.
      for (S32 r = 0; r < SCREEN_HEIGHT; ++r) {
        memcpy(dst + (size_t)r * stride + w.s32ClipLeft, src + (size_t)r * SCREEN_WIDTH + w.s32ClipLeft,
               (size_t)paneWidth * 2);
      }
      shown = true;
    }
    (void)L_MUTEX_Unlock(RES_CHART3D);
  }
  // Whenever 3D data exist, IBP3 is set TRUE, whether the frame or the loading screen was shown.
  if (!shown) vLoadingScreen(pBitmap, w);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("IBP3"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
