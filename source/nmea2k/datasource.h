// The base of the NMEA 2000 views: zero-filled objects from the memory
// service, a view's 16 data slots, and the calibration offsets that are
// added to values as they are stored.
#pragma once

#include <stddef.h>

#include <atomic>

#include "source/base/types.h"
#include "source/common/db_types.h"
#include "source/common/n2k_data_id.h"

class CObject {
 public:
  CObject() = default;
  virtual ~CObject() = default;
  // Memory of the memory service, zero-filled before the constructor runs.
  static void* operator new(size_t size);
  static void* operator new[](size_t size);
  static void operator delete(void* p);
  static void operator delete[](void* p);
};

class CDataSource : public CObject {
 public:
  static constexpr U32 kSlots = 16;
  CDataSource() = default;
  ~CDataSource() override = default;
  static CDataSource* pGetInstance();
  // FALSE for a slot above 15 or a data id outside 1-332.
  virtual BOOLEAN SetSource(DATA_ID dataId, U32 u32Slot);
  // The shown value of a slot or a data id (the invalid marker when none).
  DB_DATA_TYPE GetData(U32 u32Slot) const;
  static DB_DATA_TYPE GetData1(DATA_ID dataId);
  DATA_ID eSlot(U32 u32Slot) const { return u32Slot < kSlots ? m_DataId[u32Slot] : DI_NULL; }
  U32 u32SourceCount() const { return m_u32SourceCnt; }

  // Loads the offsets from the saved settings.
  static void Init();
  // Writes the offset into every data id of a zero-terminated list.
  static BOOLEAN SetOffset(const DATA_ID* pList, float fOffset);
  static float fGetOffset(U32 dataId);

  static const DATA_ID s_Offset_Depth1DataIdList[];
  static const DATA_ID s_Offset_Depth2DataIdList[];
  static const DATA_ID s_Offset_HeadingDataIdList[];
  static const DATA_ID s_Offset_TempWaterDataIdList[];
  static const DATA_ID s_Offset_PitchRollDataIdList[];
  static const DATA_ID s_Offset_STWDataIdList[];
  static const DATA_ID s_Offset_WindAngleDataIdList[];
  static const DATA_ID s_Offset_WindSpeedDataIdList[];

 protected:
  U32 m_u32SourceCnt;
  DATA_ID m_DataId[kSlots];

 private:
  // Written by the view task, read by the intake task.
  static std::atomic<float> s_Offset[DI_MAX];
};
