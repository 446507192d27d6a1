// The NMEA 2000 source registry: the devices heard, grouped into source
// types, which of them is selected for each instance of a type, the keys
// under which their values are stored, lost sources, gateway and data
// presence, and the NMEA 2000 GPS chosen as position source.
#pragma once

#include "source/base/types.h"
#include "source/common/n2k_data_id.h"

enum E_SOURCE_TYPE : U32 {
  e_NMEA2kSourceEngine = 0,
  e_NMEA2kSourceTank = 1,
  e_NMEA2kSourceSpeed = 2,
  e_NMEA2kSourceDepth = 3,
  e_NMEA2kSourceAttitude = 4,
  e_NMEA2kSourceHeading = 5,
  e_NMEA2kSourceTempAir = 6,
  e_NMEA2kSourceTempWater = 7,
  e_NMEA2kSourceHumidity = 8,
  e_NMEA2kSourcePressure = 9,
  e_NMEA2kSourceWind = 10,
  e_NMEA2kSourceGPS = 11,
  e_NMEA2kSourceSatellite = 12,
  e_NMEA2kSourceMAX = 13,
};

// A device's source information text: 64 bytes, zero-padded, not always
// zero-terminated on the wire.
constexpr U32 N2K_SOURCE_TEXT = 64;
// The value of the gateway's heartbeat (data id DI_MAX).
constexpr U32 N2K_HEARTBEAT_MARK = 0xAA55A55Au;
// The null source of types 0-10: the "none" choice of the source menus.
extern const char N2K_NULL_SOURCE_TEXT[];

// The source type of a data id (e_NMEA2kSourceMAX: none).
E_SOURCE_TYPE NMEA2kSource_eGetSourceType(U32 dataId);
// The comparison text of a received text: the 64 bytes, bounded and
// zero-padded, for engine, tank and GPS; for other types without the
// instance field (from the second comma of the device line up to its end).
void NMEA2kSource_vReduceText(E_SOURCE_TYPE eType, const char* pcText, char acOut[N2K_SOURCE_TEXT + 1]);

BOOLEAN NMEA2kSource_bSetUp(void);
void NMEA2kSource_vRemoveAllSouceList(void);
// Finds or registers the sender of a value: its position in its type's list
// (stable for as long as the registry lives) and the instances it is
// selected for. FALSE, outputs untouched, when the data id has no type, the
// registry is not set up or the type's list is full.
BOOLEAN NMEA2kSource_bSaveSource(DATA_ID dataId, const char* pcText, U32* pu32Index, U8* pu8Instances);
// Stores the value once per selected instance; FALSE when the mask is 0, the
// value is not a number where arithmetic is done, or a store failed.
BOOLEAN NMEA2kSource_bUpdateData(U32 u32Index, U8 u8Instances, DATA_ID dataId, U32 dataType, U32 u32Value);
// TRUE for a gateway heartbeat (consumed: the gateway is connected).
BOOLEAN NMEA2kSource_bCheckNMEA2KGateway(DATA_ID dataId, U32 u32Value, const char* pcText);
// Non-zero tick: data arrived. 0: the presence flags age.
BOOLEAN NMEA2kSource_bDataRefresh(U32 u32Tick);
BOOLEAN NMEA2kSource_bIsSourceValid(void);
BOOLEAN NMEA2kSource_bIsNMEA2kGatewayConnected(void);
U32 NMEA2kSource_u32GetEngineCount(void);
U32 NMEA2kSource_u32GetSourceCount(E_SOURCE_TYPE eType);
// Copies up to u32Max texts in list order; the position selected for the
// instance (255: none).
U32 NMEA2kSource_u32GetSourceInfo(E_SOURCE_TYPE eType, U8 u8Instance, char (*pacTexts)[N2K_SOURCE_TEXT], U32 u32Max);
U32 NMEA2kSource_u32GetSourceIndex(E_SOURCE_TYPE eType, U8 u8Instance);
BOOLEAN NMEA2kSource_bSetSelectedSource(E_SOURCE_TYPE eType, U8 u8Instance, U32 u32Position);
BOOLEAN NMEA2kSource_bGetCurSelectedSource(DATA_ID dataId, U32* pu32Index);
BOOLEAN NMEA2kSource_bIsSourceLost(E_SOURCE_TYPE eType, U8 u8Instance, U32 u32Now);
void NMEA2kSource_vSelectNMEA2kGPS(const char* pcText, BOOLEAN bSave);
BOOLEAN NMEA2kSource_bIsSelectedNMEA2kGPS(DATA_ID dataId, const char* pcText);
BOOLEAN NMEA2kSource_bGPSAvailable(void);
// The data id that a second-instance data id stands for (itself otherwise)
// and the instance: (DI_ENGINE1_RPM) gives (DI_ENGINE0_RPM, 2).
U32 NMEA2kSource_u32Instance(U32 dataId, U32* pu32BaseId);
