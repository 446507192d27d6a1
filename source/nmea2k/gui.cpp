/*
 * Runs the NMEA 2000 views from a table of four views. The table ties each view's layer to its
 * activation and visibility keys and to the database keys that save its readout slots.
 * N2K_GUI_bStart subscribes to the settings keys. N2K_GUI_bRunStart then builds the views,
 * registers their layers and fills their slots, and N2K_GUI_vHandleNewData routes each later key
 * change to offsets, units, slot reloads or visibility. N2K_GUI_OnTick derives the network state
 * once a second and writes it to SNID; the handler passes an SNID change to vNetworkState, which
 * hides or restores the views and their menus.
 */
#include "source/nmea2k/gui.h"

#include "source/nmea2k/alarm.h"
#include "source/nmea2k/view.h"
#include "source/nmea2k/viewselect.h"

#include <stdlib.h>
#include <string.h>

#include "source/common/language.h"
#include "source/core/h_database.h"
#include "source/core/model.h"
#include "source/graphics/u_view.h"
#include "source/lsvc/lsvc.h"
#include "source/nmea2k/datamgr.h"
#include "source/nmea2k/datasource.h"
#include "source/nmea2k/guisourceselect.h"
#include "source/nmea2k/n2k_texts.h"
#include "source/nmea2k/nmea2kdata.h"
#include "source/nmea2k/nmea2ksource.h"
#include "source/nmea2k/readout.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_menu.h"

namespace {

N2K_TEXT(s_txtSimulation, "Simulation");
N2K_TEXT(s_txtOptional, "Optional Accessory Required to Support This View");
N2K_TEXT(s_txtDataBox, "NMEA2K Data Box");
N2K_TEXT(s_txtGaugeView, "NMEA2K Gauge View");
N2K_TEXT(s_txtEngineView, "NMEA2K Two Engine View");
N2K_TEXT(s_txtOneEngineView, "NMEA2K One Engine View");
N2K_TEXT(s_txtHidden, "Hidden");
N2K_TEXT(s_txtVisible, "Visible");

// Singleton that holds the views made at run start and runs the lost-source and alarm checks on
// each N2K_GUI_OnTick pass.
class CViewMgr : public CObject {
 public:
  // Made on the first call and kept for the life of the program, so every caller gets the same
  // pointer.
  static CViewMgr* GetInstance() {
    static CViewMgr* s_p = new CViewMgr();
    return s_p;
  }
  // Holds at most 60 views; once full it returns FALSE and the view is not kept here, though
  // s_apViews still draws it.
  BOOLEAN AddDisplayView(CView* p) {
    if (m_cntDisplayView >= 60) return FALSE;
    m_DisplayViewList[m_cntDisplayView++] = p;
    return TRUE;
  }
  void OnTick();
  CView* m_DisplayViewList[60];
  S32 m_cntDisplayView;
};

// One NMEA 2000 view: its layer, the keys of its activation and visibility flags, its menu text,
// and how its slots are stored. Saved slot s lives under SR(firstKey + 2*s), so the two-engine
// view (firstKey 28, 7 slots) uses SR28, SR30 up to SR40.
struct VIEW_DEF {
  LAYER_ID layer;
  const char* activation;
  const char* visibility;
  DB_TEXT_RECORD text;
  U32 slots;       // saved slots
  U32 firstKey;    // SRnn of slot 0
  DATA_ID defaults[16];
  DATA_ID fixed[2];  // slots after the saved ones
};

// Saved slot keys per view are data box SR62 to SR92, two-engine SR28 to SR40, gauge SR02 to SR26
// and one-engine SR46 to SR58. Each defaults list has exactly as many entries as its view has
// saved slots.
const VIEW_DEF kViews[4] = {
    {NMEA2K_DATA_VIEW, "IVND", "SVND", s_txtDataBox, 16, 62,
     {DI_DEPTH, DI_SPEED_OVER_GROUND_GPS_SPEED, DI_COURSE_OVER_GROUND_TRUE, DI_PITCH, DI_SPEED_THROUGH_WATER,
      DI_BAROMETRIC_PRESSURE, DI_SEA_TEMPERATURE, DI_AIR_TEMPERATURE_OUTSIDE, DI_HUMIDITY_OUTSIDE,
      DI_APPARENT_WIND_SPEED, DI_APPARENT_WIND_ANGLE, DI_TRUE_WIND_SPEED, DI_TRUE_WIND_ANGLE, DI_CURRENT_LOCAL_TIME,
      DI_CURRENT_LOCAL_DATE, DI_UTC_TIME},
     {DI_NULL, DI_NULL}},
    {NMEA2K_ENGINE_VIEW, "IVNE", "SVNE", s_txtEngineView, 7, 28,
     {DI_TANK_FUEL0_LEVEL, DI_AIR_TEMPERATURE_OUTSIDE, DI_ENGINE0_TEMPERATURE, DI_ENGINE1_TEMPERATURE,
      DI_SPEED_OVER_GROUND_GPS_SPEED, DI_COURSE_OVER_GROUND_TRUE, DI_SPEED_THROUGH_WATER},
     {DI_ENGINE0_RPM, DI_ENGINE1_RPM}},
    {NMEA2K_GAGUE_VIEW, "IVNG", "SVNG", s_txtGaugeView, 13, 2,
     {DI_AIR_TEMPERATURE_OUTSIDE, DI_SPEED_OVER_GROUND_GPS_SPEED, DI_SPEED_THROUGH_WATER, DI_SEA_TEMPERATURE,
      DI_TRUE_WIND_SPEED, DI_APPARENT_WIND_SPEED, DI_COURSE_OVER_GROUND_TRUE, DI_HEADING_TRUE, DI_DEPTH,
      DI_CURRENT_LOCAL_TIME, DI_POSITION_1, DI_PITCH, DI_ROLL},
     {DI_NULL, DI_NULL}},
    {NMEA2K_ONEENGINE_VIEW, "IVN1", "SVN1", s_txtOneEngineView, 7, 46,
     {DI_TANK_FUEL0_LEVEL, DI_AIR_TEMPERATURE_OUTSIDE, DI_ENGINE0_TEMPERATURE, DI_ENGINE1_TEMPERATURE,
      DI_SPEED_OVER_GROUND_GPS_SPEED, DI_COURSE_OVER_GROUND_TRUE, DI_SPEED_THROUGH_WATER},
     {DI_ENGINE0_RPM, DI_NULL}},
};

CView* s_apViews[4];  // in the order of kViews; null before the run start
CViewMgr* s_ViewMgr = nullptr;
bool s_bViewSelectionRegistered = false;
// The last visibility choice of each view, kept so that views hidden by a disconnect can be shown
// again as chosen; the two-engine view starts hidden.
bool s_abVisibility[4] = {true, false, true, true};  // data, two-engine, gauge, one-engine
// Last SNID value passed to vNetworkState; nonzero counts as connected.
U32 u32NMEA2KConnectStat = 0;
// Set when every activation key was written FALSE by a disconnect or by factory defaults, and
// cleared when vNetworkState writes them back.
bool bIsAllN2KViewSetInvisible = false;
// Set after vNetworkState restores the views, so later connected calls do not reread the
// visibility keys; cleared whenever the views are hidden again.
bool bN2KViewRestored = false;
// Timer value of the last N2K_GUI_OnTick pass that ran its body.
U32 u32TimeLast = 0;
bool bTickRan = false;
bool bSimulationInited = false;
// Engine count last written to SVNE and SVN1. 0xFF matches no clamped count (0 to 2), so the first
// tick outside simulation always writes both.
U8 u8EngineDetected = 0xFF;
// Set in N2K_GUI_bStart from the environment; turns on vTraceUnitChange.
bool s_bTrace = false;

// Builds a key from the first four characters of k, which must have at least four.
FOURCHARID fcid(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }
// Slot key for a number below 100, written as two digits. For example, n = 62 gives SR62 and n = 2
// gives SR02.
FOURCHARID fcidSlot(U32 n) {
  return MAKE_FOURCHARID('S', 'R', (char)('0' + n / 10), (char)('0' + n % 10));
}

// Device state from CCST; a failed fetch gives 1.
S32 s32State() {
  S32 state = 1;
  if (!H_DATABASE_bFetchS32(FCID("CCST"), &state)) state = 1;
  return state;
}
// Both states count as simulated. N2K_GUI_OnTick treats them as connected, and vNetworkState never
// hides views in them.
bool bSimState(S32 state) { return state == STATE_SIMULATION || state == STATE_POINT_OF_SALE; }

// Draw callback for view N, one instance per kViews entry. It draws nothing until run start has
// made the view.
template <int N>
void vDrawCallback(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pSpec) {
  (void)pSpec;
  if (s_apViews[N] != nullptr) s_apViews[N]->Draw(pBitmap, 0, 0);
}
// Indexed like kViews and s_apViews, so entry v draws s_apViews[v].
DRAW_FUNCTION* const kCallbacks[4] = {&vDrawCallback<0>, &vDrawCallback<1>, &vDrawCallback<2>, &vDrawCallback<3>};

// Fills view v's slots from its saved keys. A saved id is used only if the fetch succeeds, the key
// is valid and N2K_bIsValueId accepts the id. Otherwise the slot gets its default, and the default
// is written back so the key is valid next time.
void vRestoreSlots(U32 v) {
  const VIEW_DEF& d = kViews[v];
  CView* view = s_apViews[v];
  for (U32 slot = 0; slot < d.slots; ++slot) {
    const FOURCHARID key = fcidSlot(d.firstKey + 2 * slot);
    U32 id = 0;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchU32(key, &id, &valid) && valid && N2K_bIsValueId(id)) {
      (void)view->SetSource((DATA_ID)id, slot);
    } else {
      (void)view->SetSource(d.defaults[slot], slot);
      (void)H_DATABASE_bUpdateValueU32(key, (U32)d.defaults[slot], P_NORMAL);
    }
  }
  // Fixed sources follow the saved slots. The two-engine view gets engine 0 and engine 1 RPM in
  // slots 7 and 8, the one-engine view gets engine 0 RPM in slot 7, and DI_NULL entries are
  // skipped.
  for (U32 k = 0; k < 2; ++k)
    if (d.fixed[k] != DI_NULL) (void)view->SetSource(d.fixed[k], d.slots + k);
}

// Writes view v's activation key with the view's text and no timeout; this is the key its layer
// was registered with in N2K_GUI_bRunStart.
void vWriteActivation(U32 v, BOOLEAN on) {
  (void)H_DATABASE_bUpdateEverythingBoolean(fcid(kViews[v].activation), on, P_NORMAL, D_UNKNOWN, kViews[v].text,
                                            DB_NO_TIMEOUT);
}

// Adds a Hidden/Visible selector for each view on the Views tab, bound to its visibility key with
// values 0 and 1 and given its layer id as menu priority.
void vRegisterViewSelectors() {
  static const U32 values[2] = {0, 1};
  static const char* const* const choices[2] = {s_txtHidden, s_txtVisible};
  // Two-engine, one-engine, data box, gauge view.
  for (U32 v : {1u, 3u, 0u, 2u}) {
    (void)U_MENU_bRegisterMainSelectorMenu(kViews[v].text, g_MENU_txtViewsTab, (MENU_PRIORITY)kViews[v].layer,
                                           fcid(kViews[v].visibility), 2, choices, values, M_BASIC);
  }
}

// Removes the four selectors by the texts they were registered with.
void vUnregisterViewSelectors() {
  for (const VIEW_DEF& d : kViews) (void)U_MENU_bUnregisterMainMenuItem(d.text, g_MENU_txtViewsTab);
}

// Applies a network state from SNID. When connected, it fills any unset visibility key, writes
// back the views a disconnect hid (or else rereads the choices) and registers the view and offset
// menus once. When disconnected, it removes those menus and, outside simulation, saves each view's
// visibility and hides every view.
void vNetworkState(U32 u32Value) {
  u32NMEA2KConnectStat = u32Value;
  const S32 state = s32State();
  if (u32Value != 0) {
    // A visibility setting never made (the first gateway) is made now, so
    // that the Views entries show it.
    for (U32 v = 0; v < 4; ++v) {
      BOOLEAN on = FALSE, valid = FALSE;
      if (!H_DATABASE_bFetchBoolean(fcid(kViews[v].visibility), &on, &valid) || !valid) {
        // Only the two-engine view defaults to hidden, and only outside simulation.
        const bool dflt = v == 1 ? bSimState(state) : true;
        (void)H_DATABASE_bUpdateValueBoolean(fcid(kViews[v].visibility), dflt ? TRUE : FALSE, P_NORMAL);
      }
    }
    // A disconnect hid everything, so each remembered choice is written back to its activation
    // key.
    if (bIsAllN2KViewSetInvisible) {
      bIsAllN2KViewSetInvisible = false;
      for (U32 v = 0; v < 4; ++v) vWriteActivation(v, s_abVisibility[v] ? TRUE : FALSE);
      bN2KViewRestored = true;
    } else if (!bN2KViewRestored) {
      // Nothing has been hidden or restored yet, so the current visibility keys are loaded for a
      // later restore.
      for (U32 v = 0; v < 4; ++v) {
        BOOLEAN on = FALSE;
        if (H_DATABASE_bFetchBoolean(fcid(kViews[v].visibility), &on)) s_abVisibility[v] = on != FALSE;
      }
    }
    // The flag keeps the menus from being registered twice; run start and factory defaults set it
    // too.
    if (!s_bViewSelectionRegistered) {
      vRegisterViewSelectors();
      GUI_vRegisterDataOffsetMenus(TRUE);
      s_bViewSelectionRegistered = true;
    }
    return;
  }
  if (s_bViewSelectionRegistered) {
    vUnregisterViewSelectors();
    GUI_vUnRegisterDataOffsetMenus(TRUE);
    s_bViewSelectionRegistered = false;
  }
  // Views are hidden at most once per disconnect and never in simulation.
  if (bSimState(state) || bIsAllN2KViewSetInvisible) return;
  // Visibility is read before hiding, so the restore on reconnect shows the same views.
  for (U32 v = 0; v < 4; ++v) {
    BOOLEAN on = FALSE;
    if (H_DATABASE_bFetchBoolean(fcid(kViews[v].visibility), &on)) s_abVisibility[v] = on != FALSE;
    vWriteActivation(v, FALSE);
  }
  bIsAllN2KViewSetInvisible = true;
  bN2KViewRestored = false;
}

// A slot key changed: the view it belongs to reads its slots again (SR42
// and SR44 count with the two-engine view, SR60 with the one-engine view).
bool bSlotKeyChanged(FOURCHARID key) {
  for (U32 n = 2; n <= 92; n += 2) {
    if (fcidSlot(n) != key) continue;
    // For example, SR30 (above 26, at most 44) reloads the two-engine view, and SR70 reloads the
    // data box.
    const U32 v = n <= 26 ? 2 : n <= 44 ? 1 : n <= 60 ? 3 : 0;
    if (s_apViews[v] != nullptr) s_apViews[v]->UpdateDataSource();
    // True for any even SRnn from 02 to 92, even when that view is not made yet, so the handler
    // looks no further.
    return true;
  }
  return false;
}

// What the shown items of a data type read after a unit change.
void vTraceUnitChange(U32 dataType, U32 unit) {
  log_me("NMEA2K: units of data type %u now %u", (unsigned)dataType, (unsigned)unit);
  CNMEA2kData* data = CNMEA2kData::pGetInstance();
  for (const auto& node : data->Items()) {
    const CNMEA2kDataInfo* item = node.second;
    if ((U32)item->m_DataType != dataType) continue;
    DB_DATA_TYPE value;
    // Items whose value cannot be read both from DataMgr and from the data store are left out of
    // the log.
    if (!DataMgr_bGetData((U32)item->m_DataId, &value, nullptr) || !data->bGetValue((U32)item->m_DataId, &value))
      continue;
    char unitText[N2K_ITEM_TEXT] = "";
    (void)data->bGetUnit((U32)item->m_DataId, unitText);
    log_me("NMEA2K: id %u shows %.4f %s", (unsigned)item->m_DataId, (double)value.fVal, unitText);
  }
}

// Marks the on-screen view's static part for redraw and calls vAdjustDIRange on every view made so
// far.
void vRefreshViews() {
  N2K_GUI_vSetRedrawStaticPart();
  for (CView* view : s_apViews)
    if (view != nullptr) view->vAdjustDIRange();
}

// The user chose another unit for a data type.
void GUI_vHandleUnitChanged(DATA_TYPE eType, U32 u32Unit) {
  // The data store converts first, so the views refresh with the new unit and the trace logs
  // converted values.
  CNMEA2kData::pGetInstance()->vHandleUnitChanged((U32)eType, u32Unit);
  vRefreshViews();
  if (s_bTrace) vTraceUnitChange((U32)eType, u32Unit);
}

}  // namespace

// Reloads up to u32Count slots of this view from the keys in its readout slot table, capped at the
// table's length. Slots whose key is missing or invalid keep their source, and a view without a
// table is left as it is.
void CView::vRestoreFromKeys(U32 u32Count) {
  U32 slots = 0;
  const READOUTFCID* table = CReadout::pSlotTable(m_u32ViewID, &slots);
  if (table == nullptr) return;
  for (U32 slot = 0; slot < u32Count && slot < slots; ++slot) {
    U32 id = 0;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchU32(table[slot].DataFCID, &id, &valid) && valid) (void)SetSource((DATA_ID)id, slot);
  }
}

// Raises the role's alarm for each role whose source NMEA2kSource_bIsSourceLost reports as lost at
// the current timer value. Then it lets the alarm singleton run its own tick.
void CViewMgr::OnTick() {
  const U32 now = H_TICK_u32ReadFreeRunningTimerInSystemTicks();
  for (const N2K_ROLE& r : g_N2K_aRoles) {
    if (NMEA2kSource_bIsSourceLost(r.type, r.instance, now)) {
      log_me("NMEA2K: source lost: %s", r.text[0]);
      (void)GUI_vSetUIError(r.text, r.alarm);
    }
  }
  CAlarm::pGetInstance()->OnTick();
}

// Called once at set-up. It reads the trace switch, makes the view manager, initialises the data
// sources and items, and subscribes to the keys the handler reacts to. It returns TRUE whatever
// the registration calls return.
BOOLEAN N2K_GUI_bStart(void) {
  const char* trace = getenv("TESSIX_TRACE_NMEA2K");
  // Tracing is on only when the variable is exactly "1".
  s_bTrace = trace != nullptr && strcmp(trace, "1") == 0;
  s_ViewMgr = CViewMgr::GetInstance();
  CDataSource::Init();
  CNMEA2kData* data = CNMEA2kData::pGetInstance();
  // Items are filled only when empty, so a second start keeps them.
  if (data->Items().size() == 0) data->vInitiaze();
  for (const char* k : {"SUTE", "YUDP", "SUDP", "SUSP", "SUDS"})
    (void)H_DATABASE_bRegisterForDataWithConditions(fcid(k), M_VIEW, TRUE, FALSE, FALSE);
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("SUFR"), M_VIEW, TRUE, FALSE, TRUE);
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("SUPN"), M_VIEW, TRUE, FALSE, FALSE);
  // Every even slot key from SR02 to SR92 is registered, including SR42, SR44 and SR60 between the
  // views' ranges, so bSlotKeyChanged sees each one.
  for (U32 n = 2; n <= 92; n += 2) (void)H_DATABASE_bRegisterForDataWithConditions(fcidSlot(n), M_VIEW, TRUE, FALSE, FALSE);
  // Every key the handler reacts to, the heading reference and the date
  // and time formats included.
  for (const char* k : {"SR94", "SSAC", "SOD1", "SOD2", "SOHD", "SOTP", "SOAX", "SOT0", "SOT1", "SOT2", "SOT3", "SOSW",
                        "SUHD", "SIDF", "SITF"})
    (void)H_DATABASE_bRegisterForDataWithConditions(fcid(k), M_VIEW, TRUE, FALSE, FALSE);
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("SNID"), M_VIEW, TRUE, FALSE, TRUE);
  // IERD plus the visibility and activation keys of all four views.
  for (const char* k : {"IERD", "SVND", "SVNG", "SVN1", "SVNE", "IVND", "IVNG", "IVN1", "IVNE"})
    (void)H_DATABASE_bRegisterForDataWithConditions(fcid(k), M_VIEW, TRUE, FALSE, FALSE);
  return TRUE;
}

// Makes each view not made yet, registers its layer with its draw callback and activation key,
// then fills all slots. A second call skips the existing views but restores their slots again.
BOOLEAN N2K_GUI_bRunStart(void) {
  // Data, two-engine, gauge, one-engine: the order the views are made in.
  for (U32 v = 0; v < 4; ++v) {
    if (s_apViews[v] != nullptr) continue;
    const U32 layer = (U32)kViews[v].layer;
    // Chooses the factory by layer; any layer other than gauge, data and two-engine gets a
    // one-engine view.
    CView* view = layer == NMEA2K_GAGUE_VIEW ? N2K_pNewGaugeView(layer)
                  : layer == NMEA2K_DATA_VIEW ? N2K_pNewDataView(layer)
                  : layer == NMEA2K_ENGINE_VIEW ? N2K_pNewEngineView(layer)
                                                : N2K_pNewOneEngineView(layer);
    (void)U_VIEW_bRegisterLayer(kCallbacks[v], kViews[v].layer, USED_BY_NONE, 0, fcid(kViews[v].activation), TRUE,
                                nullptr, s_txtSimulation, s_txtOptional);
    if (s_ViewMgr != nullptr) (void)s_ViewMgr->AddDisplayView(view);
    s_apViews[v] = view;
  }
  // Marks the view menus as registered, so a later disconnect in vNetworkState removes them.
  s_bViewSelectionRegistered = true;
  CViewSelectMenu::pGetInstance()->vRegisterMenuItem();
  // Slots are filled only after every view exists, in the order data, two-engine, one-engine,
  // gauge.
  for (U32 v : {0u, 1u, 3u, 2u}) vRestoreSlots(v);
  (void)H_DATABASE_bUpdateValueU32(FCID("SNID"), 0, P_NORMAL);
  return TRUE;
}

// Routes one changed key. Offset keys take the message's float; unit, network and visibility keys
// take its u32. Slot keys reload their view, and keys matching no branch are ignored. A null
// message does nothing.
void N2K_GUI_vHandleNewData(const MESSAGE_NEW_DATA* pMsg) {
  if (pMsg == nullptr) return;
  const FOURCHARID key = pMsg->FourCharId;
  const float value = pMsg->dbValue.fVal;
  const S32 state = s32State();
  if (key == FCID("SOD1")) {
    CDataSource::SetOffset(CDataSource::s_Offset_Depth1DataIdList, value);
  } else if (key == FCID("SOHD")) {
    CDataSource::SetOffset(CDataSource::s_Offset_HeadingDataIdList, value);
  } else if (key == FCID("SOSW")) {
    CDataSource::SetOffset(CDataSource::s_Offset_STWDataIdList, value);
  } else if (key == FCID("SOT0") || key == FCID("SOT1") || key == FCID("SOT2") || key == FCID("SOT3") ||
             key == FCID("SOTP") || key == FCID("SOAX")) {
    // All six temperature offset keys set the same water-temperature list.
    CDataSource::SetOffset(CDataSource::s_Offset_TempWaterDataIdList, value);
  } else if (key == FCID("SNID")) {
    vNetworkState(pMsg->dbValue.u32Val);
  } else if (key == FCID("SUTE")) {
    GUI_vHandleUnitChanged(D_TEMPERATURE, pMsg->dbValue.u32Val);
  } else if (key == FCID("SUSP")) {
    GUI_vHandleUnitChanged(D_SPEED, pMsg->dbValue.u32Val);
  } else if (key == FCID("SUDP") || key == FCID("YUDP")) {
    GUI_vHandleUnitChanged(D_DEPTH, pMsg->dbValue.u32Val);
  } else if (key == FCID("SUDS")) {
    GUI_vHandleUnitChanged(D_DISTANCE, pMsg->dbValue.u32Val);
  } else if (key == FCID("SUPN")) {
    GUI_vHandleUnitChanged(D_PRESSURE, pMsg->dbValue.u32Val);
  } else if (key == FCID("SUFR")) {
    GUI_vHandleUnitChanged(D_VOLUME, pMsg->dbValue.u32Val);
  } else if (key == FCID("SUHD")) {
    // The one heading reference: the converters read it too.
    GUI_vHandleUnitChanged(D_HEADING, pMsg->dbValue.u32Val);
  } else if (key == FCID("CVEW")) {
    // Another view: the views share one static screen, so whichever is up
    // now draws its own again; its readout menu replaces the last one's.
    for (CView* view : s_apViews)
      if (view != nullptr) view->vSetRedrawStaticPart();
    N2K_GUI_unRegisterALLReadoutSubMenuItems(pMsg->dbValue.u32Val);
    N2K_GUI_vUpdateReadoutMenuItems();
  } else if (key == FCID("SIDF") || key == FCID("SITF")) {
    // Formats, not units: the unit texts read them as they are drawn, and
    // the times keep their own units (engine hours stay "hr:min").
    vRefreshViews();
  } else if (bSlotKeyChanged(key)) {
  } else {
    // The visibility choice is always remembered, but it reaches the activation key only when
    // connected or simulating. Otherwise vNetworkState writes it on the next reconnect.
    for (U32 v = 0; v < 4; ++v) {
      if (key != fcid(kViews[v].visibility)) continue;
      s_abVisibility[v] = pMsg->dbValue.u32Val != 0;
      if (u32NMEA2KConnectStat != 0 || bSimState(state))
        (void)H_DATABASE_bUpdateValueBoolean(fcid(kViews[v].activation), s_abVisibility[v] ? TRUE : FALSE, P_NORMAL);
    }
  }
}

// Runs its body at most once per 1000 system ticks, and the first call always runs. The unsigned
// difference stays correct when the timer wraps.
void N2K_GUI_OnTick(void) {
  const U32 now = H_TICK_u32ReadFreeRunningTimerInSystemTicks();
  if (bTickRan && now - u32TimeLast < 1000) return;
  bTickRan = true;
  u32TimeLast = now;
  U32 ierd = 0, snid = 0;
  (void)H_DATABASE_bFetchU32(FCID("IERD"), &ierd);
  const S32 state = s32State();
  BOOLEAN snidValid = FALSE;
  const BOOLEAN haveSnid = H_DATABASE_bFetchU32(FCID("SNID"), &snid, &snidValid);
  (void)NMEA2kSource_bDataRefresh(0);
  // Connected means simulating, or IERD is 1 and either a gateway or a valid source is present.
  // For example, IERD 0 with a gateway gives 0.
  const bool net = bSimState(state) || (ierd == 1 && (NMEA2kSource_bIsNMEA2kGatewayConnected() ||
                                                      NMEA2kSource_bIsSourceValid()));
  // SNID is written only when it is missing, invalid or disagrees, so it is not rewritten every
  // second.
  if (!haveSnid || !snidValid || (snid != 0) != net) (void)H_DATABASE_bUpdateValueU32(FCID("SNID"), net ? 1 : 0, P_NORMAL);
  if (bSimState(state)) {
    // Runs once per run in simulation: the one-engine view becomes visible and the two-engine view
    // hidden.
    if (!bSimulationInited) {
      bSimulationInited = true;
      (void)H_DATABASE_bUpdateValueBoolean(FCID("SVNE"), FALSE, P_NORMAL);
      (void)H_DATABASE_bUpdateValueBoolean(FCID("SVN1"), TRUE, P_NORMAL);
    }
  } else {
    // Counts above 2 are clamped, and the flags are written only when the clamped count changes. A
    // count of 0 hides both engine views, 1 shows only the one-engine view, and 2 shows both.
    U32 engines = NMEA2kSource_u32GetEngineCount();
    if (engines > 2) engines = 2;
    if (engines != u8EngineDetected) {
      u8EngineDetected = (U8)engines;
      (void)H_DATABASE_bUpdateValueBoolean(FCID("SVNE"), engines >= 2 ? TRUE : FALSE, P_NORMAL);
      (void)H_DATABASE_bUpdateValueBoolean(FCID("SVN1"), engines >= 1 ? TRUE : FALSE, P_NORMAL);
    }
  }
  if (s_ViewMgr != nullptr) s_ViewMgr->OnTick();
}

// Factory reset of the views. It writes every saved slot's default, clears the source list and
// data, sets the activations by network state, and resets units and offsets.
void N2K_GUI_vRestoreSlotsDefault(void) {
  for (const VIEW_DEF& d : kViews)
    for (U32 slot = 0; slot < d.slots; ++slot)
      (void)H_DATABASE_bUpdateValueU32(fcidSlot(d.firstKey + 2 * slot), (U32)d.defaults[slot], P_NORMAL);
  NMEA2kSource_vRemoveAllSouceList();
  DataMgr_vRemoveAllData();
  U32 snid = 0;
  BOOLEAN valid = FALSE;
  const S32 state = s32State();
  // When connected, the data box and gauge are active, while the two engine views are active and
  // visible only in simulation.
  if (H_DATABASE_bFetchU32(FCID("SNID"), &snid, &valid) && valid && snid == 1) {
    const BOOLEAN sim = bSimState(state) ? TRUE : FALSE;
    vWriteActivation(3, sim);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("SVN1"), sim, P_NORMAL);
    vWriteActivation(1, sim);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("SVNE"), sim, P_NORMAL);
    vWriteActivation(0, TRUE);
    vWriteActivation(2, TRUE);
  } else if (state == STATE_NORMAL_RUN || bSimState(state)) {
    for (U32 v = 0; v < 4; ++v) vWriteActivation(v, FALSE);
    // Hidden until the network state comes, which shows them again as
    // chosen (in the simulator the network state of the run start comes
    // before a first start's defaults, and nothing else would).
    bIsAllN2KViewSetInvisible = true;
    bN2KViewRestored = false;
  }
  s_bViewSelectionRegistered = true;
  // Pressure and volume return to the model's defaults: PSI and U.S. gallons for domestic models,
  // kPa and litres otherwise.
  const bool domestic = MODEL_bDomesticModel() != FALSE;
  (void)H_DATABASE_bUpdateValueU32(FCID("SUPN"), domestic ? U_PSI : U_KPA, P_NORMAL);
  (void)H_DATABASE_bUpdateValueU32(FCID("SUFR"), domestic ? U_USGALLONS : U_LITRES, P_NORMAL);
  (void)NMEA2kSource_bSetUp();
  GUI_vSetDataOffsetDefaultVal();
}

// Only views on the current layer are marked.
void N2K_GUI_vSetRedrawStaticPart(void) {
  const LAYER_ID current = U_VIEW_eCurrentView();
  for (U32 v = 0; v < 4; ++v)
    if (kViews[v].layer == current && s_apViews[v] != nullptr) s_apViews[v]->vSetRedrawStaticPart();
}

void N2K_GUI_vSetViewRegisteration(LAYER_ID layer, BOOLEAN bRegistered) {
  CViewSelectMenu::pGetInstance()->vSetViewRegisteration((U32)layer, bRegistered);
}

void N2K_GUI_vSaveN2KViewsVisibility(void) {}

BOOLEAN N2K_GUI_bIsSourceAvailable(FOURCHARID fcidSource) {
  (void)fcidSource;
  return TRUE;
}

U32 GUI_UpdateData(U32 u32Value) { return u32Value; }

// Raises an alarm with the text in the current language and returns U_ALARM_bSet's result. A null
// text record sends a null message string.
BOOLEAN GUI_vSetUIError(DB_TEXT_RECORD pText, ALARM_PRIORITY ePriority) {
  ALARM_SET_MESSAGE m;
  // Zeroed so that every field not set below is 0.
  memset(&m, 0, sizeof m);
  m.header.Cmd = CMD_ID_SET_ALARM;
  m.Priority = ePriority;
  m.pMessageString = pText != nullptr ? pText[nCurrentLanguage()] : nullptr;
  return U_ALARM_bSet(&m);
}

// Each list ends with DI_NULL, and the first list that holds dataId ends the search.
BOOLEAN GUI_bDataAdjustOffset(DATA_ID dataId) {
  for (const DATA_ID* list :
       {CDataSource::s_Offset_Depth1DataIdList, CDataSource::s_Offset_Depth2DataIdList,
        CDataSource::s_Offset_HeadingDataIdList, CDataSource::s_Offset_TempWaterDataIdList,
        CDataSource::s_Offset_PitchRollDataIdList, CDataSource::s_Offset_STWDataIdList,
        CDataSource::s_Offset_WindAngleDataIdList, CDataSource::s_Offset_WindSpeedDataIdList})
    for (; *list != DI_NULL; ++list)
      if (*list == dataId) return TRUE;
  return FALSE;
}

void GUI_vSetDataOffsetDefaultVal(void) {
  // Only SOT0, SOD1, SOHD and SOSW are written; SOT1 to SOT3, SOTP and SOAX keep their values.
  for (const char* k : {"SOT0", "SOD1", "SOHD", "SOSW"}) (void)H_DATABASE_bUpdateValueFloat(fcid(k), 0.0f, P_NORMAL);
}

DATA_ID GUI_eSlotItem(LAYER_ID view, U32 u32Slot) {
  // The first made view on that layer answers. A layer not in kViews, or a view not yet made,
  // gives DI_NULL.
  for (U32 v = 0; v < 4; ++v)
    if (kViews[v].layer == view && s_apViews[v] != nullptr) return s_apViews[v]->eSlot(u32Slot);
  return DI_NULL;
}
