// Lists of waypoints and recorded tracks that travel to the autopilot one
// item at a time: the export of chosen items (request 26: the autopilot
// erases its own, then stores each item and acknowledges it) and the
// multiple delete (request 35: each item is marked on the autopilot and
// deleted on the unit, then the autopilot deletes everything marked).
//
// Threads: everything runs on the autopilot link task.
#pragma once

#include "source/autopilot/gmsg_keelar.h"
#include "source/base/types.h"
#include "source/core/t_gmsg.h"

// The lists of an export or a multiple delete: ids of waypoints, indexes
// of recorded tracks (both malloc blocks), with the count of each handled.
struct KL_MULTIPOINT_DATA {
  U16 nWayptCount;
  U16 nWayptSent;
  U16* paWayptList;
  U16 nSternixCount;
  U16 nSternixSent;
  U16* paSternixList;
};

// A new KL_MULTIPOINT_DATA (H_MEMORY) over the lists; null when none can be
// had, and then the lists are freed.
KL_MULTIPOINT_DATA* KEELAR_pNewMultiPointData(U16 u16WaypointCount, U16* pu16Waypoints, U16 u16SternixCount,
                                              U16* pu16Sternixs);
// Frees the lists and the record.
void KEELAR_vFreeMultiPointData(KL_MULTIPOINT_DATA* pData);

// Request 26: the note, the lists taken over (any earlier lists released,
// a multiple delete under way ended), the autopilot told to erase its data.
void T_KEELAR_vExportToKeelar(KL_MULTIPOINT_DATA* pData);
// One export step: the next waypoint or recorded track that exists and
// converts is sent to be stored; after the last, the lists are released and
// the note of success posted, unless the autopilot answered that it did not
// store an item. Run on status change 28 (the autopilot's data erased) and
// on every store acknowledgement, while an export runs.
void T_KEELAR_vPresetData(void);
// Request 35: the lists taken over (an export under way ended), then the
// first item marked.
void T_KEELAR_vDeleteWptsSternixs(KL_MULTIPOINT_DATA* pData);
// One run of the multiple delete: the next waypoint is marked on the
// autopilot and deleted here, or else the next recorded track; after the
// last the lists are released and the autopilot told to delete what was
// marked (command 35).
void T_KEELAR_vMarkMultiple(void);
BOOLEAN KEELAR_bExportActive(void);
BOOLEAN KEELAR_bMultiDeleteActive(void);
// A multiple delete that cannot reach the autopilot (its request dropped:
// no autopilot, navigation not allowed) still deletes every listed item on
// the unit, as its caller has reported them deleted; frees the lists.
void T_KEELAR_vDeleteOnUnitOnly(KL_MULTIPOINT_DATA* pData);
// The link is lost: a multiple delete under way deletes its remaining items
// on the unit; an export ends; an automatic upload ends with what it stored
// deleted again. (A new export, delete or upload closes one under way the
// same way as its own end would.)
void KEELAR_vTransfersLinkLost(void);

// The automatic upload of the autopilot's own waypoints and recorded
// tracks: started (SIAU turned on, or the start-up exchange with SIAU on)
// with empty lists (any export or delete under way ended) and the command
// 39; each item the unit stores is listed (the lists grow as needed), each
// it cannot store counted. At its end (the autopilot's command 40): after
// any failure the note of too little memory and every item stored by the
// upload deleted again, last first; otherwise the note of the numbers
// stored. Then the start-up exchange ends when it waited for the upload.
void T_KEELAR_vStartAutoUpload(void);
void T_KEELAR_vEndAutoUpload(void);
BOOLEAN KEELAR_bUploadActive(void);
// An item stored (a waypoint id or a recorded-track slot) or refused
// during the automatic upload; outside it nothing.
void KEELAR_vUploadStored(BOOLEAN bSternix, U16 u16Id);
void KEELAR_vUploadRefused(void);

// The autopilot's answers that drive the two: a stored waypoint or
// recorded track (the next export step), an item marked (the next delete
// step). One that comes while neither runs is only traced.
BOOLEAN T_KEELAR_bGmsgStoreAck(MBOX mbox, GMSG_INFO* pInfo, void* pUserA, void* pUserB);
BOOLEAN T_KEELAR_bGmsgMarkMultipleAck(MBOX mbox, GMSG_INFO* pInfo, void* pUserA, void* pUserB);
