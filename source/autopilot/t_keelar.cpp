// The trolling-motor autopilot link task (t_keelar.h).
#include "source/autopilot/t_keelar.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "source/autopilot/gmsg_keelar.h"
#include "source/autopilot/t_keelar_config.h"
#include "source/autopilot/t_keelar_priv.h"
#include "source/autopilot/t_keelar_multi.h"
#include "source/autopilot/t_keelar_quickvo.h"
#include "source/autopilot/t_keelar_route.h"
#include "source/autopilot/t_keelar_sternix.h"
#include "source/autopilot/t_keelar_stayvo.h"
#include "source/autopilot/t_keelar_waypt.h"
#include "source/autopilot/u_nav_keelar.h"
#include "source/base/cmd_id.h"
#include "source/common/language.h"
#include "source/common/mmc_types.h"
#include "source/common/u_klcrypt.h"
#include "source/core/h_database.h"
#include "source/core/u_service.h"
#include "source/core/u_unicode.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_arrival.h"
#include "source/nav/t_nav_current.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/slp/slp.h"
#include "source/ui/t_display_menu.h"
#include "source/ui/ui_upcalls.h"

namespace {

// A key named by a string held in a table or passed along.

NAV_LOCAL_TEXT(s_txtConnected, "Keelar Connected");
NAV_LOCAL_TEXT(s_txtDisconnected, "Keelar Disconnected");

constexpr U32 SILENT_TICKS_LOST = 19;  // a 20th silent tick loses the autopilot
constexpr U32 KEY_PRIORITY = P_NORMAL;
constexpr U32 SCREENSHOT_SPARE = 2048;

// ------------------------------------------------------------ task state
bool s_bServiceRegistered = false;
U32 s_u32RegisteredIP = 0;
GMSG_ADDRESS s_sKeelarAddress{};
bool s_bUnitFound = false;
bool s_bPreviouslyFound = false;
bool s_bFirstTimeFound = false;
bool s_bStartUp = false;
bool s_bConfigPending = false;  // the start-up configuration sent, its answer not in
// The start-up answer started the automatic upload: its end synchronises
// the navigation (the authentication may have come before or come after).
bool s_bSyncAfterUpload = false;
bool s_bNavSyncRequested = false;
bool s_bRunning = false;
bool s_bAuthenticated = false;  // the data key of this registration is set
U32 s_u32TimeoutCounter = 0;
U16 s_u16KeelarSwVersion = 0;
U16 s_u16RemoteSwVersion = 0;
U32 s_u32MotorType = 0;
U32 s_u32MotorState = 0;
bool s_bInCmdLockout = false;
bool s_bInPropLockout = false;
U8 s_u8TrimLockoutPercent = 0;
U8 s_u8PropThrust = 0;
U16 s_u16MotorHeading = 0;
U8 s_u8NgTrimPosition = 0;
bool s_bNavEnabled = true;
bool s_bNavAllowed = false;
bool s_bNavigationActive = false;
bool s_bRecordActive = false;
bool s_bAutoPilotActive = false;
bool s_bCruiseControlActive = false;
U32 s_u32ResumeHeading = 0;  // IPAH kept aside while a hold pauses the navigation
U16 s_u16StatusParam = 0;
char s_acActiveNameStr[12] = {};
U32 s_u32ActiveStartTime = 0;
U32 s_u32DistTraveled = 0;
U32 s_u32DistRemaining = 0;
U32 s_u32Bearing = 0;
U32 s_u32SystemState = 0;
U8* s_pu8Screenshot = nullptr;
U32 s_u32ScreenshotLength = 0;
U32 s_u32ScreenshotReceived = 0;

// The keys whose changes the task takes.
constexpr const char* s_apcWatched[] = {"CCST", "ISLP", "IERD", "IPRP", "IPPT", "SATO", "SIAA", "SIAP", "SINC",
                                        "SIOC", "SINE", "SIAU", "SIID", "SWID", "ICAC", "ICWP", "CTRE", "IPFI",
                                        "SIBT"};

void vWriteU32(const char* key, U32 v) { (void)H_DATABASE_bUpdateValueU32(KEELAR_Fc(key), v, KEY_PRIORITY); }
void vWriteBool(const char* key, bool b) {
  (void)H_DATABASE_bUpdateValueBoolean(KEELAR_Fc(key), b ? TRUE : FALSE, KEY_PRIORITY);
}
bool bKeyTrue(const char* key) {
  BOOLEAN b = FALSE, valid = FALSE;
  return H_DATABASE_bFetchBoolean(KEELAR_Fc(key), &b, &valid) && valid && b;
}

// ------------------------------------------------------------ sending
void vSend(U32 u32Id, const G_DATA_TYPE* pType, const void* pBody) {
  (void)U_GMSG_bSendMsgNoReply(M_KEELAR, &s_sKeelarAddress, u32Id, pType, pBody, 0);
}
void vAnswer(MBOX mbox, const GMSG_INFO* pInfo, U32 u32Id, const G_DATA_TYPE* pType, const void* pBody) {
  (void)U_GMSG_bSendMsgNoReply(mbox, &pInfo->Header.SrcAddress, u32Id, pType, pBody, pInfo->Header.u64Token);
}
void vAck(MBOX mbox, const GMSG_INFO* pInfo, U32 u32Id = GMSG_ID_KEELAR_ACK) {
  const U32 ok = KL_STATUS_SUCCESS;
  vAnswer(mbox, pInfo, u32Id, &DT_UNSIGNED32, &ok);
}
void vSendCommand(U32 u32Cmd, U32 u32Param) {
  GMSG_KEELAR_CMD c{u32Cmd, u32Param, 0};
  vSend(GMSG_ID_KEELAR_COMMAND, &DT_KEELAR_COMMAND, &c);
}
void vAskVersion(U8 u8File) {
  GMSG_KEELAR_SWUPD q{KEELAR_SWUPD_HAVE_VERSION, u8File, 0xFFFF};
  vSend(GMSG_ID_KEELAR_SWUPDATE, &DT_GMSG_KEELAR_SWUPD, &q);
}

// ------------------------------------------------------------ permission and connection
// Tells the autopilot whether the unit may steer it (configuration item
// IPNE), the time of the change kept in SICT.
void vSendNavAllowed(bool bAllowed) {
  U32 now = 0;
  (void)H_DATABASE_bFetchU32(FCID("IDTM"), &now);
  vWriteU32("SICT", now);
  const GMSG_KEELAR_CFGITEM item{now, FCID("IPNE"), bAllowed ? 1u : 0u};
  vSend(GMSG_ID_KEELAR_CONFIG_ITEM, &DT_GMSG_KEELAR_CFGITEM, &item);
}

// Recomputes navigation permission; TRUE when it changed.
bool bCheckNavAllowed() {
  const bool allowed = s_bUnitFound && s_bNavEnabled && !s_bInCmdLockout && !s_bInPropLockout;
  if (allowed == s_bNavAllowed) return false;
  s_bNavAllowed = allowed;
  vWriteBool("IPNE", allowed);
  T_KEELAR_vSetupDynamicMenuItems();
  if (allowed) {
    if (!s_bStartUp) vSendNavAllowed(true);
    U32 inip = 0;
    if (H_DATABASE_bFetchU32(FCID("INIP"), &inip) && inip != 0) {
      // The unit's own navigation gives way to the autopilot's.
      T_NAV_vEndNavigationNow();
    } else if (KEELAR_bLocalRecording()) {
      T_KEELAR_vRecordConfirmation(POSTREC_JUST_CONFIRM, TRUE);
    }
  } else {
    vSendNavAllowed(false);
  }
  vWriteBool("SNNE", !allowed);
  log_me("KEELAR: navigation by the autopilot %s", allowed ? "allowed" : "not allowed");
  return true;
}

void vSyncNavigation() {
  vSendCommand(KL_CMD_SYNC_NAVIGATION, s_bNavAllowed ? 1 : 0);
  s_bNavSyncRequested = true;
}

void vHandleUnitFound(bool bFound);

// The start-up configuration goes out (the list of the first connection
// ever once); the start-up exchange stays open until its answer.
void vStartConfigExchange() {
  s_bStartUp = true;
  s_bConfigPending = T_KEELAR_bKeelarConfigSync(s_bFirstTimeFound ? TRUE : FALSE) != FALSE;
  if (s_bConfigPending) s_bFirstTimeFound = false;
}

void vCommonTail(U16 p, bool bWasActive) {
  vWriteBool("IPNO", s_bNavigationActive);
  if (s_bNavigationActive) {
    // No recording starts while navigating; one under way can be stopped.
    if (s_bRecordActive) {
      T_KEELAR_vRegister_Record_Menu(FALSE, FALSE);
    } else {
      T_KEELAR_vRegister_Record_Menu(TRUE, FALSE);
    }
    if (!bWasActive) {
      U32 now = 0;
      (void)H_DATABASE_bFetchU32(FCID("IDTM"), &now);
      s_u32ActiveStartTime = now;
      vWriteU32("IETM", 0);
      (void)H_DATABASE_bUpdateValueFloat(FCID("IDST"), 0.0f, KEY_PRIORITY);
    }
  } else {
    T_KEELAR_vRegister_Record_Menu(FALSE, s_bRecordActive ? FALSE : TRUE);
    // The heading autopilot recording (status change 24) is no navigation
    // but keeps its mode while both last.
    vWriteU32("IPMD", s_bAutoPilotActive && s_bRecordActive ? 4 : 0);
  }
  s_u16StatusParam = p;
}

// Local navigation stops: the autopilot's alarms and the navigation task's
// own navigation.
void vStopLocalNavigation() {
  T_NAV_vUpdateKeelarAlarms(FALSE, FALSE);
  T_NAV_vStopNavigating(FALSE, nullptr);
}

// The autopilot's navigation ends: the active name, the mode and a pause
// go; a followed route ends as on its cancel, other navigation stops, a
// followed track and a followed contour end; no navigation to cancel.
void vEndNavigation() {
  T_KEELAR_vCancelNavigationPause();
  memset(s_acActiveNameStr, 0, sizeof s_acActiveNameStr);
  vWriteU32("IPMD", 0);
  if (KEELAR_bRouteActive()) {
    KEELAR_vEndRoute();
  } else if (s_bNavigationActive) {
    vStopLocalNavigation();
  }
  s_bNavigationActive = false;
  if (KEELAR_rSternixState().bPlayBackActive) {
    KEELAR_rSternixState().bPlayBackActive = false;
    U_NAV_KEELAR_vSternixNavEnded();
  }
  if (KEELAR_bContourActive()) KEELAR_vContourEnded();
  T_NAV_vUpdateKeelarAlarms(FALSE, FALSE);
  T_KEELAR_vRegister_Cancel_Nav(FALSE);
}

// Everything the autopilot was doing ends (disconnection or a cancel).
void vEndActivities(U32 u32Change) {
  vEndNavigation();
  if (s_bRecordActive) {
    s_bRecordActive = false;
    vWriteBool("IPRA", false);
    U_NAV_KEELAR_vSternixRecordingEnded();
    if (u32Change == KEELAR_STATUS_DISCONNECTED) {
      T_KEELAR_vRegister_Record_Menu(TRUE, FALSE);
    } else {
      T_KEELAR_vRegister_Record_Menu(FALSE, TRUE);
    }
  }
  s_bAutoPilotActive = false;
  vWriteU32("IPAH", 0);
  if (u32Change == KEELAR_STATUS_DISCONNECTED) {
    s_bCruiseControlActive = false;
    vWriteBool("IPCA", false);
  }
}

// A position hold pauses the navigation: the heading autopilot's heading
// kept aside.
void vPauseForStayvo() {
  if (s_bAutoPilotActive) {
    (void)H_DATABASE_bFetchU32(FCID("IPAH"), &s_u32ResumeHeading);
    vWriteU32("IPAH", 0);
  }
  KEELAR_vStayvoStarted(true);
}

}  // namespace

void KEELAR_vPauseForStayvo(U16 u16Param) {
  const bool wasActive = s_bNavigationActive;
  vPauseForStayvo();
  vCommonTail(u16Param, wasActive);
}

void KEELAR_vStatusChange(U32 u32Change, U16 p) {
  if (u32Change == KEELAR_STATUS_none && p == s_u16StatusParam) return;
  const bool wasActive = s_bNavigationActive;
  switch (u32Change) {
    case KEELAR_STATUS_RECORDING:
      s_bRecordActive = (p & 0xFF) != 0;
      if (s_bRecordActive) {
        if (s_bNavigationActive) vStopLocalNavigation();
        s_bNavigationActive = false;
        T_KEELAR_vRegister_Record_Menu(FALSE, FALSE);
        T_KEELAR_vRegister_StopRecord_Quickvo(FALSE);
      } else {
        T_KEELAR_vCancelNavigationPause();
        U_NAV_KEELAR_vSternixRecordingEnded();
        T_KEELAR_vRegister_Record_Menu(FALSE, TRUE);
        T_KEELAR_vRegister_StopRecord_Quickvo(TRUE);
      }
      vWriteBool("IPRA", s_bRecordActive);
      break;
    case KEELAR_STATUS_STERNIX_TO_START:
    case KEELAR_STATUS_STERNIX_TO_END: {
      if (s_bNavigationActive) vStopLocalNavigation();
      KEELAR_STERNIX_STATE& t = KEELAR_rSternixState();
      t.bPlayBackActive = true;
      s_bNavigationActive = true;
      const bool toStart = u32Change == KEELAR_STATUS_STERNIX_TO_START;
      t.tSternixEndPt = toStart ? t.tSternixFirstPt : t.tSternixLastPt;
      vWriteU32("IPMD", toStart ? 1 : 2);
      T_KEELAR_vRegister_ReverseNav_Quickvo(FALSE);
      T_KEELAR_vRegister_Cancel_Nav(TRUE);
      break;
    }
    case KEELAR_STATUS_STERNIX_CANCEL:
      T_KEELAR_vCancelNavigationPause();
      T_KEELAR_vRegister_Cancel_Nav(FALSE);
      T_KEELAR_vRegister_ReverseNav_Quickvo(TRUE);
      s_bNavigationActive = false;
      KEELAR_rSternixState().bPlayBackActive = false;
      vStopLocalNavigation();
      U_NAV_KEELAR_vSternixNavEnded();
      break;
    case KEELAR_STATUS_STERNIX_REVERSE: {
      KEELAR_STERNIX_STATE& t = KEELAR_rSternixState();
      U32 ipmd = 0;
      (void)H_DATABASE_bFetchU32(FCID("IPMD"), &ipmd);
      const bool toStart = ipmd == 2;
      t.tSternixEndPt = toStart ? t.tSternixFirstPt : t.tSternixLastPt;
      vWriteU32("IPMD", toStart ? 1 : 2);
      U_NAV_KEELAR_vSternixNavReversed(toStart ? TRUE : FALSE, p);
      break;
    }
    case KEELAR_STATUS_AUTOPILOT: {
      U16 q = p;
      if (s_bNavAllowed) {
        s_bAutoPilotActive = (p & 0xFF) != 0;
        if (s_bAutoPilotActive && s_bNavigationActive) vEndNavigation();
      } else {
        s_bAutoPilotActive = false;
        q = 0;
      }
      vWriteU32("IPAH", q);
      if (s_bAutoPilotActive) vWriteU32("IPAO", (U32)q - 1);
      if (s_bNavAllowed) T_KEELAR_vRegister_AutoPilot_Quickvo(FALSE, s_bAutoPilotActive ? TRUE : FALSE);
      p = q;
      break;
    }
    case KEELAR_STATUS_GOWAYPT:
    case KEELAR_STATUS_GOSTAYVO: {
      if (s_bNavigationActive) vStopLocalNavigation();
      const POINT origin = KEELAR_rSternixState().tNavOriginPt;
      if (T_NAV_bStartRouteWithWayptOrigin(p, &origin) == FALSE)
        log_me("KEELAR: go-to waypoint 0x%04X not started by the navigation", (unsigned)p);
      KEELAR_rSternixState().bPlayBackActive = false;
      s_bNavigationActive = true;
      T_KEELAR_vRegister_Cancel_Nav(TRUE);
      vWriteU32("IPMD", u32Change == KEELAR_STATUS_GOWAYPT ? 5 : 6);
      break;
    }
    case KEELAR_STATUS_GOWAYPT_CANCEL:
      KEELAR_rSternixState().tNavOriginPt = POINT{0, 0};
      s_bNavigationActive = false;
      vStopLocalNavigation();
      T_KEELAR_vRegister_Cancel_Nav(FALSE);
      break;
    case KEELAR_STATUS_STAYVO_SAVE:
      T_KEELAR_vSaveTempWaypoint();
      break;
    case KEELAR_STATUS_ROUTE_REVERSE: {
      U32 ipmd = 0;
      (void)H_DATABASE_bFetchU32(FCID("IPMD"), &ipmd);
      vWriteU32("IPMD", ipmd == 7 ? 8 : 7);
      (void)T_NAV_bReverseCurrentRoute();
      break;
    }
    case KEELAR_STATUS_ROUTEPT_ARRIVAL:
      T_NAV_vOnArrival(nullptr);
      break;
    case KEELAR_STATUS_SKIP_ROUTEPT:
      T_NAV_vSkipCurrentRouteWaypoint();
      break;
    case KEELAR_STATUS_FTCONTOUR_REVERSE:
      vWriteU32("IPMD", 9);
      break;
    case KEELAR_STATUS_ROUTE_TO_START:
    case KEELAR_STATUS_ROUTE_TO_END:
      if (p == 0 && wasActive) vStopLocalNavigation();
      KEELAR_vRouteStarted();
      s_bNavigationActive = true;
      vWriteU32("IPMD", u32Change == KEELAR_STATUS_ROUTE_TO_START ? 8 : 7);
      break;
    case KEELAR_STATUS_ROUTE_CANCEL:
      s_bNavigationActive = false;
      KEELAR_vEndRoute();
      break;
    case KEELAR_STATUS_FTCONTOUR:
      if (s_bNavigationActive) vStopLocalNavigation();
      KEELAR_vContourStarted();
      s_bNavigationActive = true;
      vWriteU32("IPMD", 9);
      break;
    case KEELAR_STATUS_FTCONTOUR_EXTEND:
      KEELAR_vContourExtendReported();
      break;
    case KEELAR_STATUS_FTCONTOUR_CANCEL:
      T_NAV_vUpdateKeelarAlarms(FALSE, FALSE);
      T_KEELAR_vCancelNavigationPause();
      T_NAV_vStopNavigating(FALSE, nullptr);
      KEELAR_vContourEnded();
      s_bNavigationActive = false;
      break;
    case KEELAR_STATUS_AUTOPILOT_RECORD:
      // The heading autopilot records a track: both on and shown (IPRA,
      // and the mode 4 the tail keeps while both last).
      s_bAutoPilotActive = true;
      s_bRecordActive = true;
      vStopLocalNavigation();
      s_bNavigationActive = false;
      T_KEELAR_vRegister_Record_Menu(FALSE, FALSE);
      vWriteBool("IPRA", true);
      vWriteU32("IPMD", 4);
      break;
    case KEELAR_STATUS_TWR_ERASED:
      T_KEELAR_vPresetData();
      break;
    case KEELAR_STATUS_RECORD_UPDATE:
    case KEELAR_STATUS_PROP_STATE:
    case KEELAR_STATUS_START_UPLOAD:
      break;

    case KEELAR_STATUS_STAYVO:
      if (s_bNavigationActive) {
        if (KEELAR_rSternixState().bPlayBackActive) {
          KEELAR_rSternixState().bPlayBackActive = false;
          U_NAV_KEELAR_vSternixNavEnded();
        }
        if (KEELAR_bRouteActive()) {
          KEELAR_vForgetRoute();
          T_NAV_vUpdateKeelarAlarms(FALSE, FALSE);
        } else {
          vStopLocalNavigation();
        }
      }
      KEELAR_vStayvoStarted(false);
      s_bNavigationActive = true;
      vWriteU32("IPMD", 3);
      break;
    case KEELAR_STATUS_STAYVO_CANCEL:
      T_KEELAR_vCancelNavigationPause();
      s_bNavigationActive = false;
      T_NAV_vStopNavigating(FALSE, nullptr);
      T_KEELAR_vRegister_Cancel_Nav(FALSE);
      break;
    case KEELAR_STATUS_STAYVO_RESUME:
      if (p != 0) {
        vPauseForStayvo();
      } else {
        T_KEELAR_vCancelNavigationPause();
        if (s_bAutoPilotActive) vWriteU32("IPAH", s_u32ResumeHeading);
      }
      break;
    case KEELAR_STATUS_CRUISECONTROL:
      s_bCruiseControlActive = (p & 0xFF) != 0;
      vWriteBool("IPCA", s_bCruiseControlActive);
      break;
    case KEELAR_STATUS_DISCONNECTED:
    case KEELAR_STATUS_NAVIGATION_CANCELLED:
      vEndActivities(u32Change);
      break;
    case KEELAR_STATUS_PROP_LOCKOUT:
      if ((bool)(p & 0xFF) != s_bInPropLockout) {
        s_bInPropLockout = (p & 0xFF) != 0;
        vWriteU32("IPPL", s_bInPropLockout ? 1 : 0);
        (void)bCheckNavAllowed();
      }
      break;
    case KEELAR_STATUS_COMMAND_LOCKOUT:
      if ((bool)(p & 0xFF) != s_bInCmdLockout) {
        s_bInCmdLockout = (p & 0xFF) != 0;
        vWriteU32("IPPL", s_bInCmdLockout ? 1 : (s_bInPropLockout ? 1 : 0));
        (void)bCheckNavAllowed();
      }
      break;
    case KEELAR_STATUS_MOTOR_STATE:
      s_u32MotorState = p;
      vWriteU32("IPMS", p);
      break;
    default:
      // Any other change (an upload's end, one not known): only the tail.
      break;
  }
  vCommonTail(p, wasActive);
}

namespace {

void vHandleUnitFound(bool bFound) {
  if (bFound == s_bUnitFound) {
    s_bStartUp = false;
    return;
  }
  s_bUnitFound = bFound;
  (void)bCheckNavAllowed();
  if (bFound) {
    s_u32TimeoutCounter = 0;
    T_NAV_vSetNavUINoteWithTimeout(s_txtConnected, nullptr, 5, FALSE);
    if (!s_bPreviouslyFound) {
      s_bFirstTimeFound = true;
      s_bPreviouslyFound = true;
      vWriteBool("SIUF", true);
    }
    log_me("KEELAR: autopilot connected");
  } else {
    T_NAV_vSetNavUINoteWithTimeout(s_txtDisconnected, nullptr, 5, FALSE);
    KEELAR_vStatusChange(KEELAR_STATUS_DISCONNECTED, 0);
    KEELAR_vTransfersLinkLost();
    vWriteU32("IPMS", 0);
    s_u32MotorState = 0;
    s_u16KeelarSwVersion = 0;
    s_u16RemoteSwVersion = 0;
    s_bNavSyncRequested = false;
    s_bSyncAfterUpload = false;
    log_me("KEELAR: autopilot disconnected");
  }
  if (s_bPreviouslyFound) T_KEELAR_vRegister_Keelar_SubMenu(bFound ? TRUE : FALSE);
  T_KEELAR_vSetupDynamicMenuItems();
  vWriteBool("IPUF", bFound);
  if (bFound && s_bNavEnabled) {
    // The start-up exchange: the configuration, whose answer synchronises
    // the navigation.
    vStartConfigExchange();
    return;
  }
  s_bConfigPending = false;
  s_bStartUp = false;
}

// ------------------------------------------------------------ message handlers
BOOLEAN bAccept(MBOX, GMSG_INFO*, void*, void*) { return TRUE; }

BOOLEAN bRegister(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  const auto* r = static_cast<const GMSG_KEELAR_REGISTER*>(pInfo->pStructMsg);
  GMSG_vMakeSocketAddress(&s_sKeelarAddress, pInfo->Header.SrcAddress.uAddr.Socket.u32Address, r->u32tcpPort);
  const U32 version = KEELAR_PROTOCOL_VERSION;
  vAnswer(mbox, pInfo, GMSG_ID_KEELAR_REGISTER_ACK, &DT_UNSIGNED32, &version);
  vAskVersion('R');
  vAskVersion('C');
  s_bStartUp = true;
  s_bAuthenticated = false;
  const U32 theirs = GMSG_KEELAR_u32ProtocolVersion(r->u32version);
  log_me("KEELAR: registration, protocol %u.%u, port %u", (unsigned)(theirs >> 8), (unsigned)(theirs & 0xFF),
         (unsigned)r->u32tcpPort);
  if (theirs > KEELAR_PROTOCOL_MOTORINIT) {
    const U32 zero = 0;
    vSend(GMSG_ID_KELR_MOTOR_INIT, &DT_UNSIGNED32, &zero);
    return TRUE;
  }
  s_u32MotorType = 0;
  s_bInPropLockout = false;
  s_bInCmdLockout = false;
  if (s_bUnitFound && s_bNavSyncRequested && s_bNavAllowed) vSyncNavigation();
  vHandleUnitFound(true);
  return TRUE;
}

BOOLEAN bMotorInit(MBOX, GMSG_INFO* pInfo, void*, void*) {
  const auto* l = static_cast<const GMSG_KEELAR_CFGLIST*>(pInfo->pStructMsg);
  const auto* items = static_cast<const GMSG_KEELAR_DBCONFIG*>(l->daConfigItems.pData);
  const U32 n = std::min<U32>(l->nNumberConfig, (U32)std::max(0, (int)l->daConfigItems.nMembers));
  for (U32 i = 0; i < n; ++i) {
    const U32 v = items[i].u32ConfigValu;
    if (items[i].tConfigId == FCID("IICL")) {
      if ((bool)(v & 0xFF) != s_bInCmdLockout) {
        s_bInCmdLockout = (v & 0xFF) != 0;
        vWriteU32("IPPL", s_bInCmdLockout ? 1 : (s_bInPropLockout ? 1 : 0));
        (void)bCheckNavAllowed();
      }
    } else if (items[i].tConfigId == FCID("IIPL")) {
      if ((bool)v != s_bInPropLockout) {
        s_bInPropLockout = v != 0;
        vWriteU32("IPPL", v);
        (void)bCheckNavAllowed();
      }
    } else if (items[i].tConfigId == FCID("IITL")) {
      s_u8TrimLockoutPercent = (U8)v;
    } else if (items[i].tConfigId == FCID("IIMS")) {
      s_u32MotorState = v;
      vWriteU32("IPMS", v);
    } else if (items[i].tConfigId == FCID("IIMT")) {
      s_u32MotorType = v;
    }
  }
  if (s_bUnitFound && s_bNavSyncRequested && s_bNavAllowed) vSyncNavigation();
  vHandleUnitFound(true);
  return TRUE;
}

BOOLEAN bAuthenticate(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  KLCRYPT_AUTH a;
  memcpy(&a, pInfo->pStructMsg, sizeof a);
  U_KLCRYPT_vAnswerAuth(&a);
  vAnswer(mbox, pInfo, GMSG_ID_KEELAR_AUTH, &DT_KEELAR_AUTH, &a);
  memset(&a, 0, sizeof a);
  s_bStartUp = false;
  s_bAuthenticated = true;
  log_me("KEELAR: authenticated");
  // The answer to the start-up configuration came before: the
  // synchronisation it waited for (commands travel enciphered).
  if (s_bUnitFound && s_bNavEnabled && !s_bNavSyncRequested && !s_bConfigPending && !s_bSyncAfterUpload)
    vSyncNavigation();
  return TRUE;
}

// The answer to the start-up configuration: the navigation synchronised
// (once authenticated), the start-up exchange over.
BOOLEAN bStartupConfigAck(MBOX, GMSG_INFO*, void*, void*) {
  if (!s_bUnitFound || !s_bNavEnabled || !s_bConfigPending) return TRUE;
  s_bConfigPending = false;
  log_me("KEELAR: start-up configuration answered");
  U32 siau = 0;
  if (H_DATABASE_bFetchU32(FCID("SIAU"), &siau) && siau != 0) {
    // The automatic upload runs first; its end synchronises the navigation
    // and closes the start-up exchange.
    s_bSyncAfterUpload = true;
    T_KEELAR_vStartAutoUpload();
    return TRUE;
  }
  if (s_bAuthenticated) vSyncNavigation();
  s_bStartUp = false;
  return TRUE;
}

// Writes IPRP and IPPT from a report without their notices coming back as
// commands.
void vTakePropeller(bool bSetOn, U32 u32On, bool bSetThrust, U8 u8Thrust) {
  H_DATABASE_vUnregisterMailbox(FCID("IPRP"), M_KEELAR);
  H_DATABASE_vUnregisterMailbox(FCID("IPPT"), M_KEELAR);
  if (bSetOn) vWriteU32("IPRP", u32On);
  if (bSetThrust) {
    if (u8Thrust != s_u8PropThrust) log_me("KEELAR: thrust %.1f reported", (double)u8Thrust * 0.5);
    s_u8PropThrust = u8Thrust;
    (void)H_DATABASE_bUpdateValueFloat(FCID("IPPT"), (F32)u8Thrust * 0.5f, KEY_PRIORITY);
  }
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("IPRP"), M_KEELAR, TRUE, FALSE, FALSE);
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("IPPT"), M_KEELAR, TRUE, FALSE, FALSE);
}

bool bActive() { return s_bUnitFound || s_bStartUp; }

bool bFetchValid(const char* key, F32* pf) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchFloat(KEELAR_Fc(key), pf, &valid) && valid;
}

BOOLEAN bStatusReport(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  const auto* s = static_cast<const GMSG_KEELAR_STATUS*>(pInfo->pStructMsg);
  if (bActive()) {
    vTakePropeller(true, s->u8PropStatus, true, s->u8PropThrust);
    s_u16MotorHeading = s->u16MotorHeading;
    s_u32TimeoutCounter = 0;
  }
  F32 depth = 0.0f, temp = 0.0f;
  const bool depthOk = bFetchValid("IDEP", &depth);
  const bool tempOk = bFetchValid("ITMP", &temp);
  const U32 word = GMSG_KEELAR_u32PackStatusAck(
      bActive() ? TRUE : FALSE, depthOk ? TRUE : FALSE, DATATYPE_dConvertUnitToUnit(depth, G_DU_METERS, G_DU_FEET),
      tempOk ? TRUE : FALSE, DATATYPE_dConvertUnitToUnit(temp, G_DU_CELSIUS, G_DU_FAHRENHEIT));
  vAnswer(mbox, pInfo, GMSG_ID_KEELAR_STATUS_ACK, &DT_UNSIGNED32, &word);
  return TRUE;
}

BOOLEAN bExtStatus(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  const auto* l = static_cast<const GMSG_KEELAR_CFGLIST*>(pInfo->pStructMsg);
  const auto* items = static_cast<const GMSG_KEELAR_DBCONFIG*>(l->daConfigItems.pData);
  const U32 n = std::min<U32>(l->nNumberConfig, (U32)std::max(0, (int)l->daConfigItems.nMembers));
  if (bActive()) {
    for (U32 i = 0; i < n; ++i) {
      const U32 v = items[i].u32ConfigValu;
      switch (items[i].tConfigId) {
        case KEELAR_EXT_PROP_ON: vTakePropeller(true, v, false, 0); break;
        case KEELAR_EXT_THRUST: vTakePropeller(false, 0, true, (U8)v); break;
        case KEELAR_EXT_MOTOR_HEADING: s_u16MotorHeading = (U16)v; break;
        case KEELAR_EXT_TRIM: s_u8NgTrimPosition = (U8)v; break;
        default: break;
      }
    }
    s_u32TimeoutCounter = 0;
  }
  GMSG_KEELAR_DBCONFIG out[4];
  U32 count = 0;
  if (!bActive()) {
    out[count++] = {KEELAR_EXT_UNIT_PRESENT, 0};
  } else {
    out[count++] = {KEELAR_EXT_UNIT_PRESENT, 1};
    F32 v = 0.0f;
    if (bFetchValid("IDEP", &v))
      out[count++] = {KEELAR_EXT_DEPTH_FT, (U32)std::floor(DATATYPE_dConvertUnitToUnit(v, G_DU_METERS, G_DU_FEET) + 0.5)};
    if (bFetchValid("ITMP", &v))
      out[count++] = {KEELAR_EXT_WATER_TEMP_F,
                      (U32)(S32)std::floor(DATATYPE_dConvertUnitToUnit(v, G_DU_CELSIUS, G_DU_FAHRENHEIT) + 0.5)};
    if (bFetchValid("IHDM", &v)) out[count++] = {KEELAR_EXT_HEADING, (U32)std::floor(v + 0.5f)};
  }
  GMSG_KEELAR_CFGLIST answer{0, count, {(S32)count, out}};
  (void)U_GMSG_bSendMsgNoReply(mbox, &pInfo->Header.SrcAddress, GMSG_ID_KEELAR_EXT_STATUS_ACK, &DT_GMSG_KEELAR_CFGLIST,
                               &answer, 0);
  return TRUE;
}

BOOLEAN bStatusChange(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  const U32 word = *static_cast<const U32*>(pInfo->pStructMsg);
  const U32 change = GMSG_KEELAR_u32StatusChange(word);
  KEELAR_vStatusChange(change, GMSG_KEELAR_u16StatusParam(word));
  vAck(mbox, pInfo, change == KEELAR_STATUS_START_UPLOAD ? GMSG_ID_KEELAR_START_UPLOAD_ACK : GMSG_ID_KEELAR_ACK);
  return TRUE;
}

BOOLEAN bCommand(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  const auto* c = static_cast<const GMSG_KEELAR_CMD*>(pInfo->pStructMsg);
  log_me("KEELAR: command %u from the autopilot", (unsigned)c->u32Command);
  vAck(mbox, pInfo);
  if (c->u32Command == KL_CMD_STOP_AUTOUPLOAD) T_KEELAR_vEndAutoUpload();
  return TRUE;
}

BOOLEAN bOperationStatus(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  const auto* o = static_cast<const GMSG_KEELAR_OPSTATUS*>(pInfo->pStructMsg);
  if (s_bNavigationActive || s_bRecordActive || s_bAutoPilotActive) {
    s_u32DistTraveled = o->u32Distance1 / 10;
    s_u32Bearing = o->u32Bearing / 10;
    if (o->u32Command == KL_CMD_UPDATE_PLAYBACK || o->u32Command == KL_CMD_REVERSE_NAV)
      s_u32DistRemaining = o->u32Distance2 / 10;
  }
  vAck(mbox, pInfo);
  return TRUE;
}

BOOLEAN bSoftwareVersion(MBOX, GMSG_INFO* pInfo, void*, void*) {
  const auto* s = static_cast<const GMSG_KEELAR_SWUPD*>(pInfo->pStructMsg);
  if (s->u8SubCmd != KEELAR_SWUPD_HAVE_VERSION) return TRUE;
  if (s->u8FileId == 'C') s_u16KeelarSwVersion = s->u16Version;
  if (s->u8FileId == 'R') s_u16RemoteSwVersion = s->u16Version == 0 ? 1 : s->u16Version;
  log_me("KEELAR: %s software version %u", s->u8FileId == 'R' ? "remote" : "controller", (unsigned)s->u16Version);
  return TRUE;
}

BOOLEAN bNameChange(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  const auto* n = static_cast<const GMSG_KELR_U_NAME_CHANGE*>(pInfo->pStructMsg);
  U8 text[12] = {};
  KEELAR_vNameFromLink(text, n->uName);
  memcpy(s_acActiveNameStr, text, sizeof s_acActiveNameStr);
  vAck(mbox, pInfo);
  return TRUE;
}

void vDropScreenshot() {
  if (s_pu8Screenshot != nullptr) H_MEMORY_vFree(s_pu8Screenshot);
  s_pu8Screenshot = nullptr;
  s_u32ScreenshotLength = 0;
  s_u32ScreenshotReceived = 0;
}

}  // namespace

void KEELAR_vScreenshot(const GMSG_KEELAR_SCREENSHOT* s) {
  const U32 chunk = s->daData.nMembers > 0 ? (U32)s->daData.nMembers : 0;
  switch (s->u32SubCmd) {
    case 0:
      vDropScreenshot();
      // A length beyond a whole screen image is refused: the buffer would
      // wrap or exhaust the memory.
      if (s->u32Offset == 0 || s->u32Offset > KEELAR_SCREENSHOT_MAX) {
        log_me("KEELAR: screenshot of %u bytes refused", (unsigned)s->u32Offset);
        return;
      }
      s_pu8Screenshot = static_cast<U8*>(H_MEMORY_pvMallocNoWait(s->u32Offset + SCREENSHOT_SPARE));
      if (s_pu8Screenshot == nullptr) {
        log_me("KEELAR: no room for a screenshot of %u bytes", (unsigned)s->u32Offset);
        return;
      }
      s_u32ScreenshotLength = s->u32Offset;
      break;
    case 1:
      if (s_pu8Screenshot == nullptr || chunk == 0 || s->u32Offset != s_u32ScreenshotReceived ||
          chunk > s_u32ScreenshotLength - s_u32ScreenshotReceived)
        return;
      memcpy(s_pu8Screenshot + s_u32ScreenshotReceived, s->daData.pData, chunk);
      s_u32ScreenshotReceived += chunk;
      break;
    case 2: {
      if (s_pu8Screenshot == nullptr || s_u32ScreenshotReceived != s_u32ScreenshotLength) {
        vDropScreenshot();
        return;
      }
      auto* m = static_cast<MSG_KEELAR_SCREENSHOT*>(H_MEMORY_pvMalloc(sizeof(MSG_KEELAR_SCREENSHOT)));
      if (m == nullptr) {
        vDropScreenshot();
        return;
      }
      memset(m, 0, sizeof *m);
      m->Header.Cmd = CMD_ID_KEELAR_SCREENSHOT;
      m->u32Length = s_u32ScreenshotLength;
      m->pData = s_pu8Screenshot;
      s_pu8Screenshot = nullptr;
      s_u32ScreenshotLength = 0;
      s_u32ScreenshotReceived = 0;
      if (L_MBOX_Send(M_MMC, m, 3, 0) != lsSUCCESS) {
        H_MEMORY_vFree(m->pData);
        H_MEMORY_vFree(m);
      }
      break;
    }
    default:
      break;
  }
}

namespace {

BOOLEAN bScreenshot(MBOX, GMSG_INFO* pInfo, void*, void*) {
  KEELAR_vScreenshot(static_cast<const GMSG_KEELAR_SCREENSHOT*>(pInfo->pStructMsg));
  return TRUE;
}

// ------------------------------------------------------------ service advertising
void vRegisterService() {
  U32 address = 0;
  if (!GMSG_bUnitAddress(&address) || address == 0) return;
  if (s_bServiceRegistered && address == s_u32RegisteredIP) return;
  if (s_bServiceRegistered) (void)U_GMSG_bUnregisterMailbox(M_KEELAR);
  s_bServiceRegistered = false;
  char url[256];
  snprintf(url, sizeof url, "service:Keelar.%s://%s:%d", "strelmon", SERVICE_sDotted(address).c_str(),
           (int)KEELAR_TCP_PORT);
  SLPHandle h = SERVICE_hOpenServiceHandleAt(address);
  if (h == nullptr) return;
  SLPError reported = SLP_OK;
  const SLPError err = SLPReg(h, url, 0xFFFF, nullptr, "(SupportsAltovar=true)", SLP_TRUE, SERVICE_vRegCallback,
                              &reported);
  SERVICE_vCloseServiceHandle(h);
  if (err != SLP_OK || reported != SLP_OK) return;
  if (!U_GMSG_bRegisterMailbox(M_KEELAR, RES_GMSG_KEELAR, SEMA_GMSG_KEELAR, s_KEELAR_MsgMapInfo,
                               (U16)KEELAR_TCP_PORT))
    return;
  s_bServiceRegistered = true;
  s_u32RegisteredIP = address;
  log_me("KEELAR: advertised %s", url);
}

void vTick() {
  if (s_bUnitFound && ++s_u32TimeoutCounter > SILENT_TICKS_LOST) {
    vHandleUnitFound(false);
    (void)U_GMSG_bDisconnect(M_KEELAR, &s_sKeelarAddress);
  }
  if (s_bRecordActive || s_bNavigationActive) {
    U32 now = 0;
    if (H_DATABASE_bFetchU32(FCID("IDTM"), &now)) vWriteU32("IETM", now - s_u32ActiveStartTime);
  }
  if (s_bRecordActive) T_KEELAR_vLocalRecordTick();
  vRegisterService();
}

// ------------------------------------------------------------ settings
void vNewData(const MESSAGE_NEW_DATA* m) {
  const FOURCHARID key = m->FourCharId;
  if (key == FCID("IPRP")) {
    if (s_bUnitFound) vSendCommand(KL_CMD_SET_PROP, m->dbValue.u32Val & 0xFF);
  } else if (key == FCID("IPPT")) {
    if (s_bUnitFound) vSendCommand(KL_CMD_SET_THRUST, (U32)std::lround(m->dbValue.fVal * 2.0f));
  } else if (key == FCID("IERD")) {
    if (m->dbValue.u32Val == 0) vHandleUnitFound(false);
  } else if (key == FCID("CCST")) {
    s_u32SystemState = m->dbValue.u32Val;
  } else if (key == FCID("IPFI")) {
    // Recording needs a position.
    if (m->dbValue.u32Val != 0 && s_bNavAllowed) {
      T_KEELAR_vRegister_Record_Menu(FALSE, TRUE);
    } else {
      T_KEELAR_vRegister_Record_Menu(TRUE, FALSE);
    }
  } else if (T_KEELAR_bIsTravellingKey(key) || key == FCID("SIAU")) {
    // A setting changed on the unit; the counters only while the autopilot
    // may navigate.
    const bool counter = key == FCID("SIID") || key == FCID("SWID");
    if (s_bUnitFound && (!counter || s_bNavAllowed)) T_KEELAR_vSetConfigItem(key, T_KEELAR_u32ConfigValue(key));
    if (key == FCID("SIAU") && s_bUnitFound && m->dbValue.u32Val != 0) T_KEELAR_vStartAutoUpload();
  } else if (key == FCID("ICAC")) {
    T_KEELAR_vRegister_StayvoHere_Quickvo(m->dbValue.u32Val != 0 && s_bNavAllowed ? FALSE : TRUE);
  } else if (key == FCID("ICWP")) {
    const BOOLEAN show = (m->dbValue.u32Val & 0xFFFF) == 0xFFFF && s_bNavAllowed ? TRUE : FALSE;
    T_KEELAR_vRegister_StayvoHere_Quickvo(show ? FALSE : TRUE);
    T_KEELAR_vRegister_MarkStayvo_Quickvo(show ? FALSE : TRUE);
  } else if (key == FCID("CTRE")) {
    T_KEELAR_vRegister_Retravo_Quickvo(m->dbValue.u32Val != 0 && s_bNavAllowed ? FALSE : TRUE);
  } else if (key == FCID("SINE")) {
    s_bNavEnabled = m->dbValue.u32Val != 0;
    // The permission before the exchange starts: an autopilot told that it
    // may not navigate when this went off hears that it may again. The
    // exchange's answer synchronises the navigation, once.
    const bool changed = bCheckNavAllowed();
    if (s_bUnitFound && s_bNavEnabled) vStartConfigExchange();
    if (changed) {
      if (!s_bNavAllowed)
        KEELAR_vStatusChange(KEELAR_STATUS_NAVIGATION_CANCELLED, s_u16StatusParam);
      else if (!s_bConfigPending)
        vSyncNavigation();
    }
  }
}

void vSetDefaults(bool bForce) {
  const U32 priority = bForce ? P_NORMAL : P_DEFAULT_SETTING;
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("SINE"), TRUE, priority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  T_KEELAR_vSetConfigDefaults(priority);
  if (bForce && s_u32SystemState != STATE_POINT_OF_SALE && !s_bUnitFound) {
    (void)H_DATABASE_bUpdateValueBoolean(FCID("SIUF"), FALSE, P_NORMAL);
    if (s_bPreviouslyFound) {
      T_KEELAR_vRemove_Keelar_SubMenu();
      log_me("KEELAR: the autopilot forgotten, its sub-menu removed");
    }
    s_bPreviouslyFound = false;
  }
}

void vCreateKeys() {
  for (const char* key : {"IPMD", "IPNO", "IPRA", "IPAH", "IPAO", "IPCA", "IPMS", "IPPL", "IPRP", "IPUF", "IPNE",
                          "SIUF", "SIAU", "IETM"}) {
    DB_DATA_TYPE v{};
    v.u32Val = 0;
    const DB_ATTRIBUTES a = {D_UNKNOWN, nullptr, DB_NO_TIMEOUT};
    H_DATABASE_vReadOrSetDefault(KEELAR_Fc(key), &v, KEY_PRIORITY, &a);
  }
  DB_DATA_TYPE thrust{};
  thrust.fVal = 0.0f;
  const DB_ATTRIBUTES a = {D_UNKNOWN, nullptr, DB_NO_TIMEOUT};
  H_DATABASE_vReadOrSetDefault(FCID("IPPT"), &thrust, KEY_PRIORITY, &a);
  T_KEELAR_vCreateConfigKeys();
  // A connection is never carried over a restart.
  vWriteBool("IPUF", false);
  vWriteBool("IPNE", false);
}

// Returns FALSE when the task is to end.
bool bHandleMail(void* pMsg) {
  auto* g = static_cast<GENERIC_MESSAGE*>(pMsg);
  bool goOn = true;
  switch (g->Cmd) {
    case CMD_ID_SHUTDOWN:
      goOn = false;
      break;
    case CMD_ID_NEW_DATA:
      vNewData(static_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_RESET_POS:
      vSetDefaults(true);
      break;
    case CMD_ID_RUN_SYSTEM:
      s_bRunning = true;
      break;
    case CMD_ID_GMSG_RECEIVE:
      (void)U_GMSG_bHandleReceive(static_cast<MSG_GMSG_RECEIVE*>(pMsg));
      break;
    case CMD_ID_KEELAR:
      KEELAR_vRequest(static_cast<KEELAR_DATA_MSG*>(pMsg));
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMsg);
  return goOn;
}

}  // namespace

const GMSG_MAP_INFO s_KEELAR_MsgMapInfo[] = {
    {GMSG_ID_STATUS, &bAccept, &DT_GMSG_STATUS, nullptr, nullptr},
    {GMSG_ID_KEELAR_REGISTER, &bRegister, &DT_GMSG_KEELAR_REGISTER, nullptr, nullptr},
    {GMSG_ID_KEELAR_STATUS_REPORT, &bStatusReport, &DT_GMSG_KEELAR_STATUS, nullptr, nullptr},
    {GMSG_ID_KEELAR_EXT_STATUS, &bExtStatus, &DT_GMSG_KEELAR_CFGLIST, nullptr, nullptr},
    {GMSG_ID_KEELAR_STATUS_CHANGE, &bStatusChange, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_KEELAR_COMMAND, &bCommand, &DT_KEELAR_COMMAND, nullptr, nullptr},
    {GMSG_ID_KEELAR_OPERATION_STATUS, &bOperationStatus, &DT_GMSG_KEELAR_OPSTATUS, nullptr, nullptr},
    {GMSG_ID_KEELAR_SWUPDATE, &bSoftwareVersion, &DT_GMSG_KEELAR_SWUPD, nullptr, nullptr},
    {GMSG_ID_KEELAR_SCREENSHOT, &bScreenshot, &DT_GMSG_KEELAR_SCREENSHOT, nullptr, nullptr},
    {GMSG_ID_KELR_U_NAME_CHANGE, &bNameChange, &DT_GMSG_KELR_U_NAME_CHANGE, nullptr, nullptr},
    {GMSG_ID_KEELAR_AUTH, &bAuthenticate, &DT_KEELAR_AUTH, nullptr, nullptr},
    {GMSG_ID_KELR_MOTORINIT_ACK, &bMotorInit, &DT_GMSG_KEELAR_CFGLIST, nullptr, nullptr},
    {GMSG_ID_KEELAR_DELETE_WAYPT_ACK, &bAccept, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_KEELAR_DELETE_STERNIX_ACK, &bAccept, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_KELR_U_STORE_STERNIX, &T_KEELAR_bGmsgStoreSternix, &DT_KELR_U_STERNIX, nullptr, nullptr},
    {GMSG_ID_KEELAR_UPLOAD_STERNIX, &T_KEELAR_bGmsgUploadSternix, &DT_KELR_U_STERNIX, nullptr, nullptr},
    {GMSG_ID_KELR_U_DELETE_STERNIX, &T_KEELAR_bGmsgDeleteSternix, &DT_KELR_U_STERNIX, nullptr, nullptr},
    {GMSG_ID_KEELAR_GET_STERNIX_DATA, &T_KEELAR_bGmsgGetSternixData, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_KEELAR_QUERY_STERNIXS, &T_KEELAR_bGmsgQuerySternixs, &DT_GMSG_KEELAR_QUERY, nullptr, nullptr},
    {GMSG_ID_KELR_U_FOLLOW_STERNIX_ACK, &T_KEELAR_bGmsgFollowSternixAck, &DT_KELR_U_STERNIX, nullptr, nullptr},
    {GMSG_ID_KELR_U_FOLLOW_STERNIX, &T_KEELAR_bGmsgFollowSternix, &DT_KELR_U_STERNIX, nullptr, nullptr},
    {GMSG_ID_KELR_U_START_RECORDING, &T_KEELAR_bGmsgRecordSternix, &DT_GMSG_KELR_U_STERNIX_HDR, nullptr, nullptr},
    {GMSG_ID_KELR_U_START_STAYVO, &T_KEELAR_bGmsgStartStayvo, &DT_GMSG_KELR_U_WAYPOINT, nullptr, nullptr},
    {GMSG_ID_KELR_U_GOTO_STAYVO, &T_KEELAR_bGmsgGoToStayvo, &DT_GMSG_KELR_U_WAYPOINT, nullptr, nullptr},
    {GMSG_ID_KEELAR_CONFIG_ITEM, &T_KEELAR_bGmsgConfigItem, &DT_GMSG_KEELAR_CFGITEM, nullptr, nullptr},
    {GMSG_ID_KEELAR_CONFIG_LIST, &T_KEELAR_bGmsgConfigList, &DT_GMSG_KEELAR_CFGLIST, nullptr, nullptr},
    {GMSG_ID_KEELAR_ACK, &bAccept, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_KEELAR_STARTUPCONFIG_ACK, &bStartupConfigAck, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_KELR_U_STORE_WP_ACK, &T_KEELAR_bGmsgStoreAck, &DT_GMSG_KELR_U_WAYPOINT, nullptr, nullptr},
    {GMSG_ID_KELR_U_STORE_STERNIX_ACK, &T_KEELAR_bGmsgStoreAck, &DT_KELR_U_STERNIX, nullptr, nullptr},
    {GMSG_ID_KEELAR_MARKFOR_UID_ACK, &T_KEELAR_bGmsgMarkMultipleAck, &DT_UNSIGNED64, nullptr, nullptr},
    {GMSG_ID_KEELAR_QUERY_WAYPOINTS, &T_KEELAR_bGmsgQueryWaypoints, &DT_GMSG_KEELAR_QUERY, nullptr, nullptr},
    {GMSG_ID_KEELAR_GET_WAYPOINTS, &T_KEELAR_bGmsgGetWaypoints, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_KEELAR_GET_WAYPOINT_DATA, &T_KEELAR_bGmsgGetWaypointData, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_KELR_U_STORE_WAYPOINT, &T_KEELAR_bGmsgStoreWaypoint, &DT_GMSG_KELR_U_WAYPOINT, nullptr, nullptr},
    {GMSG_ID_KELR_U_UPLOAD_WAYPT, &T_KEELAR_bGmsgUploadWaypoint, &DT_GMSG_KELR_U_WAYPOINT, nullptr, nullptr},
    {GMSG_ID_KELR_U_UPDATE_WAYPOINT, &T_KEELAR_bGmsgUpdateWaypoint, &DT_GMSG_KELR_U_WAYPOINT, nullptr, nullptr},
    {GMSG_ID_KELR_U_DELETE_WAYPOINT, &T_KEELAR_bGmsgDeleteWaypoint, &DT_GMSG_KELR_U_WAYPOINT, nullptr, nullptr},
    {GMSG_ID_KELR_U_GOTO_WAYPOINT, &T_KEELAR_bGmsgGoToWaypoint, &DT_GMSG_KELR_U_WAYPOINT, nullptr, nullptr},
    {GMSG_ID_KELR_U_FOLLOW_ROUTE, &T_KEELAR_bGmsgFollowRoute, &DT_GMSG_KELR_U_ROUTE, nullptr, nullptr},
    {GMSG_ID_KELR_U_UPDATE_ROUTE, &T_KEELAR_bGmsgUpdateRoute, &DT_GMSG_KELR_U_ROUTE, nullptr, nullptr},
    {GMSG_ID_KELR_U_ROUTE_ADD, &T_KEELAR_bGmsgRouteAdd, &DT_GMSG_KELR_U_WAYPOINT, nullptr, nullptr},
    {GMSG_ID_KELR_U_FOLLOW_CONTOUR, &T_KEELAR_bGmsgFollowContour, &DT_KELR_U_STERNIX, nullptr, nullptr},
    {GMSG_ID_KELR_U_UPDATE_CONTOUR, &T_KEELAR_bGmsgUpdateContour, &DT_KELR_U_STERNIX, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

void KEELAR_vKeepActiveName(const char* pcName) {
  memset(s_acActiveNameStr, 0, sizeof s_acActiveNameStr);
  if (pcName != nullptr) strncpy(s_acActiveNameStr, pcName, sizeof s_acActiveNameStr - 1);
}
void KEELAR_vSetRemainingDistFt(U32 u32Feet) { s_u32DistRemaining = u32Feet; }
bool KEELAR_bCanRecordOnAutopilot(void) { return s_bNavEnabled && s_bUnitFound && !s_bInCmdLockout; }
void KEELAR_vClearRecordFlag(void) { s_bRecordActive = false; }
void KEELAR_vSend(U32 u32Id, const G_DATA_TYPE* pType, const void* pBody) { vSend(u32Id, pType, pBody); }
void KEELAR_vAnswer(MBOX mbox, const GMSG_INFO* pInfo, U32 u32Id, const G_DATA_TYPE* pType, const void* pBody) {
  vAnswer(mbox, pInfo, u32Id, pType, pBody);
}
bool KEELAR_bNavEnabled(void) { return s_bNavEnabled; }
bool KEELAR_bConnected(void) { return s_bUnitFound; }
bool KEELAR_bPreviouslyFound(void) { return s_bPreviouslyFound; }
bool KEELAR_bNavigationActive(void) { return s_bNavigationActive; }
void KEELAR_vNavigationHandedToRoute(void) {
  if (!s_bNavigationActive) return;
  T_NAV_vUpdateKeelarAlarms(FALSE, FALSE);
  s_bNavigationActive = false;
}
KEELAR_ITEM_KIND KEELAR_eActiveItemKind(void) {
  if (s_bRecordActive) return KEELAR_ITEM_RECORDING;
  if (!KEELAR_rSternixState().bPlayBackActive) return KEELAR_ITEM_NONE;
  U32 ipmd = 0;
  (void)H_DATABASE_bFetchU32(FCID("IPMD"), &ipmd);
  return ipmd == 1 ? KEELAR_ITEM_TRACK_START : ipmd == 2 ? KEELAR_ITEM_TRACK_END : KEELAR_ITEM_NONE;
}
bool KEELAR_bNavAllowed(void) { return s_bNavAllowed; }
void KEELAR_vStartUpExchangeEnds(void) {
  if (!s_bStartUp && !s_bSyncAfterUpload) return;
  s_bSyncAfterUpload = false;
  // Unauthenticated, the authentication synchronises (commands travel
  // enciphered).
  if (s_bUnitFound && s_bNavEnabled && s_bAuthenticated) vSyncNavigation();
  s_bStartUp = false;
}
bool KEELAR_bRecording(void) { return s_bRecordActive; }
BOOLEAN T_KEELAR_bIsSternixRecordActive(void) { return s_bRecordActive ? TRUE : FALSE; }

void T_KEELAR_vSendGmsgCmdNoParam(U32 u32Cmd) { vSendCommand(u32Cmd, 0); }
void T_KEELAR_vSendGmsgCmdOneParam(U32 u32Cmd, U32 u32Param) { vSendCommand(u32Cmd, u32Param); }
void T_KEELAR_vEraseKeelarData(void) { vSendCommand(KL_CMD_ERASE_TWR, 0); }
void KEELAR_vAskVersion(U8 u8File) { vAskVersion(u8File); }
void KEELAR_vSendSwUpdate(U8 u8File, U16 u16Port) {
  GMSG_KEELAR_SWUPD q{KEELAR_SWUPD_LOAD_FILE, u8File, u16Port};
  vSend(GMSG_ID_KEELAR_SWUPDATE, &DT_GMSG_KEELAR_SWUPD, &q);
}

U32 KEELAR_u32GetKeelarRemainDistFt(void) { return s_u32DistRemaining; }
U32 KEELAR_u32GetKeelarBearingDeg(void) { return s_u32Bearing; }
U16 T_KEELAR_u16GetVersion(void) { return s_u16KeelarSwVersion; }
U16 T_KEELAR_u16GetRemoteSwVersion(void) { return s_u16RemoteSwVersion; }
void KEELAR_vGetActiveStr(char* pcDest) {
  if (pcDest != nullptr) memcpy(pcDest, s_acActiveNameStr, sizeof s_acActiveNameStr);
}

void T_KEELAR_vSetActiveStr(const char* pcName) {
  memset(s_acActiveNameStr, 0, sizeof s_acActiveNameStr);
  if (pcName != nullptr) strncpy(s_acActiveNameStr, pcName, sizeof s_acActiveNameStr);
  GMSG_KELR_U_NAME_CHANGE n{};
  n.u32Command = KL_CMD_UPDATE_STERNIX_NAME;
  U8 text[13] = {};
  memcpy(text, s_acActiveNameStr, sizeof s_acActiveNameStr);
  U_UNICODE_vFromXJ(n.uName, text, 12, nCurrentLanguage());
  vSend(GMSG_ID_KELR_U_NAME_CHANGE, &DT_GMSG_KELR_U_NAME_CHANGE, &n);
}

void KEELAR_vTask(void) {
  L_MBOX_DefineSema(M_KEELAR, SEMA_MBOX_KEELAR);
  if (H_DATABASE_bUpdateEverythingU32(FCID("TIP2"), M_KEELAR, KEY_PRIORITY, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the KEELAR Task Mailbox");
  }
  vCreateKeys();
  vSetDefaults(false);
  for (const char* key : s_apcWatched)
    (void)H_DATABASE_bRegisterForDataWithConditions(KEELAR_Fc(key), M_KEELAR, TRUE, FALSE, FALSE);
  s_bPreviouslyFound = bKeyTrue("SIUF");
  BOOLEAN nav = TRUE;
  (void)H_DATABASE_bFetchBoolean(FCID("SINE"), &nav);
  s_bNavEnabled = nav != FALSE;
  U_KLCRYPT_vInit();
  TIMER_INFO* timer = nullptr;
  static const SEMA s_waitList[] = {SEMA_TIMER_KEELAR, SEMA_MBOX_KEELAR, 0};
  for (;;) {
    if (s_bRunning && timer == nullptr) {
      timer = L_TIMER_Allocate();
      if (timer != nullptr) (void)L_TIMER_Start(timer, 1000, 1000, SEMA_TIMER_KEELAR);
    }
    const S32 fired = L_SEMA_WaitMultiple(s_waitList);
    if (fired == SEMA_TIMER_KEELAR) {
      vTick();
    } else if (fired == SEMA_MBOX_KEELAR) {
      while (void* pMsg = L_MBOX_Receive(M_KEELAR)) {
        if (!bHandleMail(pMsg)) {
          if (timer != nullptr) {
            (void)L_TIMER_Stop(timer);
            (void)L_TIMER_Release(timer);
          }
          vDropScreenshot();
          (void)L_TASK_Terminate(TASK_KEELARTASK);
          return;
        }
      }
    } else {
      L_CLOCK_Sleep(1000);
    }
  }
}
