// The accessory poller's two screens: the connection messages shown over
// every view (layer 307), queued and each shown for about seven seconds,
// and the inventory view (view 152, key SVAC) listing every supported
// accessory and data source as CONNECTED or UNCONNECTED. Both are drawn by
// the view task; the poller and the drivers only queue messages and ask
// for redraws.
#pragma once

#include "source/accessory/acc_text.h"
#include "source/accessory/t_acc.h"
#include "source/base/types.h"
#include "source/common/view_types.h"
#include "source/graphics/g_bitmap.h"

// The GPS entry of the list, and the name it takes while a heading sensor
// reports with it.
inline ACC_TEXT_RECORD(g_ACC_txtGps, "GPS");
inline ACC_TEXT_RECORD(g_ACC_txtGpsHeading, "GPS + Heading Sensor");

enum T_ACC_MESSAGES : U32 {
  MESSAGE_ONLINE = 1,
  MESSAGE_OFFLINE = 2,
  MESSAGE_NO_DRIVER = 3,
};

// The text of a queued message holds this many bytes with its zero.
constexpr U32 ACC_MESSAGE_BYTES = 80;
// A message is taken down at the first refresh after this much display.
constexpr U64 ACC_MESSAGE_SHOW_MS = 6999;

// Queues the message of the kind for the accessory at bus address u32Index
// (its name from the connection record) and asks for a redraw; a kind
// outside the three queues nothing. The first message registers the
// message layer.
void T_ACC_vAddMessage(T_ACC_MESSAGES eMessage, U32 u32Index);
// The message's text in the current language with the name in place of
// the braces, cut to fit pcOut (at most ACC_MESSAGE_BYTES with its zero);
// FALSE for a kind outside the three.
BOOLEAN T_ACC_bComposeMessage(T_ACC_MESSAGES eMessage, const char* pcName, char* pcOut, U32 u32Size);
// Messages waiting, the one shown included (for tests).
U32 T_ACC_u32QueuedMessages(void);
// Empties the queue and forgets the layer (tests).
void T_ACC_vResetMessages(void);

// Draw callback of layer 307: the head message of the queue in a centred
// box, taken down after seven seconds of display.
void T_ACC_vDisplayMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
// Draw callback of view 152: the inventory list.
void T_ACC_vDrawInventoryView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
// Registers the inventory view under SVAC (the poller's start).
void T_ACC_vRegisterInventoryView(void);
// Refreshes bConnected of every entry of the list from the connection
// records and the data keys; a GPS with a heading sensor becomes
// "GPS + Heading Sensor" (key GPSC) and back.
void T_ACC_vUpdateConnectionStatus(SUPPORTED_ACCESSORY* pHead);
