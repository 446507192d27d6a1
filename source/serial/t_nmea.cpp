// The NMEA task: port records, source priorities, start, main loop, tick
// and mail (see t_nmea.h).
#include "source/serial/t_nmea.h"

#include <string.h>

#include "common/cmd_id.h"
#include "source/core/h_database.h"
#include "source/serial/ais_targets.h"
#include "source/serial/t_uart.h"

namespace {

constexpr U32 NMEA_TIMEOUT_S = 4;
constexpr U32 NMEA_TICK_MS = 500;
constexpr int NMEA_RELEASE_TICKS = 40;  // 20 s without a receiver frees UART 0
constexpr S8 NMEA_ACQUISITION_TICKS = 40;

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

struct PORT_SCAN_STATUS {
  BOOLEAN bLocked;
  BOOLEAN bTimedOutLock;
};

NMEA_PORT_INFO* s_NMEAPortInfo[PORT_INDEX_MAX] = {};
PORT_SCAN_STATUS s_aPortStatusArray[UART_CHANNELS] = {};
S32 s_s32SystemState = STATE_STARTUP;
BOOLEAN s_sbNmeaOutOn = FALSE;
S8 s_s8AcquisitionPeriod = NMEA_ACQUISITION_TICKS;
BOOLEAN s_bIgnoreInput = TRUE;
BOOLEAN s_bPortScanTimeOut = FALSE;
BOOLEAN s_bGPSDetected = FALSE;
BOOLEAN s_bExtGPSConnected = FALSE;
BOOLEAN s_bcompassIdentified = FALSE;
BOOLEAN s_balready_disconnected = TRUE;
int s_nTicks = 0;
TIMER_INFO* s_pTimer = nullptr;
// Zero-terminated; entries 3-5 are the receive queues once a port is captured.
SEMA s_aWaitList[7] = {SEMA_MBOX_NMEA, SEMA_NMEA_DETECTED, SEMA_TIMER_NMEA, 0, 0, 0, 0};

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

void* pvZeroed(size_t size) {
  void* p = H_MEMORY_pvMalloc((U32)size);
  if (p != nullptr) memset(p, 0, size);
  return p;
}

void vWriteDefault(const char* key, DB_DATA_TYPE value, DATA_TYPE type, U32 priority, DB_TEXT_RECORD text = nullptr) {
  (void)H_DATABASE_bUpdateEverything(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), value, priority, type, text, DB_NO_TIMEOUT);
}

DB_DATA_TYPE dbU32(U32 v) { return DB_dataU32(v); }
DB_DATA_TYPE dbS32(S32 v) { return DB_dataS32(v); }
DB_DATA_TYPE dbBool(BOOLEAN v) { return DB_dataU32(v ? 1u : 0u); }

void vRegister(const char* key, BOOLEAN bInvalid) {
  (void)H_DATABASE_bRegisterForDataWithConditions(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), M_NMEA, TRUE, bInvalid, FALSE);
}

// Removes a semaphore from the wait list and closes the gap, so the entries
// after it are still waited on.
void vRemoveFromWaitList(SEMA sema) {
  int out = 0;
  for (int in = 0; s_aWaitList[in] != 0; ++in) {
    if (s_aWaitList[in] != sema) s_aWaitList[out++] = s_aWaitList[in];
  }
  while (out < (int)(sizeof s_aWaitList / sizeof s_aWaitList[0])) s_aWaitList[out++] = 0;
}

void vAddReceiveQueues(void) {
  s_aWaitList[3] = SEMA_QUEUE_RX0;
  s_aWaitList[4] = SEMA_QUEUE_RX2;
  s_aWaitList[5] = SEMA_QUEUE_RX3;
  s_aWaitList[6] = 0;
}

// The SiRF binary message 129: NMEA output of GGA, GLL, GSA, GSV and RMC
// every second with checksums, at 38400 baud.
void vSendSirfToNMEA(void) {
  U8 frame[32] = {0xA0, 0xA2, 0x00, 0x18, 0x81, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
                  0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x96, 0x00, 0, 0, 0xB0, 0xB3};
  U32 sum = 0;
  for (int i = 4; i < 28; ++i) sum += frame[i];
  sum &= 0x7FFF;
  frame[28] = (U8)(sum >> 8);
  frame[29] = (U8)sum;
  (void)U_UART_bTransmitData(0, frame, (int)sizeof frame);
}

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
  s_s8AcquisitionPeriod = NMEA_ACQUISITION_TICKS;
  if (s == STATE_POINT_OF_SALE || s == STATE_BURN_IN) {
    for (U8 uart = 0; uart < UART_CHANNELS; ++uart) {
      log_me("NMEA: UART %u locked at 4800 baud", (unsigned)uart);
      (void)U_UART_bChangeBaudRate(uart, 4800);
      s_aPortStatusArray[uart].bLocked = TRUE;
    }
  }
  S32 current = 0;
  (void)H_DATABASE_bFetchS32(FCID("CCST"), &current);
  if (current == STATE_POINT_OF_SALE || current == STATE_SIMULATION) {
    (void)L_SEMA_Signal(SEMA_GPS_DETECTED);
  } else {
    s_bIgnoreInput = FALSE;
  }
  log_me("NMEA: running in system state %d", (int)s);
}

void vTick(void) {
  if (++s_nTicks == NMEA_RELEASE_TICKS) {
    NMEA_PORT_INFO* ext = T_NMEA_pPortInfo(ID_EXTERNAL_GPS);
    if (ext != nullptr && !ext->bSentenceReceived && !ext->bBinaryMsgReceived) {
      log_me("NMEA: no receiver on UART 0, port released");
      (void)U_UART_bReleaseChannel(0, TRUE);
      vRemoveFromWaitList(SEMA_QUEUE_RX0);
    }
  }
  for (NMEA_PORT_INFO* port : s_NMEAPortInfo) {
    if (port == nullptr) continue;
    ++port->nDataTimeout;
    ++port->nStateTimeout;
  }
  const S32 s = s_s32SystemState;
  if (s == STATE_POINT_OF_SALE || s == STATE_PC_CONNECT || s == STATE_INLINE_TEST) return;
  if (s_s8AcquisitionPeriod >= 0) {
    --s_s8AcquisitionPeriod;
    if (s_s8AcquisitionPeriod == 0) {
      if (s_sbNmeaOutOn) (void)H_DATABASE_bUpdateValueBoolean(FCID("SNOE"), TRUE, P_NORMAL);
      for (PORT_SCAN_STATUS& status : s_aPortStatusArray) status.bLocked = TRUE;
      s_bPortScanTimeOut = TRUE;
    }
  }
}

void vNewData(const MESSAGE_NEW_DATA* m) {
  if (m->FourCharId == FCID("SGPP")) {
    T_NMEA_vSetSourcePriorities();
  } else if (m->FourCharId == FCID("CCST")) {
    T_NMEA_vSetSystemState(m->dbValue.s32Val);
  } else if (m->FourCharId == FCID("SNOE")) {
    s_sbNmeaOutOn = m->dbValue.u32Val != 0 ? TRUE : FALSE;
  }
}

void vMail(void) {
  while (void* msg = L_MBOX_Receive(M_NMEA)) {
    auto* generic = static_cast<GENERIC_MESSAGE*>(msg);
    switch (generic->Cmd) {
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
        struct NETWORK_NMEA {
          GENERIC_MESSAGE header;
          char* pcSentence;
        };
        auto* m = static_cast<NETWORK_NMEA*>(msg);
        if (m->pcSentence != nullptr) {
          T_NMEA_vParseSentence(m->pcSentence, T_NMEA_pPortInfo(ID_NETWORK_GPS));
          H_MEMORY_vFree(m->pcSentence);
        }
        break;
      }
      default:
        break;
    }
    H_MEMORY_vDumpMail(msg);
  }
}

}  // namespace

NMEA_PORT_INFO* T_NMEA_pPortInfo(GPS_SOURCE_ID eSourceID) {
  const PORT_INDEX index = ePortIndex(eSourceID);
  return index == PORT_INDEX_INVALID ? nullptr : s_NMEAPortInfo[index];
}

NMEA_PORT_INFO* T_NMEA_pInitPortInfo(GPS_SOURCE_ID eSourceID) {
  const PORT_INDEX index = ePortIndex(eSourceID);
  const NMEA_PORT_INITIALIZATION_DATA* row = nullptr;
  for (const auto& r : s_aInitializationData) {
    if (r.eSourceID == eSourceID) row = &r;
  }
  if (index == PORT_INDEX_INVALID || row == nullptr) return nullptr;
  NMEA_PORT_INFO*& port = s_NMEAPortInfo[index];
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
  port->bDataReceived = port->bSentenceReceived = port->bBinaryMsgReceived = FALSE;
  port->bConfiguredSirfRxSBAS = port->bChannelIsAIS = port->bReceivedVELNED = FALSE;
  port->bCalculateCOG = bCOG;
  port->fLastCOG = 0;
  port->nDataTimeout = port->nStateTimeout = port->nWarmStarts = 0;
  port->u32PFI = 0;
  port->fPositionError = 0;
  port->RMC_Lat = port->RMC_Lon = port->RMC_pre_Lat = port->RMC_pre_Lon = 0;
  if (port->pSerialInfo != nullptr) {
    NMEA_SERIAL_INFO* serial = port->pSerialInfo;
    serial->u8Port = row->u8PortNumber;
    serial->nBaudRate = serial->nNewBaudRate = row->nBaudRate;
    serial->RxDataQueue = row->RxDataQueue;
    serial->TxDataQueue = row->TxDataQueue;
    serial->u8BaudRateIndex = serial->u8BaudShiftCounter = 0;
    if (port->pRxParseInfo != nullptr) port->pRxParseInfo->eReceiveState = WAITING_DOLLAR;
    if (row->u8PortNumber < UART_CHANNELS) s_aPortStatusArray[row->u8PortNumber] = PORT_SCAN_STATUS{};
  }
  return port;
}

void T_NMEA_vSetDefaultSettings(BOOLEAN bForce) {
  static const char* const s_apcDiagnostic[22] = {"GPS Diagnostic View"};
  const U32 prio = bForce ? P_NORMAL : P_DEFAULT_SETTING;
  vWriteDefault("SNOE", dbBool(FALSE), D_UNITS, prio);
  s_sbNmeaOutOn = FALSE;
  (void)H_DATABASE_bFetchBoolean(FCID("SNOE"), &s_sbNmeaOutOn);
  vWriteDefault("SNGE", dbBool(TRUE), D_UNITS, prio);
  vWriteDefault("SNNE", dbBool(TRUE), D_UNITS, prio);
  vWriteDefault("SVGD", dbBool(FALSE), D_UNITS, prio, s_apcDiagnostic);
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
  for (const auto& d : defaults) {
    if (NMEA_PORT_INFO* port = T_NMEA_pPortInfo(d.id)) port->GPSWritePriority = d.prio;
  }
  if (NMEA_PORT_INFO* chosen = T_NMEA_pPortInfo((GPS_SOURCE_ID)choice)) {
    chosen->GPSWritePriority = P_SELECTED_GPS_OVERRIDE;
    (void)H_DATABASE_bUpdateEverythingU32(FCID("CGPS"), choice, P_SELECTED_GPS_OVERRIDE, D_UNITS, nullptr,
                                          NMEA_TIMEOUT_S);
  }
}

void T_NMEA_vGPSDetected(NMEA_PORT_INFO* pPort) {
  if (pPort == nullptr) return;
  if (!s_bGPSDetected) {
    s_bGPSDetected = TRUE;
    log_me("NMEA: position source %d alive", (int)pPort->eSourceID);
    (void)L_SEMA_Signal(SEMA_GPS_DETECTED);
  }
  U32 pfi = 0;
  const BOOLEAN bRead = H_DATABASE_bFetchU32(FCID("IPFI"), &pfi);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), bRead ? pfi : 0, pPort->GPSWritePriority, D_UNITS, nullptr,
                                        NMEA_TIMEOUT_S);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CGPS"), (U32)pPort->eSourceID, pPort->GPSWritePriority, D_UNITS,
                                        nullptr, NMEA_TIMEOUT_S);
  if (pPort->eGPSType == GPS_TYPE_COMPASS && pfi != 0 && s_balready_disconnected) {
    (void)H_DATABASE_bUpdateEverythingU32(FCID("GPSC"), 5, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
    s_balready_disconnected = FALSE;
  }
  pPort->nWarmStarts = 0;
  pPort->nDataTimeout = 0;
  if (pPort->eGPSType == GPS_TYPE_DISCONNECTED) pPort->eGPSType = GPS_TYPE_LEGACY;
  if (pPort->fcidGPSStatus != 0) {
    (void)H_DATABASE_bUpdateEverythingU32(pPort->fcidGPSStatus, (U32)pPort->eGPSType, P_NORMAL, D_UNITS, nullptr,
                                          DB_NO_TIMEOUT);
  }
  if (pPort->eSourceID == ID_EXTERNAL_GPS) {
    s_bExtGPSConnected = TRUE;
    if (pPort->pSerialInfo != nullptr && pPort->pSerialInfo->u8Port < UART_CHANNELS) {
      s_aPortStatusArray[pPort->pSerialInfo->u8Port].bLocked = TRUE;
    }
  }
  T_NMEA_vAisUpdateCollisionValues();
}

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
  return p == nullptr ? 0 : (U32)p->nDataTimeout;
}

// Later steps of this subsystem: the least behaviour.
BOOLEAN T_NMEA_bSendToNetworkDestinations(const char* pcSentence, GPS_SOURCE_ID eSourceID) {
  (void)pcSentence;
  (void)eSourceID;
  return FALSE;
}
void T_NMEA_vSirfRxSwitchToNMEA(NMEA_SERIAL_INFO* pSerialInfo) { (void)pSerialInfo; }
void T_NMEA_vInitializeGPS(NMEA_PORT_INFO* pPort, S32 s32Reset) {
  (void)pPort;
  (void)s32Reset;
}
void T_NMEA_vSetupCompassMenus(void) {}

void T_NMEA_vTask(void) {
  (void)L_MBOX_DefineSema(M_NMEA, SEMA_MBOX_NMEA);
  if (H_DATABASE_bUpdateEverythingU32(FCID("TNME"), M_NMEA, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the NMEA Task Mailbox");
  }
  T_NMEA_vSetDefaultSettings(FALSE);
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("SGPP"), M_NMEA, TRUE, FALSE, TRUE);
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("SNOE"), M_NMEA, TRUE, FALSE, TRUE);
  vRegister("CCST", FALSE);
  vRegister("SFEF", FALSE);
  vRegister("IERD", FALSE);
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
  for (U8 uart : {0, 2, 3}) (void)U_UART_bRegisterForChannel(uart, '!', SEMA_NMEA_DETECTED);
  T_NMEA_vAisInitPool();
  s_bPortScanTimeOut = FALSE;
  for (PORT_SCAN_STATUS& status : s_aPortStatusArray) status = PORT_SCAN_STATUS{};
  vRegister("GPSC", TRUE);
  S32 state = STATE_STARTUP;
  if (H_DATABASE_bFetchS32(FCID("CCST"), &state)) s_s32SystemState = state;
  for (;;) {
    const S32 fired = L_SEMA_WaitMultiple(s_aWaitList);
    if (fired == SEMA_NMEA_DETECTED) {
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
