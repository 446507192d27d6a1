// The readout menus of the NMEA 2000 views: under Setup, "Select Readouts"
// lists a selector per data slot of the current view; a selector picks the
// slot's category and opens that category's page, a check list of the items
// the slot may show. Checking an item writes its data id to the slot's data
// key, which the view follows. Used by the menu task (the forwards and the
// check-list callbacks) and the view task (rebuilding after a view change):
// every operation holds the instance's lock.
#pragma once

#include <map>
#include <mutex>

#include "source/base/types.h"
#include "source/common/db_types.h"
#include "source/common/n2k_data_id.h"

// The two keys of one data slot: its category index (bound to its selector)
// and its data id.
struct READOUTFCID {
  FOURCHARID IndexFCID;
  FOURCHARID DataFCID;
};

// One item a category page may list.
struct READITEMINFO {
  DATA_ID Dataid;
  DB_TEXT_RECORD pSubMenuName;
  DB_TEXT_RECORD pSubMenuItemName;
  U32 bNetWorkDI;
};

constexpr U32 N2K_READ_ITEMS = 44;
extern const READITEMINFO ReadItemInfoArray[N2K_READ_ITEMS];
// Slot tables, slot 0 first: gauge view 13 rows, two-engine view 9,
// one-engine view 8, data view 16 (the engine views' last rows are their
// fixed engine-speed slots, never offered).
extern const READOUTFCID CGAGUVIEWEFICD[13];
extern const READOUTFCID CENGINEVIEWEFICD[9];
extern const READOUTFCID CONEENGINEVIEWEFICD[8];
extern const READOUTFCID CDATAVIEWFICD[16];

class CReadout {
 public:
  static CReadout* pGetInstance();

  // Rebuilds "Select Readouts" for the current view (CVEW).
  void UpdateMenuItems();
  // Removes "Select Readouts" and its selectors.
  void unRegisterALLReadoutSubMenuItems(U32 u32View);
  // Fills the category pages with the items offered for one slot.
  void vRegisterReadoutItems(U32 u32Slot);
  // The category page to open for a slot (unchanged when none).
  void pGetCurrentItemName(U32 u32Slot, DB_TEXT_RECORD* ppOut);
  // Check-list callbacks: write the item to the open slot's data key; is
  // the item the one that slot shows.
  static BOOLEAN bSelectReadoutDataSource(U32 u32DataId);
  static BOOLEAN bIsReadoutDataSourceSelected(U32 u32DataId);
  void vResetActivateSubMenStatus();
  BOOLEAN bGetSubMenuStatus();
  // Writes each slot's category to its index key, so that each selector
  // shows the category of what its slot shows.
  void vCorrectSelectorMenuItem(U32 u32View);

  // The slot table of a view layer, null for other layers; the number of
  // its slots the menus offer.
  static const READOUTFCID* pSlotTable(U32 u32View, U32* pu32Slots);
  // The category of an item (0 System ... 7 Wind; 0 for any other item).
  static U32 u32CategoryOf(U32 u32DataId);
  // Whether the item of ReadItemInfoArray row r may be shown in the slot of
  // the view.
  static bool bOffered(U32 u32View, U32 u32Slot, U32 r);

 private:
  CReadout();
  void vFillCategories();
  std::recursive_mutex m_lock;
  U32 m_u32SlotCount = 0;
  const READOUTFCID* m_Fcid = nullptr;
  U32 m_CurrentSlotIndex = 0;
  U32 m_u32CurrentView = 0;
  U32 m_u32PreviousView = 0;
  BOOLEAN m_bSubMenuItemActivated = FALSE;
  bool m_bMenuRegistered = false;  // "Select Readouts" of an NMEA 2000 view is on the menu
  DB_TEXT_RECORD m_BoxBChoices[8] = {};
  U32 m_u32BoxBValues[8] = {};
  std::map<unsigned, DB_TEXT_RECORD> m_ItemMap;
  std::map<unsigned, DB_TEXT_RECORD> m_SubItemMap;
};

// Forwards of the menu task and the view task.
void N2K_GUI_vResetReadoutSubMenuStatus(void);
BOOLEAN N2K_GUI_vGetReadoutSubMenuStatus(void);
void N2K_GUI_pGetCurrentItemName(S32 s32Row, DB_TEXT_RECORD* ppTitle);
void N2K_GUI_vRegisterReadoutSubMenuItems(S32 s32Row);
void N2K_GUI_vUpdateReadoutMenuItems(void);
void N2K_GUI_unRegisterALLReadoutSubMenuItems(U32 u32View);
