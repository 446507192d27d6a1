// The radar view's drawing and its editing modes (see t_radar_view.h).
#include "source/radar/t_radar_view.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "data/icons.h"
#include "source/chart/chart_types.h"
#include "source/chartengine/gr_context.h"
#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/graphics/g_arc.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_circle.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/g_line.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/lsvc/lsvc.h"
#include "source/navoverlay/t_nav_overlay.h"
#include "source/navoverlay/t_nav_radar_overlay.h"
#include "source/radar/radar_types.h"
#include "source/radar/t_radar.h"
#include "source/radar/t_radar_cursor.h"
#include "source/radar/t_radar_data.h"
#include "source/radar/t_radar_menu.h"
#include "source/radar/t_radar_readout.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/u_menu.h"
#include "source/ui/ui_upcalls.h"

// The rows are chosen by RADAR_VIEW_colLevel; each row's entries map an echo level to a colour,
// and the last entry of every row is the same.
const COLOR s_aRadarColorPalette[RADAR_PALETTES][RADAR_PALETTE_LEVELS] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0xC618},
    {0, 0xFFE2, 0xFFE2, 0xFFE2, 0xFFE2, 0xFFE2, 0xFFE2, 0x4F2B, 0xC618},
    {0, 0x23E5, 0x23E5, 0x23E5, 0x6705, 0x6705, 0x6705, 0xFFE5, 0xC618},
    {0, 0x43A2, 0x45E2, 0x4765, 0xFF05, 0xFFE5, 0xC005, 0xF800, 0xC618},
};
// Rings per index of SRRI; callers clamp the index to 16 so that every fetched value lands inside
// the 17 entries.
const U8 s_au8NumberOfRangeRings[17] = {2, 2, 2, 3, 4, 6, 8, 6, 8, 6, 8, 6, 8, 6, 8, 6, 8};

// Palette 0 is never returned here: 0 and any palette at or beyond RADAR_PALETTES fall back to
// palette 1. Levels above the last entry are clamped to it, so level 200 gets the same colour as
// level RADAR_PALETTE_LEVELS - 1.
COLOR RADAR_VIEW_colLevel(U32 u32Palette, U8 u8Level) {
  if (u32Palette < 1 || u32Palette >= RADAR_PALETTES) u32Palette = 1;
  return s_aRadarColorPalette[u32Palette][std::min<U32>(u8Level, RADAR_PALETTE_LEVELS - 1)];
}

// Brings any signed count into 0..1023, so the heading and sector adjustments can step past either
// end. For example, -3 gives 1021 and 1030 gives 6.
U32 RADAR_VIEW_u32Wrap(S32 v) {
  v %= 1024;
  return (U32)(v < 0 ? v + 1024 : v);
}

namespace {

// Radius in pixels of the sector fill, and the side less one of the octant table.
constexpr S32 RANGE_PIXELS = 240;
// Length of the heading, bearing, sector and EBL lines; the window's clip cuts them short.
constexpr S32 LINE_LENGTH = 500;
constexpr COLOR RING_COLOUR = 0x8618;
constexpr COLOR HEADING_COLOUR = 0x0700;
constexpr COLOR ADJUSTED_HEADING_COLOUR = 0xB596;
// Colour table entry for the two blanked-sector lines drawn outside sector mode.
constexpr U32 SECTOR_LINE_ENTRY = 36;
constexpr U32 SECTOR_ALPHA_VECTOR = 0x8C8C56;
// Each of these per-slot arrays is indexed by the EBL/VRM slot less one (0 or 1).
constexpr COLOR EBLVRM_COLOUR[2] = {0x6E7E, 0x6418};
constexpr F32 DASH_LENGTH[2] = {14.0f, 5.0f};
constexpr F32 DASH_PERIOD[2] = {18.0f, 10.0f};
// With a cursor count of 2, one east press turns the EBL by 0.703125 degrees.
constexpr F32 EBL_STEP = 0.3515625f;
// The VRM step scales with the range: at range 0.125 one press moves it by about 0.00052.
constexpr F32 VRM_STEP = 0.004166667f;
constexpr F32 PI = 3.14159265358979f;
// Info and exit are registered as plain keys; cursor keys are registered separately, and all three
// are unregistered together.
constexpr U32 MODE_KEYS = KEY_MASK_INFO | KEY_MASK_EXIT;
constexpr U32 MODE_ALL_KEYS = KEY_MASK_INFO | KEY_MASK_EXIT | KEY_MASK_CURSOR;

enum MODE : U32 { MODE_NONE, MODE_HEADING, MODE_SECTOR, MODE_EBLVRM };
enum SECTOR_STATE : U32 {
  SECTOR_BLANKING_STATE_NONE = 0,
  SECTOR_BLANKING_STATE_BEGIN = 1,
  SECTOR_BLANKING_STATE_END = 2,
  SECTOR_BLANKING_STATE_EXIST = 3,
};

// The picture as last copied (radar task) and drawn (view task).
std::mutex s_imageLock;
// Replaced whole by RADAR_VIEW_bCopyImage; null until the first copy succeeds, and the frame then
// shows only the pre-drawn layer.
std::unique_ptr<RADAR_IMAGE_DATA_STRUCT> s_pRadarImageData;

// The pre-drawn rings and bearing scale: the view task's alone.
std::vector<COLOR> s_PreDrawnBuffer;
// Full-screen bitmap over s_PreDrawnBuffer, created on the first draw.
BITMAP s_PreDrawnBitmap{};
bool s_bBitmapInit = false;
// False while T_RADAR_vPreDrawView is filling the bitmap; a draw that finds it false paints the
// window black instead.
bool s_bPreDrawViewReady = false;
// The layer and left clip edge the pre-drawn bitmap was made for; a change in either rebuilds it.
S32 s_s32LastView = -1;
S32 s_s32LastLeft = -1;
WINDOW_LOCATION s_PreDrawnWindow{};
// Set by RADAR_VIEW_vSettingsChanged and consumed by the next draw to force a rebuild of the
// pre-drawn layer.
std::atomic<bool> s_bRedraw{true};
NAV_VIEW_INFO s_NVI;

// The modes: written by the menu and radar tasks, read by the view task.
std::atomic<U32> s_eMode{MODE_NONE};
// The EBL/VRM slot being edited, 1 or 2, or 0 when none is.
std::atomic<U32> s_u8EblVrm{0};
// The marks as they were when editing began, put back by the exit key.
std::atomic<F32> s_fSavedEbl{RADAR_NO_MARK};
std::atomic<F32> s_fSavedVrm{RADAR_NO_MARK};
std::atomic<U32> s_u32HeadingLineAdjustment{0};
// The adjustment when heading mode began; the overlay draws the adjusted line from the difference
// between the two.
std::atomic<U32> s_u32SavedHeadingLineAdjustment{0};
std::atomic<U32> s_u32SectorBlankingStart{0};
std::atomic<U32> s_u32SectorBlankingEnd{0};
std::atomic<U32> s_u32SavedSectorBlankingStart{0};
std::atomic<U32> s_u32SavedSectorBlankingEnd{0};
// BEGIN while the start line is moved, END while the end line is moved.
std::atomic<U32> s_eSectorBlankingState{SECTOR_BLANKING_STATE_NONE};
// Which way the sector runs from start to end: 1, -1, or 0 when the ends meet or no move has been
// made.
std::atomic<S32> s_s8SectorFillDirection{0};
// The net signed travel of the end line since END began, kept within plus or minus 1023; its sign
// sets the fill direction.
S32 s32Delta = 0;

// The fallback is returned when the fetch fails, because the call only writes v on success.
U32 u32Fetch(const char (&key)[5], U32 fallback) {
  U32 v = fallback;
  (void)H_DATABASE_bFetchU32(FCID(key), &v);
  return v;
}
bool bFetchBool(const char (&key)[5], bool fallback) {
  BOOLEAN v = fallback ? TRUE : FALSE;
  // Unlike u32Fetch, a failed fetch here returns the fallback explicitly, whatever the call left
  // in v.
  if (!H_DATABASE_bFetchBoolean(FCID(key), &v)) return fallback;
  return v != FALSE;
}
// The range from CRRG, 0.125 when it cannot be fetched; the VRM limits and circle radii scale with
// it.
F32 fRange(void) {
  F32 range = 0.125f;
  (void)H_DATABASE_bFetchFloat(FCID("CRRG"), &range);
  return range;
}
void vGood(void) { (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void vBad(void) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
void vUpdate(void) { (void)L_SEMA_Signal(SEMA_VIEW_UPDATE); }
void vWriteU32(const char (&key)[5], U32 v) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// Angle 0 points along +y and grows toward +x (sine on x, cosine on y), so 90 degrees gives a
// point length pixels along +x.
POINT ptAlong(POINT c, F32 radians, F32 length) {
  return POINT{c.x + (S32)lroundf(length * sinf(radians)), c.y + (S32)lroundf(length * cosf(radians))};
}
// A line twice: one pixel up when it runs more across than up, else one
// pixel right.
void vThickLine(BITMAP* b, COLOR c, POINT from, POINT to) {
  G_LINE_vDraw(b, c, from, to);
  // A line with equal spans counts as across and is doubled at y+1.
  const bool across = abs(to.x - from.x) >= abs(to.y - from.y);
  const POINT d = across ? POINT{0, 1} : POINT{1, 0};
  G_LINE_vDraw(b, c, POINT{from.x + d.x, from.y + d.y}, POINT{to.x + d.x, to.y + d.y});
}

S32 s32InfoBand(void) { return (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW); }

struct GEOMETRY {
  S32 left, right, bottom, top, width, height, yo;
  POINT centre;
};
// Width and height include both clip edges. The centre is moved by half the info band's height so
// the picture sits in the space the band leaves.
GEOMETRY geometry(const WINDOW_LOCATION& w) {
  GEOMETRY g{};
  g.left = w.s32ClipLeft;
  g.right = w.s32ClipRight;
  g.bottom = w.s32ClipBottom;
  g.top = w.s32ClipTop;
  g.width = g.right - g.left + 1;
  g.height = g.top - g.bottom + 1;
  g.yo = s32InfoBand();
  g.centre = POINT{g.left + g.width / 2, g.bottom + g.height / 2 + g.yo / 2};
  return g;
}

void vDrawRings(BITMAP* b, POINT c) {
  // Example: index 4 gives 4 rings at 120, 240, 360 and 480 pixels, each drawn at d-1 and d to be
  // two pixels wide.
  const U32 index = std::min<U32>(u32Fetch("SRRI", 0), 16);
  const U32 rings = s_au8NumberOfRangeRings[index];
  for (U32 i = 0; i < rings; ++i) {
    const U32 d = (480 / rings) * (i + 1);
    G_CIRCLE_vDraw(b, RING_COLOUR, c, d - 1);
    G_CIRCLE_vDraw(b, RING_COLOUR, c, d);
  }
}

// Two one-pixel lines, at x-1 and x, from the centre to the window's top.
void vHeadingLine(BITMAP* b, POINT c, S32 top) {
  G_LINE_vDraw(b, HEADING_COLOUR, POINT{c.x - 1, c.y}, POINT{c.x - 1, top});
  G_LINE_vDraw(b, HEADING_COLOUR, POINT{c.x, c.y}, POINT{c.x, top});
}

// Draws with the bitmap's clip narrowed to the window (restored after).
struct ClipTo {
  BITMAP* b;
  PIXEL l, r, bo, t;
  // The clip becomes the intersection of the bitmap's own clip and the window, so it can only
  // shrink; the destructor puts the saved edges back when the scope ends.
  ClipTo(BITMAP* bitmap, S32 left, S32 bottom, S32 right, S32 top)
      : b(bitmap), l(bitmap->s32ClipLeft), r(bitmap->s32ClipRight), bo(bitmap->s32ClipBottom), t(bitmap->s32ClipTop) {
    b->s32ClipLeft = std::max<PIXEL>(l, left);
    b->s32ClipRight = std::min<PIXEL>(r, right);
    b->s32ClipBottom = std::max<PIXEL>(bo, bottom);
    b->s32ClipTop = std::min<PIXEL>(t, top);
  }
  ~ClipTo() {
    b->s32ClipLeft = l;
    b->s32ClipRight = r;
    b->s32ClipBottom = bo;
    b->s32ClipTop = t;
  }
};

// The picture into the window, level by level through the palette.
// The window in one pass: each pixel is the picture's echo through the
// palette where there is one, else the pre-drawn rings and bearing scale
// (black between them). The picture is read a block of rows at a time:
// its first index is the column, so a block's rows of one column lie
// together.
void vComposeFrame(BITMAP* b, const GEOMETRY& g, bool bPicture, U32 palette) {
  G_BOUNDS bounds{}, source{};
  if (!G_BUFFERS_bBufferBounds(b, &bounds) || !G_BUFFERS_bBufferBounds(&s_PreDrawnBitmap, &source)) return;
  // The span is limited by the window, both buffers' bounds, the target's clip and row 0, so every
  // row and column read or written exists in both bitmaps.
  const S32 x0 = std::max({g.left, bounds.s32Left, source.s32Left, (S32)b->s32ClipLeft});
  const S32 x1 = std::min({g.right, bounds.s32Right, source.s32Right, (S32)b->s32ClipRight});
  const S32 y0 = std::max({g.bottom, bounds.s32Bottom, source.s32Bottom, (S32)b->s32ClipBottom, (S32)0});
  const S32 y1 = std::min({g.top, bounds.s32Top, source.s32Top, (S32)b->s32ClipTop});
  if (x1 < x0 || y1 < y0) return;
  COLOR* to = reinterpret_cast<COLOR*>(b->pBuffer);
  const COLOR* from = s_PreDrawnBuffer.data();
  auto target = [&](S32 y) {
    // Rows are stored top first, so y, counted up from the bottom, maps to row
    // pixels_high_full_screen - y - 1.
    return to + (size_t)b->__u32PixelWidthOfBuffer * (size_t)(b->pixels_high_full_screen - y - 1);
  };
  auto predrawn = [&](S32 y) {
    return from + (size_t)s_PreDrawnBitmap.__u32PixelWidthOfBuffer *
                      (size_t)(s_PreDrawnBitmap.pixels_high_full_screen - y - 1);
  };
  // The lock guards s_pRadarImageData against RADAR_VIEW_bCopyImage replacing it mid-frame.
  std::unique_lock<std::mutex> lock(s_imageLock);
  if (!bPicture || !s_pRadarImageData) {
    // The plain copy only reads the view task's own pre-drawn buffer, so the lock is released
    // first.
    lock.unlock();
    for (S32 y = y0; y <= y1; ++y) memcpy(target(y) + x0, predrawn(y) + x0, sizeof(COLOR) * (size_t)(x1 - x0 + 1));
    return;
  }
  // Built once per frame so the pixel loop does no palette lookups; levels are masked to 4 bits
  // before indexing.
  COLOR lut[16];
  for (U32 i = 0; i < 16; ++i) lut[i] = RADAR_VIEW_colLevel(palette, (U8)i);
  const auto& image = s_pRadarImageData->u8ImageLayout;
  // Maps screen x to picture column so the window's middle column reads column 511. For example,
  // with left 0 and width 480, x = 240 gives column 511.
  const S32 col0 = 511 - g.width / 2 - g.left;
  // The same for rows, measured in the height left above the info band.
  const S32 row0 = 511 - (g.height - g.yo) / 2 - g.yo;
  constexpr S32 BLOCK = 16;
  for (S32 yb = y0; yb <= y1; yb += BLOCK) {
    const S32 n = std::min(BLOCK, y1 - yb + 1);
    COLOR* t[BLOCK];
    const COLOR* f[BLOCK];
    for (S32 i = 0; i < n; ++i) {
      t[i] = target(yb + i);
      f[i] = predrawn(yb + i);
    }
    // The block's rows that lie within the picture.
    const S32 i0 = std::max((S32)0, -(row0 + yb));
    const S32 i1 = std::min(n, (S32)RADAR_PICTURE - (row0 + yb));
    for (S32 x = x0; x <= x1; ++x) {
      const S32 col = col0 + x;
      // Columns outside the picture, or blocks with no rows in it, copy the pre-drawn pixels
      // unchanged.
      if (col < 0 || col >= (S32)RADAR_PICTURE || i1 <= i0) {
        for (S32 i = 0; i < n; ++i) t[i][x] = f[i][x];
        continue;
      }
      const U8* column = image[col];
      // Only a full block of 16 rows can take this path; the short last block always uses the
      // checked loop below.
      if (i0 == 0 && i1 == BLOCK) {  // a whole block within the picture
        const U8* levels = column + (row0 + yb);
        for (S32 i = 0; i < BLOCK; ++i) {
          const U8 level = levels[i];
          // Level 0 means no echo and lets the rings and scale show through.
          t[i][x] = level != 0 ? lut[level & 15] : f[i][x];
        }
        continue;
      }
      for (S32 i = 0; i < n; ++i) {
        // Rows of a partial block outside the picture read as level 0 and show the pre-drawn
        // pixels.
        const U8 level = i >= i0 && i < i1 ? column[row0 + yb + i] : 0;
        t[i][x] = level != 0 ? lut[level & 15] : f[i][x];
      }
    }
  }
}

void vDrawEblVrm(BITMAP* b, POINT c, U32 slot, F32 range) {
  const F32 ebl = RADAR_CURSOR_fEbl(slot);
  const F32 vrm = RADAR_CURSOR_fVrm(slot);
  // EBL in degrees, drawn from the centre along ptAlong's bearing.
  if (ebl != RADAR_NO_MARK) vThickLine(b, EBLVRM_COLOUR[slot], c, ptAlong(c, ebl * PI / 180.0f, (F32)LINE_LENGTH));
  // A VRM of 0, an unset mark or a non-positive range draws no circle, which also avoids a
  // division by zero.
  if (vrm != 0.0f && vrm != RADAR_NO_MARK && range > 0.0f) {
    // Example: range 0.125 and VRM 0.0625 give a circle of 240 pixels, drawn again at 242.
    const U32 d = (U32)(vrm * 480.0f / range);
    G_CIRCLE_vDraw(b, EBLVRM_COLOUR[slot], c, d);
    G_CIRCLE_vDraw(b, EBLVRM_COLOUR[slot], c, d + 2);
  }
}

// The navigation layer and the AIS targets in the radar's projection.
void vDrawOverlays(BITMAP* b, const GEOMETRY& g, POINT boat, F32 heading) {
  NAVOVERLAY_PANE pane{};
  pane.window = WINDOW_LOCATION{g.left, g.top, g.right, g.bottom};
  pane.ptCenterMM = boat;
  pane.CenterOffset = g.centre;
  pane.nPixelsPerMMM = 0;
  pane.nChartScale = 0;
  // The heading in degrees rounded to an integer rotation; the scale fields are left 0 and the
  // pixel scale is set from the cursor module after the fill.
  pane.nChartRotation = (S32)lroundf(heading);
  pane.bRenderCursorWaypoint = TRUE;
  NAVOVERLAY_vFillViewInfo(&s_NVI, b, &pane);
  s_NVI.fPixelsPerMM = RADAR_CURSOR_fPixelsPerMM();
  // Nothing is drawn until the cursor module reports a positive scale.
  if (s_NVI.fPixelsPerMM <= 0.0f) return;
  T_NAV_vDrawRadarOverlay(&s_NVI, TRUE, FALSE);
  // AIS targets appear unless SRAO is fetched as false.
  if (bFetchBool("SRAO", true)) T_NAV_vDrawRadarAisOverlay(&s_NVI);
}

// ------------------------------------------------------------ modes
void vRegisterModeLayerAndKeys(void) {
  U_MENU_vHideMenus();
  // In the radar-chart view the overlay layer goes in the right split and is keyed on SZRC; in any
  // other view it is a plain radar-view layer.
  if (U_VIEW_eCurrentView() == (LAYER_ID)RADAR_CHART_VIEW) {
    (void)U_VIEW_bRegisterLayerSplit(&T_RADAR_vDrawRadarOverlayLayer, RADAR_OVERLAY_LAYER, (LAYER_ID)RADAR_CHART_VIEW,
                                     0, 0, TRUE, nullptr, nullptr, nullptr, SPLIT_RIGHT_WINDOW, FCID("SZRC"));
  } else {
    (void)U_VIEW_bRegisterLayer(&T_RADAR_vDrawRadarOverlayLayer, RADAR_OVERLAY_LAYER, (LAYER_ID)RADAR_VIEW, 0, 0,
                                TRUE, nullptr, nullptr, nullptr);
  }
  (void)U_KEYBOARD_bRegisterKeys(M_RADAR, MODE_KEYS, KEY_DOWN, TRUE, TRUE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  (void)U_KEYBOARD_bRegisterKeys(M_RADAR, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_8, REGISTER_DIALOG_BOX);
}
// Both layer forms are unregistered, since either one may have been registered.
void vEndModeLayerAndKeys(void) {
  U_MENU_vRestoreMenus();
  (void)U_KEYBOARD_bUnregisterKeys(M_RADAR, MODE_ALL_KEYS);
  (void)U_VIEW_bUnRegisterLayerSplit(RADAR_OVERLAY_LAYER, SPLIT_RIGHT_WINDOW);
  (void)U_VIEW_bUnRegisterLayer(RADAR_OVERLAY_LAYER);
}

// The east-side cursors step +count and the west-side ones -count; a count of 0 is treated as 1.
// North and south give 0, so they leave the heading and sector values where they are.
S32 s32Step(const MSG_KEY_CHANGE* k) {
  const S32 n = (S32)std::max<U32>(k->count, 1);
  switch (k->cursor) {
    case CURSOR_NORTH_EAST:
    case CURSOR_EAST:
    case CURSOR_SOUTH_EAST:
      return n;
    case CURSOR_SOUTH_WEST:
    case CURSOR_WEST:
    case CURSOR_NORTH_WEST:
      return -n;
    default:
      return 0;
  }
}

// Slot 1 or 2. Refused while any mode runs, so only one edit is open at a time. The marks are
// saved first so the exit key can restore them.
void vEditEblVrm(U32 slot) {
  if (s_eMode != MODE_NONE) return;
  s_u8EblVrm = slot;
  const U32 i = slot - 1;
  F32 ebl = RADAR_CURSOR_fEbl(i), vrm = RADAR_CURSOR_fVrm(i);
  s_fSavedEbl = ebl;
  s_fSavedVrm = vrm;
  // An unset EBL starts at 10 degrees and an unset VRM at a third of the range, for example
  // 0.04125 at range 0.125.
  if (ebl == RADAR_NO_MARK) ebl = 10.0f;
  if (vrm == RADAR_NO_MARK) vrm = fRange() * 0.33f;
  RADAR_CURSOR_vSetMark(i, ebl, vrm);
  s_eMode = MODE_EBLVRM;
  vRegisterModeLayerAndKeys();
  // Logs the starting values after those defaults have been applied.
  log_me("RADAR: EBL/VRM %u edited from %.1f degrees, %.3f nm", (unsigned)slot, (double)ebl, (double)vrm);
  vGood();
}

// Index 0 writes CRE1 and CRV1, index 1 writes CRE2 and CRV2; i must be 0 or 1.
void vWriteMark(U32 i) {
  static const FOURCHARID ebl[2] = {FCID("CRE1"), FCID("CRE2")};
  static const FOURCHARID vrm[2] = {FCID("CRV1"), FCID("CRV2")};
  (void)H_DATABASE_bUpdateEverythingFloat(ebl[i], RADAR_CURSOR_fEbl(i), P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(vrm[i], RADAR_CURSOR_fVrm(i), P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void vEblVrmKey(const MSG_KEY_CHANGE* k) {
  const U32 i = s_u8EblVrm - 1;
  if (k->key == KEY_MASK_CURSOR) {
    F32 ebl = RADAR_CURSOR_fEbl(i), vrm = RADAR_CURSOR_fVrm(i);
    const F32 range = fRange();
    const F32 n = (F32)std::max<U32>(k->count, 1);
    // East and west turn the EBL; south shrinks the VRM. North and any other non-diagonal cursor
    // grow it, while the diagonals change nothing but still click good.
    switch (k->cursor) {
      case CURSOR_EAST: ebl += n * EBL_STEP; break;
      case CURSOR_WEST: ebl -= n * EBL_STEP; break;
      case CURSOR_SOUTH: vrm -= n * range * VRM_STEP; break;
      case CURSOR_NORTH_EAST:
      case CURSOR_SOUTH_EAST:
      case CURSOR_SOUTH_WEST:
      case CURSOR_NORTH_WEST: break;
      default: vrm += n * range * VRM_STEP; break;
    }
    // One wrap only, so an EBL must stay within one turn of 0..360 per press.
    if (ebl > 360.0f) ebl -= 360.0f;
    if (ebl < 0.0f) ebl += 360.0f;
    bool bad = false;
    // A VRM pushed below 0 or past the range is held at the limit and clicks bad.
    if (vrm < 0.0f) {
      vrm = 0.0f;
      bad = true;
    } else if (vrm > range) {
      vrm = range;
      bad = true;
    }
    RADAR_CURSOR_vSetMark(i, ebl, vrm);
    bad ? vBad() : vGood();
  } else if (k->key == KEY_MASK_INFO || k->key == KEY_MASK_EXIT) {
    // Info keeps the edited marks and exit puts back the saved ones; both write them to the
    // database and close the mode the same way.
    if (k->key == KEY_MASK_EXIT) RADAR_CURSOR_vSetMark(i, s_fSavedEbl, s_fSavedVrm);
    s_eMode = MODE_NONE;
    vWriteMark(i);
    log_me("RADAR: EBL/VRM %u %s at %.1f degrees, %.3f nm", (unsigned)i + 1,
           k->key == KEY_MASK_INFO ? "set" : "restored", (double)RADAR_CURSOR_fEbl(i), (double)RADAR_CURSOR_fVrm(i));
    s_u8EblVrm = 0;
    vEndModeLayerAndKeys();
    // The EBL/VRM menus are rebuilt after the slot is cleared so they reflect the marks just
    // stored.
    T_RADAR_vSetupEblVrmMenus();
    U_MENU_vClearMenus();
    vGood();
  } else {
    log_me("RADAR: key 0x%x refused while an EBL/VRM is edited", (unsigned)k->key);
    vBad();
    vGood();
  }
}

void vHeadingKey(const MSG_KEY_CHANGE* k) {
  if (k->key == KEY_MASK_CURSOR) {
    // Example: adjustment 0 and one west press give 1023.
    s_u32HeadingLineAdjustment = RADAR_VIEW_u32Wrap((S32)s_u32HeadingLineAdjustment + s32Step(k));
  } else if (k->key == KEY_MASK_INFO || k->key == KEY_MASK_EXIT) {
    // Exit restores the value saved when the mode began.
    if (k->key == KEY_MASK_EXIT) s_u32HeadingLineAdjustment = s_u32SavedHeadingLineAdjustment.load();
    s_eMode = MODE_NONE;
    vEndModeLayerAndKeys();
    log_me("RADAR: heading line %s at %u", k->key == KEY_MASK_INFO ? "set" : "restored",
           (unsigned)s_u32HeadingLineAdjustment);
  } else {
    log_me("RADAR: key 0x%x refused while the heading line is adjusted", (unsigned)k->key);
    vBad();
  }
  // SRHA is written after every key, including refused ones, so it always holds the current
  // adjustment.
  vWriteU32("SRHA", s_u32HeadingLineAdjustment);
  vGood();
}

void vFinishSector(void) {
  s_eMode = MODE_NONE;
  vEndModeLayerAndKeys();
  U32 start = s_u32SectorBlankingStart, end = s_u32SectorBlankingEnd;
  // With a fill direction of -1 the ends are swapped, so the stored start runs to the end in the
  // positive direction. Example: start 100 with the end moved west to 97 is stored as 97 to 100.
  if (s_s8SectorFillDirection == -1) std::swap(start, end);
  s_u32SectorBlankingStart = start;
  s_u32SectorBlankingEnd = end;
  s_s8SectorFillDirection = 0;
  vWriteU32("SRSB", start);
  vWriteU32("SRSE", end);
  log_me("RADAR: blanked sector %u to %u", (unsigned)start, (unsigned)end);
}

// Every key ends with a good click, including after a refused key's bad click.
void vSectorKey(const MSG_KEY_CHANGE* k) {
  if (k->key == KEY_MASK_CURSOR) {
    const S32 step = s32Step(k);
    // In BEGIN the cursor moves the start and clears the travel; in END it moves the end and adds
    // the step to the travel.
    if (s_eSectorBlankingState == SECTOR_BLANKING_STATE_BEGIN) {
      s_u32SectorBlankingStart = RADAR_VIEW_u32Wrap((S32)s_u32SectorBlankingStart + step);
      s32Delta = 0;
    } else {
      s_u32SectorBlankingEnd = RADAR_VIEW_u32Wrap((S32)s_u32SectorBlankingEnd + step);
      s32Delta += step;
    }
    // When the two ends meet the fill direction is cleared, so no fill is drawn and nothing is
    // swapped on finishing.
    if (s_u32SectorBlankingEnd == s_u32SectorBlankingStart) {
      s_s8SectorFillDirection = 0;
    } else if (s32Delta > 0) {
      s_s8SectorFillDirection = 1;
      // The travel keeps its sign but stays within plus or minus 1023, so a full turn the other
      // way still flips the direction.
      s32Delta %= 1024;
    } else if (s32Delta < 0) {
      s_s8SectorFillDirection = -1;
      s32Delta = -((-s32Delta) % 1024);
    }
  } else if (k->key == KEY_MASK_INFO) {
    // The first info fixes the start and places the end on it; the second finishes and stores the
    // sector.
    if (s_eSectorBlankingState == SECTOR_BLANKING_STATE_BEGIN) {
      s_eSectorBlankingState = SECTOR_BLANKING_STATE_END;
      s_u32SectorBlankingEnd = s_u32SectorBlankingStart.load();
      s32Delta = 0;
    } else {
      vFinishSector();
    }
  } else if (k->key == KEY_MASK_EXIT) {
    // Exit puts back the values from when the mode began and stores those.
    s_u32SectorBlankingStart = s_u32SavedSectorBlankingStart.load();
    s_u32SectorBlankingEnd = s_u32SavedSectorBlankingEnd.load();
    s_s8SectorFillDirection = 0;
    vFinishSector();
  } else {
    log_me("RADAR: key 0x%x refused while the blanked sector is set", (unsigned)k->key);
    vBad();
  }
  vGood();
}

// The action boxes: frame, then rows of key marks and texts from the bottom.
// A row of an action box: its text, the icon before it and the icon at the
// box's right (or none).
struct ACTION_ROW {
  const char* pcText;
  const ICON* pLeft;
  const ICON* pRight;
};

// The box's rows from the bottom up: the lowest 5 pixels above the lower
// bar, 18 pixels apart; the texts start 10 pixels right of the check's
// column, icons are placed by their centre.
void vActionBox(BITMAP* b, S32 x, S32 y, U32 height, std::initializer_list<ACTION_ROW> rows) {
  // Colours 35 and 32 of the colour table give the box's background and its frame and text.
  const COLOR back = G_COLOR_Load(gCOLOR_pcolColorTable + 35);
  const COLOR frame = G_COLOR_Load(gCOLOR_pcolColorTable + 32);
  // A background 166 pixels wide, with 3-pixel frame bars along the bottom, the top (9 pixels
  // below the box's top edge) and both sides.
  G_BOX_vDrawFilled(b, back, POINT{x, y}, 166, height);
  G_BOX_vDrawFilled(b, frame, POINT{x + 1, y + 1}, 161, 3);
  G_BOX_vDrawFilled(b, frame, POINT{x + 1, y + (S32)height - 9}, 161, 3);
  G_BOX_vDrawFilled(b, frame, POINT{x + 1, y + 1}, 3, height - 7);
  G_BOX_vDrawFilled(b, frame, POINT{x + 161, y + 1}, 3, height - 7);
  const FONT_DEF* font = std_11x14_font_def_ptr.load();
  // Without the font only the frame is drawn.
  if (font == nullptr) return;
  const S32 core = (S32)G_FONTS_u32GetCoreHeight(font);
  // The check icon's width sets the icon column for every row, so the texts line up.
  const S32 column = Radar_Check_icon_B.nWidth;
  S32 rowY = y + 4 + 5;
  auto put = [&](const ICON* icon, S32 centreX) {
    // Icons are centred vertically on the font's core height at the row's baseline.
    if (icon != nullptr) G_ICON_vPut(b, icon, POINT{centreX - icon->nWidth / 2, rowY + core / 2 - icon->nHeight / 2});
  };
  for (const ACTION_ROW& row : rows) {
    put(row.pLeft, x + 7 + column / 2);
    // The lambda subtracts half the width again, so the right icon's right edge sits at x+151.
    if (row.pRight != nullptr) put(row.pRight, x + 151 - row.pRight->nWidth / 2);
    POINT t{x + 7 + column + 10, rowY};
    G_STRING_vPut(b, frame, &t, font, row.pcText);
    rowY += 18;
  }
}

void vDashedEbl(BITMAP* b, POINT c, F32 ebl, U32 slot) {
  const F32 a = ebl * PI / 180.0f;
  const COLOR colour = EBLVRM_COLOUR[slot];
  // Dashes run outward from the centre; slot 0 has 14-pixel dashes every 18 pixels and slot 1 has
  // 5-pixel dashes every 10.
  for (F32 s = 0.0f;; s += DASH_PERIOD[slot]) {
    const POINT from = ptAlong(c, a, s);
    // Stops when a dash would start on or past a clip edge, or beyond 1000 pixels, so the loop
    // always ends.
    if (from.x <= b->s32ClipLeft || from.x >= b->s32ClipRight || from.y <= b->s32ClipBottom ||
        from.y >= b->s32ClipTop || s > 1000.0f)
      break;
    vThickLine(b, colour, from, ptAlong(c, a, s + DASH_LENGTH[slot]));
  }
}

void vDashedVrm(BITMAP* b, POINT c, F32 vrm, F32 range, U32 slot) {
  if (range <= 0.0f) return;
  // Radius 240 * vrm / range; example: vrm half the range gives 120 pixels.
  const U32 r = (U32)(480.0f * vrm / range * 0.5f);
  // A circle with a radius smaller than one dash period is left undrawn.
  if (DASH_PERIOD[slot] > (F32)r) return;
  const F32 circumference = 2.0f * PI * (F32)r;
  // Converts dash and period lengths into degrees of arc. Example: at radius 120 (circumference
  // about 754) slot 0 gets about 6.7-degree dashes every 8.6 degrees.
  const F32 dash = DASH_LENGTH[slot] / circumference * 360.0f;
  const F32 period = DASH_PERIOD[slot] / circumference * 360.0f;
  for (F32 a = 0.0f; a < 360.0f; a += period) {
    G_ARC_vDraw(b, EBLVRM_COLOUR[slot], c, r, a, a + dash);
    G_ARC_vDraw(b, EBLVRM_COLOUR[slot], c, r + 1, a, a + dash);
  }
}

}  // namespace

// ------------------------------------------------------------ picture
BOOLEAN RADAR_VIEW_bCopyImage(void) {
  // The copy is made into a fresh buffer before locking, so the view waits only for the pointer
  // swap. If the copy fails the previous picture stays.
  auto fresh = std::make_unique<RADAR_IMAGE_DATA_STRUCT>();
  if (!T_RADAR_DATA_bCopyRadarData(fresh.get())) return FALSE;
  std::lock_guard<std::mutex> lock(s_imageLock);
  s_pRadarImageData = std::move(fresh);
  return TRUE;
}

void RADAR_VIEW_vSettingsChanged(void) {
  // The next draw rebuilds the pre-drawn rings and scale with the new settings.
  s_bRedraw = true;
  vUpdate();
}

namespace {
// The segment within the first octant (0 <= x <= y, y > 0) of a point: the
// entries of the tangent table it lies within.
U32 u32OctantScan(S32 x, S32 y) {
  // x == 0 lies on the octant's axis and is segment 0.
  if (x == 0) return 0;
  // y/x scaled by 65536, compared with every fourth entry of the tangent table (entries 4 to 508);
  // the count of entries it does not exceed is the segment.
  const F32 r = 65536.0f * (F32)y / (F32)x;
  U32 s = 0;
  for (U32 k = 1; k <= 127; ++k) {
    if (r <= fpTangentTable4096[4 * k]) ++s;
  }
  return s;
}
// The octant's segments of every point within the picture's radius, found
// once: the sector fill asks for one per pixel on every redraw.
constexpr S32 OCTANT_SIDE = RANGE_PIXELS + 1;
const U8* pu8OctantSegments(void) {
  // Built once on first use (241 by 241); row 0 and entries with x > y stay 0 and are never read.
  static const std::vector<U8> s_table = [] {
    std::vector<U8> t((size_t)OCTANT_SIDE * OCTANT_SIDE, 0);
    for (S32 y = 1; y < OCTANT_SIDE; ++y) {
      for (S32 x = 0; x <= y; ++x) t[(size_t)y * OCTANT_SIDE + (size_t)x] = (U8)u32OctantScan(x, y);
    }
    return t;
  }();
  return s_table.data();
}
}  // namespace

// Segments 0..1023 run from +y (0) through +x (256), -y (512) and -x (768). The octant result is
// mirrored into the other seven octants. Example: dx 0 and dy 5 give 0, dx -5 and dy 0 give 768;
// the centre itself gives 0.
U32 RADAR_VIEW_u32Segment(S32 dx, S32 dy) {
  auto first = [](S32 x, S32 y) -> U32 {  // 0 <= x <= y, y > 0
    // Points beyond the table's reach are worked out directly.
    if (y < OCTANT_SIDE) return pu8OctantSegments()[(size_t)y * OCTANT_SIDE + (size_t)x];
    return u32OctantScan(x, y);
  };
  if (dx == 0) return dy > 0 ? 0 : dy < 0 ? 512 : 0;
  if (dy == 0) return dx > 0 ? 256 : 768;
  const S32 ax = abs(dx), ay = abs(dy);
  if (ax <= ay) {
    const U32 s = first(ax, ay);
    if (dy > 0) return dx > 0 ? s : 1023 - s;
    return dx > 0 ? 511 - s : 512 + s;
  }
  const U32 s = first(ay, ax);
  if (dx > 0) return dy > 0 ? 255 - s : 256 + s;
  return dy > 0 ? 768 + s : 767 - s;
}

// With a positive direction the fill runs from start to end, with a negative one from end to
// start, and 0 fills nothing.
void T_RADAR_vFillArc(BITMAP* b, POINT c, U32 start, U32 end, S32 direction, U8 alpha) {
  if (direction == 0) return;
  U32 lo = direction > 0 ? start : end;
  U32 hi = direction > 0 ? end : start;
  // A span across segment 0 is unrolled past 1023, and each segment is tested as s and s + 1024.
  // Example: start 1000 and end 20 with direction 1 give 1000..1044, so segment 10 matches as
  // 1034.
  if (hi < lo) hi += 1024;
  for (S32 dy = -RANGE_PIXELS; dy <= RANGE_PIXELS; ++dy) {
    for (S32 dx = -RANGE_PIXELS; dx <= RANGE_PIXELS; ++dx) {
      const S32 r2 = dx * dx + dy * dy;
      // Only pixels between 2 and 240 pixels from the centre are tinted.
      if (r2 < 4 || r2 > RANGE_PIXELS * RANGE_PIXELS) continue;
      const U32 s = RADAR_VIEW_u32Segment(dx, dy);
      if ((s >= lo && s <= hi) || (s + 1024 >= lo && s + 1024 <= hi)) {
        G_PIXEL_vPutAlpha(b, c.x + dx, c.y + dy, 0xFFFF, alpha);
      }
    }
  }
}

// The heading line from the centre to the top, with the bearing-scale icon centred on the
// picture's centre.
void T_RADAR_vDrawBearingScale(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  if (pBitmap == nullptr || pWindowSpec == nullptr) return;
  const GEOMETRY g = geometry(pWindowSpec->drawWindow);
  vHeadingLine(pBitmap, g.centre, g.top);
  G_ICON_vPut(pBitmap, &Bearing_Scale_NUP,
              POINT{g.centre.x - Bearing_Scale_NUP.nWidth / 2, g.centre.y - Bearing_Scale_NUP.nHeight / 2});
}

// Does nothing until T_RADAR_vDrawView has created the bitmap. It clears the buffer to 0, then
// draws the rings (SRRR) and bearing scale (SRBS) clipped to the saved window; each is drawn
// unless its key is fetched as false.
void T_RADAR_vPreDrawView(void) {
  if (!s_bBitmapInit) return;
  s_bPreDrawViewReady = false;
  std::fill(s_PreDrawnBuffer.begin(), s_PreDrawnBuffer.end(), 0);
  const GEOMETRY g = geometry(s_PreDrawnWindow);
  ClipTo clip(&s_PreDrawnBitmap, g.left, g.bottom, g.right, g.top);
  if (bFetchBool("SRRR", true)) vDrawRings(&s_PreDrawnBitmap, g.centre);
  if (bFetchBool("SRBS", true)) {
    WINDOW_SPECIFICATION spec{};
    spec.drawWindow = s_PreDrawnWindow;
    T_RADAR_vDrawBearingScale(&s_PreDrawnBitmap, &spec);
  }
  s_bPreDrawViewReady = true;
}

void T_RADAR_vDrawView(BITMAP* b, const WINDOW_SPECIFICATION* spec) {
  if (b == nullptr || spec == nullptr) return;
  const WINDOW_LOCATION& w = spec->drawWindow;
  if (w.s32ClipRight < w.s32ClipLeft || w.s32ClipTop < w.s32ClipBottom) return;
  RADAR_CURSOR_vSetWindow(w);
  const GEOMETRY g = geometry(w);
  const bool timed = bFetchBool("CRXT", false);
  S32 lat = 0, lon = 0;
  F32 ihdg = 0.0f, heading = 0.0f;
  BOOLEAN vLat = FALSE, vLon = FALSE, vHdg = FALSE;
  // The position counts as known only when latitude, longitude and heading all fetch and are
  // valid. IHDC is preferred as the heading, with IHDG used when IHDC cannot be fetched.
  const bool known = H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &vLat) && vLat &&
                     H_DATABASE_bFetchS32(FCID("ILON"), &lon, &vLon) && vLon &&
                     H_DATABASE_bFetchFloat(FCID("IHDG"), &ihdg, &vHdg) && vHdg;
  if (known && !H_DATABASE_bFetchFloat(FCID("IHDC"), &heading)) heading = ihdg;
  // The pre-drawn bitmap is full-screen so any window position fits in it.
  if (!s_bBitmapInit) {
    s_PreDrawnBuffer.assign((size_t)G_SCREEN_WIDTH * G_SCREEN_HEIGHT, 0);
    G_BUFFERS_pCreateBitmap(G_SCREEN_WIDTH, G_SCREEN_HEIGHT, &s_PreDrawnBitmap, s_PreDrawnBuffer.data());
    s_bBitmapInit = true;
  }
  const S32 view = (S32)spec->currentLayer;
  // The redraw flag is only consumed when the layer and left edge are unchanged, because of the
  // short-circuit.
  if (view != s_s32LastView || w.s32ClipLeft != s_s32LastLeft || s_bRedraw.exchange(false)) {
    s_s32LastView = view;
    s_s32LastLeft = w.s32ClipLeft;
    s_PreDrawnWindow = w;
    T_RADAR_vPreDrawView();
  }
  ClipTo clip(b, g.left, g.bottom, g.right, g.top);
  if (!s_bPreDrawViewReady) {
    G_BOX_vDrawFilled(b, 0, POINT{g.left, g.bottom}, (U32)g.width, (U32)g.height);
    return;
  }
  // The echoes are shown once the radar state is beyond READY, or while timed transmission (CRXT)
  // is on. The palette is SRRC, 1 by default.
  vComposeFrame(b, g, RADAR_u32State() > RADAR_STATE_READY || timed, u32Fetch("SRRC", 1));
  const U32 start = u32Fetch("SRSB", 0), end = u32Fetch("SRSE", 0);
  // The stored sector's lines are drawn only while transmitting with a non-empty sector; in sector
  // mode the overlay layer draws the lines being edited instead.
  if (start != end && RADAR_u32State() > RADAR_STATE_READY && s_eMode != MODE_SECTOR) {
    const COLOR c = G_COLOR_Load(gCOLOR_pcolColorTable + SECTOR_LINE_ENTRY);
    // Sector values are 1024ths of a turn turned into radians for ptAlong; example: 256 points
    // along +x.
    for (U32 v : {start, end}) G_LINE_vDraw(b, c, g.centre, ptAlong(g.centre, (F32)v * 2.0f * PI / 1024.0f, LINE_LENGTH));
  }
  if (known) vDrawOverlays(b, g, POINT{lon, lat}, heading);
  S32 px = 0, py = 0;
  // A line from the centre to the cursor, drawn only when ICAC is on in this unit's radar view and
  // both cursor coordinates fetch.
  if (bFetchBool("ICAC", false) && RADAR_bIsMyRadarView(UNKNOWN_VIEW, UNKNOWN_SPLIT) &&
      H_DATABASE_bFetchS32(FCID("ICPX"), &px) && H_DATABASE_bFetchS32(FCID("ICPY"), &py)) {
    G_LINE_vDraw(b, gr_PaletteColour(21), g.centre, POINT{px, py});
  }
  const F32 range = fRange();
  for (U32 i = 0; i < 2; ++i) {
    // The slot being edited is left to the overlay, which draws it dashed.
    if (s_eMode == MODE_EBLVRM && s_u8EblVrm == i + 1) continue;
    vDrawEblVrm(b, g.centre, i, range);
  }
  // The readout box is drawn here only when no mode runs; during a mode the overlay layer draws
  // it.
  if (!RADAR_bTakeReadoutBoxDrawn() && s_eMode == MODE_NONE) (void)T_RADAR_vDrawReadoutInfoBox(b, g.left, -1);
}

void T_RADAR_vDrawOverlayCursorActionBox(BITMAP* b, const WINDOW_SPECIFICATION* spec) {
  if (b == nullptr || spec == nullptr) return;
  // Fixed at y 546 and 60 pixels high with two rows, the heading and sector modes' key guide.
  vActionBox(b, b->s32ClipLeft, 546, 60,
             {{"Set Angle", &Radar_Check_icon_B, nullptr},
              {"Adjust Angle", &Radar_hdg_left_icon, &Radar_hdg_right_icon}});
}

void T_RADAR_vDrawRadarOverlayLayer(BITMAP* b, const WINDOW_SPECIFICATION* spec) {
  if (b == nullptr || spec == nullptr) return;
  const GEOMETRY g = geometry(spec->drawWindow);
  // The clip's bottom is raised to the info band's height so the mode's drawings stay above it.
  ClipTo clip(b, g.left, std::max(g.bottom, g.yo), g.right, g.top);
  switch (s_eMode.load()) {
    case MODE_HEADING: {
      T_RADAR_vDrawOverlayCursorActionBox(b, spec);
      vHeadingLine(b, g.centre, g.top);
      // Example: a move of 256 gives -90 degrees, a line along -x; no line is drawn until the
      // adjustment differs from the saved one.
      const S32 moved = (S32)s_u32HeadingLineAdjustment - (S32)s_u32SavedHeadingLineAdjustment;
      if (moved != 0) {
        const F32 a = -(F32)moved * 360.0f / 1024.0f * PI / 180.0f;
        G_LINE_vDraw(b, ADJUSTED_HEADING_COLOUR, g.centre, ptAlong(g.centre, a, LINE_LENGTH));
      }
      break;
    }
    case MODE_EBLVRM: {
      const U32 slot = s_u8EblVrm;
      // Guards the slot - 1 indexing if the mode and slot disagree.
      if (slot < 1 || slot > 2) break;
      vActionBox(b, b->s32ClipLeft, 519, 87,
                 {{"Set Angle", &Radar_Check_icon_B, nullptr},
                  {"Adjust VRM", &Radar_down_icon, &Radar_up_icon},
                  {"Adjust EBL", &Radar_hdg_left_icon, &Radar_hdg_right_icon}});
      vDashedEbl(b, g.centre, RADAR_CURSOR_fEbl(slot - 1), slot - 1);
      vDashedVrm(b, g.centre, RADAR_CURSOR_fVrm(slot - 1), fRange(), slot - 1);
      break;
    }
    case MODE_SECTOR: {
      T_RADAR_vDrawOverlayCursorActionBox(b, spec);
      const U32 start = s_u32SectorBlankingStart, end = s_u32SectorBlankingEnd;
      G_LINE_vDraw(b, 0xFFFF, g.centre, ptAlong(g.centre, (F32)start * 2.0f * PI / 1024.0f, LINE_LENGTH));
      const S32 direction = s_s8SectorFillDirection;
      // The end line and the fill appear only once the start is fixed and the end has moved off
      // it.
      if (s_eSectorBlankingState == SECTOR_BLANKING_STATE_END && direction != 0) {
        G_LINE_vDraw(b, 0xFFFF, g.centre, ptAlong(g.centre, (F32)end * 2.0f * PI / 1024.0f, LINE_LENGTH));
        T_RADAR_vFillArc(b, g.centre, start, end, direction, T_INFO_u8ConvertAlphaVector(SECTOR_ALPHA_VECTOR));
      }
      break;
    }
    default:
      break;
  }
  if (!RADAR_bTakeReadoutBoxDrawn() && s_eMode != MODE_NONE) (void)T_RADAR_vDrawReadoutInfoBox(b, b->s32ClipLeft, -1);
}

// ------------------------------------------------------------ menu actions
void T_RADAR_vHandleEblVrm1(void) { vEditEblVrm(1); }
void T_RADAR_vHandleEblVrm2(void) { vEditEblVrm(2); }
void T_RADAR_vHandleEditEblVrm1(void) { vEditEblVrm(1); }
void T_RADAR_vHandleEditEblVrm2(void) { vEditEblVrm(2); }
// Edits slot 1 if it has an EBL, else slot 2 if it has one, else nothing.
void T_RADAR_vHandleEditEblVrm(void) {
  if (RADAR_CURSOR_fEbl(0) != RADAR_NO_MARK) {
    vEditEblVrm(1);
  } else if (RADAR_CURSOR_fEbl(1) != RADAR_NO_MARK) {
    vEditEblVrm(2);
  }
}

namespace {
// Clears both marks, stores them and ends any EBL/VRM edit, then rebuilds the menus and requests a
// redraw.
void vDelete(U32 i) {
  RADAR_CURSOR_vSetMark(i, RADAR_NO_MARK, RADAR_NO_MARK);
  vWriteMark(i);
  s_u8EblVrm = 0;
  s_eMode = MODE_NONE;
  log_me("RADAR: EBL/VRM %u deleted", (unsigned)i + 1);
  T_RADAR_vSetupEblVrmMenus();
  vGood();
  vUpdate();
}
}  // namespace
void T_RADAR_vHandleDeleteEblVrm1(void) { vDelete(0); }
void T_RADAR_vHandleDeleteEblVrm2(void) { vDelete(1); }
void T_RADAR_vHandleDeleteEblVrm(void) {
  // Unlike the slot-specific handlers, does nothing while an EBL/VRM is being edited; otherwise it
  // deletes the first slot with an EBL.
  if (s_eMode == MODE_EBLVRM) return;
  if (RADAR_CURSOR_fEbl(0) != RADAR_NO_MARK) {
    vDelete(0);
  } else if (RADAR_CURSOR_fEbl(1) != RADAR_NO_MARK) {
    vDelete(1);
  }
}

void T_RADAR_vHandleAdjustHeadingLine(void) {
  if (s_eMode != MODE_NONE) return;
  // SRHA is masked to 31 bits so the cast stays non-negative, then wrapped into 0..1023; the value
  // is saved for the exit key.
  const U32 v = RADAR_VIEW_u32Wrap((S32)(u32Fetch("SRHA", 0) & 0x7FFFFFFF));
  s_u32HeadingLineAdjustment = v;
  s_u32SavedHeadingLineAdjustment = v;
  s_eMode = MODE_HEADING;
  vRegisterModeLayerAndKeys();
  log_me("RADAR: heading line adjusted from %u", (unsigned)v);
  vGood();
}

void T_RADAR_vHandleSectorBlanking(void) {
  if (s_eMode != MODE_NONE) return;
  // The stored ends are masked into 0..1023 and saved for the exit key; editing always starts by
  // moving the start line.
  const U32 start = u32Fetch("SRSB", 0) & 0x3FF, end = u32Fetch("SRSE", 0) & 0x3FF;
  s_u32SectorBlankingStart = start;
  s_u32SectorBlankingEnd = end;
  s_u32SavedSectorBlankingStart = start;
  s_u32SavedSectorBlankingEnd = end;
  s_s8SectorFillDirection = 0;
  s32Delta = 0;
  s_eSectorBlankingState = SECTOR_BLANKING_STATE_BEGIN;
  s_eMode = MODE_SECTOR;
  vRegisterModeLayerAndKeys();
  log_me("RADAR: blanked sector set from %u to %u", (unsigned)start, (unsigned)end);
  vGood();
}

void T_RADAR_vHandleClearSectorBlanking(void) {
  // Works in any mode, writing 0 to both stored ends; only sector mode itself is ended here.
  if (s_eMode == MODE_SECTOR) s_eMode = MODE_NONE;
  s_s8SectorFillDirection = 0;
  s_u32SectorBlankingStart = 0;
  s_u32SectorBlankingEnd = 0;
  vWriteU32("SRSB", 0);
  vWriteU32("SRSE", 0);
  log_me("RADAR: blanked sector cleared");
  vGood();
}

// FALSE when no mode runs, so the caller handles the key; otherwise the mode's handler takes it
// and a view update is requested.
BOOLEAN RADAR_VIEW_bHandleModeKey(const MSG_KEY_CHANGE* k) {
  switch (s_eMode.load()) {
    case MODE_HEADING: vHeadingKey(k); break;
    case MODE_SECTOR: vSectorKey(k); break;
    case MODE_EBLVRM: vEblVrmKey(k); break;
    default: return FALSE;
  }
  vUpdate();
  return TRUE;
}

BOOLEAN RADAR_VIEW_bModeRunning(void) { return s_eMode != MODE_NONE ? TRUE : FALSE; }
U32 RADAR_VIEW_u32EditedSlot(void) { return s_u8EblVrm; }
U32 RADAR_VIEW_u32HeadingLineAdjustment(void) { return s_u32HeadingLineAdjustment; }
void RADAR_VIEW_vSector(U32* start, U32* end, S32* direction) {
  *start = s_u32SectorBlankingStart;
  *end = s_u32SectorBlankingEnd;
  *direction = s_s8SectorFillDirection;
}
