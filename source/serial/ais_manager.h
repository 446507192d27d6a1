// AIS decoder: VDM sentences checked and split, multi-sentence payloads
// reassembled, message records turned into target records and merged into
// the target pool of up to 150 vessels kept in MMSI order. Every caller
// holds resource mutex 68 (RES_AIS_DATA).
#pragma once

#include "source/chartengine/ch2_types.h"
#include "source/chartengine/ut_util.h"
#include "source/base/types.h"
#include "source/serial/ais_reader.h"

typedef U32 UINT;

constexpr U32 AIS_OK = 0x80000000u;
constexpr U32 AIS_BAD_SENTENCE = 0x10000830u;
constexpr U32 AIS_NOT_UPDATED = 0x10000801u;
constexpr U32 AIS_UNKNOWN_MESSAGE = 0x10000804u;

constexpr UINT AIS_MAX_TARGETS = 150;

enum enNavStatus : S32 {
  UNDER_WAY_USING_ENGINE = 0,
  AT_ANCHOR = 1,
  NOT_UNDER_COMMAND = 2,
  RESTRICTED_MAN = 3,
  CONSTRAINED_BY_DRAUGHT = 4,
  MOORED = 5,
  AGROUND = 6,
  ENGAGED_IN_FISHING = 7,
  UNDER_WAY_SAILING = 8,
  FOR_FUTURE_HSC = 9,
  FOR_FUTURE_WIG = 10,
  FOR_FUTURE_11 = 11,
  FOR_FUTURE_12 = 12,
  FOR_FUTURE_13 = 13,
  FOR_FUTURE_14 = 14,
  NAV_STATUS_NOT_DEFINED = 15
};

enum enPosAccuracy : S32 { GREATER_TEN_METERS = 0, LOWER_TEN_METERS = 1 };

struct strRot {
  double Value;  // degrees per minute, never negative
  BOOL Right;    // TRUE for a turn to starboard
};
// The rate of a vessel turning at a rate it does not know (more than 5
// degrees in 30 seconds): above every rate a report can carry (708.7).
constexpr double AIS_ROT_RATE_UNKNOWN = 1000.0;

struct strDimRefPos {
  UINT DimBow_A;
  UINT DimStern_B;
  UINT DimPort_C;
  UINT DimStarboard_D;
};

enum enValFlagIndex {
  MMSI_FLAG_INDEX = 0,
  LASTMSG_FLAG_INDEX = 1,
  NAVSTATUS_FLAG_INDEX = 2,
  ROT_FLAG_INDEX = 3,
  SOG_FLAG_INDEX = 4,
  COG_FLAG_INDEX = 5,
  POSACC_FLAG_INDEX = 6,
  SHIPPOS_FLAG_INDEX = 7,
  SHIPTYPE_FLAG_INDEX = 8,
  SHIPDIM_FLAG_INDEX = 9,
  TRUEHEAD_FLAG_INDEX = 10,
  UTCSEC_FLAG_INDEX = 11,
  ALTITUDE_FLAG_INDEX = 12,
  NAME_FLAG_INDEX = 13,
  IMO_FLAG_INDEX = 14,
  DEST_FLAG_INDEX = 15,
  ETA_FLAG_INDEX = 16,
  CALLSIGN_FLAG_INDEX = 17,
  DRAUGHT_FLAG_INDEX = 18,
  LAST_VALFLAG_INDEX = 19
};

// One decoded target; a value counts only while its flag is TRUE.
struct aisTargetINFO {
  BOOL validTarget;
  ULONG MMSI;
  UCHAR LastMsg;
  enNavStatus NavStatus;
  strRot Rot;
  double Sog;  // knots
  enPosAccuracy PosAccuracy;
  double Latitude;   // degrees, north positive
  double Longitude;  // degrees, east positive
  double Cog;        // degrees
  UINT TrueHeading;
  UCHAR TimeStamp_UTCsec;
  UINT Altitude;  // metres
  UCHAR Name[21];
  UCHAR ShipType;
  strDimRefPos ShipDimension;
  ULONG IMO;
  UCHAR CallSign[8];
  UT_DATETIME Eta;  // Date day*10000 + month*100, Time hour*10000 + minute*100
  UCHAR Destination[21];
  double Draught;  // metres
  double CPA;      // nautical miles
  double TCPA;     // minutes
  BOOL validityFlag[LAST_VALFLAG_INDEX];
};

// One pool slot. The alarm flags and text are the working space of the
// navigation task's AIS alarm.
struct ais_DeviceInfo {
  aisTargetINFO aisInfo;
  UT_TIMEOFS ReceiveLastTime;  // seconds of IDTM when last heard
  BOOL bAisAlarmActive;
  BOOL bAisAlarmCleared;
  char sAlarmString[21];
};

// Targets in slots 0 .. NumOfTargets - 1, ascending MMSI, one per MMSI.
struct AISPOOL {
  ais_DeviceInfo TargetStruct[AIS_MAX_TARGETS];
  UINT NumOfTargets;
};

// Empties the pool; always AIS_OK.
U32 ais_InitStruct(AISPOOL* pPool);
// Decodes one sentence (from the talker on, without '!', ending with "*hh"
// or at its NUL) into the pool. The fragment count and number are written
// when the first fields pass their checks. u32Port names the port the
// sentence came from: fragments are joined only with the earlier fragments
// of the same message from the same port. When the sentence completes a
// message that is merged into the pool, *pulMMSI gets the vessel's MMSI (it
// is left alone otherwise).
U32 ais_DecodeVDM(AISPOOL* pPool, U32* pu32FragCount, U32* pu32FragNumber, const char* pcSentence,
                  U32* pu32ReceiveTime, U32 u32Port = 0, ULONG* pulMMSI = nullptr);
// Removes the target of a slot below NumOfTargets.
void ais_RemoveTarget(AISPOOL* pPool, U32 u32Index);
// As ais_InitStruct.
U32 ais_ResetABM(AISPOOL* pPool);
// The length of a text of a record (name, call sign, destination) as it is
// shown and compared: without the message's trailing blanks and '@'
// padding.
size_t ais_TextLength(const UCHAR* pText, size_t size);
U32 ais_CopyData(const AISPOOL* pSource, AISPOOL* pDestination);

namespace ais_manager {

// The result of checking one sentence.
struct aisDataVDM {
  U32 FragCount;
  U32 FragNumber;
  U32 SequentialId;
  AISMessage* Message;
  U32 FillBits;
  U32 Status;
  char Channel;  // 'A', 'B', '1', '2' or 0
};

constexpr int AIS_FIELDS = 8;
// A field may fill all of the 84 characters a sentence is read to (less the
// talker and formatter): stations send payloads of 64 characters, beyond the
// 82 characters NMEA allows a sentence.
constexpr int AIS_FIELD_SIZE = 80;
constexpr int AIS_BUFFER_SIZE = 127;

class AISManager {
 public:
  // The one instance, made on first use.
  static AISManager& Instance();
  U32 ais_DecodeSentence(const char* pcSentence, U32& u32FragCount, U32& u32FragNumber, aisDataVDM& data,
                         U32 u32Port = 0);
  // False when a field was longer than a field holds (it is cut).
  static bool ais_MsgBreak(const char* pcSentence, char acFields[AIS_FIELDS][AIS_FIELD_SIZE]);
  static U32 DecodeData(const AISMessage* pMessage, aisTargetINFO& info);
  static U32 UpdateData(int nMessageType, int nPartNumber, aisTargetINFO fresh, aisTargetINFO& target);
  // Characters of a partial message held.
  int nBuffered() const { return m_nLength; }

 private:
  void vDropPartial();
  char m_acBuffer[AIS_BUFFER_SIZE] = {};
  int m_nLength = 0;
  // The partial message: its count, identifier, channel, port and the
  // fragment number that continues it (0: none held).
  U32 m_u32Count = 0;
  U32 m_u32SequentialId = 0;
  char m_cChannel = 0;
  U32 m_u32Port = 0;
  U32 m_u32Next = 0;
};

}  // namespace ais_manager
