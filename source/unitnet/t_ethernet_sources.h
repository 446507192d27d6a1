// The network source lists: for each kind of data (2D, down- and
// side-looking imaging, 360 sonar, four temperatures, GPS) the sources this
// unit knows of, which one is chosen, which are offline (grey), and the
// saved keys of the choice. One list a tab (0-8; tab 9 is the status tab).
#pragma once

#include "source/base/types.h"
#include "source/common/net_types.h"

#include <mutex>

struct NETSOURCE_ITEM {
  char sourceName[13];
  char modelStr[21];
  char col3Str[21];
  char col4Str[21];
  char nmea2kSourceInfo[64];
  U32 eModel;
  U32 eCol3Val;
  U32 eCol4Val;
  U32 id;
  U32 eType;
  NETSOURCE_ITEM* pNextItem;
  NETSOURCE_ITEM* pPrevItem;
  BOOLEAN bSelected;
  BOOLEAN bGrayed;
};

enum ETH_ITEM_MATCH : U32 { ETH_DUPLICATE = 0, ETH_REPLACEMENT = 1, ETH_DIFFERENT = 2 };

constexpr U32 ETH_SOURCE_TABS = 10;
constexpr U32 ETH_STATUS_TAB = 9;

// Adds or refreshes a source in every tab of its kind (bSaved: restored
// from the saved keys, grey until its unit is seen). modelName 255: an
// NMEA 2000 GPS whose name is its 64-character information text.
void ETHERNET_vAddNetSource(const char* name, U32 modelName, U32 col3Val, U32 col4Val, U32 u32UniqueID,
                              NET_SOURCE_TYPE eType, BOOLEAN bSaved);
// Greys a source in the tabs of its kind.
void T_ETHERNET_vDeleteNetSource(U32 uniqueId, U32 intExt, NET_SOURCE_TYPE eType);
// The NMEA 2000 registry heard its GPS units again (bConnected) or lost
// them: their entries (column-4 value u8Col4, 255 all of them) turn grey
// or not, and a chosen one stops or starts being the position source.
// Only a change of the state counts.
void ETHERNET_vHandleNMEA2kNetSourceStatus(BOOLEAN bConnected, U8 u8Col4);
// At start: each tab's saved choice (source and information keys, name
// keys) is listed again, grey until its unit is seen, and chosen; a saved
// type that is not the tab's is not restored. Without a saved GPS this
// unit's external GPS is chosen when it has one.
void ETHERNET_vRestoreSavedChoices(void);
// At sonar start: the 2D and down-looking tabs whose saved choice is this
// unit (or that have none while a transducer is attached) switch back to
// the local transducer. *pu32ELPM gets the local ping mask after the last
// switch that took, 0 when none did. Installed for the sonar as
// T_ETHERNET_vRestoreSavedSonarSource.
void ETHERNET_vRestoreSavedSonarSource(U32* pu32ELPM);
// First start (SSFB): a kind whose first source came from another unit
// takes the head of its list two seconds later. One check at u32NowMs (the
// millisecond clock); TRUE while a kind still waits for its time.
BOOLEAN ETHERNET_bFirstBootTick(U32 u32NowMs);
// The Ethernet task's first-start timer fired: check now, and stop the
// timer when no kind waits any more.
void T_ETHERNET_vFirstBootTimerTick(void);
// Chooses an entry (bUserPressed: pressing the chosen entry again
// un-chooses it). FALSE in an empty list or when nothing was chosen.
BOOLEAN T_ETHERNET_bSelectNetSource(S32 s32Tab, NETSOURCE_ITEM* pItem, BOOLEAN bUserPressed);
// The temperature menus' choice: the entry flips between chosen and not,
// every other entry of the tab is un-chosen, and the tab is saved. FALSE
// in an empty list or for an entry not in it.
BOOLEAN T_ETHERNET_bToggleNetSource(S32 s32Tab, NETSOURCE_ITEM* pItem);
// The source table opens: each tab's saved key that names a source.
void T_ETHERNET_vTakeSavedKeys(void);
// The entry a tab's keys were last saved from (null for none).
const NETSOURCE_ITEM* T_ETHERNET_psSavedItem(U8 tab);
// Chooses by id: sonar kinds tabs 0-3, a temperature tab 4 + u32Index, GPS 8.
BOOLEAN T_ETHERNET_bSetNetSource(NET_SOURCE_TYPE eType, U32 u32Index, U32 u32UniqueID, U32 u32Col3);
// Writes a tab's saved keys from its first chosen entry.
void T_ETHERNET_vSaveNetSource(U8 tab);
// The first entry of the tab with the id (bits 0-23) that is a sonar entry
// or has that column-3 value.
NETSOURCE_ITEM* T_ETHERNET_psFindItem(U8 tab, U32 id, U32 col3);
// Shows or hides the tabs of a kind by their lists.
void T_ETHERNET_vUpdateNetworkSourceTabs(NET_SOURCE_TYPE eType);
// Frees lists 0-8 and resets the tabs.
void T_ETHERNET_vRemoveAllNetSources(void);

// This unit's own sources, listed or greyed by what it has now: the 2D and
// down-looking streams of an attached transducer (SSEN, ITXD, SSTS), its
// temperature sensors, its external GPS (GPSE). Each needs SMAC.
void T_ETHERNET_vSetupLocalSonarSources(void);
void T_ETHERNET_vSetupLocalTempSources(void);
void T_ETHERNET_vSetupLocalGPSSources(void);
// Chooses this unit's temperature for a temperature tab (4-7): the
// transducer's sensor unless the other one is due, else the auxiliary.
void T_ETHERNET_vSetDefaultTemp(U8 tab);
// Chooses this unit's own temperature (tab 4 + u32Index) or its GPS.
BOOLEAN T_ETHERNET_bSetDefaultLocalSource(NET_SOURCE_TYPE eType, U32 u32Index);
// The network was found (or the defaults were restored): this unit's own
// sources are listed and the saved choices restored.
void T_ETHERNET_vSetupNetworkMenus(void);
// The language changed: every entry's column texts again in it.
void T_ETHERNET_vRebuildColumnTexts(void);
// The lists' lock (nestable), taken by the dialogs as well.
std::recursive_mutex& ETHERNET_NetDialogLock(void);

// ------------------------------------------------------------ source dialogs
// The not-found (1-9) and lost (10-18) dialogs, one a tab (0-8): the
// message and question, the unit offered as the replacement, whether it is
// up and whether the user has answered it (an answered dialog stays quiet
// until it is cleared).
// The types are DIALOG_TYPE_ENUM (source/common/net_types.h).
struct ETH_DIALOG_CTRL {
  char sText1[128];  // the message
  char sText2[128];  // the question
  U32 u32UniqueID;   // the unit offered, all ones for none
  U32 u32Col3Value;  // that source's column-3 value
  BOOLEAN bShown;
  BOOLEAN bConfirmed;
};
// The tab of a dialog type; 9 (none) outside 1-18.
U32 T_ETHERNET_u32DialogTab(U32 eDialogType);
// A copy of a tab's dialog (tab 0-8).
ETH_DIALOG_CTRL T_ETHERNET_sDialog(U32 u32Tab);
// A choice in the tab: its dialog is neither up nor answered any more.
void ETHERNET_vClearDialog(U32 u32Tab);
// The defaults: no dialog up or answered, no kind waiting for a source.
void ETHERNET_vResetDialogs(void);
// A tab whose dialog said that no source is available: asked again when a
// source of its kind comes (tab 0-3 sonar kinds, 8 the GPS).
void ETHERNET_vNoSourceReprompt(U32 u32Tab);
// The lists as the menus read them: the head of a tab's list, whether a
// tab is shown, the temperature tabs shown.
NETSOURCE_ITEM* T_ETHERNET_psListHead(U8 tab);
BOOLEAN T_ETHERNET_bTabShown(U8 tab);
U32 T_ETHERNET_u32TempTabs(void);

// An NMEA 2000 GPS information text: lines separated by line feeds within
// its 64 characters, ended by a zero; the second line the model (at most
// 12 characters), the third the serial text (at most 20). FALSE for any
// other text. The serial number is the value of the serial text's leading
// digits (at most 22), saturating at all ones.
struct NMEA2K_GPS_TEXT {
  char model[13];
  char serial[21];
  U32 u32SerialNumber;
};
BOOLEAN T_ETHERNET_bParseNmea2kGpsText(const char* pcText, NMEA2K_GPS_TEXT* pOut);
