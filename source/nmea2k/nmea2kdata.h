// What the NMEA 2000 views know about an item they can show: its title,
// unit text, gauge scale, marks, value kind and the view slots it may take;
// and the conversion of a stored value into the unit the user chose.
// Used by the view task only.
#pragma once

#include "source/base/types.h"
#include "source/common/db_types.h"
#include "source/common/n2k_data_id.h"
#include "source/nmea2k/n2k_map.h"

// One row of the item table.
struct DATA_SOURCE_PROPERTY {
  DATA_ID DataId;
  DATA_TYPE DataType;
  DB_TEXT_RECORD pName;
  DB_TEXT_RECORD pUnit;  // null: none
  S32 s32DefaultMax;
  S32 s32DefaultMin;
  U32 u32MajorMark;
  U32 u32MinorMark;
  UNIT_TYPE UnitType;  // the unit shown at start
  U32 fRatio;          // a UNIT_TYPE; NUMBER_OF_UNIT_TYPES: no unit
  U64 u64CVardaTemplateViewMask;
};

constexpr U32 N2K_ITEM_ROWS = 45;
// The items the gauge and data views can show, in the order they are offered.
extern const DATA_SOURCE_PROPERTY sNema2KDataProperty[N2K_ITEM_ROWS];

// The size of the buffers bGetName and bGetUnit write.
constexpr U32 N2K_ITEM_TEXT = 32;

class CNMEA2kDataInfo {
 public:
  explicit CNMEA2kDataInfo(const DATA_SOURCE_PROPERTY* p);
  DATA_ID m_DataId;
  DATA_TYPE m_DataType;
  DB_TEXT_RECORD m_pName;
  DB_TEXT_RECORD m_pUnit;
  S32 m_s32DefaultMax;
  S32 m_s32DefaultMin;
  U32 m_u32MajorMark;
  U32 m_u32MinorMark;
  U32 m_UnitType;  // the unit now chosen for display
  float m_fRatio;
  U64 m_u64TemplateViewMask;
};

class CNMEA2kData {
 public:
  typedef void (*VALUE_FUNC)(CNMEA2kData*, U32, float*);
  typedef void (*UNIT_FUNC)(CNMEA2kData*, U32, char*);

  CNMEA2kData() = default;
  virtual ~CNMEA2kData();
  CNMEA2kData(const CNMEA2kData&) = delete;
  CNMEA2kData& operator=(const CNMEA2kData&) = delete;
  static CNMEA2kData* pGetInstance();

  // Builds the collection from a table (the item table by default) and the
  // converters; called once.
  void vInitiaze(const DATA_SOURCE_PROPERTY* pTable = sNema2KDataProperty, U32 u32Rows = N2K_ITEM_ROWS);

  // FALSE for an item not in the collection or a null output. The texts are
  // written into N2K_ITEM_TEXT bytes in the current language.
  BOOLEAN bGetName(U32 dataId, char* pOut) const;
  BOOLEAN bGetUnit(U32 dataId, char* pOut);
  BOOLEAN bGetMax(U32 dataId, S32* pOut) const;
  BOOLEAN bGetMin(U32 dataId, S32* pOut) const;
  BOOLEAN bGetMajorMarkNum(U32 dataId, U32* pOut) const;
  BOOLEAN bGetMinorMarkNum(U32 dataId, U32* pOut) const;
  BOOLEAN bGetDataType(U32 dataId, U32* pOut) const;
  BOOLEAN bGetViewMaskValue(U32 dataId, U64* pOut) const;
  // The slot mask and the position of a view's slots in an item's view mask
  // (views by layer: data 67, gauge 68, two-engine 69, one-engine 70).
  static BOOLEAN bGetViewMask(U32 view, U32* pMask);
  static BOOLEAN bGetViewShift(U32 view, U32* pShift);

  // A value in the item's internal unit converted, in place, into its
  // display unit. The raw forms refuse the invalid marker.
  BOOLEAN bGetValue(U32 dataId, float* pValue);
  BOOLEAN bGetValue(U32 dataId, DB_DATA_TYPE* pData);
  BOOLEAN bGetValue(U32 dataId, DB_DATA_TYPE& raw, float* pValue);

  // The user chose another unit for a data type: its items show in it and
  // take the gauge scale of that unit.
  void vHandleUnitChanged(U32 dataType, U32 unitType);

  CNMEA2kDataInfo* pItem(U32 dataId) const;
  // The items in the order of the table.
  const map<unsigned int, CNMEA2kDataInfo*>& Items() const { return m_DataMap; }

  // The unit each item's last converted value was given in (for distances
  // not always the chosen one).
  static U32 m_CurrentUnit[DI_MAX];

 private:
  map<unsigned int, CNMEA2kDataInfo*> m_DataMap;
  map<unsigned int, VALUE_FUNC> m_pUnitFuncV;
  map<unsigned int, UNIT_FUNC> m_pUnitFuncU;
};
