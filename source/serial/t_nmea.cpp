// The NMEA task: port records, source priorities, start, main loop, tick
// and mail (see t_nmea.h).
#include "source/serial/t_nmea.h"

#include <string.h>

#include <math.h>
#include <stdio.h>
#include <time.h>

#include "source/base/cmd_id.h"
#include "data/icons.h"
#include "source/common/menu_types.h"
#include "source/common/u_convert.h"
#include "source/common/u_netdest.h"
#include "source/common/u_srvmonitor.h"
#include "source/core/h_database.h"
#include "source/core/t_gmsg.h"
#include "source/netif/netif.h"
#include "source/serial/ais_targets.h"
#include "source/common/n2k_data_id.h"
#include "source/nmea2k/t_ethbcast.h"
#include "source/nmea2k/u_nmea_adaptor.h"
#include "source/serial/serial_upcalls.h"
#include "source/serial/t_uart.h"
#include "source/sonar/sonar_upcalls.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_menu.h"

namespace {

// Passed as the database timeout of the CGPS and IPFI writes, where the other writes in this task
// pass DB_NO_TIMEOUT.
constexpr U32 NMEA_TIMEOUT_S = 4;
// Period of the task timer; each expiry runs vTick, so every tick count here is in units of 500
// ms.
constexpr U32 NMEA_TICK_MS = 500;
// Compared with s_nTicks by equality, and s_nTicks is never reset in this task, so the release
// check in vTick runs on the 40th tick only.
constexpr int NMEA_RELEASE_TICKS = 40;  // 20 s without a receiver frees UART 0
// Length of the receiver scan window in ticks: 40 × 500 ms = 20 s. vTick counts it down to 0,
// locks every UART there, then takes it to -1, after which the transmit branch runs.
constexpr S8 NMEA_ACQUISITION_TICKS = 40;

// One row per source: its transport, UART number and baud rate, receive and transmit queues,
// database write priority and status key. T_NMEA_pInitPortInfo copies the row into the source's
// NMEA_PORT_INFO; a zero queue or key means the port has none.
struct NMEA_PORT_INITIALIZATION_DATA {
  GPS_SOURCE_ID eSourceID;
  NMEA_PORT_TYPE ePortType;
  U8 u8PortNumber;
  int nBaudRate;
  QUEUE RxDataQueue;
  QUEUE TxDataQueue;
  U32 GPSWritePriority;
  FOURCHARID fcidGPSStatus;
};

// The AIS rows write at P_HIGHEST: a GPS sentence on an AIS port before its
// first AIS sentence beats every GPS.
const NMEA_PORT_INITIALIZATION_DATA s_aInitializationData[] = {
    {ID_NMEA2K_GPS, NMEA_PORT_TYPE_NMEA2K, 0, 0, 0, 0, P_NMEA2K_GPS, 0},
    {ID_EXTERNAL_GPS, NMEA_PORT_TYPE_SERIAL, 0, 38400, Q_RECEIVE_UART0, Q_TRANSMIT_UART0, P_EXTERNAL_GPS,
     FCID("GPSE")},
    {ID_NETWORK_GPS, NMEA_PORT_TYPE_NETWORK, 0, 0, 0, 0, P_NETWORK_GPS, 0},
    {ID_GATEWAY_ATTACHED_GPS, NMEA_PORT_TYPE_GATEWAY, 0, 0, 0, 0, P_GATEWAY_ATTACHED_GPS, FCID("GPSG")},
    {ID_REMOTE_EXTERNAL_GPS, NMEA_PORT_TYPE_GATEWAY, 0, 0, 0, 0, P_REMOTE_EXTERNAL_GPS, FCID("GPSX")},
    {ID_REMOTE_INTERNAL_GPS, NMEA_PORT_TYPE_GATEWAY, 0, 0, 0, 0, P_REMOTE_INTERNAL_GPS, FCID("GPSR")},
    {ID_EXTERNAL_AIS, NMEA_PORT_TYPE_SERIAL, 2, 4800, Q_RECEIVE_UART2, 0, P_HIGHEST, 0},
    {ID_EXTERNAL_AIS2, NMEA_PORT_TYPE_SERIAL, 3, 4800, Q_RECEIVE_UART3, 0, P_HIGHEST, 0},
};

// Scan state of one UART, indexed by UART number. bLocked is set when the port's rate must no
// longer be changed, and T_NMEA_bUartLocked reports it.
struct PORT_SCAN_STATUS {
  BOOLEAN bLocked;
  BOOLEAN bTimedOutLock;
};

// One slot per PORT_INDEX, filled on demand by T_NMEA_pInitPortInfo. A null slot means the source
// was never set up, so every T_NMEA_pPortInfo result must be tested before use.
NMEA_PORT_INFO* s_NMEAPortInfo[PORT_INDEX_MAX] = {};
PORT_SCAN_STATUS s_aPortStatusArray[UART_CHANNELS] = {};
// The system state cached from CCST: read at task start and rewritten through
// T_NMEA_vSetSystemState on each CCST change. vRunSystem, vTick and vNmeaOutput branch on it.
S32 s_s32SystemState = STATE_STARTUP;
// Mirrors the SNOE setting, which T_NMEA_vSetDefaultSettings reads back and vNmeaOutput writes.
BOOLEAN s_sbNmeaOutOn = FALSE;
// Countdown of the scan window; S8 so that it can go to -1 and mark the window as over.
S8 s_s8AcquisitionPeriod = NMEA_ACQUISITION_TICKS;
// Passed to every T_NMEA_vHandleReceive call. It starts TRUE and vRunSystem clears it unless the
// current state is point of sale or simulation.
BOOLEAN s_bIgnoreInput = TRUE;
// Set when the scan window ends; T_NMEA_bAcquisitionOver reports it.
BOOLEAN s_bPortScanTimeOut = FALSE;
// Latch making the first-detection work in T_NMEA_vGPSDetected happen once per run.
BOOLEAN s_bGPSDetected = FALSE;
BOOLEAN s_bExtGPSConnected = FALSE;
BOOLEAN s_bcompassIdentified = FALSE;
// TRUE while no compass has been written to GPSC. It lets T_NMEA_vGPSDetected write GPSC = 5 once,
// and T_NMEA_vForgetCompass write 0 once, per connection.
BOOLEAN s_balready_disconnected = TRUE;
// Set in the diagnostic state, so that vShutdown puts back the SVGD value saved in
// s_bSavedDiagnosticView.
BOOLEAN s_bDiagnosticMode = FALSE;
BOOLEAN s_bSavedDiagnosticView = FALSE;
int s_nTicks = 0;
// Allocated and started once, by the first vRunSystem.
TIMER_INFO* s_pTimer = nullptr;
// The network side: set up once the unit has its address.
bool s_bNetworkSetUp = false;
// Created once, on the first successful network setup.
NetworkDestinationsType* s_pvNetworkDestinations = nullptr;
U32 s_u32ServerMonitor = SERVER_MONITOR_INVALID;
constexpr U16 NMEA_NETWORK_PORT = 50560;
constexpr U32 NMEA_SERVER_TIMEOUT_MS = 10000;
constexpr PRIORITY NMEA_MESSAGE_PRIORITY = 3;

// Puts the same English text in every language slot. There are 22 initializers; if
// NUMBER_OF_LANGUAGES is larger, the extra entries are null pointers.
#define NMEA_TEXT(name, text)                                                                    \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
NMEA_TEXT(s_txtNMEA_0183_Output, "NMEA 0183 Output");
NMEA_TEXT(s_txtOff, "Off");
NMEA_TEXT(s_txtOn, "On");
NMEA_TEXT(GPS_Diagnostic_View, "GPS Diagnostic View");
// Parallel arrays for the output selector: text and value at the same index, Off = 0 and On = 1,
// passed with a count of 2.
const DB_TEXT_RECORD s_apOffOn[] = {s_txtOff, s_txtOn};
const U32 s_au32OffOn[] = {0, 1};

// The network message ids of the NMEA service and its data types.
constexpr U32 GMSG_ID_NMEA_REQUEST_DATA = 0x160001;
constexpr U32 GMSG_ID_NMEA_SEND_DIAG_GPS_DATA = 0x160002;
constexpr U32 GMSG_ID_NMEA_SEND_CHART_GPS_DATA = 0x160003;
constexpr U32 GMSG_ID_NMEA_RECEIVE_DATA = 0x160004;
// The request carries two U32 members, matching the 8-byte size given in
// DT_NMEA_REQUEST_DATA_TYPE; the null ends the member list.
const G_DATA_TYPE* const s_aRequestMembers[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_NMEA_REQUEST_DATA_TYPE =
    G_DATA_TYPE_STANDARD("DT_NMEA_REQUEST_DATA_TYPE", G_DF_STRUCT, G_DU_NONE, 1, 8, 0, s_aRequestMembers);
// Routes each message id arriving from the network to its handler with the listed data type; the
// all-zero row ends the table.
const GMSG_MAP_INFO s_NMEA_MsgMapInfo[] = {
    {GMSG_ID_NMEA_REQUEST_DATA, &T_NMEA_bHandleNewDataRequest, &DT_NMEA_REQUEST_DATA_TYPE, nullptr, nullptr},
    {GMSG_ID_NMEA_RECEIVE_DATA, &T_NMEA_bHandleDataRecieve, &DT_PTR_TO_STRING, nullptr, nullptr},
    {GMSG_ID_STATUS, &T_NMEA_bHandleStatus, &DT_GMSG_STATUS, nullptr, nullptr},
    {GMSG_ID_NMEA_SEND_DIAG_GPS_DATA, &T_NMEA_bHandleDiagGPSData, &DT_PTR_TO_STRING, nullptr, nullptr},
    {GMSG_ID_NMEA_SEND_CHART_GPS_DATA, &T_NMEA_bHandleChartGPSData, &DT_PTR_TO_STRING, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};
// Zero-terminated; entries 3-5 are the receive queues once a port is captured.
SEMA s_aWaitList[7] = {SEMA_MBOX_NMEA, SEMA_NMEA_DETECTED, SEMA_TIMER_NMEA, 0, 0, 0, 0};

// Unknown ids give PORT_INDEX_INVALID, which must be tested before s_NMEAPortInfo is indexed.
PORT_INDEX ePortIndex(GPS_SOURCE_ID id) {
  switch (id) {
    case ID_NETWORK_GPS: return PORT_INDEX_NETWORK_GPS;
    case ID_GATEWAY_ATTACHED_GPS: return PORT_INDEX_GATEWAY_GPS;
    case ID_EXTERNAL_GPS: return PORT_INDEX_EXTERNAL_GPS;
    case ID_INTERNAL_GPS: return PORT_INDEX_INTERNAL_GPS;
    case ID_REMOTE_EXTERNAL_GPS: return PORT_INDEX_REMOTE_EXTERNAL_GPS;
    case ID_REMOTE_INTERNAL_GPS: return PORT_INDEX_REMOTE_INTERNAL_GPS;
    case ID_NMEA2K_GPS: return PORT_INDEX_NMEA2K_GPS;
    case ID_EXTERNAL_AIS: return PORT_INDEX_EXTERNAL_AIS;
    case ID_EXTERNAL_AIS2: return PORT_INDEX_EXTERNAL_AIS2;
    default: return PORT_INDEX_INVALID;
  }
}

// The result is null when allocation fails; the memory is zeroed only on success.
void* pvZeroed(size_t size) {
  void* p = H_MEMORY_pvMalloc((U32)size);
  if (p != nullptr) memset(p, 0, size);
  return p;
}

// Only the first four characters of key form the database key, so key needs at least four. A text
// record, when given, is stored with the value.
void vWriteDefault(const char* key, DB_DATA_TYPE value, DATA_TYPE type, U32 priority, DB_TEXT_RECORD text = nullptr) {
  (void)H_DATABASE_bUpdateEverything(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), value, priority, type, text, DB_NO_TIMEOUT);
}

DB_DATA_TYPE dbU32(U32 v) { return DB_dataU32(v); }
DB_DATA_TYPE dbS32(S32 v) { return DB_dataS32(v); }
// Stores the flag as a U32, 1 or 0.
DB_DATA_TYPE dbBool(BOOLEAN v) { return DB_dataU32(v ? 1u : 0u); }

// Registers M_NMEA for the key, so its changes arrive as CMD_ID_NEW_DATA mail handled by vNewData.
void vRegister(const char* key, BOOLEAN bInvalid) {
  (void)H_DATABASE_bRegisterForDataWithConditions(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), M_NMEA, TRUE, bInvalid, FALSE);
}

// Removes a semaphore from the wait list and closes the gap, so the entries
// after it are still waited on.
void vRemoveFromWaitList(SEMA sema) {
  // Example: {MBOX, DETECTED, TIMER, RX0, RX2, RX3, 0} less RX0 gives {MBOX, DETECTED, TIMER, RX2,
  // RX3, 0, 0}. The scan stops at the first zero, and the tail is zero-filled again.
  int out = 0;
  for (int in = 0; s_aWaitList[in] != 0; ++in) {
    if (s_aWaitList[in] != sema) s_aWaitList[out++] = s_aWaitList[in];
  }
  while (out < (int)(sizeof s_aWaitList / sizeof s_aWaitList[0])) s_aWaitList[out++] = 0;
}

// Writes all three receive queues into slots 3 to 5 on every call, so a queue that
// vRemoveFromWaitList took out comes back when SEMA_NMEA_DETECTED fires again.
void vAddReceiveQueues(void) {
  s_aWaitList[3] = SEMA_QUEUE_RX0;
  s_aWaitList[4] = SEMA_QUEUE_RX2;
  s_aWaitList[5] = SEMA_QUEUE_RX3;
  s_aWaitList[6] = 0;
}

// The SiRF binary message 129: NMEA output of GGA, GLL, GSA, GSV and RMC
// every second with checksums, at 38400 baud.
void vSendSirfToNMEA(void) {
  // Only bytes 28 and 29 change: the checksum goes there, and every other byte is sent as listed.
  U8 frame[32] = {0xA0, 0xA2, 0x00, 0x18, 0x81, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
                  0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x96, 0x00, 0, 0, 0xB0, 0xB3};
  U32 sum = 0;
  // Sums the bytes from index 4 to 27, keeps 15 bits, and stores the result high byte first.
  for (int i = 4; i < 28; ++i) sum += frame[i];
  sum &= 0x7FFF;
  frame[28] = (U8)(sum >> 8);
  frame[29] = (U8)sum;
  (void)U_UART_bTransmitData(0, frame, (int)sizeof frame);
}

// Outside point of sale, PC connect and inline test, this takes over UART 0 and signals detection,
// so the receive queues join the wait list. Except in burn-in it also sends the SiRF switch at
// 38400 baud, then puts back the external port's own rate.
void vRunSystem(void) {
  const S32 s = s_s32SystemState;
  if (s != STATE_POINT_OF_SALE && s != STATE_PC_CONNECT && s != STATE_INLINE_TEST) {
    (void)U_UART_bRegisterForChannel(0, 0, UART_TAKE_OVER);
    (void)L_SEMA_Signal(SEMA_NMEA_DETECTED);
    if (s != STATE_BURN_IN) {
      (void)U_UART_bChangeBaudRate(0, 38400);
      vSendSirfToNMEA();
      while (L_QUEUE_Inquire(Q_TRANSMIT_UART0) > 0) L_CLOCK_Sleep(100);
      L_CLOCK_Sleep(100);
    }
    NMEA_PORT_INFO* ext = T_NMEA_pPortInfo(ID_EXTERNAL_GPS);
    if (ext != nullptr && ext->pSerialInfo != nullptr) (void)U_UART_bChangeBaudRate(0, (U32)ext->pSerialInfo->nBaudRate);
  }
  if (s_pTimer == nullptr) {  // a second run start keeps the running tick
    s_pTimer = L_TIMER_Allocate();
    if (s_pTimer == nullptr) FATAL_ERROR("NO TIMER");
    (void)L_TIMER_Start(s_pTimer, NMEA_TICK_MS, NMEA_TICK_MS, SEMA_TIMER_NMEA);
  }
  // Each run restarts the full 20 s scan window.
  s_s8AcquisitionPeriod = NMEA_ACQUISITION_TICKS;
  // In point of sale and burn-in, every UART is locked at 4800 at once, so the scan never changes
  // those rates.
  if (s == STATE_POINT_OF_SALE || s == STATE_BURN_IN) {
    for (U8 uart = 0; uart < UART_CHANNELS; ++uart) {
      log_me("NMEA: UART %u locked at 4800 baud", (unsigned)uart);
      (void)U_UART_bChangeBaudRate(uart, 4800);
      s_aPortStatusArray[uart].bLocked = TRUE;
    }
  }
  (void)U_MENU_bRegisterMainSelectorMenu(s_txtNMEA_0183_Output, g_MENU_txtSetupTab, MENU_NMEA_OUTPUT, FCID("SNOE"), 2,
                                         s_apOffOn, s_au32OffOn, M_ADVANCED);
  // Reads CCST again from the database, where s is the cached state.
  S32 current = 0;
  (void)H_DATABASE_bFetchS32(FCID("CCST"), &current);
  // In point of sale or simulation, input stays ignored, and the diagnostic view and GPS detection
  // are signalled with no receiver present.
  if (current == STATE_POINT_OF_SALE || current == STATE_SIMULATION) {
    T_NMEA_vRegisterDiagnosticView();
    (void)L_SEMA_Signal(SEMA_GPS_DETECTED);
  } else {
    s_bIgnoreInput = FALSE;
  }
  if (s == STATE_DIAGNOSTIC) {
    // Saves SVGD and forces it TRUE for the diagnostic run; vShutdown writes the saved value back.
    s_bDiagnosticMode = TRUE;
    (void)H_DATABASE_bFetchBoolean(FCID("SVGD"), &s_bSavedDiagnosticView);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("SVGD"), TRUE, P_NORMAL);
  }
  log_me("NMEA: running in system state %d", (int)s);
}

void vTick(void) {
  // Fires once, 40 ticks (20 s) after the timer starts, and only acts when UART 0 has heard
  // neither a sentence, a binary message nor the remote.
  if (++s_nTicks == NMEA_RELEASE_TICKS) {
    NMEA_PORT_INFO* ext = T_NMEA_pPortInfo(ID_EXTERNAL_GPS);
    // A port that only the remote's dongle speaks on is kept: released, the
    // remote would go unheard.
    if (ext != nullptr && !ext->bSentenceReceived && !ext->bBinaryMsgReceived && !ext->bRemoteReceived) {
      log_me("NMEA: no receiver on UART 0, port released");
      (void)U_UART_bReleaseChannel(0, TRUE);
      // The released port keeps the rate the release gave it: the receiver
      // scan no longer turns it.
      s_aPortStatusArray[0].bLocked = TRUE;
      // Without this, data on the released UART would still wake the task.
      vRemoveFromWaitList(SEMA_QUEUE_RX0);
    }
  }
  for (NMEA_PORT_INFO* port : s_NMEAPortInfo) {
    if (port == nullptr) continue;
    // Read by the unit network's task (T_NMEA_u32GetExternalDataTimeout).
    __atomic_fetch_add(&port->nDataTimeout, 1, __ATOMIC_RELAXED);
    ++port->nStateTimeout;
    const NMEA_STATE before = port->eState;
    T_NMEA_vHandleDetection(port);
    // nStateTimeout counts ticks in the current state: it goes to 0 whenever
    // T_NMEA_vHandleDetection changes eState.
    if (port->eState != before) port->nStateTimeout = 0;
  }
  const S32 s = s_s32SystemState;
  // Detection still runs in these states, but the scan countdown and transmit do not.
  if (s == STATE_POINT_OF_SALE || s == STATE_PC_CONNECT || s == STATE_INLINE_TEST) return;
  // Trace: 40 counts down to 0 on the 40th tick, where the ports lock. The 41st tick takes it to
  // -1, and from then on the else branch runs.
  if (s_s8AcquisitionPeriod >= 0) {
    --s_s8AcquisitionPeriod;
    if (s_s8AcquisitionPeriod == 0) {
      // SNOE is registered by this task, so rewriting it sends new-data mail, and vNmeaOutput then
      // applies the output setting now that the rates are locked.
      if (s_sbNmeaOutOn) (void)H_DATABASE_bUpdateValueBoolean(FCID("SNOE"), TRUE, P_NORMAL);
      for (PORT_SCAN_STATUS& status : s_aPortStatusArray) status.bLocked = TRUE;
      s_bPortScanTimeOut = TRUE;
    }
  } else if (s_nTicks % 2 == 0) {
    T_NMEA_vHandleTransmit();
  }
}

// The external GPS port on UART 0 that is not the heading sensor: the
// unit's output shares that UART with it.
NMEA_PORT_INFO* pOutputSharingPort(void) {
  // The result is null when the external GPS is missing, not serial, not on UART 0, or is the
  // compass. vNmeaOutput then changes no rate.
  NMEA_PORT_INFO* ext = T_NMEA_pPortInfo(ID_EXTERNAL_GPS);
  if (ext == nullptr || ext->pSerialInfo == nullptr || ext->pSerialInfo->u8Port != 0) return nullptr;
  if (ext->eGPSType == GPS_TYPE_COMPASS) return nullptr;
  return ext;
}

// On: the GPS is reconfigured first, then the shared port drops to 4800. Off: the port returns to
// 38400 with the chart sentence rate before the GPS is reconfigured.
void vNmeaOutput(BOOLEAN bOn) {
  s_sbNmeaOutOn = bOn;
  log_me("NMEA: output %s", bOn ? "on" : "off");
  // In inline test only the flag is recorded, and no port is touched.
  if (s_s32SystemState == STATE_INLINE_TEST) return;
  NMEA_PORT_INFO* port = pOutputSharingPort();
  if (port == nullptr) return;
  if (bOn) {
    T_NMEA_vConfigureGPS(-3);
    T_NMEA_vChangeBaudRate(4800, port);
  } else {
    T_NMEA_vChangeBaudRate(38400, port);
    port->eSentenceRate = NMEA_SENTENCE_RATE_CHART;
    T_NMEA_vConfigureGPS(-3);
  }
}

// Values outside nLow..nHigh are dropped silently. The format ends at '*', and
// T_NMEA_s32SendCommand appends the checksum; 5 with "$PVRQ153,%d*" gives "$PVRQ153,5*".
void vCompassCommand(const char* pcFormat, int nValue, int nLow, int nHigh) {
  if (nValue < nLow || nValue > nHigh) return;
  char text[40];
  snprintf(text, sizeof text, pcFormat, nValue);
  (void)T_NMEA_s32SendCommand(text);
}

// The local GPS values the NMEA 2000 data views show.
void vAdapt(const MESSAGE_NEW_DATA* m) {
  // Each row links a database key to an NMEA 2000 data id and the source key given with it.
  struct ROW {
    const char* key;
    U32 dataId;
    FOURCHARID source;
  };
  static const ROW s_aRows[] = {
      {"ITME", DI_CURRENT_LOCAL_TIME, FCID("NM03")},      {"IHDG", DI_COURSE_OVER_GROUND_TRUE, FCID("NM01")},
      {"ISOG", DI_SPEED_OVER_GROUND_GPS_SPEED, FCID("NM02")}, {"IDTM", DI_CURRENT_LOCAL_DATE, FCID("NM04")},
      {"IPOS", DI_POSITION_1, FCID("IPOS")},              {"IALT", DI_ALTITUDE, FCID("NM05")},
  };
  for (const ROW& row : s_aRows) {
    // Keys not in the table are ignored.
    if (m->FourCharId != MAKE_FOURCHARID(row.key[0], row.key[1], row.key[2], row.key[3])) continue;
    // Works on a copy, so the scaling below leaves the message unchanged.
    DB_DATA_TYPE value = m->dbValue;
    // Only the speed row is scaled, by 3.6; every other value passes unchanged.
    if (row.dataId == DI_SPEED_OVER_GROUND_GPS_SPEED) value.fVal *= 3.6f;
    U_NMEA_Adaptor_vDataAdapt(TRUE, row.dataId, row.source, &value);
    return;
  }
}

// Every key this task registers for comes here; any key not matched above is offered to vAdapt.
void vNewData(const MESSAGE_NEW_DATA* m) {
  const FOURCHARID key = m->FourCharId;
  if (key == FCID("IERD")) {
    T_NMEA_SetupNetworkInterface();
  } else if (key == FCID("SNOE")) {
    vNmeaOutput(m->dbValue.u32Val != 0 ? TRUE : FALSE);
  } else if (key == FCID("SCCG")) {
    T_NMEA_vConfigureGPS(-3);
  } else if (key == FCID("GPSE") || key == FCID("GPSG") || key == FCID("GPSX") || key == FCID("GPSR") ||
             key == FCID("SFEF")) {
    T_NMEA_vRegenerateGPSSourcePriorityMenu();
  } else if (key == FCID("SGPP")) {
    T_NMEA_vSetSourcePriorities();
  } else if (key == FCID("CHDR")) {
    // Sends the same command as CMD_ID_COMPASS_HDG_RATE mail, with the same 1 to 10 range.
    vCompassCommand("$PVRQ153,%d*", (int)m->dbValue.s32Val, 1, 10);
  } else if (key == FCID("CCST")) {
    T_NMEA_vSetSystemState(m->dbValue.s32Val);
  } else if (key == FCID("CVEW")) {
    log_me("T_NMEA_vHandleNewData: T_NMEA_vHandleNewData CVEW...");
    const S32 view = m->dbValue.s32Val;
    // Message detail is requested only for the inline test and diagnostic cartography views, and
    // the GPS is set up for the new view either way.
    T_NMEA_vRequestGPSMessageDetail(view == IN_LINE_TEST_LAYER || view == DIAGNOSTIC_GPS_CARTOGRAPHY ? TRUE : FALSE);
    T_NMEA_vConfigureGPS(view);
  } else {
    vAdapt(m);
  }
}

// The NMEA 2000 GPS: its position, course, speed and date-time (and, kept
// for them, HDOP and altitude) become a GGA and an RMC of the NMEA 2000 port
// once each has arrived.
struct NMEA2K_OUTPUT {
  // Time and date fields, each text ending in a comma so they join the sentences directly.
  char acTime[16];
  char acDate[16];
  // Latitude and longitude fields with their hemispheres, ending in a comma.
  char acPosition[48];
  float fCourse;
  float fSpeed;
  float fHDOP;
  float fAltitude;
  // 0 until an HDOP arrives, and 2 after.
  int nFix;
  // One nibble per input: 0x1 time and date, 0x10 position, 0x100 course, 0x1000 speed. Sentences
  // are built only at 0x1111. HDOP and altitude are not in the mask, and nothing here clears it,
  // so once complete, every handled message rebuilds both sentences.
  U32 u32Ready;
};
NMEA2K_OUTPUT s_sNmea2k{};

void vParseBuilt(char* pcSentence) {
  // Does nothing while the NMEA 2000 port is not set up.
  if (NMEA_PORT_INFO* port = T_NMEA_pPortInfo(ID_NMEA2K_GPS)) T_NMEA_vParseSentence(pcSentence, port);
}

void vNmea2kMessage(const NMEA2K_MESSAGE* m) {
  NMEA2K_OUTPUT& o = s_sNmea2k;
  if (m->fcid == FCID("ILTD") || m->fcid == FCID("ILND")) {
    // Latitude and longitude come in two packets: the pair is read again
    // when the second arrives, so a fix never joins a new latitude to the
    // longitude before it.
    double lat = 0, lon = 0;
    if (!T_ETHBCAST_bFetctNMEA2kPosition(&lat, &lon)) return;
    const double alat = fabs(lat), alon = fabs(lon);
    // Degrees and decimal minutes. Example: lat -33.5 gives 33 and 0.5 × 60 = 30.0, so
    // "3330.0000,S,". lon 151.25 gives "15115.0000,E,".
    snprintf(o.acPosition, sizeof o.acPosition, "%02d%07.4f,%c,%03d%07.4f,%c,", (int)alat, (alat - (int)alat) * 60.0,
             lat < 0 ? 'S' : 'N', (int)alon, (alon - (int)alon) * 60.0, lon < 0 ? 'W' : 'E');
    o.u32Ready |= 0x10;
  } else if (m->fcid == FCID("IHDG")) {
    o.fCourse = m->dbdata.fVal;
    o.u32Ready |= 0x100;
  } else if (m->fcid == FCID("ISOG")) {
    o.fSpeed = m->dbdata.fVal;
    o.u32Ready |= 0x1000;
  } else if (m->fcid == FCID("IDTM")) {
    // The receiver's time is UTC: taken apart without the host's time zone.
    const time_t seconds = (time_t)m->dbdata.u32Val;
    struct tm t{};
    // Returns without updating when the seconds cannot be broken down, so the ready bit stays as
    // it was.
    if (gmtime_r(&seconds, &t) == nullptr) return;
    // 3725 seconds past midnight gives "010205,".
    snprintf(o.acTime, sizeof o.acTime, "%02d%02d%02d,", t.tm_hour, t.tm_min, t.tm_sec);
    // tm_year counts from 1900, so subtracting 100 and taking the remainder by 100 gives the
    // two-digit year in the 2000s; tm_mon counts from 0, hence the + 1.
    snprintf(o.acDate, sizeof o.acDate, "%02d%02d%02d,", t.tm_mday, t.tm_mon + 1, (t.tm_year - 100) % 100);
    o.u32Ready |= 0x1;
  } else if (m->fcid == FCID("IHDP")) {
    o.fHDOP = m->dbdata.fVal;
    o.nFix = 2;
  } else if (m->fcid == FCID("IALT")) {
    o.fAltitude = m->dbdata.fVal;
  }
  if (o.u32Ready != 0x1111) return;
  char hdop[16], altitude[16], sats[8], station[8], sentence[NMEA_SENTENCE_MAX];
  snprintf(sats, sizeof sats, "%02d", 0);
  snprintf(hdop, sizeof hdop, "%3.1f", (double)o.fHDOP);
  snprintf(altitude, sizeof altitude, "%3.1f", (double)o.fAltitude);
  snprintf(station, sizeof station, "%04d", 0);
  // The fields in order: time, position, fix, satellites "00", HDOP, altitude with "M", an empty
  // field, "0", station "0000".
  snprintf(sentence, sizeof sentence, "NMGGA,%s%s%d,%s,%s,%s,M,%s,0,%s*55", o.acTime, o.acPosition, o.nFix, sats, hdop,
           altitude, ",", station);
  vParseBuilt(sentence);
  // Speed is converted from the internal unit to knots; course goes out as stored.
  snprintf(sentence, sizeof sentence, "NMRMC,%sA,%s%3.1f,%3.1f,%s,*55", o.acTime, o.acPosition,
           dConvertFromInternal(o.fSpeed, D_SPEED, U_KNOTS), (double)o.fCourse, o.acDate);
  vParseBuilt(sentence);
  // Zeroed, so slots the fetch leaves empty begin with '\0' and are skipped.
  char satellites[6][100] = {};
  if (U_NMEA_Adaptor_bFetchSatellites(satellites)) {
    for (char* text : satellites) {
      // Forces each 100-byte slot to end in a terminator before it is parsed.
      text[sizeof satellites[0] - 1] = '\0';
      if (text[0] == 'N') vParseBuilt(text);
    }
  }
}

void vGpsReset(const GPS_RESET_MSG* m) {
  NMEA_PORT_INFO* port = T_NMEA_pPortInfo(m->eSourceID);
  // Only serial ports are reset; other port types ignore the message.
  if (port == nullptr || port->ePortType != NMEA_PORT_TYPE_SERIAL) return;
  T_NMEA_vInitializeGPS(port, m->eReset);
}

void vCompassBaud(U32 baud) {
  // Only 4800, 9600 and 38400 are accepted, so the range check in vCompassCommand always passes
  // here.
  if (baud != 4800 && baud != 9600 && baud != 38400) return;
  vCompassCommand("$PVRQ152,%d*", (int)baud, 4800, 38400);
  NMEA_PORT_INFO* ext = T_NMEA_pPortInfo(ID_EXTERNAL_GPS);
  if (ext == nullptr || ext->pSerialInfo == nullptr) return;
  // Current and new rates are both set, and the UART follows at once, so the unit keeps hearing
  // the sensor at its new rate.
  ext->pSerialInfo->nBaudRate = ext->pSerialInfo->nNewBaudRate = (int)baud;
  (void)U_UART_bChangeBaudRate(ext->pSerialInfo->u8Port, baud);
}

void vCompassMode(S8 mode) {
  if (mode < 1 || mode > 4) return;
  vCompassCommand("$PVRQ150,%1d*", mode, 1, 4);
  if (mode == 1) return;
  // The sensor's first answer to a mode change is not a sentence: one
  // entry is dropped.
  NMEA_PORT_INFO* ext = T_NMEA_pPortInfo(ID_EXTERNAL_GPS);
  if (ext == nullptr || ext->pSerialInfo == nullptr) return;
  // Waits up to 10 ticks for one entry and discards it; the result is ignored.
  U16 entry = 0;
  (void)L_QUEUE_GetWaitTicks(ext->pSerialInfo->RxDataQueue, &entry, 10);
}

void vRemoteTx(const MSG_BLUETOOTH_REMOTE_GENERIC* m) {
  NMEA_PORT_INFO* ext = T_NMEA_pPortInfo(ID_EXTERNAL_GPS);
  if (ext == nullptr || ext->pSerialInfo == nullptr) return;
  const char* format = nullptr;
  // Each remote message type maps to its own command; any other type is dropped.
  switch (m->eMsgtype) {
    case BLUETOOTH_TYPE_STATUS: format = "$PVRQ127,%02x*"; break;
    case BLUETOOTH_TYPE_SET_MODE: format = "$PVRQ126,%02x*"; break;
    case BLUETOOTH_TYPE_BAUDRATE: format = "$PVRQ128,%02x*"; break;
    case BLUETOOTH_TYPE_POLLINGRATE: format = "$PVRQ129,%02x*"; break;
    default: return;
  }
  char text[32];
  snprintf(text, sizeof text, format, (unsigned)m->u8Value);
  const S32 checksum = T_NMEA_s32SendCommand(text);
  // A negative result means nothing was sent, so no reply goes back.
  if (checksum < 0) return;
  auto* reply = static_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(pvZeroed(sizeof(MSG_BLUETOOTH_REMOTE_GENERIC)));
  if (reply == nullptr) return;
  reply->Header.Cmd = CMD_ID_BLUETOOTH_REMOTE_RX;
  reply->eMsgtype = BLUETOOTH_TYPE_CHECKSUM;
  reply->u8Value = (U8)checksum;
  // Ownership of the reply passes to T_NMEA_vSendToRemote, which frees it if it cannot be
  // delivered.
  T_NMEA_vSendToRemote(reply);
}

void vShutdown(void) {
  // Puts back the SVGD value saved when the diagnostic state began.
  if (s_bDiagnosticMode) (void)H_DATABASE_bUpdateValueBoolean(FCID("SVGD"), s_bSavedDiagnosticView, P_NORMAL);
  T_NMEA_vUnregisterNetworkServer();
}

// Takes one message; FALSE when it was handed on and must not be disposed of.
bool bMail(void* msg) {
  auto* generic = static_cast<GENERIC_MESSAGE*>(msg);
  switch (generic->Cmd) {
    case CMD_ID_SHUTDOWN:
      vShutdown();
      break;
    case CMD_ID_NEW_DATA:
      vNewData(static_cast<MESSAGE_NEW_DATA*>(msg));
      break;
    case CMD_ID_RESET_POS:
      T_NMEA_vSetDefaultSettings(TRUE);
      break;
    case CMD_ID_RUN_SYSTEM:
      vRunSystem();
      break;
    case CMD_ID_NETWORK_NMEA_MESSAGE: {
      // The message is read as a header followed by a pointer to a heap string.
      struct NETWORK_NMEA {
        GENERIC_MESSAGE header;
        char* pcSentence;
      };
      auto* m = static_cast<NETWORK_NMEA*>(msg);
      if (m->pcSentence != nullptr) {
        T_NMEA_vParseSentence(m->pcSentence, T_NMEA_pPortInfo(ID_NETWORK_GPS));
        // The string is freed here after parsing; the message itself goes to H_MEMORY_vDumpMail.
        H_MEMORY_vFree(m->pcSentence);
      }
      break;
    }
    case CMD_ID_NMEA2K_MESSAGE:
      vNmea2kMessage(static_cast<NMEA2K_MESSAGE*>(msg));
      break;
    case CMD_ID_NMEA_GPS_DETECT:
      if (NMEA_PORT_INFO* port = T_NMEA_pPortInfo(static_cast<GPS_DETECT_MSG*>(msg)->eSourceID)) {
        // Marks the port as having heard a sentence, which also keeps UART 0 from release by the
        // 20 s check in vTick.
        port->bSentenceReceived = TRUE;
        T_NMEA_vGPSDetected(port);
      }
      break;
    case CMD_ID_NMEA_GPS_RATE:
      // The rate applies to every serial port whose GPS type is not disconnected.
      for (NMEA_PORT_INFO* port : s_NMEAPortInfo) {
        if (port != nullptr && port->ePortType == NMEA_PORT_TYPE_SERIAL && port->eGPSType != GPS_TYPE_DISCONNECTED) {
          T_NMEA_vSetupSentences(port, static_cast<GPS_RATE_MSG*>(msg)->view);
        }
      }
      break;
    case CMD_ID_NMEA_GPS_RESET:
      vGpsReset(static_cast<GPS_RESET_MSG*>(msg));
      break;
    case CMD_ID_COMPASS_HDG_RATE:
      vCompassCommand("$PVRQ153,%d*", static_cast<COMPASS_S8_MSG*>(msg)->s8Value, 1, 10);
      break;
    case CMD_ID_COMPASS_BAUD_RATE:
      vCompassBaud(static_cast<COMPASS_BAUD_MSG*>(msg)->u32Baud);
      break;
    case CMD_ID_COMPASS_PNR_RATE:
      vCompassCommand("$PVRQ154,%d*", static_cast<COMPASS_S8_MSG*>(msg)->s8Value, 1, 10);
      break;
    case CMD_ID_COMPASS_TEST_CMD:
      vCompassCommand("$PVRQ151,%d*", static_cast<COMPASS_S8_MSG*>(msg)->s8Value, 1, 5);
      break;
    case CMD_ID_COMPASS_MODE_CMD:
      vCompassMode(static_cast<COMPASS_S8_MSG*>(msg)->s8Value);
      break;
    case CMD_ID_GMSG_RECEIVE:
      (void)U_GMSG_bHandleReceive(static_cast<MSG_GMSG_RECEIVE*>(msg));
      break;
    case CMD_ID_GMSG_DISCONNECT:
    case CMD_ID_CLIENT_MONITOR_TIMEOUT:
    case CMD_ID_NETWORK_REGISTER_4DATA:
    case CMD_ID_SERVER_MONITOR_TIMEOUT:
      // Connection, monitor and registration mail is handed to the network handler.
      T_NMEA_vHandleNetworkMail(generic);
      break;
    case CMD_ID_BLUETOOTH_REMOTE_TX:
      vRemoteTx(static_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(msg));
      break;
    default:
      break;
  }
  return true;
}

void vMail(void) {
  // Empties the mailbox on each wake, not just one message.
  while (void* msg = L_MBOX_Receive(M_NMEA)) {
    if (bMail(msg)) H_MEMORY_vDumpMail(msg);
  }
}

}  // namespace


NMEA_PORT_INFO* T_NMEA_pPortInfo(GPS_SOURCE_ID eSourceID) {
  const PORT_INDEX index = ePortIndex(eSourceID);
  // Null both for unknown ids and for sources never set up.
  return index == PORT_INDEX_INVALID ? nullptr : s_NMEAPortInfo[index];
}

NMEA_PORT_INFO* T_NMEA_pInitPortInfo(GPS_SOURCE_ID eSourceID) {
  const PORT_INDEX index = ePortIndex(eSourceID);
  const NMEA_PORT_INITIALIZATION_DATA* row = nullptr;
  // Takes the last row with a matching id.
  for (const auto& r : s_aInitializationData) {
    if (r.eSourceID == eSourceID) row = &r;
  }
  // A source with an index but no row, such as ID_INTERNAL_GPS, gives null.
  if (index == PORT_INDEX_INVALID || row == nullptr) return nullptr;
  NMEA_PORT_INFO*& port = s_NMEAPortInfo[index];
  // Allocations are kept on a second call, so calling again resets the fields without leaking; a
  // failed allocation leaves that pointer null.
  if (port == nullptr) port = static_cast<NMEA_PORT_INFO*>(pvZeroed(sizeof(NMEA_PORT_INFO)));
  if (port == nullptr) return nullptr;
  if (row->ePortType == NMEA_PORT_TYPE_SERIAL) {
    if (port->pSerialInfo == nullptr) port->pSerialInfo = static_cast<NMEA_SERIAL_INFO*>(pvZeroed(sizeof(NMEA_SERIAL_INFO)));
    if (port->pRxParseInfo == nullptr) port->pRxParseInfo = static_cast<RX_PARSE_INFO*>(pvZeroed(sizeof(RX_PARSE_INFO)));
  }
  if (port->pGatewayGPSData == nullptr) {
    port->pGatewayGPSData = static_cast<GATEWAY_GPS_DATA*>(pvZeroed(sizeof(GATEWAY_GPS_DATA)));
  }
  BOOLEAN bCOG = TRUE;
  (void)H_DATABASE_bFetchBoolean(FCID("SCCG"), &bCOG);
  port->eSourceID = row->eSourceID;
  port->ePortType = row->ePortType;
  port->GPSWritePriority = row->GPSWritePriority;
  port->fcidGPSStatus = row->fcidGPSStatus;
  port->eState = NMEA_STATE_OFFLINE;
  port->eGPSType = GPS_TYPE_DISCONNECTED;
  port->eSentenceRate = NMEA_SENTENCE_RATE_UNKNOWN;
  port->bDataReceived = port->bSentenceReceived = port->bBinaryMsgReceived = port->bRemoteReceived = FALSE;
  port->bConfiguredSirfRxSBAS = port->bChannelIsAIS = port->bReceivedVELNED = FALSE;
  port->bCalculateCOG = bCOG;
  port->fLastCOG = 0;
  __atomic_store_n(&port->nDataTimeout, 0, __ATOMIC_RELAXED);
  port->nStateTimeout = port->nWarmStarts = 0;
  port->u32PFI = 0;
  port->fPositionError = 0;
  port->RMC_Lat = port->RMC_Lon = port->RMC_pre_Lat = port->RMC_pre_Lon = 0;
  port->bGGAHeard = port->bGSAHeard = FALSE;
  T_NMEA_vClearSkyView(port);
  if (port->pSerialInfo != nullptr) {
    NMEA_SERIAL_INFO* serial = port->pSerialInfo;
    serial->u8Port = row->u8PortNumber;
    serial->nBaudRate = serial->nNewBaudRate = row->nBaudRate;
    serial->RxDataQueue = row->RxDataQueue;
    serial->TxDataQueue = row->TxDataQueue;
    serial->u8BaudRateIndex = serial->u8BaudShiftCounter = 0;
    if (port->pRxParseInfo != nullptr) port->pRxParseInfo->eReceiveState = WAITING_DOLLAR;
    // Clears the scan state of that port's UART, so it may be scanned again.
    if (row->u8PortNumber < UART_CHANNELS) s_aPortStatusArray[row->u8PortNumber] = PORT_SCAN_STATUS{};
  }
  return port;
}

void T_NMEA_vSetDefaultSettings(BOOLEAN bForce) {
  // With bForce, values are written at P_NORMAL; without it, at P_DEFAULT_SETTING.
  const U32 prio = bForce ? P_NORMAL : P_DEFAULT_SETTING;
  vWriteDefault("SNOE", dbBool(FALSE), D_UNITS, prio);
  s_sbNmeaOutOn = FALSE;
  (void)H_DATABASE_bFetchBoolean(FCID("SNOE"), &s_sbNmeaOutOn);
  vWriteDefault("SNGE", dbBool(TRUE), D_UNITS, prio);
  vWriteDefault("SNNE", dbBool(TRUE), D_UNITS, prio);
  vWriteDefault("SVGD", dbBool(FALSE), D_UNITS, prio, GPS_Diagnostic_View);
  vWriteDefault("SGPP", dbU32(ID_AUTO_SELECT), D_UNITS, prio);
  vWriteDefault("SLBL", dbBool(TRUE), D_UNITS, prio);
  vWriteDefault("SAIS", dbBool(FALSE), D_UNITS, prio);
  vWriteDefault("STCL", dbS32(300), D_TIME, prio);
  vWriteDefault("SCHO", dbS32(0), D_SIGNED32, prio);
  vWriteDefault("SNHL", dbBool(FALSE), D_UNITS, prio);
  vWriteDefault("GPSC", dbU32(6), D_UNITS, prio);
  s_balready_disconnected = TRUE;
  s_bcompassIdentified = FALSE;
}

void T_NMEA_vSetSystemState(S32 s32State) { s_s32SystemState = s32State; }
S32 T_NMEA_s32SystemState(void) { return s_s32SystemState; }

void T_NMEA_vSetSourcePriorities(void) {
  U32 choice = ID_AUTO_SELECT;
  (void)H_DATABASE_bFetchU32(FCID("SGPP"), &choice);
  const struct {
    GPS_SOURCE_ID id;
    U32 prio;
  } defaults[] = {{ID_NMEA2K_GPS, P_NMEA2K_GPS},
                  {ID_NETWORK_GPS, P_NETWORK_GPS},
                  {ID_EXTERNAL_GPS, P_EXTERNAL_GPS},
                  {ID_GATEWAY_ATTACHED_GPS, P_GATEWAY_ATTACHED_GPS},
                  {ID_REMOTE_EXTERNAL_GPS, P_REMOTE_EXTERNAL_GPS},
                  {ID_REMOTE_INTERNAL_GPS, P_REMOTE_INTERNAL_GPS}};
  // Every set-up source returns to its default priority first, so only one port holds the
  // override.
  for (const auto& d : defaults) {
    if (NMEA_PORT_INFO* port = T_NMEA_pPortInfo(d.id)) port->GPSWritePriority = d.prio;
  }
  // When the choice names no set-up port, no port is raised and CGPS is not written.
  if (NMEA_PORT_INFO* chosen = T_NMEA_pPortInfo((GPS_SOURCE_ID)choice)) {
    chosen->GPSWritePriority = P_SELECTED_GPS_OVERRIDE;
    (void)H_DATABASE_bUpdateEverythingU32(FCID("CGPS"), choice, P_SELECTED_GPS_OVERRIDE, D_UNITS, nullptr,
                                          NMEA_TIMEOUT_S);
  }
}

void T_NMEA_vGPSDetected(NMEA_PORT_INFO* pPort) {
  if (pPort == nullptr) return;
  // The first detection registers the diagnostic view, the Nav tab and the priority menu, and
  // signals GPS detection, once per run.
  if (!s_bGPSDetected) {
    s_bGPSDetected = TRUE;
    log_me("NMEA: position source %d alive", (int)pPort->eSourceID);
    T_NMEA_vRegisterDiagnosticView();
    (void)U_MENU_bRegisterTab(g_MENU_txtNavTab, NAV_TAB_PRIORITY, &NavTab_icon, M_BASIC);
    T_NMEA_vRegenerateGPSSourcePriorityMenu();
    (void)L_SEMA_Signal(SEMA_GPS_DETECTED);
  }
  U32 pfi = 0;
  // pfi stays 0 when IPFI cannot be read, and 0 is written back.
  const BOOLEAN bRead = H_DATABASE_bFetchU32(FCID("IPFI"), &pfi);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), bRead ? pfi : 0, pPort->GPSWritePriority, D_UNITS, nullptr,
                                        NMEA_TIMEOUT_S);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CGPS"), (U32)pPort->eSourceID, pPort->GPSWritePriority, D_UNITS,
                                        nullptr, NMEA_TIMEOUT_S);
  // GPSC = 5 is written once per compass connection, only when PFI is non-zero.
  if (pPort->eGPSType == GPS_TYPE_COMPASS && pfi != 0 && s_balready_disconnected) {
    (void)H_DATABASE_bUpdateEverythingU32(FCID("GPSC"), 5, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
    s_balready_disconnected = FALSE;
  }
  pPort->nWarmStarts = 0;
  __atomic_store_n(&pPort->nDataTimeout, 0, __ATOMIC_RELAXED);
  // A port detected with no known type counts as legacy before its status key is written.
  if (pPort->eGPSType == GPS_TYPE_DISCONNECTED) pPort->eGPSType = GPS_TYPE_LEGACY;
  if (pPort->fcidGPSStatus != 0) {
    (void)H_DATABASE_bUpdateEverythingU32(pPort->fcidGPSStatus, (U32)pPort->eGPSType, P_NORMAL, D_UNITS, nullptr,
                                          DB_NO_TIMEOUT);
  }
  if (pPort->eSourceID == ID_EXTERNAL_GPS) {
    s_bExtGPSConnected = TRUE;
    // A detected external GPS locks its UART at the current rate.
    if (pPort->pSerialInfo != nullptr && pPort->pSerialInfo->u8Port < UART_CHANNELS) {
      s_aPortStatusArray[pPort->pSerialInfo->u8Port].bLocked = TRUE;
    }
  }
  T_NMEA_vAisUpdateCollisionValues();
}

// Status messages are accepted and ignored.
BOOLEAN T_NMEA_bHandleStatus(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2) {
  (void)mbox, (void)pInfo, (void)pvParam1, (void)pvParam2;
  return TRUE;
}

void T_NMEA_SetupNetworkInterface(void) {
  // Does nothing until the address is ready; IERD new data calls it again.
  if (s_bNetworkSetUp || !T_ETHERNET_bIsAddressReady()) return;
  if (!U_GMSG_bRegisterMailbox(M_NMEA, RES_NMEA, SEMA_GMSG_NMEA, s_NMEA_MsgMapInfo, NMEA_NETWORK_PORT)) {
    log_me("NMEA: no registration with the message layer on port %u", (unsigned)NMEA_NETWORK_PORT);
    return;
  }
  if (s_pvNetworkDestinations == nullptr) s_pvNetworkDestinations = U_NETWORKDEST_pvNew();
  s_u32ServerMonitor = U_SERVER_MONITOR_u32Allocate();
  if (s_u32ServerMonitor != SERVER_MONITOR_INVALID) {
    U_SERVER_MONITOR_vSetUserName(s_u32ServerMonitor, "T_NMEA");
    U_SERVER_MONITOR_vSetMailbox(s_u32ServerMonitor, M_NMEA);
    U_SERVER_MONITOR_vSetTimeoutInterval(s_u32ServerMonitor, NMEA_SERVER_TIMEOUT_MS);
  }
  // Marked done only after the mailbox registration succeeds, so a failed attempt is tried again
  // on the next call. A failed monitor allocation still counts as done.
  s_bNetworkSetUp = true;
  log_me("NMEA: registered with the message layer on port %u", (unsigned)NMEA_NETWORK_PORT);
}

// A UART number out of range reads as locked.
BOOLEAN T_NMEA_bUartLocked(U8 u8Uart) { return u8Uart < UART_CHANNELS ? s_aPortStatusArray[u8Uart].bLocked : TRUE; }
void T_NMEA_vSetIgnoreInput(BOOLEAN bIgnore) { s_bIgnoreInput = bIgnore; }
BOOLEAN T_NMEA_bAcquisitionOver(void) { return s_bPortScanTimeOut; }
void T_NMEA_vForgetCompass(void) {
  // Only acts when a compass was written to GPSC.
  if (s_balready_disconnected) return;
  (void)H_DATABASE_bUpdateEverythingU32(FCID("GPSC"), 0, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  s_bcompassIdentified = FALSE;
  s_balready_disconnected = TRUE;
}
NetworkDestinationsType* T_NMEA_pNetworkDestinations(void) { return s_pvNetworkDestinations; }
U32 T_NMEA_u32ServerMonitor(void) { return s_u32ServerMonitor; }

BOOLEAN T_NMEA_bCompassIdentified(void) { return s_bcompassIdentified; }
void T_NMEA_vSetCompassIdentified(void) { s_bcompassIdentified = TRUE; }

void T_NMEA_vLockUart(U8 u8Uart) {
  if (u8Uart < UART_CHANNELS) s_aPortStatusArray[u8Uart].bLocked = TRUE;
}

S32 T_NMEA_s32SendCommand(const char* pcSentence) {
  NMEA_PORT_INFO* ext = T_NMEA_pPortInfo(ID_EXTERNAL_GPS);
  // The result is -1 without a set-up external serial port, or for text that does not start with
  // '$' or has no '*'.
  if (ext == nullptr || ext->pSerialInfo == nullptr || pcSentence == nullptr || pcSentence[0] != '$') return -1;
  const char* star = strchr(pcSentence, '*');
  if (star == nullptr) return -1;
  char text[NMEA_SENTENCE_MAX];
  // Example: "$PVRQ153,5*" has its '*' at index 10, so head is 11 and "XX\r\n" is written from
  // index 11, XX being the checksum.
  const int head = (int)(star - pcSentence) + 1;
  // Five more bytes are needed: two hex digits, CR, LF and the terminator.
  if (head + 5 > (int)sizeof text) return -1;
  memcpy(text, pcSentence, (size_t)head);
  // The checksum is taken from the character after '$'.
  const U8 checksum = T_NMEA_u8Checksum(pcSentence + 1);
  snprintf(text + head, sizeof text - (size_t)head, "%02X\r\n", checksum);
  (void)U_UART_bTransmitData(ext->pSerialInfo->u8Port, text, (int)strlen(text));
  // Returns the checksum, 0 to 255, which vRemoteTx sends back to the remote.
  return checksum;
}

void T_NMEA_vSendToRemote(void* pvMessage) {
  // Only while the remote task's mailbox exists: messages to a mailbox
  // nobody reads would drain the memory partitions.
  U32 mbox = 0;
  BOOLEAN valid = FALSE;
  // Each message either reaches the mailbox stored in TBTR or is freed here.
  if (pvMessage == nullptr) return;
  if (!H_DATABASE_bFetchU32(FCID("TBTR"), &mbox, &valid) || !valid ||
      L_MBOX_Send((MBOX)mbox, pvMessage, NMEA_MESSAGE_PRIORITY, 0) != lsSUCCESS) {
    H_MEMORY_vFree(pvMessage);
  }
}

// The getters below return 0 when the source is not set up.
U32 T_NMEA_u32GetInternalIPFI(void) {
  const NMEA_PORT_INFO* p = T_NMEA_pPortInfo(ID_INTERNAL_GPS);
  return p == nullptr ? 0 : p->u32PFI;
}
U32 T_NMEA_u32GetExternalIPFI(void) {
  const NMEA_PORT_INFO* p = T_NMEA_pPortInfo(ID_EXTERNAL_GPS);
  return p == nullptr ? 0 : p->u32PFI;
}
U32 T_NMEA_u32GetGPSType(BOOLEAN bExternal) {
  const NMEA_PORT_INFO* p = T_NMEA_pPortInfo(bExternal ? ID_EXTERNAL_GPS : ID_INTERNAL_GPS);
  return p == nullptr ? 0 : (U32)p->eGPSType;
}
U32 T_NMEA_u32GetExternalDataTimeout(void) {
  const NMEA_PORT_INFO* p = T_NMEA_pPortInfo(ID_EXTERNAL_GPS);
  return p == nullptr ? 0 : (U32)__atomic_load_n(&p->nDataTimeout, __ATOMIC_RELAXED);
}


// Startup order: the mailbox is published in TNME, defaults are written, keys are registered, the
// ports are set up before their status keys are registered, and then the task serves the wait list
// forever.
void T_NMEA_vTask(void) {
  (void)L_MBOX_DefineSema(M_NMEA, SEMA_MBOX_NMEA);
  // A TRUE result is taken as another task already owning TNME, and is fatal.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TNME"), M_NMEA, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the NMEA Task Mailbox");
  }
  T_NMEA_vSetDefaultSettings(FALSE);
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("SGPP"), M_NMEA, TRUE, FALSE, TRUE);
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("SNOE"), M_NMEA, TRUE, FALSE, TRUE);
  vRegister("CCST", FALSE);
  vRegister("SFEF", FALSE);
  vRegister("IERD", FALSE);
  T_NMEA_SetupNetworkInterface();
  vRegister("CVEW", FALSE);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("SCCG"), TRUE, P_DEFAULT_SETTING, D_UNITS, nullptr, DB_NO_TIMEOUT);
  vRegister("SCCG", FALSE);
  (void)T_NMEA_pInitPortInfo(ID_NMEA2K_GPS);
  (void)T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("GPSE"), 0, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  (void)U_UART_bRegisterForChannel(0, '$', SEMA_NMEA_DETECTED);
  vRegister("GPSE", TRUE);
  (void)T_NMEA_pInitPortInfo(ID_NETWORK_GPS);
  (void)T_NMEA_pInitPortInfo(ID_GATEWAY_ATTACHED_GPS);
  vRegister("GPSG", TRUE);
  (void)T_NMEA_pInitPortInfo(ID_REMOTE_EXTERNAL_GPS);
  vRegister("GPSX", TRUE);
  (void)T_NMEA_pInitPortInfo(ID_REMOTE_INTERNAL_GPS);
  vRegister("GPSR", TRUE);
  (void)T_NMEA_pInitPortInfo(ID_EXTERNAL_AIS);
  (void)T_NMEA_pInitPortInfo(ID_EXTERNAL_AIS2);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("SITP"), FALSE, P_DEFAULT_SETTING, D_UNITS, nullptr, DB_NO_TIMEOUT);
  // '!' is registered on UARTs 0, 2 and 3, so sentences starting with '!', as well as '$' on UART
  // 0, signal detection.
  for (U8 uart : {0, 2, 3}) (void)U_UART_bRegisterForChannel(uart, '!', SEMA_NMEA_DETECTED);
  T_NMEA_vAisInitPool();
  s_bPortScanTimeOut = FALSE;
  // The scan state is cleared only after every port is set up.
  for (PORT_SCAN_STATUS& status : s_aPortStatusArray) status = PORT_SCAN_STATUS{};
  vRegister("GPSC", TRUE);
  S32 state = STATE_STARTUP;
  // The cached state stays at startup when CCST cannot be read.
  if (H_DATABASE_bFetchS32(FCID("CCST"), &state)) s_s32SystemState = state;
  for (;;) {
    // The wait list changes at run time as receive queues are added or removed.
    const S32 fired = L_SEMA_WaitMultiple(s_aWaitList);
    if (fired == SEMA_NMEA_DETECTED) {
      // Detection only adds the receive queues; their data is read when their own semaphores fire.
      vAddReceiveQueues();
    } else if (fired == SEMA_QUEUE_RX0) {
      T_NMEA_vHandleReceive(s_bIgnoreInput, T_NMEA_pPortInfo(ID_EXTERNAL_GPS));
    } else if (fired == SEMA_QUEUE_RX2) {
      T_NMEA_vHandleReceive(s_bIgnoreInput, T_NMEA_pPortInfo(ID_EXTERNAL_AIS));
    } else if (fired == SEMA_QUEUE_RX3) {
      T_NMEA_vHandleReceive(s_bIgnoreInput, T_NMEA_pPortInfo(ID_EXTERNAL_AIS2));
    } else if (fired == SEMA_TIMER_NMEA) {
      vTick();
    } else if (fired == SEMA_MBOX_NMEA) {
      vMail();
    }
  }
}
