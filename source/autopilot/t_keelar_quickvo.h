// The autopilot's menu items that come and go with its state.
//
// Threads: called on the autopilot link task; each registration or removal
// is a request to the menu task, applied there in the order sent.
#pragma once

#include "source/base/types.h"

// The record items of the main menu's "Accessories" tab: bRemove removes
// "Record Sternix" and "Stop Recording Sternix"; otherwise bStartNotStop
// shows "Record Sternix" (and removes the other), or "Stop Recording
// Sternix" (and removes "Record Sternix").
void T_KEELAR_vRegister_Record_Menu(BOOLEAN bRemove, BOOLEAN bStartNotStop);

// The menu texts, for the tests that look for the items.
extern const char* const g_KEELAR_txtRecordSternix[];
extern const char* const g_KEELAR_txtStopRecordSternix[];
