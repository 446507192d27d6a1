// Route menus under the cursor and the last saved route.
#include "source/nav/t_nav_route_menus.h"

#include "source/common/language.h"
#include "source/common/menu_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_arrival.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_route_internal.h"
#include "source/nav/t_nav_text.h"
#include "source/nav/t_nav_travel.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/u_menu.h"

// Set once Route_Last is registered in the 14 panes and cleared when it is removed, so repeated
// calls to T_NAV_vRegisterLastSavedRouteMenu register it only once.
BOOLEAN s_bLastRouteMenuCreated = FALSE;

namespace {

// Fills all 22 entries of a text record, one per language, with the same text.
#define NAV_SAME_TEXT(t)                                                       \
  { t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t }
// Each slot, and the last-saved item, has its own text record even though the text is equal,
// because items are registered and removed by their text record.
const char *const Route_Slot0[NUMBER_OF_LANGUAGES] = NAV_SAME_TEXT("Route");
const char *const Route_Slot1[NUMBER_OF_LANGUAGES] = NAV_SAME_TEXT("Route");
const char *const Route_Slot2[NUMBER_OF_LANGUAGES] = NAV_SAME_TEXT("Route");
const char *const Route_Slot3[NUMBER_OF_LANGUAGES] = NAV_SAME_TEXT("Route");
const char *const Route_Slot4[NUMBER_OF_LANGUAGES] = NAV_SAME_TEXT("Route");
const char *const Route_Last[NUMBER_OF_LANGUAGES] = NAV_SAME_TEXT("Route");
const char *const Travel_Forward_Text[NUMBER_OF_LANGUAGES] =
    NAV_SAME_TEXT("Travel Forward");
const char *const Travel_Reverse_Text[NUMBER_OF_LANGUAGES] =
    NAV_SAME_TEXT("Travel Reverse");
const char *const Edit_Text[NUMBER_OF_LANGUAGES] = NAV_SAME_TEXT("Edit");
const char *const Delete_Text[NUMBER_OF_LANGUAGES] = NAV_SAME_TEXT("Delete");

const DB_TEXT_RECORD s_aDisplayedRoutes[5] = {
    Route_Slot0, Route_Slot1, Route_Slot2, Route_Slot3, Route_Slot4};
// The route index shown in each of the five cursor slots, or -1 for none.
// T_NAV_vGetRoutesUsingWaypoint fills it, and each slot is checked on its own.
S32 s_aRoutesUnderCursor[5] = {-1, -1, -1, -1, -1};
// TRUE while the slot's menu item is registered.
BOOLEAN s_aDisplayRoutesMenu[5] = {};

const DB_TEXT_RECORD aFullChoices[4] = {
    Travel_Forward_Text, Travel_Reverse_Text, Edit_Text, Delete_Text};
const DB_TEXT_RECORD aShortChoices[2] = {Edit_Text, Delete_Text};
// In both lists, only Delete asks for confirmation.
const BOOLEAN aFullConfirm[4] = {FALSE, FALSE, FALSE, TRUE};
const BOOLEAN aShortConfirm[2] = {FALSE, TRUE};

// Gives the key, IRT0 to IRT4, that holds a slot's route index; the last character is '0' + slot.
FOURCHARID fcSlot(U32 slot) {
  return MAKE_FOURCHARID('I', 'R', 'T', (char)('0' + slot));
}

// Returns -1 when the key cannot be read.
S32 s32Slot(U32 slot) {
  S32 v = -1;
  return H_DATABASE_bFetchS32(fcSlot(slot), &v) ? v : -1;
}

// A list action receives only a U32, which these ignore. The slot number is a template argument,
// so each slot gets its own functions. Forward and reverse pass 2 and 3 to T_NAV_vGoToRouteSlot.
template <U32 N> void vForward(U32) { T_NAV_vGoToRouteSlot(N, 2); }
template <U32 N> void vReverse(U32) { T_NAV_vGoToRouteSlot(N, 3); }
template <U32 N> void vEdit(U32) {
  const S32 route = s32Slot(N);
  if (route >= 0)
    (void)T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup((U16)route);
}
template <U32 N> void vDelete(U32) { T_NAV_vDeleteCursoredRoute(N); }
// Per-slot tables in the same order as aFullChoices and aShortChoices, so choice i runs function
// i.
#define NAV_SLOT_FUNCTIONS(N)                                                  \
  const MENU_LIST_FUNC aFull##N[4] = {&vForward<N>, &vReverse<N>, &vEdit<N>,   \
                                      &vDelete<N>};                            \
  const MENU_LIST_FUNC aShort##N[2] = {&vEdit<N>, &vDelete<N>};
NAV_SLOT_FUNCTIONS(0)
NAV_SLOT_FUNCTIONS(1)
NAV_SLOT_FUNCTIONS(2)
NAV_SLOT_FUNCTIONS(3)
NAV_SLOT_FUNCTIONS(4)
const MENU_LIST_FUNC *const s_apFull[5] = {aFull0, aFull1, aFull2, aFull3,
                                           aFull4};
const MENU_LIST_FUNC *const s_apShort[5] = {aShort0, aShort1, aShort2, aShort3,
                                            aShort4};

// The chart view always uses the full window, and CVAS is not read for it; any other view takes
// its split from CVAS. A failed read leaves NO_VIEW_PRIORITY and the full window.
void vCursorViewAndSplit(U32 *pView, U32 *pSplit) {
  S32 view = NO_VIEW_PRIORITY, split = SPLIT_FULL_WINDOW;
  (void)H_DATABASE_bFetchS32(FCID("CVEW"), &view);
  if (view != CHART_VIEW_PRIORITY)
    (void)H_DATABASE_bFetchS32(FCID("CVAS"), &split);
  *pView = (U32)view;
  *pSplit = view == CHART_VIEW_PRIORITY ? (U32)SPLIT_FULL_WINDOW : (U32)split;
}

// The slots again for the routes using the cursor waypoint.
void vRebuildSlots(U32 view, U32 split, U16 cursor) {
  // First every shown slot is removed and all five indices cleared, so a cursor with no routes
  // ends with no slot items. Then each slot holding a route is registered at its own index.
  T_NAV_vUnregister_Routes_Under_Cursor_Menu(view, split, -1);
  for (S32 &s : s_aRoutesUnderCursor)
    s = -1;
  if (cursor == NAV_NONE_ID)
    return;
  const S32 n = T_NAV_vGetRoutesUsingWaypoint(cursor, s_aRoutesUnderCursor);
  log_me("NAV: %d routes using waypoint", (int)n);
  if (n <= 0)
    return;
  for (U32 k = 0; k < 5; ++k) {
    if (s_aRoutesUnderCursor[k] != -1)
      T_NAV_vRegister_Routes_Under_Cursor_Menu(view, split, k,
                                               s_aRoutesUnderCursor[k]);
  }
}

// ICWP is truncated to 16 bits; NAV_NONE_ID when it cannot be read.
U16 u16Cursor(void) {
  U32 icwp = NAV_NONE_ID;
  return NAV_bFetchU32("ICWP", &icwp) ? (U16)icwp : NAV_NONE_ID;
}

} // namespace

// Slots outside 0 to 4 give -1 here and FALSE below.
S32 T_NAV_s32RouteUnderCursor(U32 u32Slot) {
  return u32Slot < 5 ? s_aRoutesUnderCursor[u32Slot] : -1;
}
BOOLEAN T_NAV_bRouteSlotShown(U32 u32Slot) {
  return u32Slot < 5 ? s_aDisplayRoutesMenu[u32Slot] : FALSE;
}

// The slot key is written before the shown check, so a slot already shown gets its new route index
// without being registered again. The travelled route (CCRT equal to the index) gets only Edit and
// Delete: CCRT 4 with route 4 gives the two-choice list, while route 5 gives the four-choice one.
void T_NAV_vRegister_Routes_Under_Cursor_Menu(U32 u32CurrentView,
                                              U32 u32CurrentSplit, U32 u32Index,
                                              U32 u32RouteIndex) {
  if (u32Index >= 5)
    return;
  (void)H_DATABASE_bUpdateEverythingU32(fcSlot(u32Index), u32RouteIndex,
                                        P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
  S32 ccrt = -1;
  (void)H_DATABASE_bFetchS32(FCID("CCRT"), &ccrt);
  log_me("NAV: register index %u(route index %u)", (unsigned)u32Index,
         (unsigned)u32RouteIndex);
  if (s_aDisplayRoutesMenu[u32Index])
    return;
  const BOOLEAN travelled =
      ccrt >= 0 && (U32)ccrt == u32RouteIndex ? TRUE : FALSE;
  (void)U_MENU_bRegisterHotActionListMenu(
      s_aDisplayedRoutes[u32Index], nullptr,
      (MENU_PRIORITY)(MENU_CURSORED_ROUTE_0 + (S32)u32Index),
      travelled ? aShortChoices : aFullChoices,
      travelled ? s_apShort[u32Index] : s_apFull[u32Index], travelled ? 2 : 4,
      M_BASIC, (LAYER_ID)u32CurrentView, (SPLIT_WINDOW_TYPE)u32CurrentSplit,
      fcSlot(u32Index), travelled ? aShortConfirm : aFullConfirm);
  s_aDisplayRoutesMenu[u32Index] = TRUE;
}

// A negative s32Index removes all five slots; otherwise only that slot is removed. Slots not shown
// are skipped, and each removed slot's key is set back to -1.
void T_NAV_vUnregister_Routes_Under_Cursor_Menu(U32 u32CurrentView,
                                                U32 u32CurrentSplit,
                                                S32 s32Index) {
  for (U32 k = 0; k < 5; ++k) {
    if (s32Index >= 0 && (U32)s32Index != k)
      continue;
    if (!s_aDisplayRoutesMenu[k])
      continue;
    (void)H_DATABASE_bUpdateValueS32(fcSlot(k), -1, P_NORMAL);
    (void)U_MENU_bUnregisterHotMenuItem(s_aDisplayedRoutes[k],
                                        (LAYER_ID)u32CurrentView,
                                        (SPLIT_WINDOW_TYPE)u32CurrentSplit);
    s_aDisplayRoutesMenu[k] = FALSE;
  }
}

void T_NAV_vRefreshRoutesUnderCursor(U32 u32CurrentView, U32 u32CurrentSplit, U16 u16Cursor) {
  vRebuildSlots(u32CurrentView, u32CurrentSplit, u16Cursor);
}

// The cursor and the slot's route are read before the slots are removed, because removal sets the
// IRT key to -1. The route is deleted only when it is within 0 to NAV_ROUTES - 1, and the slots
// are then rebuilt for the same cursor.
void T_NAV_vDeleteCursoredRoute(U32 u32Index) {
  const U16 cursor = u16Cursor();
  const S32 route = s32Slot(u32Index);
  log_me("NAV: IRT%u route index = %d", (unsigned)u32Index, (int)route);
  U32 view = 0, split = 0;
  vCursorViewAndSplit(&view, &split);
  T_NAV_vUnregister_Routes_Under_Cursor_Menu(view, split, -1);
  if (route >= 0 && route < (S32)NAV_ROUTES)
    (void)T_NAV_bDeleteRoute((U16)route, FALSE);
  vRebuildSlots(view, split, cursor);
}

void T_NAV_vEditLastSavedRoute(void) {
  U32 clrt = NAV_NONE_ID;
  if (NAV_bFetchU32("CLRT", &clrt))
    (void)T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup((U16)clrt);
}

// Does nothing when CLRT cannot be read or is not below NAV_ROUTES.
void T_NAV_vDeleteLastSavedRoute(void) {
  U32 clrt = NAV_NONE_ID;
  if (!NAV_bFetchU32("CLRT", &clrt))
    return;
  log_me("NAV: index last route saved = %u", (unsigned)clrt);
  if (clrt < NAV_ROUTES)
    (void)T_NAV_bDeleteRoute((U16)clrt, FALSE);
}

// Removes Route_Last from the 14 panes. The cursor slots are rebuilt only when a cursor exists and
// one slot shows the route in CLRT.
void T_NAV_vUnregister_Last_Saved_Route_Menu(void) {
  U32 clrt = NAV_NONE_ID;
  (void)NAV_bFetchU32("CLRT", &clrt);
  const U16 cursor = u16Cursor();
  NAV_vUnregisterInViews(Route_Last);
  BOOLEAN shown = FALSE;
  for (U32 k = 0; k < 5; ++k)
    shown = shown || (s32Slot(k) >= 0 && (U32)s32Slot(k) == clrt);
  if (cursor != NAV_NONE_ID && shown) {
    U32 view = 0, split = 0;
    vCursorViewAndSplit(&view, &split);
    vRebuildSlots(view, split, cursor);
  }
  s_bLastRouteMenuCreated = FALSE;
}

// Navigation ends only when T_NAV_bCompareRoutes1 returns 1 for the current route and the given
// one.
void T_NAV_vDeleteRouteMenuInQuickvoMenu(ROUTE *pRoute) {
  if (pRoute != nullptr && T_NAV_bCompareRoutes1(&s_CurrentRoute, pRoute) == 1)
    T_NAV_vEndNavigationNow();
}

void T_NAV_vRegisterLastSavedRouteMenu(void) {
  // The lambdas capture nothing, so they convert to plain MENU_LIST_FUNC pointers. They act on
  // CLRT rather than on a slot.
  static const MENU_LIST_FUNC s_aSaved[4] = {
      [](U32) { T_NAV_vTravelForward(); }, [](U32) { T_NAV_vTravelReverse(); },
      [](U32) { T_NAV_vEditLastSavedRoute(); },
      [](U32) { T_NAV_vDeleteLastSavedRoute(); }};
  U32 clrt = NAV_NONE_ID;
  (void)NAV_bFetchU32("CLRT", &clrt);
  log_me("NAV: index last saved route = %d", (int)clrt);
  if (!s_bLastRouteMenuCreated) {
    for (const VIEW_AND_SPLIT &v : s_aNavViews) {
      (void)U_MENU_bRegisterHotActionListMenu(
          Route_Last, nullptr, MENU_LAST_SAVED_ROUTE, aFullChoices, s_aSaved, 4,
          M_BASIC, v.eView, v.eSplit, FCID("CLRT"), aFullConfirm);
    }
  }
  // The cursor slots are rebuilt on every call, even when the last-saved item was already
  // registered.
  const U16 cursor = u16Cursor();
  if (cursor != NAV_NONE_ID) {
    U32 view = 0, split = 0;
    vCursorViewAndSplit(&view, &split);
    vRebuildSlots(view, split, cursor);
  }
  s_bLastRouteMenuCreated = TRUE;
}

// Re-registers the first slot showing the travelled route so it switches between the full and
// short lists. Removal comes first because registration returns early for a slot that is already
// shown.
void T_NAV_vRefreshTravelledRouteSlot(S32 s32Ccrt) {
  if (s32Ccrt < 0)
    return;
  for (U32 k = 0; k < 5; ++k) {
    if (s_aRoutesUnderCursor[k] != s32Ccrt)
      continue;
    U32 view = 0, split = 0;
    vCursorViewAndSplit(&view, &split);
    T_NAV_vUnregister_Routes_Under_Cursor_Menu(view, split, (S32)k);
    T_NAV_vRegister_Routes_Under_Cursor_Menu(view, split, k, (U32)s32Ccrt);
    return;
  }
}

// Removes the Reverse item from the 14 panes and clears the flag so it can be registered again.
void T_NAV_vUnregister_Current_Traveling_Route_Menu(void) {
  NAV_vUnregisterInViews(Reverse);
  s_bCurrentActiveRouteMenuCreated = FALSE;
}
