// The weather view's draw callbacks: the chart, then the weather colour
// grid, the weather icons from the overlay tiles and the boxes of the
// advisories in the data task's alert list, kept as a saved copy
// so that a still view costs one copy; and the stored picture of the
// point-of-sale state.
#include <string.h>

#include "data/icons.h"
#include "source/chart/t_chart_draw.h"
#include "source/core/h_database.h"
#include "source/core/h_keyboard.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/lsvc/lsvc.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_nav.h"
#include "source/ui/t_info.h"
#include "source/weather/t_satwx_local.h"

using namespace satwx;

namespace {

// The chart's weight out of 256: 86, or 140 for palettes 2 and 3.
constexpr U32 ALPHA_VECTOR = 0x8C8C56;
// NO_DATA_COLOUR is painted for grid codes at or past the palette's entry count; ALERT_BOX_COLOUR
// is the colour given to G_BOX_vDraw for the advisory boxes.
constexpr COLOR NO_DATA_COLOUR = 0x781F;
constexpr COLOR ALERT_BOX_COLOUR = 0x98C3;
// An advisory's box: 1/8 degree south and east of its cell's corner.
constexpr double ALERT_BOX_DEGREES = 0.125;

// Backing store for s_SavedBitmap, one 16-bit pixel per screen pixel. It holds the finished
// overlay so that an unmoved view is redrawn by a single copy instead of walking every tile again.
U16 s_SavedBuffer[G_SCREEN_WIDTH * G_SCREEN_HEIGHT];
BITMAP s_SavedBitmap;
// Centre of the previous draw, taken before the map offset is applied; comparing the new centre
// with it decides whether the saved copy can be reused.
POINT ptOldCenterMM{};

// Geometry shared by the three overlay passes of one draw. scale is compared with each tile
// header's s32PixelsPerMM, and mmPerPixel is derived from it; west and east are wrapped, while
// north and south are clamped.
struct DRAW_FRAME {
  POINT centre;       // Mercator metres, the map offset applied
  POINT centrePixel;  // window pixel of the centre
  S32 mmPerPixel;
  S32 scale;
  S32 west, east, north, south;  // visible area
  const WINDOW_LOCATION* clip;
};

// Division rounded toward minus infinity rather than toward zero. For -5 / 4, q is -1 with a
// non-zero remainder and opposite signs, so the result is -2. Tiles west or south of the centre
// therefore land on the pixel that holds their corner.
S32 s32FloorDiv(S64 a, S64 b) {
  S64 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return (S32)q;
}

// True when the tile's bounds lie wholly past any side of the visible area. The tile's upper-left
// y is its north edge and its lower-right y is its south edge.
bool bOutside(const SATWX_DATA_HEADER& h, const DRAW_FRAME& f) {
  return h.ptULMM.x > f.east || h.ptLRMM.x < f.west || h.ptULMM.y < f.south || h.ptLRMM.y > f.north;
}

// Gives the window pixel of the tile's lower-left corner: its west x, wrapped relative to the
// centre, and its south y, each divided by millimetres per pixel and added to the centre pixel.
// bFloor selects floor division, which the colour grid uses; otherwise the quotient is truncated
// toward zero, as for the icons.
void vPlaceTile(const SATWX_DATA_HEADER& h, const DRAW_FRAME& f, bool bFloor, S32* px, S32* py) {
  const S64 dx = T_SATWX_s32WrapX((S32)((S64)h.ptULMM.x - f.centre.x));
  const S64 dy = (S64)h.ptLRMM.y - f.centre.y;
  if (bFloor) {
    *px = s32FloorDiv(dx, f.mmPerPixel) + f.centrePixel.x;
    *py = s32FloorDiv(dy, f.mmPerPixel) + f.centrePixel.y;
  } else {
    *px = (S32)(dx / f.mmPerPixel) + f.centrePixel.x;
    *py = (S32)(dy / f.mmPerPixel) + f.centrePixel.y;
  }
}

// Window rows count up from the bottom while buffer rows count down from the top, so y is flipped:
// with 480 rows, y = 0 is buffer row 479.
U16* pPagePixel(BITMAP* b, S32 x, S32 y) {
  auto* p = reinterpret_cast<U16*>(b->pBuffer);
  return p + (size_t)(b->pixels_high_full_screen - y - 1) * b->__u32PixelWidthOfBuffer + x;
}

// Blends each non-zero weather code of every valid tile at the frame's scale into the page.
// u32Source picks the tile set, and only sources at or past SATWX_LOOP_FRAMES ask for tiles
// outside the view to be refreshed.
void vColorGrid(BITMAP* pBitmap, const DRAW_FRAME& f, U32 u32Source) {
  const U8 alpha = T_INFO_u8ConvertAlphaVector(ALPHA_VECTOR);
  const SATWX_DATA_SELECTION sel = eSelection();
  const COLOR* palette = U_SATWX_pGetWeatherPalette(sel);
  const int entries = sel == SATWX_CURRENT_DATA ? SATWX_CURRENT_TYPES : SATWX_FORECAST_TYPES;
  SATWX_OVERLAY_TILE* tiles = pTiles(u32Source);
  const bool bLive = u32Source >= SATWX_LOOP_FRAMES;
  const S32 rows = pBitmap->pixels_high_full_screen;
  for (int n = 0; n < SATWX_OVERLAY_TILES; ++n) {
    const SATWX_OVERLAY_TILE& tile = tiles[n];
    if (tile.Header.s32PixelsPerMM != f.scale || !tile.Header.bValid) continue;
    if (bOutside(tile.Header, f)) {
      if (bLive) T_SATWX_vUpdateTileData((U8)n, f.mmPerPixel, f.scale);
      continue;
    }
    S32 px = 0, py = 0;
    vPlaceTile(tile.Header, f, true, &px, &py);
    // Columns are clipped to the window's left and right edges. Rows run from the bitmap's bottom
    // row up to the lower of the clip top and the last bitmap row.
    const S32 c0 = f.clip->s32ClipLeft - px > 0 ? f.clip->s32ClipLeft - px : 0;
    const S32 c1 = f.clip->s32ClipRight - px + 1 < SATWX_OVERLAY_TILE_PIXELS ? f.clip->s32ClipRight - px + 1
                                                                              : SATWX_OVERLAY_TILE_PIXELS;
    const S32 top = f.clip->s32ClipTop < rows - 1 ? f.clip->s32ClipTop : rows - 1;
    const S32 r0 = -py > 0 ? -py : 0;
    const S32 r1 = top - py + 1 < SATWX_OVERLAY_TILE_PIXELS ? top - py + 1 : SATWX_OVERLAY_TILE_PIXELS;
    for (S32 c = c0; c < c1; ++c) {
      for (S32 r = r0; r < r1; ++r) {
        const U8 w = tile.aWeather[c][r];
        // Code 0 leaves the chart pixel untouched.
        if (w == 0) continue;
        // Cross-hatch left in a forecast tile has no forecast colour.
        const COLOR colour = w < entries ? palette[w] : NO_DATA_COLOUR;
        U16* p = pPagePixel(pBitmap, px + c, py + r);
        *p = T_SATWX_colBlend(*p, colour, alpha);
      }
    }
  }
}

void vPutCentred(BITMAP* pBitmap, const ICON* icon, POINT a, S32 halfW, S32 halfH) {
  G_ICON_vPut(pBitmap, icon, POINT{a.x - halfW, a.y - halfH});
}

S32 s32Half(const ICON* icon, bool bWidth) {
  return (S32)(U8)((bWidth ? G_ICON_u32GetWidth(icon) : G_ICON_u32GetHeight(icon)) >> 1);
}

// Draws the hazard icons of the live overlay tiles at each cell whose icon byte has bits set. The
// cell's pixel is the anchor, and each icon is centred on it by half of its measured size. Tiles
// outside the view always request an update here.
void vAlertIcons(BITMAP* pBitmap, const DRAW_FRAME& f) {
  const bool bCurrent = s_bDisplayCurrentData.load();
  const S32 rows = pBitmap->pixels_high_full_screen;
  struct BIT_ICON {
    U8 bit;
    const ICON* icon;
    const ICON* measured;
  };
  // The shear-now icon is placed by the storm icon's half sizes.
  static const BIT_ICON order[] = {{1u << 0, &SWXov_Lightning_icon, &SWXov_Lightning_icon},
                                   {1u << 3, &SWXov_Hail5_icon, &SWXov_Hail5_icon},
                                   {1u << 4, &SWXov_Storm5_icon, &SWXov_Storm20_icon},
                                   {1u << 1, &SWXov_Hail15_icon, &SWXov_Hail15_icon},
                                   {1u << 2, &SWXov_Storm15_icon, &SWXov_Storm20_icon}};
  for (int n = 0; n < SATWX_OVERLAY_TILES; ++n) {
    const SATWX_OVERLAY_TILE& tile = s_aSatWxOverlayTiles[n];
    if (tile.Header.s32PixelsPerMM != f.scale || !tile.Header.bValid) continue;
    if (bOutside(tile.Header, f)) {
      T_SATWX_vUpdateTileData((U8)n, f.mmPerPixel, f.scale);
      continue;
    }
    S32 px = 0, py = 0;
    vPlaceTile(tile.Header, f, false, &px, &py);
    for (S32 c = 0; c < SATWX_OVERLAY_TILE_PIXELS; ++c) {
      const S32 x = px + c;
      if (x < f.clip->s32ClipLeft || x > f.clip->s32ClipRight) continue;
      for (S32 r = 0; r < SATWX_OVERLAY_TILE_PIXELS; ++r) {
        const S32 y = py + r;
        if (y < 0 || y > f.clip->s32ClipTop || y >= rows) continue;
        const U8 b = tile.aIcons[c][r];
        POINT a{x, y};
        // For forecast data only bit 0 is shown, as the 20 icon; the other bits are read only for
        // current data.
        if (!bCurrent) {
          if (b & 1u) vPutCentred(pBitmap, &SWXov_Storm20_icon, a, s32Half(&SWXov_Storm20_icon, true),
                                  s32Half(&SWXov_Storm20_icon, false));
          continue;
        }
        if ((b & 0x7F) == 0) continue;
        // Bits 0 to 4 are drawn in the table's order, and each later icon is shifted right by half
        // the width of the one before. A byte with bits 0 and 3 set therefore puts the hail icon
        // beside the lightning icon.
        for (const BIT_ICON& e : order) {
          if ((b & e.bit) == 0) continue;
          const S32 hw = s32Half(e.measured, true);
          vPutCentred(pBitmap, e.icon, a, hw, s32Half(e.measured, false));
          a.x += hw;
        }
        // Bits 5 and 6 give the wind level. Levels 1 and 2 pick an icon drawn after the row of
        // hazard icons; 0 and 3 draw none.
        const U8 wind = (b >> 5) & 3;
        const ICON* windIcon = wind == 1 ? &SWXov_WindM_icon : wind == 2 ? &SWXov_WindD_icon : nullptr;
        if (windIcon != nullptr) vPutCentred(pBitmap, windIcon, a, s32Half(windIcon, true), s32Half(windIcon, false));
      }
    }
  }
}

// The boxes of the advisories in the alert list that meet the border area.
void vAlertBoxes(BITMAP* pBitmap, const DRAW_FRAME& f) {
  // An index of -1 starts the scan of the alert list; each call fills in the next alert until it
  // returns false.
  S32 index = -1;
  WEATHER_ALERT_DATA alert{};
  while (T_SATWX_DATA_bScanAlertDisplayList(&index, &alert)) {
    // c1 is the alert's north-west corner. c2, found by way of degrees, is the south-east corner
    // 1/8 degree away. If either conversion fails, the alert is skipped.
    POINT c1 = alert.ptMM, c2{};
    POSITION pos{};
    if (!NV_bUsable(nv_MeterToDegr(&c1, &pos))) continue;
    pos.lat -= ALERT_BOX_DEGREES;
    pos.lon += ALERT_BOX_DEGREES;
    if (!NV_bUsable(nv_DegrToMeter(&pos, &c2))) continue;
    // Boxes lying wholly outside the weather map's borders are dropped before any pixel work is
    // done.
    if (c1.x > s_s32WeatherMapRightBorder || c1.y < s_s32WeatherMapLowerBorder || c2.x < s_s32WeatherMapLeftBorder ||
        c2.y > s_s32WeatherMapUpperBorder) {
      continue;
    }
    // Both corners are made relative to the centre, with x passed through the same wrap the tiles
    // use, before the conversion to pixels.
    c1 = {T_SATWX_s32WrapX((S32)((S64)c1.x - f.centre.x)), (S32)((S64)c1.y - f.centre.y)};
    c2 = {T_SATWX_s32WrapX((S32)((S64)c2.x - f.centre.x)), (S32)((S64)c2.y - f.centre.y)};
    U_NAV_vConvertMMToPixel(&c1, nullptr, &f.centrePixel, f.scale);
    U_NAV_vConvertMMToPixel(&c2, nullptr, &f.centrePixel, f.scale);
    // The north-west corner gives left and top, and the south-east corner gives right and bottom.
    // Each edge is clipped to the window, with the bottom held at row 0, and a box left with no
    // width or height is not drawn.
    const S32 left = c1.x > f.clip->s32ClipLeft ? c1.x : f.clip->s32ClipLeft;
    const S32 right = c2.x < f.clip->s32ClipRight ? c2.x : f.clip->s32ClipRight;
    const S32 bottom = c2.y > 0 ? c2.y : 0;
    const S32 top = c1.y < f.clip->s32ClipTop ? c1.y : f.clip->s32ClipTop;
    if (right - left > 0 && top - bottom > 0) {
      G_BOX_vDraw(pBitmap, ALERT_BOX_COLOUR, POINT{left, bottom}, (U32)(right - left), (U32)(top - bottom));
    }
  }
}

// True only when both coordinates are fetched and both are flagged valid; y is not fetched when x
// fails.
bool bFetchPoint(FOURCHARID keyX, FOURCHARID keyY, POINT* p) {
  BOOLEAN vx = FALSE, vy = FALSE;
  return H_DATABASE_bFetchS32(keyX, &p->x, &vx) && H_DATABASE_bFetchS32(keyY, &p->y, &vy) && vx && vy;
}

}  // namespace

// Mixes two RGB565 colours channel by channel: u8Alpha out of 256 weights the page, and the rest
// weights the weather. With alpha 128, a weather red of 31 over a page red of 0 gives (128 * 31)
// >> 8 = 15. Alpha 0 returns the weather colour as it is.
COLOR T_SATWX_colBlend(COLOR colPage, COLOR colWeather, U8 u8Alpha) {
  if (u8Alpha == 0) return colWeather;
  const U32 a = u8Alpha, w = 256 - a;
  const U32 r = (w * ((colWeather >> 11) & 0x1F) + a * ((colPage >> 11) & 0x1F)) >> 8;
  const U32 g = (w * ((colWeather >> 5) & 0x3F) + a * ((colPage >> 5) & 0x3F)) >> 8;
  const U32 bl = (w * (colWeather & 0x1F) + a * (colPage & 0x1F)) >> 8;
  return (COLOR)(r << 11 | g << 5 | bl);
}

BOOLEAN T_SATWX_bSavedBitmapValid(void) { return s_bSavedBitmapValid.load() ? TRUE : FALSE; }

// Copies only the window's columns. A window starting past column 0 copies from L with a width of
// R - L + 1 (L 10 and R 109 give 100). A full-width window copies the whole buffer at once, with
// width and height rounded up to even at two bytes a pixel (479 becomes 480). Any other window
// starting at column 0 copies R + 1 columns.
void T_SATWX_vCopyBitmap(BITMAP* pDestination, const BITMAP* pSource, const WINDOW_SPECIFICATION* psWindowSpec) {
  const S32 L = psWindowSpec->drawWindow.s32ClipLeft;
  const S32 R = psWindowSpec->drawWindow.s32ClipRight;
  if (L != 0) {
    G_BMP_vCopyRegion(pSource, pDestination, (U32)L, (U32)L, (U32)(R - L + 1));
  } else if (R == pDestination->pixels_wide - 1) {
    const size_t w = (size_t)(pDestination->pixels_wide + 1) & ~(size_t)1;
    const size_t h = (size_t)(pDestination->pixels_high + 1) & ~(size_t)1;
    memcpy(pDestination->pBuffer, pSource->pBuffer, w * h * 2);
  } else {
    G_BMP_vCopyRegion(pSource, pDestination, 0, 0, (U32)(R + 1));
  }
}

void T_SATWX_vDrawWeatherLinkView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec) {
  // The chart is drawn first every time, and each return before the saved-copy check leaves the
  // chart alone.
  T_CHART_vDrawWeatherView(pBitmap, psWindowSpec);
  if (L_SEMA_GetWaitingTaskID(SEMA_CHART_SLEEP) == -5 && L_SEMA_GetWaitingTaskID(SEMA_CHART_AWAKE) != -5) return;
  POINT boat{};
  // Without a valid boat position or scale, nothing is overlaid.
  if (!bFetchPoint(FCID("ILON"), FCID("ILAT"), &boat)) return;
  S32 scale = 0;
  BOOLEAN bScaleValid = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("IWPM"), &scale, &bScaleValid) || !bScaleValid) return;
  const S32 mmPerPixel = T_SATWX_s32MMPerPixel(scale);
  if (mmPerPixel == 0) return;  // too fine a scale for the overlay: the chart alone
  // The cursor position replaces the boat as the centre only when the cursor flag is set and both
  // cursor coordinates are fetched.
  POINT centre = boat;
  BOOLEAN bCursor = FALSE;
  POINT cursor{};
  if (H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor) && bCursor && H_DATABASE_bFetchS32(FCID("ICLN"), &cursor.x) &&
      H_DATABASE_bFetchS32(FCID("ICLT"), &cursor.y)) {
    centre = cursor;
  }
  const WINDOW_LOCATION& clip = psWindowSpec->drawWindow;
  const S32 width = clip.s32ClipRight + 1 - clip.s32ClipLeft;
  const S32 height = clip.s32ClipTop + 1 - clip.s32ClipBottom;
  DRAW_FRAME f{};
  f.clip = &clip;
  // The centre pixel is the middle of the clip window: left 0 and right 479 give width 480 and x
  // 240.
  f.centrePixel = {clip.s32ClipLeft + width / 2, clip.s32ClipBottom + height / 2};
  // The overlay tiles, the saved copy and the old centre are all used under this lock for the rest
  // of the draw.
  std::lock_guard<std::recursive_mutex> lock(s_mtxOverlay);
  const bool bMoved = centre.x != ptOldCenterMM.x || centre.y != ptOldCenterMM.y;
  // While the cursor key is held and the centre is moving, the overlay is skipped. ptOldCenterMM
  // is left as it was, so the next draw still counts as moved.
  if (T_INFO_bFCIDNonZero(FCID("ICAC")) && H_KEYBOARD_bIsDown(HKEY_CURSOR) && bMoved) return;
  ptOldCenterMM = centre;
  // An unmoved view with a valid saved copy reuses it. The signal label is drawn on top again each
  // time because the saved copy is taken before the label is drawn.
  if (s_bSavedBitmapValid.load() && !bMoved) {
    T_SATWX_vCopyBitmap(pBitmap, &s_SavedBitmap, psWindowSpec);
    T_SATWX_vDrawSignalStrengthandLabel(pBitmap, psWindowSpec);
    return;
  }
  s_bSavedBitmapValid = false;
  S32 offY = 0, offX = 0;
  // The map offset moves the centre only after the move test, so an offset alone is not counted as
  // a move here.
  if (H_DATABASE_bFetchS32(FCID("SCOT"), &offY) && H_DATABASE_bFetchS32(FCID("SCON"), &offX) &&
      (offY != 0 || offX != 0)) {
    centre.x = T_SATWX_s32WrapX((S32)((S64)centre.x + offX));
    centre.y = T_SATWX_s32ClampY((S32)((S64)centre.y + offY));
  }
  f.centre = centre;
  f.mmPerPixel = mmPerPixel;
  f.scale = scale;
  // The visible area spans half the window's size in millimetres on each side of the centre: 100
  // mm per pixel and width 480 give 24000 either side.
  f.west = T_SATWX_s32WrapX((S32)(centre.x - ((S64)mmPerPixel * width) / 2));
  f.east = T_SATWX_s32WrapX((S32)(centre.x + ((S64)mmPerPixel * width) / 2));
  f.north = T_SATWX_s32ClampY((S32)(centre.y + ((S64)mmPerPixel * height) / 2));
  f.south = T_SATWX_s32ClampY((S32)(centre.y - ((S64)mmPerPixel * height) / 2));
  // Map borders and data resolution are rechecked only when the centre has moved and the borders
  // were set.
  if (bMoved && T_SATWX_bSetMapBorders(centre, width, mmPerPixel, FALSE)) {
    const POINT ul{T_SATWX_s32WrapX(s_s32WeatherMapLeftBorder), T_SATWX_s32ClampY(s_s32WeatherMapUpperBorder)};
    const POINT lr{T_SATWX_s32WrapX(s_s32WeatherMapRightBorder), T_SATWX_s32ClampY(s_s32WeatherMapLowerBorder)};
    (void)T_SATWX_DATA_u8CheckResolution(&ul, &lr);
  }
  const U32 detail = s_nDetailLevel.load();
  const bool bPlayback = s_bWeatherLoopPlayback.load();
  // Detail level 0 draws the colour grid and the icons, 1 draws the grid only, and 2 draws the
  // icons only; the alert boxes do not depend on the level.
  if (detail == 0 || detail == 1) {
    // During playback with a loop count of at most 2, the grid comes from the playback frame;
    // otherwise source 3 is used.
    const U32 source = bPlayback && s_nPlaybackLoopCount <= 2 ? s_nPlaybackLoopIdx : 3;
    vColorGrid(pBitmap, f, source);
  }
  // Icons, boxes and the saved copy are made only outside playback or on loop count 3, so the
  // saved copy always holds the grid from source 3.
  if (!bPlayback || s_nPlaybackLoopCount == 3) {
    if (detail == 0 || detail == 2) vAlertIcons(pBitmap, f);
    vAlertBoxes(pBitmap, f);
    (void)G_BUFFERS_pCreateBitmap(G_SCREEN_WIDTH, G_SCREEN_HEIGHT, &s_SavedBitmap, s_SavedBuffer);
    T_SATWX_vCopyBitmap(&s_SavedBitmap, pBitmap, psWindowSpec);
    s_bSavedBitmapValid = true;
  }
  T_SATWX_vDrawSignalStrengthandLabel(pBitmap, psWindowSpec);
  // The playback step comes after the frame has been drawn.
  if (bPlayback) T_SATWX_vStepLoopPlayback();
}
