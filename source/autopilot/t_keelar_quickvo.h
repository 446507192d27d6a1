// The autopilot's menu items that come and go with its state: the quick
// items of the chart views, the record items of the "Accessories" tab and
// the rebuild of the whole set when navigation by the autopilot becomes
// allowed or not allowed.
//
// Threads: called on the autopilot link task (and "Save Stayvo" on the
// menu task); each registration or removal is a request to the menu task,
// applied there in the order sent. Titles are known to the menu task by
// their records: registering one again replaces it, removing one that is
// not there does nothing, so every operation registers and removes without
// looking first.
#pragma once

#include "source/base/types.h"
#include "source/common/view_types.h"

// The views (and split sides) whose quick menus hold the autopilot's quick
// items, in the order they are registered.
constexpr U32 KEELAR_QUICKVO_VIEWS = 13;
extern const VIEW_AND_SPLIT s_aReqQuickvoViews[KEELAR_QUICKVO_VIEWS];

// The record items of the main menu's "Accessories" tab: bRemove removes
// "Record Sternix" and "Stop Recording Sternix"; otherwise bStartNotStop
// shows "Record Sternix" (and removes the other), or "Stop Recording
// Sternix" (and removes "Record Sternix").
void T_KEELAR_vRegister_Record_Menu(BOOLEAN bRemove, BOOLEAN bStartNotStop);

// Quick items of the 13 views: bRemove TRUE removes, FALSE registers.
void T_KEELAR_vRegister_StayvoNow_Quickvo(BOOLEAN bRemove);   // "Stayvo At Vessel"
void T_KEELAR_vRegister_StayvoHere_Quickvo(BOOLEAN bRemove);  // "Stayvo At Cursor"
void T_KEELAR_vRegister_MarkStayvo_Quickvo(BOOLEAN bRemove);  // "Mark Stayvo"
void T_KEELAR_vRegister_SaveStayvo_Quickvo(BOOLEAN bRemove);  // "Save Stayvo"
void T_KEELAR_vRegister_ResumeNav_Quickvo(BOOLEAN bRemove);   // "Resume Navigation"
void T_KEELAR_vRegister_Retravo_Quickvo(BOOLEAN bRemove);     // "Retravo"
void T_KEELAR_vRegister_ReverseNav_Quickvo(BOOLEAN bRemove);  // "Reverse Navigation"
// The quick "Stop Recording Sternix", in every view.
void T_KEELAR_vRegister_StopRecord_Quickvo(BOOLEAN bRemove);
// "Cancel Keelar Navigation" in every view (asks before it runs): bActive
// TRUE registers, FALSE removes.
void T_KEELAR_vRegister_Cancel_Nav(BOOLEAN bActive);
// The heading-autopilot items: bRemove removes all three; else bActive
// (the heading autopilot is on) shows "Cancel AutoPilot" and "AutoPilot
// Adjust" instead of "AutoPilot", and the reverse when off.
void T_KEELAR_vRegister_AutoPilot_Quickvo(BOOLEAN bRemove, BOOLEAN bActive);
// The contour items: bRemove closes an open "Contour Offset" and removes
// it, "Reverse Navigation" and "Cancel Keelar Navigation"; else bActive (a
// contour following started) shows them ("Contour Offset" only when this
// unit started the following).
void T_KEELAR_vRegister_FTContour_Quickvo(BOOLEAN bRemove, BOOLEAN bActive);

// The sub-menu "Keelar" of the "Accessories" tab once an autopilot was ever
// connected, with "Keelar Navigation" (SINE), and "Auto upload Data" (SIAU)
// while one is connected.
void T_KEELAR_vRegister_Keelar_SubMenu(BOOLEAN bConnected);
// The factory defaults forget the autopilot: "Keelar Navigation" and the
// sub-menu "Keelar" go from "Accessories".
void T_KEELAR_vRemove_Keelar_SubMenu(void);

// The rebuild: the items navigation allowed or not allowed shows, the
// record items and "Mark Stayvo" by whether an autopilot was ever
// connected; the items of a state (hold, navigation, recording, heading
// autopilot) come back only with the next change that registers them.
void T_KEELAR_vSetupDynamicMenuItems(void);

// The menu texts, for the tests that look for the items.
extern const char* const g_KEELAR_txtRecordSternix[];
extern const char* const g_KEELAR_txtStopRecordSternix[];
