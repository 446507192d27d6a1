// Recorded tracks on the autopilot link: the conversion between a stored
// track (Mercator metres) and the link's record (degrees x 6,000,000,
// longitude first), the points hash, the handlers of the track messages
// the autopilot sends and the requests that send a track to it.
//
// Threads: everything runs on the autopilot link task except the pure
// conversions, which any thread may call.
#pragma once

#include "source/autopilot/gmsg_keelar.h"
#include "source/autopilot/t_keelar_priv.h"
#include "source/base/types.h"
#include "source/common/g_msg.h"
#include "source/common/nav_types.h"

// Fills the record from a stored track. With bIncludeCoords the points are
// attached in a new block (H_MEMORY) the caller frees after sending, even
// when the result is FALSE; bConvertFromMM converts them from Mercator
// metres, otherwise they are copied as they stand (contours). FALSE when
// the block cannot be had or a point does not convert.
BOOLEAN T_KEELAR_bSternixToGmsg(GMSG_KELR_U_STERNIX* pGmsg, const STERNIX* pSternix, BOOLEAN bIncludeCoords,
                                BOOLEAN bConvertFromMM);
// Fills a whole 3072-byte track from a received record. FALSE for a missing
// track, and for a record whose points do not fit the track (more than 352
// points or an odd count of point words): nothing of it is kept then.
BOOLEAN T_KEELAR_bGmsgToSternix(const GMSG_KELR_U_STERNIX* pGmsg, STERNIX* pSternix);
// The CRC of the points in their link form (words fed most significant byte
// first, start 0xFFFFFFFF); no words give 0xFFFFFFFF.
U32 T_KEELAR_u32PointsHash(const S32* ps32Words, U32 u32Words);

// Requests of the other tasks, carried out on the link task: follow a
// stored track (toward its start when u32Flags is not 0), follow the
// retrace track of a slot, delete a track on the autopilot (the copy is
// freed here).
void T_KEELAR_vGotoSternixIndex(U32 u32Slot, U32 u32Flags);
void T_KEELAR_vGotoRetravo(U32 u32Slot);
void T_KEELAR_vDeleteSternix(STERNIX* pCopy);

// Recording. T_KEELAR_vRecord (request 13): non-zero starts a recording
// (on the autopilot when it can, else the unit's own, named "ST%04d" with
// SIID + 1), zero asks "Save Current Sternix?" for the one under way. The
// save question's yes and no (navigation task) store or drop the unit's own
// recording, or tell the autopilot to, and then carry out the request that
// waited for the answer.
void T_KEELAR_vRecord(U32 u32Flag);
// What follows the save question's answer.
enum RECORD_CONFIRM_OPTIONS : U32 {
  POSTREC_JUST_CONFIRM = 0,
  POSTREC_START_RETRAVO = 1,
  POSTREC_GOTO_WAYPOINT = 2,
  POSTREC_GOTO_STERNIX = 3,
  POSTREC_TRAVEL_ROUTE = 4,
  POSTREC_START_FTC = 5,
};
// The unit records a track itself (no autopilot records it).
bool KEELAR_bLocalRecording(void);
void T_KEELAR_vRecordConfirmation(U32 ePostConfirm, BOOLEAN bStopRecord);
// The save question's yes and no (navigation task): request 28 to the
// link task, which serves it with T_KEELAR_vServeSaveAnswer (the recording
// stored or not, ended, then the action that waited for the answer).
void T_KEELAR_vSaveRecording(void);
void T_KEELAR_vDiscardRecording(void);
void T_KEELAR_vServeSaveAnswer(BOOLEAN bSave);
void T_KEELAR_vPostRecordConfirm(void);
// Menu actions: start and stop a recording, follow the retrace track.
void T_KEELAR_vStartRecord(void);
void T_KEELAR_vStopRecord(void);
void T_KEELAR_vStartRetravo(void);
// A go-to request (1, 2, 4, 7) that arrives while recording is kept and the
// save question asked; TRUE when it was kept. A request kept before and not
// yet carried out is replaced (its contour block freed).
BOOLEAN T_KEELAR_bDeferUntilSaved(KEELAR_DATA_MSG* pMsg);
// The unit's own recording on the one-second tick: a point every 10 m, the
// save question when the track is full.
void T_KEELAR_vLocalRecordTick(void);

// Answers a received track record without its points, the result in
// u32commFlags (the record is left as it came, to be released whole).
void KEELAR_vAnswerTrackResult(MBOX mbox, const GMSG_INFO* pInfo, U32 u32Id, GMSG_KELR_U_STERNIX* pGmsg,
                               U32 u32Result);
// A point of the link (degrees x 6,000,000) in Mercator metres; (0, 0)
// when it does not convert.
POINT KEELAR_ptFromLink(S32 s32X, S32 s32Y);
// The bearing to a followed track's or contour's closest point (whole
// degrees true) as the leg's bearing and track, no cross-track error.
void KEELAR_vShowClosestBearing(U32 u32Degrees);

// The message handlers (rows of the link's handler table).
BOOLEAN T_KEELAR_bGmsgStoreSternix(MBOX mbox, GMSG_INFO* pInfo, void*, void*);
BOOLEAN T_KEELAR_bGmsgUploadSternix(MBOX mbox, GMSG_INFO* pInfo, void*, void*);
BOOLEAN T_KEELAR_bGmsgDeleteSternix(MBOX mbox, GMSG_INFO* pInfo, void*, void*);
BOOLEAN T_KEELAR_bGmsgGetSternixData(MBOX mbox, GMSG_INFO* pInfo, void*, void*);
BOOLEAN T_KEELAR_bGmsgQuerySternixs(MBOX mbox, GMSG_INFO* pInfo, void*, void*);
// A distance in feet as a query list carries it: whole feet, at most 65535.
U16 T_KEELAR_u16QueryFeet(F64 dFeet);
BOOLEAN T_KEELAR_bGmsgFollowSternixAck(MBOX mbox, GMSG_INFO* pInfo, void*, void*);
BOOLEAN T_KEELAR_bGmsgFollowSternix(MBOX mbox, GMSG_INFO* pInfo, void*, void*);
BOOLEAN T_KEELAR_bGmsgRecordSternix(MBOX mbox, GMSG_INFO* pInfo, void*, void*);

// Accessors of the followed track for the navigation task and the chart
// (plain reads of the link task's state).
void KEELAR_vGetSternixStartPt(POINT* pPoint);
void KEELAR_vGetSternixCurrentPt(POINT* pPoint);
void KEELAR_vGetSternixTargetPt(POINT* pPoint);
void KEELAR_vGetSternixEndPt(POINT* pPoint);
void KEELAR_vGetSternixOriginPt(POINT* pPoint);
void KEELAR_vGetSternixTargetIndex(U32* pu32Index);
