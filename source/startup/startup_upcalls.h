// Calls of the start-up, storage and alarm subsystem into later subsystems
// (sonar, navigation data store). Each has a default with the least
// behaviour its callers need (source/lsvc/l_upcall.h): without the navigation
// subsystems no mark is made, nothing is stored and export, import and
// delete-all only trace.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"
#include "source/lsvc/l_upcall.h"

// Asks the user to confirm loading navigation data from the card in slot.
L_UPCALL_DECLARE(void, T_NAV_DATA_vImportFromMMC, (S32 s32Slot))
// Exports all (or the selected) tracks, waypoints and routes to a card.
L_UPCALL_DECLARE(void, T_NAV_DATA_vExportAllTracksWaypointsRoutes, (void))
L_UPCALL_DECLARE(void, T_NAV_DATA_vExportSelectedTracksWaypointsRoutes, (void))
// Makes a mark named pcName with the icon (at the cursor in a chart, radar
// or sonar view, else at the boat); *ptMark (may be null) receives its
// position and *bMarkValid (may be null) whether one was found. Default: no
// navigation, no mark (*bMarkValid FALSE).
L_UPCALL_DECLARE(void, T_NAV_vHandleNamedMarkWithIcon,
                 (const char* pcName, U8 u8Icon, POINT* ptMark, BOOLEAN* bMarkValid))
// The waypoint record of the id, null for 0xFFFF. Default: no store, null.
L_UPCALL_DECLARE(const WAYPOINT*, T_NAV_pGetWaypoint, (U16 u16Id))
// Adds a waypoint (status 1, 2 or 3) to this unit's table and announces it
// to the unit link: its id, or 0xFFFF. Default: no store, 0xFFFF.
L_UPCALL_DECLARE(U16, T_NAV_nAddWaypoint, (const WAYPOINT* pWaypoint, BOOLEAN bImport))
// Removes the navigation store's flash folders (every file in them, then
// the folder); makes each again when it is missing. Default: no store,
// a trace line.
L_UPCALL_DECLARE(void, T_NAV_NVRAM_vErase, (void))
L_UPCALL_DECLARE(void, T_NAV_NVRAM_vInit, (void))
// Deletes every track, waypoint and route; in the point-of-sale state only
// when bOverridePointOfSale is TRUE. Default: no store, a trace line.
L_UPCALL_DECLARE(void, T_NAV_vDeleteAllTracksWaypointsRoutes, (BOOLEAN bOverridePointOfSale))

// ------------------------------------------------------------ sonar
// TRUE when a sonar transducer is taken to be attached (the start-up test
// of the sonar coprocessor). Default: no sonar, FALSE.
L_UPCALL_DECLARE(BOOLEAN, S_DETECT_bTransducerConnected, (void))

// ------------------------------------------------------------ serial ports
// Registers the calling task for a serial port (0 to 3): a semaphore other
// than 0 and -1 is signalled when the match byte arrives; -1 takes the port
// over (the caller reads and writes its queues). Default: no serial-port
// service, FALSE.
L_UPCALL_DECLARE(BOOLEAN, U_UART_bRegisterForChannel, (U8 u8Port, U8 u8Match, S32 s32Sema))

// ------------------------------------------------------------ factory test sonar
// TRUE once the sonar coprocessor device is open. Default: no sonar, TRUE
// (nothing to wait for).
L_UPCALL_DECLARE(BOOLEAN, INLINETEST_bCoprocessorReady, (void))
// One test ping of the coprocessor beam with a transmit sequence of 40
// cycles at high power: 4096 signal samples of the receive channel into
// pu16Signal and 50 samples of a ping without transmission into pu16Noise;
// *pu32SampleUs gets the sample period in microseconds. FALSE when the
// coprocessor does not answer. Default: no sonar, FALSE.
L_UPCALL_DECLARE(BOOLEAN, INLINETEST_bTestPing,
                 (U8 u8CoprocBeam, U8 u8Channel, U16 u16FrequencykHz, U8 u8Receiver, U8 u8Bandwidth,
                  U16* pu16Signal, U16* pu16Noise, U32* pu32SampleUs))

// ------------------------------------------------------------ navigation notes
// Shows the text (up to 254 characters) as a navigation note. Default: no
// navigation note slot, nothing shown.
L_UPCALL_DECLARE(void, T_NAV_ALARM_vSetNavUIRawNote, (const char* pcText))
// The alarm task has put its mailbox in TALR and takes alarms from now on:
// notes raised before it ran can be shown. Default: nothing held, nothing
// to do.
L_UPCALL_DECLARE(void, T_ALARM_vTaskReady, (void))

// ------------------------------------------------------------ sonar history
// Empties the sonar history (stores, rings, fish histories, accumulators)
// before a recording is played from its start. Default: traces.
L_UPCALL_DECLARE(void, T_N_HISTORY_vPrepareForPlayback, (void))

// ------------------------------------------------------------ navigation overlays
// TRUE when the view (-3: the current view, CVEW) shows a chart pane, or
// the bird's-eye view or its split with the chart. Default: from the
// views' numbers.
constexpr S32 NAV_CURRENT_VIEW = -3;
L_UPCALL_DECLARE(BOOLEAN, T_NAV_bIsMyChartView, (S32 s32View))
L_UPCALL_DECLARE(BOOLEAN, T_NAV_bIsMyBirdsEyeView, (S32 s32View))

// ------------------------------------------------------------ chart view
// The base of the chart task's image memory (24 images of 1024 x 768
// pixels, 37,748,736 bytes), to be borrowed only while the chart task is
// stopped. Default (no chart view): null.
L_UPCALL_DECLARE(void*, T_CHART_vpAlloc, (void))
