// Types the radar tasks share: the radar's state, the two local messages
// that carry sweeps and sector blanks to the radar data task, the range
// table and the geometry of the sweeps the antenna is set up for.
#pragma once

#include "source/base/types.h"
#include "source/common/language.h"
#include "source/lsvc/lsvc.h"

// The radar's state, kept in CRSE (and IRDR).
enum RADAR_STATE : U32 {
  RADAR_STATE_NOT_PRESENT = 0,
  RADAR_STATE_WARMING_UP = 1,
  RADAR_STATE_STANDBY = 2,
  RADAR_STATE_READY = 3,
  RADAR_STATE_AUTO_TUNING_START = 4,
  RADAR_STATE_AUTO_TUNE = 5,
  RADAR_STATE_MANUAL_TUNING_START = 6,
  RADAR_STATE_MANUAL_TUNE = 7,
  RADAR_STATE_TUNING_DONE = 8,
  RADAR_STATE_ACTIVE = 9,
  RADAR_STATE_TUNE_FAIL = 10,
};
// The trace name of a state ("Not Present" ...); "Tune Fail" past the list.
const char* RADAR_pcStateName(U32 u32State);

// Ranges: index 0..16.
constexpr U32 RADAR_RANGE_COUNT = 17;
constexpr U32 RADAR_RANGE_INDEX_NONE = 17;
extern const F32 s_RadarRangeInNMTable[RADAR_RANGE_COUNT];
extern const U32 s_aOpRangeValues[RADAR_RANGE_COUNT];

// The antenna's UDP port and the bytes read of one of its datagrams.
constexpr U16 RADAR_ANTENNA_PORT = 10001;
constexpr U32 RADAR_MAX_DATAGRAM = 4024;

// A sweep packet: head fields at fixed offsets from its '{'.
constexpr U32 RADAR_SWEEP_HEAD = 44;
constexpr U32 RADAR_SWEEP_IMAGE_ERROR = 15;
constexpr U32 RADAR_SWEEP_COUNT = 37;
constexpr U32 RADAR_SWEEP_SAMPLES = 38;
constexpr U32 RADAR_SWEEP_PER_REV = 40;
constexpr U32 RADAR_SWEEP_POSITION = 42;
// A status message is read up to its offset 66.
constexpr U32 RADAR_STATUS_LENGTH = 67;

// Sweep data to the radar data task (also the body of a recording record).
constexpr U32 RADAR_DATA_WORDS = 1068;
constexpr U32 RADAR_DATA_BYTES = RADAR_DATA_WORDS * 4;  // 4272
struct MSG_RADAR_DATA {
  GENERIC_MESSAGE header;  // Cmd = CMD_ID_RADAR_DATA
  U32 u32Step;
  U32 u32SweepPosition;
  U32 u32DataLen;
  U32 u32SweepsPerRevolution;
  U32 u32SweepsPerPacket;
  U32 u32RangeIdx;
  U32 u32Gain;
  U32 u32Data[RADAR_DATA_WORDS];  // the packet from its '{', u32DataLen bytes
};
struct MSG_SECTOR_BLANK_DATA {
  GENERIC_MESSAGE header;  // Cmd = CMD_ID_SECTOR_BLANK_DATA
  U32 u32SectorBlankStart;
  U32 u32SectorBlankEnd;
};

// The record of a message as the unit's 32-bit layout and the recording
// files hold it: 16 bytes of header (zero here), Cmd, seven U32 and the
// 4272 data bytes, every word little-endian.
constexpr U32 RADAR_RECORD_BYTES = 4320;
void RADAR_vEncodeRecord(const MSG_RADAR_DATA* pMsg, U8 au8Out[RADAR_RECORD_BYTES]);
// FALSE (and *pMsg untouched) when Cmd is not CMD_ID_RADAR_DATA.
BOOLEAN RADAR_bDecodeRecord(const U8 au8In[RADAR_RECORD_BYTES], MSG_RADAR_DATA* pMsg);

// The radar views.
constexpr U32 RADAR_VIEW = 65;
constexpr U32 RADAR_CHART_VIEW = 66;
inline bool RADAR_bIsRadarViewNumber(U32 u32View) { return u32View == RADAR_VIEW || u32View == RADAR_CHART_VIEW; }

// A text record of the radar's own texts: the same text in every language.
#define RADAR_TEXT_RECORD(name, text)                                                            \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
