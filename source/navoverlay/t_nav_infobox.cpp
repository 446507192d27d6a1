// The navigation info boxes of the readout row (see t_nav_infobox.h). Three
// layouts serve the composite boxes: two labelled values, two values without
// labels (only while the unit or the autopilot navigates), and a waypoint
// row over two labelled values; the position and the two time boxes lay out
// their own texts. Drawn by the view task in the readout layer's callback,
// without a lock.
#include "source/navoverlay/t_nav_infobox.h"

#include <cstring>

#include "data/fonts.h"
#include "data/icons.h"
#include "data/nav_icons.h"
#include "source/autopilot/t_keelar_stayvo.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navcalc/u_nav.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/ui/ui_upcalls.h"

namespace {

// Every box covers 158 by 101 pixels from its anchor. BOX_WIDTH is also the step by which the
// waypoint boxes and the time-only box move the anchor under VIBD_RIGHT, and the width within
// which vPutCentred centres a text.
constexpr S32 BOX_WIDTH = 158;
constexpr S32 BOX_HEIGHT = 101;
// Indices into gCOLOR_pcolColorTable: colText picks COLOUR_RADAR_TEXT on the radar info view and
// COLOUR_TEXT elsewhere.
constexpr U32 COLOUR_TEXT = 131;
constexpr U32 COLOUR_RADAR_TEXT = 35;
constexpr U32 COLOUR_SEPARATOR = 129;
// Sentinel meaning no waypoint id. u16FinalWaypoint and u16Destination return it, and every caller
// tests for it before asking for a waypoint's icon or name.
constexpr U16 NO_WAYPOINT = 0xFFFF;

// The autopilot's modes (IPMD) the boxes tell apart.
enum KEELAR_AUTO_MODES : U32 {
  // Only these values are told apart. Any other IPMD value takes the default branches, so the
  // waypoint row keeps its top label and cuts the name to five characters.
  KEELAR_NO_MODE = 0,
  KEELAR_STERNIX_REV_MODE = 1,
  KEELAR_STERNIX_FWD_MODE = 2,
  KEELAR_STAYVO_MODE = 3,
  KEELAR_CONTOUR_MODE = 9,
};

// Label texts passed to the layouts as DB_TEXT_RECORD, each looked up per language through pcText.
NAV_LOCAL_TEXT(txtDist, "DIST");
NAV_LOCAL_TEXT(txtTrk, "TRK");
NAV_LOCAL_TEXT(txtCmg, "CMG");
NAV_LOCAL_TEXT(txtSmg, "SMG");
NAV_LOCAL_TEXT(txtNext, "NEXT");
NAV_LOCAL_TEXT(txtEnd, "END");
NAV_LOCAL_TEXT(txtTtg, "TTG");
NAV_LOCAL_TEXT(txtEta, "ETA");
NAV_LOCAL_TEXT(txtDtg, "DTG");

// Falls back to language 0 when nLang is out of range or that language's entry is null. For
// example, nLang equal to NUMBER_OF_LANGUAGES reads entry 0. A null record gives "", so a caller
// can always measure the result, and vPut then draws nothing.
const char* pcText(DB_TEXT_RECORD pText, U32 nLang) {
  if (pText == nullptr) return "";
  if (nLang >= (U32)NUMBER_OF_LANGUAGES) nLang = 0;
  return pText[nLang] != nullptr ? pText[nLang] : pText[0];
}

// Each call reads the font pointer through load() instead of caching it, so every refresh uses the
// current font.
const FONT_DEF* pFont9x13() { return std_9x13_font_def_ptr.load(); }
const FONT_DEF* pFont11x14() { return std_11x14_font_def_ptr.load(); }
const FONT_DEF* pFont16x17() { return std_16x17_font_def_ptr.load(); }

// Both give 0 for a null font or text. Layout arithmetic then drops that term instead of reading
// through a null pointer.
S32 s32Width(const FONT_DEF* pFont, const char* pcText) {
  return pFont != nullptr && pcText != nullptr ? (S32)G_STRING_u32GetWidth(pFont, pcText) : 0;
}
S32 s32Height(const FONT_DEF* pFont) { return pFont != nullptr ? (S32)pFont->u32Height : 0; }

// This one test switches both the text colour and the background bar, so text and bar always
// follow the same view.
bool bRadarInfoView() { return T_RADAR_bIsMyRadarInfoView() != FALSE; }

COLOR colText() { return G_COLOR_Load(gCOLOR_pcolColorTable + (bRadarInfoView() ? COLOUR_RADAR_TEXT : COLOUR_TEXT)); }

// Null or empty texts are skipped, so a missing label or name just leaves its place empty.
void vPut(BITMAP* pBitmap, S32 x, S32 y, const FONT_DEF* pFont, const char* pcText) {
  if (pFont == nullptr || pcText == nullptr || pcText[0] == '\0') return;
  POINT at{(PIXEL)x, (PIXEL)y};
  G_STRING_vPut(pBitmap, colText(), &at, pFont, pcText);
}
// A text centred in the box at height y.
void vPutCentred(BITMAP* pBitmap, const POINT& ppt, S32 y, const FONT_DEF* pFont, const char* pcText) {
  // Example: a text 60 pixels wide starts at ppt.x + (158 - 60) / 2 = ppt.x + 49. A text wider
  // than the box gets a negative offset and starts left of the box.
  vPut(pBitmap, ppt.x + (BOX_WIDTH - s32Width(pFont, pcText)) / 2, y, pFont, pcText);
}

// On the radar info view the bar is always black, elsewhere it is semitransparent white. colText
// changes with it so the text stays readable.
void vBackground(BITMAP* pBitmap, const POINT& ppt) {
  T_INFO_vDrawInfoBar(pBitmap, BOX_WIDTH, BOX_HEIGHT, ppt.x, ppt.y,
                      bRadarInfoView() ? IBS_ALWAYS_BLACK_BAR : IBS_SEMITRANSPARENT_WHITE_BAR);
}
void vSeparator(BITMAP* pBitmap, S32 x, S32 y, U32 w, U32 h) {
  G_BOX_vDrawFilled(pBitmap, G_COLOR_Load(gCOLOR_pcolColorTable + COLOUR_SEPARATOR), POINT{(PIXEL)x, (PIXEL)y}, w,
                    h);
}

// Navigating means INIP is non-zero. The autopilot counts as navigating only when the IPNO fetch
// succeeds and gives true, so a failed fetch reads as not navigating.
bool bNavigating() { return T_INFO_bFCIDNonZero(FCID("INIP")) != FALSE; }
bool bKeelarNavigating() {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("IPNO"), &b) && b;
}
// A failed IPMD fetch gives KEELAR_NO_MODE, which the callers treat as no autopilot mode.
U32 u32KeelarMode() {
  U32 mode = KEELAR_NO_MODE;
  if (!H_DATABASE_bFetchU32(FCID("IPMD"), &mode)) mode = KEELAR_NO_MODE;
  return mode;
}
bool bPaused() { return T_KEELAR_bIsNavigationPaused() != FALSE; }

// The last waypoint of the current route, NO_WAYPOINT without one. The
// route is read without a lock, as the readout row always has.
U16 u16FinalWaypoint() {
  // No route gives NO_WAYPOINT.
  const ROUTE* pRoute = T_NAV_pGetCurrentRoute();
  if (pRoute == nullptr) return NO_WAYPOINT;
  const U32 n = pRoute->nCount();
  // A count of 0, or one above NAV_ROUTE_POINTS, gives NO_WAYPOINT, so the index n - 1 always
  // stays inside anWaypoint. Example: n = 3 reads anWaypoint[2].
  if (n == 0 || n > NAV_ROUTE_POINTS) return NO_WAYPOINT;
  return pRoute->anWaypoint[n - 1];
}
U16 u16Destination() {
  U32 id = NO_WAYPOINT;
  // A failed IDWP fetch gives NO_WAYPOINT. Otherwise the value is cut to its low 16 bits.
  if (!H_DATABASE_bFetchU32(FCID("IDWP"), &id)) return NO_WAYPOINT;
  return (U16)id;
}

// ------------------------------------------------------------ layout 1
// Two labelled values, top and bottom; a label may be absent.
void IBRF_vRenderDualInfoBox(BITMAP* pBitmap, POINT* ppt, U32 nLang, FOURCHARID fcidTop, DB_TEXT_RECORD labelTop,
                             FOURCHARID fcidBottom, DB_TEXT_RECORD labelBottom) {
  // Without a bitmap or an anchor nothing is drawn, not even the background.
  if (pBitmap == nullptr || ppt == nullptr) return;
  const FONT_DEF* pValue = f15x21_font_def_ptr;
  const S32 h = s32Height(pValue);
  const S32 x = ppt->x, y = ppt->y;
  vBackground(pBitmap, *ppt);
  const struct {
    FOURCHARID key;
    DB_TEXT_RECORD label;
    S32 y;
  } rows[2] = {{fcidTop, labelTop, y + 83 - h / 2}, {fcidBottom, labelBottom, y + 31 - h / 2}};
  // Each row draws its value right-justified in a field 154 pixels wide, and its label, if any, at
  // the left edge on the same baseline.
  for (int i = 0; i < 2; ++i) {
    (void)T_INFO_nDrawInfoBox(pBitmap, 154, h, x, rows[i].y, rows[i].key, pValue, pFont11x14(), IBS_NONE,
                              CHARTPLOTTER_JUSTIFY_RIGHT, nLang);
    // In the box's own text colour: on a radar view's black box the
    // readouts' text colour would be black too.
    if (rows[i].label != nullptr) vPut(pBitmap, x + 6, rows[i].y, pFont9x13(), pcText(rows[i].label, nLang));
    // The light grey divider is drawn once, after the top row, halfway up the box.
    if (i == 0) T_INFO_vDrawInfoBar(pBitmap, 152, 2, x + 3, y + 50, IBS_LT_GRAY_BAR);
  }
}

// ------------------------------------------------------------ layout 2
// Two values without labels, only while the unit or the autopilot navigates.
void vRenderDualInfoBox2(BITMAP* pBitmap, POINT* ppt, U32 nLang, FOURCHARID fcidUpper, FOURCHARID fcidLower) {
  if (pBitmap == nullptr || ppt == nullptr) return;
  // While neither the unit (INIP) nor the autopilot (IPNO) navigates, the box draws nothing at
  // all, and whatever lies below it shows through.
  if (!bNavigating() && !bKeelarNavigating()) return;
  const S32 x = ppt->x, y = ppt->y;
  vBackground(pBitmap, *ppt);
  // The separator splits the box into an upper half from y + 51 and a lower half from y, each 49
  // pixels high and each holding one left-justified value.
  vSeparator(pBitmap, x + 4, y + 50, 150, 2);
  const FONT_DEF* pValue = f15x21_font_def_ptr;
  (void)T_INFO_nDrawInfoBox(pBitmap, BOX_WIDTH, 49, x, y + 51, fcidUpper, pValue, pFont11x14(), IBS_NONE,
                            JUSTIFY_LEFT, nLang);
  (void)T_INFO_nDrawInfoBox(pBitmap, BOX_WIDTH, 49, x, y, fcidLower, pValue, pFont11x14(), IBS_NONE, JUSTIFY_LEFT,
                            nLang);
}

// ------------------------------------------------------------ layout 3
// A waypoint row (label, icon and name) over two labelled values.
void IBRF_vRender3RowWaypointInfoBox955(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang,
                                       DB_TEXT_RECORD topLabel, DB_TEXT_RECORD middleLabel,
                                       DB_TEXT_RECORD bottomLabel, char* pcName, FOURCHARID fcidMiddle,
                                       FOURCHARID fcidBottom, U8 u8Icon) {
  // Without an anchor the box neither draws nor advances. With a null bitmap it skips drawing but
  // still moves the anchor at the end.
  if (ppt == nullptr) return;
  if (pBitmap != nullptr) {
    const bool bKeelar = bKeelarNavigating();
    const U32 mode = u32KeelarMode();
    // An icon number of NAV_ICONS_LARGE or above falls back to icon 0.
    const ICON* pIcon = g_NAV_Icons_Large[u8Icon < NAV_ICONS_LARGE ? u8Icon : 0];
    bool bTopLabel = false;
    // In the sternix modes a start or end icon replaces the waypoint icon, and contour mode draws
    // no icon. Those modes omit the top label and keep the full name.
    switch (mode) {
      case KEELAR_STERNIX_FWD_MODE: pIcon = &sternixEnd_icon; break;
      case KEELAR_STERNIX_REV_MODE: pIcon = &sternixStart_icon; break;
      case KEELAR_CONTOUR_MODE: pIcon = nullptr; break;
      default:
        bTopLabel = true;
        // Writes into the caller's buffer, so pcName must be non-null and writable. A name such as
        // "HARBOUR" becomes "HARBO".
        if (std::strlen(pcName) > 5) pcName[5] = '\0';
        break;
    }
    const FONT_DEF* pLabel = pFont9x13();
    const FONT_DEF* pName = pFont16x17();
    // R is the right edge of the box; the name and the "---" placeholders are right-aligned to it.
    const S32 x = ppt->x, y = ppt->y, R = x + 157;
    const S32 wI = pIcon != nullptr ? pIcon->nWidth : 0;
    const S32 wN = s32Width(pName, pcName);
    vBackground(pBitmap, *ppt);
    // These two separators cut the box into three rows: the waypoint row from y + 69, the middle
    // row, and the bottom row under y + 33.
    vSeparator(pBitmap, x + 3, y + 67, 152, 2);
    vSeparator(pBitmap, x + 3, y + 33, 152, 2);
    // With a label, the name is right-aligned at R and the icon sits 3 pixels to its left.
    // Example: wN = 40 and wI = 20 put the icon at R - 63 and the name at R - 40.
    if (bTopLabel) {
      const char* pcLabel = pcText(topLabel, nLang);
      const S32 wL = s32Width(pLabel, pcLabel);
      vSeparator(pBitmap, x + 6 + wL, y + 72, 2, 30);
      vPut(pBitmap, x + 3, y + 77, pLabel, pcLabel);
      if (pIcon != nullptr) G_ICON_vPut(pBitmap, pIcon, POINT{(PIXEL)(R - wI - wN - 3), (PIXEL)(y + 72)});
      vPut(pBitmap, R - wN, y + 75, pName, pcName);
    } else {
      // Without a label, the icon starts at the left edge and the name follows 3 pixels after it.
      if (pIcon != nullptr) G_ICON_vPut(pBitmap, pIcon, POINT{(PIXEL)(x + 3), (PIXEL)(y + 72)});
      vPut(pBitmap, x + 6 + wI, y + 75, pName, pcName);
    }
    // Values are drawn only while the unit or the autopilot navigates. Otherwise each row shows
    // "---" right-aligned after its label.
    const bool bValues = bNavigating() || bKeelar;
    const struct {
      DB_TEXT_RECORD label;
      FOURCHARID key;
      S32 y;
    } rows[2] = {{middleLabel, fcidMiddle, y + 41}, {bottomLabel, fcidBottom, y + 6}};
    for (const auto& row : rows) {
      const char* pcLabel = pcText(row.label, nLang);
      const S32 wM = s32Width(pLabel, pcLabel);
      vPut(pBitmap, x + 3, row.y, pLabel, pcLabel);
      // The value field starts right after the label, at width wM, and is 154 - wM pixels wide. A
      // wider label therefore leaves less room for the right-justified value.
      if (bValues) {
        (void)T_INFO_nDrawInfoBox(pBitmap, 154 - wM, s32Height(pName), x + 3 + wM, row.y, row.key, pName, pLabel,
                                  IBS_NONE, CHARTPLOTTER_JUSTIFY_RIGHT, nLang);
      } else {
        vPut(pBitmap, R - s32Width(pName, "---"), row.y, pName, "---");
      }
    }
  }
  // The anchor moves even when nothing was drawn, so the next box keeps its place in the row.
  if (eDirection == VIBD_RIGHT) ppt->x += BOX_WIDTH;
}

// The four waypoint boxes: which waypoint, icon and values they show.
void vRenderWaypointBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang, DB_TEXT_RECORD topLabel,
                        BOOLEAN bFinal, DB_TEXT_RECORD middleLabel, FOURCHARID fcidMiddle, FOURCHARID fcidBottom,
                        bool bPauseBlanks) {
  // Room for the autopilot's item name of up to 12 characters unterminated.
  char acName[24] = "";
  // The icon stays 0 whenever no waypoint is found, and layout 3 then draws icon 0 (unless an
  // autopilot mode chooses another icon).
  U8 u8Icon = 0;
  // There are three sources for the name. When the unit navigates without the autopilot, it is the
  // final or the destination waypoint. When neither navigates, it is "---". When the autopilot
  // navigates, it is the autopilot's active text.
  if (!bKeelarNavigating()) {
    if (bNavigating()) {
      const U16 id = bFinal ? u16FinalWaypoint() : u16Destination();
      if (id != NO_WAYPOINT) {
        u8Icon = T_NAV_u8GetWaypointIcon(id);
        // The limit 5 keeps 4 characters.
        T_NAV_vCopyWaypointName(id, acName, 5);
      } else {
        std::strcpy(acName, "---");
      }
    } else {
      std::strcpy(acName, "---");
    }
  } else {
    const U32 mode = u32KeelarMode();
    // In stayvo or contour mode, or when pausing and this box blanks on pause, both value keys
    // become INVL.
    if (mode == KEELAR_STAYVO_MODE || mode == KEELAR_CONTOUR_MODE || (bPauseBlanks && bPaused())) {
      fcidMiddle = FCID("INVL");
      fcidBottom = FCID("INVL");
    }
    // This may leave acName as "" when there is no waypoint. The terminator then cuts the text to
    // 8 characters, and layout 3 cuts it again to 5 in modes that show the top label.
    NAVOVERLAY_INFOBOX_vGetKeelarActiveStr(acName, &u8Icon, bFinal);
    acName[8] = '\0';
  }
  // The bottom row is always labelled DTG, whatever keys the caller chose.
  IBRF_vRender3RowWaypointInfoBox955(pBitmap, ppt, eDirection, nLang, topLabel, middleLabel, txtDtg, acName,
                                     fcidMiddle, fcidBottom, u8Icon);
}

}  // namespace

// ------------------------------------------------------------ the twelve boxes
void NAVOVERLAY_IBRF_vRenderDistanceTraveledOverElapsedTimeInfoBox(BITMAP* pBitmap, POINT* ppt,
                                                                   VIB_DIRECTION eDirection, U32 nLang) {
  (void)eDirection;
  // In stayvo mode or while paused, the distance travelled is swapped for INVL. The elapsed time
  // below it (IETM) is always drawn and has no label.
  const bool bBlank = u32KeelarMode() == KEELAR_STAYVO_MODE || bPaused();
  IBRF_vRenderDualInfoBox(pBitmap, ppt, nLang, bBlank ? FCID("INVL") : FCID("IDST"), txtDist, FCID("IETM"), nullptr);
}

void NAVOVERLAY_IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox(BITMAP* pBitmap, POINT* ppt,
                                                                  VIB_DIRECTION eDirection, U32 nLang) {
  (void)eDirection;
  // Any autopilot mode other than KEELAR_NO_MODE swaps both track and CMG for INVL.
  const bool bBlank = u32KeelarMode() != KEELAR_NO_MODE;
  IBRF_vRenderDualInfoBox(pBitmap, ppt, nLang, bBlank ? FCID("INVL") : FCID("ITRK"), txtTrk,
                          bBlank ? FCID("INVL") : FCID("ICMG"), txtCmg);
}

void NAVOVERLAY_IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox(BITMAP* pBitmap, POINT* ppt,
                                                                   VIB_DIRECTION eDirection, U32 nLang) {
  (void)eDirection;
  const U32 mode = u32KeelarMode();
  const bool bPause = bPaused();
  // In a following mode only CMG is replaced by INVL. In stayvo mode, or when paused without
  // following, both values are. Example: paused in contour mode still shows SMG.
  const bool bFollowing =
      mode == KEELAR_STERNIX_REV_MODE || mode == KEELAR_STERNIX_FWD_MODE || mode == KEELAR_CONTOUR_MODE;
  const bool bBlankTop = bFollowing || mode == KEELAR_STAYVO_MODE || bPause;
  const bool bBlankBottom = !bFollowing && (mode == KEELAR_STAYVO_MODE || bPause);
  IBRF_vRenderDualInfoBox(pBitmap, ppt, nLang, bBlankTop ? FCID("INVL") : FCID("ICMG"), txtCmg,
                          bBlankBottom ? FCID("INVL") : FCID("ISMG"), txtSmg);
}

void NAVOVERLAY_IBRF_vRenderTimeToGoOverSpeedInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection,
                                                     U32 nLang) {
  (void)eDirection;
  // Contour mode shows the elapsed time (IETM) in place of the time to go.
  vRenderDualInfoBox2(pBitmap, ppt, nLang, u32KeelarMode() == KEELAR_CONTOUR_MODE ? FCID("IETM") : FCID("ITTG"),
                      FCID("ISPD"));
}

void NAVOVERLAY_IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox(BITMAP* pBitmap, POINT* ppt,
                                                                   VIB_DIRECTION eDirection, U32 nLang) {
  (void)eDirection;
  // Contour mode shows the distance (IDST) in place of the distance to go.
  vRenderDualInfoBox2(pBitmap, ppt, nLang, FCID("IXTE"),
                      u32KeelarMode() == KEELAR_CONTOUR_MODE ? FCID("IDST") : FCID("IDTG"));
}

void NAVOVERLAY_IBRF_vRenderDistanceToGoOverTimeToGoInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection,
                                                            U32 nLang) {
  // The next-waypoint boxes read IDWP for the name; the final ones read the route's last waypoint.
  vRenderWaypointBox(pBitmap, ppt, eDirection, nLang, txtNext, FALSE, txtTtg, FCID("ITTG"), FCID("IDTG"), true);
}

void NAVOVERLAY_IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox(BITMAP* pBitmap, POINT* ppt,
                                                                        VIB_DIRECTION eDirection, U32 nLang) {
  vRenderWaypointBox(pBitmap, ppt, eDirection, nLang, txtNext, FALSE, txtEta, FCID("IETA"), FCID("IDTG"), true);
}

void NAVOVERLAY_IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox(BITMAP* pBitmap, POINT* ppt,
                                                                 VIB_DIRECTION eDirection, U32 nLang) {
  vRenderWaypointBox(pBitmap, ppt, eDirection, nLang, txtEnd, TRUE, txtTtg, FCID("ITTF"), FCID("IDTF"), true);
}

// The four waypoint boxes differ only in top label, final flag, middle key, distance key and
// whether a pause blanks the values.
void NAVOVERLAY_IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox(BITMAP* pBitmap, POINT* ppt,
                                                                             VIB_DIRECTION eDirection, U32 nLang) {
  // The arrival time at the route's end stays while the autopilot pauses.
  vRenderWaypointBox(pBitmap, ppt, eDirection, nLang, txtEnd, TRUE, txtEta, FCID("IETF"), FCID("IDTF"), false);
}

void NAVOVERLAY_IBRF_vRenderTimeDateInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang) {
  (void)eDirection;
  (void)nLang;
  // A failed or invalid IDTM draws nothing, not even the background.
  if (pBitmap == nullptr || ppt == nullptr) return;
  U32 u32Time = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &u32Time, &bValid) || !bValid) return;
  char acTime[22] = "", acDate[22] = "";
  BOOLEAN bBlink = FALSE;
  // Both the time and the date texts are formatted. The blink flag is not used by this box.
  T_INFO_vFormatTime(u32Time, TRUE, TRUE, acTime, acDate, &bBlink);
  vBackground(pBitmap, *ppt);
  // The time sits above the separator and the date below it, both in the 16x17 font and centred in
  // the box.
  vSeparator(pBitmap, ppt->x + 18, ppt->y + 50, 120, 2);
  vPutCentred(pBitmap, *ppt, ppt->y + 63, pFont16x17(), acTime);
  vPutCentred(pBitmap, *ppt, ppt->y + 15, pFont16x17(), acDate);
}

void NAVOVERLAY_IBRF_vRenderPositionInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang) {
  (void)eDirection;
  if (pBitmap == nullptr || ppt == nullptr) return;
  F32 f = 0.0f;
  // A failed latitude fetch leaves the whole box undrawn.
  if (!H_DATABASE_bFetchFloat(FCID("ILTD"), &f)) return;
  vBackground(pBitmap, *ppt);
  const FONT_DEF* pFont = pFont11x14();
  U32 format = F_DD_MM_MMM;
  (void)H_DATABASE_bFetchU32(FCID("SIPF"), &format);
  const struct {
    FOURCHARID key;
    DATA_TYPE type;
    S32 y;
  } lines[2] = {{FCID("ILTD"), D_POSITION_LAT, ppt->y + 54},
                {FCID("ILND"), D_POSITION_LON, ppt->y + 46 - s32Height(pFont)}};
  for (const auto& line : lines) {
    F32 value = 0.0f;
    BOOLEAN bValid = FALSE;
    // An invalid position blinks: shown in the "on" half of the cycle only.
    if (!H_DATABASE_bFetchFloat(line.key, &value, &bValid)) return;
    // Because this returns, an invalid latitude in the off half of the blink also hides the
    // longitude.
    if (!bValid && !T_INFO_bBlinkState()) return;
    char acText[NAV_POSITION_TEXT_SIZE] = "";
    U_NAV_vFormatPosition(line.type, (double)value, acText, (NAV_FORMAT_ENUM)format, nLang, IPS_SPACE);
    vPutCentred(pBitmap, *ppt, line.y, pFont, acText);
  }
}

void NAVOVERLAY_IBRF_vRenderTimeOnlyInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang) {
  // Without an anchor the box neither draws nor advances.
  if (ppt == nullptr) return;
  U32 u32Time = 0;
  BOOLEAN bValid = FALSE;
  // A null bitmap or an invalid time skips the drawing, but the anchor still moves under
  // VIBD_RIGHT.
  if (pBitmap != nullptr && H_DATABASE_bFetchU32(FCID("IDTM"), &u32Time, &bValid) && bValid) {
    const S32 x = ppt->x, y = ppt->y;
    vBackground(pBitmap, *ppt);
    char acTime[22] = "";
    // This first formatting is used only to find AM or PM in the text. If neither appears, the
    // marker is "--".
    T_INFO_vFormatTime(u32Time, FALSE, TRUE, acTime, nullptr, nullptr);
    const char* pcMarker = std::strstr(acTime, "AM") != nullptr   ? "AM"
                           : std::strstr(acTime, "PM") != nullptr ? "PM"
                                                                  : "--";
    const FONT_DEF* pMarker = pFont16x17();
    const S32 w = s32Width(pMarker, pcMarker), h = s32Height(pMarker);
    // The marker and the title stand in the box's top corners, below its
    // top edge (the row's rule is drawn over the line above the box).
    vSeparator(pBitmap, x + 151 - w, y + BOX_HEIGHT - h - 2, 2, 19);
    // The 2-pixel separator stands 3 pixels left of the marker. Example: with w = 32, the
    // separator is at x + 119 and the marker at x + 124.
    vPut(pBitmap, x + 156 - w, y + BOX_HEIGHT - h - 1, pMarker, pcMarker);
    // The second call overwrites acTime with the text shown in the large font, right-aligned to
    // the box's right edge.
    T_INFO_vFormatTime(u32Time, FALSE, FALSE, acTime, nullptr, nullptr);
    const FONT_DEF* pBig = f31x57_font_def_ptr;
    vPut(pBitmap, x + BOX_WIDTH - s32Width(pBig, acTime), y + 3, pBig, acTime);
    // The title of ITMO sits in the top-left corner, the same distance below the top edge as the
    // marker.
    T_INFO_vDrawInfoBoxTitle(pBitmap, POINT{(PIXEL)(x + 4), (PIXEL)(y + BOX_HEIGHT - 2 - s32Height(pFont9x13()))},
                             FCID("ITMO"),
                             pFont9x13(), nLang);
  }
  if (eDirection == VIBD_RIGHT) ppt->x += BOX_WIDTH;
}

// ------------------------------------------------------------ steered-to name
void NAVOVERLAY_INFOBOX_vGetKeelarActiveStr(char* pacStr, U8* pu8WayPtIcon, BOOLEAN bFinal) {
  // A null buffer leaves both the text and the icon untouched.
  if (pacStr == nullptr) return;
  U16 id = NO_WAYPOINT;
  // While the unit navigates, its waypoint is used whatever the autopilot's mode.
  if (bNavigating()) {
    if (bFinal) {
      id = u16FinalWaypoint();
    } else {
      U32 value = 0;
      // A failed IDWP fetch returns without touching pacStr or the icon.
      if (!H_DATABASE_bFetchU32(FCID("IDWP"), &value)) return;
      id = (U16)value;
    }
  } else {
    switch (u32KeelarMode()) {
      case KEELAR_STERNIX_REV_MODE:
      case KEELAR_STERNIX_FWD_MODE:
      case KEELAR_CONTOUR_MODE:
        // At most 12 characters, not always terminated.
        T_KEELAR_vGetActiveStr(pacStr);
        // The terminator keeps at most 11 characters. The icon is not set in these modes.
        pacStr[11] = '\0';
        return;
      case KEELAR_STAYVO_MODE: id = T_KEELAR_u16GetStayvoIndex(); break;
      // Any other mode gives an empty text and leaves the icon as it was.
      default: pacStr[0] = '\0'; return;
    }
  }
  // With no waypoint, pacStr keeps its previous content, such as the "" that vRenderWaypointBox
  // starts with.
  if (id == NO_WAYPOINT) return;
  // The limit 12 keeps at most 11 characters of the name.
  T_NAV_vCopyWaypointName(id, pacStr, 12);
  if (pu8WayPtIcon != nullptr) *pu8WayPtIcon = T_NAV_u8GetWaypointIcon(id);
}

// There is one install call per box, twelve in all, plus the provider of the steered-to name. Each
// call hands its function to the matching upward call.
void NAVOVERLAY_vInstallInfoBoxes(void) {
  IBRF_vRenderPositionInfoBox_Install(&NAVOVERLAY_IBRF_vRenderPositionInfoBox);
  IBRF_vRenderTimeDateInfoBox_Install(&NAVOVERLAY_IBRF_vRenderTimeDateInfoBox);
  IBRF_vRenderTimeOnlyInfoBox_Install(&NAVOVERLAY_IBRF_vRenderTimeOnlyInfoBox);
  IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox_Install(
      &NAVOVERLAY_IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox);
  IBRF_vRenderTimeToGoOverSpeedInfoBox_Install(&NAVOVERLAY_IBRF_vRenderTimeToGoOverSpeedInfoBox);
  IBRF_vRenderDistanceTraveledOverElapsedTimeInfoBox_Install(
      &NAVOVERLAY_IBRF_vRenderDistanceTraveledOverElapsedTimeInfoBox);
  IBRF_vRenderDistanceToGoOverTimeToGoInfoBox_Install(&NAVOVERLAY_IBRF_vRenderDistanceToGoOverTimeToGoInfoBox);
  IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox_Install(
      &NAVOVERLAY_IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox);
  IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox_Install(
      &NAVOVERLAY_IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox);
  IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox_Install(
      &NAVOVERLAY_IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox);
  IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox_Install(
      &NAVOVERLAY_IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox);
  IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox_Install(
      &NAVOVERLAY_IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox);
  T_NAV_INFOBOX_vGetKeelarActiveStr_Install(&NAVOVERLAY_INFOBOX_vGetKeelarActiveStr);
}
