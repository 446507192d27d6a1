// The NMEA task (task 19, mailbox 19, key TNME): one port record per
// position source, the write priorities that decide which source writes the
// shared position keys, the receive state machine of the serial ports and
// the sentence parsers that turn NMEA 0183 into settings keys.
#pragma once

#include "source/nmea2k/u_nmea_adaptor.h"
#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/common/g_msg.h"
#include "source/base/types.h"
#include "source/common/u_netdest.h"
#include "source/common/view_types.h"
#include "source/graphics/g_fonts.h"
#include "source/lsvc/lsvc.h"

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

// The satellites of one receiver, kept per constellation (t_nmea_parse.cpp).
struct NMEA_SKY_VIEW;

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
  BOOLEAN bRemoteReceived;  // the wireless remote's dongle has spoken on the port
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
  // Satellites seen and in use, per constellation, allocated on the first
  // GSA or GSV; the millisecond tick of the last GGA and GSA (a receiver
  // that sends neither still gives a fix from its RMC).
  NMEA_SKY_VIEW* pSkyView;
  BOOLEAN bGGAHeard, bGSAHeard;
  U32 u32GGATick, u32GSATick;
};

enum NMEA_RESET : S32 {
  NMEA_RESET_NONE = 0,
  NMEA_RESET_COLD = 1,
  NMEA_RESET_HOT = 2,
  NMEA_RESET_FACTORY = 3,
};

// Mail of the NMEA task (mailbox 19).
TESSIX_PACK4_BEGIN
struct GPS_DETECT_MSG {  // CMD_ID_NMEA_GPS_DETECT
  GENERIC_MESSAGE Header;
  GPS_SOURCE_ID eSourceID;
};
struct GPS_RATE_MSG {  // CMD_ID_NMEA_GPS_RATE
  GENERIC_MESSAGE Header;
  LAYER_ID view;
};
struct GPS_RESET_MSG {  // CMD_ID_NMEA_GPS_RESET
  GENERIC_MESSAGE Header;
  GPS_SOURCE_ID eSourceID;
  NMEA_RESET eReset;
};
// CMD_ID_COMPASS_HDG_RATE, _PNR_RATE, _TEST_CMD and _MODE_CMD.
struct COMPASS_S8_MSG {
  GENERIC_MESSAGE Header;
  S8 s8Value;
};
struct COMPASS_BAUD_MSG {  // CMD_ID_COMPASS_BAUD_RATE
  GENERIC_MESSAGE Header;
  U32 u32Baud;
};

// The wireless remote's messages: CMD_ID_BLUETOOTH_REMOTE_RX to the remote
// task (mailbox 71), CMD_ID_BLUETOOTH_REMOTE_TX (a generic one) to this task.
enum REMOTE_MSG_TYPE : S32 {
  BLUETOOTH_TYPE_NONE = 0,
  BLUETOOTH_TYPE_BUTTON = 1,
  BLUETOOTH_TYPE_STATUS = 2,
  BLUETOOTH_TYPE_ACK = 3,
  BLUETOOTH_TYPE_HB = 4,
  BLUETOOTH_TYPE_HELLO = 5,
  BLUETOOTH_TYPE_SET_MODE = 6,
  BLUETOOTH_TYPE_BAUDRATE = 7,
  BLUETOOTH_TYPE_POLLINGRATE = 8,
  BLUETOOTH_TYPE_CHECKSUM = 9,
};
struct MSG_BLUETOOTH_REMOTE_GENERIC {
  GENERIC_MESSAGE Header;
  REMOTE_MSG_TYPE eMsgtype;
  U8 u8Value;
};
struct MSG_BLUETOOTH_REMOTE_BUTTON {
  GENERIC_MESSAGE Header;
  REMOTE_MSG_TYPE eMsgtype;
  U8 eRemoteKey;
  U8 eRemoteKeyState;
  U32 u32Timestamp;
};
struct MSG_BLUETOOTH_REMOTE_STATUS {
  GENERIC_MESSAGE Header;
  REMOTE_MSG_TYPE eMsgtype;
  U8 eStatusType;
  U8 au8Status[8];
};
TESSIX_PACK_END

// The current fix as the GPS pages name it.
enum GPSFixType : S32 {
  GPS_FIXTYPE_UNKNOWN = 0,
  GPS_FIXTYPE_NONE = 1,
  GPS_FIXTYPE_2D = 2,
  GPS_FIXTYPE_3D = 3,
  GPS_FIXTYPE_ENHANCED = 4,
  GPS_FIXTYPE_FIX = 5,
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
// The handler of network status messages to mailbox 19: accepts them.
BOOLEAN T_NMEA_bHandleStatus(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2);
// Registers mailbox 19 with the network message layer once the unit has its
// address (at start and on every IERD change; done once).
void T_NMEA_SetupNetworkInterface(void);
// The heading sensor: reported (its menus set up) since the last reset.
BOOLEAN T_NMEA_bCompassIdentified(void);
void T_NMEA_vSetCompassIdentified(void);
// Sets bLocked of a UART: its baud rate is settled.
void T_NMEA_vLockUart(U8 u8Uart);
// Formats "$...*" (an "XX" after the "*" is replaced) with the checksum,
// carriage return and line feed and sends it on the external GPS port's
// UART; the checksum, or -1 when nothing was sent.
S32 T_NMEA_s32SendCommand(const char* pcSentence);
// Posts a message to the wireless remote task while its mailbox key TBTR
// exists (the message is freed otherwise).
void T_NMEA_vSendToRemote(void* pvMessage);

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
// Forgets the port's satellites (port reset).
void T_NMEA_vClearSkyView(NMEA_PORT_INFO* pPort);
void T_NMEA_vCalulateMovingAvgSOGAndCOG(float fSpeed, U8 u8Samples, U32 u32Counter, float* pfRing, float* pfAverage);
float T_NMEA_fUpdateHeading_RMC(BOOLEAN bCourseValid, float fCourse, float fSpeed, NMEA_PORT_INFO* pPort);
float T_NMEA_fUpdateHeading(BOOLEAN bCourseValid, float fCourse, float fSpeed, U32 u32Priority);
// Fix-type texts: of the current fix (IGSM, IPFI, GPSC) and of a fix type.
DB_TEXT_RECORD T_NMEA_pFixType(void);
GPSFixType T_NMEA_pFixTypeEnum(void);
DB_TEXT_RECORD T_NMEA_pFixTypeFromEnum(GPSFixType eType);
// TRUE while the selected NMEA 2000 GPS is heard (any task).
BOOLEAN T_NMEA_bNMEA2kGPSAlive(void);
// The GPS diagnostic view (its draw callback, run by the view task), one
// card slot's box of it, and the position text of the output sentences.
void T_NMEA_vDrawDiagnosticView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void T_NMEA_vDrawMMCCardInfo(BITMAP* pBitmap, POINT ptBox, S32 nDeviceIndex, S32 nTextOffset, S32 nValueOffset,
                             const FONT_DEF* pLabelFont, const FONT_DEF* pValueFont, const FONT_DEF* pAltValueFont,
                             U32 language);
void T_NMEA_vPrintPosition(double dLatitude, double dLongitude, char* pcText);
// The card box's value: free and total size of a volume in KB.
void T_NMEA_vFormatCardSize(U32 u32FreeKB, U32 u32TotalKB, char* pcText, size_t size);
// The label limits of the sky plot, indexed by a label angle in degrees.
S16 T_NMEA_nLabelUpperLimit(int nAngle);
S16 T_NMEA_nLabelLowerLimit(int nAngle);
// The label angles of satellites at the given azimuths (ascending), n <= 20.
void T_NMEA_vSpreadLabels(const U16* pu16Azimuth, U16* pu16Label, int n);
// The key of satellite slot 0-19: ISA1-ISA9, ISAA-ISAK.
FOURCHARID T_NMEA_fcidSatelliteKey(int nSlot);
// The exclusive-or checksum of the characters up to "*" or the end.
U8 T_NMEA_u8Checksum(const char* pcText);

// Task state the receiver, output and sharing modules read or change.
BOOLEAN T_NMEA_bUartLocked(U8 u8Uart);
void T_NMEA_vSetIgnoreInput(BOOLEAN bIgnore);
// The 20-second acquisition period after run start is over.
BOOLEAN T_NMEA_bAcquisitionOver(void);
// Forgets the heading sensor: GPSC 0 unless already marked disconnected.
void T_NMEA_vForgetCompass(void);
NetworkDestinationsType* T_NMEA_pNetworkDestinations(void);
U32 T_NMEA_u32ServerMonitor(void);
// The last deviation of an HDG sentence and its letter ('E' before any).
void T_NMEA_vMagneticDeviation(float* pfDeviation, char* pcDirection);

// ---------------------------------------------------------------- receivers (t_nmea_gps.cpp)
// Client functions: mail to the NMEA task.
void T_NMEA_vConfigureGPS(S32 s32View);  // -3: the current view
void T_NMEA_vGPSDetectedByID(GPS_SOURCE_ID eSourceID);
void T_NMEA_vResetGPS(NMEA_RESET eReset, GPS_SOURCE_ID eSourceID);

// ---------------------------------------------------------------- heading sensor (t_compass.cpp)
void T_NMEA_vSetupCompassMenus(void);
// The heading sensor's commands, posted to the NMEA task (any task).
enum COMPASS_MODE : S32 { COMPASS_TEST_MODE = 1, COMPASS_NORMAL_MODE = 2, COMPASS_DIAG_MODE = 3, COMPASS_ALL_MSG_MODE = 4 };
enum COMPASS_TEST : S32 {
  TEST_SEND_VERSION = 1,
  TEST_RUN_ZERO_TILT_CAL = 2,
  TEST_RUN_HARD_IRON_CAL = 3,
  TEST_STOP_HARD_IRON_CAL = 4,
  TEST_SEND_CAL_DATA = 5
};
enum COMPASS_MSG_TYPE : S32 { HDG_MSG = 1, PNR_MSG = 2 };
void T_NMEA_vRunCompassTest(COMPASS_TEST eTest);
// Other message types are refused (no mail).
void T_NMEA_vSetCompassMsgRate(COMPASS_MSG_TYPE eMsg, S32 rateInHz);
void T_NMEA_vSetCompassBaudRate(U32 baud);
void T_NMEA_vSetCompassMode(COMPASS_MODE eMode);
// Menu actions of the calibration, run in the menu task. The stop waits for
// the sensor's answer at most COMPASS_STOP_TRIES times 10 ms.
void T_NMEA_vCompassCalibrationStart(void);
void T_NMEA_vCompassCalibrationStop(void);
constexpr int COMPASS_STOP_TRIES = 300;

// One step of a port's detection state machine (every 500 ms tick).
void T_NMEA_vHandleDetection(NMEA_PORT_INFO* pPort);
void T_NMEA_vHandleScanBaudRate(NMEA_SERIAL_INFO* pSerialInfo, int nShortest, int nLongest);
void T_NMEA_vIdentifyGPS(NMEA_PORT_INFO* pPort);
void T_NMEA_vInitializeGPS(NMEA_PORT_INFO* pPort, S32 s32Reset);
void T_NMEA_vTransmitUBloxInitialization(NMEA_RESET eReset, NMEA_PORT_INFO* pPort);
void T_NMEA_vTransmitSirfRxInitialization(NMEA_RESET eReset, NMEA_PORT_INFO* pPort);
void T_NMEA_vSetupSentences(NMEA_PORT_INFO* pPort, S32 s32View);
void T_NMEA_vSetupUBloxSentences(NMEA_PORT_INFO* pPort);
void T_NMEA_vSetupSirfRxSentences(NMEA_PORT_INFO* pPort);
void T_NMEA_vSirfRxSwitchToBinary(NMEA_SERIAL_INFO* pSerialInfo);
void T_NMEA_vSirfRxSwitchToNMEA(NMEA_SERIAL_INFO* pSerialInfo);
void T_NMEA_vChangeBaudRate(int nBaudRate, NMEA_PORT_INFO* pPort);
// The sentence at every rate (none: only the rate cycle), then the new rate.
void T_NMEA_vSendBaudRateCommand(int nBaudRate, NMEA_SERIAL_INFO* pSerialInfo, const char* pcSentence);
void T_NMEA_vRegenerateGPSSourcePriorityMenu(void);

// ---------------------------------------------------------------- output (t_nmea_out.cpp)
// The unit's NMEA 0183 output, once a second after the acquisition period.
void T_NMEA_vHandleTransmit(void);

// ---------------------------------------------------------------- sharing (t_nmea_share.cpp)
// A client of this unit as a GPS server.
struct NMEA_CLIENT_DATA_TYPE {
  GPS_SOURCE_ID gpsSourceID;
  BOOLEAN bDiagMode;
  U32 u32SendFailures;  // consecutive failed sends to this client
};
BOOLEAN T_NMEA_bSendToNetworkDestinations(const char* pcSentence, GPS_SOURCE_ID eSourceID);
BOOLEAN T_NMEA_bHandleNewDataRequest(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_NMEA_bHandleDataRecieve(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2);
// The client data of a registered address, nullptr when not registered.
NMEA_CLIENT_DATA_TYPE* T_NMEA_pClientData(const GMSG_ADDRESS* pAddress);
// Some client of the source asked for the diagnostic sentence set.
BOOLEAN T_NMEA_bClientWantsDiag(GPS_SOURCE_ID eSourceID);
// The work of the diagnostic and chart detail handlers: the sender's mode,
// then its source's sentence profile; TRUE.
BOOLEAN T_NMEA_bSetClientDetail(GMSG_INFO* pInfo, BOOLEAN bDiagnostic);
void T_NMEA_vHandleNetworkMail(GENERIC_MESSAGE* pMessage);
void T_NMEA_vRequestGPSMessageDetail(BOOLEAN bDiagnostic);
void T_NMEA_vUnregisterNetworkServer(void);
BOOLEAN T_NMEA_bUsingNetworkServer(void);

// ---------------------------------------------------------------- diagnostic view, AIS
// The GPS diagnostic view and its readout layer.
void T_NMEA_vRegisterDiagnosticView(void);
BOOLEAN T_NMEA_bHandleDiagGPSData(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_NMEA_bHandleChartGPSData(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2);
// Hands a VDM sentence of a port to the AIS decoder (ais_targets.cpp); TRUE
// when it changed the target pool.
BOOLEAN T_NMEA_bDecodeVDM(const char* pcSentence, GPS_SOURCE_ID eSource);
