// The NMEA 2000 position adaptor: the followed NMEA 2000 GPS's values become
// the NMEA task's live keys (NMEA2K_MESSAGE mail), its satellite data a
// 64-satellite table from which GSV and GSA sentences are built for the
// NMEA task to parse.
#pragma once

#include "source/base/types.h"
#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"

TESSIX_PACK4_BEGIN
struct NMEA2K_MESSAGE {  // CMD_ID_NMEA2K_MESSAGE: one value of the NMEA 2000 GPS
  GENERIC_MESSAGE Header;
  FOURCHARID fcid;
  DB_DATA_TYPE dbdata;
  DATA_TYPE dtype;
};
TESSIX_PACK_END

constexpr U32 N2K_SENTENCE_SIZE = 100;

// bToNMEA2k TRUE: a value of the NMEA task's own GPS (nothing to do).
// FALSE: a value of the followed NMEA 2000 GPS, converted by data id.
void U_NMEA_Adaptor_vDataAdapt(BOOLEAN bToNMEA2k, U32 u32DataId, FOURCHARID fcidSource, const void* pvValue);
// Builds the GSA sentence into pacSentences[0] and up to five GSV sentences
// into [1] to [5] (unused ones untouched). FALSE, nothing written, within
// 1500 ms of the last build or with no satellite in view.
BOOLEAN U_NMEA_Adaptor_bFetchSatellites(char (*pacSentences)[N2K_SENTENCE_SIZE]);
// Device kinds of the two calls below.
constexpr U32 NMEA0183_GPS_DEVICE = 0;
constexpr U32 EXTERNAL_NMEA0183_DEVICE = 1;

// Another device becomes the position source (the NMEA 2000 GPS is not).
void U_NMEA_Adaptor_vRegisterToNMEA2kView(U32 eNmeaDevice, U32 eDataSourceDevice);
// The NMEA 2000 GPS becomes the position source; its satellites start anew.
void U_NMEA_Adaptor_vUnregisterToNMEA2kView(U32 eNmeaDevice);
BOOLEAN U_NMEA_Adaptor_bNMEA2kGPSSelected(void);
