// Sentence parsing and the position update of the NMEA task, with the
// parsers of the sentences that carry several values (RMC, HDG, GSA, GSV).
// Every key is written at the port's write priority with a time-out of 4 s
// unless a writer says otherwise.
#include <atomic>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "source/base/cmd_id.h"
#include "source/common/language.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_datum.h"
#include "source/navcalc/u_geomag.h"
#include "source/nmea2k/t_ethbcast.h"
#include "source/nmea2k/u_nmea_adaptor.h"
#include "source/serial/serial_upcalls.h"
#include "source/serial/t_nmea.h"
#include "source/startup/startup_upcalls.h"
#include "source/startup/t_gateway.h"

namespace {

constexpr U32 NMEA_TIMEOUT_S = 4;
constexpr U32 SAT_HOLDER_FREE = P_DEFAULT_SETTING;
constexpr U32 SAT_HOLD_MS = 3000;
constexpr int SAT_SLOTS = 20;
constexpr int SPEED_SAMPLES = 10;
constexpr int HEADING_SAMPLES = 5;

// Speed averaging of the external and the network GPS.
struct SPEED_AVERAGE {
  float afRing[SPEED_SAMPLES];
  U32 u32Counter;
  float fPrevCourse;
};
SPEED_AVERAGE s_sExternalSpeed{};
SPEED_AVERAGE s_sNetworkSpeed{};

struct HEADING_FILTER {
  float afRing[HEADING_SAMPLES];
  U32 u32Counter;
  float fPrevHeading;
};
HEADING_FILTER s_sTrueHeading{};

U32 s_u32SatHolder = SAT_HOLDER_FREE;
U32 s_u32SatHolderTick = 0;
int s_nGsvInCycle = 0;

float s_fMagDeviation = 0;
char s_cMagDevDirection = 0;
float s_fMagVar = 0;
bool s_bAisMenuSetup = false;
char s_acTalker[3] = "GP";  // of the sentence being parsed
std::atomic<bool> s_bNMEA2kGPSAlive{false};
U32 s_u32NMEA2kTick = 0;
double s_adDatumPosition[2] = {0, 0};

// The next comma-separated field; the comma becomes a terminator. nullptr
// when the text has no further field.
char* pcField(char** ppcCursor) {
  char* field = *ppcCursor;
  if (field == nullptr) return nullptr;
  char* comma = strchr(field, ',');
  if (comma != nullptr) {
    *comma = '\0';
    *ppcCursor = comma + 1;
  } else {
    *ppcCursor = nullptr;
  }
  return field;
}

// A field that must be followed by a comma (a value in the middle of a
// sentence): nullptr when the sentence ends in it.
char* pcInnerField(char** ppcCursor) {
  if (*ppcCursor == nullptr || strchr(*ppcCursor, ',') == nullptr) return nullptr;
  return pcField(ppcCursor);
}

double dNumber(const char* field) { return field == nullptr ? 0.0 : strtod(field, nullptr); }
long nNumber(const char* field) { return field == nullptr ? 0 : strtol(field, nullptr, 10); }
bool bHasNumber(const char* field) {
  if (field == nullptr) return false;
  char* end = nullptr;
  (void)strtod(field, &end);
  return end != field;
}

void vWriteFloat(const char* key, double value, U32 priority, DATA_TYPE type) {
  (void)H_DATABASE_bUpdateEverythingFloat(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), (F32)value, priority, type, nullptr, NMEA_TIMEOUT_S);
}
void vWriteU32(const char* key, U32 value, U32 priority, DATA_TYPE type = D_UNITS) {
  (void)H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), value, priority, type, nullptr, NMEA_TIMEOUT_S);
}
void vWriteU32Key(FOURCHARID key, U32 value, U32 priority, DATA_TYPE type) {
  (void)H_DATABASE_bUpdateEverythingU32(key, value, priority, type, nullptr, NMEA_TIMEOUT_S);
}

// A heap copy of one sub-record for the unit-link gateway. Sent only while
// the gateway task's mailbox key exists: copies to a mailbox nobody reads
// would drain the memory partitions.
void vSendGateway(NMEA_PORT_INFO* pPort, GATEWAY_DATA_IDS id, const void* pvRecord, size_t size) {
  U32 mbox = 0;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("TX03"), &mbox, &valid) || !valid) return;
  auto* m = static_cast<GATEWAY_DATA_MESSAGE*>(H_MEMORY_pvMallocNoWait(sizeof(GATEWAY_DATA_MESSAGE)));
  auto* data = static_cast<U8*>(H_MEMORY_pvMallocNoWait((U32)size));
  if (m == nullptr || data == nullptr) {
    H_MEMORY_vFree(m);
    H_MEMORY_vFree(data);
    return;
  }
  memset(m, 0, sizeof *m);
  memcpy(data, pvRecord, size);
  m->msg.Cmd = CMD_ID_GATEWAY_DATA;
  m->datatype = id;
  m->datasrc = pPort->eSourceID;
  m->gwdata = data;
  if (L_MBOX_Send((MBOX)mbox, m, 3, 0) != lsSUCCESS) {
    H_MEMORY_vFree(data);
    H_MEMORY_vFree(m);
  }
}

template <typename T>
void vSendGatewayRecord(NMEA_PORT_INFO* pPort, GATEWAY_DATA_IDS id, const T& record) {
  vSendGateway(pPort, id, &record, sizeof record);
}

SPEED_AVERAGE* pSpeedAverage(const NMEA_PORT_INFO* pPort) {
  if (pPort->eSourceID == ID_EXTERNAL_GPS) return &s_sExternalSpeed;
  if (pPort->eSourceID == ID_NETWORK_GPS) return &s_sNetworkSpeed;
  return nullptr;
}

// The four position fields (latitude, N/S, longitude, E/W) in degrees,
// nothing written.
bool bReadLatLon(char** ppcCursor, double* pdLat, double* pdLon) {
  char* latField = pcField(ppcCursor);
  char* ns = pcField(ppcCursor);
  char* lonField = pcField(ppcCursor);
  char* ew = pcField(ppcCursor);
  if (latField == nullptr || ns == nullptr || lonField == nullptr || ew == nullptr) return false;
  if (strlen(latField) < 2 || strlen(lonField) < 3) return false;
  if (ns[0] != 'N' && ns[0] != 'S') return false;
  if (ew[0] != 'E' && ew[0] != 'W') return false;
  const char latDeg[3] = {latField[0], latField[1], 0};
  const char lonDeg[4] = {lonField[0], lonField[1], lonField[2], 0};
  double lat = atof(latDeg) + atof(latField + 2) / 60.0;
  double lon = atof(lonDeg) + atof(lonField + 3) / 60.0;
  if (ns[0] == 'S') lat = -lat;
  if (ew[0] == 'W') lon = -lon;
  *pdLat = lat;
  *pdLon = lon;
  return true;
}

// The position update with the current time for the magnetic model.
bool bUpdatePosition(double dLat, double dLon, U32 u32Priority) {
  U32 now = 0;
  (void)H_DATABASE_bFetchU32(FCID("IDTM"), &now);
  return T_NMEA_bUpdateLatLon(POSITION_DEG{dLat, dLon}, now, u32Priority) != FALSE;
}

// A receiver heard without GGA for the keys' time-out gives its fix
// through RMC: a valid RMC is a 2D fix unless a GSA tells the mode.
void vRmcOnlyFix(NMEA_PORT_INFO* pPort) {
  const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  if (pPort->bGGAHeard && H_TICK_u32ElapsedTime(pPort->u32GGATick, now) <= NMEA_TIMEOUT_S * 1000) return;
  pPort->u32PFI = 1;
  vWriteU32("IPFI", 1, pPort->GPSWritePriority);
  if (pPort->bGSAHeard && H_TICK_u32ElapsedTime(pPort->u32GSATick, now) <= NMEA_TIMEOUT_S * 1000) return;
  vWriteU32("IGSM", 2, pPort->GPSWritePriority);
}

void vParseGGA(char* cursor, NMEA_PORT_INFO* pPort) {
  const U32 prio = pPort->GPSWritePriority;
  auto& gga = pPort->pGatewayGPSData->GGA_Data;
  memset(&gga, 0, sizeof gga);
  pPort->bGGAHeard = TRUE;
  pPort->u32GGATick = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  (void)pcField(&cursor);  // time
  double lat = 0, lon = 0;
  if (!bReadLatLon(&cursor, &lat, &lon)) {
    pPort->u32PFI = 0;
    vWriteU32("IPFI", 0, prio);
    return;
  }
  gga.Latitude = (float)lat;
  gga.Longitude = (float)lon;
  char* field = pcField(&cursor);
  if (field == nullptr) return;
  // The position counts only with a fix: a receiver without one sends
  // zeros or the last position drifting.
  U32 fix = (U32)nNumber(field);
  if (fix != 0 && !bUpdatePosition(lat, lon, prio)) fix = 0;
  pPort->u32PFI = fix;
  vWriteU32("IPFI", fix, prio);
  gga.FixType = (U16)fix;
  if ((field = pcField(&cursor)) == nullptr) return;
  U32 sats = (U32)nNumber(field);
  if (fix != 0 && sats == 0) sats = 12;
  vWriteU32("ISAN", sats, prio);
  gga.NumberSatellites = (U16)sats;
  // Dilution and altitude mean something only with a fix; an empty field
  // leaves its value alone (it times out).
  if ((field = pcField(&cursor)) == nullptr) return;
  if (fix != 0 && bHasNumber(field)) {
    const double hdop = dNumber(field);
    vWriteFloat("IHDP", hdop, prio, D_FLOAT);
    gga.HDOP = (float)hdop;
    if (pPort->eGPSType == GPS_TYPE_LEGACY || pPort->eSourceID == ID_NMEA2K_GPS) {
      pPort->fPositionError = (float)(hdop * 5.3);
      vWriteFloat("IEPE", pPort->fPositionError, prio, D_DISTANCE);
    }
  }
  if ((field = pcField(&cursor)) == nullptr) return;
  if (fix != 0 && bHasNumber(field)) {
    const double altitude = dNumber(field);
    gga.Altitude = (float)altitude;
    vWriteFloat("IALT", dConvertToInternal(altitude, D_DEPTH, U_METRES), prio, D_DEPTH);
  }
  for (int skip = 0; skip < 3; ++skip) {
    if (pcField(&cursor) == nullptr) return;
  }
  if ((field = pcField(&cursor)) == nullptr) return;
  if (bHasNumber(field)) {
    const double age = dNumber(field);
    vWriteFloat("IDGA", age, prio, D_FLOAT);
    gga.AgeDifferential = (float)age;
  }
  field = pcField(&cursor);
  const U32 station = (field != nullptr && strchr(field, '*') != nullptr) ? (U32)nNumber(field) : 0;
  vWriteU32("IDGS", station, prio);
  gga.ReferenceStation = (U16)station;
  gga.PositionError = pPort->fPositionError;
  vSendGatewayRecord(pPort, GW_GGA_Data, gga);
}

void vParseEPE(const char* field, NMEA_PORT_INFO* pPort) {
  if (!bHasNumber(field)) return;
  pPort->fPositionError = (float)dNumber(field);
  vWriteFloat("IEPE", pPort->fPositionError, pPort->GPSWritePriority, D_DISTANCE);
}

// A value of a heading-sensor report: it needs a comma after it.
void vSensorValue(char** ppcCursor, const char* key, NMEA_PORT_INFO* pPort, char kind) {
  char* field = pcInnerField(ppcCursor);
  if (field == nullptr) {
    *ppcCursor = nullptr;
    return;
  }
  const FOURCHARID fcid = MAKE_FOURCHARID(key[0], key[1], key[2], key[3]);
  const U32 prio = pPort->GPSWritePriority;
  // Data type 0; a time-out of 0 keeps the one the key has.
  if (kind == 'f') {
    (void)H_DATABASE_bUpdateEverythingFloat(fcid, (F32)dNumber(field), prio, (DATA_TYPE)0, nullptr, 0);
  } else if (kind == 'u') {
    (void)H_DATABASE_bUpdateEverythingU32(fcid, (U32)strtoul(field, nullptr, 10), prio, (DATA_TYPE)0, nullptr, 0);
  } else {
    (void)H_DATABASE_bUpdateEverythingS32(fcid, (S32)nNumber(field), prio, (DATA_TYPE)0, nullptr, 0);
  }
}

// The heading sensor's reports (151: kinds 1 and 5) and its pitch and roll
// (160); either identifies the sensor on its port.
void vHeadingSensor(long number, char* cursor, NMEA_PORT_INFO* pPort) {
  pPort->eGPSType = GPS_TYPE_COMPASS;
  if (pPort->ePortType == NMEA_PORT_TYPE_SERIAL && pPort->pSerialInfo != nullptr) {
    T_NMEA_vLockUart(pPort->pSerialInfo->u8Port);
  }
  if (number == 151) {
    const long kind = nNumber(pcInnerField(&cursor));
    if (kind == 1) {
      vSensorValue(&cursor, "JCSV", pPort, 's');
      vSensorValue(&cursor, "JCHV", pPort, 's');
      vSensorValue(&cursor, "JCCB", pPort, 'u');
    } else if (kind == 5) {
      for (const char* key : {"JCZX", "JCZY", "JCZZ", "JCHX", "JCHY"}) vSensorValue(&cursor, key, pPort, 's');
      vSensorValue(&cursor, "JCSX", pPort, 'f');
      vSensorValue(&cursor, "JCSY", pPort, 'f');
    }
  } else {
    char* pitch = pcInnerField(&cursor);
    char* roll = pcField(&cursor);
    const U32 prio = pPort->GPSWritePriority;
    if (pitch != nullptr) {
      (void)H_DATABASE_bUpdateEverythingS32(FCID("IPTH"), (S32)nNumber(pitch), prio, D_ELEVATION_ANGLE, nullptr,
                                            NMEA_TIMEOUT_S);
    }
    if (roll != nullptr) {
      (void)H_DATABASE_bUpdateEverythingS32(FCID("IROL"), (S32)nNumber(roll), prio, D_ELEVATION_ANGLE, nullptr,
                                            NMEA_TIMEOUT_S);
    }
  }
  if (!T_NMEA_bCompassIdentified()) {
    T_NMEA_vSetCompassIdentified();
    T_NMEA_vSetupCompassMenus();
  }
}

// A pair of hexadecimal characters (digits or upper-case A-F) as one byte.
bool bHexByte(const char* p, U8* value) {
  if (p == nullptr) return false;
  U8 out = 0;
  for (int i = 0; i < 2; ++i) {
    const char c = p[i];
    U8 digit = 0;
    if (c >= '0' && c <= '9') {
      digit = (U8)(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = (U8)(c - 'A' + 10);
    } else {
      return false;
    }
    out = (U8)(out * 16 + digit);
  }
  *value = out;
  return true;
}

void* pvRemoteMessage(size_t size, REMOTE_MSG_TYPE type) {
  auto* m = static_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(H_MEMORY_pvMallocNoWait((U32)size));
  if (m == nullptr) return nullptr;
  memset(m, 0, size);
  m->Header.Cmd = CMD_ID_BLUETOOTH_REMOTE_RX;
  m->eMsgtype = type;
  return m;
}

void vRemoteGeneric(REMOTE_MSG_TYPE type, U8 value) {
  auto* m = static_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(pvRemoteMessage(sizeof(MSG_BLUETOOTH_REMOTE_GENERIC), type));
  if (m == nullptr) return;
  m->u8Value = value;
  T_NMEA_vSendToRemote(m);
}

// The dongle's status and hello are acknowledged with the checksum
// characters of the sentence received.
void vRemoteAcknowledge(const char* pcSentence) {
  const char* star = strchr(pcSentence, '*');
  if (star == nullptr || star[1] == '\0' || star[2] == '\0') return;
  char text[24];
  snprintf(text, sizeof text, "$PVRQ125,%c%c*", star[1], star[2]);
  (void)T_NMEA_s32SendCommand(text);
}

// The wireless remote's dongle: buttons, status, hello, heartbeat and
// acknowledgements go to the remote task.
void vRemoteSentence(long number, const char* pcSentence) {
  char copy[NMEA_SENTENCE_MAX + 1];
  strncpy(copy, pcSentence, NMEA_SENTENCE_MAX);
  copy[NMEA_SENTENCE_MAX] = '\0';
  char* cursor = copy;
  (void)pcField(&cursor);
  U8 a = 0, b = 0;
  if (number == 100) {
    char* key = pcInnerField(&cursor);
    char* state = pcInnerField(&cursor);
    if (cursor == nullptr || strchr(cursor, '*') == nullptr || !bHexByte(key, &a) || !bHexByte(state, &b)) return;
    auto* m = static_cast<MSG_BLUETOOTH_REMOTE_BUTTON*>(
        pvRemoteMessage(sizeof(MSG_BLUETOOTH_REMOTE_BUTTON), BLUETOOTH_TYPE_BUTTON));
    if (m == nullptr) return;
    m->eRemoteKey = (U8)(a - 0x39);
    m->eRemoteKeyState = b;
    m->u32Timestamp = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    T_NMEA_vSendToRemote(m);
  } else if (number == 101) {
    char* type = pcInnerField(&cursor);
    if (cursor == nullptr || !bHexByte(type, &a)) return;
    char* star = strchr(cursor, '*');
    if (star == nullptr) return;
    vRemoteAcknowledge(pcSentence);
    auto* m = static_cast<MSG_BLUETOOTH_REMOTE_STATUS*>(
        pvRemoteMessage(sizeof(MSG_BLUETOOTH_REMOTE_STATUS), BLUETOOTH_TYPE_STATUS));
    if (m == nullptr) return;
    m->eStatusType = a;
    const size_t n = (size_t)(star - cursor);
    memcpy(m->au8Status, cursor, n < sizeof m->au8Status ? n : sizeof m->au8Status);
    T_NMEA_vSendToRemote(m);
  } else if (number == 102) {
    vRemoteAcknowledge(pcSentence);
    vRemoteGeneric(BLUETOOTH_TYPE_HELLO, 0);
  } else if (number == 103 || number == 125) {
    if (!bHexByte(cursor, &a)) return;
    vRemoteGeneric(number == 103 ? BLUETOOTH_TYPE_HB : BLUETOOTH_TYPE_ACK, a);
  }
}

// Returns false when the sentence is done with (no source-alive call).
bool bDispatchProprietary(const char* name, char* cursor, NMEA_PORT_INFO* pPort) {
  if (strncmp(name, "PUBX", 4) == 0) {
    pPort->eGPSType = GPS_TYPE_UBLOX;
    if (strcmp(name, "PUBXEPE") == 0) {
      char* field = cursor;
      if (field != nullptr && strchr(field, '*') != nullptr) vParseEPE(field, pPort);
    }
    return true;
  }
  if (strncmp(name, "PSRF", 4) == 0) {
    if (!(pPort->eGPSType == GPS_TYPE_COMPASS && pPort->eState == NMEA_STATE_ONLINE)) {
      pPort->eGPSType = GPS_TYPE_SIRFRX;
    }
    if (pPort->eSourceID == ID_EXTERNAL_GPS && pPort->pSerialInfo != nullptr) pPort->pSerialInfo->nNewBaudRate = 38400;
    if (strcmp(name, "PSRFEPE") == 0) {
      (void)pcField(&cursor);
      char* status = pcField(&cursor);
      (void)pcField(&cursor);
      char* error = pcInnerField(&cursor);
      if (status != nullptr && status[0] == 'A') vParseEPE(error, pPort);
    }
    return true;
  }
  if (strncmp(name, "PVRQ", 4) == 0) {
    const long number = strtol(name + 4, nullptr, 10);
    if (number != 151 && number != 160) return false;
    vHeadingSensor(number, cursor, pPort);
    return true;
  }
  return true;
}

}  // namespace

FOURCHARID T_NMEA_fcidSatelliteKey(int nSlot) {
  const char c = (char)('1' + nSlot + (nSlot >= 9 ? 7 : 0));
  return MAKE_FOURCHARID('I', 'S', 'A', c);
}

BOOLEAN T_NMEA_bUpdateLatLon(POSITION_DEG sPosition, U32 u32Time, U32 u32Priority) {
  const POSITION degrees{sPosition.dLat, sPosition.dLon};
  POINT metres{};
  if (nv_DegrToMeter(&degrees, &metres) != NV_SUCCESS) return FALSE;
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), metres.y, u32Priority, D_POSITION_LAT_MM, nullptr,
                                        NMEA_TIMEOUT_S);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ILON"), metres.x, u32Priority, D_POSITION_LON_MM, nullptr,
                                        NMEA_TIMEOUT_S);
  s_fMagVar = (float)dMagneticVariation(0.0, sPosition.dLat, sPosition.dLon, u32Time);
  vWriteFloat("IMGV", s_fMagVar, u32Priority, D_FLOAT);
  U32 datum = 0;
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &datum)) {
    double lat = 0, lon = 0;
    WGS84_2_Datum(sPosition.dLat, sPosition.dLon, &lat, &lon, (DATUM_PLANE)datum);
    vWriteFloat("ILTD", lat, u32Priority, D_POSITION_LAT);
    vWriteFloat("ILND", lon, u32Priority, D_POSITION_LON);
    s_adDatumPosition[0] = lat;
    s_adDatumPosition[1] = lon;
    (void)H_DATABASE_bUpdateEverythingVoidPointer(FCID("IPOS"), s_adDatumPosition, u32Priority, D_POINTER, nullptr,
                                                  NMEA_TIMEOUT_S);
  }
  return TRUE;
}

BOOLEAN T_NMEA_bParseLatLon(char** ppcCursor, U32 u32Priority, double* pdLat, double* pdLon) {
  double lat = 0, lon = 0;
  if (!bReadLatLon(ppcCursor, &lat, &lon)) return FALSE;
  if (pdLat != nullptr) *pdLat = lat;
  if (pdLon != nullptr) *pdLon = lon;
  return bUpdatePosition(lat, lon, u32Priority) ? TRUE : FALSE;
}

void T_NMEA_vCalulateMovingAvgSOGAndCOG(float fSpeed, U8 u8Samples, U32 u32Counter, float* pfRing, float* pfAverage) {
  if (u8Samples == 0) return;
  pfRing[u32Counter % u8Samples] = fSpeed;
  float sum = 0;
  for (U8 i = 0; i < u8Samples; ++i) sum += pfRing[i];
  *pfAverage = sum / u8Samples;
}

namespace {

// The heading to write: the course, or while the course is not valid or
// the boat too slow the heading held. Nothing to write (false) when the
// course is not valid and no valid heading is held.
bool bHeadingToWrite(BOOLEAN bCourseValid, float fCourse, float fSpeed, float fThreshold, float* pfValue) {
  *pfValue = fCourse;
  if (bCourseValid && fSpeed >= fThreshold) return true;
  F32 held = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchFloat(FCID("IHDG"), &held, &valid) && valid) {
    *pfValue = held;
    return true;
  }
  return bCourseValid != FALSE;
}

}  // namespace

float T_NMEA_fUpdateHeading(BOOLEAN bCourseValid, float fCourse, float fSpeed, U32 u32Priority) {
  float value = fCourse;
  if (bHeadingToWrite(bCourseValid, fCourse, fSpeed, 0.25f, &value)) vWriteFloat("IHDG", value, u32Priority, D_HEADING);
  return value;
}

float T_NMEA_fUpdateHeading_RMC(BOOLEAN bCourseValid, float fCourse, float fSpeed, NMEA_PORT_INFO* pPort) {
  const float threshold = pPort->eSourceID == ID_EXTERNAL_GPS ? 0.09f : 0.12f;
  float value = fCourse;
  if (bHeadingToWrite(bCourseValid, fCourse, fSpeed, threshold, &value)) {
    vWriteFloat("IHDG", value, pPort->GPSWritePriority, D_HEADING);
  }
  return value;
}

void T_NMEA_vParseRMC(char* cursor, NMEA_PORT_INFO* pPort) {
  const U32 prio = pPort->GPSWritePriority;
  auto& rmc = pPort->pGatewayGPSData->RMC_Data;
  char* time = pcField(&cursor);
  if (time == nullptr || strlen(time) < 6) return;
  char* status = pcField(&cursor);
  if (status == nullptr || status[0] != 'A') return;
  memset(&rmc, 0, sizeof rmc);
  double lat = 0, lon = 0;
  if (!T_NMEA_bParseLatLon(&cursor, prio, &lat, &lon)) return;
  pPort->RMC_Lat = lat;
  pPort->RMC_Lon = lon;
  rmc.Latitude = (float)lat;
  rmc.Longitude = (float)lon;
  vRmcOnlyFix(pPort);
  char* speedField = pcField(&cursor);
  if (speedField == nullptr) return;
  // An empty speed is not a speed of 0.
  const bool bSpeedValid = bHasNumber(speedField);
  const double knots = dNumber(speedField);
  rmc.SpeedOvrGnd = (float)knots;
  float speed = (float)dConvertToInternal(knots, D_SPEED, U_KNOTS);
  char* courseField = pcField(&cursor);
  if (courseField == nullptr) return;
  float course = (float)dNumber(courseField);
  const BOOLEAN bCourseValid = (course > 0 || bHasNumber(courseField)) ? TRUE : FALSE;
  SPEED_AVERAGE* average = pSpeedAverage(pPort);
  const bool bAveraging = bSpeedValid && bCourseValid && average != nullptr && pPort->eGPSType != GPS_TYPE_UBLOX;
  float averaged = speed;
  if (bAveraging) {
    if (pPort->RMC_Lat == pPort->RMC_pre_Lat && pPort->RMC_Lon == pPort->RMC_pre_Lon) {
      course = average->fPrevCourse;
      if (speed <= 0.09f) speed = 0;
    }
    T_NMEA_vCalulateMovingAvgSOGAndCOG(speed, SPEED_SAMPLES, average->u32Counter, average->afRing, &averaged);
    ++average->u32Counter;
    pPort->RMC_pre_Lat = pPort->RMC_Lat;
    pPort->RMC_pre_Lon = pPort->RMC_Lon;
    average->fPrevCourse = course;
  } else {
    if (bSpeedValid) vWriteFloat("ISOG", speed, prio, D_SPEED);
    if (bCourseValid) (void)T_NMEA_fUpdateHeading_RMC(TRUE, course, speed, pPort);
  }
  // The current source's sample counter decides whether the speed is
  // published: an averaging source publishes every second RMC.
  U32 source = 0;
  const SPEED_AVERAGE* current = nullptr;
  if (H_DATABASE_bFetchU32(FCID("CGPS"), &source)) {
    if (source == (U32)ID_EXTERNAL_GPS) current = &s_sExternalSpeed;
    if (source == (U32)ID_NETWORK_GPS) current = &s_sNetworkSpeed;
  }
  const float published = bAveraging ? averaged : speed;
  if (bSpeedValid && (current == nullptr || pPort->eGPSType == GPS_TYPE_UBLOX || current->u32Counter % 2 == 0)) {
    vWriteFloat("ISOG", published, prio, D_SPEED);
  }
  const float heading = T_NMEA_fUpdateHeading_RMC(bCourseValid, course, published, pPort);
  rmc.CourseOvrGnd = bCourseValid ? heading : 0.0001f;
  char* date = pcField(&cursor);
  if (date == nullptr || strlen(date) < 6) return;
  // The receiver's time is UTC: converted without the host's time zone.
  struct tm t{};
  auto two = [](const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); };
  t.tm_hour = two(time);
  t.tm_min = two(time + 2);
  t.tm_sec = two(time + 4);
  t.tm_mday = two(date);
  t.tm_mon = two(date + 2) - 1;
  t.tm_year = 100 + two(date + 4);
  const time_t seconds = timegm(&t);
  if (seconds == (time_t)-1) return;
  vWriteU32("ITME", (U32)seconds, prio, D_DATETIME);
  vWriteU32("IDTM", (U32)seconds, prio, D_DATETIME);
  vWriteU32("STDB", 1213461000u, prio, D_DATETIME);
  if (T_NAV_bIsMyChartView(NAV_CURRENT_VIEW) || T_NAV_bIsMyBirdsEyeView(NAV_CURRENT_VIEW)) (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  rmc.Time = (U32)seconds;
  vSendGatewayRecord(pPort, GW_RMC_Data, rmc);
}

void T_NMEA_vParseHDG(char* cursor, NMEA_PORT_INFO* pPort) {
  const U32 prio = pPort->GPSWritePriority;
  auto& hdg = pPort->pGatewayGPSData->HDG_Data;
  memset(&hdg, 0, sizeof hdg);
  char* field = pcField(&cursor);
  if (field == nullptr) return;
  float heading = (float)dNumber(field);
  S32 offset = 0;
  if (H_DATABASE_bFetchS32(FCID("SCHO"), &offset)) {
    heading += (float)offset;
    if (heading >= 360) heading -= 360;
    if (heading < 0) heading += 360;
  }
  vWriteFloat("IHDM", heading, prio, D_HEADING);
  hdg.MagSensorHeading = heading;
  if ((field = pcField(&cursor)) == nullptr) return;
  s_fMagDeviation = (float)dNumber(field);
  hdg.MagneticDeviation = s_fMagDeviation;
  if ((field = pcField(&cursor)) == nullptr || (field[0] != 'E' && field[0] != 'W')) return;
  s_cMagDevDirection = field[0];
  if ((field = pcField(&cursor)) == nullptr) return;
  float variation = (float)dNumber(field);
  hdg.MagneticVariation = variation;
  if ((field = pcField(&cursor)) == nullptr || (field[0] != 'E' && field[0] != 'W')) return;
  if (field[0] == 'W') variation = -variation;
  float t = heading + variation;
  if (t >= 360) t -= 360;
  if (t < 0) t += 360;
  HEADING_FILTER& f = s_sTrueHeading;
  float output = t;
  if (f.u32Counter < HEADING_SAMPLES) {
    f.afRing[f.u32Counter] = t;
  } else {
    const U32 s = f.u32Counter % HEADING_SAMPLES;
    const U32 p = s == 0 ? HEADING_SAMPLES - 1 : s - 1;
    float d = f.afRing[p] - t;
    float stored = t;
    if (d > 180) {
      stored = t + 360;
      if (f.fPrevHeading > 270 && t < 90 && f.afRing[p] > 360) {
        for (float& x : f.afRing) x -= 360;
        d = f.afRing[p] - t;
      }
    } else if (d < -180) {
      stored = t - 360;
      if (f.fPrevHeading < 90 && t > 270 && f.afRing[p] < -270) {
        for (float& x : f.afRing) x += 360;
      }
    }
    f.afRing[s] = stored;
    float sum = 0;
    for (float x : f.afRing) sum += x;
    output = sum * 0.2f;
  }
  f.fPrevHeading = t;
  ++f.u32Counter;
  if (output >= 360) output = fmodf(output - 360, 360);
  if (output < 0) output = fmodf(output + 360, 360);
  if (f.u32Counter % 2 == 1) vWriteFloat("IHDC", output, prio, D_HEADING);
  vSendGatewayRecord(pPort, GW_HDG_Data, hdg);
}

// The satellites of one receiver. Multi-constellation receivers send a GSV
// cycle per constellation (and per signal) and a GSA per constellation in
// each epoch: the cycles are kept per constellation, the GSA lists of one
// epoch are joined, and the view published is the union of both.
constexpr int SKY_SYSTEMS = 6;       // GPS, GLONASS, Galileo, BeiDou, QZSS, other
constexpr int SKY_SYSTEM_SATS = 36;  // nine GSV messages of four
constexpr int SKY_IN_USE = 32;
constexpr U32 SKY_STALE_MS = 10000;  // a constellation no longer reported

struct NMEA_SKY_SYSTEM {
  U32 au32Sats[SKY_SYSTEM_SATS];   // packed as the slot keys, without the in-use bit
  int nSats;
  U32 au32Cycle[SKY_SYSTEM_SATS];  // the cycle being received
  int nCycle;
  int nNextMessage;                // of the cycle being received, 0: none
  int nSignal;                     // signal of the cycle kept (-1: none given)
  BOOLEAN bMergeCycle;             // the cycle being received is of another signal
  U32 u32Tick;                     // when the last cycle completed
  BOOLEAN bSeen;
  U8 au8InUse[SKY_IN_USE];
  int nInUse;
};

struct NMEA_SKY_VIEW {
  NMEA_SKY_SYSTEM asSystem[SKY_SYSTEMS];
  BOOLEAN bGsaRun;  // the last sentence was a GSA: the next GSA is of the same epoch
};

namespace {

NMEA_SKY_VIEW* pSkyView(NMEA_PORT_INFO* pPort) {
  if (pPort->pSkyView == nullptr) {
    pPort->pSkyView = static_cast<NMEA_SKY_VIEW*>(H_MEMORY_pvMalloc(sizeof(NMEA_SKY_VIEW)));
    if (pPort->pSkyView != nullptr) memset(pPort->pSkyView, 0, sizeof(NMEA_SKY_VIEW));
  }
  return pPort->pSkyView;
}

// The constellation of a talker: GP (with its SBAS and QZSS numbers), GL,
// GA, GB or BD, GQ or QZ; any other talker (GN) the last table.
int nSystemOfTalker(const char* pcName) {
  static const char* const talkers[][2] = {{"GP", nullptr}, {"GL", nullptr}, {"GA", nullptr},
                                           {"GB", "BD"},    {"GQ", "QZ"}};
  for (int i = 0; i < 5; ++i) {
    for (const char* t : talkers[i]) {
      if (t != nullptr && strncmp(pcName, t, 2) == 0) return i;
    }
  }
  return SKY_SYSTEMS - 1;
}

// A satellite of a combined (GN) list without a system id: GLONASS by its
// number range, GPS otherwise.
int nSystemOfNumber(long number) { return number >= 65 && number <= 96 ? 1 : 0; }

// Whether the satellite (number) of a constellation is in use this epoch.
bool bInUse(const NMEA_SKY_VIEW* view, int system, U32 number) {
  const NMEA_SKY_SYSTEM& s = view->asSystem[system];
  for (int i = 0; i < s.nInUse; ++i) {
    if (s.au8InUse[i] == number) return true;
  }
  // A combined GN list may name satellites of any constellation; a GN
  // GSA's numbers are filed under the constellation of their range, where a
  // satellite of a combined GN GSV is looked up too.
  const int other = system != SKY_SYSTEMS - 1 ? SKY_SYSTEMS - 1 : nSystemOfNumber((long)number);
  const NMEA_SKY_SYSTEM& o = view->asSystem[other];
  for (int i = 0; i < o.nInUse; ++i) {
    if (o.au8InUse[i] == number) return true;
  }
  return false;
}

// The view into the 20 slot keys: every constellation heard lately, in
// constellation order; with more satellites than slots those in use come
// first, then the others in their order. Empty slots are cleared.
void vPublishSkyView(NMEA_PORT_INFO* pPort, NMEA_SKY_VIEW* view) {
  const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  U32 all[SKY_SYSTEMS * SKY_SYSTEM_SATS];
  int n = 0;
  for (int system = 0; system < SKY_SYSTEMS; ++system) {
    NMEA_SKY_SYSTEM& s = view->asSystem[system];
    if (!s.bSeen) continue;
    if (H_TICK_u32ElapsedTime(s.u32Tick, now) > SKY_STALE_MS) {
      s.bSeen = FALSE;
      s.nSats = 0;
      continue;
    }
    for (int i = 0; i < s.nSats; ++i) {
      U32 packed = s.au32Sats[i];
      if (packed != 0 && bInUse(view, system, packed & 0xFF)) packed |= 0x80000000u;
      all[n++] = packed;
    }
  }
  bool keep[SKY_SYSTEMS * SKY_SYSTEM_SATS] = {};
  int kept = 0;
  for (int pass = 0; pass < 3 && kept < SAT_SLOTS; ++pass) {
    for (int i = 0; i < n && kept < SAT_SLOTS; ++i) {
      const bool used = (all[i] & 0x80000000u) != 0;
      const bool wanted = pass == 0 ? used : pass == 1 ? (!used && all[i] != 0) : all[i] == 0;
      if (wanted && !keep[i]) {
        keep[i] = true;
        ++kept;
      }
    }
  }
  int slot = 0;
  for (int i = 0; i < n; ++i) {
    if (!keep[i]) continue;
    if (slot < 12) pPort->pGatewayGPSData->GSV_Data.SatelliteInfo[slot] = all[i];
    vWriteU32Key(T_NMEA_fcidSatelliteKey(slot++), all[i], (U32)pPort->eSourceID, D_SAT_DATA);
  }
  for (; slot < SAT_SLOTS; ++slot) {
    vWriteU32Key(T_NMEA_fcidSatelliteKey(slot), 0, pPort->GPSWritePriority, D_SAT_DATA);
  }
}

// The last field of a GSV (NMEA 4.10 and later: the signal id after the
// satellites): -1 when the sentence has none.
int nGsvSignal(int nFieldsAfterCount, const char* pcLast) {
  if (nFieldsAfterCount % 4 != 1 || pcLast == nullptr) return -1;
  return bHasNumber(pcLast) ? (int)nNumber(pcLast) : -1;
}

}  // namespace

void T_NMEA_vClearSkyView(NMEA_PORT_INFO* pPort) {
  if (pPort != nullptr && pPort->pSkyView != nullptr) memset(pPort->pSkyView, 0, sizeof(NMEA_SKY_VIEW));
}

void T_NMEA_vParseGSA(char* cursor, NMEA_PORT_INFO* pPort) {
  const char* name = s_acTalker;
  auto& gsa = pPort->pGatewayGPSData->GSA_Data;
  memset(&gsa, 0, sizeof gsa);
  NMEA_SKY_VIEW* view = pSkyView(pPort);
  if (pcField(&cursor) == nullptr) return;
  char* field = pcField(&cursor);
  if (field == nullptr) return;
  const U32 mode = (U32)nNumber(field);
  vWriteU32("IGSM", mode, pPort->GPSWritePriority);
  pPort->bGSAHeard = TRUE;
  pPort->u32GSATick = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  gsa.SolutionMode = (U16)mode;
  if (pPort->pnSatsInUse == nullptr) {
    pPort->pnSatsInUse = static_cast<S32*>(H_MEMORY_pvMalloc(12 * sizeof(S32)));
    if (pPort->pnSatsInUse == nullptr) return;
    memset(pPort->pnSatsInUse, 0, 12 * sizeof(S32));
  }
  long numbers[12] = {};
  for (int i = 0; i < 12; ++i) {
    if ((field = pcField(&cursor)) == nullptr) return;
    numbers[i] = nNumber(field);
    pPort->pnSatsInUse[i] = (S32)numbers[i];
    gsa.SatelliteIds[i] = (U16)pPort->pnSatsInUse[i];
  }
  if (view != nullptr) {
    // The first GSA after any other sentence begins the epoch's lists.
    if (!view->bGsaRun) {
      for (NMEA_SKY_SYSTEM& s : view->asSystem) s.nInUse = 0;
    }
    view->bGsaRun = TRUE;
    // The constellation: the system id after the dilutions (NMEA 4.10),
    // else the talker, else (GN) each number's range.
    int system = nSystemOfTalker(name);
    for (int skip = 0; skip < 3 && cursor != nullptr; ++skip) (void)pcField(&cursor);
    if (cursor != nullptr && bHasNumber(cursor)) {
      const long id = nNumber(cursor);
      if (id >= 1 && id <= 5) system = (int)id - 1;
    }
    for (long number : numbers) {
      if (number <= 0 || number > 255) continue;
      const int into = system == SKY_SYSTEMS - 1 ? nSystemOfNumber(number) : system;
      NMEA_SKY_SYSTEM& s = view->asSystem[into];
      if (s.nInUse < SKY_IN_USE) s.au8InUse[s.nInUse++] = (U8)number;
    }
  }
  vSendGatewayRecord(pPort, GW_GSA_Data, gsa);
}

void T_NMEA_vParseGSV(char* cursor, NMEA_PORT_INFO* pPort) {
  const char* name = s_acTalker;
  const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  if (H_TICK_u32ElapsedTime(s_u32SatHolderTick, now) > SAT_HOLD_MS) s_u32SatHolder = SAT_HOLDER_FREE;
  if (pPort->GPSWritePriority > s_u32SatHolder) return;
  s_u32SatHolder = pPort->GPSWritePriority;
  s_u32SatHolderTick = now;
  auto& gsv = pPort->pGatewayGPSData->GSV_Data;
  NMEA_SKY_VIEW* view = pSkyView(pPort);
  if (view == nullptr) return;
  NMEA_SKY_SYSTEM& s = view->asSystem[nSystemOfTalker(name)];
  char* field = pcField(&cursor);
  if (field == nullptr) return;
  const long total = nNumber(field);
  if ((field = pcField(&cursor)) == nullptr) return;
  const long number = nNumber(field);
  if (number <= 0 || number > total || total > SKY_SYSTEM_SATS / 4) return;
  ++s_nGsvInCycle;
  if (pcField(&cursor) == nullptr) return;  // satellites in view
  // The fields left: four per satellite, perhaps a signal id after them.
  char* fields[17] = {};
  int count = 0;
  while (cursor != nullptr && count < 17) fields[count++] = pcField(&cursor);
  const int signal = nGsvSignal(count, count > 0 ? fields[count - 1] : nullptr);
  const int satellites = signal >= 0 ? (count - 1) / 4 : (count + 3) / 4;
  // A cycle of the signal kept (or the first one heard) replaces the
  // constellation's table; another signal's cycle only adds what the
  // first did not show (its satellites, their signal strength).
  if (number == 1) {
    s.bMergeCycle = s.bSeen && signal >= 0 && s.nSignal >= 0 && signal != s.nSignal ? TRUE : FALSE;
    if (!s.bMergeCycle) {
      s.nCycle = 0;
      s.nSignal = signal;
    }
    s.nNextMessage = 1;
  }
  const bool bMerge = s.bMergeCycle != FALSE;
  if (s.nNextMessage != number) {
    s.nNextMessage = 0;  // a message lost: the rest of the cycle is dropped
    return;
  }
  for (int k = 0; k < 4 && k < satellites; ++k) {
    long v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      const int at = k * 4 + i;
      if (at < count && (signal < 0 || at < count - 1)) v[i] = nNumber(fields[at]);
    }
    const long sat = v[0], elevation = v[1], azimuth = v[2], snr = v[3];
    U32 packed = 0;
    if (sat > 0 && sat < 256 && elevation >= 0 && elevation <= 90 && azimuth >= 0 && azimuth <= 359 && snr >= 0 &&
        snr <= 99) {
      packed = (U32)sat | ((U32)elevation << 8) | ((U32)azimuth << 15) | ((U32)snr << 24);
    }
    if (bMerge) {
      if (packed == 0) continue;
      int at = 0;
      while (at < s.nSats && (s.au32Sats[at] & 0xFF) != (U32)sat) ++at;
      if (at == s.nSats) {
        if (s.nSats < SKY_SYSTEM_SATS) s.au32Sats[s.nSats++] = packed;
      } else if ((s.au32Sats[at] >> 24) == 0) {
        s.au32Sats[at] |= packed & 0x7F000000u;
      }
    } else if (s.nCycle < SKY_SYSTEM_SATS) {
      s.au32Cycle[s.nCycle++] = packed;  // an invalid satellite keeps its place, empty
    }
  }
  s.nNextMessage = (int)number + 1;
  if (number == total) {
    s.nNextMessage = 0;
    if (!bMerge) {
      memcpy(s.au32Sats, s.au32Cycle, sizeof s.au32Sats);
      s.nSats = s.nCycle;
      s.u32Tick = now;
      s.bSeen = TRUE;
    }
    vPublishSkyView(pPort, view);
    if (s_nGsvInCycle == total) vSendGatewayRecord(pPort, GW_GSV_Data, gsv);
    memset(&gsv, 0, sizeof gsv);
    s_nGsvInCycle = 0;
  }
}

void T_NMEA_vParseSentence(char* pcSentence, NMEA_PORT_INFO* pPort) {
  if (pcSentence == nullptr || pPort == nullptr) return;
  char name[NMEA_SENTENCE_MAX + 1];
  strncpy(name, pcSentence, NMEA_SENTENCE_MAX);
  name[NMEA_SENTENCE_MAX] = '\0';
  if (char* comma = strchr(name, ',')) *comma = '\0';
  if (strncmp(name, "PVRQ", 4) == 0) {
    const long number = strtol(name + 4, nullptr, 10);
    if ((number >= 100 && number <= 103) || number == 125) {
      pPort->bRemoteReceived = TRUE;
      vRemoteSentence(number, pcSentence);
      return;
    }
  }
  if (pPort->ePortType != NMEA_PORT_TYPE_NETWORK && pPort->ePortType != NMEA_PORT_TYPE_NMEA2K) {
    (void)T_NMEA_bSendToNetworkDestinations(pcSentence, pPort->eSourceID);
  }
  const S32 state = T_NMEA_s32SystemState();
  if (state == STATE_PLAYBACK) return;
  pPort->bSentenceReceived = TRUE;
  const char* type = strlen(name) >= 5 ? name + 2 : "";
  const bool bAis = strncmp(type, "VDM", 3) == 0 || strncmp(type, "VDO", 3) == 0 || strncmp(type, "BBM", 3) == 0 ||
                    strncmp(type, "ABM", 3) == 0;
  if (bAis) {
    // Every port that delivers AIS is marked, so that no AIS receiver is
    // taken for a GPS; the menus are registered once.
    const bool bFirstOnPort = !pPort->bChannelIsAIS;
    pPort->bChannelIsAIS = TRUE;
    // The AIS receiver on this port is alive: its silence count starts
    // again (it would otherwise be reset, and its rate scanned, every few
    // seconds however busy it is).
    __atomic_store_n(&pPort->nDataTimeout, 0, __ATOMIC_RELAXED);
    pPort->nWarmStarts = 0;
    if (!s_bAisMenuSetup) {
      s_bAisMenuSetup = true;
      T_NAV_vSetupAISMenuItems();
    }
    if (bFirstOnPort && strncmp(type, "VDM", 3) != 0) return;
    BOOLEAN ais = FALSE;
    if (strncmp(type, "VDM", 3) == 0 && H_DATABASE_bFetchBoolean(FCID("SAIS"), &ais) && ais) {
      (void)T_NMEA_bDecodeVDM(pcSentence, pPort->eSourceID);
      return;
    }
  }
  if (state == STATE_SIMULATION) return;
  // An AIS sentence goes no further; the port's other sentences do: a
  // transponder sends its own GPS on the same line as the AIS messages.
  if (bAis) return;
  if (U_NMEA_Adaptor_bNMEA2kGPSSelected()) {
    const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    if (pPort->eSourceID == ID_NMEA2K_GPS && pPort->GPSWritePriority == P_SELECTED_GPS_OVERRIDE) {
      s_bNMEA2kGPSAlive = true;
      s_u32NMEA2kTick = now;
    } else if (H_TICK_u32ElapsedTime(s_u32NMEA2kTick, now) > 3000) {
      s_bNMEA2kGPSAlive = false;
    }
  } else if (pPort->eSourceID == ID_NMEA2K_GPS && pPort->GPSWritePriority == P_SELECTED_GPS_OVERRIDE) {
    s_u32NMEA2kTick = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  }
  char* comma = strchr(pcSentence, ',');
  if (comma == nullptr) return;
  *comma = '\0';
  char* cursor = comma + 1;
  const size_t length = strlen(pcSentence);
  const char* kind = length == 5 ? pcSentence + 2 : "";
  if (length == 5) memcpy(s_acTalker, pcSentence, 2);
  bool bAlive = true;
  if (strcmp(kind, "GGA") == 0) {
    vParseGGA(cursor, pPort);
  } else if (strcmp(kind, "RMC") == 0) {
    T_NMEA_vParseRMC(cursor, pPort);
  } else if (strcmp(kind, "HDG") == 0) {
    T_NMEA_vParseHDG(cursor, pPort);
  } else if (strcmp(kind, "HDT") == 0 || strcmp(kind, "HDM") == 0) {
    char* field = pcInnerField(&cursor);
    if (field != nullptr) {
      const float value = (float)dNumber(field);
      if (kind[2] == 'T') {
        pPort->pGatewayGPSData->HDT_Data.TrueHeading = value;
        vWriteFloat("IHDT", value, pPort->GPSWritePriority, D_HEADING);
        vSendGatewayRecord(pPort, GW_HDT_Data, pPort->pGatewayGPSData->HDT_Data);
      } else {
        pPort->pGatewayGPSData->HDM_Data.MagneticHeading = value;
        vWriteFloat("IHDM", value, pPort->GPSWritePriority, D_HEADING);
        vSendGatewayRecord(pPort, GW_HDM_Data, pPort->pGatewayGPSData->HDM_Data);
      }
    }
  } else if (strcmp(kind, "ROT") == 0) {
    auto& rot = pPort->pGatewayGPSData->ROT_Data;
    // The status is the last field of a standard ROT ("A*hh"): it needs no
    // comma after it.
    char* rate = pcInnerField(&cursor);
    char* status = pcField(&cursor);
    if (rate != nullptr && status != nullptr) {
      memset(&rot, 0, sizeof rot);
      rot.RateOfTurn = (float)dNumber(rate);
      rot.eStatus = status[0] == 'A' ? DATA_VALID : DATA_INVALID;
      if (rot.eStatus == DATA_VALID) vWriteFloat("IROT", rot.RateOfTurn, pPort->GPSWritePriority, D_FLOAT);
      vSendGatewayRecord(pPort, GW_ROT_Data, rot);
    }
  } else if (strcmp(kind, "GSA") == 0) {
    T_NMEA_vParseGSA(cursor, pPort);
  } else if (strcmp(kind, "GSV") == 0) {
    T_NMEA_vParseGSV(cursor, pPort);
  } else if ((strcmp(kind, "TXT") == 0 || strcmp(pcSentence, "PEMT") == 0) &&
             pPort->ePortType == NMEA_PORT_TYPE_SERIAL) {
    T_NMEA_vInitializeGPS(pPort, NMEA_RESET_HOT);
  } else {
    bAlive = bDispatchProprietary(pcSentence, cursor, pPort);
  }
  if (strcmp(kind, "GSA") != 0 && pPort->pSkyView != nullptr) pPort->pSkyView->bGsaRun = FALSE;
  if (bAlive) T_NMEA_vGPSDetected(pPort);
}

namespace {

#define FIX_TEXT(name, text)                                                                     \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
FIX_TEXT(Enhanced, "Enhanced");
FIX_TEXT(Fix_2D, "2D Fix");
FIX_TEXT(Fix_3D, "3D Fix");
FIX_TEXT(Unknown, "Unknown");
FIX_TEXT(No_Fix, "No Fix");
FIX_TEXT(Fix, "Fix");

}  // namespace

BOOLEAN T_NMEA_bNMEA2kGPSAlive(void) { return s_bNMEA2kGPSAlive.load() ? TRUE : FALSE; }

DB_TEXT_RECORD T_NMEA_pFixType(void) {
  U32 gsm = 0, pfi = 0, gpsc = 0;
  BOOLEAN gsmValid = FALSE, pfiValid = FALSE, gpscValid = FALSE;
  const BOOLEAN gsmRead = H_DATABASE_bFetchU32(FCID("IGSM"), &gsm, &gsmValid);
  const BOOLEAN pfiRead = H_DATABASE_bFetchU32(FCID("IPFI"), &pfi, &pfiValid);
  const BOOLEAN gpscRead = H_DATABASE_bFetchU32(FCID("GPSC"), &gpsc, &gpscValid);
  const bool known = (gsmRead && gsmValid && pfiRead) || (pfiRead && pfiValid && gpscRead && gpscValid);
  if (!known || !pfiValid || pfi == 0) return No_Fix;
  if (pfi >= 2) return Enhanced;
  if (gsm == 2) return Fix_2D;
  if (gsm == 3) return Fix_3D;
  return Unknown;
}

GPSFixType T_NMEA_pFixTypeEnum(void) {
  U32 gsm = 0, pfi = 0;
  BOOLEAN gsmValid = FALSE, pfiValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("IGSM"), &gsm, &gsmValid) || !gsmValid || gsm == 1) return GPS_FIXTYPE_NONE;
  if (!H_DATABASE_bFetchU32(FCID("IPFI"), &pfi, &pfiValid) || !pfiValid || pfi == 0) return GPS_FIXTYPE_NONE;
  if (pfi >= 2) return GPS_FIXTYPE_ENHANCED;
  if (gsm == 2) return GPS_FIXTYPE_2D;
  if (gsm == 3) return GPS_FIXTYPE_3D;
  return GPS_FIXTYPE_UNKNOWN;
}

DB_TEXT_RECORD T_NMEA_pFixTypeFromEnum(GPSFixType eType) {
  switch (eType) {
    case GPS_FIXTYPE_NONE: return No_Fix;
    case GPS_FIXTYPE_2D: return Fix_2D;
    case GPS_FIXTYPE_3D: return Fix_3D;
    case GPS_FIXTYPE_ENHANCED: return Enhanced;
    case GPS_FIXTYPE_FIX: return Fix;
    default: return Unknown;
  }
}

void T_NMEA_vMagneticDeviation(float* pfDeviation, char* pcDirection) {
  if (pfDeviation != nullptr) *pfDeviation = s_fMagDeviation;
  if (pcDirection != nullptr) *pcDirection = s_cMagDevDirection != 0 ? s_cMagDevDirection : 'E';
}
