/*
 * Gives the upcalls of absent subsystems their least behaviour: the navigation store, sonar
 * detection, serial-port registration, the inline-test ping, sonar history and chart memory each
 * log and report nothing done, FALSE or null. Coprocessor readiness alone answers TRUE, and two
 * view tests sort view priorities, resolving NAV_CURRENT_VIEW through CVEW.
 */
#include "source/startup/startup_upcalls.h"

#include "source/lsvc/lsvc.h"
#include "source/common/view_types.h"
#include "source/core/h_database.h"

// ------------------------------------------------------------ navigation store
L_UPCALL_DEFINE(void, T_NAV_DATA_vImportFromMMC, (S32 s32Slot), (s32Slot)) {
  log_me("MMC: no navigation data store, nothing imported from slot %d", (int)s32Slot);
}
L_UPCALL_DEFINE(void, T_NAV_DATA_vExportAllTracksWaypointsRoutes, (void), ()) {
  log_me("MMC: no navigation data store, nothing exported");
}
L_UPCALL_DEFINE(void, T_NAV_DATA_vExportSelectedTracksWaypointsRoutes, (void), ()) {
  log_me("MMC: no navigation data store, nothing exported");
}
L_UPCALL_DEFINE(void, T_NAV_vHandleNamedMarkWithIcon, (const char* pcName, U8 u8Icon, POINT* ptMark, BOOLEAN* bMarkValid),
                (pcName, u8Icon, ptMark, bMarkValid)) {
  (void)u8Icon;
  (void)ptMark;
  // The mark is always reported as not valid, and ptMark is left untouched.
  if (bMarkValid != nullptr) *bMarkValid = FALSE;
  log_me("NAV: no navigation, mark %s not made", pcName != nullptr ? pcName : "");
}
L_UPCALL_DEFINE(const WAYPOINT*, T_NAV_pGetWaypoint, (U16 u16Id), (u16Id)) {
  (void)u16Id;
  return nullptr;
}
L_UPCALL_DEFINE(U16, T_NAV_nAddWaypoint, (const WAYPOINT* pWaypoint, BOOLEAN bImport), (pWaypoint, bImport)) {
  (void)bImport;
  log_me("NAV: no navigation store, waypoint %.12s not added", pWaypoint != nullptr ? pWaypoint->sName : "");
  return 0xFFFF;
}
L_UPCALL_DEFINE(void, T_NAV_NVRAM_vErase, (void), ()) { log_me("NAV: no navigation store, no flash to erase"); }
L_UPCALL_DEFINE(void, T_NAV_NVRAM_vInit, (void), ()) { log_me("NAV: no navigation store, no flash folders"); }
L_UPCALL_DEFINE(void, T_NAV_vDeleteAllTracksWaypointsRoutes, (BOOLEAN bOverridePointOfSale),
                (bOverridePointOfSale)) {
  (void)bOverridePointOfSale;
  log_me("NAV: no navigation store, nothing deleted");
}

L_UPCALL_DEFINE(BOOLEAN, S_DETECT_bTransducerConnected, (void), ()) {
  log_me("S_DETECT_bTransducerConnected: no sonar");
  // FALSE tells callers that no transducer is connected.
  return FALSE;
}
L_UPCALL_DEFINE(BOOLEAN, U_UART_bRegisterForChannel, (U8 u8Port, U8 u8Match, S32 s32Sema), (u8Port, u8Match, s32Sema)) {
  (void)u8Match;
  (void)s32Sema;
  log_me("U_UART_bRegisterForChannel: no serial-port service, port %u not registered", (unsigned)u8Port);
  return FALSE;
}
// Reporting ready lets callers go on to INLINETEST_bTestPing, which then returns FALSE without
// writing its signal, noise or sample outputs.
L_UPCALL_DEFINE(BOOLEAN, INLINETEST_bCoprocessorReady, (void), ()) { return TRUE; }
L_UPCALL_DEFINE(BOOLEAN, INLINETEST_bTestPing,
                (U8 u8CoprocBeam, U8 u8Channel, U16 u16FrequencykHz, U8 u8Receiver, U8 u8Bandwidth,
                 U16* pu16Signal, U16* pu16Noise, U32* pu32SampleUs),
                (u8CoprocBeam, u8Channel, u16FrequencykHz, u8Receiver, u8Bandwidth, pu16Signal, pu16Noise,
                 pu32SampleUs)) {
  (void)u8Channel;
  (void)u16FrequencykHz;
  (void)u8Receiver;
  (void)u8Bandwidth;
  (void)pu16Signal;
  (void)pu16Noise;
  (void)pu32SampleUs;
  log_me("INLINETEST_bTestPing: no sonar, beam %u not pinged", (unsigned)u8CoprocBeam);
  return FALSE;
}
L_UPCALL_DEFINE(void, T_NAV_ALARM_vSetNavUIRawNote, (const char* pcText), (pcText)) { (void)pcText; }
L_UPCALL_DEFINE(void, T_ALARM_vTaskReady, (void), ()) {}
L_UPCALL_DEFINE(void, T_N_HISTORY_vPrepareForPlayback, (void), ()) {
  log_me("T_N_HISTORY_vPrepareForPlayback: no sonar history");
}

namespace {
// Only NAV_CURRENT_VIEW is resolved, through CVEW; when CVEW cannot be fetched the result is -1.
S32 s32ViewOf(S32 s32View) {
  if (s32View != NAV_CURRENT_VIEW) return s32View;
  S32 current = -1;
  return H_DATABASE_bFetchS32(FCID("CVEW"), &current) ? current : -1;
}
}  // namespace
// TRUE for ten view priorities: the chart views, satellite weather and radar plus chart.
L_UPCALL_DEFINE(BOOLEAN, T_NAV_bIsMyChartView, (S32 s32View), (s32View)) {
  switch (s32ViewOf(s32View)) {
    case CHART_PLUS_2D_VIEW_PRIORITY:
    case CHART_VIEW_PRIORITY:
    case CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY:
    case CHART_PLUS_NADSCAN_VIEW_PRIORITY:
    case CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY:
    case CHART_PLUS_CHART_VIEW_PRIORITY:
    case SATWX_VIEW_PRIORITY:
    case CHART_PLUS_SATWX_VIEW_PRIORITY:
    case RADAR_PLUS_CHART_VIEW_PRIORITY:
    case CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY:
      return TRUE;
    default:
      return FALSE;
  }
}
// CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY passes both this test and the chart-view test.
L_UPCALL_DEFINE(BOOLEAN, T_NAV_bIsMyBirdsEyeView, (S32 s32View), (s32View)) {
  const S32 v = s32ViewOf(s32View);
  return v == BIRDS_EYE_VIEW_PRIORITY || v == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY ? TRUE : FALSE;
}

// Returns null, so the caller gets no image memory.
L_UPCALL_DEFINE(void*, T_CHART_vpAlloc, (void), ()) {
  log_me("T_CHART_vpAlloc: no chart view, no image memory");
  return nullptr;
}
