// The accessory updater task (mailbox 66, key TEUD): finds update images
// for the network accessories on an inserted card, learns the accessories'
// versions, updates a gateway whose software is older at once, asks before
// putting an older image on it, serves the transfer on TCP 50001 and shows
// what it does in a box on every view.
#pragma once

#include "source/base/types.h"
#include "source/unitnet/u_eth_update.h"

enum ETH_UPDATE_STATE : U8 {
  SEARCHING = 1,
  QUERYING = 2,
  UPDATING = 3,
  FINISHED_UPDATING = 4,
  ERROR_UPDATING = 5,
};

void T_ETH_UPDATER_vTask(void);

// The current software version of the accessory whose display name is
// pcName (first 30 characters); 0 when none is known. Installed over the
// accessory tasks' call T_ETH_UPDATER_u32GetClientVersion.
U32 ETH_UPDATER_u32ClientVersion(const char* pcName);

// What the status box shows, for tests and the drawing.
ETH_UPDATE_STATE T_ETH_UPDATER_eState(void);
