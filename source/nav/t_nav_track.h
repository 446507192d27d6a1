// The current track: the boat's trail recorded once per trackpoint interval
// (SNTI) when the boat has moved at least SNTD, kept in one TRACK ring and,
// in STATE_NORMAL_RUN, appended to the current-track flash files. Saving,
// clearing, stopping and starting it from the "Current Track" menu and the
// chart views' quick menus.
//
// Threads: the navigation task. Every change of the track is made under
// RES_NAV_DATA; the one-second step only tries it and drops the point when
// another task holds it. Readers hold RES_NAV_DATA while they read.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"
#include "source/navstore/navstore_upcalls.h"

// The current track; installed as T_NAV_pGetCurrentTrackPtr for the store.
TRACK* NAV_TRACK_pCurrentTrack(void);
// The track step of the one-second update (the boat position is valid).
void T_NAV_vCurrentTrackStep(void);
// Appends the ring's new steps from slot u16First to the flash files.
void T_NAV_vAddCurrentTrackPointsToNVRAM(const TRACK* pTrack, U16 u16First);
// Empties the current track (the caller holds RES_NAV_DATA).
void T_NAV_vEmptyCurrentTrack(void);
// Rebuilds it from its files (STATE_NORMAL_RUN only; caller holds 9).
void T_NAV_vRebuildCurrentTrack(void);

BOOLEAN T_NAV_bIsTrackEnabled(void);
void T_NAV_vSetTrackEnabled(BOOLEAN bEnabled);
// Registers the "Current Track" list that matches recording on or off.
void T_NAV_vRegisterCurrentTrackMenus(void);
void T_NAV_vSaveCurrentTrack(void);
void T_NAV_vClearCurrentTrack(void);
void T_NAV_vStopTrack(void);
void T_NAV_vStartTrack(void);
void T_NAV_vCurrentTrackAppearance(void);
void T_NAV_vTrackDefaults(void);
// TRUE while the autopilot follows a contour (IPMD 9).
BOOLEAN T_NAV_KEELAR_bIsFTCNavOn(void);

// State seen by tests: the next point is a gap point; the memory warning.
BOOLEAN T_NAV_bTrackGapPending(void);
void T_NAV_vSetTrackGapPending(BOOLEAN bGap);
BOOLEAN T_NAV_bTrackMemoryWarningShown(void);
// Any key that reaches the navigation task while the memory warning shows
// closes it (its layer and its EXIT key go); the key does nothing else.
void T_NAV_vCloseTrackMemoryWarning(void);
