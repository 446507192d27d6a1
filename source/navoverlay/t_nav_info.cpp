// The cursor info window (see t_nav_info.h).
#include "source/navoverlay/t_nav_info.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/chart_upcalls.h"
#include "source/chart/t_chart_view.h"
#include "source/chart/u_chart_generic.h"
#include "source/chartcache/u_chart_cache.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/nav/t_nav_goto.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navcalc/u_nav.h"
#include "source/navedit/t_nav_edit.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/navoverlay/t_nav_info_chart.h"
#include "source/navoverlay/t_nav_info_priv.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/t_info.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/u_dialog.h"

namespace {

NAV_LOCAL_TEXT(Chart_Info, "Chart Info");
NAV_LOCAL_TEXT(Weather_Info, "Weather Info");
NAV_LOCAL_TEXT(Retrieving_Data, "Retrieving Data");
NAV_LOCAL_TEXT(Latitude, "Latitude");
NAV_LOCAL_TEXT(Longitude, "Longitude");
NAV_LOCAL_TEXT(Waypoint, "Waypoint");
NAV_LOCAL_TEXT(Depth, "Depth");
NAV_LOCAL_TEXT(Created, "Created");
NAV_LOCAL_TEXT(Temporary, "Temporary");

constexpr U32 ALL_BUT_CURSOR = 0xFFEF;
constexpr U32 ALL_BUT_POWER = 0xFFFE;
constexpr U8 WAYPOINT_TEMPORARY = 2;
// The copy of a line that fits whole.
constexpr size_t LINE_COPY_BYTES = 46;
// Indent levels beyond this leave no room for text.
constexpr S32 MAX_INDENT = (S32)(NAV_INFO_TEXT_WIDTH / NAV_INFO_INDENT_PIXELS) - 1;

COLOR colour(U32 entry) { return G_COLOR_Load(gCOLOR_pcolColorTable + entry); }
void vClick(BOOLEAN bGood) { (void)L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

const char* pcText(DB_TEXT_RECORD r, U32 nLang) {
  if (r == nullptr) return "";
  const char* s = r[nLang < NUMBER_OF_LANGUAGES ? nLang : 0];
  return s != nullptr ? s : (r[0] != nullptr ? r[0] : "");
}

const FONT_DEF* pFont(void) { return std_16x17_font_def_ptr.load(); }

U32 u32Width(const char* s, size_t n) {
  const FONT_DEF* f = pFont();
  if (f == nullptr) return 0;
  const std::string piece(s, n);
  return G_STRING_u32GetWidth(f, piece.c_str());
}

// Stores a heap copy of the first n bytes as the next line. With the lock
// held and room for the line.
void vStore(const char* s, size_t n, U32 u32Indent) {
  char* pCopy = static_cast<char*>(H_MEMORY_pvMallocNoWait(n + 1 > LINE_COPY_BYTES ? n + 1 : LINE_COPY_BYTES));
  if (pCopy == nullptr) {
    log_me("NAV INFO: no memory for a line, dropped");
    return;
  }
  memcpy(pCopy, s, n);
  pCopy[n] = '\0';
  const U32 i = navinfo::s_Info.nCount++;
  navinfo::s_Info.sLine[i] = pCopy;
  navinfo::s_Info.bMallocedLine[i] = TRUE;
  navinfo::s_Info.nIndent[i] = u32Indent;
}

// The wrapping of a text too wide for the area: whole words (each with its
// trailing blanks) while the piece stays narrower than the room its indent
// leaves; a word that alone is too wide is broken where it reaches the edge.
void vWrap(const char* s, U32 u32Indent) {
  const size_t len = strlen(s);
  size_t pos = 0;
  U32 level = u32Indent;
  while (pos < len && navinfo::s_Info.nCount < NAV_INFO_MAX_LINES) {
    const U32 used = NAV_INFO_INDENT_PIXELS * level;
    const U32 room = used < NAV_INFO_TEXT_WIDTH ? NAV_INFO_TEXT_WIDTH - used : 0;
    size_t end = pos;
    while (end < len) {
      size_t next = end;
      while (next < len && s[next] != ' ') ++next;
      while (next < len && s[next] == ' ') ++next;
      if (u32Width(s + pos, next - pos) >= room) break;
      end = next;
    }
    if (end == pos) {
      end = pos + 1;
      while (end < len && s[end] != ' ' && u32Width(s + pos, end + 1 - pos) < room) ++end;
      // The blanks after the word stay with it, out of sight at the edge.
      while (end < len && s[end] == ' ') ++end;
    }
    vStore(s + pos, end - pos, level);
    pos = end;
    level = u32Indent + 1 > (U32)MAX_INDENT ? (U32)MAX_INDENT : u32Indent + 1;
  }
}

U32 u32PageLines(void) { return navinfo::s_Info.bGraphPresent ? NAV_INFO_PAGE_LINES_GRAPH : NAV_INFO_PAGE_LINES; }

// "Label: value" as an owned line.
BOOLEAN bAddLabelled(DB_TEXT_RECORD label, U32 nLang, const char* pcValue, S32 s32Indent) {
  std::string line = pcText(label, nLang);
  line += ": ";
  line += pcValue;
  return T_NAV_INFO_bAddLine(const_cast<char*>(line.c_str()), FALSE, s32Indent);
}

// The waypoint under the cursor: name, depth, creation time and the
// temporary mark, each while the previous line was taken. Under
// RES_NAV_DATA, taken before RES_NAV_INFO.
BOOLEAN bAddWaypoint(U16 u16Id, U32 nLang) {
  (void)L_MUTEX_LockWait(RES_NAV_DATA);
  BOOLEAN bGoOn = TRUE;
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16Id);
  if (w != nullptr) {
    char name[sizeof w->sName + 1];
    memcpy(name, w->sName, sizeof w->sName);
    name[sizeof w->sName] = '\0';
    bGoOn = bAddLabelled(Waypoint, nLang, name, 0);
    if (bGoOn && w->u16Depth != 0) {
      char depth[INFO_STRING_SIZE] = "";
      const UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DEPTH);
      T_INFO_vFormatDepth(w->u16Depth / 100.0, unit, depth, FALSE);
      std::string value = depth;
      const char* pcUnit = H_DATABASE_pcUnitsString(unit, nLang);
      if (pcUnit != nullptr) value += pcUnit;
      bGoOn = bAddLabelled(Depth, nLang, value.c_str(), 1);
    }
    if (bGoOn) {
      char time[INFO_STRING_SIZE] = "", date[INFO_STRING_SIZE] = "";
      T_INFO_vFormatTime(w->u32DateTime, FALSE, FALSE, time, date, nullptr);
      bGoOn = bAddLabelled(Created, nLang, (std::string(time) + " " + date).c_str(), 1);
    }
    if (bGoOn && w->u8Status() == WAYPOINT_TEMPORARY)
      bGoOn = T_NAV_INFO_bAddLine(const_cast<char*>(pcText(Temporary, nLang)), FALSE, 1);
  }
  (void)L_MUTEX_Unlock(RES_NAV_DATA);
  return bGoOn;
}

void vDrawFrame(BITMAP* b, S32 y, U32 h) {
  G_BOX_vDrawRounded(b, colour(128), POINT{215, y}, 370, h, 4);
  G_BOX_vDrawRounded(b, colour(131), POINT{216, y + 1}, 368, h - 2, 4);
  G_BOX_vDrawRounded(b, colour(131), POINT{217, y + 2}, 366, h - 4, 2);
  G_BOX_vDrawRoundedFilled(b, colour(129), POINT{218, y + 3}, 364, h - 6, 2);
}

void vDrawRetrieving(BITMAP* b, U32 nLang) {
  const char* s = pcText(Retrieving_Data, nLang);
  U32 w = G_STRING_u32GetWidth(pFont(), s) + 28;
  if (w > 533) w = 533;
  U_DIALOG_vDrawDialog(b, s, pFont(), 2, (U16)w, nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

}  // namespace

namespace navinfo {
NAV_INFO_STATE s_Info;
}  // namespace navinfo

using navinfo::s_Info;

void NAVOVERLAY_INFO_vSetup(BOOLEAN bPhoto, BOOLEAN bChart) {
  navinfo::InfoLockGuard lock;
  // A window still open gives its lines back before it opens again.
  if (s_Info.bActive) T_NAV_INFO_vResetState();
  s_Info.nCount = 0;
  s_Info.bActive = TRUE;
  s_Info.nTop = 0;
  s_Info.nLang = (U32)nCurrentLanguage();
  U32 u32Format = 0;
  s_Info.ePosFormat =
      H_DATABASE_bFetchU32(FCID("SIPF"), &u32Format) ? (NAV_FORMAT_ENUM)u32Format : F_DD_MM_MMM;
  for (U32 i = 0; i < NAV_INFO_MAX_LINES; ++i) {
    s_Info.sLine[i] = nullptr;
    s_Info.bMallocedLine[i] = FALSE;
    s_Info.nIndent[i] = 0;
  }
  s_Info.bWeatherActive = bChart ? FALSE : TRUE;
  s_Info.bGraphPresent = FALSE;
  s_Info.pGraphBitmap = nullptr;
  s_Info.pPhotoBitmap = nullptr;
  s_Info.pPhotoName = nullptr;
  s_Info.bPhotoPresent = FALSE;
  s_Info.bPhotoActive = bPhoto;
  s_Info.psTitle = bChart ? Chart_Info : Weather_Info;
  s_Info.bRetrievingData = TRUE;
  (void)U_KEYBOARD_bRegisterKeys(M_NAV, ALL_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  (void)U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  (void)U_VIEW_bRegisterLayer(&T_NAV_INFO_vRender, NAV_INFO_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                              nullptr);
  log_me("NAV INFO: window open (%s)", bPhoto ? "photo" : (bChart ? "chart" : "weather"));
}

BOOLEAN T_NAV_INFO_bAddLine(char* pcText, BOOLEAN bMalloced, S32 s32Indent) {
  BOOLEAN bTaken = FALSE;
  {
    navinfo::InfoLockGuard lock;
    if (s_Info.bActive && s_Info.nCount < NAV_INFO_MAX_LINES && pcText != nullptr) {
      bTaken = TRUE;
      const U32 indent = (U32)(s32Indent < 0 ? 0 : (s32Indent > MAX_INDENT ? MAX_INDENT : s32Indent));
      const size_t len = strlen(pcText);
      if (u32Width(pcText, len) + NAV_INFO_INDENT_PIXELS * indent < NAV_INFO_TEXT_WIDTH)
        vStore(pcText, len < NAV_INFO_MAX_CHARS ? len : NAV_INFO_MAX_CHARS, indent);
      else
        vWrap(pcText, indent);
    }
  }
  if (bMalloced && pcText != nullptr) H_MEMORY_vFree(pcText);
  return bTaken;
}

void NAVOVERLAY_INFO_vFill(const POINT* pPointMM, const POSITION* pPosition) {
  if (pPointMM == nullptr || pPosition == nullptr) return;
  U32 nLang = 0;
  NAV_FORMAT_ENUM eFormat = F_DD_MM_MMM;
  {
    navinfo::InfoLockGuard lock;
    if (!s_Info.bActive) return;
    nLang = s_Info.nLang;
    eFormat = s_Info.ePosFormat;
  }
  auto bPosition = [&](DB_TEXT_RECORD label, DATA_TYPE eType, double dValue) {
    char text[NAV_POSITION_TEXT_SIZE] = "";
    U_NAV_vFormatPosition(eType, dValue, text, eFormat, nLang, IPS_SPACE);
    return bAddLabelled(label, nLang, text, 0);
  };
  BOOLEAN bGoOn = bPosition(Latitude, D_POSITION_LAT, pPosition->lat) &&
                  bPosition(Longitude, D_POSITION_LON, pPosition->lon);
  // The lake chart's texts at the position moved by the chart offset, one
  // line each; the enumeration reads the card, without the window's lock,
  // and is ended also when a line is refused.
  if (bGoOn && T_CHART_bLakeChartOpen()) {
    S32 scon = 0, scot = 0;
    BOOLEAN bValid = FALSE;
    POINT moved = *pPointMM;
    if (H_DATABASE_bFetchS32(FCID("SCON"), &scon, &bValid) && bValid) {
      BOOLEAN bValidY = FALSE;
      if (!H_DATABASE_bFetchS32(FCID("SCOT"), &scot, &bValidY) || !bValidY) scot = 0;
      moved.x = (S32)((S64)moved.x + scon);
      moved.y = (S32)((S64)moved.y + scot);
    }
    POSITION at{};
    if (NV_bUsable(nv_MeterToDegr(&moved, &at)) && U_CHART_GENERIC_bEnumChartInfoBegin(at.lat, at.lon)) {
      while (bGoOn) {
        const char* pcText = U_CHART_GENERIC_pcEnumChartInfoNext();
        if (pcText == nullptr) break;
        char line[44];
        snprintf(line, sizeof line, "%s", pcText);
        bGoOn = T_NAV_INFO_bAddLine(line, FALSE, 0);
      }
      U_CHART_GENERIC_pcEnumChartInfoEnd();
    }
  }
  BOOLEAN bCursor = FALSE;
  (void)H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor);
  if (bGoOn && bCursor) {
    const U32 u32Waypoint = T_NAV_nCursorWaypoint();
    if (u32Waypoint != 0xFFFF) bGoOn = bAddWaypoint((U16)u32Waypoint, nLang);
  }
  // The AIS vessel nearest to the cursor within 10 nautical miles; the
  // pool's lock before the window's.
  if (bGoOn && bCursor && !T_CHART_bLakeChartOpen()) {
    (void)L_MUTEX_LockWait(RES_AIS_DATA);
    ais_DeviceInfo* pTarget = nullptr;
    if (T_NAV_bFindNearbyAisTarget(pPointMM, 10.0, &pTarget) && pTarget != nullptr)
      bGoOn = navinfo::bFillVessel(pTarget);
    (void)L_MUTEX_Unlock(RES_AIS_DATA);
  }
  // What the vector charts know about the place: objects, ports, stations
  // and guide entries, at the unmoved position.
  // A card taken out during the reads ends them here.
  if (bGoOn && !T_CHART_bLakeChartOpen() &&
      !U_CHART_CACHE_bRecoveryPoint([&] { T_NAV_INFO_vAddChartInfo(pPointMM->x, pPointMM->y); })) {
    log_me("NAV INFO: chart card not present");
    bGoOn = FALSE;
  }
  navinfo::InfoLockGuard lock;
  s_Info.bRetrievingData = FALSE;
  if (bGoOn) log_me("NAV INFO: filled, %u lines", (unsigned)s_Info.nCount);
  else log_me("NAV INFO: fill stopped after %u lines", (unsigned)s_Info.nCount);
}

void T_NAV_INFO_vRender(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  (void)pWindowSpec;
  const FONT_DEF* f = pFont();
  if (pBitmap == nullptr || f == nullptr) return;
  navinfo::InfoLockGuard lock;
  if (!s_Info.bActive) return;
  if (s_Info.bPhotoActive) {
    // The panoramic photo over the whole screen in its frame, once decoded.
    if (s_Info.bPhotoPresent && s_Info.pPhotoBitmap != nullptr) {
      G_BMP_vPlaceLogicalOnLogical(pBitmap, POINT{0, 0}, s_Info.pPhotoBitmap, POINT{0, 0}, 800, 600);
      G_BOX_vDraw(pBitmap, colour(128), POINT{0, 0}, 800, 600);
      G_BOX_vDraw(pBitmap, colour(131), POINT{1, 1}, 798, 598);
      G_BOX_vDraw(pBitmap, colour(131), POINT{2, 2}, 796, 596);
    }
  } else {
    T_NAV_vDrawTitleBox(pBitmap, s_Info.psTitle, s_Info.nLang);
    const bool bGraph = s_Info.bGraphPresent != FALSE;
    const S32 y = bGraph ? 282 : 186;
    const U32 h = bGraph ? 127 : 223;
    vDrawFrame(pBitmap, y, h);
    const U32 page = u32PageLines();
    T_NAV_vDrawScrollTab(pBitmap, POINT{583, y + 1}, s_Info.nTop > 0 ? TRUE : FALSE,
                         s_Info.nTop + page < s_Info.nCount ? TRUE : FALSE);
    for (U32 i = 0; i < page && s_Info.nTop + i < s_Info.nCount; ++i) {
      const U32 n = s_Info.nTop + i;
      if (s_Info.sLine[n] == nullptr) continue;
      POINT at{(S32)(222 + NAV_INFO_INDENT_PIXELS * s_Info.nIndent[n]), (S32)(385 - 24 * i)};
      const S32 x = at.x + (S32)G_STRING_u32GetWidth(f, s_Info.sLine[n]);
      G_STRING_vPut(pBitmap, colour(131), &at, f, s_Info.sLine[n]);
      // The forecast icon of the heading just above, not on the page's top line.
      const ICON* pIcon = nullptr;
      for (U32 d = 0; d < 3 && n != 0; ++d) {
        if (s_Info.u8IconDayLineNumber[d] == n) pIcon = s_Info.pForecastIconDay[d];
        if (s_Info.u8IconNightLineNumber[d] == n) pIcon = s_Info.pForecastIconNight[d];
      }
      if (pIcon != nullptr && i > 0) G_ICON_vPut(pBitmap, pIcon, POINT{x + 40, (S32)(385 - 24 * i)});
    }
  }
  if (!s_Info.bPhotoActive && s_Info.bGraphPresent && s_Info.pGraphBitmap != nullptr) {
    G_BMP_vPlaceLogicalOnLogical(pBitmap, POINT{170, 42}, s_Info.pGraphBitmap, POINT{0, 0}, NAV_INFO_GRAPH_WIDTH,
                                 NAV_INFO_GRAPH_HEIGHT);
    G_BOX_vDrawRounded(pBitmap, colour(128), POINT{167, 39}, 466, 186, 4);
    G_BOX_vDrawRounded(pBitmap, colour(131), POINT{168, 40}, 464, 184, 4);
    G_BOX_vDrawRounded(pBitmap, colour(131), POINT{169, 41}, 462, 182, 2);
  }
  if (s_Info.bRetrievingData) vDrawRetrieving(pBitmap, s_Info.nLang);
}

BOOLEAN NAVOVERLAY_INFO_bHandleKeys(MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr) return FALSE;
  S32 s32Days = 0;
  {
    navinfo::InfoLockGuard lock;
    if (!s_Info.bActive) return FALSE;
    const BOOLEAN bFirst = pMsg->count <= 1 ? TRUE : FALSE;
    switch (pMsg->key) {
      case KEY_MASK_INFO:
      case KEY_MASK_EXIT:
        T_NAV_INFO_vResetState();
        vClick(TRUE);
        break;
      case KEY_MASK_CURSOR:
        if (pMsg->cursor == CURSOR_NORTH) {
          if (s_Info.nTop > 0) {
            --s_Info.nTop;
            if (bFirst) vClick(TRUE);
          } else {
            vClick(FALSE);
          }
        } else if (pMsg->cursor == CURSOR_SOUTH) {
          if (s_Info.nTop + u32PageLines() < s_Info.nCount) {
            ++s_Info.nTop;
            if (bFirst) vClick(TRUE);
          } else {
            vClick(FALSE);
          }
        } else if ((pMsg->cursor == CURSOR_EAST || pMsg->cursor == CURSOR_WEST) && s_Info.bGraphPresent) {
          s32Days = pMsg->cursor == CURSOR_EAST ? 1 : -1;
          vClick(TRUE);
        } else {
          vClick(FALSE);
        }
        break;
      default:
        return FALSE;
    }
  }
  // The next or the previous day, drawn with the window's lock released
  // around the prediction.
  if (s32Days != 0) navinfo::vRedrawGraph(s32Days);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

void NAVOVERLAY_INFO_vReset(U32 u32Priority) {
  (void)u32Priority;
  navinfo::InfoLockGuard lock;
  T_NAV_INFO_vResetState();
}

void T_NAV_INFO_vResetState(void) {
  if (!s_Info.bActive) return;
  s_Info.bActive = FALSE;
  for (U32 i = 0; i < NAV_INFO_MAX_LINES; ++i) {
    if (s_Info.bMallocedLine[i] && s_Info.sLine[i] != nullptr) H_MEMORY_vFree(s_Info.sLine[i]);
    s_Info.sLine[i] = nullptr;
    s_Info.bMallocedLine[i] = FALSE;
    s_Info.nIndent[i] = 0;
  }
  s_Info.nCount = 0;
  s_Info.nTop = 0;
  s_Info.bGraphPresent = FALSE;
  if (s_Info.pGraphBitmap != nullptr) G_BUFFERS_vFreeBitmap(s_Info.pGraphBitmap);
  s_Info.pGraphBitmap = nullptr;
  if (s_Info.pPhotoBitmap != nullptr) G_BUFFERS_vFreeBitmap(s_Info.pPhotoBitmap);
  s_Info.pPhotoBitmap = nullptr;
  if (s_Info.pPhotoName != nullptr) H_MEMORY_vFree(s_Info.pPhotoName);
  s_Info.pPhotoName = nullptr;
  s_Info.bPhotoPresent = FALSE;
  s_Info.bPhotoActive = FALSE;
  s_Info.bWeatherActive = FALSE;
  s_Info.bRetrievingData = FALSE;
  for (U32 d = 0; d < 3; ++d) {
    s_Info.pForecastIconDay[d] = nullptr;
    s_Info.pForecastIconNight[d] = nullptr;
    s_Info.u8IconDayLineNumber[d] = 0;
    s_Info.u8IconNightLineNumber[d] = 0;
  }
  (void)U_KEYBOARD_bUnregisterKeys(M_NAV, ALL_BUT_POWER);
  (void)U_VIEW_bUnRegisterLayer(NAV_INFO_LAYER);
  log_me("NAV INFO: window closed");
}

NAV_INFO_SNAPSHOT T_NAV_INFO_Snapshot(void) {
  NAV_INFO_SNAPSHOT s;
  navinfo::InfoLockGuard lock;
  s.bActive = s_Info.bActive != FALSE;
  s.bRetrievingData = s_Info.bRetrievingData != FALSE;
  s.bWeatherActive = s_Info.bWeatherActive != FALSE;
  s.bPhotoActive = s_Info.bPhotoActive != FALSE;
  s.nTop = s_Info.nTop;
  s.bGraphPresent = s_Info.bGraphPresent != FALSE;
  s.nGraphDate = s_Info.nGraphDate;
  s.pcTitle = s_Info.psTitle != nullptr ? s_Info.psTitle[0] : nullptr;
  for (U32 d = 0; d < 3; ++d) {
    s.u8IconDayLine[d] = s_Info.u8IconDayLineNumber[d];
    s.u8IconNightLine[d] = s_Info.u8IconNightLineNumber[d];
  }
  for (U32 i = 0; i < s_Info.nCount; ++i) {
    s.lines.emplace_back(s_Info.sLine[i] != nullptr ? s_Info.sLine[i] : "");
    s.indents.push_back(s_Info.nIndent[i]);
  }
  return s;
}
