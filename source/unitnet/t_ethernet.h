// The Ethernet task (mailbox 45): whether the interface has an address and
// the data mode that follows from it, the Linux interface configuration
// written from the address setup, the Ethernet alarms, the unit's identity
// keys (SMAC, the unit name) and the defaults of the unit network.
#pragma once

#include "source/base/types.h"
#include "source/common/language.h"
#include "source/lsvc/lsvc.h"

// A text record of the unit network: the same text in every language.
#define ETHERNET_TEXT(name, text)                                                                   \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}

// The language of the texts (SLNG), 0 when it is not valid.
U32 T_ETHERNET_u32Language(void);

enum ETHERNET_EVENT : U32 {
  ETHERNET_EVENT_DHCP_UP = 1,
  ETHERNET_EVENT_DHCP_DOWN = 2,
  ETHERNET_EVENT_ADDRESS_READY = 3,
  ETHERNET_EVENT_ADDRESS_DOWN = 4,
  ETHERNET_EVENT_DHCP_ERROR = 5,
  ETHERNET_EVENT_IP_CONFLICT = 6,
  ETHERNET_EVENT_MAC_CONFLICT = 7,
  ETHERNET_EVENT_SETUP_ERROR = 8,
  ETHERNET_EVENT_CONNECTION_FAULT = 9,
  ETHERNET_EVENT_FATAL_ERROR = 10,
  ETHERNET_EVENT_NETLINK_UP = 11,
  ETHERNET_EVENT_NETLINK_DOWN = 12,
  MAX_ETHERNET_EVENT = 13,
};

TESSIX_PACK4_BEGIN
struct MSG_ETHERNET_EVENT {
  GENERIC_MESSAGE Header;  // CMD_ID_ETHERNET_EVENT
  ETHERNET_EVENT eEvent;
};
TESSIX_PACK_END

// Sends one event to the task (from any task).
void T_ETHERNET_vSendEvent(ETHERNET_EVENT eEvent);

// Task entry (installed as T_ETHERNET_vMain).
void T_ETHERNET_vTask(void);

// Runs the address check, hands its result on as the address-ready state and
// returns whether the unit is in network mode.
BOOLEAN T_ETHERNET_bIsSystemInNetworkMode(void);
// The address-ready state: a change writes IERD; the first time the
// address is ready the network counts as found (SFEF).
void T_ETHERNET_vAddressReady(BOOLEAN bReady);
// SIPA, SIPM, SIPG at P2 (first octet in bits 24-31).
void T_ETHERNET_vUpdateDynamicAddress(U32 u32Ip, U32 u32Mask, U32 u32Gateway);
// SSFB at P2 to 19.
void T_ETHERNET_vFirstStart(void);

// The unit's MAC key from the saved one and the factory values: the saved
// SMAC unless it is 1, which is replaced by (SEDU bits 0-7) << 16 |
// (SENU bits 0-15) when SENU is neither 0, 1 nor all ones and SEDU neither
// 0 nor all ones; 0 at the default priority when there is none.
struct ETHERNET_SMAC {
  U32 u32Value;
  U32 u32Priority;  // 0: the saved value stays as it is
};
ETHERNET_SMAC T_ETHERNET_sDeriveSmac(BOOLEAN bSmacValid, U32 u32Smac, BOOLEAN bSenuValid, U32 u32Senu,
                                     BOOLEAN bSeduValid, U32 u32Sedu);

// The unit's default name: the twelve digits of SEDU (6), SEIU (2) and
// SENU (4); a factory value not set (all ones) gives zeros (pcName takes
// 13 characters).
void T_ETHERNET_vDefaultUnitName(U32 u32Sedu, U32 u32Seiu, U32 u32Senu, char* pcName);
// Whose name the name keys hold: the chosen source of a source tab (0-8),
// or this unit's own name ("SUN").
enum ETH_SAVED_NAME_PREFIX : U32 {
  SONAR_SOURCE_NAME_2D = 0,
  SONAR_SOURCE_NAME_DI = 1,
  SONAR_SOURCE_NAME_SI = 2,
  SONAR_SOURCE_NAME_360 = 3,
  TEMP1_SOURCE_NAME = 4,
  TEMP2_SOURCE_NAME = 5,
  TEMP3_SOURCE_NAME = 6,
  TEMP4_SOURCE_NAME = 7,
  GPS_SOURCE_NAME = 8,
  THIS_UNIT_NAME = 9,
};
// The three letters of a prefix's name keys ("SEN" .. "SGN", "SUN").
const char* T_ETHERNET_pcNamePrefix(ETH_SAVED_NAME_PREFIX which);
// Name keys: up to 12 characters in the three keys <prefix>0 .. <prefix>2,
// four characters each, the first in bits 24-31, zero after the end.
void T_ETHERNET_vWriteNameKeys(ETH_SAVED_NAME_PREFIX which, const char* pcName, U32 u32Priority);
// The name stored under a prefix's name keys: 12 characters and a zero
// (unitName takes 13 characters). Reads the keys only, takes no lock.
void T_ETHERNET_vGetUnitName(char* unitName, ETH_SAVED_NAME_PREFIX which);

// Writes "/etc/network/interfaces" for a dynamic or static setup, then takes
// the interface down and up again; nothing when the file cannot be written.
void T_ETHERNET_vHandleSaveNetworkInterfaceConfig(BOOLEAN bDynamic, const char* pcAddress, const char* pcMask,
                                                  const char* pcGateway, const char* pcMac);

// The model name of a network device id (0-70); "?" past the table.
const char* T_ETHERNET_vGetModelFromEnum(U32 eId);

// The not-found (1-9) and lost (10-18) dialogs of the source tabs, one a
// tab: shown unless the user has answered it; a dismissal clears both.
// u32FaultedMacAddress: the unit that failed, all ones for none; its
// entries in the dialog's list go grey. The question offers this unit's
// own source, the one other unit that serves the kind, any other source,
// or to turn the kind off when nothing serves it.
void T_ETHERNET_vShowDialog(U32 eDialogType, U32 u32FaultedMacAddress);
void T_ETHERNET_vDismissDialogByMessage(U32 eDialogType);
// The dialog up in a tab (0-8), 0 for none.
U32 T_ETHERNET_u32ShownDialog(U32 u32Tab);
// A unit's sources in the list of a source key (SN2D … SNGP; any other key
// does nothing) are served again: its entries there stop being grey.
// u32Mac all ones: this unit. Installed for the sonar as
// T_ETHERNET_vNetsourceConnected.
void ETHERNET_vNetsourceConnected(U32 u32fcid, U32 u32Mac);
