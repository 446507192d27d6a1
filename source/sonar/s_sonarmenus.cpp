// The sonar menu items per transducer. Each enable function registers its
// items with TRUE and removes the same items with FALSE; a removal of items
// that were never registered is ignored by the menu task. Registering an
// item again under the same text record replaces it (the menu task's rule),
// so an item that two entries of a transducer register appears once.
#include "source/sonar/s_sonarmenus.h"

#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/common/menu_types.h"
#include "source/common/view_types.h"
#include "data/icons.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/sonar/s_transducer.h"
#include "source/sonar/sonar_upcalls.h"
#include "source/sonar/t_ping_share.h"
#include "source/sonar/u_ping.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_menu.h"

// Builds a per-language text array whose initializer holds 22 copies of the same English string,
// so every language slot shows that text unchanged.
#define SONARMENU_TEXT(name, text)                                                               \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}

// Defined outside the anonymous namespace. It is the sonar tab's record: vMainSelector and
// vMainSlider use it as their default tab, and vMainProgBar always uses it.
SONARMENU_TEXT(g_SONAR_txtSonarTab, "Sonar");

namespace {

// ------------------------------------------------------------ texts
SONARMENU_TEXT(Connected_Transducer, "Connected Transducer");
SONARMENU_TEXT(Quad_Layout, "Quad Layout");
SONARMENU_TEXT(Bottom_Lock, "Bottom Lock");
SONARMENU_TEXT(SI_Side, "SI Side");
SONARMENU_TEXT(SI_Range_Lines, "SI Range Lines");
SONARMENU_TEXT(n455kHz_Sensitivity, "455kHz Sensitivity");
SONARMENU_TEXT(n83kHz_Sensitivity, "83kHz Sensitivity");
SONARMENU_TEXT(n50kHz_Sensitivity, "50kHz Sensitivity");
SONARMENU_TEXT(Beam_Select, "Beam Select");
SONARMENU_TEXT(Noise_Filter, "Noise Filter");
SONARMENU_TEXT(Color_Bar, "Color Bar");
SONARMENU_TEXT(Sonar_Colors, "Sonar Colors");
SONARMENU_TEXT(Zoom_Width, "Zoom Width");
SONARMENU_TEXT(Frequency_LF, "/LF Adj");
SONARMENU_TEXT(Frequency_200kHz, "/200kHz Adj");
SONARMENU_TEXT(Depth_Offset, "Depth Offset");
SONARMENU_TEXT(RTS_Window, "RTS Window");
SONARMENU_TEXT(Surface_Clutter, "Surface Clutter");
SONARMENU_TEXT(Flarevex, "Flarevex");
SONARMENU_TEXT(Bottom_View, "Bottom View");
SONARMENU_TEXT(Piscora_Plus, "Piscora +");
SONARMENU_TEXT(Fish_ID_Sensitivity, "Fish ID Sensitivity");
SONARMENU_TEXT(Depth_Alarm, "Depth Alarm");
SONARMENU_TEXT(Fish_ID_Alarm, "Fish ID Alarm");
SONARMENU_TEXT(Remote_Depth_Alarm, "Remote Depth Alarm");
SONARMENU_TEXT(Remote_Depth, "Remote Depth");
SONARMENU_TEXT(Temperature_Graph, "Temperature Graph");
SONARMENU_TEXT(Water_Type, "Water Type");
SONARMENU_TEXT(Depth_Lines, "Depth Lines");
SONARMENU_TEXT(Digital_Depth_Source, "Digital Depth Source");
SONARMENU_TEXT(Sensitivity, "Sensitivity");
SONARMENU_TEXT(Chart_Speed, "Chart Speed");
SONARMENU_TEXT(Upper_Range, "Upper Range");
SONARMENU_TEXT(Max_Depth, "Max Depth");
SONARMENU_TEXT(Lower_Range, "Lower Range");
SONARMENU_TEXT(SI_Range, "SI Range");
SONARMENU_TEXT(DI_Enhance, "DI Enhance");
SONARMENU_TEXT(Nadscan_Sensitivity, "Down Sensitivity");
SONARMENU_TEXT(Nadscan_Frequency, "Imaging Frequency");
SONARMENU_TEXT(Jigging_Mode, "Jigging Mode");
SONARMENU_TEXT(Transmit_Power, "Transmit Power");
SONARMENU_TEXT(Transmit_Cycles, "Transmit Cycles");
SONARMENU_TEXT(WhiteLine_Level, "WhiteLine Level");
SONARMENU_TEXT(n50kHz_Cutoff, "50kHz Cutoff");
SONARMENU_TEXT(n83kHz_Cutoff, "83kHz Cutoff");
SONARMENU_TEXT(n200kHz_Cutoff, "200kHz Cutoff");
SONARMENU_TEXT(n455kHz_Cutoff, "455kHz Cutoff");
SONARMENU_TEXT(Bandwidth_50_83, "/Bandwidth 50/83");
SONARMENU_TEXT(Bandwidth_200, "/Bandwidth 200");
SONARMENU_TEXT(Bandwidth_SI, "/Bandwidth SI");
SONARMENU_TEXT(RTS_Mode, "RTS Mode");
SONARMENU_TEXT(SI_Colors, "SI Colors");
SONARMENU_TEXT(DI_Color, "DI Colors");
SONARMENU_TEXT(TVG_Adjust, "TVG Adjust");
SONARMENU_TEXT(Frequency_800kHz, "/800kHz Adj");
SONARMENU_TEXT(Frequency_462kHz, "/462kHz Adj");
SONARMENU_TEXT(Frequency_262kHz, "/262kHz Adj");
SONARMENU_TEXT(Side_View, "Side View");
// Choice texts.
SONARMENU_TEXT(Off, "Off");
SONARMENU_TEXT(On, "On");
SONARMENU_TEXT(Auto, "Auto");
SONARMENU_TEXT(Default, "Default");
SONARMENU_TEXT(Classic, "Classic");
SONARMENU_TEXT(Slanted, "Slanted");
SONARMENU_TEXT(Left, "Left");
SONARMENU_TEXT(Both, "Both");
SONARMENU_TEXT(Right, "Right");
SONARMENU_TEXT(B200_83, "200/83kHz");
SONARMENU_TEXT(B200_50, "200/50kHz");
SONARMENU_TEXT(B200, "200kHz");
SONARMENU_TEXT(B83, "83kHz");
SONARMENU_TEXT(B50, "50kHz");
SONARMENU_TEXT(B455, "455kHz");
SONARMENU_TEXT(B800, "800kHz");
SONARMENU_TEXT(B262, "262kHz");
SONARMENU_TEXT(Low, "Low");
SONARMENU_TEXT(Medium, "Medium");
SONARMENU_TEXT(High, "High");
SONARMENU_TEXT(High1, "High 1");
SONARMENU_TEXT(High2, "High 2");
SONARMENU_TEXT(High3, "High 3");
SONARMENU_TEXT(Gray, "Gray");
SONARMENU_TEXT(Green, "Green");
SONARMENU_TEXT(Inverse, "Inverse");
SONARMENU_TEXT(OriginalPalette, "Original Palette");
SONARMENU_TEXT(Palette1, "Palette 1");
SONARMENU_TEXT(Palette2, "Palette 2");
SONARMENU_TEXT(Palette3, "Palette 3");
SONARMENU_TEXT(Narrow, "Narrow");
SONARMENU_TEXT(Wide, "Wide");
SONARMENU_TEXT(MaxMode, "Max Mode");
SONARMENU_TEXT(ClearMode, "Clear Mode");
SONARMENU_TEXT(StructureView, "Structure View");
SONARMENU_TEXT(WhiteLine, "WhiteLine");
SONARMENU_TEXT(Fresh, "Fresh");
SONARMENU_TEXT(SaltShallow, "Salt (shallow)");
SONARMENU_TEXT(SaltDeep, "Salt (deep)");
SONARMENU_TEXT(Element2D, "2D Element");
SONARMENU_TEXT(Blue, "Blue");
SONARMENU_TEXT(Amber1, "Amber 1");
SONARMENU_TEXT(Amber2, "Amber 2");
SONARMENU_TEXT(Brown, "Brown");
SONARMENU_TEXT(GreenRed, "Green/Red");

// ------------------------------------------------------------ choices
#define CHOICES(name, ...) const DB_TEXT_RECORD name[] = {__VA_ARGS__}
#define VALUES(name, ...) const U32 name[] = {__VA_ARGS__}
// Counts elements at compile time. It gives the right answer only for a real array and not for a
// pointer, which is why the choice and limit tables stay arrays in this file.
#define COUNT(a) ((U32)(sizeof(a) / sizeof((a)[0])))

// Each CHOICES list pairs by position with the VALUES list that follows it. Entry i's text is
// shown, and value i is what the item stores under its key. The two lists must keep the same
// length and order.
CHOICES(s_offOn, Off, On);
VALUES(s_offOnValues, 0, 1);
CHOICES(s_quad, Default, Classic, Slanted);
// Display order is not value order. Default stores 1, Classic stores 0 and Slanted stores 3.
VALUES(s_quadValues, 1, 0, 3);
CHOICES(s_side, Left, Both, Right);
// Left stores 1, Both stores 3 and Right stores 2.
VALUES(s_sideValues, 1, 3, 2);
CHOICES(s_beam83, B200_83, B200, B83);
// The dual-beam choice stores 4, and the single beams store 1 (200kHz) and 0 (83kHz).
// s_beam50Values uses the same numbers, so Beam_Select keeps one meaning whichever list is
// registered.
VALUES(s_beam83Values, 4, 1, 0);
CHOICES(s_beam50, B200_50, B200, B50);
VALUES(s_beam50Values, 4, 1, 0);
CHOICES(s_beam200For17, B200, B83);
VALUES(s_beam200For17Values, 1, 0);
CHOICES(s_beam200For18, B200, B50);
VALUES(s_beam200For18Values, 1, 0);
CHOICES(s_beam200, B200, B455);
// Here the second beam stores 2 (455kHz), not 0 as it does in the 17 and 18 variants above.
VALUES(s_beam200Values, 1, 2);
CHOICES(s_noise, Off, Low, Medium, High1, High2, High3);
// The values rise in steps of 25: Off is 0, Low is 25, Medium is 50, and High 3 is 125.
VALUES(s_noiseValues, 0, 25, 50, 75, 100, 125);
CHOICES(s_palettes, Gray, Green, Inverse, OriginalPalette, Palette1, Palette2, Palette3);
// The palette values are not in display order. Gray stores 5, Green 7, Inverse 6, Original Palette
// 4, and Palettes 1 to 3 store 1 to 3.
VALUES(s_paletteValues, 5, 7, 6, 4, 1, 2, 3);
CHOICES(s_zoomWidth, Narrow, Medium, Wide);
// Narrow stores 400, Medium 300 and Wide 200. The stored number falls as the shown width grows.
VALUES(s_zoomWidthValues, 400, 300, 200);
CHOICES(s_rts, Wide, Narrow, Off);
VALUES(s_rtsValues, 100, 66, 0);
CHOICES(s_tvg, MaxMode, ClearMode);
VALUES(s_tvgValues, 0, 1);
CHOICES(s_bottomView, StructureView, WhiteLine);
VALUES(s_bottomViewValues, 0, 1);
CHOICES(s_water, Fresh, SaltShallow, SaltDeep);
// Fresh stores 0, but Salt (shallow) stores 2 and Salt (deep) stores 1.
VALUES(s_waterValues, 0, 2, 1);
CHOICES(s_depthLines, Off, On);
// On stores 3 here, not 1 as in s_offOnValues.
VALUES(s_depthLinesValues, 0, 3);
CHOICES(s_digitalDepth, Auto, Element2D);
VALUES(s_digitalDepthValues, 0, 1);
CHOICES(s_power, Auto, Low, Medium, High);
VALUES(s_powerValues, 0, 1, 2, 3);
CHOICES(s_bandwidth, Auto, Narrow, Medium, Wide);
// Medium stores 3 and Wide stores 2, so the last two values run in reverse of the display.
VALUES(s_bandwidthValues, 0, 1, 3, 2);
CHOICES(s_siColors, Blue, Amber1, Amber2, Brown, Green, Inverse, Gray, GreenRed);
VALUES(s_siColorValues, 5, 6, 7, 4, 3, 1, 2, 8);
CHOICES(s_freq800, B455, B800);
// These values are four-character keys rather than small numbers. SSF4 and SSF5 are the keys the
// 462 kHz and 800 kHz sliders in vSideScanSettingsAll write, so the selector stores which
// frequency setting is in use.
VALUES(s_freq800Values, FCID("SSF4"), FCID("SSF5"));
CHOICES(s_freq262, B455, B262);
VALUES(s_freq262Values, FCID("SSF4"), FCID("SSF3"));
// The fish alarm offers its choices as icons: off, or the sizes of fish
// that sound it.
const ICON* const s_fishAlarmIcons[] = {&Off_icon, &LRMSfish_icon, &LRMfish_icon, &LRfish_icon};
// There are four values to match the four icons above. vMenuFishAlarm passes the literal 4 for
// both arrays.
VALUES(s_fishAlarmValues, 0, 1, 2, 3);

// The transducer selection: type 15 first, then the supported types.
DB_TEXT_RECORD s_TransducerList[19];
// The two arrays run in parallel with s_TransducerList: name i is shown and type
// s_TransducerValues[i] is stored. S_SONARMENU_vTab fills them from six candidate types, so no
// more than six of the 19 slots are used.
U32 s_TransducerValues[19];
// This is the number of filled entries. S_SONARMENU_vTab resets it to 0 before each rebuild and
// passes it as the selector's choice count.
U8 s_u8TransducersInList = 0;

// ------------------------------------------------------------ limits
const MENU_LIMITS s_sens10[] = {{U_NONE, -10.0f, 10.0f, 1.0f}};
// The unitless limits each have a single U_NONE row. They are shared: s_one10 serves Surface
// Clutter, Fish ID Sensitivity and Chart Speed, and s_one20 serves Sensitivity and Down
// Sensitivity.
const MENU_LIMITS s_one20[] = {{U_NONE, 1.0f, 20.0f, 1.0f}};
const MENU_LIMITS s_one10[] = {{U_NONE, 1.0f, 10.0f, 1.0f}};
const MENU_LIMITS s_lf[] = {{U_NONE, 10.0f, 200.0f, 1.0f}};
const MENU_LIMITS s_f200[] = {{U_NONE, 50.0f, 400.0f, 1.0f}};
const MENU_LIMITS s_f800[] = {{U_NONE, 10.0f, 800.0f, 1.0f}};
const MENU_LIMITS s_tvgAdjust[] = {{U_NONE, 0.0f, 255.0f, 1.0f}};
const MENU_LIMITS s_cycles[] = {{U_NONE, 0.0f, 80.0f, 1.0f}};
const MENU_LIMITS s_whiteLine[] = {{U_NONE, 1.0f, 256.0f, 1.0f}};
const MENU_LIMITS s_cutoff[] = {{U_NONE, 1.0f, 255.0f, 1.0f}};
// There is one row per depth unit (feet, metres, fathoms), then a closing U_NONE row. The distance
// rows use 0.1 as their last number, where the unitless tables use 1.0.
const MENU_LIMITS s_depthOffset[] = {
    {U_FEET, -10.0f, 10.0f, 0.1f}, {U_METRES, -3.0f, 3.0f, 0.1f}, {U_FATHOMS, -4.0f, 4.0f, 0.1f},
    {U_NONE, 1.0f, 10.0f, 1.0f}};
const MENU_LIMITS s_depthAlarm[] = {
    {U_FEET, 0.0f, 100.0f, 1.0f}, {U_METRES, 0.0f, 30.0f, 0.5f}, {U_FATHOMS, 0.0f, 50.0f, 0.1f},
    {U_NONE, 1.0f, 10.0f, 1.0f}};
// Every table built here has the same four rows, with the last number of each row fixed at 1.0.
// Only the two bounds per distance unit vary.
#define DEPTH_LIMITS(name, ft0, ft, m0, m, fa0, fa)                                            \
  const MENU_LIMITS name[] = {{U_FEET, ft0, ft, 1.0f}, {U_METRES, m0, m, 1.0f}, {U_FATHOMS, fa0, fa, 1.0f}, \
                              {U_NONE, 1.0f, 10.0f, 1.0f}}
// Each upper table's feet bound sits 10 below the matching lower table's bound: 3270 against 3280,
// 1490 against 1500, and 230 against 240. The metre and fathom bounds sit slightly lower in the
// same way.
DEPTH_LIMITS(s_upper3280, 0.0f, 3270.0f, 0.0f, 997.0f, 0.0f, 543.0f);
DEPTH_LIMITS(s_upper1500, 0.0f, 1490.0f, 0.0f, 497.0f, 0.0f, 248.0f);
DEPTH_LIMITS(s_upper240, 0.0f, 230.0f, 0.0f, 72.0f, 0.0f, 38.0f);
// The lower tables start feet at 1 but metres and fathoms at 0. s_lower1000 has no matching upper
// table.
DEPTH_LIMITS(s_lower3280, 1.0f, 3280.0f, 0.0f, 1000.0f, 0.0f, 545.0f);
DEPTH_LIMITS(s_lower1500, 1.0f, 1500.0f, 0.0f, 500.0f, 0.0f, 250.0f);
DEPTH_LIMITS(s_lower1000, 1.0f, 1000.0f, 0.0f, 330.0f, 0.0f, 170.0f);
DEPTH_LIMITS(s_lower240, 1.0f, 240.0f, 0.0f, 75.0f, 0.0f, 40.0f);
const MENU_LIMITS s_siRange[] = {
    {U_FEET, 6.0f, 360.0f, 1.0f}, {U_METRES, 2.0f, 120.0f, 1.0f}, {U_FATHOMS, 1.0f, 60.0f, 1.0f},
    {U_NONE, 0.0f, 10.0f, 1.0f}};
// There is one row per unit, each with two numbers. Every var-step slider in this file shares this
// table: the hot ranges through vHotVarStep, and Max_Depth in vLowerRange.
const MENU_STEP_LEVELS s_steps[] = {
    {U_FEET, 50.0f, 150.0f}, {U_METRES, 15.0f, 45.0f}, {U_FATHOMS, 10.0f, 25.0f}, {U_NONE, 15.0f, 45.0f}};

// Reads exactly four characters from k, so every key string passed here must have at least four.
// All the literal keys in this file have exactly four.
U32 u32Key(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

// ------------------------------------------------------------ windows
using WINDOWS = const VIEW_AND_SPLIT*;
// There are ten windows that show 2D sonar. In the combined layouts the 2D part takes the left
// half of the split, while AllSideViews and AllNadscanViews name the right half of the sidescan
// and imaging combinations.
const VIEW_AND_SPLIT All2DViews[] = {
    {SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW},           {SONAR_FLASHER_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW},      {SONAR_SIDEVIEW_AND_DOWN, SPLIT_FULL_WINDOW},
    {MEGA_DIGIT_VIEW_PRIORITY, SPLIT_FULL_WINDOW},      {SONAR_DUAL_BEAM_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_SIDESCAN_PLUS_2D_PRIORITY, SPLIT_LEFT_WINDOW}, {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {SONAR_3D_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW}, {NADSCAN_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW}};
const VIEW_AND_SPLIT AllSideViews[] = {{SONAR_SIDEVIEW, SPLIT_FULL_WINDOW},
                                       {SONAR_SIDESCAN_PLUS_2D_PRIORITY, SPLIT_RIGHT_WINDOW}};
// The imaging windows are the full view, the right half beside 2D, and the left half of the chart
// combination.
const VIEW_AND_SPLIT AllNadscanViews[] = {{NADSCAN_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
                                          {NADSCAN_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
                                          {CHART_PLUS_NADSCAN_VIEW_PRIORITY, SPLIT_LEFT_WINDOW}};
const VIEW_AND_SPLIT ZoomView[] = {{SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW}};
const VIEW_AND_SPLIT QuadView[] = {{SONAR_SIDEVIEW_AND_DOWN, SPLIT_FULL_WINDOW}};

// Describes a set of windows as list a with entries whose view equals without skipped, followed by
// all of list b. Registration and removal both walk the same set through vEachWindow, so an item
// is removed from exactly the windows it was added to.
struct WINDOW_SET {
  const VIEW_AND_SPLIT* a;
  U32 n;
  LAYER_ID without;  // left out of a, or NO_VIEW_PRIORITY
  // This list is optional. SET leaves it as nullptr with m = 0, so vEachWindow's second loop never
  // runs for those sets.
  const VIEW_AND_SPLIT* b;
  U32 m;
};
// Wraps one whole list: nothing is left out and nothing is appended.
#define SET(a) {a, COUNT(a), NO_VIEW_PRIORITY, nullptr, 0}
const WINDOW_SET k2DViews = SET(All2DViews);
const WINDOW_SET kSideViews = SET(AllSideViews);
const WINDOW_SET kImagingViews = SET(AllNadscanViews);
const WINDOW_SET kZoomView = SET(ZoomView);
const WINDOW_SET kQuadView = SET(QuadView);
// This set covers all ten 2D windows and all three imaging windows, for thirteen windows in total.
const WINDOW_SET kLowerRangeViews = {All2DViews, COUNT(All2DViews), NO_VIEW_PRIORITY, AllNadscanViews,
                                     COUNT(AllNadscanViews)};
// The same as the lower range set, but with the zoom view skipped. That gives twelve windows, so
// Upper_Range gets no hot item in the zoom view.
const WINDOW_SET kUpperRangeViews = {All2DViews, COUNT(All2DViews), SONAR_ZOOM_VIEW_PRIORITY, AllNadscanViews,
                                     COUNT(AllNadscanViews)};
// Repeats the entries of AllSideViews followed by those of AllNadscanViews, in that order.
const VIEW_AND_SPLIT ChartSpeedExtra[] = {{SONAR_SIDEVIEW, SPLIT_FULL_WINDOW},
                                          {SONAR_SIDESCAN_PLUS_2D_PRIORITY, SPLIT_RIGHT_WINDOW},
                                          {NADSCAN_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
                                          {NADSCAN_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
                                          {CHART_PLUS_NADSCAN_VIEW_PRIORITY, SPLIT_LEFT_WINDOW}};
// Contains nine 2D windows (the flasher is skipped) plus the five extra windows, so Chart Speed
// registers in fourteen windows.
const WINDOW_SET kChartSpeedViews = {All2DViews, COUNT(All2DViews), SONAR_FLASHER_PRIORITY, ChartSpeedExtra,
                                     COUNT(ChartSpeedExtra)};

// Calls f once for every entry of a whose view differs from without, then once for every entry of
// b. With NO_VIEW_PRIORITY as without, every entry of a is visited as long as no list entry names
// that view.
template <typename F>
void vEachWindow(const WINDOW_SET& set, F f) {
  for (U32 i = 0; i < set.n; ++i) {
    if (set.a[i].eView != set.without) f(set.a[i]);
  }
  for (U32 i = 0; i < set.m; ++i) f(set.b[i]);
}

// Ignores each unregister result. A window where the item was never registered is simply passed
// over, per the menu task's rule for such removals.
void vRemoveHot(DB_TEXT_RECORD item, const WINDOW_SET& set) {
  vEachWindow(set, [&](const VIEW_AND_SPLIT& w) { (void)U_MENU_bUnregisterHotMenuItem(item, w.eView, w.eSplit); });
}

// On FALSE, only item and set matter, so callers may pass 0 and nullptr for the rest. On TRUE, the
// same texts, values and key are registered once per window in the set.
void vHotSelector(BOOLEAN b, DB_TEXT_RECORD item, MENU_PRIORITY prio, const char* key, U32 n,
                  const DB_TEXT_RECORD* texts, const U32* values, MENU_USER_LEVEL level, const WINDOW_SET& set) {
  // This is a return of a void call. It stops the function after the removal.
  if (!b) return vRemoveHot(item, set);
  vEachWindow(set, [&](const VIEW_AND_SPLIT& w) {
    (void)U_MENU_bRegisterHotSelectorMenu(item, nullptr, prio, u32Key(key), n, texts, values, level, w.eView,
                                          w.eSplit);
  });
}

// Always registers at M_BASIC, unlike the other hot helpers, which take a user level.
void vHotProgBar(BOOLEAN b, DB_TEXT_RECORD item, MENU_PRIORITY prio, const char* key, const MENU_LIMITS* limits,
                 const WINDOW_SET& set) {
  if (!b) return vRemoveHot(item, set);
  vEachWindow(set, [&](const VIEW_AND_SPLIT& w) {
    (void)U_MENU_bRegisterHotProgBarMenu(item, nullptr, prio, u32Key(key), limits, nullptr, nullptr, nullptr, M_BASIC,
                                         w.eView, w.eSplit);
  });
}

// Uses the shared s_steps table for every window and passes left through unchanged. A nullptr left
// is used for Upper_Range and for SI Range with transducer 16.
void vHotVarStep(BOOLEAN b, DB_TEXT_RECORD item, MENU_PRIORITY prio, const char* key, const MENU_LIMITS* limits,
                 DB_TEXT_RECORD left, MENU_USER_LEVEL level, const WINDOW_SET& set) {
  if (!b) return vRemoveHot(item, set);
  vEachWindow(set, [&](const VIEW_AND_SPLIT& w) {
    (void)U_MENU_bRegisterHotVarStepSliderMenu(item, nullptr, prio, u32Key(key), limits, s_steps, left, nullptr,
                                               nullptr, level, w.eView, w.eSplit);
  });
}

// Main items on a tab: each registers on TRUE and is removed on FALSE.
void vMainSelector(BOOLEAN b, DB_TEXT_RECORD item, MENU_PRIORITY prio, const char* key, U32 n,
                   const DB_TEXT_RECORD* texts, const U32* values, MENU_USER_LEVEL level,
                   DB_TEXT_RECORD tab = g_SONAR_txtSonarTab) {
  // Removal must name the same tab the item was registered under. For example, Depth_Offset is
  // added and removed on g_MENU_txtSetupTab.
  if (b) {
    (void)U_MENU_bRegisterMainSelectorMenu(item, tab, prio, u32Key(key), n, texts, values, level);
  } else {
    (void)U_MENU_bUnregisterMainMenuItem(item, tab);
  }
}

void vMainSlider(BOOLEAN b, DB_TEXT_RECORD item, MENU_PRIORITY prio, const char* key, const MENU_LIMITS* limits,
                 DB_TEXT_RECORD left, MENU_USER_LEVEL level, DB_TEXT_RECORD tab = g_SONAR_txtSonarTab) {
  if (b) {
    (void)U_MENU_bRegisterMainSliderMenu(item, tab, prio, u32Key(key), limits, left, nullptr, nullptr, level);
  } else {
    (void)U_MENU_bUnregisterMainMenuItem(item, tab);
  }
}

// Always uses the sonar tab, both to register and to remove.
void vMainProgBar(BOOLEAN b, DB_TEXT_RECORD item, MENU_PRIORITY prio, const char* key, const MENU_LIMITS* limits,
                  MENU_USER_LEVEL level) {
  if (b) {
    (void)U_MENU_bRegisterMainProgBarMenu(item, g_SONAR_txtSonarTab, prio, u32Key(key), limits, nullptr, nullptr,
                                          nullptr, level);
  } else {
    (void)U_MENU_bUnregisterMainMenuItem(item, g_SONAR_txtSonarTab);
  }
}

// Answers TRUE only when the fetch succeeds, the entry is valid and the stored value is TRUE. A
// missing SMSU entry gives FALSE. The flag is read on each call, so two calls can see different
// answers.
BOOLEAN bSuperUser(void) {
  BOOLEAN b = FALSE, valid = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("SMSU"), &b, &valid) && valid && b;
}

// Returns the fallback when the fetch fails or the entry is not valid. For example,
// u32Fetch("YST3", 15) answers 15 when there is no YST3 entry.
U32 u32Fetch(const char* key, U32 otherwise) {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(u32Key(key), &v, &valid) && valid ? v : otherwise;
}

// The lower range pair: the main maximum depth and the quick lower range,
// and the maximum depth range of the transducer table.
void vLowerRange(BOOLEAN b, const MENU_LIMITS* limits, F32 fMaxMetres) {
  // On TRUE, the advanced main Max_Depth slider (key YSMD) is added with the same limits as the
  // hot Lower_Range (key YSLD), and the transducer table's maximum is set to the caller's figure.
  // For example, the 1500 ft table gives 500 m.
  if (b) {
    (void)U_MENU_bRegisterMainVarStepSliderMenu(Max_Depth, g_SONAR_txtSonarTab, MENU_MAX_DEPTH_TO_PING, FCID("YSMD"),
                                                limits, s_steps, Auto, nullptr, nullptr, M_ADVANCED);
    S_TRANSDUCER_vSetMaximumDepthRangeMetres(fMaxMetres);
  } else {
    (void)U_MENU_bUnregisterMainMenuItem(Max_Depth, g_SONAR_txtSonarTab);
    // Removal sets the maximum back to 100 m, whichever table had been active.
    S_TRANSDUCER_vSetMaximumDepthRangeMetres(100.0f);
  }
  // The hot Lower_Range item follows b in both branches and covers the thirteen windows of
  // kLowerRangeViews.
  vHotVarStep(b, Lower_Range, MENU_LOWER_DEPTH, "YSLD", limits, Auto, M_BASIC, kLowerRangeViews);
}

void vUpperRange(BOOLEAN b, const MENU_LIMITS* limits) {
  // The upper range sits at M_ADVANCED with no left text and skips the zoom view.
  vHotVarStep(b, Upper_Range, MENU_UPPER_DEPTH, "SSUD", limits, nullptr, M_ADVANCED, kUpperRangeViews);
}

// The type selects which super-user frequency sliders belong on the Side_View tab. The super-user
// flag is read once at entry and decides both the removal of that tab's items and whether they are
// registered at all.
void vSideScanSettingsAll(BOOLEAN b, U32 type) {
  const BOOLEAN su = bSuperUser();
  if (!b) {
    // Removal mirrors registration: SI colours come off the side windows, and DI colours come off
    // the imaging windows and the main sonar tab.
    vRemoveHot(SI_Colors, kSideViews);
    vRemoveHot(DI_Color, kImagingViews);
    (void)U_MENU_bUnregisterMainMenuItem(DI_Color, g_SONAR_txtSonarTab);
    if (su) {
      // The 800 kHz slider is removed only for type 10 and the 262 kHz slider for every type
      // except 9. The 462 kHz slider, TVG Adjust and the Side_View tab itself are always removed.
      if (type == 10) (void)U_MENU_bUnregisterMainMenuItem(Frequency_800kHz, Side_View);
      if (type != 9) (void)U_MENU_bUnregisterMainMenuItem(Frequency_262kHz, Side_View);
      (void)U_MENU_bUnregisterMainMenuItem(Frequency_462kHz, Side_View);
      (void)U_MENU_bUnregisterMainMenuItem(TVG_Adjust, Side_View);
      (void)U_MENU_bUnregisterTab(Side_View);
    }
    return;
  }
  // SI colours (key SSSC) and DI colours (key SDSC) share the same eight-entry palette lists.
  vHotSelector(TRUE, SI_Colors, MENU_SIDE_VIEW_SONAR_COLORS, "SSSC", COUNT(s_siColors), s_siColors, s_siColorValues,
               M_BASIC, kSideViews);
  // The lambda also calls vMainSelector, so it runs three times, once per imaging window. Because
  // re-registering under the same text record replaces the item, a single DI Colors item remains
  // on the sonar tab.
  vEachWindow(kImagingViews, [](const VIEW_AND_SPLIT& w) {
    (void)U_MENU_bRegisterHotSelectorMenu(DI_Color, nullptr, MENU_SIDE_VIEW_SONAR_COLORS, FCID("SDSC"),
                                          COUNT(s_siColors), s_siColors, s_siColorValues, M_BASIC, w.eView, w.eSplit);
    vMainSelector(TRUE, DI_Color, MENU_SIDE_VIEW_SONAR_COLORS, "SDSC", COUNT(s_siColors), s_siColors,
                  s_siColorValues, M_BASIC);
  });
  // Without super-user rights, only the colour items are added. TVG Adjust and the frequency
  // sliders on the Side_View tab are for super users.
  if (!su) return;
  (void)U_MENU_bRegisterMainProgBarMenu(TVG_Adjust, Side_View, MENU_TVG_ADJUST, FCID("SSST"), s_tvgAdjust, nullptr,
                                        nullptr, nullptr, M_BASIC);
  // Types 15, 17 and 18 get both the 800 kHz slider (SSF5) and the 462 kHz slider (SSF4). Types 5,
  // 9 and 10 get only the 462 kHz slider, and any other type gets neither. Type 10 and type 5 each
  // also write a trace line.
  const BOOLEAN both = type == 15 || type == 17 || type == 18;
  const BOOLEAN only462 = type == 5 || type == 9 || type == 10;
  if (both) {
    vMainSlider(TRUE, Frequency_800kHz, MENU_800KHZ_FREQUENCY, "SSF5", s_f800, nullptr, M_BASIC, Side_View);
  } else if (type == 10) {
    log_me("sonar menus: no 800 kHz adjustment for transducer 10");
  } else if (type == 5) {
    log_me("sonar menus: no 262 kHz adjustment for transducer 5");
  }
  if (both || only462) {
    // The 462 kHz slider reuses the s_f800 limits (10 to 800).
    vMainSlider(TRUE, Frequency_462kHz, MENU_462KHZ_FREQUENCY, "SSF4", s_f800, nullptr, M_BASIC, Side_View);
  }
}

// Records whether the jigging hot item is currently registered in the 2D windows. Only
// vMenuJigging sets or clears it.
BOOLEAN s_bRegistered2D = FALSE;
// Records whether vMenuSuperUserExtras registered its items. Removal then depends on that
// registration rather than on the super-user flag at the time of removal.
BOOLEAN s_bSuperUserMenusEnabled = FALSE;

// Gives the hot action item a plain function pointer that opens the DI enhance dialog.
void vOpenDiEnhanceDialog(void) { T_N_HISTORY_vCreateDiEnhanceDialog(); }

}  // namespace

// The items the wireless remote steps from its MENU and +/- keys: it names
// them by these records.
extern const DB_TEXT_RECORD g_SONAR_txtBeamSelect = Beam_Select;
// extern gives these const records external linkage. Each is the same text array its menu item
// registers with, so a lookup by record finds that item.
extern const DB_TEXT_RECORD g_SONAR_txtRTSWindow = RTS_Window;
extern const DB_TEXT_RECORD g_SONAR_txtFlarevex = Flarevex;
extern const DB_TEXT_RECORD g_SONAR_txtSonarColors = Sonar_Colors;
extern const DB_TEXT_RECORD g_SONAR_txtPiscoraPlus = Piscora_Plus;
extern const DB_TEXT_RECORD g_SONAR_txtSurfaceClutter = Surface_Clutter;

// ------------------------------------------------------------ the enable functions
namespace sonarmenus {

void vMenuQuadLayout(BOOLEAN b) {
  // This item registers only in the quad window.
  vHotSelector(b, Quad_Layout, MENU_QUAD_LAYOUT, "SSQL", COUNT(s_quad), s_quad, s_quadValues, M_BASIC, kQuadView);
}
void vMenuBottomLockZoom(BOOLEAN b) {
  // This item registers only in the zoom view and offers just Off and On.
  vHotSelector(b, Bottom_Lock, MENU_SONAR_BOTTOM_LOCK_ZOOM, "SSBL", 2, s_offOn, s_offOnValues, M_BASIC, kZoomView);
}
void vMenuSideView(BOOLEAN b) {
  // SI Side goes hot in both side windows, and SI Range Lines goes on the sonar tab.
  vHotSelector(b, SI_Side, MENU_SIDEBEAM_VIEW, "SSWV", COUNT(s_side), s_side, s_sideValues, M_BASIC, kSideViews);
  vMainSelector(b, SI_Range_Lines, MENU_SIDE_VIEW_LINES, "SSVL", 2, s_offOn, s_offOnValues, M_ADVANCED);
}
// The 455, 83 and 50 kHz sensitivities are advanced sliders from -10 to 10 with no left text.
void vMenu455kHzSensitivity(BOOLEAN b) {
  vMainSlider(b, n455kHz_Sensitivity, MENU_455KHZ_QB_SENSITIVITY, "SSS4", s_sens10, nullptr, M_ADVANCED);
}
void vMenu83kHzSensitivity(BOOLEAN b) {
  vMainSlider(b, n83kHz_Sensitivity, MENU_83KHZ_SENSITIVITY, "SSS8", s_sens10, nullptr, M_ADVANCED);
}
void vMenu50kHzSensitivity(BOOLEAN b) {
  vMainSlider(b, n50kHz_Sensitivity, MENU_50KHZ_SENSITIVITY, "SSS5", s_sens10, nullptr, M_ADVANCED);
}
void vMenuBeam83kHzSelect(BOOLEAN b) {
  // All three beam functions register Beam_Select under key YSSV. A later call replaces the
  // earlier list, so only the last transducer's choices are shown.
  vMainSelector(b, Beam_Select, MENU_BEAM_SELECT, "YSSV", 3, s_beam83, s_beam83Values, M_BASIC);
}
void vMenuBeam50kHzSelect(BOOLEAN b) {
  vMainSelector(b, Beam_Select, MENU_BEAM_SELECT, "YSSV", 3, s_beam50, s_beam50Values, M_BASIC);
}
void vMenuBeam200kHzSelect(BOOLEAN b) {
  // Removal only needs the item and the tab, so the list arguments are empty.
  if (!b) return vMainSelector(FALSE, Beam_Select, MENU_BEAM_SELECT, "YSSV", 0, nullptr, nullptr, M_BASIC);
  // The list follows YST1 (0 when missing). Type 17 offers 200/83, type 18 offers 200/50, and
  // anything else offers 200/455, which stores 1 or 2.
  const U32 t = u32Fetch("YST1", 0);
  if (t == 17) {
    vMainSelector(TRUE, Beam_Select, MENU_BEAM_SELECT, "YSSV", 2, s_beam200For17, s_beam200For17Values, M_BASIC);
  } else if (t == 18) {
    vMainSelector(TRUE, Beam_Select, MENU_BEAM_SELECT, "YSSV", 2, s_beam200For18, s_beam200For18Values, M_BASIC);
  } else {
    vMainSelector(TRUE, Beam_Select, MENU_BEAM_SELECT, "YSSV", 2, s_beam200, s_beam200Values, M_BASIC);
  }
}
void vMenuNoiseFilter(BOOLEAN b) {
  vMainSelector(b, Noise_Filter, MENU_NOISE_FILTER, "YSNF", COUNT(s_noise), s_noise, s_noiseValues, M_ADVANCED);
}
void vMenuNoiseFilterUS2(BOOLEAN b) {
  // Uses the same Noise_Filter text but the key YSNU. Whichever of the two functions registered
  // last decides which key the item writes.
  vMainSelector(b, Noise_Filter, MENU_NOISE_FILTER, "YSNU", COUNT(s_noise), s_noise, s_noiseValues, M_ADVANCED);
}
void vMenuColorIntensityBar(BOOLEAN b) {
  vMainSelector(b, Color_Bar, MENU_COLOR_INTENSITY_BAR, "SSCI", 2, s_offOn, s_offOnValues, M_BASIC);
}
void vMenu2DSonarColors(BOOLEAN b) {
  vMainSelector(b, Sonar_Colors, MENU_SONAR_COLORS, "SSPL", COUNT(s_palettes), s_palettes, s_paletteValues, M_BASIC);
}
void vMenuZoomWidthWindow(BOOLEAN b) {
  vMainSelector(b, Zoom_Width, MENU_ZOOM_WIDTH_WINDOW, "SSZW", COUNT(s_zoomWidth), s_zoomWidth, s_zoomWidthValues,
                M_BASIC);
}
void vMenuLFFrequency(BOOLEAN b) {
  // Both frequency sliders appear or disappear only while super-user mode is set at the moment of
  // the call.
  if (bSuperUser()) vMainSlider(b, Frequency_LF, MENU_LF_FREQUENCY, "CSFL", s_lf, nullptr, M_BASIC);
}
void vMenu200kHzFrequency(BOOLEAN b) {
  if (bSuperUser()) vMainSlider(b, Frequency_200kHz, MENU_200KHZ_FREQUENCY, "CSF2", s_f200, nullptr, M_BASIC);
}
void vMenuDepthOffset(BOOLEAN b) {
  // This item lives on the setup tab, not the sonar tab. The same tab is passed on removal.
  vMainSlider(b, Depth_Offset, MENU_DEPTH_OFFSET, "YDPO", s_depthOffset, nullptr, M_ADVANCED, g_MENU_txtSetupTab);
}
void vMenuRTSWindow(BOOLEAN b) {
  vMainSelector(b, RTS_Window, MENU_RTS_WINDOW, "SSRW", COUNT(s_rts), s_rts, s_rtsValues, M_BASIC);
}
void vMenuSurfaceClutter(BOOLEAN b) {
  // One call handles two items: a Surface Clutter progress bar from 1 to 10, and Flarevex, a Max
  // Mode or Clear Mode selector on key YTVG.
  vMainProgBar(b, Surface_Clutter, MENU_SURFACE_CLUTTER, "SSCL", s_one10, M_BASIC);
  vMainSelector(b, Flarevex, MENU_SONAR_TVG_SELECT, "YTVG", 2, s_tvg, s_tvgValues, M_BASIC);
}
void vMenuBottomView(BOOLEAN b) {
  vMainSelector(b, Bottom_View, MENU_BOTTOM_VIEW, "SSBV", 2, s_bottomView, s_bottomViewValues, M_BASIC);
}
void vMenuFishId(BOOLEAN b) {
  vMainSelector(b, Piscora_Plus, MENU_FISH_ID, "YSFI", 2, s_offOn, s_offOnValues, M_BASIC);
}
void vMenuFishSensitivity(BOOLEAN b) {
  vMainProgBar(b, Fish_ID_Sensitivity, MENU_FISH_ID_SENSITIVITY, "YSFS", s_one10, M_BASIC);
}
void vMenuDepthAlarm(BOOLEAN b) {
  // Registers on the alarms tab, with Off as the left text of the slider.
  vMainSlider(b, Depth_Alarm, MENU_DEPTH_ALARM, "YSDA", s_depthAlarm, Off, M_BASIC, g_MENU_txtAlarmsTab);
}
void vMenuFishAlarm(BOOLEAN b) {
  // The fish alarm is the only icon selector in this file. Its count of 4 must match both
  // s_fishAlarmIcons and s_fishAlarmValues.
  if (b) {
    (void)U_MENU_bRegisterMainIconSelectorMenu(Fish_ID_Alarm, g_MENU_txtAlarmsTab, MENU_FISH_ID_ALARM, FCID("YSFA"),
                                               4, s_fishAlarmIcons, s_fishAlarmValues, M_BASIC);
  } else {
    (void)U_MENU_bUnregisterMainMenuItem(Fish_ID_Alarm, g_MENU_txtAlarmsTab);
  }
}
void vMenuTemperatureOverlay(BOOLEAN b) {
  vMainSelector(b, Temperature_Graph, MENU_TEMPERATURE_OVERLAY, "SSTO", 2, s_offOn, s_offOnValues, M_BASIC);
}
void vMenuWaterType(BOOLEAN b) {
  vMainSelector(b, Water_Type, MENU_WATER_TYPE, "YSWA", COUNT(s_water), s_water, s_waterValues, M_ADVANCED);
}
void vMenuDepthLines(BOOLEAN b) {
  vMainSelector(b, Depth_Lines, MENU_DEPTH_LINES, "SSDL", 2, s_depthLines, s_depthLinesValues, M_ADVANCED);
}
void vDigitalDepthSelectMenu(BOOLEAN b) {
  vMainSelector(b, Digital_Depth_Source, MENU_DIGITAL_DEPTH_SOURCE, "SDDS", 2, s_digitalDepth, s_digitalDepthValues,
                M_ADVANCED);
}
// Sensitivity covers the ten 2D windows. Chart Speed covers the fourteen windows of
// kChartSpeedViews.
void vMenuSensitivity(BOOLEAN b) { vHotProgBar(b, Sensitivity, MENU_SENSITIVITY, "SSS2", s_one20, k2DViews); }
void vMenuChartSpeed(BOOLEAN b) { vHotProgBar(b, Chart_Speed, MENU_SONAR_SPEED, "SSSP", s_one10, kChartSpeedViews); }
void vMenuUpperRange3280ft(BOOLEAN b) { vUpperRange(b, s_upper3280); }
void vMenuUpperRange1500ft(BOOLEAN b) { vUpperRange(b, s_upper1500); }
void vMenuUpperRange240ft(BOOLEAN b) { vUpperRange(b, s_upper240); }
// The metre figures here match the lower tables' metre bounds: 1000, 500, 330 and 75.
void vMenuLowerRange3280ft(BOOLEAN b) { vLowerRange(b, s_lower3280, 1000.0f); }
void vMenuLowerRange1500ft(BOOLEAN b) { vLowerRange(b, s_lower1500, 500.0f); }
void vMenuLowerRange1000ft(BOOLEAN b) { vLowerRange(b, s_lower1000, 330.0f); }
void vMenuLowerRange240ft(BOOLEAN b) { vLowerRange(b, s_lower240, 75.0f); }

void vMenuSideScanRange(BOOLEAN b) {
  // Auto is dropped from the left end only when YST3 holds 16. A missing YST3 counts as 15 and
  // keeps Auto.
  const DB_TEXT_RECORD left = u32Fetch("YST3", 15) == 16 ? nullptr : Auto;
  vHotVarStep(b, SI_Range, MENU_SIDEBEAM_RANGE, "YSSR", s_siRange, left, M_BASIC, kSideViews);
}

void vMenuSideScanGrayscaleAdjustAllSideViews(BOOLEAN b) {
  if (!b) {
    vRemoveHot(DI_Enhance, kImagingViews);
    vRemoveHot(Nadscan_Sensitivity, kImagingViews);
    return;
  }
  // DI Enhance is an action item in each imaging window that opens the dialog through
  // vOpenDiEnhanceDialog. Down Sensitivity (key SDSS, 1 to 20) is added to the same windows.
  vEachWindow(kImagingViews, [](const VIEW_AND_SPLIT& w) {
    (void)U_MENU_bRegisterHotActionMenu(DI_Enhance, nullptr, MENU_NADSCAN_ENHANCE, &vOpenDiEnhanceDialog, FALSE,
                                        M_BASIC, w.eView, w.eSplit);
  });
  vHotProgBar(TRUE, Nadscan_Sensitivity, MENU_NADSCAN_SENSITIVITY, "SDSS", s_one20, kImagingViews);
}

// The three side-scan variants fix the type at 5, 9 and 10. That selects which 462 kHz and 800 kHz
// sliders vSideScanSettingsAll handles.
void vMenuSideScanSettingsNormal(BOOLEAN b) { vSideScanSettingsAll(b, 5); }
void vMenuSideScanSettingsCompact(BOOLEAN b) { vSideScanSettingsAll(b, 9); }
void vMenuSideScanSettingsHiDef(BOOLEAN b) { vSideScanSettingsAll(b, 10); }
void vMenuDISettings(BOOLEAN b) {
  // YST2 values 17 and 18 pass through. Anything else, including a missing entry, is treated as
  // type 15. All three get both frequency sliders.
  const U32 t = u32Fetch("YST2", 15);
  vSideScanSettingsAll(b, t == 17 || t == 18 ? t : 15);
}

void vMenuSuperUserExtras(BOOLEAN b) {
  // Names one main item by its text, priority and key. The same shape serves both the cutoff table
  // and the bandwidth table.
  struct CUTOFF {
    DB_TEXT_RECORD item;
    MENU_PRIORITY prio;
    const char* key;
  };
  static const CUTOFF s_cutoffs[] = {{n50kHz_Cutoff, MENU_50KHZ_CUTOFF, "SSN5"},
                                     {n83kHz_Cutoff, MENU_83KHZ_CUTOFF, "SSN8"},
                                     {n200kHz_Cutoff, MENU_200KHZ_CUTOFF, "SSN2"},
                                     {n455kHz_Cutoff, MENU_455KHZ_CUTOFF, "SSN4"}};
  static const CUTOFF s_bandwidths[] = {{Bandwidth_50_83, MENU_BANDWIDTH_50_83, "SSW1"},
                                        {Bandwidth_200, MENU_BANDWIDTH_200, "SSW2"},
                                        {Bandwidth_SI, MENU_BANDWIDTH_SI, "SSW3"}};
  // Registration happens only in super-user mode and sets the flag. Removal runs only when the
  // flag shows a registration, and it also takes RTS_Mode off the sonar tab.
  if (b) {
    if (!bSuperUser()) return;
    s_bSuperUserMenusEnabled = TRUE;
  } else {
    if (!s_bSuperUserMenusEnabled) return;
    s_bSuperUserMenusEnabled = FALSE;
    (void)U_MENU_bUnregisterMainMenuItem(RTS_Mode, g_SONAR_txtSonarTab);
  }
  // Ten items follow b: Transmit Power, Transmit Cycles (0 to 80, left text Auto), WhiteLine
  // Level, four cutoff bars (1 to 255), and three bandwidth selectors.
  vMainSelector(b, Transmit_Power, MENU_TRANSMIT_POWER, "SSTP", COUNT(s_power), s_power, s_powerValues, M_ADVANCED);
  vMainSlider(b, Transmit_Cycles, MENU_TRANSMIT_CYCLES, "SSTC", s_cycles, Auto, M_ADVANCED);
  vMainProgBar(b, WhiteLine_Level, MENU_WHITELINE_LEVEL, "SSWF", s_whiteLine, M_ADVANCED);
  for (const CUTOFF& c : s_cutoffs) vMainProgBar(b, c.item, c.prio, c.key, s_cutoff, M_ADVANCED);
  for (const CUTOFF& c : s_bandwidths) {
    vMainSelector(b, c.item, c.prio, c.key, COUNT(s_bandwidth), s_bandwidth, s_bandwidthValues, M_ADVANCED);
  }
}

}  // namespace sonarmenus

// ------------------------------------------------------------ items beyond the tables
void vMenuSideScanFrequency(U32 t) {
  // Types 10, 15, 17 and 18 offer 455 kHz or 800 kHz (keys SSF4 and SSF5), and type 5 offers 455
  // kHz or 262 kHz (SSF4 and SSF3). Any other type removes the item from the sonar tab.
  if (t == 10 || t == 15 || t == 17 || t == 18) {
    vMainSelector(TRUE, Nadscan_Frequency, MENU_SIDE_VIEW_FREQUENCY_SELECT, "YSSF", 2, s_freq800, s_freq800Values,
                  M_BASIC);
  } else if (t == 5) {
    vMainSelector(TRUE, Nadscan_Frequency, MENU_SIDE_VIEW_FREQUENCY_SELECT, "YSSF", 2, s_freq262, s_freq262Values,
                  M_BASIC);
  } else {
    (void)U_MENU_bUnregisterMainMenuItem(Nadscan_Frequency, g_SONAR_txtSonarTab);
  }
}

// Jigging is offered only when a side transducer is present (nonzero) and the 2D transducer is 9,
// 2 or 10. The flag stops a repeat call from registering the item again.
void vMenuJigging(U32 u32Transducer2D, U32 u32TransducerSI) {
  log_me("sonar menus: jigging, 2D transducer %u, side transducer %u", (unsigned)u32Transducer2D,
         (unsigned)u32TransducerSI);
  const BOOLEAN fits = u32Transducer2D == 9 || u32Transducer2D == 2 || u32Transducer2D == 10;
  if (u32TransducerSI != 0 && fits) {
    if (!s_bRegistered2D) {
      vHotSelector(TRUE, Jigging_Mode, MENU_JIGGING, "YJIG", 2, s_offOn, s_offOnValues, M_BASIC, k2DViews);
      s_bRegistered2D = TRUE;
    }
    return;
  }
  // Nothing happens when the item is not registered, so the database value is untouched in that
  // case.
  if (!s_bRegistered2D) return;
  // Bit 0x4 of ELPM marks local use of SI (a missing entry counts as 0). YJIG is forced off only
  // when neither that bit nor an active SI client is present, and the item is removed either way.
  if ((u32Fetch("ELPM", 0) & 0x4) == 0 && !T_N_PING_bCheckActiveClientList(SONAR_SOURCE_SI)) {
    log_me("sonar menus: SI not being used locally or remotely, turn jigging off");
    (void)H_DATABASE_bUpdateValueU32(FCID("YJIG"), FALSE, P_NORMAL);
  }
  vRemoveHot(Jigging_Mode, k2DViews);
  s_bRegistered2D = FALSE;
}

// When the sensor comes online, the remote depth alarm slider (key CRDA) is added and a BDER entry
// is written without a timeout. When it goes offline, the slider is removed and BDER is deleted.
// Both cases signal the info box to update.
void S_TRANSDUCER_vRemoteDepthSensorFound(BOOLEAN bOnOffLine) {
  if (bOnOffLine) {
    (void)U_MENU_bRegisterMainSliderMenu(Remote_Depth_Alarm, g_MENU_txtAlarmsTab, MENU_REMOTE_DEPTH_ALARM,
                                         FCID("CRDA"), s_depthAlarm, Off, nullptr, nullptr, M_BASIC);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("BDER"), FCID("IDER"), P_NORMAL, D_FCID, Remote_Depth,
                                          DB_NO_TIMEOUT);
  } else {
    (void)U_MENU_bUnregisterMainMenuItem(Remote_Depth_Alarm, g_MENU_txtAlarmsTab);
    H_DATABASE_vDeleteEntry(FCID("BDER"));
  }
  (void)L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
}

// On FALSE, only the tab is removed. On TRUE, the tab is registered, the transducer selector is
// rebuilt, express menus are registered on all fifteen entries of the three window lists, and the
// side-scan frequency item is set up.
void S_SONARMENU_vTab(BOOLEAN bEnable) {
  if (!bEnable) {
    (void)U_MENU_bUnregisterTab(g_SONAR_txtSonarTab);
    return;
  }
  (void)U_MENU_bRegisterTab(g_SONAR_txtSonarTab, SONAR_TAB_PRIORITY, &SonarTab_icon, M_BASIC);
  // The count is reset so that each enable rebuilds the list from the start instead of appending
  // to it.
  s_u8TransducersInList = 0;
  // The candidates are read in this fixed order, so type 15 leads the list when it has a name.
  // Types without a name are skipped, and the later types shift up.
  for (U8 t : {(U8)15, (U8)17, (U8)4, (U8)1, (U8)2, (U8)18}) {
    const DB_TEXT_RECORD name = S_TRANSDUCER_pasGetTransducerName(t);
    if (name == nullptr || s_u8TransducersInList >= 19) continue;
    s_TransducerList[s_u8TransducersInList] = name;
    s_TransducerValues[s_u8TransducersInList++] = t;
  }
  vMainSelector(TRUE, Connected_Transducer, MENU_TRANSDUCER_SELECT, "SSTS", s_u8TransducersInList, s_TransducerList,
                s_TransducerValues, M_BASIC);
  for (const VIEW_AND_SPLIT& w : All2DViews) (void)U_MENU_bRegisterExpressMenu(w.eView, w.eSplit);
  for (const VIEW_AND_SPLIT& w : AllSideViews) (void)U_MENU_bRegisterExpressMenu(w.eView, w.eSplit);
  for (const VIEW_AND_SPLIT& w : AllNadscanViews) (void)U_MENU_bRegisterExpressMenu(w.eView, w.eSplit);
  // A missing or zero YST2 falls back to YST3, and a missing YST3 gives 15. For example, with
  // neither entry present, t is 15 and the 455/800 kHz selector is registered.
  U32 t = u32Fetch("YST2", 0);
  if (t == 0) t = u32Fetch("YST3", 15);
  vMenuSideScanFrequency(t);
}
