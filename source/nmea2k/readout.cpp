/*
 * Builds the Setup menu "Select Readouts" for the NMEA 2000 views. Each data slot of the current
 * view gets a selector with eight category choices, and each category page is a check list of the
 * ReadItemInfoArray rows that bOffered allows for one slot. UpdateMenuItems registers everything
 * on a view change. pGetCurrentItemName records which slot is open, and the two check-list
 * callbacks then read or write that slot's data key. vCorrectSelectorMenuItem writes each slot's
 * category back to its index key. The lock is recursive because locked methods call other locked
 * methods, such as UpdateMenuItems calling vRegisterReadoutItems.
 */
#include "source/nmea2k/readout.h"

#include "source/common/view_types.h"
#include "source/core/h_database.h"
#include "source/graphics/t_view.h"
#include "source/lsvc/lsvc.h"
#include "source/nmea2k/n2k_texts.h"
#include "source/nmea2k/nmea2kdata.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_menu.h"

namespace {

// The eight category texts. They serve as page names in the constructor, as choices in both
// category lists and as the pSubMenuName column that u32CategoryOf compares.
N2K_TEXT(Off, "Off");
N2K_TEXT(System_Readout, "System");
N2K_TEXT(Speed_Readout, "Speed");
N2K_TEXT(Depth_Readout, "Depth");
N2K_TEXT(Vessel_Readout, "Vessel");
N2K_TEXT(Environment_Readout, "Environment");
N2K_TEXT(Engine1_Readout, "Engine 1");
N2K_TEXT(Engine2_Readout, "Engine 2");
N2K_TEXT(Wind_Readout, "Wind");

N2K_TEXT(Time, "Time");
N2K_TEXT(Date, "Date");
N2K_TEXT(Mid_UTC_Time, "UTC Time");
N2K_TEXT(Course_Over_Ground, "Course Over Ground");
N2K_TEXT(Heading, "Heading");
N2K_TEXT(Mid_Port_Trim_Tab, "Port Trim Tab");
N2K_TEXT(STARBOARD_TRIM_TAP, "Starboard Trim Tab");
N2K_TEXT(Position, "Position");
N2K_TEXT(Mid_Rate_of_Turn, "Rate of Turn");
N2K_TEXT(Pitch, "Pitch");
N2K_TEXT(Roll, "Roll");
N2K_TEXT(Altitude, "Altitude");
N2K_TEXT(TANK_LEVEL_0, "Tank Level 1");
N2K_TEXT(TANK_LEVEL_1, "Tank Level 2");
N2K_TEXT(NMEA2K_DEPTH, "NMEA2K Depth");
N2K_TEXT(Speed_Through_Water, "Speed Through Water");
N2K_TEXT(Speed_Over_Ground, "Speed Over Ground");
N2K_TEXT(TEMP_WATER, "Temperature(Water)");
N2K_TEXT(Mid_Temperature_Air, "Temperature (Air)");
N2K_TEXT(Barometric_Pressure, "Barometric Pressure");
N2K_TEXT(Mid_Relative_Humidity, "Relative Humidity");
N2K_TEXT(Mid_Engine_RPM, "Engine RPM");
N2K_TEXT(ENGINE_HOURS, "Engine Hours");
N2K_TEXT(Engine_Hours, "Engine Hours");
N2K_TEXT(Fuel_Rate, "Fuel Rate");
N2K_TEXT(Oil_Pressure, "Oil Pressure");
N2K_TEXT(Mid_Oil_Temp, "Oil Temp");
N2K_TEXT(COOLAND_P, "Coolant Pressure");
N2K_TEXT(Mid_Boost_Pressure, "Boost Pressure");
N2K_TEXT(Mid_Engine_Temp, "Engine Temp");
N2K_TEXT(Mid_Engine_Trim_Angle, "Engine Trim Angle");
N2K_TEXT(Mid_Apparent_Wind_Speed, "Apparent Wind Speed");
N2K_TEXT(Mid_Apparent_Wind_Angle, "Apparent Wind Angle");
N2K_TEXT(Mid_True_Wind_Speed, "True Wind Speed");
N2K_TEXT(Mid_True_Wind_Angle, "True Wind Angle");
N2K_TEXT(Mid_Ground_Wind_Direction, "Ground Wind Direction");

N2K_TEXT(Readout_1, "Readout 1");
N2K_TEXT(Readout_2, "Readout 2");
N2K_TEXT(Readout_3, "Readout 3");
N2K_TEXT(Readout_4, "Readout 4");
N2K_TEXT(Readout_5, "Readout 5");
N2K_TEXT(Readout_6, "Readout 6");
N2K_TEXT(Readout_7, "Readout 7");
N2K_TEXT(Readout_8, "Readout 8");
N2K_TEXT(Readout_9, "Readout 9");
N2K_TEXT(Readout_10, "Readout 10");
N2K_TEXT(Readout_11, "Readout 11");
N2K_TEXT(Readout_12, "Readout 12");
N2K_TEXT(Readout_13, "Readout 13");
N2K_TEXT(Readout_14, "Readout 14");
N2K_TEXT(Readout_15, "Readout 15");
N2K_TEXT(Readout_16, "Readout 16");
// Selector titles, where slot i is titled "Readout i+1". Only as many as the current view's slot
// count are used, so at most all 16 of the data view.
const DB_TEXT_RECORD aSubMenuItems[16] = {Readout_1,  Readout_2,  Readout_3,  Readout_4, Readout_5,  Readout_6,
                                          Readout_7,  Readout_8,  Readout_9,  Readout_10, Readout_11, Readout_12,
                                          Readout_13, Readout_14, Readout_15, Readout_16};
// The one-entry name list handed to the main "Select Readouts" registration, used both as its
// names and as its values.
const DB_TEXT_RECORD aDigitalReadoutsNames[1] = {g_MENU_txtSelectReadouts};

// The categories in the NMEA 2000 views (value = index), and elsewhere.
const DB_TEXT_RECORD kN2kCategories[8] = {System_Readout,      Speed_Readout,   Depth_Readout,   Vessel_Readout,
                                          Environment_Readout, Engine1_Readout, Engine2_Readout, Wind_Readout};
// Used outside the NMEA 2000 views. It holds the same eight values 0..7, but index 0 is Off and
// there is no Depth, so a stored index is read against whichever list vFillCategories picked.
const DB_TEXT_RECORD kOtherCategories[8] = {Off,             System_Readout,  Speed_Readout,   Vessel_Readout,
                                            Environment_Readout, Engine1_Readout, Engine2_Readout, Wind_Readout};

// Builds the key 'S','R' followed by n as two decimal digits, for example SlotKey(7) gives
// S,R,0,7. The digits are only digits while n is below 100.
constexpr FOURCHARID SlotKey(U32 n) {
  return MAKE_FOURCHARID('S', 'R', (char)('0' + n / 10), (char)('0' + n % 10));
}
// A slot's index key is SR<odd> and its data key is SR<odd+1>; Slot(1) gives SR01 and SR02. The
// tables below use odd numbers 1..91, so every slot of every view owns a distinct pair.
constexpr READOUTFCID Slot(U32 odd) { return READOUTFCID{SlotKey(odd), SlotKey(odd + 1)}; }

// A plain range test, so it relies on the view constants from NMEA2K_DATA_VIEW to
// NMEA2K_ONEENGINE_VIEW being numbered contiguously.
bool bNmea2kView(U32 view) { return view >= NMEA2K_DATA_VIEW && view <= NMEA2K_ONEENGINE_VIEW; }

// The check list's mark and action on an item's data id.
U32 u32CheckMark(U32 u32DataId) { return CReadout::bIsReadoutDataSourceSelected(u32DataId) ? 1u : 0u; }
void vCheckAction(U32 u32DataId) { (void)CReadout::bSelectReadoutDataSource(u32DataId); }

// Reports view 0 when the key cannot be fetched.
U32 u32CurrentView() {
  U32 view = 0;
  (void)H_DATABASE_bFetchU32(VIEW_KEY_CURRENT, &view);
  return view;
}

}  // namespace

// Each row holds a data id, its category page, its item text and a constant 2. A row's index r is
// also its menu priority in vRegisterReadoutItems and the index bOffered takes. The Engine 2 rows
// reuse the Engine 1 item texts and differ only by id and page.
const READITEMINFO ReadItemInfoArray[N2K_READ_ITEMS] = {
    {(DATA_ID)146, System_Readout, Time, 2},
    {(DATA_ID)147, System_Readout, Date, 2},
    {(DATA_ID)149, System_Readout, Mid_UTC_Time, 2},
    {(DATA_ID)123, Vessel_Readout, Course_Over_Ground, 2},
    {(DATA_ID)125, Vessel_Readout, Heading, 2},
    {(DATA_ID)127, Vessel_Readout, Mid_Port_Trim_Tab, 2},
    {(DATA_ID)128, Vessel_Readout, STARBOARD_TRIM_TAP, 2},
    {(DATA_ID)129, Vessel_Readout, Position, 2},
    {(DATA_ID)131, Vessel_Readout, Mid_Rate_of_Turn, 2},
    {(DATA_ID)132, Vessel_Readout, Pitch, 2},
    {(DATA_ID)133, Vessel_Readout, Roll, 2},
    {(DATA_ID)134, Vessel_Readout, Altitude, 2},
    {(DATA_ID)47, Vessel_Readout, TANK_LEVEL_0, 2},
    {(DATA_ID)48, Vessel_Readout, TANK_LEVEL_1, 2},
    {(DATA_ID)8, Depth_Readout, NMEA2K_DEPTH, 2},
    {(DATA_ID)1, Speed_Readout, Speed_Through_Water, 2},
    {(DATA_ID)2, Speed_Readout, Speed_Over_Ground, 2},
    {(DATA_ID)154, Environment_Readout, TEMP_WATER, 2},
    {(DATA_ID)155, Environment_Readout, Mid_Temperature_Air, 2},
    {(DATA_ID)158, Environment_Readout, Barometric_Pressure, 2},
    {(DATA_ID)160, Environment_Readout, Mid_Relative_Humidity, 2},
    {(DATA_ID)42, Engine1_Readout, Mid_Engine_RPM, 2},
    {(DATA_ID)67, Engine1_Readout, ENGINE_HOURS, 2},
    {(DATA_ID)60, Engine1_Readout, Fuel_Rate, 2},
    {(DATA_ID)71, Engine1_Readout, Oil_Pressure, 2},
    {(DATA_ID)75, Engine1_Readout, Mid_Oil_Temp, 2},
    {(DATA_ID)87, Engine1_Readout, COOLAND_P, 2},
    {(DATA_ID)91, Engine1_Readout, Mid_Boost_Pressure, 2},
    {(DATA_ID)95, Engine1_Readout, Mid_Engine_Temp, 2},
    {(DATA_ID)111, Engine1_Readout, Mid_Engine_Trim_Angle, 2},
    {(DATA_ID)43, Engine2_Readout, Mid_Engine_RPM, 2},
    {(DATA_ID)68, Engine2_Readout, Engine_Hours, 2},
    {(DATA_ID)61, Engine2_Readout, Fuel_Rate, 2},
    {(DATA_ID)72, Engine2_Readout, Oil_Pressure, 2},
    {(DATA_ID)76, Engine2_Readout, Mid_Oil_Temp, 2},
    {(DATA_ID)88, Engine2_Readout, COOLAND_P, 2},
    {(DATA_ID)92, Engine2_Readout, Mid_Boost_Pressure, 2},
    {(DATA_ID)96, Engine2_Readout, Mid_Engine_Temp, 2},
    {(DATA_ID)112, Engine2_Readout, Mid_Engine_Trim_Angle, 2},
    {(DATA_ID)161, Wind_Readout, Mid_Apparent_Wind_Speed, 2},
    {(DATA_ID)162, Wind_Readout, Mid_Apparent_Wind_Angle, 2},
    {(DATA_ID)163, Wind_Readout, Mid_True_Wind_Speed, 2},
    {(DATA_ID)164, Wind_Readout, Mid_True_Wind_Angle, 2},
    {(DATA_ID)167, Wind_Readout, Mid_Ground_Wind_Direction, 2},
};

// Gauge view slot keys SR01..SR26. The following tables continue with SR27..SR44, SR45..SR60 and
// SR61..SR92.
const READOUTFCID CGAGUVIEWEFICD[13] = {Slot(1),  Slot(3),  Slot(5),  Slot(7),  Slot(9),  Slot(11), Slot(13),
                                        Slot(15), Slot(17), Slot(19), Slot(21), Slot(23), Slot(25)};
const READOUTFCID CENGINEVIEWEFICD[9] = {Slot(27), Slot(29), Slot(31), Slot(33), Slot(35),
                                         Slot(37), Slot(39), Slot(41), Slot(43)};
const READOUTFCID CONEENGINEVIEWEFICD[8] = {Slot(45), Slot(47), Slot(49), Slot(51),
                                            Slot(53), Slot(55), Slot(57), Slot(59)};
const READOUTFCID CDATAVIEWFICD[16] = {Slot(61), Slot(63), Slot(65), Slot(67), Slot(69), Slot(71),
                                       Slot(73), Slot(75), Slot(77), Slot(79), Slot(81), Slot(83),
                                       Slot(85), Slot(87), Slot(89), Slot(91)};

// Created on first use and never deleted. C++ makes the function-local static initialisation
// happen once even with concurrent first callers.
CReadout* CReadout::pGetInstance() {
  static CReadout* s_p = new CReadout();
  return s_p;
}

// Writes the TMNU key, then registers the eight category pages as basic submenus. Engine 1 and
// Engine 2 share MENU_ENGINE_GROUP.
CReadout::CReadout() {
  (void)H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), (U32)M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  static const struct {
    DB_TEXT_RECORD text;
    MENU_PRIORITY priority;
  } pages[8] = {{System_Readout, MENU_SYSTEM_GROUP},   {Speed_Readout, MENU_SPEED_GROUP},
                {Depth_Readout, MENU_DEPTH_GROUP},     {Vessel_Readout, MENU_VESSEL_GROUP},
                {Environment_Readout, MENU_ENVIRONMENT_GROUP}, {Engine1_Readout, MENU_ENGINE_GROUP},
                {Engine2_Readout, MENU_ENGINE_GROUP},  {Wind_Readout, MENU_WIND_GROUP}};
  for (const auto& p : pages) (void)U_MENU_bRegisterSubMenu(p.text, p.priority, nullptr, M_BASIC);
  // Gives the selector choices an initial list before any view change has been handled.
  vFillCategories();
}

// Refilled on each UpdateMenuItems and pGetCurrentItemName, so the choice texts follow the current
// view while the values stay 0..7.
void CReadout::vFillCategories() {
  const DB_TEXT_RECORD* list = bNmea2kView(u32CurrentView()) ? kN2kCategories : kOtherCategories;
  for (U32 i = 0; i < 8; ++i) {
    m_BoxBChoices[i] = list[i];
    m_u32BoxBValues[i] = i;
  }
}

// For example, NMEA2K_ENGINE_VIEW returns the 9-row table with 7 offered slots. Any view not
// listed returns null and 0. The count is written only when pu32Slots is given.
const READOUTFCID* CReadout::pSlotTable(U32 u32View, U32* pu32Slots) {
  U32 slots = 0;
  const READOUTFCID* table = nullptr;
  switch (u32View) {
    case NMEA2K_GAGUE_VIEW:
      table = CGAGUVIEWEFICD, slots = 13;
      break;
    case NMEA2K_DATA_VIEW:
      table = CDATAVIEWFICD, slots = 16;
      break;
    case NMEA2K_ENGINE_VIEW:
      table = CENGINEVIEWEFICD, slots = 7;
      break;
    case NMEA2K_ONEENGINE_VIEW:
      table = CONEENGINEVIEWEFICD, slots = 7;
      break;
    default:
      break;
  }
  if (pu32Slots != nullptr) *pu32Slots = slots;
  return table;
}

// Looks up the row with this data id and returns its page's position in kN2kCategories; id 43 is
// on Engine2_Readout and gives 6. An unknown id, or a page not in the list, gives 0 (System).
U32 CReadout::u32CategoryOf(U32 u32DataId) {
  for (const READITEMINFO& r : ReadItemInfoArray) {
    if ((U32)r.Dataid != u32DataId) continue;
    for (U32 c = 0; c < 8; ++c)
      if (kN2kCategories[c] == r.pSubMenuName) return c;
  }
  return 0;
}

// CNMEA2kData supplies a per-view mask and shift and a 64-bit word per data id. The slot's bit is
// slot+shift, and it must be set in the item's word and inside mask<<shift. With shift 8 and slot
// 3, bit 11 must be set and mask bit 3 must be set. A failed lookup or a row past the table gives
// false.
bool CReadout::bOffered(U32 u32View, U32 u32Slot, U32 r) {
  U32 mask = 0, shift = 0;
  U64 items = 0;
  if (r >= N2K_READ_ITEMS || !CNMEA2kData::bGetViewMask(u32View, &mask) ||
      !CNMEA2kData::bGetViewShift(u32View, &shift) ||
      !CNMEA2kData::pGetInstance()->bGetViewMaskValue((U32)ReadItemInfoArray[r].Dataid, &items))
    return false;
  // Shifting a 64-bit one by 64 or more is undefined, so such slots are never offered.
  if (u32Slot + shift >= 64) return false;
  return (items & ((U64)mask << shift) & ((U64)1 << (u32Slot + shift))) != 0;
}

// Runs on every call, but registers only when the view differs from the last one handled. Repeated
// calls for one view therefore change just the category texts and clear the page-chosen flag.
// Existing registrations are not removed here; unRegisterALLReadoutSubMenuItems does that.
void CReadout::UpdateMenuItems() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_bSubMenuItemActivated = FALSE;
  vFillCategories();
  const U32 view = u32CurrentView();
  m_u32CurrentView = view;
  if (view == m_u32PreviousView) return;
  m_u32PreviousView = view;
  m_Fcid = pSlotTable(view, &m_u32SlotCount);
  // A view without a slot table gets six placeholder titles and an infobox update, but no menu,
  // and m_bMenuRegistered stays as it was.
  if (m_Fcid == nullptr) {
    m_u32SlotCount = 0;
    for (unsigned i = 0; i < 6; ++i) m_ItemMap[i] = aSubMenuItems[i];
    (void)L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    return;
  }
  for (unsigned i = 0; i < m_u32SlotCount; ++i) m_ItemMap[i] = aSubMenuItems[i];
  m_bMenuRegistered = true;
  (void)U_MENU_bRegisterMainSubMenu(g_MENU_txtSelectReadouts, g_MENU_txtSetupTab, MENU_DIGITAL_READOUTS,
                                    aDigitalReadoutsNames,
                                    aDigitalReadoutsNames, nullptr, 1, M_ADVANCED);
  // Selector i is bound to slot i's index key, so the menu reads and writes the category there.
  // Its priority MENU_PRIORITY_0+i keeps the slots in table order.
  for (U32 i = 0; i < m_u32SlotCount; ++i)
    (void)U_MENU_bRegisterSubMenuSelectorMenu(m_ItemMap[i], g_MENU_txtSelectReadouts, nullptr,
                                              (MENU_PRIORITY)(MENU_PRIORITY_0 + i), m_Fcid[i].IndexFCID, 8,
                                              m_BoxBChoices, m_u32BoxBValues, M_BASIC);
  // m_bSubMenuItemActivated was cleared above, so the pages are filled for slot 0 here.
  vRegisterReadoutItems(0);
  // Runs after registration so each selector starts on the category of what its slot already
  // shows.
  vCorrectSelectorMenuItem(view);
}

// The view argument is ignored. The infobox is signalled whether or not anything is removed.
void CReadout::unRegisterALLReadoutSubMenuItems(U32 u32View) {
  (void)u32View;
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  (void)L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  // Only a menu of an NMEA 2000 view is removed: the other views' readout
  // menu of the same name is the readout task's own.
  if (!m_bMenuRegistered) {
    // Clears titles such as the placeholders set for a view without slots, without touching the
    // menu.
    m_ItemMap.clear();
    return;
  }
  // Items are removed by title, the map's value, under the main entry's name. The main entry is
  // removed after its items.
  for (const auto& item : m_ItemMap) (void)U_MENU_bUnregisterSubMenuItem(g_MENU_txtSelectReadouts, item.second);
  m_ItemMap.clear();
  (void)U_MENU_bUnregisterMainMenuItem(g_MENU_txtSelectReadouts, g_MENU_txtSetupTab);
  m_bMenuRegistered = false;
  L_CLOCK_Sleep(5);  // ms: the menu task takes the removals first
}

// Does nothing while a category page has been chosen (see pGetCurrentItemName) or while the view
// has no slots. The offer test uses m_u32CurrentView, which UpdateMenuItems sets.
void CReadout::vRegisterReadoutItems(U32 u32Slot) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (m_bSubMenuItemActivated || m_u32SlotCount == 0) return;
  // m_SubItemMap is not cleared, so every row ever registered is unregistered again on each call
  // before the current offers are added.
  for (const auto& item : m_SubItemMap)
    (void)U_MENU_bUnregisterSubMenuItem(ReadItemInfoArray[item.first].pSubMenuName, item.second);
  for (U32 r = 0; r < N2K_READ_ITEMS; ++r) {
    if (!bOffered(m_u32CurrentView, u32Slot, r)) continue;
    const READITEMINFO& row = ReadItemInfoArray[r];
    m_SubItemMap[r] = row.pSubMenuItemName;
    (void)U_MENU_bRegisterSubMenuCheckListMenu(row.pSubMenuItemName, row.pSubMenuName, nullptr, (MENU_PRIORITY)r,
                                               (U32)row.Dataid, &u32CheckMark, &vCheckAction, M_BASIC);
  }
}

// The slot is recorded before the range check, so an out-of-range row makes both check-list
// callbacks act on nothing. A missing or invalid index key opens category 0. An index above 7
// leaves *ppOut and the flag unchanged.
void CReadout::pGetCurrentItemName(U32 u32Slot, DB_TEXT_RECORD* ppOut) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  vFillCategories();
  m_CurrentSlotIndex = u32Slot;
  if (m_Fcid == nullptr || u32Slot >= m_u32SlotCount) return;
  U32 index = 0;
  BOOLEAN valid = FALSE;
  const BOOLEAN present = H_DATABASE_bFetchU32(m_Fcid[u32Slot].IndexFCID, &index, &valid);
  if (!present || !valid) {
    if (ppOut != nullptr) *ppOut = m_BoxBChoices[0];
    // Setting the flag stops vRegisterReadoutItems from refilling the pages until
    // vResetActivateSubMenStatus clears it.
    m_bSubMenuItemActivated = TRUE;
  } else if (index <= 7) {
    if (ppOut != nullptr) *ppOut = m_BoxBChoices[index];
    m_bSubMenuItemActivated = TRUE;
  }
}

// Writes the checked id to the data key of the slot last given to pGetCurrentItemName. It returns
// TRUE even when no slot is open and nothing is written. The log numbers slots from 1.
BOOLEAN CReadout::bSelectReadoutDataSource(U32 u32DataId) {
  CReadout* p = pGetInstance();
  std::lock_guard<std::recursive_mutex> hold(p->m_lock);
  if (p->m_Fcid != nullptr && p->m_CurrentSlotIndex < p->m_u32SlotCount) {
    (void)H_DATABASE_bUpdateValueU32(p->m_Fcid[p->m_CurrentSlotIndex].DataFCID, u32DataId, P_NORMAL);
    log_me("NMEA2K: view %u readout %u shows id %u", (unsigned)p->m_u32CurrentView,
           (unsigned)p->m_CurrentSlotIndex + 1, (unsigned)u32DataId);
  }
  return TRUE;
}

// shown stays 0 when no slot is open or the data key cannot be fetched, so in those cases only id
// 0 reports as selected.
BOOLEAN CReadout::bIsReadoutDataSourceSelected(U32 u32DataId) {
  CReadout* p = pGetInstance();
  std::lock_guard<std::recursive_mutex> hold(p->m_lock);
  U32 shown = 0;
  if (p->m_Fcid != nullptr && p->m_CurrentSlotIndex < p->m_u32SlotCount &&
      !H_DATABASE_bFetchU32(p->m_Fcid[p->m_CurrentSlotIndex].DataFCID, &shown))
    shown = 0;
  return shown == u32DataId ? TRUE : FALSE;
}

// Clearing the flag lets the next vRegisterReadoutItems refill the category pages.
void CReadout::vResetActivateSubMenStatus() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_bSubMenuItemActivated = FALSE;
}

BOOLEAN CReadout::bGetSubMenuStatus() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return m_bSubMenuItemActivated;
}

// Runs without the lock and needs only the database and the static tables. For each offered slot,
// a data key holding 161 (apparent wind speed) writes 7 (Wind) to its index key. A missing data
// key is treated as id 0, which writes 0.
void CReadout::vCorrectSelectorMenuItem(U32 u32View) {
  U32 slots = 0;
  const READOUTFCID* table = pSlotTable(u32View, &slots);
  if (table == nullptr) return;
  for (U32 i = 0; i < slots; ++i) {
    U32 id = 0;
    if (!H_DATABASE_bFetchU32(table[i].DataFCID, &id)) id = 0;
    (void)H_DATABASE_bUpdateValueU32(table[i].IndexFCID, u32CategoryOf(id), P_NORMAL);
  }
}

// C-style forwards to the singleton. Negative menu rows are ignored.
void N2K_GUI_vResetReadoutSubMenuStatus(void) { CReadout::pGetInstance()->vResetActivateSubMenStatus(); }
BOOLEAN N2K_GUI_vGetReadoutSubMenuStatus(void) { return CReadout::pGetInstance()->bGetSubMenuStatus(); }
void N2K_GUI_pGetCurrentItemName(S32 s32Row, DB_TEXT_RECORD* ppTitle) {
  if (s32Row < 0) return;
  CReadout::pGetInstance()->pGetCurrentItemName((U32)s32Row, ppTitle);
}
void N2K_GUI_vRegisterReadoutSubMenuItems(S32 s32Row) {
  if (s32Row >= 0) CReadout::pGetInstance()->vRegisterReadoutItems((U32)s32Row);
}
void N2K_GUI_vUpdateReadoutMenuItems(void) { CReadout::pGetInstance()->UpdateMenuItems(); }
void N2K_GUI_unRegisterALLReadoutSubMenuItems(U32 u32View) {
  CReadout::pGetInstance()->unRegisterALLReadoutSubMenuItems(u32View);
}
