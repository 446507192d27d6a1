// Stand-in for the trolling-motor autopilot link until it is built: the
// requests the manager and the store send to the autopilot task (mailbox
// 70) are posted as the link's clients post them, and the task that reads
// mailbox 70 writes each one to the trace with its lists, then frees them.
#pragma once

#include "source/base/types.h"

// The autopilot task's entry: reads mailbox 70 until the program ends.
// With TESSIX_AUTOPILOT=1 it first reports an autopilot that is connected
// and allows navigation (SIUF and IPNE), so that the menus offer their
// autopilot entries.
void KEELAR_STANDIN_vTask(void);

// The link's checks: autopilot navigation is allowed (IPNE), an autopilot
// has been connected (SIUF).
BOOLEAN KEELAR_STANDIN_bNavigationEnabled(void);
BOOLEAN KEELAR_STANDIN_bConnectedBefore(void);

// The requests: go to a waypoint (1, holding position there when asked),
// export to the autopilot (26) and delete waypoints and recorded tracks on
// it (35); the link's own senders post the others (following a recorded
// track, 2, and the retrace track, 10), which the task traces too. The lists (malloc blocks) belong to the autopilot task once
// posted; they are freed at once when the request cannot be posted.
void KEELAR_STANDIN_vGotoWaypoint(U32 u32Index, BOOLEAN bHold);
void KEELAR_STANDIN_vExportToKeelar(U16 u16WaypointCount, U16* pu16Waypoints, U16 u16SternixCount,
                                    U16* pu16Sternixs);
void KEELAR_STANDIN_vDeleteWptsSternixs(U16 u16WaypointCount, U16* pu16Waypoints, U16 u16SternixCount,
                                        U16* pu16Sternixs);
