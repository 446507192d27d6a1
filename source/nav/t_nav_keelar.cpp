// Contour following and the navigated recorded track (see t_nav_keelar.h).
#include "source/nav/t_nav_keelar.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_points.h"
#include "source/startup/startup_upcalls.h"
#include "source/navcalc/nv_calc.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"
#include "source/sonar/s_depthalarm.h"
#include "source/startup/t_alarm.h"
#include "source/ui/u_menu.h"

// Builds a per-language array with the same text in each of its 22 slots, so indexing it by
// nCurrentLanguage() shows that text in every language.
#define KEELAR_TEXT(name, text)                                                                         \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}

namespace {

KEELAR_TEXT(Path_Below_Mindepth_Warning, "The selected path is below #. Do you want to continue?");
KEELAR_TEXT(No_, "No");
KEELAR_TEXT(Yes_, "Yes");
KEELAR_TEXT(Follow_the_Contour, "Follow the Contour");
KEELAR_TEXT(Navigate_To_Start, "Navigate to Start");
KEELAR_TEXT(Navigate_To_End, "Navigate to End");
KEELAR_TEXT(FollowContour_Offset, "Contour Offset");
// One row per depth unit, step 1. The feet, metres and fathoms bounds are about the same distance:
// 300 ft is close to 91 m and equal to 50 fathoms.
const MENU_LIMITS ContourOffsetLimits[] = {{U_FEET, -300.0f, 300.0f, 1.0f},
                                           {U_METRES, -91.0f, 91.0f, 1.0f},
                                           {U_FATHOMS, -50.0f, 50.0f, 1.0f},
                                           {U_NONE, -10.0f, 10.0f, 1.0f}};

constexpr U32 CONTOUR_COLOUR = 19;  // KLCOLOR_LIGHT_YELLOW
constexpr FTC_RGBQUAD cFTC_BlackColor{0, 0, 0, 0};
constexpr FTC_RGBQUAD cFTC_Option1Color{0x52, 0x7C, 0xFF, 0};
constexpr FTC_RGBQUAD cFTC_Option2Color{0xFF, 0xFF, 0x00, 0};
// Compared directly with the values GetFTCTrackDepths returns; any depth below it raises the
// question alarm, whose text names 5 ft.
constexpr float MIN_DEPTH_TENTHS_FT = 50.0f;

FTCDATA_STRUCT s_tFTCData;
NAV_CONTOUR_PICK s_tPick;
STERNIX s_tContourSternix;
// Static because the set-alarm message keeps a pointer to this text after it is sent.
char s_achWarnStr[255];
BOOLEAN s_bWarnStrValid = FALSE;

// Unlocks when the scope ends, so early returns also release the mutex; copying is deleted so the
// mutex is never unlocked twice.
struct Lock {
  MUTEX m;
  explicit Lock(MUTEX mutex) : m(mutex) { L_MUTEX_LockWait(m); }
  ~Lock() { L_MUTEX_Unlock(m); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

bool bU32(FOURCHARID k, U32* v) { return H_DATABASE_bFetchU32(k, v) == TRUE; }
// A failed fetch counts as not being in mode 9.
bool bContourMode(void) {
  U32 mode = 0;
  return bU32(FCID("IPMD"), &mode) && mode == 9;
}

// Turned on when a path starts and off when it ends, so IPFO and IPOT changes reach M_NAV only
// while a path is followed; the fourth registration argument is TRUE only for IPOT.
void vRegisterOffsetKeys(BOOLEAN bOn) {
  for (FOURCHARID k : {FCID("IPFO"), FCID("IPOT")}) {
    if (bOn) {
      (void)H_DATABASE_bRegisterForDataWithConditions(k, M_NAV, TRUE, k == FCID("IPOT"), FALSE);
    } else {
      H_DATABASE_vUnregisterMailbox(k, M_NAV);
    }
  }
}

// Hides the track and sets its count to zero; the stored points stay but are no longer used.
void vEmptyContourTrack(void) {
  s_tContourSternix.tHeader.u32Visible = 0;
  s_tContourSternix.tHeader.nCount = 0;
}

// The start in direction 1 or 2.
void vStart(int nKind) {
  // IPFO holds the offset in internal units and is converted to metres here; if the fetch fails,
  // the offset is 0.
  F32 ipfo = 0.0f;
  const double offset = H_DATABASE_bFetchFloat(FCID("IPFO"), &ipfo) ? dConvertFromInternal(ipfo, D_DISTANCE, U_METRES)
                                                                    : 0.0;
  // nKind 1 reads flag 0 and nKind 2 reads flag 1. For example, a flag of -1 with an IPFO of 10 m
  // requests the path at -10 m.
  const int sign = s_tPick.s_anDeeperFlag[nKind - 1];
  // The path that is current at the time of the pick becomes the selected path, which
  // bFollowContour sets before its request.
  memcpy(s_tPick.sDepthoraKeelarPathSelected, s_tPick.sDepthoraKeelarPath, 8);
  // RES_LIMNORA_XJIMAGE is held across the request, and bFollowContour takes RES_NAV_DATA inside
  // it, which keeps the 104-before-9 order.
  Lock l104(RES_LIMNORA_XJIMAGE);
  if (T_NAV_KEELAR_bFollowContour(s_tPick.s_pContourAddr, nKind, (float)(sign * offset))) {
    // The request released the pick: forget it so it is not released again.
    s_tPick.s_pContourAddr = nullptr;
    (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    U_MENU_vClearMenus();
    // The sign and the unsigned offset are stored apart so that extend and reverse can rebuild the
    // signed offset, and reverse can flip only the sign.
    s_tFTCData.nOffsetSign = sign;
    s_tFTCData.fCtrOffsetInMeters = (float)offset;
    T_NAV_KEELAR_vOnFTCStarted();
  } else {
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  }
}

// Takes the contour record sent with a notification and installs it as the navigated track of type
// STERNIX_TYPE_FTC.
void vNotify(NAV_KEELAR_DATA_MSG* pMsg) {
  const int s = pMsg->eKlSubCmd;
  STERNIX* t = (STERNIX*)pMsg->pData;
  // Only an end notice may arrive without a record; from here on every other notice has a non-null
  // t.
  if (t == nullptr && s != NAV_KL_FTC_NOTIFY_END) return;
  if (t != nullptr && t->tHeader.nCount > NAV_STERNIX_POINTS) {
    log_me("NAV: contour track of %u points refused (at most %u)", (unsigned)t->tHeader.nCount,
           (unsigned)NAV_STERNIX_POINTS);
    return;  // pData stays with the message and is freed by its owner
  }
  pMsg->pData = nullptr;  // the task owns the record from here
  if (s == NAV_KL_FTC_NOTIFY_END) T_NAV_KEELAR_vEndFTC();
  if (s == NAV_KL_FTC_NOTIFY_REVERSE) T_NAV_KEELAR_vReverseFTC();
  // A start this unit did not ask for ends the local path; done before
  // RES_NAV_DATA is taken so that 104 is always taken before 9.
  if (s == NAV_KL_FTC_NOTIFY_START && !s_tFTCData.bInitiatedByMe) T_NAV_KEELAR_vEndFTC();
  Lock l9(RES_NAV_DATA);
  // Hides the contour track and frees the previous navigated track before the new record replaces
  // it.
  s_tContourSternix.tHeader.u32Visible = 0;
  T_NAV_KEELAR_vClearNavSternixInfo();
  if (s == NAV_KL_FTC_NOTIFY_END) {
    // On an end notice the record is freed here, because it is not installed.
    if (t != nullptr) H_MEMORY_vFree(t);
    return;
  }
  ST_NAV_STERNIX_DATA* d = T_NAV_pSternixData();
  if (s == NAV_KL_FTC_NOTIFY_START) s_tFTCData.bInitiatedByMe = FALSE;
  if (s == NAV_KL_FTC_NOTIFY_START || s == NAV_KL_FTC_NOTIFY_EXTEND) {
    S32 y = 0, x = 0;
    BOOLEAN vy = FALSE, vx = FALSE;
    // The boat position at the segment start is stored only when both ILAT and ILON fetch and are
    // marked valid; otherwise the earlier position stays.
    if (H_DATABASE_bFetchS32(FCID("ILAT"), &y, &vy) && H_DATABASE_bFetchS32(FCID("ILON"), &x, &vx) && vy && vx) {
      d->ptBoatAtFTCSegStart = POINT{x, y};
      d->bValidBoatPos = TRUE;
    }
    // A new or extended segment starts the search for the closest track point again from index 0.
    t->tHeader.u32ClosestTP = 0;
    d->u32ClosestTP = 0;
  }
  T_NAV_KEELAR_vCalculateLLURPoints(t);
  // A record with no timestamp takes the current IDTM; if that fetch fails, it stays at 0.
  if (t->tHeader.u32DateTime == 0) (void)bU32(FCID("IDTM"), &t->tHeader.u32DateTime);
  d->pSternix = t;
  d->eSternixType = STERNIX_TYPE_FTC;
  t->tHeader.u32Style = 1;
  t->tHeader.u32Color = CONTOUR_COLOUR;
}

void vSplitWarning(void) {
  const char* text = Path_Below_Mindepth_Warning[nCurrentLanguage()];
  const char* hash = strchr(text, '#');
  if (hash != nullptr) {
    // Replaces the '#' with "5ft", so the English text reads "The selected path is below 5ft. Do
    // you want to continue?"; without a '#' the text is copied unchanged.
    snprintf(s_achWarnStr, sizeof s_achWarnStr, "%.*s%d%s%s", (int)(hash - text), text, 5, "ft", hash + 1);
  } else {
    snprintf(s_achWarnStr, sizeof s_achWarnStr, "%s", text);
  }
  // The text is built once; later alarms reuse the same buffer.
  s_bWarnStrValid = TRUE;
}

// Menu actions take no arguments, so each direction gets its own wrapper.
void vFollowStart1(void) { vStart(1); }
void vFollowStart2(void) { vStart(2); }

}  // namespace

BOOLEAN s_bDisplayAPNewHeadingLine = FALSE;

NAV_CONTOUR_PICK* T_NAV_KEELAR_pPick(void) { return &s_tPick; }
FTCDATA_STRUCT* T_NAV_KEELAR_pFTCData(void) { return &s_tFTCData; }
STERNIX* T_NAV_KEELAR_pContourSternix(void) { return &s_tContourSternix; }

// The FTC data and the pick are cleared under 104, then the contour track under 9, in the same
// order used everywhere else.
void T_NAV_KEELAR_vInit(void) {
  Lock l104(RES_LIMNORA_XJIMAGE);
  memset(&s_tFTCData, 0, sizeof s_tFTCData);
  memset(&s_tPick, 0, sizeof s_tPick);
  Lock l9(RES_NAV_DATA);
  memset(&s_tContourSternix, 0, sizeof s_tContourSternix);
}

void T_NAV_KEELAR_vClearOffsetSternixTimer(void) { s_nOffsetSternixTimeout = -1; }

// Only positive values count down, so -1 (cleared) and 0 (already sent) stay idle. For example,
// after it is set to 3, the third call sends the contour, and only if a path is still held.
void T_NAV_KEELAR_vOffsetCountdown(void) {
  if (s_nOffsetSternixTimeout < 1) return;
  --s_nOffsetSternixTimeout;
  if (s_nOffsetSternixTimeout == 0 && T_NAV_KEELAR_bHoldsOffsetContour()) T_NAV_KEELAR_vSendOffsetContour();
}

BOOLEAN T_NAV_KEELAR_bHoldsOffsetContour(void) { return s_tFTCData.pKeelarStructAddr != nullptr ? TRUE : FALSE; }

// The minimum-depth test runs under 104 in its own scope, so that lock is released before 9 is
// taken for the copy.
void T_NAV_KEELAR_vSendOffsetContour(void) {
  {
    Lock l104(RES_LIMNORA_XJIMAGE);
    if (s_tFTCData.pKeelarStructAddr == nullptr) return;
    T_NAV_KEELAR_vCheckForMinDepth(s_tFTCData.pKeelarStructAddr);
  }
  Lock l9(RES_NAV_DATA);
  // The drawn track keeps the library's order; the one sent follows the
  // direction of travel.
  static POINT s_aSend[NAV_STERNIX_POINTS];
  // The count is bounded by the array size. When reversed, for example with n = 3, the points are
  // sent as 2, 1, 0.
  U32 n = s_tContourSternix.tHeader.nCount;
  if (n > NAV_STERNIX_POINTS) n = NAV_STERNIX_POINTS;
  for (U32 i = 0; i < n; ++i) {
    s_aSend[i] = s_tContourSternix.aTrackPoints[s_tFTCData.bReverseFTCData ? n - 1 - i : i];
  }
  U_KEELAR_vOffsetFTContour(s_aSend, n);
}

// Runs a contour command or notification from the autopilot link. Every path ends at the free
// below, so the message never keeps its data.
void T_NAV_KEELAR_vExecuteFTCCmd(NAV_KEELAR_DATA_MSG* pMsg) {
  if (pMsg == nullptr) return;
  switch (pMsg->eKlSubCmd) {
    case NAV_KL_FTC_START_1: vStart(1); break;
    case NAV_KL_FTC_START_2: vStart(2); break;
    case NAV_KL_FTC_EXTEND: {
      BOOLEAN ok = FALSE;
      if (s_tFTCData.pKeelarStructAddr != nullptr) {
        Lock l104(RES_LIMNORA_XJIMAGE);
        // Kind 3 extends the held path at the same signed offset; bFollowContour turns it into a
        // request from the point past the autopilot's target index.
        ok = T_NAV_KEELAR_bFollowContour(s_tFTCData.pKeelarStructAddr, 3,
                                         (float)s_tFTCData.nOffsetSign * s_tFTCData.fCtrOffsetInMeters);
      }
      if (ok) {
        T_CHART_vReRenderAll();
        U_KEELAR_vExtendFTContour(s_tFTCData.astCtrPoints, s_tFTCData.nCtrPoints);
      } else {
        // The link waits for the extension it asked for: an empty one
        // sends nothing and lets it ask again.
        U_KEELAR_vExtendFTContour(nullptr, 0);
      }
      break;
    }
    case NAV_KL_FTC_REVERSE: T_NAV_KEELAR_vReverseFTC(); break;
    case NAV_KL_FTC_END: T_NAV_KEELAR_vEndFTC(); break;
    case NAV_KL_FTC_NOTIFY_START:
    case NAV_KL_FTC_NOTIFY_EXTEND:
    case NAV_KL_FTC_NOTIFY_NEW_OFFSET:
    case NAV_KL_FTC_NOTIFY_REVERSE:
    case NAV_KL_FTC_NOTIFY_END: vNotify(pMsg); break;
    default: break;
  }
  // Anything handed over and not taken is freed here.
  if (pMsg->pData != nullptr) {
    // Data refused by vNotify, or sent with a command that does not use it, is freed here.
    H_MEMORY_vFree(pMsg->pData);
    pMsg->pData = nullptr;
  }
}

// Requests a new path from handle h and, on success, makes the result the held path and releases
// h, so the caller's handle is no longer valid. FALSE leaves the current path unless the library
// returned h itself.
BOOLEAN T_NAV_KEELAR_bFollowContour(void* h, int nKind, float fOffset) {
  s_nOffsetSternixTimeout = -1;
  // The countdown is cleared even when the arguments are refused.
  if (nKind < 1 || nKind > 6 || h == nullptr) return FALSE;
  const BOOLEAN wasReversed = s_tFTCData.bReverseFTCData;
  // Kind 4 flips the direction, kind 5 keeps it, and every other kind resets it to forward.
  if (nKind == 4) {
    s_tFTCData.bReverseFTCData = !s_tFTCData.bReverseFTCData;
  } else if (nKind != 5) {
    s_tFTCData.bReverseFTCData = FALSE;
  }
  double lon = 0.0, lat = 0.0;
  if (nKind == 3) {
    U32 target = 0;
    T_KEELAR_vGetSternixTargetIndex(&target);
    const U32 c = s_tContourSternix.tHeader.nCount;
    if (c == 0) {
      log_me("NAV: contour extend without a contour track");
      return FALSE;
    }
    // The target index counts in the sent order, and the drawn track keeps the library's order.
    // For example, with c = 100 and a reversed path, target 10 maps to 89 and then steps to 90.
    if (wasReversed && target < c) target = c - 1 - target;
    if (target >= c) target = c - 1;  // an index beyond the track is bounded
    if (target < c - 1) ++target;
    POSITION p{0, 0};
    (void)nv_MeterToDegr(&s_tContourSternix.aTrackPoints[target], &p);
    lat = p.lat;
    lon = p.lon;
    // The extension is requested as kind 6 from the point found above, so the later tests treat it
    // as kind 6.
    nKind = 6;
  }
  T_CHART_vSetKeelarPath(s_tPick.sDepthoraKeelarPathSelected);
  // The last integer argument is the absolute offset truncated plus one; for example, an offset of
  // -10.4 gives 11.
  void* result = LIMNORAKeelarRequestTrack(h, nKind, lon, lat, 0.0, 0.0, fOffset, (int)fabsf(fOffset) + 1, 0, 1);
  if (result == nullptr) return FALSE;
  // When the library returns h itself, it is cleared and forgotten in both the pick and the FTC
  // data, so no later call uses it.
  if (result == h) {
    LIMNORAKeelarClear(h);
    if (h == s_tPick.s_pContourAddr) s_tPick.s_pContourAddr = nullptr;
    if (h == s_tFTCData.pKeelarStructAddr) s_tFTCData.pKeelarStructAddr = nullptr;
    return FALSE;
  }
  int n = 0;
  const FTC_POINT* pts = GetFTCTrack(result, &n);
  if (pts == nullptr || n <= 0) {
    LIMNORAKeelarClear(result);
    return FALSE;
  }
  // Longer paths are cut to the array size, so both the drawn track and the autopilot copy keep at
  // most NAV_STERNIX_POINTS points.
  if (n > (int)NAV_STERNIX_POINTS) {
    log_me("NAV: contour path of %d points cut at %u", n, (unsigned)NAV_STERNIX_POINTS);
    n = (int)NAV_STERNIX_POINTS;
  }
  {
    Lock l9(RES_NAV_DATA);
    if (nKind != 5) T_NAV_KEELAR_vCheckForMinDepth(result);
    STERNIX_HEADER& hd = s_tContourSternix.tHeader;
    hd.u32Visible = 0;
    hd.nCount = (U32)n;
    memcpy(hd.sName, "CONTOUR STNX", 12);
    hd.pad1 = 0;
    U32 now = 0;
    BOOLEAN valid = FALSE;
    // The timestamp is used only when IDTM fetches and is marked valid; otherwise it is 0.
    hd.u32DateTime = H_DATABASE_bFetchU32(FCID("IDTM"), &now, &valid) && valid ? now : 0;
    hd.u32Visible = 1;
    for (int i = 0; i < n; ++i) {
      // The autopilot copy is stored reversed when bReverseFTCData is set, while the drawn track
      // below keeps the library's order.
      s_tFTCData.astCtrPoints[s_tFTCData.bReverseFTCData ? n - 1 - i : i] = pts[i];
      // FTC coordinates are millionths of a degree; for example, 45123456 becomes 45.123456 before
      // conversion to metres.
      const POSITION p{pts[i].y * 0.000001, pts[i].x * 0.000001};
      (void)nv_DegrToMeter(&p, &s_tContourSternix.aTrackPoints[i]);
    }
    T_NAV_KEELAR_vCalculateLLURPoints(&s_tContourSternix);
    hd.u32Color = CONTOUR_COLOUR;
    hd.u32Style = 1;
    T_NAV_KEELAR_vClearNavSternixInfo();
    s_tFTCData.nCtrPoints = n;
    // The old path is released here unless it is h, because h is released at the end in every
    // successful case, so no handle is cleared twice.
    if (s_tFTCData.pKeelarStructAddr != nullptr && s_tFTCData.pKeelarStructAddr != h) {
      LIMNORAKeelarClear(s_tFTCData.pKeelarStructAddr);
    }
    s_tFTCData.pKeelarStructAddr = result;
    LIMNORAKeelarEnableSelectedContourHighlight(result, cFTC_BlackColor, 1);
    if (nKind != 4 && nKind != 5) T_CHART_vReRenderAll();
  }
  LIMNORAKeelarClear(h);
  return TRUE;
}

// Flips the offset sign and asks for a kind 4 path, which also flips the direction. For example, a
// sign of 1 with 10 m becomes a request at -10 m.
void T_NAV_KEELAR_vReverseFTC(void) {
  if (s_tFTCData.pKeelarStructAddr == nullptr) return;
  s_tFTCData.nOffsetSign = -s_tFTCData.nOffsetSign;
  Lock l104(RES_LIMNORA_XJIMAGE);
  (void)T_NAV_KEELAR_bFollowContour(s_tFTCData.pKeelarStructAddr, 4,
                                    (float)s_tFTCData.nOffsetSign * s_tFTCData.fCtrOffsetInMeters);
}

// The pick is dropped because bFollowContour has already released it. bInitiatedByMe lets vNotify
// keep this path when the start notice comes back.
void T_NAV_KEELAR_vOnFTCStarted(void) {
  s_tPick.s_pContourAddr = nullptr;
  s_tPick.s_bChartRefreshReqd = FALSE;
  (void)H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, P_NORMAL);
  (void)H_DATABASE_bUpdateValueU32(FCID("ICWP"), NAV_NONE_ID, P_NORMAL);
  (void)H_DATABASE_bUpdateValueU32(FCID("ICIT"), NAV_NONE_ID, P_NORMAL);
  memcpy(s_tFTCData.achPickText, s_tPick.s_achPickText, sizeof s_tFTCData.achPickText);
  s_tFTCData.nPickDepthActual = s_tPick.s_nPickDepthActual;
  s_tFTCData.bInitiatedByMe = TRUE;
  U_KEELAR_vFollowContour(s_tFTCData.astCtrPoints, s_tFTCData.nCtrPoints, s_tFTCData.achPickText);
  vRegisterOffsetKeys(TRUE);
}

// The countdown is cleared even when no path is held; otherwise the alarm is cleared, the handle
// is released under 104, and the track is emptied under 9, in that order.
void T_NAV_KEELAR_vEndFTC(void) {
  s_nOffsetSternixTimeout = -1;
  if (s_tFTCData.pKeelarStructAddr == nullptr) return;
  T_NAV_KEELAR_vPlayWaterDepthAlarmSound(FALSE);
  {
    Lock l104(RES_LIMNORA_XJIMAGE);
    T_CHART_vSetKeelarPath(s_tPick.sDepthoraKeelarPathSelected);
    LIMNORAKeelarClear(s_tFTCData.pKeelarStructAddr);
    s_tFTCData.pKeelarStructAddr = nullptr;
  }
  {
    Lock l9(RES_NAV_DATA);
    vEmptyContourTrack();
    T_CHART_vReRenderAll();
  }
  vRegisterOffsetKeys(FALSE);
}

// Without a pick, the key is refused with the bad click; otherwise the two start options are
// highlighted and the Follow the Contour menu opens.
void T_NAV_vHandleGoTo_ShowFollowContour(void) {
  if (s_tPick.s_pContourAddr == nullptr) {
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  s_tPick.s_bInGoToContourMenu = FALSE;
  {
    Lock l104(RES_LIMNORA_XJIMAGE);
    T_CHART_vSetKeelarPath(s_tPick.sDepthoraKeelarPath);
    const FTC_RGBQUAD colours[2] = {cFTC_Option1Color, cFTC_Option2Color};
    LIMNORAKeelarEnableSelectionImage(s_tPick.s_pContourAddr, colours, 1, 0);
  }
  T_CHART_vReRenderAll();
  s_tPick.s_bChartRefreshReqd = TRUE;
  U_MENU_vClearMenus();
  // While the menu is open, IPFO is not mailed to the task, and it restarts at 0 so the slider
  // starts there.
  H_DATABASE_vUnregisterMailbox(FCID("IPFO"), M_NAV);
  (void)H_DATABASE_bUpdateValueFloat(FCID("IPFO"), 0.0f, P_NORMAL);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  (void)U_MENU_bRegisterFloatingMenu(Follow_the_Contour, nullptr,
                                     [](S32*, FLOATING_MENU_TYPE*) { T_NAV_vClearContour(); }, FALSE, "");
  (void)U_MENU_bRegisterFloatingMenuActionExtItem(Follow_the_Contour, Navigate_To_Start, nullptr, TRUE, TRUE,
                                                  MENU_FOLLOW_CONTOUR, &vFollowStart1, FALSE, M_BASIC);
  (void)U_MENU_bRegisterFloatingMenuActionExtItem(Follow_the_Contour, Navigate_To_End, nullptr, TRUE, TRUE,
                                                  MENU_FOLLOW_CONTOUR, &vFollowStart2, FALSE, M_BASIC);
  (void)U_MENU_bRegisterFloatingMenuSliderItem(Follow_the_Contour, FollowContour_Offset, nullptr, MENU_CONTOUR_OFFSET,
                                               FCID("IPFO"), ContourOffsetLimits, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_ActivateFloatingMenu(Follow_the_Contour);
}

// Releases the pick, highlights the followed path again and redraws if a redraw was requested; the
// two flags are reset even when there is no pick.
void T_NAV_vClearContour(void) {
  Lock l104(RES_LIMNORA_XJIMAGE);
  if (s_tPick.s_pContourAddr != nullptr) {
    T_CHART_vSetKeelarPath(s_tPick.sDepthoraKeelarPath);
    LIMNORAKeelarClear(s_tPick.s_pContourAddr);
    s_tPick.s_pContourAddr = nullptr;
    if (s_tPick.s_bChartRefreshReqd) {
      if (!s_tPick.s_bInGoToContourMenu && s_tFTCData.pKeelarStructAddr != nullptr) {
        T_CHART_vSetKeelarPath(s_tPick.sDepthoraKeelarPath);
        LIMNORAKeelarEnableSelectedContourHighlight(s_tFTCData.pKeelarStructAddr, cFTC_BlackColor, 1);
      }
      T_CHART_vReRenderAll();
    }
    BOOLEAN ipno = FALSE;
    // When IPNO is set and a path is followed, the path's offset is written back to IPFO in
    // internal units and IPFO is mailed to the task again.
    if (H_DATABASE_bFetchBoolean(FCID("IPNO"), &ipno) && ipno && s_tFTCData.pKeelarStructAddr != nullptr) {
      (void)H_DATABASE_bUpdateValueFloat(
          FCID("IPFO"), (F32)dConvertToInternal(s_tFTCData.fCtrOffsetInMeters, D_DISTANCE, U_METRES), P_NORMAL);
      (void)H_DATABASE_bRegisterForDataWithConditions(FCID("IPFO"), M_NAV, TRUE, FALSE, FALSE);
    }
  }
  s_tPick.s_bChartRefreshReqd = FALSE;
  s_tPick.s_bInGoToContourMenu = FALSE;
}

// A null depth list, or one with no depth below the limit, clears the alarm; any single shallow
// point raises it.
void T_NAV_KEELAR_vCheckForMinDepth(void* h) {
  int n = 0;
  const int* depths = GetFTCTrackDepths(h, &n);
  bool shallow = false;
  for (int i = 0; depths != nullptr && i < n; ++i) shallow |= (float)depths[i] < MIN_DEPTH_TENTHS_FT;
  T_NAV_KEELAR_vPlayWaterDepthAlarmSound(shallow ? TRUE : FALSE);
}

// The alarm task's mailbox comes from TALR; if it is missing, nothing is sent. A message that
// fails to send is freed here; once sent, the receiver owns it.
void T_NAV_KEELAR_vPlayWaterDepthAlarmSound(BOOLEAN bOn) {
  U32 mbox = 0;
  if (!H_DATABASE_bFetchU32(FCID("TALR"), &mbox)) return;
  if (!bOn) {
    auto* m = (ALARM_CLEAR_MESSAGE*)H_MEMORY_pvMalloc(sizeof(ALARM_CLEAR_MESSAGE));
    if (m == nullptr) return;
    memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_CLEAR_ALARM;
    m->Priority = FTC_MINDEPTH_ALARM;
    if (L_MBOX_Send((MBOX)mbox, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
    return;
  }
  if (!s_bWarnStrValid) vSplitWarning();
  auto* m = (ALARM_SET_MESSAGE*)H_MEMORY_pvMalloc(sizeof(ALARM_SET_MESSAGE));
  if (m == nullptr) return;
  memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_SET_EXT_ALARM;
  m->Priority = FTC_MINDEPTH_ALARM;
  m->pMessageString = s_achWarnStr;
  m->pLeftChoice = No_[nCurrentLanguage()];
  m->pRightChoice = Yes_[nCurrentLanguage()];
  // No cancels the request, and Yes keeps the path as it is.
  m->pFunctionCbLeftKeyAction = [](void) { T_NAV_KEELAR_vCancelFTCNavReqFromUser(); };
  m->pFunctionCbRightKeyAction = [](void) { T_NAV_KEELAR_vContinueFTCNavReqFromUser(); };
  m->InitialToneID = TONE_USE_CUSTOM;
  m->ReminderToneID = TONE_USE_CUSTOM;
  m->pInitialCustomTone = &depth_alarm_sound;
  m->pReminderCustomTone = &depth_reminder_sound;
  if (L_MBOX_Send((MBOX)mbox, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

void T_NAV_KEELAR_vCancelFTCNavReqFromUser(void) {
  T_NAV_KEELAR_vPlayWaterDepthAlarmSound(FALSE);
  // Only in IPMD mode 9 is the autopilot go-to stopped and IPRP cleared; otherwise only the alarm
  // is cleared.
  if (bContourMode()) {
    U_KEELAR_vStopGoto();
    (void)H_DATABASE_bUpdateValueBoolean(FCID("IPRP"), FALSE, P_NORMAL);
  }
}
void T_NAV_KEELAR_vContinueFTCNavReqFromUser(void) {}

BOOLEAN T_NAV_KEELAR_bIsLimnoraFTCActive(void) {
  // Also TRUE while a pick is held, even when mode 9 is not set.
  return bContourMode() || s_tPick.s_pContourAddr != nullptr ? TRUE : FALSE;
}

// Called from the chart task: it drops the pick and, only in mode 9, releases the held path, stops
// the go-to and empties the track.
void T_NAV_KEELAR_vOnLimnoraCardOpen(void) {
  // 104 before 9, as everywhere else.
  Lock l104(RES_LIMNORA_XJIMAGE);
  Lock l9(RES_NAV_DATA);
  if (s_tPick.s_pContourAddr != nullptr && !s_tPick.s_bInGoToContourMenu) U_MENU_vClearMenus();
  s_tPick.s_pContourAddr = nullptr;
  if (s_tFTCData.pKeelarStructAddr != nullptr && bContourMode()) {
    T_CHART_vSetKeelarPath(s_tPick.sDepthoraKeelarPath);
    LIMNORAKeelarClear(s_tFTCData.pKeelarStructAddr);
    U_KEELAR_vStopGoto();
    s_tFTCData.pKeelarStructAddr = nullptr;
    vEmptyContourTrack();
  }
}

// If the IPAO fetch fails, 0 is sent to the autopilot.
void T_NAV_KEELAR_vOnSetNewAPHeading(void) {
  U32 ipao = 0;
  (void)bU32(FCID("IPAO"), &ipao);
  U_KEELAR_vAdjustAutoPilot(ipao);
  s_bDisplayAPNewHeadingLine = FALSE;
}
void T_NAV_KEELAR_vOnNewAPHeadingMenuExit(S32*, FLOATING_MENU_TYPE*) { s_bDisplayAPNewHeadingLine = FALSE; }

// Only a regular navigated track can match: it must have the same count, the same 12 name bytes
// and the same points, byte for byte.
BOOLEAN T_NAV_KEELAR_bIsSternixUnderNavigation(U32 u32Slot) {
  const ST_NAV_STERNIX_DATA* d = T_NAV_pSternixData();
  const STERNIX* s = T_NAV_pGetSternix(u32Slot);
  if (d->pSternix == nullptr || d->eSternixType != STERNIX_TYPE_REGULAR || s == nullptr) return FALSE;
  const STERNIX_HEADER &a = d->pSternix->tHeader, &b = s->tHeader;
  // The count is checked against the array size before the memcmp uses it.
  if (a.nCount != b.nCount || a.nCount > NAV_STERNIX_POINTS || strncmp(a.sName, b.sName, 12) != 0) return FALSE;
  return memcmp(d->pSternix->aTrackPoints, s->aTrackPoints, a.nCount * sizeof(POINT)) == 0 ? TRUE : FALSE;
}

// Frees the navigated track and deletes its waypoint only if that waypoint is still temporary, so
// stored waypoints survive.
void T_NAV_KEELAR_vClearNavSternixInfo(void) {
  ST_NAV_STERNIX_DATA* d = T_NAV_pSternixData();
  if (d->pSternix != nullptr) H_MEMORY_vFree(d->pSternix);
  d->pSternix = nullptr;
  if (d->u16wpt != NAV_NONE_ID) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(d->u16wpt);
    if (w != nullptr && w->u8Status() == WP_STATUS_TEMPORARY) (void)T_NAV_bDeleteWaypoint(d->u16wpt, FALSE);
  }
  d->u16wpt = NAV_NONE_ID;
  d->bValidBoatPos = FALSE;
}

STERNIX* T_NAV_KEELAR_vGetRecordedSternix(void) { return T_NAV_pSternixData()->pSternix; }

// Reuses a waypoint from table 0 at exactly this point; otherwise it adds a temporary one, which
// T_NAV_KEELAR_vClearNavSternixInfo deletes later.
U16 T_NAV_KEELAR_u16GetOrCreateWaypointIdAtPos(const POINT* pPoint) {
  const U16 found = T_NAV_nFindWaypointAtPosition(pPoint, FALSE);
  if (found != NAV_NONE_ID) return found;
  WAYPOINT wp;
  memset(&wp, 0, sizeof wp);
  wp.vSetStatus(WP_STATUS_TEMPORARY);
  wp.pt = *pPoint;
  F32 depth = 0.0f;
  if (H_DATABASE_bFetchFloat(FCID("IDEP"), &depth) && depth > 0.0f) {
    // Depth is stored in hundredths and clamped so it fits a U16: 655.35 gives 65535, and 12.345
    // gives 1235. No depth, or a depth of 0 or less, leaves 0.
    wp.u16Depth = (U16)((depth > 655.35f ? 655.35f : depth) * 100.0f + 0.5f);
  }
  return T_NAV_nAddWaypoint(&wp, TRUE);
}
