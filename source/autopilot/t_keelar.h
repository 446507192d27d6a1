// The trolling-motor autopilot link task: advertises the unit's autopilot
// service, accepts the autopilot's registration and authentication, keeps
// the link alive by its status reports, mirrors the autopilot's state into
// settings keys and notes, and carries the other tasks' requests to it.
#pragma once

#include "source/base/types.h"
#include "source/core/t_gmsg.h"

// The task entry (task 68, mailbox 70); ends itself at shutdown.
void KEELAR_vTask(void);

// Accessors for other tasks: plain reads of the task's state.
U32 KEELAR_u32GetKeelarRemainDistFt(void);
U32 KEELAR_u32GetKeelarBearingDeg(void);
U16 T_KEELAR_u16GetVersion(void);           // controller, x 1000; 0 unknown
U16 T_KEELAR_u16GetRemoteSwVersion(void);   // hand remote, x 1000; 0 unknown
void KEELAR_vGetActiveStr(char* pcDest);  // 12 characters
// A recording is under way (on the autopilot or the unit's own).
BOOLEAN T_KEELAR_bIsSternixRecordActive(void);

// Commands to the autopilot ({cmd, 0, 0} and {cmd, param, 0}), enciphered.
void T_KEELAR_vSendGmsgCmdNoParam(U32 u32Cmd);
void T_KEELAR_vSendGmsgCmdOneParam(U32 u32Cmd, U32 u32Param);
void T_KEELAR_vEraseKeelarData(void);
// A new active name (12 characters), also sent to the autopilot.
void T_KEELAR_vSetActiveStr(const char* pcName);

// The link's handler table, for the message layer and the fuzz target.
extern const GMSG_MAP_INFO s_KEELAR_MsgMapInfo[];
