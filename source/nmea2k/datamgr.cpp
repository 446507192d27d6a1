// The value store. Keys are decoded into a direct table: the data-id part of
// a key (0x10000 + (data id + instance) * 256) and the source index. The
// registry gives out at most N2K_MAX_SOURCES_PER_TYPE indexes per type, so
// the index never reaches into the data-id part.
#include "source/nmea2k/datamgr.h"

#include "source/common/n2k_data_id.h"
#include "source/lsvc/lsvc.h"
#include "source/nmea2k/nmea2ksource.h"

namespace {

struct CELL {
  U32 u32Value;
  U32 u32DataType;
  U32 u32Stamp;
  BOOLEAN bPresent;
};

// Data-id part 1 (id 0, instance 1) to DI_MAX + 2 (id 333, instance 2).
constexpr U32 kRows = DI_MAX + 3;
CELL s_aCells[kRows][N2K_MAX_SOURCES_PER_TYPE];

BOOLEAN bDecode(U32 fcid, U32* pRow, U32* pIndex) {
  if (fcid < 0x10000u) return FALSE;
  const U32 row = (fcid - 0x10000u) >> 8;
  const U32 index = fcid & 0xFFu;
  if (row >= kRows || index >= N2K_MAX_SOURCES_PER_TYPE) return FALSE;
  *pRow = row;
  *pIndex = index;
  return TRUE;
}

}  // namespace

BOOLEAN DataMgr_bInit(void) {
  DataMgr_vRemoveAllData();
  return TRUE;
}

BOOLEAN DataMgr_bSaveData(U32 fcid, U32 dataType, const DB_DATA_TYPE* pValue) {
  U32 row = 0, index = 0;
  if (pValue == nullptr || !bDecode(fcid, &row, &index)) return FALSE;
  L_MUTEX_LockWait(RES_NMEADATA_MGR);
  CELL& cell = s_aCells[row][index];
  if (!cell.bPresent) cell.u32DataType = dataType;  // the type stays as first stored
  cell.u32Value = pValue->u32Val;
  cell.u32Stamp = H_TICK_u32ReadFreeRunningTimerInSystemTicks();
  cell.bPresent = TRUE;
  L_MUTEX_Unlock(RES_NMEADATA_MGR);
  return TRUE;
}

BOOLEAN DataMgr_bGetByKey(U32 fcid, DB_DATA_TYPE* pValue, U32* pStamp) {
  U32 row = 0, index = 0;
  if (pValue != nullptr) pValue->u32Val = N2K_INVALID_VALUE;
  if (!bDecode(fcid, &row, &index)) return FALSE;
  L_MUTEX_LockWait(RES_NMEADATA_MGR);
  const CELL cell = s_aCells[row][index];
  L_MUTEX_Unlock(RES_NMEADATA_MGR);
  if (!cell.bPresent) return FALSE;
  if (pStamp != nullptr) *pStamp = cell.u32Stamp;
  const U32 age = H_TICK_u32ReadFreeRunningTimerInSystemTicks() - cell.u32Stamp;
  if (pValue != nullptr && age <= N2K_VALUE_LIFETIME_MS) pValue->u32Val = cell.u32Value;
  return TRUE;
}

BOOLEAN DataMgr_bGetData(U32 dataId, DB_DATA_TYPE* pValue, U32* pStamp) {
  if (pValue != nullptr) pValue->u32Val = N2K_INVALID_VALUE;
  if (dataId == DI_NULL || dataId >= (U32)DI_MAX) return FALSE;
  U32 index = 0;
  if (!NMEA2kSource_bGetCurSelectedSource((DATA_ID)dataId, &index)) return FALSE;
  return DataMgr_bGetByKey(N2K_u32ValueKey(dataId, 1, index), pValue, pStamp);
}

U32 DataMgr_u32DataType(U32 dataId) {
  U32 index = 0, row = 0;
  if (dataId == DI_NULL || dataId >= (U32)DI_MAX || !NMEA2kSource_bGetCurSelectedSource((DATA_ID)dataId, &index) ||
      !bDecode(N2K_u32ValueKey(dataId, 1, index), &row, &index))
    return (U32)D_UNKNOWN;
  L_MUTEX_LockWait(RES_NMEADATA_MGR);
  const CELL cell = s_aCells[row][index];
  L_MUTEX_Unlock(RES_NMEADATA_MGR);
  return cell.bPresent ? cell.u32DataType : (U32)D_UNKNOWN;
}

void DataMgr_vRemoveAllData(void) {
  L_MUTEX_LockWait(RES_NMEADATA_MGR);
  for (auto& row : s_aCells)
    for (CELL& cell : row) cell = CELL{};
  L_MUTEX_Unlock(RES_NMEADATA_MGR);
}
