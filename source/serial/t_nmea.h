// The NMEA task (task 19, mailbox 19, key TNME): one port record per
// position source, the write priorities that decide which source writes the
// shared position keys, the receive state machine of the serial ports and
// the sentence parsers that turn NMEA 0183 into settings keys.
#pragma once

#include "common/db_types.h"
#include "common/types.h"
#include "lsvc/lsvc.h"

// The position sources; each id equals the write priority of its source.
enum GPS_SOURCE_ID : S32 {
  ID_INVALID = 0,
  ID_NETWORK_GPS = 4,
  ID_GATEWAY_ATTACHED_GPS = 5,
  ID_EXTERNAL_GPS = 6,
  ID_INTERNAL_GPS = 7,
  ID_REMOTE_EXTERNAL_GPS = 8,
  ID_REMOTE_INTERNAL_GPS = 9,
  ID_NMEA2K_GPS = 10,
  ID_EXTERNAL_AIS = 11,
  ID_EXTERNAL_AIS2 = 12,
  ID_AUTO_SELECT = 13,
};

enum PORT_INDEX : S32 {
  PORT_INDEX_INVALID = -1,
  PORT_INDEX_NETWORK_GPS = 0,
  PORT_INDEX_GATEWAY_GPS = 1,
  PORT_INDEX_EXTERNAL_GPS = 2,
  PORT_INDEX_INTERNAL_GPS = 3,
  PORT_INDEX_REMOTE_EXTERNAL_GPS = 4,
  PORT_INDEX_REMOTE_INTERNAL_GPS = 5,
  PORT_INDEX_EXTERNAL_AIS = 6,
  PORT_INDEX_EXTERNAL_AIS2 = 7,
  PORT_INDEX_NMEA2K_GPS = 8,
  PORT_INDEX_MAX = 9,
};

enum NMEA_PORT_TYPE : S32 {
  NMEA_PORT_TYPE_SERIAL = 0,
  NMEA_PORT_TYPE_NETWORK = 1,
  NMEA_PORT_TYPE_GATEWAY = 2,
  NMEA_PORT_TYPE_NMEA2K = 3,
};

enum GPS_TYPE : S32 {
  GPS_TYPE_DISCONNECTED = 0,
  GPS_TYPE_LEGACY = 1,
  GPS_TYPE_UBLOX = 2,
  GPS_TYPE_SIRFRX = 3,
  GPS_TYPE_GNSSII = 4,
  GPS_TYPE_COMPASS = 5,
};

enum NMEA_SENTENCE_RATE : S32 {
  NMEA_SENTENCE_RATE_UNKNOWN = 0,
  NMEA_SENTENCE_RATE_DIAG = 1,
  NMEA_SENTENCE_RATE_TEST = 2,
  NMEA_SENTENCE_RATE_CHART = 3,
};

enum NMEA_STATE : S32 {
  NMEA_STATE_OFFLINE = 0,
  NMEA_STATE_SCAN = 1,
  NMEA_STATE_DETECT = 2,
  NMEA_STATE_IDENT = 3,
  NMEA_STATE_INIT = 4,
  NMEA_STATE_RESET = 5,
  NMEA_STATE_BAUDRATE = 6,
  NMEA_STATE_SIRFRX_SBAS_1 = 7,
  NMEA_STATE_SIRFRX_SBAS_2 = 8,
  NMEA_STATE_SIRFRX_SBAS_3 = 9,
  NMEA_STATE_ONLINE = 10,
};

enum NMEA_RECEIVE_STATE : S32 {
  WAITING_DOLLAR = 0,
  WAITING_STAR = 1,
  WAITING_CHECKSUM1 = 2,
  WAITING_CHECKSUM2 = 3,
  WAITING_SCHAR2 = 4,
  WAITING_CLASS = 5,
  WAITING_ID = 6,
  WAITING_LENGTH1 = 7,
  WAITING_LENGTH2 = 8,
  WAITING_PAYLOAD = 9,
  WAITING_CHECKSUMA = 10,
  WAITING_CHECKSUMB = 11,
  WAITING_NM_SCHAR2 = 12,
  WAITING_NM_LENGTH1 = 13,
  WAITING_NM_LENGTH2 = 14,
  WAITING_NM_PAYLOAD = 15,
  WAITING_NM_CHECKSUM1 = 16,
  WAITING_NM_CHECKSUM2 = 17,
};

constexpr int NMEA_SENTENCE_MAX = 150;

struct RX_PARSE_INFO {
  NMEA_RECEIVE_STATE eReceiveState;
  int nCharCount;
  char sSentence[NMEA_SENTENCE_MAX];
  U8 cGivenChecksum;
  U8 cRunningChecksum;
  U32 u32LengthLSW;
  U32 u32Length;
  U8 cGivenChecksumA;
  U8 cRunningChecksumA;
  U8 cGivenChecksumB;
  U8 cRunningChecksumB;
  U16 u16Length;
  U16 u16RunningChecksum;
  U16 u16GivenChecksum;
};

struct NMEA_SERIAL_INFO {
  U8 u8Port;
  U8 u8BaudRateIndex;
  U8 u8BaudShiftCounter;
  int nBaudRate;
  int nNewBaudRate;
  QUEUE RxDataQueue;
  QUEUE TxDataQueue;
};

enum DATA_STATUS : S32 { DATA_VALID = 1, DATA_INVALID = 2 };

// The last values of each sentence kind, in the form the unit-link gateway
// wants them.
struct GATEWAY_GPS_DATA {
  GPS_SOURCE_ID Data_Source;
  struct {
    float Latitude, Longitude;
    U16 FixType, NumberSatellites;
    float HDOP, Altitude, PositionError, AgeDifferential;
    U16 ReferenceStation;
  } GGA_Data;
  struct {
    U16 SolutionMode;
    U16 SatelliteIds[12];
  } GSA_Data;
  struct {
    U32 SatelliteInfo[12];
  } GSV_Data;
  struct {
    U32 Time;
    float Latitude, Longitude, SpeedOvrGnd, CourseOvrGnd;
  } RMC_Data;
  struct {
    float MagSensorHeading, MagneticDeviation, MagneticVariation;
  } HDG_Data;
  struct {
    float TrueHeading;
  } HDT_Data;
  struct {
    float MagneticHeading;
  } HDM_Data;
  struct {
    float RateOfTurn;
    DATA_STATUS eStatus;
  } ROT_Data;
};

struct NMEA_PORT_INFO {
  NMEA_STATE eState;
  GPS_TYPE eGPSType;
  NMEA_PORT_TYPE ePortType;
  NMEA_SENTENCE_RATE eSentenceRate;
  GPS_SOURCE_ID eSourceID;
  U32 GPSWritePriority;
  BOOLEAN bDataReceived;
  BOOLEAN bSentenceReceived;
  BOOLEAN bBinaryMsgReceived;
  BOOLEAN bConfiguredSirfRxSBAS;
  BOOLEAN bChannelIsAIS;
  BOOLEAN bCalculateCOG;
  BOOLEAN bReceivedVELNED;
  float fLastCOG;
  FOURCHARID fcidGPSStatus;
  int nDataTimeout;
  int nStateTimeout;
  int nWarmStarts;
  U32 u32PFI;
  float fPositionError;
  S32* pnSatsInUse;
  NMEA_SERIAL_INFO* pSerialInfo;
  RX_PARSE_INFO* pRxParseInfo;
  GATEWAY_GPS_DATA* pGatewayGPSData;
  double RMC_Lat, RMC_Lon, RMC_pre_Lat, RMC_pre_Lon;
};

struct POSITION_DEG {
  double dLat, dLon;
};

// ---------------------------------------------------------------- task
// Installed as T_NMEA_vMain.
void T_NMEA_vTask(void);
// Creates or resets the record of a source; nullptr for an id without a row.
NMEA_PORT_INFO* T_NMEA_pInitPortInfo(GPS_SOURCE_ID eSourceID);
// The record of a source, nullptr when absent.
NMEA_PORT_INFO* T_NMEA_pPortInfo(GPS_SOURCE_ID eSourceID);
void T_NMEA_vSetDefaultSettings(BOOLEAN bForce);
void T_NMEA_vGPSDetected(NMEA_PORT_INFO* pPort);
// The task's copy of CCST, which decides what input does.
void T_NMEA_vSetSystemState(S32 s32State);
S32 T_NMEA_s32SystemState(void);
// Reads the source choice SGPP and sets the write priorities of the ports.
void T_NMEA_vSetSourcePriorities(void);
U32 T_NMEA_u32GetInternalIPFI(void);
U32 T_NMEA_u32GetExternalIPFI(void);
U32 T_NMEA_u32GetGPSType(BOOLEAN bExternal);
U32 T_NMEA_u32GetExternalDataTimeout(void);

// ---------------------------------------------------------------- receive
// Takes every entry now in the port's receive queue through its state
// machine.
void T_NMEA_vHandleReceive(BOOLEAN bIgnoreInput, NMEA_PORT_INFO* pPort);
// One receive-queue entry (character in bits 0-7, error flags in 8-11).
void T_NMEA_vReceiveEntry(NMEA_PORT_INFO* pPort, U16 u16Entry);

// ---------------------------------------------------------------- parsing
// One sentence without its "$" or "!"; the text is changed in place.
void T_NMEA_vParseSentence(char* pcSentence, NMEA_PORT_INFO* pPort);
BOOLEAN T_NMEA_bParseLatLon(char** ppcCursor, U32 u32Priority, double* pdLat, double* pdLon);
BOOLEAN T_NMEA_bUpdateLatLon(POSITION_DEG sPosition, U32 u32Time, U32 u32Priority);
void T_NMEA_vParseRMC(char* pcCursor, NMEA_PORT_INFO* pPort);
void T_NMEA_vParseHDG(char* pcCursor, NMEA_PORT_INFO* pPort);
void T_NMEA_vParseGSA(char* pcCursor, NMEA_PORT_INFO* pPort);
void T_NMEA_vParseGSV(char* pcCursor, NMEA_PORT_INFO* pPort);
void T_NMEA_vCalulateMovingAvgSOGAndCOG(float fSpeed, U8 u8Samples, U32 u32Counter, float* pfRing, float* pfAverage);
float T_NMEA_fUpdateHeading_RMC(BOOLEAN bCourseValid, float fCourse, float fSpeed, NMEA_PORT_INFO* pPort);
float T_NMEA_fUpdateHeading(BOOLEAN bCourseValid, float fCourse, float fSpeed, U32 u32Priority);
// The key of satellite slot 0-19: ISA1-ISA9, ISAA-ISAK.
FOURCHARID T_NMEA_fcidSatelliteKey(int nSlot);
// The exclusive-or checksum of the characters up to "*" or the end.
U8 T_NMEA_u8Checksum(const char* pcText);

// ---------------------------------------------------------------- later steps
// Calls into parts of this subsystem that are not built yet; each does the
// least (a trace line, nothing sent).
BOOLEAN T_NMEA_bSendToNetworkDestinations(const char* pcSentence, GPS_SOURCE_ID eSourceID);
void T_NMEA_vSirfRxSwitchToNMEA(NMEA_SERIAL_INFO* pSerialInfo);
void T_NMEA_vInitializeGPS(NMEA_PORT_INFO* pPort, S32 s32Reset);
void T_NMEA_vSetupCompassMenus(void);
// Hands a VDM sentence of a port to the AIS decoder (ais_targets.cpp); TRUE
// when it changed the target pool.
BOOLEAN T_NMEA_bDecodeVDM(const char* pcSentence, GPS_SOURCE_ID eSource);
