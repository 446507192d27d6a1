// Chart orientation, auto zoom and declutter.
#include "source/chart/t_chart_orient.h"

#include <math.h>
#include <stdlib.h>

#include <atomic>

#include "source/common/db_types.h"
#include "source/common/u_convert.h"
#include "source/lsvc/l_tables.h"
#include "source/chart/t_chart.h"
#include "source/chart/t_chart_layer.h"
#include "source/core/h_database.h"

namespace {

// Builds the key from the first four characters of k, so k must hold at least four.
FOURCHARID fcKey(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

// Speed ranges seen by the last three checks, newest first. All three start at range 0.
S32 s32LastSpeedRange[3] = {0, 0, 0};
std::atomic<bool> s_bUpdateAutoZoomScale{false};
TIMER_INFO* s_autozoomblk = nullptr;
TIMER_INFO* s_clkChartDeclutter = nullptr;
std::atomic<bool> s_bChartDeclutterEnable{false};

// The heading grabbed when course up is selected. While the grab flag is set, it takes precedence
// over the instantaneous heading when course up falls back to the boat's own heading.
std::atomic<bool> s_bGrabInstaneousHeading{false};
std::atomic<float> s_fGrabInstaneousHeading{0.0f};
std::atomic<bool> s_bInstaneousHeading{false};
std::atomic<float> s_fInstaneousHeading{0.0f};
// Set once any navigation source is seen, and kept until T_CHART_ORIENT_vReset. From then on,
// course up without current navigation returns s_s32ChartOrientationAngle instead of the boat's
// heading.
std::atomic<bool> s_bNavigationHappen{false};
std::atomic<S32> s_s32ChartOrientationAngle{0};

constexpr U32 kDeclutterMs = 10000;
constexpr S32 kRestoreTicks = 20;

void vWriteS32(FOURCHARID key, S32 v) { (void)H_DATABASE_bUpdateEverythingS32(key, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT); }

// A heading key that holds a valid value.
bool bValidFloat(FOURCHARID key, F32* pf) {
  // TRUE only when the fetch succeeds and the database also marks the value valid.
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchFloat(key, pf, &bValid) && bValid;
}

// IHDC when it can be fetched, else IHDG.
F32 fPreferredHeading(F32 fIhdg) {
  F32 f = 0.0f;
  return H_DATABASE_bFetchFloat(FCID("IHDC"), &f) ? f : fIhdg;
}

}  // namespace

S32 T_CHART_s32GetSpeedRange(F32 fMph) {
  if (fMph < 6.0f) return 0;
  if (fMph <= 20.0f) return 1;
  if (fMph <= 49.0f) return 2;
  return 3;
}

F32 T_CHART_fSpeedMph(void) {
  F32 fSog = 0.0f;
  if (!H_DATABASE_bFetchFloat(FCID("ISOG"), &fSog)) fSog = 0.0f;
  // ISOG times 3.6 gives km/h, which is then converted to mph. E.g. 5 m/s is 18 km/h, about 11.2
  // mph, which is range 1.
  return (F32)dGenericConvert((double)fSog * 3.6, U_KPH, U_MPH);
}

// The history moves one place per call, so a change is confirmed only after the new range is seen
// three times in a row, coming from a neighbouring range. Example with history {1, 1, 0}: a sample
// of range 1 matches both newest entries and differs by one from the third, so TRUE is returned
// and the history becomes {1, 1, 1}. Further samples of range 1 then give FALSE. A jump of two
// ranges never meets the difference of one.
BOOLEAN T_CHART_bCrossSpeedRange(void) {
  BOOLEAN bAuto = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("SAZM"), &bAuto) || !bAuto) return FALSE;
  const S32 r = T_CHART_s32GetSpeedRange(T_CHART_fSpeedMph());
  S32* h = s32LastSpeedRange;
  if (r == h[0] && r == h[1] && abs(h[2] - r) == 1) {
    h[0] = h[1] = h[2] = r;
    return TRUE;
  }
  h[2] = h[1];
  h[1] = h[0];
  h[0] = r;
  return FALSE;
}

S32 T_CHART_s32GetAutoZoomScale(void) {
  // Indexed by the speed range, which T_CHART_s32GetSpeedRange keeps within 0 to 3.
  static const S32 kScale[4] = {0, 13, 14, 15};
  return kScale[T_CHART_s32GetSpeedRange(T_CHART_fSpeedMph())];
}

void T_CHART_vCheckAutoZoom(void) {
  if (T_CHART_bCrossSpeedRange()) s_bUpdateAutoZoomScale = true;
}

// For each pane: while its flag key holds 1, the count key grows by one per tick. At 20, both keys
// go back to 0 and the scale is requested again. Panes whose flag is missing or not 1 are left
// alone.
void T_CHART_vAutoZoomTimerTick(void) {
  struct Pane {
    const char *pcFlag, *pcCount;
  };
  static const Pane kPanes[2] = {{"KZMC", "KTMC"}, {"KZLC", "KTLC"}};
  for (const Pane& p : kPanes) {
    S32 nFlag = 0, nCount = 0;
    if (!H_DATABASE_bFetchS32(fcKey(p.pcFlag), &nFlag) || nFlag != 1) continue;
    (void)H_DATABASE_bFetchS32(fcKey(p.pcCount), &nCount);
    nCount++;
    if (nCount >= kRestoreTicks) {
      vWriteS32(fcKey(p.pcFlag), 0);
      vWriteS32(fcKey(p.pcCount), 0);
      s_bUpdateAutoZoomScale = true;
    } else {
      vWriteS32(fcKey(p.pcCount), nCount);
    }
  }
}

void T_CHART_vSetAutoZoomTimer(TIMER_INFO* pTimer) { s_autozoomblk = pTimer; }

// The zoom-by-hand flags and counts of both panes are zeroed whether auto zoom is turned on or
// off, so a count started before the switch does not carry over.
void T_CHART_vHandleAutoZoomChange(BOOLEAN bOn) {
  if (bOn) {
    s_bUpdateAutoZoomScale = true;
    if (s_autozoomblk != nullptr) {
      (void)L_TIMER_Stop(s_autozoomblk);
      (void)L_TIMER_Start(s_autozoomblk, 0, 1000, SEMA_CHART_AUTOZOOM_CHECK);
    }
  } else if (s_autozoomblk != nullptr) {
    (void)L_TIMER_Stop(s_autozoomblk);
  }
  for (const char* k : {"KZMC", "KZLC", "KTMC", "KTLC"}) vWriteS32(fcKey(k), 0);
  for (const char* k : {"KSMC", "KSLC"})
    (void)H_DATABASE_bUpdateEverythingFloat(fcKey(k), 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// exchange reads and clears in one step, so a request made between a separate read and clear
// cannot be lost.
BOOLEAN T_CHART_bTakeUpdateAutoZoomScale(void) { return s_bUpdateAutoZoomScale.exchange(false) ? TRUE : FALSE; }
BOOLEAN T_CHART_bUpdateAutoZoomScalePending(void) { return s_bUpdateAutoZoomScale ? TRUE : FALSE; }
void T_CHART_vRequestAutoZoomScale(void) { s_bUpdateAutoZoomScale = true; }

// Value 2 is course up. The heading is grabbed only once per selection, and only with a valid
// IHDG. Any other value clears the grab, so the next course-up selection takes a fresh heading.
void T_CHART_vHandleOrientationChange(U32 u32Orientation) {
  if (u32Orientation == 2) {
    F32 f = 0.0f;
    if (!s_bGrabInstaneousHeading && bValidFloat(FCID("IHDG"), &f)) {
      s_fGrabInstaneousHeading = fPreferredHeading(f);
      s_bGrabInstaneousHeading = true;
    }
  } else {
    s_bGrabInstaneousHeading = false;
  }
}

S32 T_CHART_s32GetChartOrientationAngle(BOOLEAN bCursorActive) {
  U32 u32Orientation = 0;
  const bool bHaveOrientation = H_DATABASE_bFetchU32(FCID("SCOR"), &u32Orientation);
  F32 f = 0.0f;
  // With the cursor active, ICHH wins and the navigation checks below are skipped, so
  // s_bNavigationHappen is not updated on this path.
  if (bCursorActive && H_DATABASE_bFetchFloat(FCID("ICHH"), &f)) return (S32)lrintf(f);

  // Does the autopilot steer a course, or hold a heading of its own?
  bool bAutopilotCourse = false;
  U32 u32Ipah = 0;
  BOOLEAN bIpno = FALSE;
  // The mode is read only when IPNO is fetched and TRUE; modes 1, 2 and 9 count as steering a
  // course. IPAH is read only when no course is steered.
  if (H_DATABASE_bFetchBoolean(FCID("IPNO"), &bIpno) && bIpno) {
    U32 u32Mode = 0;
    (void)H_DATABASE_bFetchU32(FCID("IPMD"), &u32Mode);
    bAutopilotCourse = u32Mode == 1 || u32Mode == 2 || u32Mode == 9;
  }
  if (!bAutopilotCourse) (void)H_DATABASE_bFetchU32(FCID("IPAH"), &u32Ipah);
  U32 u32Inip = 0;
  (void)H_DATABASE_bFetchU32(FCID("INIP"), &u32Inip);
  // INIP, an autopilot course or a non-zero IPAH set the navigation flag, even when the
  // orientation is not course up.
  if (u32Inip != 0 || bAutopilotCourse || u32Ipah != 0) s_bNavigationHappen = true;

  if (!bHaveOrientation) return 0;
  if (u32Orientation == 1) {
    if (bValidFloat(FCID("IHDC"), &f)) return (S32)lrintf(f);
    if (bValidFloat(FCID("IHDG"), &f)) return (S32)lrintf(f);
    return 0;
  }
  if (u32Orientation != 2) return 0;

  if (u32Inip != 0 || bAutopilotCourse) {
    S32 a = 0;
    if (u32Ipah != 0) {
      // IPAH holds the angle plus one, with 0 meaning none; e.g. 91 gives 90.
      a = (S32)u32Ipah - 1;
    } else {
      F32 fTrk = 0.0f;
      (void)H_DATABASE_bFetchFloat(FCID("ITRK"), &fTrk);
      a = (S32)lrintf(fTrk);
    }
    // Stored so that course up keeps returning this angle once navigation stops.
    s_s32ChartOrientationAngle = a;
    return a;
  }
  if (u32Ipah != 0) {
    s_s32ChartOrientationAngle = (S32)u32Ipah - 1;
    return (S32)u32Ipah - 1;
  }
  if (s_bNavigationHappen) return s_s32ChartOrientationAngle;

  // The boat's own course.
  F32 fIhdg = 0.0f;
  const bool bHdg = bValidFloat(FCID("IHDG"), &fIhdg);
  // The instantaneous heading is taken only once: from the first valid IHDG of at least 0.05 in
  // magnitude, using IHDC instead when IHDC can be fetched.
  if (!s_bInstaneousHeading && bHdg && fabsf(fIhdg) >= 0.05f) {
    s_fInstaneousHeading = fPreferredHeading(fIhdg);
    s_bInstaneousHeading = true;
  }
  const F32 fCandidate = s_bGrabInstaneousHeading ? s_fGrabInstaneousHeading.load() : s_fInstaneousHeading.load();
  F32 fSog = 0.0f;
  (void)H_DATABASE_bFetchFloat(FCID("ISOG"), &fSog);
  // ISOG converted to km/h is compared with a fixed threshold. Above it, with a valid IHDG, the
  // live heading is used; otherwise the grabbed or instantaneous candidate is used.
  if ((double)fSog * 3.6 > 2.1598230641613805 && bHdg) return (S32)lrintf(fIhdg);
  return (S32)lrintf(fCandidate);
}

// Only a call with no declutter running starts one; while it runs, further calls only signal the
// key click. The timer is allocated once and kept for later declutters.
void CHART_vChartDeclutter(void) {
  if (!s_bChartDeclutterEnable) {
    s_bChartDeclutterEnable = true;
    if (s_clkChartDeclutter == nullptr) s_clkChartDeclutter = L_TIMER_Allocate();
    if (s_clkChartDeclutter != nullptr) {
      (void)L_TIMER_Stop(s_clkChartDeclutter);
      (void)L_TIMER_Start(s_clkChartDeclutter, kDeclutterMs, 0, SEMA_CHART_CHART_DECLUTTER);
    }
    T_CHART_vDropImages();
  }
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_CHART_vChartDeclutterOnTimer(void) {
  if (!s_bChartDeclutterEnable || s_clkChartDeclutter == nullptr) return;
  U32 u32Slay = 0, u32Scdl = 0;
  (void)H_DATABASE_bFetchU32(FCID("SLAY"), &u32Slay);
  (void)H_DATABASE_bFetchU32(FCID("SCDL"), &u32Scdl);
  // With SCDL at 4, layer JL00 is set again from bit 0 of SLAY before the images are redrawn.
  if (u32Scdl == 4) T_CHART_LAYER_vProcessLayerChange(FCID("JL00"), (u32Slay & 1u) != 0 ? TRUE : FALSE);
  T_CHART_vDropImagesNow();
  s_bChartDeclutterEnable = false;
}

// Ends a running declutter by stopping its timer. Unlike the timer expiry, this sets no layer and
// drops no images.
void CHART_vChartDeclutterHandleZoom(void) {
  if (!s_bChartDeclutterEnable) return;
  if (s_clkChartDeclutter != nullptr) (void)L_TIMER_Stop(s_clkChartDeclutter);
  s_bChartDeclutterEnable = false;
}

BOOLEAN T_CHART_bChartDeclutterEnabled(void) { return s_bChartDeclutterEnable ? TRUE : FALSE; }

// The declutter timer is stopped but kept, and the auto-zoom timer pointer is left as it is.
void T_CHART_ORIENT_vReset(void) {
  s32LastSpeedRange[0] = s32LastSpeedRange[1] = s32LastSpeedRange[2] = 0;
  s_bUpdateAutoZoomScale = false;
  if (s_clkChartDeclutter != nullptr) (void)L_TIMER_Stop(s_clkChartDeclutter);
  s_bChartDeclutterEnable = false;
  s_bGrabInstaneousHeading = false;
  s_fGrabInstaneousHeading = 0.0f;
  s_bInstaneousHeading = false;
  s_fInstaneousHeading = 0.0f;
  s_bNavigationHappen = false;
  s_s32ChartOrientationAngle = 0;
}
