// Navigation set-up when a GPS is detected (see t_nav_gps.h).
#include "source/nav/t_nav_chart_menus.h"
#include "source/nav/t_nav_menu_items.h"
#include "source/nav/t_nav_gps.h"

#include "source/common/db_types.h"
#include "data/icons.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/core/model.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_view.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_cursor.h"
#include "source/history/t_history.h"
#include "source/nav/t_nav_sim.h"
#include "source/nav/t_nav_track.h"
#include "source/sonar/sonar_upcalls.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_views.h"
#include "source/ui/t_info.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_menu.h"
#include "source/ui/ui_upcalls.h"

namespace {

// Each T(name, text) line declares a menu or readout text called name through NAV_LOCAL_TEXT,
// while the constexpr lines reuse text records declared elsewhere, so both kinds can be passed
// wherever a DB_TEXT_RECORD is wanted in the lists and registrations below.
#define T(name, text) NAV_LOCAL_TEXT(name, text)
constexpr DB_TEXT_RECORD Nav_Tab = g_MENU_txtNavTab;
constexpr DB_TEXT_RECORD Chart_Tab = g_MENU_txtChartTab;
T(Chart_Declutter, "Chart Declutter");
T(Playback, "Playback");
T(Simulation, "Simulation");
T(Off, "Off");
T(On, "On");
T(Hidden, "Hidden");
T(Visible, "Visible");
// Chart tab, first group.
T(Auto_Zoom, "Auto Zoom");
T(Auto_Range, "Auto Range");
T(Vessel_Offset, "Vessel Offset");
T(Offset_Speed, "Offset Speed");
// Setup tab.
T(Local_Time_Zone, "Local Time Zone");
T(Date_Format, "Date Format");
T(Time_Format, "Time Format");
T(Daylight_Saving_Time, "Daylight Saving Time");
T(Position_Format, "Position Format");
T(mmddyy, "mm/dd/yy");
T(ddmmyy, "dd.mm.yy");
T(yymmdd, "yy.mm.dd");
T(Hour12, "12-Hour");
T(Hour24, "24-Hour");
T(Pos_dd, "dd.ddddd\xBA");
T(Pos_ddmm, "dd\xBAmm.mmm'");
T(Pos_ddmmss, "dd\xBAmm'ss\"");
// Alarms tab.
T(Off_Course_Alarm_Item, "Off Course Alarm");
T(Arrival_Alarm_Item, "Arrival Alarm");
T(Drift_Alarm_Item, "Drift Alarm");
// Nav tab.
T(Saved_Tracks_Defaults, "Saved Tracks Defaults");
T(Waypoints_Routes_Tracks, "Waypoints, Routes, Tracks");
T(Waypoint_Settings, "Waypoint Settings");
T(Current_Track, "Current Track");
T(Save, "Save");
T(Clear, "Clear");
T(Appearance, "Appearance");
T(Stop_Tracking, "Stop Tracking");
T(Map_Datum, "Map Datum");
T(SI_Navigation, "SI Navigation");
T(Course_Projection_Line, "Course Projection Line");
T(Standard, "Standard");
T(Single_Vector, "Single Vector");
T(COG_SOG, "COG/SOG");
T(View_Outline_3D, "3D View Outline");
constexpr DB_TEXT_RECORD Waypoints_Item = NAV_txtWaypointsItem;
constexpr DB_TEXT_RECORD Routes_Item = NAV_txtRoutesItem;
T(Trolling_Grid_Rotation, "Trolling Grid Rotation");
T(Degree_Suffix, "\xBA");
T(Continuous_Navigation_Mode, "Continuous Navigation Mode");
constexpr DB_TEXT_RECORD Casting_Rings = g_MENU_txtCastingRings;
T(North_Up_Indicator, "North Up Indicator");
constexpr DB_TEXT_RECORD Chart_Orientation = g_MENU_txtChartOrientation;
T(North_Up, "North-Up");
T(Head_Up, "Head-Up");
T(Course_Up, "Course-Up");
T(North_Reference, "North Reference");
T(True_Ref, "True");
T(Magnetic_Ref, "Magnetic");
T(Trackpoint_Interval, "Trackpoint Interval");
T(Sec1, "1 second");
T(Sec5, "5 seconds");
T(Sec10, "10 seconds");
T(Sec15, "15 seconds");
T(Sec30, "30 seconds");
T(Sec60, "60 seconds");
T(Track_Color_Range, "Track Color Range");
T(Track_Min_Distance, "Track Min Distance");
T(Waypoint_Proximity_Flags, "Waypoint Proximity Flags");
T(Waypoint_Decluttering, "Waypoint Decluttering");
// Chart tab, second group.
constexpr DB_TEXT_RECORD Shaded_Depth = g_MENU_txtShadedDepth;
T(Map_Borders, "Map Borders");
T(MMC_SD_Only, "MMC/SD Only");
T(All_Visible, "All Visible");
T(Lat_Lon_Grid, "Lat/Lon Grid");
T(Spot_Soundings, "Spot Soundings");
T(Navaids_Birds_Eye, "Navaids on Bird's Eye View");
T(Set_Simulation_Position, "Set Simulation Position");
constexpr DB_TEXT_RECORD Lake_List = NAV_txtLakeList;
constexpr DB_TEXT_RECORD Depth_Colors = g_MENU_txtDepthColors;
T(Contour_Lines, "Contour Lines");
constexpr DB_TEXT_RECORD Depth_Highlight = g_MENU_txtDepthHighlight;
T(Depth_Highlight_Range, "Depth Highlight Range (+/-)");
T(Water_Level_Offset, "Water Level Offset");
constexpr DB_TEXT_RECORD Shallow_Water_Highlight = g_MENU_txtShallowWaterHighlight;
constexpr DB_TEXT_RECORD Base_Layer = NAV_txtBaseLayer;
constexpr DB_TEXT_RECORD Overlay = NAV_txtOverlay;
constexpr DB_TEXT_RECORD Overlay_Transparency = NAV_txtOverlayTransparency;
T(Chart_Card, "Chart Card");
constexpr DB_TEXT_RECORD Set_Map_Offset = NAV_txtSetMapOffset;
constexpr DB_TEXT_RECORD Clear_Map_Offset = NAV_txtClearMapOffset;
// Readouts.
T(Course, "Course");
T(Position, "Position");
T(Time_Date, "Time+Date");
T(Time_Only, "Time");
T(Timer, "Timer");
T(TTG, "TTG");
T(Bearing, "Bearing");
T(XTE, "XTE");
T(VMG, "VMG");
T(Dist_Elapsed, "DIST+Elapsed Time");
T(WPTnext_TTG_DTG, "WPTnext/TTG/DTG");
T(WPTnext_ETA_DTG, "WPTnext/ETA/DTG");
T(WPTend_TTG_DTG, "WPTend/TTG/DTG");
T(WPTend_ETA_DTG, "WPTend/ETA/DTG");
T(CMG_SMG, "CMG/SMG");
T(TRK_CMG, "TRK/CMG");

// TZ and DT expand to T with its closing semicolon, so several entries fit on one line; a
// time-zone name carries its offset in minutes, so TZ_m300 is "EST (UTC-5)" and TZ_345 is
// "UTC+5:45", the same numbers that s_aTzV holds.
#define TZ(name, text) T(name, text);
TZ(TZ_m660, "UTC-11") TZ(TZ_m600, "HST (UTC-10)") TZ(TZ_m540, "AKST (UTC-9)") TZ(TZ_m480, "PST (UTC-8)")
TZ(TZ_m420, "MST (UTC-7)") TZ(TZ_m360, "CST (UTC-6)") TZ(TZ_m300, "EST (UTC-5)") TZ(TZ_m240, "AST (UTC-4)")
TZ(TZ_m210, "NST (UTC-3:30)") TZ(TZ_m180, "UTC-3") TZ(TZ_m120, "UTC-2") TZ(TZ_m60, "UTC-1") TZ(TZ_0, "GMT (UTC)")
TZ(TZ_60, "CET (UTC+1)") TZ(TZ_120, "EET (UTC+2)") TZ(TZ_180, "MSK (UTC+3)") TZ(TZ_210, "UTC+3:30")
TZ(TZ_240, "UTC+4") TZ(TZ_270, "UTC+4:30") TZ(TZ_300, "UTC+5") TZ(TZ_330, "UTC+5:30") TZ(TZ_345, "UTC+5:45")
TZ(TZ_360, "UTC+6") TZ(TZ_390, "UTC+6:30") TZ(TZ_420, "UTC+7") TZ(TZ_480, "AWST (UTC+8)") TZ(TZ_540, "UTC+9")
TZ(TZ_570, "ACST (UTC+9:30)") TZ(TZ_600, "AEST (UTC+10)") TZ(TZ_660, "UTC+11") TZ(TZ_690, "NFT (UTC+11:30)")
TZ(TZ_720, "NZST (UTC+12)") TZ(TZ_765, "CHAST (UTC+12:45)") TZ(TZ_780, "UTC+13") TZ(TZ_840, "UTC+14")
#undef TZ

#define DT(name, text) T(name, text);
DT(D7, "Australian Geod. 1966") DT(D8, "Australian Geod. 1984") DT(D10, "Bermuda 1957")
DT(D11, "Cape Canaveral Mean") DT(D1, "Chatham 1971") DT(D2, "European 1950 Mean") DT(D3, "European 1979 Mean")
DT(D12, "Geodetic Datum 1949") DT(D4, "Ireland 1965") DT(D13, "L.C. 5 Astro 1961") DT(D14, "N American 1927 Alaska")
DT(D15, "N American 1927 Bahamas") DT(D16, "N American 1927 Canada") DT(D17, "N American 1927 Canal")
DT(D18, "N American 1927 Carrib.") DT(D19, "N American 1927 Central") DT(D20, "N American 1927 Cuba")
DT(D21, "N American 1927 Grnland") DT(D22, "N American 1927 Mean") DT(D23, "N American 1927 Mexico")
DT(D24, "N American 1927 San Salv.") DT(D25, "N American 1983") DT(D26, "Old Hawaiian Mean")
DT(D5, "Ord. Surv. Gr. Brit. 36") DT(D27, "Puerto Rico") DT(D6, "Rome 1940") DT(D28, "S American 1969 Mean")
DT(D9, "Swiss CH 1903") DT(D29, "Tokyo Mean") DT(D0, "WGS 84 (Default)")
#undef DT
#undef T

const DB_TEXT_RECORD s_aOffOn[] = {Off, On};
const DB_TEXT_RECORD s_aHiddenVisible[] = {Hidden, Visible};
// Value arrays for selectors: the choice a user picks at position i is stored as values[i], so
// s_aV01 with s_aOffOn stores 0 for Off and 1 for On; a value array must be at least as long as
// the choice array it is paired with.
const U32 s_aV01[] = {0, 1};
const U32 s_aV012[] = {0, 1, 2};
const U32 s_aV0123[] = {0, 1, 2, 3};

// The domestic list holds only the seven zones from UTC-10 to UTC-4, in the same order as
// s_aTzDomesticV.
const DB_TEXT_RECORD s_aTzDomestic[] = {TZ_m600, TZ_m540, TZ_m480, TZ_m420, TZ_m360, TZ_m300, TZ_m240};
// The selector takes U32 values, so the negative minute offsets are cast; for example -300 is
// stored with the bit pattern of the S32 -300.
const U32 s_aTzDomesticV[] = {(U32)-600, (U32)-540, (U32)-480, (U32)-420, (U32)-360, (U32)-300, (U32)-240};
const DB_TEXT_RECORD s_aTz[] = {TZ_m660, TZ_m600, TZ_m540, TZ_m480, TZ_m420, TZ_m360, TZ_m300, TZ_m240, TZ_m210,
                                TZ_m180, TZ_m120, TZ_m60,  TZ_0,    TZ_60,   TZ_120,  TZ_180,  TZ_210,  TZ_240,
                                TZ_270,  TZ_300,  TZ_330,  TZ_345,  TZ_360,  TZ_390,  TZ_420,  TZ_480,  TZ_540,
                                TZ_570,  TZ_600,  TZ_660,  TZ_690,  TZ_720,  TZ_765,  TZ_780,  TZ_840};
// Signed minute offsets in the order of s_aTz, for example position 12 is 0 for "GMT (UTC)";
// vSetupTab passes this array through a cast to const U32*.
const S32 s_aTzV[] = {-660, -600, -540, -480, -420, -360, -300, -240, -210, -180, -120, -60,
                      0,    60,   120,  180,  210,  240,  270,  300,  330,  345,  360,  390,
                      420,  480,  540,  570,  600,  660,  690,  720,  765,  780,  840};
// vSelector takes its count from the choice array alone, so this check keeps the 35 texts and 35
// offsets in step at compile time.
static_assert(sizeof s_aTz / sizeof s_aTz[0] == 35 && sizeof s_aTzV / sizeof s_aTzV[0] == 35, "35 time zones");
const DB_TEXT_RECORD s_aDateFormats[] = {mmddyy, ddmmyy, yymmdd};
const DB_TEXT_RECORD s_aTimeFormats[] = {Hour12, Hour24};
// The time formats are stored as 3 and 4, not 0 and 1, so "24-Hour" writes 4 to SITF.
const U32 s_aTimeFormatsV[] = {3, 4};
const DB_TEXT_RECORD s_aPosFormats[] = {Pos_dd, Pos_ddmm, Pos_ddmmss};
// Likewise the position formats are stored as 5, 6 and 7: picking "dd°mm.mmm'" writes 6 to SIPF.
const U32 s_aPosFormatsV[] = {5, 6, 7};
// The datums are listed in display order with "WGS 84 (Default)" last, while each name's digits
// give the stored number.
const DB_TEXT_RECORD s_aDatums[] = {D7,  D8,  D10, D11, D1,  D2,  D3,  D12, D4,  D13, D14, D15, D16, D17, D18,
                                   D19, D20, D21, D22, D23, D24, D25, D26, D5,  D27, D6,  D28, D9,  D29, D0};
// Stored datum numbers in the order of s_aDatums: picking the third entry, "Bermuda 1957", writes
// 10 to SDTM, and the last entry writes 0.
const U32 s_aDatumsV[] = {7, 8, 10, 11, 1, 2, 3, 12, 4, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                          5, 27, 6, 28, 9, 29, 0};
static_assert(sizeof s_aDatums / sizeof s_aDatums[0] == 30 && sizeof s_aDatumsV / sizeof s_aDatumsV[0] == 30,
              "30 datums");
const DB_TEXT_RECORD s_aProjection[] = {Hidden, Standard, Single_Vector, COG_SOG};
const DB_TEXT_RECORD s_aOrientation[] = {North_Up, Head_Up, Course_Up};
const DB_TEXT_RECORD s_aNorthRef[] = {True_Ref, Magnetic_Ref};
// North reference stores a unit value, U_DEG_TRUE or U_DEG_MAGNETIC, instead of an index.
const U32 s_aNorthRefV[] = {U_DEG_TRUE, U_DEG_MAGNETIC};
const DB_TEXT_RECORD s_aIntervals[] = {Sec1, Sec5, Sec10, Sec15, Sec30, Sec60};
// Trackpoint intervals are stored as the number of seconds in their labels, so "15 seconds" writes
// 15.
const U32 s_aIntervalsV[] = {1, 5, 10, 15, 30, 60};
const DB_TEXT_RECORD s_aMapBorders[] = {Hidden, MMC_SD_Only, All_Visible};
const DB_TEXT_RECORD s_aTrackChoices[] = {Save, Clear, Appearance, Stop_Tracking};
// Actions of the Current Track list, in the order of s_aTrackChoices; each lambda ignores its U32
// argument and calls one track function.
const MENU_LIST_FUNC s_aTrackActions[] = {
    [](U32) { T_NAV_vSaveCurrentTrack(); },
    [](U32) { T_NAV_vClearCurrentTrack(); },
    [](U32) { T_NAV_vCurrentTrackAppearance(); },
    [](U32) { T_NAV_vStopTrack(); },
};
// Confirmation flags in the same order: only Save and Clear ask before acting.
const BOOLEAN s_aTrackConfirm[] = {TRUE, TRUE, FALSE, FALSE};

// Slider limits have one row for each unit the slider can show, with U_NONE last; the three
// numbers after the unit are the range ends and the step, so offset speed in mph runs from 5 to 60
// in steps of 1.
const MENU_LIMITS s_limOffsetSpeed[] = {
    {U_KPH, 8, 95, 1}, {U_MPH, 5, 60, 1}, {U_KNOTS, 5, 50, 1}, {U_NONE, 1, 10, 1}};
const MENU_LIMITS s_limAlarm[] = {{U_METRES, 0, 1000, 10}, {U_FEET, 0, 3000, 25}, {U_NONE, 0, 1000, 10}};
const MENU_LIMITS s_limGrid[] = {{U_NONE, 0, 89, 1}};
const MENU_LIMITS s_limCasting[] = {{U_METRES, 0, 50, 1}, {U_FEET, 0, 150, 1}, {U_NONE, 0, 50, 1}};
const MENU_LIMITS s_limColorRange[] = {
    {U_METRES, 20, 1000, 20}, {U_FEET, 50, 3000, 50}, {U_FATHOMS, 10, 500, 10}, {U_NONE, 10, 500, 10}};
const MENU_LIMITS s_limMinDistance[] = {{U_METRES, 1, 100, 1}, {U_FEET, 1, 300, 1}, {U_NONE, 1, 100, 1}};
const MENU_LIMITS s_limShaded[] = {
    {U_METRES, 0, 60, 1}, {U_FEET, 0, 180, 1}, {U_FATHOMS, 0, 30, 1}, {U_NONE, 0, 10, 1}};
// The lake-chart display items.
const MENU_LIMITS s_limDepthColors[] = {{U_NONE, 0, 10, 1}};
// Metric depth sliders step by 0.25 while the others step by whole units; the water-level offset
// below is the only range that goes negative (-60 to 10 m).
const MENU_LIMITS s_limHighlight[] = {
    {U_METRES, 0, 260, 0.25f}, {U_FEET, 0, 800, 1}, {U_FATHOMS, 0, 130, 1}, {U_NONE, 0, 260, 1}};
const MENU_LIMITS s_limHighlightRange[] = {
    {U_METRES, 0, 20, 0.25f}, {U_FEET, 0, 60, 1}, {U_FATHOMS, 0, 10, 1}, {U_NONE, 0, 10, 1}};
const MENU_LIMITS s_limLevelOffset[] = {
    {U_METRES, -60, 10, 0.25f}, {U_FEET, -200, 30, 1}, {U_FATHOMS, -33, 5, 1}, {U_NONE, -20, 10, 1}};
const MENU_LIMITS s_limSafetyDepth[] = {
    {U_METRES, 0, 10, 0.25f}, {U_FEET, 0, 30, 1}, {U_FATHOMS, 0, 5, 1}, {U_NONE, 0, 10, 1}};

// Set only at the end of T_NAV_vHandleGPSDetected, so the two tabs and the chart-select item are
// registered on the first detection only, while the other menus are registered again on every
// call.
BOOLEAN s_bTabsRegistered = FALSE;
// Allocated once by T_NAV_vStartNoteTimer and never released here; it stays null if allocation
// failed.
TIMER_INFO* s_pUpdateTimer = nullptr;
// The one-second update runs (a GPS detected, or the diagnostic state);
// until then the timer times only the notes. Navigation task only.
BOOLEAN s_bUpdateStarted = FALSE;
// Registration flags for the split views; they make the enable functions below act only when the
// wanted state differs from the current one.
BOOLEAN s_bComboViewRegistered = FALSE;
BOOLEAN s_bNadscanWanted = FALSE;
BOOLEAN s_bNadscanViewRegistered = FALSE;

// Builds a FOURCHARID from the first four characters of k, so every key passed in must have at
// least four characters; all keys in this file are four-letter literals.
FOURCHARID fc(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

// Registers a main-menu selector; N is taken from the choice array, so the values pointer must
// hold at least N entries. A failed registration is ignored.
template <size_t N>
void vSelector(DB_TEXT_RECORD name, DB_TEXT_RECORD tab, MENU_PRIORITY prio, const char* key,
               const DB_TEXT_RECORD (&choices)[N], const U32* values, MENU_USER_LEVEL level) {
  (void)U_MENU_bRegisterMainSelectorMenu(name, tab, prio, fc(key), (U32)N, choices, values, level);
}

// Registers a main-menu slider; suffix defaults to none and is used only for the grid rotation's
// degree sign, and left is the text shown for the low end (Off for alarms and rings).
void vSlider(DB_TEXT_RECORD name, DB_TEXT_RECORD tab, MENU_PRIORITY prio, const char* key, const MENU_LIMITS* limits,
             DB_TEXT_RECORD left, MENU_USER_LEVEL level, DB_TEXT_RECORD suffix = nullptr) {
  (void)U_MENU_bRegisterMainSliderMenu(name, tab, prio, fc(key), limits, left, nullptr, suffix, level);
}

void vAction(DB_TEXT_RECORD name, DB_TEXT_RECORD tab, MENU_PRIORITY prio, MENU_ACTION_FUNC action, BOOLEAN bConfirm,
             MENU_USER_LEVEL level) {
  (void)U_MENU_bRegisterMainActionMenu(name, tab, prio, action, bConfirm, level);
}

// Publishes a U32 under key with no timeout. Most calls pass another key's FCID with type D_FCID,
// so BHDG holds fc("IHDG") and the readout refers to that entry.
void vReadoutKey(const char* key, U32 value, DATA_TYPE type, DB_TEXT_RECORD text) {
  (void)H_DATABASE_bUpdateEverythingU32(fc(key), value, P_NORMAL, type, text, DB_NO_TIMEOUT);
}
// Seeds a float readout with 0.0 and no text, so the readouts that point at it have a value to
// show.
void vReadoutFloat(const char* key, DATA_TYPE type) {
  (void)H_DATABASE_bUpdateEverythingFloat(fc(key), 0.0f, P_NORMAL, type, nullptr, DB_NO_TIMEOUT);
}
// Stores a draw function as a D_POINTER entry, so the info box for key is drawn by that function.
void vReadoutBox(const char* key, INFO_DRAW_FUNCTION* draw, DB_TEXT_RECORD text) {
  (void)H_DATABASE_bUpdateEverythingVoidPointer(fc(key), reinterpret_cast<void*>(draw), P_NORMAL, D_POINTER, text,
                                                DB_NO_TIMEOUT);
}

// For every navigation view and split, registers the express menu and a Chart Declutter hot
// action, then adds the current-track menus when tracking is enabled.
void vQuickMenus(void) {
  for (const VIEW_AND_SPLIT& v : s_aNavViews) {
    (void)U_MENU_bRegisterExpressMenu(v.eView, v.eSplit);
    // The bird's-eye view, both alone and as the left half of chart-plus-bird's-eye, gets no
    // declutter action.
    const bool bBirdsEye = (v.eView == BIRDS_EYE_VIEW_PRIORITY && v.eSplit == SPLIT_FULL_WINDOW) ||
                           (v.eView == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY && v.eSplit == SPLIT_LEFT_WINDOW);
    if (!bBirdsEye) {
      (void)U_MENU_bRegisterHotActionMenu(Chart_Declutter, nullptr, MENU_CHART_DECLUTTER, &T_CHART_vChartDeclutter,
                                          FALSE, M_ADVANCED, v.eView, v.eSplit);
    }
  }
  if (T_NAV_bIsTrackEnabled()) T_NAV_vRegisterCurrentTrackMenus();
}

// Registers the first Chart-tab group: three Off/On selectors and the offset-speed slider.
void vChartTabFirstGroup(void) {
  vSelector(Auto_Zoom, Chart_Tab, MENU_AUTO_ZOOM, "SAZM", s_aOffOn, s_aV01, M_ADVANCED);
  vSelector(Auto_Range, Chart_Tab, MENU_AUTO_RANGE, "SARS", s_aOffOn, s_aV01, M_ADVANCED);
  vSelector(Vessel_Offset, Chart_Tab, MENU_VESSEL_OFFSET, "SVOS", s_aOffOn, s_aV01, M_ADVANCED);
  vSlider(Offset_Speed, Chart_Tab, MENU_OFFSET_SPEED, "SNOS", s_limOffsetSpeed, nullptr, M_ADVANCED);
}

void vSetupTab(void) {
  // Domestic models get the seven-zone list and no date or time format choice; other models get
  // all 35 zones and both format selectors.
  if (MODEL_bDomesticModel()) {
    vSelector(Local_Time_Zone, g_MENU_txtSetupTab, MENU_TIME_ZONE, "SLTZ", s_aTzDomestic, s_aTzDomesticV, M_ADVANCED);
  } else {
    vSelector(Local_Time_Zone, g_MENU_txtSetupTab, MENU_TIME_ZONE, "SLTZ", s_aTz, (const U32*)s_aTzV, M_ADVANCED);
    vSelector(Date_Format, g_MENU_txtSetupTab, MENU_DATE_FORMAT, "SIDF", s_aDateFormats, s_aV012, M_ADVANCED);
    vSelector(Time_Format, g_MENU_txtSetupTab, MENU_TIME_FORMAT, "SITF", s_aTimeFormats, s_aTimeFormatsV, M_ADVANCED);
  }
  vSelector(Daylight_Saving_Time, g_MENU_txtSetupTab, MENU_DST, "SDST", s_aOffOn, s_aV01, M_ADVANCED);
  vSelector(Position_Format, g_MENU_txtSetupTab, MENU_POSITION_FORMAT, "SIPF", s_aPosFormats, s_aPosFormatsV,
            M_ADVANCED);
}

void vAlarmsTab(void) {
  vSlider(Off_Course_Alarm_Item, g_MENU_txtAlarmsTab, MENU_OFF_COURSE_ALARM, "SNAO", s_limAlarm, Off, M_BASIC);
  vSlider(Arrival_Alarm_Item, g_MENU_txtAlarmsTab, MENU_ARRIVAL_ALARM, "SNAA", s_limAlarm, Off, M_BASIC);
  vSlider(Drift_Alarm_Item, g_MENU_txtAlarmsTab, MENU_DRIFT_ALARM, "CNDA", s_limAlarm, Off, M_BASIC);
}

// Registers the Nav-tab items, including the optional SI navigation and continuous-navigation
// items and the removal of the Waypoints and Routes items.
void vNavTab(void) {
  // The saved-track defaults open their dialog; the waypoint manager opens
  // its own screen.
  vAction(Saved_Tracks_Defaults, Nav_Tab, MENU_TRACKS, &T_NAV_vTrackDefaults, FALSE, M_BASIC);
  // The lambdas adapt these group functions to the action-function form that vAction takes.
  vAction(Waypoints_Routes_Tracks, Nav_Tab, MENU_WAYPOINTS_ROUTES_TRACKS, [] { T_NAV_GROUP_vSetup(); }, FALSE,
          M_BASIC);
  vAction(Waypoint_Settings, Nav_Tab, MENU_WAYPOINT_SETTINGS, [] { T_NAV_GROUP_vWaypointSettings_Setup(); }, FALSE,
          M_BASIC);
  (void)U_MENU_bRegisterMainActionListMenu(Current_Track, Nav_Tab, MENU_CURRENT_TRACK, s_aTrackChoices,
                                           s_aTrackActions, 4, M_BASIC, 0, s_aTrackConfirm);
  vSelector(Map_Datum, Nav_Tab, MENU_MAP_DATUM, "SDTM", s_aDatums, s_aDatumsV, M_ADVANCED);
  // SI Navigation is offered only for transducer codes 3, 5, 9 and 10; for any other code it is
  // not registered in this call.
  const U8 u8Si = T_N_HISTORY_u8CurrentSITransducer();
  if (u8Si == 3 || u8Si == 5 || u8Si == 9 || u8Si == 10) {
    vSelector(SI_Navigation, Nav_Tab, MENU_SI_NAVIGATION, "SSIN", s_aOffOn, s_aV01, M_BASIC);
  }
  vSelector(Course_Projection_Line, Nav_Tab, MENU_COURSE_PROJECTION_LINE, "SCCP", s_aProjection, s_aV0123, M_BASIC);
  vSelector(View_Outline_3D, Nav_Tab, MENU_3D_VIEW_OUTLINE, "SPVO", s_aHiddenVisible, s_aV01, M_BASIC);
  (void)U_MENU_bUnregisterMainMenuItem(Waypoints_Item, Nav_Tab);
  (void)U_MENU_bUnregisterMainMenuItem(Routes_Item, Nav_Tab);
  // Grid rotation from 0 to 89 in steps of 1, shown with the degree sign as suffix.
  vSlider(Trolling_Grid_Rotation, Nav_Tab, MENU_GRID_ROTATION, "SNGA", s_limGrid, nullptr, M_BASIC, Degree_Suffix);
  {
    // Not while the autopilot may navigate (its link removes it then).
    BOOLEAN keelar = FALSE;
    (void)H_DATABASE_bFetchBoolean(FCID("IPNE"), &keelar);
    T_NAV_vRegisterContinuousNavMode(keelar);
  }
  vSlider(Casting_Rings, Nav_Tab, MENU_CASTING_RINGS, "SNCR", s_limCasting, Off, M_BASIC);
  vSelector(North_Up_Indicator, Nav_Tab, MENU_NORTH_UP_INDICATOR, "SNUP", s_aOffOn, s_aV01, M_BASIC);
  vSelector(Chart_Orientation, Nav_Tab, MENU_CHART_ORIENTATION, "SCOR", s_aOrientation, s_aV012, M_BASIC);
  vSelector(North_Reference, Nav_Tab, MENU_NORTH_REFERENCE, "SUHD", s_aNorthRef, s_aNorthRefV, M_BASIC);
  vSelector(Trackpoint_Interval, Nav_Tab, MENU_TRACKPOINT_INTERVAL, "SNTI", s_aIntervals, s_aIntervalsV, M_BASIC);
  vSlider(Track_Color_Range, Nav_Tab, MENU_TRACK_COLOR_BY_DEPTH_RANGE, "SNTN", s_limColorRange, nullptr, M_BASIC);
  vSlider(Track_Min_Distance, Nav_Tab, MENU_TRACK_MIN_DISTANCE, "SNTD", s_limMinDistance, nullptr, M_ADVANCED);
  vSelector(Waypoint_Proximity_Flags, Nav_Tab, MENU_WAYPOINT_PROXIMITY, "SNWP", s_aHiddenVisible, s_aV01, M_ADVANCED);
  vSelector(Waypoint_Decluttering, Nav_Tab, MENU_WAYPOINT_DECLUTTERING, "SNWD", s_aOffOn, s_aV01, M_ADVANCED);
}

// Chart tab, second group, for a chart card other than a lake chart (the
// lake-chart items come with the lake-chart menus).
void vChartTabSecondGroup(void) {
  // Registers the items for a chart card other than a lake chart, then unregisters every
  // lake-chart item and the chart-plus-chart right-window hot items, and clears the chart menu
  // flags, so a switch from a lake card leaves none behind.
  vSlider(Shaded_Depth, Chart_Tab, MENU_SHADED_DEPTH, "SCSD", s_limShaded, Off, M_BASIC);
  T_NAV_vRegisterChartDetailMenuItem();
  vSelector(Map_Borders, Chart_Tab, MENU_MAP_BORDERS, "SCMB", s_aMapBorders, s_aV012, M_BASIC);
  vSelector(Lat_Lon_Grid, Chart_Tab, MENU_LAT_LON_GRID, "SCLG", s_aHiddenVisible, s_aV01, M_BASIC);
  vSelector(Spot_Soundings, Chart_Tab, MENU_SPOT_SOUNDINGS, "SCSS", s_aHiddenVisible, s_aV01, M_BASIC);
  vSelector(Navaids_Birds_Eye, Chart_Tab, MENU_NAVAIDS_ON_BIRDS_EYE_VIEW, "SCSN", s_aHiddenVisible, s_aV01, M_BASIC);
  vAction(Set_Simulation_Position, Chart_Tab, MENU_SET_SIMULATION_POSITION, &T_NAV_vSetBoatSimulationStartPosition,
          TRUE, M_ADVANCED);
  for (DB_TEXT_RECORD item : {Lake_List, Depth_Colors, Contour_Lines, Depth_Highlight, Depth_Highlight_Range,
                              Water_Level_Offset, Shallow_Water_Highlight, Base_Layer, Overlay, Overlay_Transparency}) {
    (void)U_MENU_bUnregisterMainMenuItem(item, Chart_Tab);
  }
  T_NAV_vClearChartMenuFlags();
  for (DB_TEXT_RECORD item : {Overlay_Transparency, Overlay, Base_Layer, Chart_Card}) {
    (void)U_MENU_bUnregisterHotMenuItem(item, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  }
  T_NAV_vSwapMapOffsetMenuItem();
}

// A lake chart has no shaded depth, map borders or spot soundings: those
// items are taken out again when another card was open before.
void vLakeChartTabSecondGroup(void) {
  // Runs when IPCS is 1 and mirrors vChartTabSecondGroup in reverse: it removes the three items
  // that do not apply and registers the lake-chart set, ending with the removal of the map-offset
  // items.
  for (DB_TEXT_RECORD item : {Shaded_Depth, Map_Borders, Spot_Soundings}) {
    (void)U_MENU_bUnregisterMainMenuItem(item, Chart_Tab);
  }
  T_NAV_vRegisterChartDetailMenuItem();
  vSelector(Lat_Lon_Grid, Chart_Tab, MENU_LAT_LON_GRID, "SCLG", s_aHiddenVisible, s_aV01, M_BASIC);
  vSelector(Navaids_Birds_Eye, Chart_Tab, MENU_NAVAIDS_ON_BIRDS_EYE_VIEW, "SCSN", s_aHiddenVisible, s_aV01, M_BASIC);
  vAction(Set_Simulation_Position, Chart_Tab, MENU_SET_SIMULATION_POSITION, &T_NAV_vSetBoatSimulationStartPosition,
          TRUE, M_ADVANCED);
  // Both masks are read first; when both are 0 the base-layer and overlay items are not
  // registered, otherwise each is registered for index 0 and then index 1.
  const U32 u32Mask0 = T_CHART_vGetDepthoraMask(0), u32Mask1 = T_CHART_vGetDepthoraMask(1);
  if (u32Mask0 != 0 || u32Mask1 != 0) {
    T_NAV_vRegisterBaseChartMenuItem(u32Mask0, u32Mask1, 0);
    T_NAV_vRegisterOverlayChartMenuItem(u32Mask0, u32Mask1, 0);
    T_NAV_vRegisterBaseChartMenuItem(u32Mask0, u32Mask1, 1);
    T_NAV_vRegisterOverlayChartMenuItem(u32Mask0, u32Mask1, 1);
  }
  T_NAV_vRegisterLakeList();
  vSlider(Depth_Colors, Chart_Tab, MENU_DEPTH_COLORS, "SCDC", s_limDepthColors, Off, M_BASIC);
  vSelector(Contour_Lines, Chart_Tab, MENU_CONTOUR_LINES, "SCCL", s_aHiddenVisible, s_aV01, M_BASIC);
  vSlider(Depth_Highlight, Chart_Tab, MENU_HIGHLIGHT_DEPTH, "SCHD", s_limHighlight, Off, M_BASIC);
  vSlider(Depth_Highlight_Range, Chart_Tab, MENU_HIGHLIGHT_DEPTH_RANGE, "SCHR", s_limHighlightRange, nullptr, M_BASIC);
  vSlider(Water_Level_Offset, Chart_Tab, MENU_LAKE_LEVEL_OFFSET, "SCLO", s_limLevelOffset, nullptr, M_BASIC);
  vSlider(Shallow_Water_Highlight, Chart_Tab, MENU_SAFETY_DEPTH, "SCHZ", s_limSafetyDepth, nullptr, M_BASIC);
  (void)U_MENU_bUnregisterMainMenuItem(Set_Map_Offset, Chart_Tab);
  (void)U_MENU_bUnregisterMainMenuItem(Clear_Map_Offset, Chart_Tab);
}

void vReadouts(void) {
  vReadoutKey("BHDG", fc("IHDG"), D_FCID, Course);
  vReadoutBox("BPOS", &IBRF_vRenderPositionInfoBox, Position);
  vReadoutBox("BTIM", &IBRF_vRenderTimeDateInfoBox, Time_Date);
  vReadoutBox("BTMO", &IBRF_vRenderTimeOnlyInfoBox, Time_Only);
  // ITAW is published as a zero time before BTAW is made to point at it.
  vReadoutKey("ITAW", 0, D_TIME, nullptr);
  vReadoutKey("BTAW", fc("ITAW"), D_FCID, Timer);
  vReadoutFloat("IXTE", D_DISTANCE);
  vReadoutFloat("IBRG", D_HEADING);
  vReadoutFloat("IVMG", D_SPEED);
  (void)H_DATABASE_bUpdateEverythingS32(fc("ITTG"), -1, P_NORMAL, D_TIME, nullptr, DB_NO_TIMEOUT);
  vReadoutKey("BTTG", fc("ITTG"), D_FCID, TTG);
  vReadoutKey("QTTG", fc("ITTG"), D_FCID, TTG);
  vReadoutKey("BBRG", fc("IBRG"), D_FCID, nullptr);
  vReadoutBox("BCTD", &IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox, nullptr);
  vReadoutBox("BTSP", &IBRF_vRenderTimeToGoOverSpeedInfoBox, nullptr);
  vReadoutKey("BTTG", fc("ITTG"), D_FCID, nullptr);
  vReadoutKey("BXTE", fc("IXTE"), D_FCID, nullptr);
  vReadoutKey("BDTG", fc("IDTG"), D_FCID, nullptr);
  vReadoutKey("QBRG", fc("IBRG"), D_FCID, Bearing);
  vReadoutKey("QXTE", fc("IXTE"), D_FCID, XTE);
  vReadoutKey("QVMG", fc("IVMG"), D_FCID, VMG);
  vReadoutBox("QDET", &IBRF_vRenderDistanceTraveledOverElapsedTimeInfoBox, Dist_Elapsed);
  vReadoutBox("QDTG", &IBRF_vRenderDistanceToGoOverTimeToGoInfoBox, WPTnext_TTG_DTG);
  vReadoutBox("QETA", &IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox, WPTnext_ETA_DTG);
  vReadoutBox("QDTF", &IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox, WPTend_TTG_DTG);
  vReadoutBox("QETF", &IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox, WPTend_ETA_DTG);
  vReadoutBox("BTMO", &IBRF_vRenderTimeOnlyInfoBox, Time_Only);
  vReadoutBox("QCOS", &IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox, CMG_SMG);
  vReadoutBox("QTOC", &IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox, TRK_CMG);
  (void)L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
}

// The chart and bird's-eye views are always registered with the Playback and Simulation texts;
// ipcs and bIpcs come from the caller's IPCS fetch.
void vChartViews(U32 ipcs, bool bIpcs) {
  (void)U_VIEW_bRegisterLayer(&T_CHART_vDrawChartView, CHART_VIEW_PRIORITY, USED_BY_NONE, 0, FCID("SVNA"), TRUE,
                              Playback, Simulation, Simulation);
  (void)U_VIEW_bRegisterLayer(&T_CHART_3D_vDrawPremium, BIRDS_EYE_VIEW_PRIORITY, USED_BY_NONE, 0, FCID("SVHI"), TRUE,
                              Playback, Simulation, Simulation);
  // On a lake chart (IPCS valid and equal to 1) both halves of chart-plus-bird's-eye are removed;
  // otherwise bird's-eye is placed on the left and the chart on the right, both under SVCB/SZCB.
  if (bIpcs && ipcs == 1) {
    (void)U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
    (void)U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  } else {
    (void)U_VIEW_bRegisterLayerSplit(&T_CHART_3D_vDrawPremium, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, USED_BY_NONE, 0,
                                     FCID("SVCB"), TRUE, Playback, Simulation, Simulation, SPLIT_LEFT_WINDOW,
                                     FCID("SZCB"));
    (void)U_VIEW_bRegisterLayerSplit(&T_CHART_vDrawChartView, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, USED_BY_NONE, 0,
                                     FCID("SVCB"), TRUE, Playback, Simulation, Simulation, SPLIT_RIGHT_WINDOW,
                                     FCID("SZCB"));
  }
  // Chart-plus-chart shows the chart view in both halves.
  for (SPLIT_WINDOW_TYPE side : {SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW}) {
    (void)U_VIEW_bRegisterLayerSplit(&T_CHART_vDrawChartView, CHART_PLUS_CHART_VIEW_PRIORITY, USED_BY_NONE, 0,
                                     FCID("SVCC"), TRUE, Playback, Simulation, Simulation, side, FCID("SZCC"));
  }
}

// Attaches the instrumentation info layer to each of the five chart-based views, and a separate
// bird's-eye drawer to the bird's-eye view.
void vInfoOverlays(void) {
  const struct {
    LAYER_ID layer;
    LAYER_ID view;
  } aChart[] = {{INFO_CHART_LAYER, CHART_VIEW_PRIORITY},
                {INFO_CHART_2D_LAYER, CHART_PLUS_2D_VIEW_PRIORITY},
                {INFO_NADSCAN_VIEW_CHART_LAYER, CHART_PLUS_NADSCAN_VIEW_PRIORITY},
                {INFO_CHART_BIRDS_EYE_LAYER, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY},
                {INFO_CHART_CHART_LAYER, CHART_PLUS_CHART_VIEW_PRIORITY}};
  for (const auto& o : aChart) {
    (void)U_VIEW_bRegisterLayer(&T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView, o.layer, o.view, 0, 0, TRUE,
                                nullptr, nullptr, nullptr);
  }
  (void)U_VIEW_bRegisterLayer(&T_INFO_vDrawInfoLayer_Instrumentation_BirdsEyeView, INFO_BIRDS_EYE_LAYER,
                              BIRDS_EYE_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr, nullptr);
}

}  // namespace

// Called when a GPS is detected; it may run more than once. The numbered steps set the detected
// flag, register for data and keys, register the menus, readouts and views, and start the
// one-second timer. Only the tab registration and the timer start are limited to the first run.
void T_NAV_vHandleGPSDetected(void) {
  // 1.
  T_NAV_vSetGPSDetected(TRUE);
  // These four keys are registered with FALSE as the last condition, and the next three with TRUE.
  for (const char* k : {"ISEN", "YST1", "YST2", "YST3"}) {
    (void)H_DATABASE_bRegisterForDataWithConditions(fc(k), M_NAV, TRUE, FALSE, FALSE);
  }
  for (const char* k : {"YST4", "ELPM", "ENPM"}) {
    (void)H_DATABASE_bRegisterForDataWithConditions(fc(k), M_NAV, TRUE, FALSE, TRUE);
  }
  // 2.-4.
  vQuickMenus();
  // The cursor-to-waypoint menu registration is updated before the tabs exist, right after the
  // quick menus.
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  // s_bTabsRegistered is still FALSE on the first call, because it is only set at the end of this
  // function.
  if (!s_bTabsRegistered) {
    (void)U_MENU_bRegisterTab(Nav_Tab, NAV_TAB_PRIORITY, &NavTab_icon, M_BASIC);
    (void)U_MENU_bRegisterTab(Chart_Tab, CHART_TAB_PRIORITY, &ChartTab_icon, M_BASIC);
    T_CHART_vCallRegisterChartSelectMenuItem();
  }
  // 5.-9.
  vChartTabFirstGroup();
  vSetupTab();
  vAlarmsTab();
  vNavTab();
  // ipcs counts as 1 only when the fetch succeeds and reports a valid value; an invalid or missing
  // IPCS takes the non-lake path in both the menus and vChartViews.
  U32 ipcs = 0;
  BOOLEAN bValid = FALSE;
  const bool bIpcs = H_DATABASE_bFetchU32(FCID("IPCS"), &ipcs, &bValid) && bValid;
  if (bIpcs && ipcs == 1) {
    vLakeChartTabSecondGroup();
  } else {
    vChartTabSecondGroup();
  }
  // 10.-13.
  vReadouts();
  vChartViews(ipcs, bIpcs);
  // Sonar split views are considered only when ISEN is fetched and TRUE; otherwise the existing
  // registrations are left as they are.
  BOOLEAN isen = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("ISEN"), &isen) && isen) {
    U32 yst1 = 0, yst2 = 0;
    // A failed fetch leaves YST1 treated as 0, which disables the chart-plus-2D split.
    if (!H_DATABASE_bFetchU32(FCID("YST1"), &yst1)) yst1 = 0;
    T_NAV_vEnableSonar2DDisplays(yst1 != 0 ? TRUE : FALSE);
    // YST2 works both as the on/off switch and as the transducer code that decides whether the
    // down-imaging split applies.
    if (!H_DATABASE_bFetchU32(FCID("YST2"), &yst2)) yst2 = 0;
    T_NAV_vEnableSonarAdvancedDisplays(yst2 != 0 ? TRUE : FALSE, yst2);
  }
  // The info overlays are registered after the views they draw on.
  vInfoOverlays();
  // 14. MARK and GO TO.
  (void)U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_MARK | KEY_MASK_GOTO, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                 REGISTER_EXCLUSIVE);
  // 15. One timer for the whole run.
  if (T_NAV_bStartUpdateTimer()) log_me("NAV: GPS detected, one-second update started");
  // Marks the tabs as done only after everything above, so a later call skips just the tab block.
  s_bTabsRegistered = TRUE;
}

// Returns TRUE only on its first call, which is what makes the log line in
// T_NAV_vHandleGPSDetected appear once. It also starts the timer, which may already be running for
// the notes.
BOOLEAN T_NAV_bStartUpdateTimer(void) {
  if (s_bUpdateStarted) return FALSE;
  s_bUpdateStarted = TRUE;
  T_NAV_vStartNoteTimer();
  return TRUE;
}

// Allocates and starts the periodic timer once; the navigation task is signalled through
// SEMA_TIMER_NAV every 1000 ms, after a first delay of 1000 ms.
void T_NAV_vStartNoteTimer(void) {
  if (s_pUpdateTimer != nullptr) return;
  s_pUpdateTimer = L_TIMER_Allocate();
  // If allocation fails, the pointer stays null, so the next call tries again.
  if (s_pUpdateTimer != nullptr) (void)L_TIMER_Start(s_pUpdateTimer, 1000, 1000, SEMA_TIMER_NAV);
}

BOOLEAN T_NAV_bUpdateStarted(void) { return s_bUpdateStarted; }

// Registers sonar on the left and chart on the right under SVCO/SZCO, or removes both halves; a
// repeated call with the same value does nothing.
void T_NAV_vEnableSonar2DDisplays(BOOLEAN bEnable) {
  if (bEnable && !s_bComboViewRegistered) {
    (void)U_VIEW_bRegisterLayerSplit(&T_N_HISTORY_vDrawSonarSplit, CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, 0,
                                     FCID("SVCO"), TRUE, Playback, Simulation, Simulation, SPLIT_LEFT_WINDOW,
                                     FCID("SZCO"));
    (void)U_VIEW_bRegisterLayerSplit(&T_CHART_vDrawChartView, CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, 0,
                                     FCID("SVCO"), TRUE, Playback, Simulation, Simulation, SPLIT_RIGHT_WINDOW,
                                     FCID("SZCO"));
    s_bComboViewRegistered = TRUE;
  } else if (!bEnable && s_bComboViewRegistered) {
    (void)U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
    (void)U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    s_bComboViewRegistered = FALSE;
  }
}

// Keeps the chart-plus-down-imaging split in line with the sonar source. While enabled, the split
// exists only for down-imaging transducer codes (5, 9, 10 and 15 to 18). When disabled, it is
// removed only if CCST can be read and the state is neither simulation nor point of sale.
void T_NAV_vEnableSonarAdvancedDisplays(BOOLEAN bEnable, U32 u32Transducer) {
  const bool bDownImaging = u32Transducer == 5 || u32Transducer == 9 || u32Transducer == 10 ||
                            (u32Transducer >= 15 && u32Transducer <= 18);
  // Removes both halves and clears the registered flag, but leaves s_bNadscanWanted to the caller.
  auto vRemove = [] {
    (void)U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_NADSCAN_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
    (void)U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_NADSCAN_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    s_bNadscanViewRegistered = FALSE;
  };
  if (bEnable) {
    // For a down-imaging code, the split is registered once, with sonar on the left and chart on
    // the right under SVCQ/SZCD, and the flags remember both that it is wanted and that it exists.
    if (bDownImaging && !s_bNadscanViewRegistered) {
      (void)U_VIEW_bRegisterLayerSplit(&T_N_HISTORY_vDrawNadscanSplit, CHART_PLUS_NADSCAN_VIEW_PRIORITY, USED_BY_NONE,
                                       0, FCID("SVCQ"), TRUE, Playback, Simulation, Simulation, SPLIT_LEFT_WINDOW,
                                       FCID("SZCD"));
      (void)U_VIEW_bRegisterLayerSplit(&T_CHART_vDrawChartView, CHART_PLUS_NADSCAN_VIEW_PRIORITY, USED_BY_NONE, 0,
                                       FCID("SVCQ"), TRUE, Playback, Simulation, Simulation, SPLIT_RIGHT_WINDOW,
                                       FCID("SZCD"));
      s_bNadscanWanted = TRUE;
      s_bNadscanViewRegistered = TRUE;
    } else if (!bDownImaging && (s_bNadscanWanted || s_bNadscanViewRegistered)) {
      // For any other code, the wish is dropped and the split is removed if present; when neither
      // flag is set, nothing happens.
      s_bNadscanWanted = FALSE;
      if (s_bNadscanViewRegistered) vRemove();
    }
    return;
  }
  U32 ccst = 0;
  // When the state cannot be read, or in simulation or point of sale, a disable request leaves the
  // view and flags as they are.
  if (!H_DATABASE_bFetchU32(FCID("CCST"), &ccst) || ccst == STATE_SIMULATION || ccst == STATE_POINT_OF_SALE) return;
  // From here on, sources are treated as gone: the wish is dropped even if no view was registered,
  // and only the logging tells whether one was removed.
  s_bNadscanWanted = FALSE;
  log_me("NAV: down-imaging sources gone");
  if (s_bNadscanViewRegistered) {
    vRemove();
    log_me("NAV: chart and down-imaging view removed");
  }
}

// TRUE removes the continuous-navigation selector and FALSE registers it; vNavTab passes the IPNE
// value it fetched.
void T_NAV_vRegisterContinuousNavMode(BOOLEAN bRemove) {
  if (bRemove) {
    (void)U_MENU_bUnregisterMainMenuItem(Continuous_Navigation_Mode, Nav_Tab);
  } else {
    vSelector(Continuous_Navigation_Mode, Nav_Tab, MENU_CONT_NAV_MODE, "SNCM", s_aOffOn, s_aV01, M_BASIC);
  }
}
