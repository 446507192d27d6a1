// Radar sharing between units: the messages of class 0x0F that the radar
// master and its clients exchange over the message layer, their bodies as
// the message layer's typed serialisation writes them (every member a
// little-endian word, bValid one byte), and the ports of the sharing.
#pragma once

#include "source/common/g_datatype.h"
#include "source/common/g_msg.h"
#include "source/base/types.h"

constexpr U32 GMSG_ID_RADAR_SETTING_CHANGE = GMSG_u32Id(15, 0x42);
constexpr U32 GMSG_ID_RADAR_REQUEST_DATA = GMSG_u32Id(15, 0x43);

// The master's TCP mailbox (setting changes and registrations from the
// clients), the clients' TCP mailbox (settings and state from the master)
// and the multicast port of sweeps and sector reports.
constexpr U16 RADAR_SERVER_TCP_PORT = 50112;
constexpr U16 RADAR_CLIENT_TCP_PORT = 50113;
constexpr U16 RADAR_MULTICAST_PORT = 50881;

// One setting: Cmd is CMD_ID_RADAR_SETTING_CHANGE, dbValue the raw bits of
// the key's value (a BOOLEAN as 0 or 1, a float as its IEEE bits).
struct RADAR_SETTING_CHANGE {
  U32 Cmd;
  U32 FourCharId;
  U32 dbValue;
  BOOLEAN bValid;
};
// registerFlag 1 registers the sender, 0 unregisters it; u32MacAddress is
// the sender's SMAC.
struct radarRequestDataType {
  U32 registerFlag;
  U32 u32MacAddress;
};

extern const G_DATA_TYPE DT_RADAR_SETTING_CHANGE;
extern const G_DATA_TYPE DT_RADAR_REQUEST_DATA;

// The 19 radar settings a client may change on the master.
BOOLEAN U_RADAR_bIsSharedSetting(U32 u32Key);
// CRRG and SRPP travel as floats.
BOOLEAN U_RADAR_bIsFloatSetting(U32 u32Key);

// A setting change as the 16-byte memory image of the unit's 32-bit layout
// (Cmd, FourCharId, dbValue little-endian, bValid in byte 12, bytes 13-15
// zero), for a caller that keeps the record as bytes; the message layer
// does not use it. *ppu8Out is a new block of 16 bytes (H_MEMORY_vFree),
// null with length 0 when no block could be had.
constexpr U32 RADAR_SETTING_IMAGE_BYTES = 16;
void U_RADAR_vSerializeSettingMessage(const RADAR_SETTING_CHANGE* pRecord, U8** ppu8Out, U32* pu32Length);
// The record back from such an image.
void U_RADAR_vDeSerializeSettingMessage(RADAR_SETTING_CHANGE* pRecord, const U8* pu8Image);
