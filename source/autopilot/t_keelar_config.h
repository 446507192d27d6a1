// The autopilot link's settings keys: created with their defaults at the
// task's start (a saved value survives), and the defaults written again.
//
// Threads: the autopilot link task.
#pragma once

#include "source/base/types.h"
#include "source/core/t_gmsg.h"

// Creates the link's settings and live keys that are not there yet.
void T_KEELAR_vCreateConfigKeys(void);
// The settings' defaults at the priority given: SIAA and SIOC 50 feet,
// SIAP off, SIBT 528 feet, SICT the current date-time.
void T_KEELAR_vSetConfigDefaults(U32 u32Priority);

// One of the eight settings kept in step with the autopilot both ways
// (SWID, SIID, SATO, SIAA, SINC, SIOC, SIAP, SIBT).
BOOLEAN T_KEELAR_bIsTravellingKey(FOURCHARID key);
// A setting as it travels: SIBT (a distance) x 1000 truncated, every other
// key its 32-bit value.
U32 T_KEELAR_u32ConfigValue(FOURCHARID key);
// A setting changed on the unit goes to the autopilot: SICT = IDTM, then
// the configuration item {IDTM, key, value}.
void T_KEELAR_vSetConfigItem(FOURCHARID key, U32 u32Value);
// A setting the autopilot sends, written without its change coming back
// (SIBT as the value x 0.001); SICT = the time given. Only the settings the
// unit shares (the start-up lists' keys) are written; any other is refused.
void T_KEELAR_vTakeConfigItem(FOURCHARID key, U32 u32Value, U32 u32Time);
// The start-up configuration list to the autopilot: at the first
// connection ever 17 settings (the travelling ones with the unit's
// language, time and units), else the 8 travelling ones, stamped SICT (or
// IDTM, then kept in SICT, while SICT is 0). FALSE when no room for it.
BOOLEAN T_KEELAR_bKeelarConfigSync(BOOLEAN bFirstConnection);
// The autopilot's configuration item and list: written, answered 1.
BOOLEAN T_KEELAR_bGmsgConfigItem(MBOX mbox, GMSG_INFO* pInfo, void* pUserA, void* pUserB);
BOOLEAN T_KEELAR_bGmsgConfigList(MBOX mbox, GMSG_INFO* pInfo, void* pUserA, void* pUserB);
