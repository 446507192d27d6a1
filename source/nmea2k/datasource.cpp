/*
 * Keeps one shared data source object, each view's table of 16 slot data ids, and one atomic
 * calibration offset per data id, read through fGetOffset. Init zeroes every offset, then reads
 * each saved offset setting, spreads a non-zero one over its zero-terminated list of data ids, and
 * writes most settings back with their data type. Objects come from the memory service already
 * zero-filled, so slot tables and counts start at zero without constructor code. Slot values are
 * read from the value store for the registry's selected source of each data id.
 */
#include "source/nmea2k/datasource.h"

#include <string.h>

#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/nmea2k/datamgr.h"

// Indexed directly by data id; SetOffset writes only ids accepted by N2K_bIsValueId, and
// fGetOffset returns 0 for ids at or past DI_MAX.
std::atomic<float> CDataSource::s_Offset[DI_MAX];

// Each list ends at DI_NULL, the stop marker SetOffset relies on; one setting writes the same
// offset into every id of its list.
const DATA_ID CDataSource::s_Offset_Depth1DataIdList[] = {DI_DEPTH, DI_DEPTH1_MIN, DI_DEPTH1_MAX,
                                                          DI_DEPTH_BELOW_TRANSDUCER, DI_NULL};
const DATA_ID CDataSource::s_Offset_Depth2DataIdList[] = {DI_DEPTH2, DI_NULL};
const DATA_ID CDataSource::s_Offset_HeadingDataIdList[] = {DI_HEADING_TRUE, DI_HEADING_MAGNETIC, DI_NULL};
const DATA_ID CDataSource::s_Offset_TempWaterDataIdList[] = {DI_SEA_TEMPERATURE, DI_NULL};
const DATA_ID CDataSource::s_Offset_PitchRollDataIdList[] = {DI_PITCH, DI_ROLL, DI_NULL};
const DATA_ID CDataSource::s_Offset_STWDataIdList[] = {DI_SPEED_THROUGH_WATER, DI_SPEED_THROUGH_WATER_AVERAGE,
                                                       DI_SPEED_THROUGH_WATER_MAX, DI_NULL};
const DATA_ID CDataSource::s_Offset_WindAngleDataIdList[] = {DI_APPARENT_WIND_ANGLE, DI_TRUE_WIND_ANGLE,
                                                             DI_MINIMUM_APPARENT_WIND_ANGLE,
                                                             DI_MAXIMUM_APPARENT_WIND_ANGLE, DI_NULL};
const DATA_ID CDataSource::s_Offset_WindSpeedDataIdList[] = {
    DI_APPARENT_WIND_SPEED,         DI_TRUE_WIND_SPEED,         DI_MINIMUM_APPARENT_WIND_SPEED,
    DI_MAXIMUM_APPARENT_WIND_SPEED, DI_MINIMUM_TRUE_WIND_SPEED, DI_MAXIMUM_TRUE_WIND_SPEED, DI_NULL};

// Zero-filling before the constructor runs gives members without initialisers, such as
// m_u32SourceCnt and m_DataId, a start value of 0.
void* CObject::operator new(size_t size) {
  void* p = H_MEMORY_pvMalloc(size);
  memset(p, 0, size);
  return p;
}
void* CObject::operator new[](size_t size) { return CObject::operator new(size); }
void CObject::operator delete(void* p) { H_MEMORY_vFree(p); }
void CObject::operator delete[](void* p) { H_MEMORY_vFree(p); }

// Created on the first call through the zero-filling allocator and kept for the rest of the
// program.
CDataSource* CDataSource::pGetInstance() {
  static CDataSource* s_pInstance = new CDataSource();
  return s_pInstance;
}

// A slot at or above kSlots or an id refused by N2K_bIsValueId leaves the table unchanged. The
// count becomes the highest slot set plus one and never shrinks: slot 5 on an empty source gives
// 6, and a later slot 2 keeps 6.
BOOLEAN CDataSource::SetSource(DATA_ID dataId, U32 u32Slot) {
  if (u32Slot >= kSlots || !N2K_bIsValueId((U32)dataId)) return FALSE;
  m_DataId[u32Slot] = dataId;
  if (m_u32SourceCnt < u32Slot + 1) m_u32SourceCnt = u32Slot + 1;
  return TRUE;
}

// An empty or out-of-range slot gives DI_NULL, which DataMgr_bGetData refuses, so the result is
// the invalid marker.
DB_DATA_TYPE CDataSource::GetData(U32 u32Slot) const { return GetData1(eSlot(u32Slot)); }

// DataMgr_bGetData writes the invalid marker before any check, so value is set on every path; its
// flag is dropped because the marker already shows an absent or stale value.
DB_DATA_TYPE CDataSource::GetData1(DATA_ID dataId) {
  DB_DATA_TYPE value;
  (void)DataMgr_bGetData((U32)dataId, &value, nullptr);
  return value;
}

// A relaxed load is enough because each offset is a single float published on its own.
float CDataSource::fGetOffset(U32 dataId) {
  return dataId < (U32)DI_MAX ? s_Offset[dataId].load(std::memory_order_relaxed) : 0.0f;
}

// A null list writes nothing; the result is TRUE in every case.
BOOLEAN CDataSource::SetOffset(const DATA_ID* pList, float fOffset) {
  for (; pList != nullptr && *pList != DI_NULL; ++pList)
    if (N2K_bIsValueId((U32)*pList)) s_Offset[*pList].store(fOffset, std::memory_order_relaxed);
  return TRUE;
}

// Zeroing first means a missing, invalid or zero setting leaves its ids without an offset.
void CDataSource::Init() {
  for (auto& offset : s_Offset) offset.store(0.0f, std::memory_order_relaxed);
  struct SETTING {
    const char* key;
    const DATA_ID* list;
    bool writeBack;
    DATA_TYPE type;
  };
  // Five settings share the water-temperature list, so the last non-zero one of them in this order
  // is the offset DI_SEA_TEMPERATURE keeps.
  const SETTING settings[] = {
      {"SOD1", s_Offset_Depth1DataIdList, true, D_DEPTH},
      {"SOAX", s_Offset_TempWaterDataIdList, true, D_TEMPERATURE_OFFSET},
      {"SOT0", s_Offset_TempWaterDataIdList, true, D_TEMPERATURE_OFFSET},
      {"SOT1", s_Offset_TempWaterDataIdList, true, D_TEMPERATURE_OFFSET},
      {"SOT2", s_Offset_TempWaterDataIdList, true, D_TEMPERATURE_OFFSET},
      {"SOT3", s_Offset_TempWaterDataIdList, true, D_TEMPERATURE_OFFSET},
      {"SOD2", s_Offset_Depth2DataIdList, true, D_DEPTH},
      {"SOHD", s_Offset_HeadingDataIdList, true, D_FLOAT},
      {"SOTP", s_Offset_TempWaterDataIdList, true, D_TEMPERATURE_OFFSET},
      {"SOPR", s_Offset_PitchRollDataIdList, false, D_FLOAT},
      {"SOSW", s_Offset_STWDataIdList, true, D_SPEED},
      {"SOWA", s_Offset_WindAngleDataIdList, false, D_FLOAT},
      {"SOWS", s_Offset_WindSpeedDataIdList, false, D_FLOAT},
  };
  for (const SETTING& s : settings) {
    const FOURCHARID key = MAKE_FOURCHARID(s.key[0], s.key[1], s.key[2], s.key[3]);
    DB_DATA_TYPE value;
    value.u32Val = 0;
    BOOLEAN valid = FALSE;
    const BOOLEAN present = H_DATABASE_bFetch(key, &value, &valid);
    // A missing or invalid setting counts as 0, which is both no offset and the value written
    // back.
    if (!present || !valid) value.u32Val = 0;
    // The raw bits are tested rather than the float, then the same bits are read as a float for
    // the offset.
    if (value.u32Val != 0) SetOffset(s.list, value.fVal);
    // Settings marked writeBack are stored again with their data type at normal priority, so a
    // missing one is written as 0; the pitch-roll and wind settings are only read.
    if (s.writeBack) (void)H_DATABASE_bUpdateEverything(key, value, P_NORMAL, s.type, nullptr, DB_NO_TIMEOUT);
  }
}
