// What the user sees of the downrigger controller's state: the message
// layer over every view (reprogramming, its end, a refused activation).
#include <stdio.h>

#include <atomic>

#include "data/fonts.h"
#include "data/icons.h"

#include "source/accessory/acc_text.h"
#include "source/accessory/acc_db.h"
#include "source/accessory/acc_message.h"
#include "source/accessory/t_downrigger_state.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/chart/t_chart_draw.h"
#include "source/common/u_convert.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/history/s_draw.h"
#include "source/history/s_history.h"
#include "source/ui/t_info.h"
#include "source/ui/u_dialog.h"
#include "source/ui/u_menu.h"
#include "source/ui/ui_upcalls.h"

namespace downrigger {
namespace {

// Draws the downrigger accessory's screens: a message layer over every view for reprogramming and
// for a missing downrigger, full and split views with one column per downrigger beside the sonar
// picture, a mode box on the info layer, and the readout box of a speed-and-temperature probe. The
// downrigger task and these drawing callbacks share s_eAccesoryStatus. Each change made here is a
// compare-and-exchange from the status just read, so a status the task set in between is kept.
// Downrigger and probe records are read under DR_LOCK, and the probe record is copied out so that
// drawing runs without the lock held.
ACC_TEXT_RECORD(s_txtReprogramming, "Reprogramming OrdvanLink");
ACC_TEXT_RECORD(s_txtReprogrammingFailure, "Reprogramming OrdvanLink Failure");
ACC_TEXT_RECORD(s_txtReprogrammingSuccess, "Reprogramming OrdvanLink Success");
ACC_TEXT_RECORD(s_txtTooShallow, "Downrigger settings exceed current depth");
ACC_TEXT_RECORD(s_txtNoDownriggers, "No Downrigger Found, Check Connections and Termination");

// A status that times out stays on screen until a drawing finds more than this many milliseconds
// since it was first drawn.
constexpr U64 MESSAGE_MS = 3000;
// True while the message layer is registered. vShowMessage and vNoDownriggersSeen both use
// exchange on it, so the layer is registered and removed only once each.
std::atomic<bool> s_bMessageLayer{false};
// The last status the message layer drew; a different status restarts the 3 s period.
U32 s_eOldAccessoryStatus = ACCESSORY_NOT_FOUND;
U64 s_u64MessageTime = 0;

}  // namespace

// exchange returns the previous value, so only the first caller registers the layer; later calls
// return at once until vNoDownriggersSeen clears the flag.
void vShowMessage(void) {
  if (s_bMessageLayer.exchange(true)) return;
  (void)U_VIEW_bRegisterLayer(&T_DOWNRIGGER_vDrawMessage, DOWNRIGGER_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                              nullptr, nullptr);
}

// Leaves the no-downriggers state for ACCESSORY_READY when a unit was found, or for
// ACCESSORY_NOT_FOUND otherwise, and takes the message layer down.
void vNoDownriggersSeen(void) {
  U32 expected = ACCESSORY_NO_DOWNRIGGERS_FOUND;
  const U32 next = s_bUnitFound ? ACCESSORY_READY : ACCESSORY_NOT_FOUND;
  // This succeeds only while the status is still ACCESSORY_NO_DOWNRIGGERS_FOUND; any other status
  // belongs to someone else and is left alone, together with the layer.
  if (!s_eAccesoryStatus.compare_exchange_strong(expected, next)) return;
  // Recording the new status as already drawn stops the message layer from starting a new 3 s
  // period for it.
  s_eOldAccessoryStatus = next;
  if (s_bMessageLayer.exchange(false)) (void)U_VIEW_bUnRegisterLayer(DOWNRIGGER_MESSAGE_LAYER);
}

}  // namespace downrigger

using namespace downrigger;

// The shown statuses that end do so at the first drawing 3 s after they
// were first drawn. The poll that follows a successful reprogramming is
// started by the downrigger task itself: the layer only wakes it.
void T_DOWNRIGGER_vDrawMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  // The status is read once, so the text chosen and the timeout test below both refer to the same
  // value.
  const U32 status = s_eAccesoryStatus;
  const U64 now = L_CLOCK_qwGetTimeInMillis();
  // A status change restarts the timer, so each timed status gets its full 3 s from its first
  // drawing.
  if (status != s_eOldAccessoryStatus) {
    s_eOldAccessoryStatus = status;
    s_u64MessageTime = now;
  }
  // For example, a status first drawn at 10000 ms has ended at a drawing at 13001 ms but not at
  // 13000 ms.
  const bool ended = now - s_u64MessageTime > MESSAGE_MS;
  DB_TEXT_RECORD text = nullptr;
  switch (status) {
    case ACCESSORY_PROGRAMMING:
      text = s_txtReprogramming;
      break;
    // After its 3 s the failure message gives way to ACCESSORY_FOUND, unless the task changed the
    // status in the meantime.
    case ACCESSORY_FATAL_ERROR_REPROGRAMMING: {
      text = s_txtReprogrammingFailure;
      U32 expected = status;
      if (ended) s_eAccesoryStatus.compare_exchange_strong(expected, ACCESSORY_FOUND);
      break;
    }
    case ACCESSORY_PROGRAMMING_SUCCESSFUL: {
      text = s_txtReprogrammingSuccess;
      U32 expected = status;
      // Only the drawing that wins the exchange sets s_bStartPoll and signals the task, so one
      // successful reprogramming starts the poll once.
      if (ended && s_eAccesoryStatus.compare_exchange_strong(expected, ACCESSORY_READY)) {
        s_bStartPoll = true;
        (void)L_SEMA_Signal(SEMA_TIMER_DOWNRIGGER);
      }
      break;
    }
    // The depth warning ends after 3 s by returning to ACCESSORY_READY.
    case ACCESSORY_DEPTH_TOO_SHALLOW: {
      text = s_txtTooShallow;
      U32 expected = status;
      if (ended) s_eAccesoryStatus.compare_exchange_strong(expected, ACCESSORY_READY);
      break;
    }
    // This message has no timeout; vNoDownriggersSeen ends it.
    case ACCESSORY_NO_DOWNRIGGERS_FOUND:
      text = s_txtNoDownriggers;
      break;
    // Any other status passes a null text to the dialog call.
    default:
      break;
  }
  ACC_vDrawMessageDialog(pBitmap, text);
}

// ------------------------------------------------------------ the views
namespace downrigger {
namespace {

ACC_TEXT_RECORD(s_txtOptionalAccessory, "Optional Accessory Required to Support This View");
ACC_TEXT_RECORD(s_txtViewManual, "Manual");
ACC_TEXT_RECORD(s_txtViewCycle, "Cycle");
ACC_TEXT_RECORD(s_txtViewBottomTrack, "Bottom Track");
ACC_TEXT_RECORD(s_txtUnknown, "Unknown");
ACC_TEXT_RECORD(s_txtPark, "Park");

// Indices into the colour table, read through entry().
constexpr U32 BACKGROUND = 128, LABEL = 131, GROUP_FILL = 233, BAND_EDGE = 40, BAND = 35, BOX = 232, BOX_TEXT = 235;
// Height of the band at the top of the picture that is kept clear when an info slot is in use.
constexpr U32 STRIP_H = 105;
// Set by the first vRegisterViews so that the layers and menus are registered once.
std::atomic<bool> s_bViewsUp{false};

COLOR entry(U32 i) { return gCOLOR_pcolColorTable[i]; }

// Picks a column's icon by downrigger number n, its state and whether it is in the highlighted
// group; n must be below DR_MAX_DOWNRIGGERS.
const ICON* pColumnIcon(U32 n, const DOWNRIGGER_CONTROL& d, bool highlighted) {
  // Six downriggers by three states by highlighted or not, in the order of
  // the icon table.
  static const ICON* const icons[DR_MAX_DOWNRIGGERS][3][2] = {
      {{&downrigger_1_activeHighlighted_icon, &downrigger_1_activeNonHighlighted_icon},
       {&downrigger_1_stoppedHighlighted_icon, &downrigger_1_stoppedNonHighlighted_icon},
       {&downrigger_1_errorHighlighted_icon, &downrigger_1_errorNonHighlighted_icon}},
      {{&downrigger_2_activeHighlighted_icon, &downrigger_2_activeNonHighlighted_icon},
       {&downrigger_2_stoppedHighlighted_icon, &downrigger_2_stoppedNonHighlighted_icon},
       {&downrigger_2_errorHighlighted_icon, &downrigger_2_errorNonHighlighted_icon}},
      {{&downrigger_3_activeHighlighted_icon, &downrigger_3_activeNonHighlighted_icon},
       {&downrigger_3_stoppedHighlighted_icon, &downrigger_3_stoppedNonHighlighted_icon},
       {&downrigger_3_errorHighlighted_icon, &downrigger_3_errorNonHighlighted_icon}},
      {{&downrigger_4_activeHighlighted_icon, &downrigger_4_activeNonHighlighted_icon},
       {&downrigger_4_stoppedHighlighted_icon, &downrigger_4_stoppedNonHighlighted_icon},
       {&downrigger_4_errorHighlighted_icon, &downrigger_4_errorNonHighlighted_icon}},
      {{&downrigger_5_activeHighlighted_icon, &downrigger_5_activeNonHighlighted_icon},
       {&downrigger_5_stoppedHighlighted_icon, &downrigger_5_stoppedNonHighlighted_icon},
       {&downrigger_5_errorHighlighted_icon, &downrigger_5_errorNonHighlighted_icon}},
      {{&downrigger_6_activeHighlighted_icon, &downrigger_6_activeNonHighlighted_icon},
       {&downrigger_6_stoppedHighlighted_icon, &downrigger_6_stoppedNonHighlighted_icon},
       {&downrigger_6_errorHighlighted_icon, &downrigger_6_errorNonHighlighted_icon}},
  };
  // Active outranks a communications power loss, which outranks stopped. For example, an inactive
  // downrigger with power loss selects row 2, the error icons.
  const U32 state = d.bDownriggerActive ? 0 : d.bCommsPowerLoss ? 2 : 1;
  // Index 0 of the innermost pair is the highlighted icon.
  return icons[n][state][highlighted ? 0 : 1];
}

// Every column is as wide as the first downrigger's active highlighted icon plus a 3 px gap.
S32 s32ColumnWidth(void) { return downrigger_1_activeHighlighted_icon.nWidth + 3; }

// The key is "SC5" plus the last decimal digit of slot, so slot 4 checks SC54 and slot 12 checks
// SC52.
bool bSlotInUse(U32 slot) {
  char name[5] = {'S', 'C', '5', (char)('0' + slot % 10), 0};
  return T_INFO_bFCIDIsValidSelection(MAKE_FOURCHARID(name[0], name[1], name[2], name[3])) != FALSE;
}
// Navigation counts as running when the INIP value is nonzero; a failed fetch gives 0.
bool bNavigationRunning(void) { return ACC_u32Fetch(FCID("INIP"), 0) != 0; }

// Blocks the drawing caller, polling every 5 ms, until the sonar windows flag is set.
void vWaitForSonarWindows(void) {
  while (!gbSonarWindowsSetup.load()) L_CLOCK_Sleep(5);
}

// Moves only from ACCESSORY_NOT_FOUND or ACCESSORY_READY to ACCESSORY_NO_DOWNRIGGERS_FOUND. The
// exchange fails if another thread changed s, so its status is kept and no message appears.
void vNoDownriggersFound(void) {
  U32 s = s_eAccesoryStatus;
  if (s != ACCESSORY_NOT_FOUND && s != ACCESSORY_READY) return;
  if (!s_eAccesoryStatus.compare_exchange_strong(s, ACCESSORY_NO_DOWNRIGGERS_FOUND)) return;
  vShowMessage();
}

// A target mark with its value at the left edge of the column area.
void vMark(BITMAP* b, const ICON* icon, S32 x, S32 y, F32 value) {
  // Marks whose y is beyond 600 are not drawn.
  if (y > 600) return;
  // The icon is centred vertically on y.
  G_ICON_vPut(b, icon, POINT{(PIXEL)x, (PIXEL)(y - icon->nHeight / 2)});
  const FONT_DEF* f = std_16x17_font_def_ptr.load();
  if (f == nullptr) return;
  char text[16];
  // The cast truncates toward zero, so a limit of 12.7 is shown as "12".
  snprintf(text, sizeof text, "%d", (int)value);
  // The number ends 2 px left of x, so its right edge lines up against the mark.
  POINT p{(PIXEL)(x - (S32)G_STRING_u32GetWidth(f, text) - 2), (PIXEL)(y - 8)};
  G_STRING_vPut(b, entry(LABEL), &p, f, text);
}

}  // namespace

// Registers the full view, the two halves of the split view (downrigger left, chart right, both
// under SVDC and SZDR), an info layer for each view and the quick menus of both views.
void vRegisterViews(void) {
  if (s_bViewsUp.exchange(true)) return;
  (void)U_VIEW_bRegisterLayer(&T_DOWNRIGGER_vDrawDownriggerView, DOWNRIGGER_VIEW_PRIORITY, USED_BY_NONE, 0,
                              FCID("SVDR"), TRUE, nullptr, nullptr, s_txtOptionalAccessory);
  (void)U_VIEW_bRegisterLayerSplit(&T_DOWNRIGGER_vDrawSplitDownriggerView, CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY,
                                   USED_BY_NONE, 0, FCID("SVDC"), TRUE, nullptr, nullptr, s_txtOptionalAccessory,
                                   SPLIT_LEFT_WINDOW, FCID("SZDR"));
  (void)U_VIEW_bRegisterLayerSplit(&T_DOWNRIGGER_vDrawSplitChartView, CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY,
                                   USED_BY_NONE, 0, FCID("SVDC"), TRUE, nullptr, nullptr, s_txtOptionalAccessory,
                                   SPLIT_RIGHT_WINDOW, FCID("SZDR"));
  (void)U_VIEW_bRegisterLayer(&T_DOWNRIGGER_vDrawDownriggerInfoLayer, INFO_DOWNRIGGER_VIEW_LAYER,
                              DOWNRIGGER_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr, nullptr);
  (void)U_VIEW_bRegisterLayer(&T_DOWNRIGGER_vDrawDownriggerInfoLayer, INFO_CHART_PLUS_DOWNRIGGER_VIEW_LAYER,
                              CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr, nullptr);
  // The quick menus of the two views, which the menu items go into.
  (void)U_MENU_bRegisterExpressMenu(DOWNRIGGER_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  (void)U_MENU_bRegisterExpressMenu(CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
}

}  // namespace downrigger

// Draws the columns from s32X: a fill behind the selected group, arrows where the group does not
// reach the ends, each downrigger's icon and depth marker, and the selected downrigger's target
// marks.
void T_DOWNRIGGER_vDrawDownriggerColumns(BITMAP* pBitmap, S32 s32Lower, S32 s32Upper, S32 s32X, U32 u32Offset) {
  const U32 count = s_u8NumDownRiggers;
  const S32 cw = s32ColumnWidth();
  // The picture's depth range; markers and targets are drawn only when it is positive.
  const S32 range = s32Lower - s32Upper;
  // The column height below the top offset.
  const S32 H = 600 - (S32)u32Offset;
  // Depth d (feet) to y; no markers when the picture has no depth range.
  auto y = [&](S32 d) { return (S32)u32Offset - 1 + (range / 2 + H * (s32Lower - d)) / range; };
  // An out-of-range active index falls back to downrigger 0.
  const U32 active = s_u8ActiveDownrigger < count ? s_u8ActiveDownrigger : 0;
  const U8 link = s_aDownrigger[active].u8LinkNo;
  // The group is the active downrigger plus all others with the same nonzero link number; link 0
  // means not linked.
  auto inGroup = [&](U32 k) { return k == active || (link != 0 && s_aDownrigger[k].u8LinkNo == link); };
  S32 first = -1, last = -1;
  for (U32 k = 0; k < count; ++k) {
    if (!inGroup(k)) continue;
    if (first < 0) first = (S32)k;
    last = (S32)k;
    G_BOX_vDrawFilled(pBitmap, entry(GROUP_FILL), POINT{(PIXEL)(s32X + (S32)k * cw), (PIXEL)u32Offset}, (U32)cw,
                      (U32)H);
  }
  // A left arrow marks a group that starts after the first column.
  if (first > 0) {
    G_ICON_vPut(pBitmap, &downrigger_left_column_arrow_icon,
                POINT{(PIXEL)(s32X + first * cw - downrigger_left_column_arrow_icon.nWidth), (PIXEL)(600 - downrigger_right_column_arrow_icon.nHeight - 8)});
  }
  // A right arrow marks a group that ends before the last column.
  if (last >= 0 && last + 1 < (S32)count) {
    G_ICON_vPut(pBitmap, &downrigger_right_column_arrow_icon,
                POINT{(PIXEL)(s32X + (last + 1) * cw), (PIXEL)(600 - downrigger_right_column_arrow_icon.nHeight - 8)});
  }
  for (U32 k = 0; k < count; ++k) {
    const DOWNRIGGER_CONTROL& d = s_aDownrigger[k];
    const S32 x = s32X + (S32)k * cw;
    const ICON* icon = pColumnIcon(k, d, inGroup(k));
    G_ICON_vPut(pBitmap, icon, POINT{(PIXEL)x, (PIXEL)(600 - icon->nHeight - 2)});
    if (range > 0) {
      // Depths are kept in quarter feet, so 203 becomes 50 ft.
      const S32 at = y((S32)(d.u32CurrentDepthFtX4 / 4));
      // The marker is drawn only while it stays above the column's icon.
      if (at <= 600 - icon->nHeight - 2) {
        G_ICON_vPut(pBitmap, &downrigger_actual_icon,
                    POINT{(PIXEL)(x + (cw - 3 - downrigger_actual_icon.nWidth) / 2),
                          (PIXEL)(at - downrigger_actual_icon.nHeight / 2)});
      }
    }
  }
  const DOWNRIGGER_CONTROL& sel = s_aDownrigger[active];
  // Target marks need downriggers, a depth range and an active selected downrigger.
  if (count == 0 || range <= 0 || !sel.bDownriggerActive) return;
  // An out-of-range tab number falls back to tab 0.
  const DL_MENU_TAB& tab = s_aMenuTabs[sel.u8TabNo < DR_MENU_TABS ? sel.u8TabNo : 0];
  const UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DEPTH);
  // Menu limits are held in the depth units on display; this turns them into whole feet for y().
  auto feet = [unit](F32 shown) { return (S32)dGenericConvert(shown, unit, U_FEET); };
  // Target marks sit 18 px left of the first column.
  const S32 mx = s32X - 18;
  switch (sel.u32Mode) {
    case DL_MODE_CYCLE: {
      const S32 top = y(feet(tab.fUpperLimit)), bottom = y(feet(tab.fLowerLimit));
      // The band is drawn only in the full view while the menu is on the downrigger controls, and
      // only when the upper limit plots above the lower.
      if (U_VIEW_eCurrentView() == DOWNRIGGER_VIEW_PRIORITY && s_DLMenuCtrl.eState == CTRL_DOWNRIGGER && top > bottom) {
        G_BOX_vDrawFilledAlpha(pBitmap, entry(BAND), POINT{0, (PIXEL)bottom}, (U32)s32X, (U32)(top - bottom), 96);
        G_BOX_vDraw(pBitmap, entry(BAND_EDGE), POINT{0, (PIXEL)bottom}, (U32)s32X, (U32)(top - bottom));
      }
      // A dotted line of icons 6 px apart joins the two limits, stopping 4 px short of the top.
      for (S32 ly = bottom + 6; ly < top - 4 && ly <= 600; ly += 6) {
        G_ICON_vPut(pBitmap, &downrigger_cycle_line_icon, POINT{(PIXEL)(mx + 6), (PIXEL)ly});
      }
      vMark(pBitmap, &downrigger_cycle_top_icon, mx, top, tab.fUpperLimit);
      vMark(pBitmap, &downrigger_cycle_bottom_icon, mx, bottom, tab.fLowerLimit);
      break;
    }
    case DL_MODE_BOTTOM_TRACK:
      // The target is the offset above the average depth (also in quarter feet); the mark's number
      // is the offset itself.
      vMark(pBitmap, &downrigger_mode_offset_icon, mx, y(s_u16DrAvgDepth / 4 - feet(tab.fOffset)), tab.fOffset);
      break;
    case DL_MODE_MANUAL:
      vMark(pBitmap, &downrigger_mode_manual_icon, mx, y(feet(tab.fManualDepth)), tab.fManualDepth);
      break;
    default:
      break;
  }
}

// Clears the picture, draws the sonar overlay over the space left of the columns, then draws the
// columns at its right edge.
void T_DOWNRIGGER_vDrawDownriggerView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  if (pBitmap == nullptr) return;
  G_BOX_vDrawFilled(pBitmap, entry(BACKGROUND), POINT{0, 0}, (U32)pBitmap->pixels_wide, (U32)pBitmap->pixels_high);
  vWaitForSonarWindows();
  DR_LOCK lock;
  const U32 count = s_u8NumDownRiggers;
  // S is where the columns begin: the columns take the right part of an 800 px width.
  const S32 S = 800 - (S32)count * s32ColumnWidth();
  G_BOX_vDrawFilled(pBitmap, entry(BACKGROUND), POINT{0, 0}, 800, STRIP_H);
  // The info slot over the sonar area's right end; for example S = 700 gives slot 4, so keys SC54
  // and SC59 are checked.
  const U32 k = (U32)(S - 2) / 160;
  // The top band is kept clear when that slot is shown with navigation running, or when the slot
  // five above it is shown.
  const U32 offset = ((bNavigationRunning() && bSlotInUse(k)) || bSlotInUse(k + 5)) ? STRIP_H : 0;
  S32 lower = 0, upper = 0;
  // The overlay reports the depth range it drew in lower and upper, which the columns use to place
  // their markers.
  T_N_HISTORY_vDrawSonarOverlay(pBitmap, (U32)(S - 2), &lower, &upper,
                                pWindowSpec != nullptr ? pWindowSpec->bExpedited : FALSE, offset);
  if (count != 0) {
    T_DOWNRIGGER_vDrawDownriggerColumns(pBitmap, lower, upper, S + 1, offset);
  } else {
    // With no downriggers, the no-downriggers message is raised in place of columns.
    vNoDownriggersFound();
  }
}

// The downrigger half of the split view: the same drawing, clipped to the pane's horizontal range.
void T_DOWNRIGGER_vDrawSplitDownriggerView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  if (pBitmap == nullptr || pWindowSpec == nullptr) return;
  const WINDOW_LOCATION& pane = pWindowSpec->drawWindow;
  // An empty or inverted pane draws nothing.
  if (pane.s32ClipRight <= pane.s32ClipLeft) return;
  G_BOX_vDrawFilled(pBitmap, entry(BACKGROUND), POINT{(PIXEL)pane.s32ClipLeft, 0},
                    (U32)(pane.s32ClipRight - pane.s32ClipLeft + 1), 600);
  vWaitForSonarWindows();
  DR_LOCK lock;
  const U32 count = s_u8NumDownRiggers;
  // The sonar area ends 1 px short of where the columns begin.
  const S32 area = pane.s32ClipRight - (S32)count * s32ColumnWidth() - 1;
  bool strip = false;
  // Any of slots 2 to 4 shown with navigation running, or any of slots 7 to 9 shown, keeps the top
  // band clear.
  for (U32 k = 2; k <= 4; ++k) strip = strip || (bNavigationRunning() && bSlotInUse(k)) || bSlotInUse(k + 5);
  const U32 offset = strip ? STRIP_H : 0;
  S32 lower = 0, upper = 0;
  // A pane narrower than the columns leaves a sonar width of 0.
  T_N_HISTORY_vDrawSonarOverlay(pBitmap, (U32)(area > 0 ? area : 0), &lower, &upper, pWindowSpec->bExpedited,
                                offset);
  if (count != 0) {
    T_DOWNRIGGER_vDrawDownriggerColumns(pBitmap, lower, upper, area + 3, offset);
  } else {
    vNoDownriggersFound();
  }
}

// The chart half of the split view, drawn by the chart view itself.
void T_DOWNRIGGER_vDrawSplitChartView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  CHART_vDrawChartView(pBitmap, pWindowSpec);
}

// Draws the instrumentation of the current view, then a box at the bottom left naming the active
// downrigger's mode.
void T_DOWNRIGGER_vDrawDownriggerInfoLayer(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  if (pBitmap == nullptr) return;
  if (U_VIEW_eCurrentView() == DOWNRIGGER_VIEW_PRIORITY) {
    T_INFO_vDrawInfoLayer_Instrumentation_SonarView(pBitmap, pWindowSpec);
  } else {
    T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(pBitmap, pWindowSpec);
  }
  // The box is skipped when the mode box is off or when ICAC is nonzero.
  if (!bModeBoxShown() || ACC_u32Fetch(FCID("ICAC"), 0) != 0) return;
  DB_TEXT_RECORD text = nullptr;
  {
    DR_LOCK lock;
    if (s_u8NumDownRiggers == 0) return;
    // Here the index is clamped to the table size, not to the downrigger count.
    const DOWNRIGGER_CONTROL& d = s_aDownrigger[s_u8ActiveDownrigger < DR_MAX_DOWNRIGGERS ? s_u8ActiveDownrigger : 0];
    if (d.bDownriggerActive) {
      // An active downrigger names its mode; an unknown mode gives no box.
      text = d.u32Mode == DL_MODE_MANUAL ? s_txtViewManual
             : d.u32Mode == DL_MODE_CYCLE ? s_txtViewCycle
             : d.u32Mode == DL_MODE_BOTTOM_TRACK ? s_txtViewBottomTrack
                                               : nullptr;
    } else {
      // An inactive downrigger shows "Unknown" on a power loss, "Manual" when a nonzero mode is
      // reported, and "Park" otherwise.
      text = d.bCommsPowerLoss ? s_txtUnknown : d.u32ReportedMode != 0 ? s_txtViewManual : s_txtPark;
    }
  }
  // The text is chosen under the lock, and drawing happens after the lock is released.
  const FONT_DEF* f = std_11x14_font_def_ptr.load();
  if (text == nullptr || f == nullptr) return;
  const char* t = ACC_pcText(text);
  // The box is the text width plus 14 px wide and 22 px high, 4 px in from the left and 4 px above
  // y 600.
  const S32 w = (S32)G_STRING_u32GetWidth(f, t) + 14, h = 22, x = 4, y = 600 - h - 4;
  G_BOX_vDrawFilledAlpha(pBitmap, entry(BOX), POINT{(PIXEL)x, (PIXEL)y}, (U32)w, (U32)h, 128);
  G_BOX_vDraw(pBitmap, entry(BOX), POINT{(PIXEL)x, (PIXEL)y}, (U32)w, (U32)h);
  // A 3 px bar in the text colour marks the box's left edge.
  G_BOX_vDrawFilled(pBitmap, entry(BOX_TEXT), POINT{(PIXEL)x, (PIXEL)y}, 3, (U32)h);
  POINT p{(PIXEL)(x + 9), (PIXEL)(y + 5)};
  G_STRING_vPut(pBitmap, entry(BOX_TEXT), &p, f, t);
}

// ------------------------------------------------------------ probe readout
namespace {

ACC_TEXT_RECORD(s_txtGoodBattery, "Good Battery");
ACC_TEXT_RECORD(s_txtBadBattery, "Bad Battery");
ACC_TEXT_RECORD(s_txtDravik, "Dravik");
ACC_TEXT_RECORD(s_txtVelotherm, "Velotherm");
ACC_TEXT_RECORD(s_txtPercent, "%");

// The probe box's size in pixels.
constexpr S32 PROBE_W = 159, PROBE_H = 101;
constexpr U32 DIVIDER = 129;

// vPut and s32Wide allow for a font not yet loaded: they draw nothing and measure 0.
void vPut(BITMAP* b, COLOR c, const FONT_DEF* f, S32 x, S32 y, const char* t) {
  if (f == nullptr) return;
  POINT p{(PIXEL)x, (PIXEL)y};
  G_STRING_vPut(b, c, &p, f, t);
}
S32 s32Wide(const FONT_DEF* f, const char* t) { return f == nullptr ? 0 : (S32)G_STRING_u32GetWidth(f, t); }

}  // namespace

// Draws the probe readout: speed at the top left, battery (or light and voltage) at the top right,
// temperature and depth in the bottom row, and the probe's kind on the name line.
void IBRF_vRenderFishInfoBox1(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang) {
  (void)eDirection;
  if (pBitmap == nullptr || ppt == nullptr) return;
  const S32 x = ppt->x, y = ppt->y;
  const bool radar = T_RADAR_bIsMyRadarInfoView() != FALSE;
  T_INFO_vDrawInfoBar(pBitmap, PROBE_W, PROBE_H, x, y, radar ? IBS_ALWAYS_BLACK_BAR : IBS_WHITE_BAR);
  // The radar info view's black bar takes a different text colour.
  const COLOR text = entry(radar ? 35 : LABEL);
  // The SFMT setting chooses whole numbers or one decimal for every value.
  const char* format = ACC_u32Fetch(FCID("SFMT"), 0) == 3 ? "%.0f" : "%.1f";
  // The chosen probe's number, starting at 1.
  const U32 probe = ACC_u32Fetch(FCID("IST1"), 0);
  const SNT_TYPES type = (SNT_TYPES)s_tWhichSNT.load();
  // Dividers: under the top row, over the name line, and between the halves
  // of the two rows (the Velotherm's top right holds two values).
  G_BOX_vDrawFilled(pBitmap, entry(DIVIDER), POINT{(PIXEL)(x + 3), (PIXEL)(y + 51)}, PROBE_W - 6, 1);
  G_BOX_vDrawFilled(pBitmap, entry(DIVIDER), POINT{(PIXEL)(x + 3), (PIXEL)(y + 17)}, PROBE_W - 6, 1);
  G_BOX_vDrawFilled(pBitmap, entry(DIVIDER), POINT{(PIXEL)(x + 70), (PIXEL)(y + 18)}, 1, PROBE_H - 20);
  if (type != SNT_DRAVIK) {
    // Only the probe kind with two top-right values gets the divider between them.
    G_BOX_vDrawFilled(pBitmap, entry(DIVIDER), POINT{(PIXEL)(x + 112), (PIXEL)(y + 53)}, 1, PROBE_H - 55);
  }
  // With no valid probe chosen, only the frame and dividers are drawn.
  if (probe == 0 || probe > DR_MAX_SNTS) return;
  SNT_CONTROL p{};
  {
    DR_LOCK lock;
    // The record is copied under the lock so that drawing uses one consistent reading.
    p = s_aSnTModules[probe - 1];
  }
  const FONT_DEF* big = f15x21_font_def_ptr;
  const FONT_DEF* small = std_11x14_font_def_ptr.load();
  char value[24];
  // Top left: the speed over its unit.
  const UNIT_TYPE speedUnit = H_DATABASE_CurrentUnits(D_SPEED);
  // The probe reports speed in tenths of a kilometre per hour.
  const F32 speed = (F32)dGenericConvert(p.u16Speed / 10.0, U_KPH, speedUnit);
  // From 9.95 up the value is shown whole, so that rounding never gives a one-decimal "10.0" that
  // would not fit; for example 9.96 shows as "10".
  snprintf(value, sizeof value, speed >= 9.95f ? "%.0f" : format, (double)speed);
  vPut(pBitmap, text, big, x + 4, y + 76, value);
  vPut(pBitmap, text, small, x + 4, y + 56, H_DATABASE_pcUnitsString(speedUnit, nLang));
  // Top right by the probe's kind.
  if (type == SNT_DRAVIK) {
    // A nonzero battery field reads as good for this probe kind.
    vPut(pBitmap, text, small, x + 76, y + 70, ACC_pcText(p.u16BatteryVoltage != 0 ? s_txtGoodBattery : s_txtBadBattery));
  } else {
    // Light is printed right-aligned in three places, over a percent sign.
    snprintf(value, sizeof value, "%3d", (int)p.u16Light);
    vPut(pBitmap, text, small, x + 76, y + 78, value);
    vPut(pBitmap, text, small, x + 84, y + 58, ACC_pcText(s_txtPercent));
    // For this probe kind the battery field is a voltage in tenths of a volt.
    snprintf(value, sizeof value, format, p.u16BatteryVoltage / 10.0);
    vPut(pBitmap, text, small, x + 116, y + 78, value);
    vPut(pBitmap, text, small, x + 124, y + 58, H_DATABASE_pcUnitsString(U_VOLTS, nLang));
  }
  // Bottom row: the temperature, and the probe's depth with its unit at the
  // right edge.
  const UNIT_TYPE tempUnit = H_DATABASE_CurrentUnits(D_TEMPERATURE);
  // Temperature arrives in hundredths of a degree Celsius.
  snprintf(value, sizeof value, format, dGenericConvert(p.u16Temp / 100.0, U_CELSIUS, tempUnit));
  vPut(pBitmap, text, small, x + 4, y + 24, value);
  // The unit follows the value with a 2 px gap.
  vPut(pBitmap, text, small, x + 4 + s32Wide(small, value) + 2, y + 24, H_DATABASE_pcUnitsString(tempUnit, nLang));
  const UNIT_TYPE depthUnit = H_DATABASE_CurrentUnits(D_DEPTH);
  // Depth arrives in tenths of a foot, so 1000 and above (100.0 ft) is shown whole.
  snprintf(value, sizeof value, p.u16Depth >= 1000 ? "%.0f" : format,
           dGenericConvert(p.u16Depth / 10.0, U_FEET, depthUnit));
  const char* du = H_DATABASE_pcUnitsString(depthUnit, nLang);
  // The depth unit ends 4 px inside the right edge, and the value ends 2 px left of the unit.
  vPut(pBitmap, text, small, x + PROBE_W - 4 - s32Wide(small, du), y + 24, du);
  vPut(pBitmap, text, small, x + PROBE_W - 6 - s32Wide(small, du) - s32Wide(small, value), y + 24, value);
  // The name line.
  vPut(pBitmap, text, small, x + 4, y + 3, ACC_pcText(type == SNT_DRAVIK ? s_txtDravik : s_txtVelotherm));
}
