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

void vParseGGA(char* cursor, NMEA_PORT_INFO* pPort) {
  const U32 prio = pPort->GPSWritePriority;
  auto& gga = pPort->pGatewayGPSData->GGA_Data;
  memset(&gga, 0, sizeof gga);
  (void)pcField(&cursor);  // time
  double lat = 0, lon = 0;
  if (!T_NMEA_bParseLatLon(&cursor, prio, &lat, &lon)) {
    pPort->u32PFI = 0;
    vWriteU32("IPFI", 0, prio);
    return;
  }
  gga.Latitude = (float)lat;
  gga.Longitude = (float)lon;
  char* field = pcField(&cursor);
  if (field == nullptr) return;
  const U32 fix = (U32)nNumber(field);
  pPort->u32PFI = fix;
  vWriteU32("IPFI", fix, prio);
  gga.FixType = (U16)fix;
  if ((field = pcField(&cursor)) == nullptr) return;
  U32 sats = (U32)nNumber(field);
  if (fix != 0 && sats == 0) sats = 12;
  vWriteU32("ISAN", sats, prio);
  gga.NumberSatellites = (U16)sats;
  if ((field = pcField(&cursor)) == nullptr) return;
  const double hdop = dNumber(field);
  vWriteFloat("IHDP", hdop, prio, D_FLOAT);
  gga.HDOP = (float)hdop;
  if (pPort->eGPSType == GPS_TYPE_LEGACY || pPort->eSourceID == ID_NMEA2K_GPS) {
    pPort->fPositionError = (float)(hdop * 5.3);
    vWriteFloat("IEPE", pPort->fPositionError, prio, D_DISTANCE);
  }
  if ((field = pcField(&cursor)) == nullptr) return;
  const double altitude = dNumber(field);
  gga.Altitude = (float)altitude;
  vWriteFloat("IALT", dConvertToInternal(altitude, D_DEPTH, U_METRES), prio, D_DEPTH);
  for (int skip = 0; skip < 3; ++skip) {
    if (pcField(&cursor) == nullptr) return;
  }
  if ((field = pcField(&cursor)) == nullptr) return;
  const double age = dNumber(field);
  vWriteFloat("IDGA", age, prio, D_FLOAT);
  gga.AgeDifferential = (float)age;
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
  U32 now = 0;
  (void)H_DATABASE_bFetchU32(FCID("IDTM"), &now);
  char* latField = pcField(ppcCursor);
  char* ns = pcField(ppcCursor);
  char* lonField = pcField(ppcCursor);
  char* ew = pcField(ppcCursor);
  if (latField == nullptr || ns == nullptr || lonField == nullptr || ew == nullptr) return FALSE;
  if (strlen(latField) < 2 || strlen(lonField) < 3) return FALSE;
  if (ns[0] != 'N' && ns[0] != 'S') return FALSE;
  if (ew[0] != 'E' && ew[0] != 'W') return FALSE;
  const char latDeg[3] = {latField[0], latField[1], 0};
  const char lonDeg[4] = {lonField[0], lonField[1], lonField[2], 0};
  double lat = atof(latDeg) + atof(latField + 2) / 60.0;
  double lon = atof(lonDeg) + atof(lonField + 3) / 60.0;
  if (ns[0] == 'S') lat = -lat;
  if (ew[0] == 'W') lon = -lon;
  if (pdLat != nullptr) *pdLat = lat;
  if (pdLon != nullptr) *pdLon = lon;
  return T_NMEA_bUpdateLatLon(POSITION_DEG{lat, lon}, now, u32Priority);
}

void T_NMEA_vCalulateMovingAvgSOGAndCOG(float fSpeed, U8 u8Samples, U32 u32Counter, float* pfRing, float* pfAverage) {
  if (u8Samples == 0) return;
  pfRing[u32Counter % u8Samples] = fSpeed;
  float sum = 0;
  for (U8 i = 0; i < u8Samples; ++i) sum += pfRing[i];
  *pfAverage = sum / u8Samples;
}

float T_NMEA_fUpdateHeading(BOOLEAN bCourseValid, float fCourse, float fSpeed, U32 u32Priority) {
  float value = fCourse;
  if (!bCourseValid || fSpeed < 0.25f) {
    F32 held = 0;
    if (H_DATABASE_bFetchFloat(FCID("IHDG"), &held)) value = held;
  }
  vWriteFloat("IHDG", value, u32Priority, D_HEADING);
  return value;
}

float T_NMEA_fUpdateHeading_RMC(BOOLEAN bCourseValid, float fCourse, float fSpeed, NMEA_PORT_INFO* pPort) {
  const float threshold = pPort->eSourceID == ID_EXTERNAL_GPS ? 0.09f : 0.12f;
  float value = fCourse;
  if (!bCourseValid || fSpeed < threshold) {
    F32 held = 0;
    if (H_DATABASE_bFetchFloat(FCID("IHDG"), &held)) value = held;
  }
  vWriteFloat("IHDG", value, pPort->GPSWritePriority, D_HEADING);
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
  char* speedField = pcField(&cursor);
  if (speedField == nullptr) return;
  const double knots = dNumber(speedField);
  rmc.SpeedOvrGnd = (float)knots;
  float speed = (float)dConvertToInternal(knots, D_SPEED, U_KNOTS);
  char* courseField = pcField(&cursor);
  if (courseField == nullptr) return;
  float course = (float)dNumber(courseField);
  const BOOLEAN bCourseValid = (course > 0 || bHasNumber(courseField)) ? TRUE : FALSE;
  SPEED_AVERAGE* average = pSpeedAverage(pPort);
  const bool bAveraging = bCourseValid && average != nullptr && pPort->eGPSType != GPS_TYPE_UBLOX;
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
    vWriteFloat("ISOG", speed, prio, D_SPEED);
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
  if (current == nullptr || pPort->eGPSType == GPS_TYPE_UBLOX || current->u32Counter % 2 == 0) {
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

void T_NMEA_vParseGSA(char* cursor, NMEA_PORT_INFO* pPort) {
  auto& gsa = pPort->pGatewayGPSData->GSA_Data;
  memset(&gsa, 0, sizeof gsa);
  if (pcField(&cursor) == nullptr) return;
  char* field = pcField(&cursor);
  if (field == nullptr) return;
  const U32 mode = (U32)nNumber(field);
  vWriteU32("IGSM", mode, pPort->GPSWritePriority);
  gsa.SolutionMode = (U16)mode;
  if (pPort->pnSatsInUse == nullptr) {
    pPort->pnSatsInUse = static_cast<S32*>(H_MEMORY_pvMalloc(12 * sizeof(S32)));
    if (pPort->pnSatsInUse == nullptr) return;
    memset(pPort->pnSatsInUse, 0, 12 * sizeof(S32));
  }
  for (int i = 0; i < 12; ++i) {
    if ((field = pcField(&cursor)) == nullptr) return;
    pPort->pnSatsInUse[i] = (S32)nNumber(field);
    gsa.SatelliteIds[i] = (U16)pPort->pnSatsInUse[i];
  }
  vSendGatewayRecord(pPort, GW_GSA_Data, gsa);
}

void T_NMEA_vParseGSV(char* cursor, NMEA_PORT_INFO* pPort) {
  const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  if (H_TICK_u32ElapsedTime(s_u32SatHolderTick, now) > SAT_HOLD_MS) s_u32SatHolder = SAT_HOLDER_FREE;
  if (pPort->GPSWritePriority > s_u32SatHolder) return;
  s_u32SatHolder = pPort->GPSWritePriority;
  s_u32SatHolderTick = now;
  auto& gsv = pPort->pGatewayGPSData->GSV_Data;
  char* field = pcField(&cursor);
  if (field == nullptr) return;
  const long total = nNumber(field);
  if ((field = pcField(&cursor)) == nullptr) return;
  const long number = nNumber(field);
  if (number <= 0) return;
  ++s_nGsvInCycle;
  if (number < 6 && pcField(&cursor) != nullptr) {
    for (int k = 0; k < 4 && cursor != nullptr; ++k) {
      const int slot = (int)(number - 1) * 4 + k;
      long v[4] = {0, 0, 0, 0};
      for (long& value : v) {
        char* f = pcField(&cursor);
        value = nNumber(f);
        if (f == nullptr) break;
      }
      const long sat = v[0], elevation = v[1], azimuth = v[2], snr = v[3];
      U32 packed = 0;
      if (sat > 0 && sat < 100 && elevation >= 0 && elevation <= 90 && azimuth >= 0 && azimuth <= 359 && snr >= 0 &&
          snr <= 99) {
        packed = (U32)sat | ((U32)elevation << 8) | ((U32)azimuth << 15) | ((U32)snr << 24);
        if (pPort->pnSatsInUse != nullptr) {
          for (int i = 0; i < 12 && pPort->pnSatsInUse[i] != 0; ++i) {
            if (pPort->pnSatsInUse[i] == sat) packed |= 0x80000000u;
          }
        }
      }
      if (slot < SAT_SLOTS) vWriteU32Key(T_NMEA_fcidSatelliteKey(slot), packed, (U32)pPort->eSourceID, D_SAT_DATA);
      if (slot < 12) gsv.SatelliteInfo[slot] = packed;
    }
  }
  if (number == total) {
    // Slots past the cycle's satellites are cleared (a count beyond the 20
    // slots clears none).
    const int first = total < SAT_SLOTS / 4 ? (int)(4 * total) : SAT_SLOTS;
    for (int slot = first; slot < SAT_SLOTS; ++slot) {
      vWriteU32Key(T_NMEA_fcidSatelliteKey(slot), 0, pPort->GPSWritePriority, D_SAT_DATA);
    }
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
    pPort->nDataTimeout = 0;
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
  if (pPort->bChannelIsAIS) return;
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
