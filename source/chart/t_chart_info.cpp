// The chart-info task.
#include "source/chart/t_chart_info.h"

#include <string.h>

#include "source/base/cmd_id.h"
#include "source/common/menu_types.h"
#include "source/chart/chart_upcalls.h"
#include "source/chart/t_chart_image.h"
#include "source/chartsvc/bp_query.h"
#include "source/chartsvc/bp_site.h"
#include "source/chartcache/u_chart_cache.h"
#include "source/core/h_database.h"
#include "source/history/history_upcalls.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_cursor.h"
#include "source/navcalc/u_datum.h"
#include "source/serial/ais_manager.h"
#include "source/ui/u_menu.h"
#include "source/ui/ui_upcalls.h"

// Builds a per-language text table with the same English text in every slot. The 22 copies must
// not outnumber NUMBER_OF_LANGUAGES, or the initializer will not compile; if there are more
// languages, the slots past 22 are null pointers.
#define CHART_INFO_TEXT(name, text)                                                                \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
// These six tables have external linkage and are declared in the header. The four inside the
// unnamed namespace below are local to this file.
CHART_INFO_TEXT(Chart_Info_Text, "Chart Info");
CHART_INFO_TEXT(No_Ports, "No Port information is available in this chart");
CHART_INFO_TEXT(No_Tide_Stations, "No Tide Station information is available in this chart");
CHART_INFO_TEXT(No_Current_Stations, "No Current Station information is available in this chart");
CHART_INFO_TEXT(No_Target_Vessels, "No target vessel information is available in this chart");
CHART_INFO_TEXT(Chart_Info_Fix_Required, "GPS Fix required for this operation");

namespace {

// The Port Info menu's title and its three entries. vRegisterMenus passes these same arrays as
// parent and entry names, and CHART_INFO_vHandlePortInfoMenu passes them as the items to show.
CHART_INFO_TEXT(Port_Info, "Port Info");
CHART_INFO_TEXT(Port_Information, "Port Information");
CHART_INFO_TEXT(Pilot_Book, "Pilot Book");
CHART_INFO_TEXT(Panoramic_Photo, "Panoramic Photo");

// The one priority used for every message this file posts to the chart-info mailbox.
constexpr PRIORITY MESSAGE_PRIORITY = 3;

// The Chart Info menu and its entries are the navigation's texts: the INFO
// key opens the menu by its title and entries.
DB_TEXT_RECORD pChartInfoTitle(void) { return T_NAV_pInfoMenuTexts()->pChartInfo; }

// Ownership of the message passes to the mailbox only when the send succeeds, and the task frees
// it after handling. When the send fails, the message is freed here so nothing leaks.
void vPost(void* pMessage) {
  if (L_MBOX_Send(M_CHART_INFO, pMessage, MESSAGE_PRIORITY, 0) != lsSUCCESS) {
    log_me("CHART INFO: mailbox full, request dropped");
    H_MEMORY_vFree(pMessage);
  }
}

// Both menu messages are a header followed by one U32 selection, and the static_assert pins their
// sizes equal. That lets one struct fill either command. When allocation fails, the selection is
// silently dropped.
void vPostSelection(CMD_ID eCmd, U32 u32Selection) {
  static_assert(sizeof(MSG_CHART_INFO_MENU) == sizeof(MSG_PORT_INFO_MENU), "both menu messages alike");
  auto* msg = static_cast<MSG_CHART_INFO_MENU*>(H_MEMORY_pvMalloc(sizeof(MSG_CHART_INFO_MENU)));
  if (msg == nullptr) return;
  memset(msg, 0, sizeof *msg);
  msg->Header.Cmd = eCmd;
  msg->selection = u32Selection;
  vPost(msg);
}

// The point and position are copied by value into the message, so the caller's storage need not
// outlive the call. A null argument or a failed allocation posts nothing.
void vPostRequest(const POINT* pPointMM, const POSITION* pPosition, U32 u32Type, BOOLEAN bIsPortPos) {
  if (pPointMM == nullptr || pPosition == nullptr) return;
  auto* msg = static_cast<MSG_CHART_INFO_REQUEST*>(H_MEMORY_pvMalloc(sizeof(MSG_CHART_INFO_REQUEST)));
  if (msg == nullptr) return;
  memset(msg, 0, sizeof *msg);
  msg->Header.Cmd = CMD_ID_CHART_INFO_REQUEST;
  msg->ptMM = *pPointMM;
  msg->pos = *pPosition;
  msg->request_type = u32Type;
  msg->bIsPortPos = bIsPortPos;
  vPost(msg);
}

// Counts a key as readable only when the fetch succeeds and the database also marks the value
// valid. The key must have at least four characters, since exactly four are packed into the id.
bool bValidS32(const char* key, S32* pValue) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), pValue, &bValid) && bValid;
}

// The cursor point in Mercator metres; false without a valid cursor.
bool bCursor(POINT* pCursor) {
  // ICLT holds the cursor's y (latitude) and ICLN its x (longitude), both in Mercator metres. Both
  // must be valid.
  S32 y = 0, x = 0;
  if (!bValidS32("ICLT", &y) || !bValidS32("ICLN", &x)) return false;
  *pCursor = POINT{x, y};
  return true;
}

// Degrees of the display datum (WGS 84 when SDTM is not set).
POSITION posDisplay(const POSITION& wgs) {
  // When SDTM cannot be read or is not below NO_MORE_DATUMS, the WGS 84 degrees come back
  // unchanged.
  POSITION out = wgs;
  U32 datum = 0;
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &datum) && datum < NO_MORE_DATUMS)
    WGS84_2_Datum(wgs.lat, wgs.lon, &out.lat, &out.lon, (DATUM_PLANE)datum);
  return out;
}

// Any selection other than port, tide or current gets the target-vessel note, including selections
// out of range.
DB_TEXT_RECORD pNoteFor(U32 u32Selection) {
  switch (u32Selection) {
    case CHART_INFO_NEAREST_PORT: return No_Ports;
    case CHART_INFO_NEAREST_TIDE: return No_Tide_Stations;
    case CHART_INFO_NEAREST_CURRENT: return No_Current_Stations;
    default: return No_Target_Vessels;
  }
}

// Maps a selection to the site qualifier that bNearestSite passes to bp_SetSiteFilters. The
// default covers the target selection too, but the handler never searches sites for it.
U32 u32Qualifier(U32 u32Selection) {
  switch (u32Selection) {
    case CHART_INFO_NEAREST_PORT: return 1;
    case CHART_INFO_NEAREST_TIDE: return 5;
    case CHART_INFO_NEAREST_CURRENT: return 6;
    default: return 11;
  }
}

// The nearest site of the qualifier over every chart's port-services
// table; the first found stays on equal distance.
bool bNearestSite(const POINT& from, U32 u32Qualifier, POINT* pFound) {
  // The start point is converted to degrees once, because each candidate's distance is measured in
  // degrees. If that conversion fails, nothing is searched.
  POSITION fromDeg{};
  if (!NV_bUsable(nv_MeterToDegr(&from, &fromDeg))) return false;
  bool bFound = false;
  double dBest = 0;
  // Every chart id with a port-services table is tried in turn. A failure at any step only skips
  // that chart.
  for (S32 id = 0; id < CHART_MAX_CHARTS; id++) {
    BPTABLE* table = g_pPortPagesTable[id];
    if (table == nullptr) continue;
    if (!BP_bSucceeded(bp_SetSiteFilters(table, (SITE_QUALIFIER)u32Qualifier, ALL_SITES, nullptr))) continue;
    // One static buffer is reused on every call and every chart. Only its first code is read,
    // because one closest code is requested.
    static BUFFER s_Codes;
    if (!BP_bSucceeded(bp_GetClosestPortCodes(table, from.x, from.y, &s_Codes, 1)) || s_Codes.Count < 1) continue;
    POINT site{0, 0};
    if (!BP_bSucceeded(bp_GetPortCoord(table, s_Codes.Buff[0], &site))) continue;
    POSITION siteDeg{};
    double course = 0, dist = 0;
    // The course is taken from the Mercator points and then fed into the distance calculation on
    // the degree positions.
    if (!NV_bUsable(nv_MeterToDegr(&site, &siteDeg)) || !NV_bUsable(nv_RouteAngle(&from, &site, &course)) ||
        !NV_bUsable(nv_CalcDistance(&fromDeg, &siteDeg, course, &dist)))
      continue;
    // The comparison is strict, so ties keep the earlier chart. For example, distances of 5, 3 and
    // 3 on charts 0, 1 and 2 pick chart 1's site.
    if (!bFound || dist < dBest) {
      bFound = true;
      dBest = dist;
      *pFound = site;
    }
  }
  return bFound;
}

// Puts the cursor on a found site and publishes it; the position it gets
// (display datum) goes to *pPosition.
void vCursorTo(const POINT& site, const POINT& boat, POSITION* pPosition) {
  // The cursor is made active before its keys are written. The boat's heading is copied to ICHD
  // only when IHDG is valid.
  T_NAV_vMakeCursorActive();
  F32 heading = 0;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchFloat(FCID("IHDG"), &heading, &bValid) && bValid)
    (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICHD"), heading, P_NORMAL, D_HEADING, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), site.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), site.x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NO_TIMEOUT);
  POSITION wgs{};
  (void)nv_MeterToDegr(&site, &wgs);
  *pPosition = posDisplay(wgs);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICTD"), (F32)pPosition->lat, P_NORMAL, D_POSITION_LAT, nullptr,
                                          DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICND"), (F32)pPosition->lon, P_NORMAL, D_POSITION_LON, nullptr,
                                          DB_NO_TIMEOUT);
  // Distance and bearing run from the boat to the site, both with the chart offset already
  // removed.
  T_NAV_vUpdateCursorDistAndBearing(&boat, &site);
}

// Runs on CMD_ID_RUN_SYSTEM and registers the first three Chart Info entries plus the whole Port
// Info menu. The fourth Chart Info entry, the target vessel, is added only through
// CHART_INFO_vAddNearestTargetVessel.
void vRegisterMenus(void) {
  const DB_TEXT_RECORD title = pChartInfoTitle();
  (void)U_MENU_bRegisterInfoMenu(title);
  (void)U_MENU_bRegisterInfoActionMenu(T_NAV_pChartInfoEntries()[0], title, MENU_NEAREST_PORT,
                                       &T_CHART_INFO_vChartInfoNearestPort, FALSE, M_BASIC);
  (void)U_MENU_bRegisterInfoActionMenu(T_NAV_pChartInfoEntries()[1], title, MENU_NEAREST_TIDE,
                                       &T_CHART_INFO_vChartInfoNearestTide, FALSE, M_BASIC);
  (void)U_MENU_bRegisterInfoActionMenu(T_NAV_pChartInfoEntries()[2], title, MENU_NEAREST_CURRENT,
                                       &T_CHART_INFO_vChartInfoNearestCurrent, FALSE, M_BASIC);
  (void)U_MENU_bRegisterInfoMenu(Port_Info);
  (void)U_MENU_bRegisterInfoActionMenu(Port_Information, Port_Info, MENU_PORT_INFO_INFO, &T_CHART_INFO_vPortInfoInfo,
                                       FALSE, M_BASIC);
  (void)U_MENU_bRegisterInfoActionMenu(Pilot_Book, Port_Info, MENU_PORT_INFO_PILOT, &T_CHART_INFO_vPortInfoPilotBook,
                                       FALSE, M_BASIC);
  (void)U_MENU_bRegisterInfoActionMenu(Panoramic_Photo, Port_Info, MENU_PORT_INFO_PHOTO,
                                       &T_CHART_INFO_vPortInfoPanoramicPhoto, FALSE, M_BASIC);
}

// A change of SPAL redraws the graph, and the two menu commands go to their handlers. A request
// whose type is neither pilot book nor photo fills the information screen.
void vHandleMessage(void* pMessage) {
  const GENERIC_MESSAGE* h = static_cast<const GENERIC_MESSAGE*>(pMessage);
  switch (h->Cmd) {
    case CMD_ID_NEW_DATA:
      if (static_cast<const MESSAGE_NEW_DATA*>(pMessage)->FourCharId == FCID("SPAL")) T_NAV_INFO_vRedrawGraph();
      break;
    case CMD_ID_RUN_SYSTEM:
      vRegisterMenus();
      break;
    case CMD_ID_CHART_INFO_MENU:
      T_CHART_INFO_vHandleChartInfoMenuSelection(static_cast<const MSG_CHART_INFO_MENU*>(pMessage)->selection);
      break;
    case CMD_ID_PORT_INFO_MENU:
      T_CHART_INFO_vHandlePortInfoMenuSelection(static_cast<const MSG_PORT_INFO_MENU*>(pMessage)->selection);
      break;
    case CMD_ID_CHART_INFO_REQUEST: {
      const auto* r = static_cast<const MSG_CHART_INFO_REQUEST*>(pMessage);
      if (r->request_type == CHART_INFO_REQ_PILOT) T_NAV_INFO_vOpenPilotBook(&r->ptMM);
      else if (r->request_type == CHART_INFO_REQ_PHOTO) T_NAV_INFO_vOpenPanoramicPhoto(&r->ptMM, &r->pos, r->bIsPortPos);
      else T_NAV_INFO_vFill(&r->ptMM, &r->pos);
      break;
    }
    default:
      break;
  }
}

}  // namespace

POINT T_CHART_INFO_ptOffset(POINT pt, BOOLEAN bRemove) {
  S32 scon = 0, scot = 0;
  if (!H_DATABASE_bFetchS32(FCID("SCON"), &scon) || !H_DATABASE_bFetchS32(FCID("SCOT"), &scot)) scon = scot = 0;
  // The arithmetic is done in 64 bits so that adding two S32 values cannot overflow. For example,
  // y 15433000 plus an SCOT of 500 gives 15433500, which the clamp below brings down to
  // CHART_MAX_Y_MM.
  S64 x = (S64)pt.x + (bRemove ? -(S64)scon : (S64)scon);
  S64 y = (S64)pt.y + (bRemove ? -(S64)scot : (S64)scot);
  // x is wrapped by one world width only once. A result still out of the S32 range afterwards
  // becomes 0 below.
  if (x > CHART_HALF_WORLD_MM) x -= CHART_WORLD_WIDTH_MM;
  else if (x < -CHART_HALF_WORLD_MM) x += CHART_WORLD_WIDTH_MM;
  if (!bRemove) {
    if (y > CHART_MAX_Y_MM) y = CHART_MAX_Y_MM;
    if (y < -CHART_MAX_Y_MM) y = -CHART_MAX_Y_MM;
  }
  // Offsets read from keys may be anything: keep the result a position.
  if (x > 0x7FFFFFFF || x < -0x7FFFFFFF) x = 0;
  if (y > 0x7FFFFFFF) y = 0x7FFFFFFF;
  if (y < -0x7FFFFFFF) y = -0x7FFFFFFF;
  return POINT{(S32)x, (S32)y};
}

// ------------------------------------------------------------ menu actions
void T_CHART_INFO_vChartInfoNearestPort(void) { vPostSelection(CMD_ID_CHART_INFO_MENU, CHART_INFO_NEAREST_PORT); }
void T_CHART_INFO_vChartInfoNearestTide(void) { vPostSelection(CMD_ID_CHART_INFO_MENU, CHART_INFO_NEAREST_TIDE); }
void T_CHART_INFO_vChartInfoNearestCurrent(void) {
  vPostSelection(CMD_ID_CHART_INFO_MENU, CHART_INFO_NEAREST_CURRENT);
}
void T_CHART_INFO_vChartInfoNearestTargetVessel(void) {
  vPostSelection(CMD_ID_CHART_INFO_MENU, CHART_INFO_NEAREST_TARGET);
}
// The Port Info actions send a request type as the selection, inside a CMD_ID_PORT_INFO_MENU
// message.
void T_CHART_INFO_vPortInfoInfo(void) { vPostSelection(CMD_ID_PORT_INFO_MENU, CHART_INFO_REQ_INFO); }
void T_CHART_INFO_vPortInfoPilotBook(void) { vPostSelection(CMD_ID_PORT_INFO_MENU, CHART_INFO_REQ_PILOT); }
void T_CHART_INFO_vPortInfoPanoramicPhoto(void) { vPostSelection(CMD_ID_PORT_INFO_MENU, CHART_INFO_REQ_PHOTO); }

// A plain information request, never marked as a port position.
void T_CHART_INFO_vRequest(const POINT* pPointMM, const POSITION* pPosition) {
  vPostRequest(pPointMM, pPosition, CHART_INFO_REQ_INFO, FALSE);
}
void T_CHART_INFO_vRequestPilotBook(const POINT* pPointMM, const POSITION* pPosition) {
  vPostRequest(pPointMM, pPosition, CHART_INFO_REQ_PILOT, FALSE);
}
void T_CHART_INFO_vRequestPanoramicPhoto(const POINT* pPointMM, const POSITION* pPosition, BOOLEAN bIsPortPos) {
  vPostRequest(pPointMM, pPosition, CHART_INFO_REQ_PHOTO, bIsPortPos);
}

// Registers the navigation's fourth Chart Info entry under the same title the other three use.
void CHART_INFO_vAddNearestTargetVessel(void) {
  (void)U_MENU_bRegisterInfoActionMenu(T_NAV_pChartInfoEntries()[3], pChartInfoTitle(), MENU_NEAREST_VESSEL,
                                       &T_CHART_INFO_vChartInfoNearestTargetVessel, FALSE, M_BASIC);
}

// ------------------------------------------------------------ handlers

BOOLEAN T_CHART_INFO_bHandleAisInfoMenu(const POINT* pPointMM) {
  // Returns FALSE when SAIS is off or unreadable, when no target is found, or when the recovery
  // point itself fails. That last case returns FALSE even if the cursor had already moved.
  BOOLEAN bMoved = FALSE;
  if (!U_CHART_CACHE_bRecoveryPoint([&] {
        BOOLEAN bShow = FALSE;
        if (!H_DATABASE_bFetchBoolean(FCID("SAIS"), &bShow) || !bShow) return;
        ais_DeviceInfo* target = nullptr;
        ais_DeviceInfo copy{};
        (void)L_MUTEX_LockWait(RES_AIS_DATA);
        const BOOLEAN bFound = T_NAV_bFindNearbyAisTarget(pPointMM, 0.0, &target) && target != nullptr;
        // The pool may drop or shift its targets as soon as the mutex is
        // given back: the cursor moves to a copy taken under it.
        if (bFound) copy = *target;
        (void)L_MUTEX_Unlock(RES_AIS_DATA);
        if (!bFound) return;
        T_NAV_vCursorToAisPoint(&copy);
        bMoved = TRUE;
      }))
    return FALSE;
  return bMoved;
}

// Needs a valid boat position from ILAT and ILON. Without one, the fix-required error and a bad
// key click end the call.
void T_CHART_INFO_vHandleChartInfoMenuSelection(U32 u32Selection) {
  S32 lat = 0, lon = 0;
  if (!bValidS32("ILAT", &lat) || !bValidS32("ILON", &lon)) {
    T_NAV_vSetNavUIError(Chart_Info_Fix_Required);
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  const POINT boat{lon, lat};
  // Sites are searched from the boat plus the chart offset, so each found site has the offset
  // removed before the cursor goes there.
  const POINT from = T_CHART_INFO_ptOffset(boat, FALSE);
  bool bDone = false;
  const BOOLEAN bRead = U_CHART_CACHE_bRecoveryPoint([&] {
    (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    // Only the tide and current selections set up the information screen here. The port path
    // decides its own screen in CHART_INFO_vHandlePortInfoMenu.
    if (u32Selection != CHART_INFO_NEAREST_PORT && u32Selection != CHART_INFO_NEAREST_TARGET)
      T_NAV_INFO_vSetup(FALSE, TRUE);
    if (u32Selection == CHART_INFO_NEAREST_TARGET) {
      bDone = T_CHART_INFO_bHandleAisInfoMenu(&from) != FALSE;
      return;
    }
    // Selections above 2, other than the target, do nothing and leave bDone false. For example,
    // selection 7 ends with the target-vessel note and a bad click.
    if (u32Selection > CHART_INFO_NEAREST_CURRENT) return;
    POINT site{0, 0};
    if (!bNearestSite(from, u32Qualifier(u32Selection), &site)) {
      // With no site found, bDone stays false, so the "no information" note for this selection
      // follows after the reset.
      T_NAV_INFO_vReset(14);
      return;
    }
    const POINT cursor = T_CHART_INFO_ptOffset(site, TRUE);
    // Removing the offset from the searched point gives back the boat's position, unless the wrap
    // or clamp in T_CHART_INFO_ptOffset had changed it.
    const POINT boatBack = T_CHART_INFO_ptOffset(from, TRUE);
    POSITION pos{};
    vCursorTo(cursor, boatBack, &pos);
    POINT pt = cursor;
    // The nearest port goes through the port-info decision, which may open the Port Info menu.
    // Tide and current post an information request straight away.
    if (u32Selection == CHART_INFO_NEAREST_PORT) CHART_INFO_vHandlePortInfoMenu(&pt, &pos);
    else T_CHART_INFO_vRequest(&pt, &pos);
    bDone = true;
  });
  // Only a successful read that moved the cursor returns quietly. A failed read is logged, and
  // both failure paths then show the note and play the bad click.
  if (bRead && bDone) return;
  if (!bRead) log_me("CHART INFO: chart read failed during the search");
  T_NAV_vSetNavUINote(pNoteFor(u32Selection), nullptr, FALSE);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}

// There are three outcomes. A port at the offset cursor with a pilot book or photo opens Port
// Info, listing Port Information first and then whichever is available. With no port but a photo
// nearby, a photo request is posted that is not marked as a port position. Everything else falls
// through to a plain information request for the unshifted point.
void CHART_INFO_vHandlePortInfoMenu(POINT* pPointMM, POSITION* pPosition) {
  if (pPointMM == nullptr || pPosition == nullptr) return;
  const POINT offset = T_CHART_INFO_ptOffset(*pPointMM, FALSE);
  POSITION offsetPos{};
  (void)nv_MeterToDegr(&offset, &offsetPos);
  (void)U_CHART_CACHE_bRecoveryPoint([&] {
    POINT port{0, 0};
    U32 code = 0;
    if (T_NAV_INFO_bGetPortAtCursor(&offset, &port, &code)) {
      POSITION portPos{};
      (void)nv_MeterToDegr(&port, &portPos);
      const BOOLEAN bPilot = T_NAV_INFO_bPortHasPilotBookEntry(&port, code);
      const BOOLEAN bPhoto = T_NAV_INFO_bSearchForPhoto(&portPos, TRUE);
      if (bPilot || bPhoto) {
        log_me("bPhotoAvailable\n");
        // The item array is static, so it stays valid after this function returns.
        static DB_TEXT_RECORD s_aItems[3];
        U8 n = 0;
        s_aItems[n++] = Port_Information;
        if (bPilot) s_aItems[n++] = Pilot_Book;
        if (bPhoto) s_aItems[n++] = Panoramic_Photo;
        U_MENU_ActivateInfoMenu(Port_Info, s_aItems, n);
        return;
      }
    } else if (T_NAV_INFO_bSearchForPhoto(&offsetPos, FALSE)) {
      T_NAV_INFO_vSetup(TRUE, TRUE);
      T_CHART_INFO_vRequestPanoramicPhoto(&offset, &offsetPos, FALSE);
      return;
    }
    T_NAV_INFO_vSetup(FALSE, TRUE);
    T_CHART_INFO_vRequest(pPointMM, pPosition);
  });
}

// Reads the cursor again from ICLT and ICLN. Without a valid cursor, nothing happens and no click
// is given. Pilot book and photo use the coordinates of the port found at the offset cursor.
void T_CHART_INFO_vHandlePortInfoMenuSelection(U32 u32Selection) {
  (void)U_CHART_CACHE_bRecoveryPoint([&] {
    POINT cursor{0, 0};
    if (!bCursor(&cursor)) return;
    const POINT offset = T_CHART_INFO_ptOffset(cursor, FALSE);
    (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    POINT port{0, 0};
    U32 code = 0;
    POSITION portPos{};
    switch (u32Selection) {
      case CHART_INFO_REQ_PILOT:
        if (T_NAV_INFO_bGetPortAtCursor(&offset, &port, &code)) {
          (void)nv_MeterToDegr(&port, &portPos);
          T_CHART_INFO_vRequestPilotBook(&port, &portPos);
        }
        break;
      case CHART_INFO_REQ_PHOTO:
        if (T_NAV_INFO_bGetPortAtCursor(&offset, &port, &code)) {
          (void)nv_MeterToDegr(&port, &portPos);
          T_NAV_INFO_vSetup(TRUE, TRUE);
          T_CHART_INFO_vRequestPanoramicPhoto(&port, &portPos, TRUE);
        }
        break;
      case CHART_INFO_REQ_INFO: {
        F32 lat = 0, lon = 0;
        BOOLEAN v1 = FALSE, v2 = FALSE;
        // The information request uses the display-datum degrees that vCursorTo stored in ICTD and
        // ICND, and both must be valid.
        if (H_DATABASE_bFetchFloat(FCID("ICTD"), &lat, &v1) && v1 && H_DATABASE_bFetchFloat(FCID("ICND"), &lon, &v2) &&
            v2) {
          T_NAV_INFO_vSetup(FALSE, TRUE);
          const POSITION pos{lat, lon};
          T_CHART_INFO_vRequest(&cursor, &pos);
        }
        break;
      }
      default:
        break;
    }
  });
}

// ------------------------------------------------------------ the task

void T_CHART_INFO_vTask(void) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID("TCIN"), (U32)M_CHART_INFO, P_NORMAL, D_MAILBOX, nullptr,
                                        DB_NO_TIMEOUT);
  // TCIN is written and then read back. Any other value means another task holds the key, which is
  // fatal.
  U32 u32Mailbox = 0;
  if (!H_DATABASE_bFetchU32(FCID("TCIN"), &u32Mailbox) || u32Mailbox != (U32)M_CHART_INFO)
    FATAL_ERROR("Somebody else registered the Chart Info Task Mailbox");
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("SPAL"), M_CHART_INFO, TRUE, FALSE, FALSE);
  // Each semaphore signal drains the whole mailbox, and every message is freed after it has been
  // handled.
  for (;;) {
    (void)L_SEMA_Wait(SEMA_MBOX_CHART_INFO);
    while (void* message = L_MBOX_Receive(M_CHART_INFO)) {
      vHandleMessage(message);
      H_MEMORY_vDumpMail(message);
    }
  }
}
