// The NMEA 2000 value store: the latest value of every (source, value,
// instance), stamped with the tick of its arrival. A value older than ten
// seconds reads as the invalid marker.
#pragma once

#include "source/base/types.h"
#include "source/common/db_types.h"

// The value of a missing or stale item.
constexpr U32 N2K_INVALID_VALUE = 0xFFFFFFFFu;
// A value is current for this long after its last store (ms).
constexpr U32 N2K_VALUE_LIFETIME_MS = 10000;
// Sources of one type the registry tells apart (source indexes 0 to 15).
constexpr U32 N2K_MAX_SOURCES_PER_TYPE = 16;

// The key of a stored value: instance 1 or 2 of a data id from the source at
// that position of its type's list.
constexpr U32 N2K_u32ValueKey(U32 u32DataId, U32 u32Instance, U32 u32Index) {
  return (u32Instance == 2 ? 0x10200u : 0x10100u) + u32DataId * 256u + u32Index;
}

// Empties the store; TRUE.
BOOLEAN DataMgr_bInit(void);
// Stores the value under the key with the current tick. FALSE (nothing
// stored) for a key that names no data id and source index.
BOOLEAN DataMgr_bSaveData(U32 fcid, U32 dataType, const DB_DATA_TYPE* pValue);
// The value the views show for a data id: the registry's selected source
// for it. FALSE with the invalid marker when there is none or no value was
// stored; TRUE when a value was stored, with the invalid marker when it is
// stale. pStamp (may be null) receives the tick of the store.
BOOLEAN DataMgr_bGetData(U32 dataId, DB_DATA_TYPE* pValue, U32* pStamp);
// The data type the selected source's value of a data id was first stored
// with (D_UNKNOWN when there is none).
U32 DataMgr_u32DataType(U32 dataId);
// The same for an explicit key (tests, the registry's lost-source check).
BOOLEAN DataMgr_bGetByKey(U32 fcid, DB_DATA_TYPE* pValue, U32* pStamp);
void DataMgr_vRemoveAllData(void);
