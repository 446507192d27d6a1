// The Ethernet task: the unit's side of the wired network. It follows the
// address-ready state (and with it the data mode), writes the interface
// configuration from the address setup and applies it, raises the Ethernet
// alarms, keeps the identity keys and restores the unit network's defaults.
#include "source/unitnet/t_ethernet.h"
#include "source/unitnet/t_ethernet_menu.h"
#include "source/unitnet/t_ethernet_sources.h"

#include <stdio.h>
#include <string.h>

#include <mutex>
#include <string>

#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/core/h_database.h"
#include "source/core/u_sound.h"
#include "source/netif/netif.h"
#include "source/platform/platform.h"
#include "source/startup/t_alarm.h"
#include "source/startup/t_startup_edit.h"

namespace {

// Alarm texts with one entry per language; vAlarm picks an entry with the index from
// T_ETHERNET_u32Language, which is always below NUMBER_OF_LANGUAGES.
ETHERNET_TEXT(DHCP_Error, "DHCP Error");
ETHERNET_TEXT(IP_Address_Conflict, "IP Address Conflict");
ETHERNET_TEXT(MAC_Address_Conflict, "MAC Address Conflict");
ETHERNET_TEXT(IP_Setup_Error, "IP Setup Error");
ETHERNET_TEXT(Ethernet_Connection_Fault, "Ethernet Connection Fault");
ETHERNET_TEXT(Fatal_Ethernet_Error, "Fatal Ethernet Error");

// Marks an unset value: source keys holding it have no choice made, and factory number keys
// holding it count as 0 in the default unit name.
constexpr U32 ALL_ONES = 0xFFFFFFFFu;
// Written to SSFB by T_ETHERNET_vFirstStart.
constexpr U32 FIRST_BOOT_FLAGS = 19;
// Resolved through PLATFORM_sResolvePath before opening, so under a host root the file lands below
// that root.
constexpr const char* INTERFACES_FILE = "/etc/network/interfaces";

// The nine source-selection keys (2D, down-looking, side-looking, 360, GPS,
// four temperature tabs).
const FOURCHARID s_aSourceKeys[9] = {FCID("SN2D"), FCID("SNDI"), FCID("SNSI"), FCID("S360"), FCID("SNGP"),
                                     FCID("SNT1"), FCID("SNT2"), FCID("SNT3"), FCID("SNT4")};

// Task state; the address-ready state is also changed by callers of
// T_ETHERNET_bIsSystemInNetworkMode on their own threads.
std::recursive_mutex s_stateLock;
// Mirrors IEIF; vSetInterfaceUp writes the key only when this value changes.
BOOLEAN s_bInterfaceUp = FALSE;
// Mirrors IERD; guarded by s_stateLock because other threads reach it through
// T_ETHERNET_bIsSystemInNetworkMode.
BOOLEAN s_bAddressReady = FALSE;
// Gates the local temperature, sonar and GPS source handling in vHandleNewData; once set by
// vMarkNetworkFound it is cleared again only when vSetDefaults reads back a zero or unreadable
// SFEF.
BOOLEAN s_bEthernetLinkFound = FALSE;
// Copies of ELPM and ENPM: read once at start, then replaced from each new-data message.
U32 s_u32LocalPingMask = 0;
U32 s_u32NetworkPingMask = 0;

// True only when the fetch succeeds and the stored value is marked valid; callers treat anything
// else as unset and keep their own starting value.
bool bFetchU32(FOURCHARID key, U32* pValue) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(key, pValue, &valid) && valid;
}

U32 u32Language(void) { return T_ETHERNET_u32Language(); }

// The network counts as found on this unit for good, except on the
// production line's in-line test.
void vMarkNetworkFound(void) {
  // The flag is set whatever happens to SFEF: SFEF is written only when SITP is readable and
  // nonzero and CCST is readable and not the in-line test state.
  s_bEthernetLinkFound = TRUE;
  U32 sitp = 0, state = 0;
  if (bFetchU32(FCID("SITP"), &sitp) && sitp != 0 && bFetchU32(FCID("CCST"), &state) &&
      state != (U32)STATE_INLINE_TEST) {
    (void)H_DATABASE_bUpdateValueBoolean(FCID("SFEF"), TRUE, P_NORMAL);
  }
  // This unit's own sources are listed and the saved source choices
  // again, grey until their units are seen.
  T_ETHERNET_vSetupNetworkMenus();
}

// Repeated equal states write nothing. A DHCP loss with a static address writes IEIF twice, FALSE
// then TRUE.
void vSetInterfaceUp(BOOLEAN bUp) {
  if (s_bInterfaceUp == bUp) return;
  s_bInterfaceUp = bUp;
  (void)H_DATABASE_bUpdateValueBoolean(FCID("IEIF"), bUp, P_NORMAL);
}

void vAlarm(ALARM_PRIORITY eKind) {
  // Any kind without its own case, FATAL_ETHERNET_ERROR_ALARM among them, shows the fatal text.
  DB_TEXT_RECORD text = Fatal_Ethernet_Error;
  switch (eKind) {
    case DHCP_ERROR_ALARM: text = DHCP_Error; break;
    case IP_ADDRESS_CONFLICT_ALARM: text = IP_Address_Conflict; break;
    case MAC_ADDRESS_CONFLICT_ALARM: text = MAC_Address_Conflict; break;
    case IP_SETUP_ERROR_ALARM: text = IP_Setup_Error; break;
    case ETHERNET_CONNECTION_FAULT_ALARM: text = Ethernet_Connection_Fault; break;
    default: break;
  }
  // The message is freed here only when the send fails; a failed allocation drops the alarm
  // without a trace.
  auto* m = (ALARM_SET_MESSAGE*)H_MEMORY_pvMalloc(sizeof(ALARM_SET_MESSAGE));
  if (m == nullptr) return;
  memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_SET_ALARM;
  m->Priority = eKind;
  m->pMessageString = text[u32Language()];
  m->InitialToneID = TONE_GENERAL_ALERT;
  if (L_MBOX_Send(M_ALARM, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

void vHandleEvent(ETHERNET_EVENT eEvent) {
  log_me("ETHERNET: event %u", (unsigned)eEvent);
  switch (eEvent) {
    // DHCP success only raises the interface; address-ready follows separately from the
    // ADDRESS_READY event.
    case ETHERNET_EVENT_DHCP_UP: vSetInterfaceUp(TRUE); break;
    case ETHERNET_EVENT_DHCP_DOWN: {
      vSetInterfaceUp(FALSE);
      BOOLEAN dynamic = TRUE, valid = FALSE;
      // A static address stays: the interface is up again at once.
      if (H_DATABASE_bFetchBoolean(FCID("SIPD"), &dynamic, &valid) && valid && !dynamic) vSetInterfaceUp(TRUE);
      break;
    }
    case ETHERNET_EVENT_ADDRESS_READY: T_ETHERNET_vAddressReady(TRUE); break;
    // A lost address and a lost network link both clear address-ready.
    case ETHERNET_EVENT_ADDRESS_DOWN:
    case ETHERNET_EVENT_NETLINK_DOWN: T_ETHERNET_vAddressReady(FALSE); break;
    case ETHERNET_EVENT_DHCP_ERROR: vSetInterfaceUp(FALSE); vAlarm(DHCP_ERROR_ALARM); break;
    case ETHERNET_EVENT_IP_CONFLICT: vSetInterfaceUp(FALSE); vAlarm(IP_ADDRESS_CONFLICT_ALARM); break;
    case ETHERNET_EVENT_MAC_CONFLICT: vSetInterfaceUp(FALSE); vAlarm(MAC_ADDRESS_CONFLICT_ALARM); break;
    case ETHERNET_EVENT_SETUP_ERROR: vSetInterfaceUp(FALSE); vAlarm(IP_SETUP_ERROR_ALARM); break;
    // A connection fault only raises the alarm and leaves the interface state as it is.
    case ETHERNET_EVENT_CONNECTION_FAULT: vAlarm(ETHERNET_CONNECTION_FAULT_ALARM); break;
    case ETHERNET_EVENT_FATAL_ERROR: vSetInterfaceUp(FALSE); vAlarm(FATAL_ETHERNET_ERROR_ALARM); break;
    default: break;
  }
}

// The interfaces file from the saved address setup and the MAC key.
void vWriteInterfacesFromSettings(void) {
  // Each address is formatted from its saved key; the MAC comes from the MAC key.
  char address[IPA_TEXT], mask[IPA_TEXT], gateway[IPA_TEXT], mac[24];
  T_STARTUP_EDIT_vFormatAddressLinux(FCID("SIPA"), address);
  T_STARTUP_EDIT_vFormatAddressLinux(FCID("SIPM"), mask);
  T_STARTUP_EDIT_vFormatAddressLinux(FCID("SIPG"), gateway);
  T_STARTUP_EDIT_vFormatMACAddress(mac);
  // Static or DHCP follows T_ETHERNET_bIsDynamic at the time of writing, not the message that
  // triggered it.
  T_ETHERNET_vHandleSaveNetworkInterfaceConfig(T_ETHERNET_bIsDynamic(), address, mask, gateway, mac);
}

void vHandleSaveIpSetup(const MSG_SAVE_IP_SETUP* m) {
  char address[IPA_TEXT], mask[IPA_TEXT], gateway[IPA_TEXT], mac[24];
  // The texts come from another task: only their first IPA_TEXT - 1
  // characters count.
  snprintf(address, sizeof address, "%.*s", (int)IPA_TEXT - 1, m->sIPAddress);
  snprintf(mask, sizeof mask, "%.*s", (int)IPA_TEXT - 1, m->sSubnetMask);
  snprintf(gateway, sizeof gateway, "%.*s", (int)IPA_TEXT - 1, m->sDefaultGateway);
  T_STARTUP_EDIT_vFormatMACAddress(mac);
  T_ETHERNET_vHandleSaveNetworkInterfaceConfig(T_ETHERNET_bIsDynamic(), address, mask, gateway, mac);
}

// A temperature sensor came or went: this unit's temperature sources, and
// each shown temperature tab without a choice takes this unit's sensor.
void vLocalTemperatureChanged(void) {
  T_ETHERNET_vSetupLocalTempSources();
  // Tab k reads key SNT(k+1) and passes 4 + k on: the third tab (k = 2) reads SNT3 and passes 6.
  // An unreadable key counts as no choice.
  for (U32 k = 0; k < T_ETHERNET_u32TempTabs(); ++k) {
    U32 key = ALL_ONES;
    if (!bFetchU32(MAKE_FOURCHARID('S', 'N', 'T', (char)('1' + k)), &key) || key == ALL_ONES)
      T_ETHERNET_vSetDefaultTemp((U8)(4 + k));
  }
}

// The external GPS came or went: listed or greyed, and chosen when no GPS
// is.
void vLocalGpsChanged(void) {
  T_ETHERNET_vSetupLocalGPSSources();
  U32 sngp = ALL_ONES, smac = 0, gpse = 0;
  // GPS becomes the choice only when SNGP holds no choice, SMAC can be read (its value is not
  // used) and GPSE is nonzero.
  if ((!bFetchU32(FCID("SNGP"), &sngp) || sngp == ALL_ONES) && bFetchU32(FCID("SMAC"), &smac) &&
      bFetchU32(FCID("GPSE"), &gpse) && gpse != 0)
    (void)T_ETHERNET_bSetDefaultLocalSource(GPS_SOURCE, 0);
}

void vHandleNewData(const MESSAGE_NEW_DATA* m) {
  // Sensor and source changes are ignored until the network has been found; the MAC, language and
  // ping-mask keys are handled at any time.
  const bool linkFound = s_bEthernetLinkFound != FALSE;
  switch (m->FourCharId) {
    // A new MAC rewrites the interfaces file and restarts eth0.
    case FCID("SMAC"): vWriteInterfacesFromSettings(); break;
    case FCID("IFTA"):
    case FCID("IFTS"):
      if (linkFound) vLocalTemperatureChanged();
      break;
    case FCID("ITXD"):
    case FCID("SSEN"):
      if (linkFound) T_ETHERNET_vSetupLocalSonarSources();
      break;
    case FCID("GPSE"):
    case FCID("GPSI"):
      if (linkFound) vLocalGpsChanged();
      break;
    case FCID("SLNG"): T_ETHERNET_vRebuildColumnTexts(); break;
    // The masks are taken straight from the message value, so they follow every update of these
    // keys.
    case FCID("ELPM"): s_u32LocalPingMask = m->dbValue.u32Val; break;
    case FCID("ENPM"): s_u32NetworkPingMask = m->dbValue.u32Val; break;
    default: break;
  }
}

// The unit's defaults; forced on a factory reset.
void vSetDefaults(BOOLEAN bForce) {
  // Priority p applies to SFEF and SEND: P_NORMAL on a forced reset, otherwise only the
  // default-setting value is written.
  const U32 p = bForce ? P_NORMAL : P_DEFAULT_SETTING;
  U32 sedu = ALL_ONES, seiu = ALL_ONES, senu = ALL_ONES, sset = 0;
  (void)bFetchU32(FCID("SEDU"), &sedu);
  (void)bFetchU32(FCID("SEIU"), &seiu);
  (void)bFetchU32(FCID("SENU"), &senu);
  // Twelve digits and a terminator.
  char name[13];
  T_ETHERNET_vDefaultUnitName(sedu, seiu, senu, name);
  // Held for the rest of the defaults; it is recursive, so a relock on this same thread does not
  // block.
  std::lock_guard<std::recursive_mutex> hold(s_stateLock);
  // This two-argument fetch takes no valid flag. The name is written at P_NORMAL only when SSET is
  // unreadable or zero; its default-setting value is written every time.
  if (!H_DATABASE_bFetchU32(FCID("SSET"), &sset) || sset == 0)
    T_ETHERNET_vWriteNameKeys(THIS_UNIT_NAME, name, P_NORMAL);
  T_ETHERNET_vWriteNameKeys(THIS_UNIT_NAME, name, P_DEFAULT_SETTING);
  (void)H_DATABASE_bUpdateValueBoolean(FCID("SFEF"), FALSE, p);
  U32 found = 0;
  // The flag is read back rather than simply cleared, so it follows whatever SFEF holds after the
  // write at priority p; without force that can still be TRUE.
  s_bEthernetLinkFound = bFetchU32(FCID("SFEF"), &found) && found != 0 ? TRUE : FALSE;
  (void)H_DATABASE_bUpdateValueU32(FCID("ITMC"), 0, P_NORMAL);
  (void)H_DATABASE_bUpdateValueBoolean(FCID("SEND"), TRUE, p);
  {
    // The screens close before the lists they show are freed; the tabs
    // and dialogs start again.
    std::lock_guard<std::recursive_mutex> lists(ETHERNET_NetDialogLock());
    // Order matters: the menus close before the net source lists are freed, then the dialogs
    // reset.
    ETHERNET_vCloseMenusForDefaults();
    T_ETHERNET_vRemoveAllNetSources();
    ETHERNET_vResetDialogs();
  }
  if (bForce) {
    // A forced reset clears all nine source choices to ALL_ONES.
    for (FOURCHARID key : s_aSourceKeys) (void)H_DATABASE_bUpdateValueU32(key, ALL_ONES, P_NORMAL);
  }
  // Either a network already found or a ready address rebuilds the network menus through
  // vMarkNetworkFound; otherwise the menus are registered with FALSE.
  if (s_bEthernetLinkFound || T_ETHERNET_bIsAddressReady()) vMarkNetworkFound();
  else T_ETHERNET_vRegisterNetworkMenus(FALSE);
  if (bForce) (void)H_DATABASE_bUpdateValueBoolean(FCID("SGPD"), FALSE, P_NORMAL);
}

// Registers key for new-data messages to this task's mailbox; bUpdated is passed as the last
// condition and is TRUE only for the ping masks.
void vRegister(FOURCHARID key, BOOLEAN bUpdated = FALSE) {
  (void)H_DATABASE_bRegisterForDataWithConditions(key, M_ETHERNET, TRUE, FALSE, bUpdated);
}

void vInitialize(void) {
  // Publishes the task's mailbox under TETH; a TRUE result ends in FATAL_ERROR.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TETH"), M_ETHERNET, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the Ethernet Task Maibox");
  }
  // The four status flags start FALSE at default priority.
  for (FOURCHARID key : {FCID("IELK"), FCID("IEIF"), FCID("IERD"), FCID("SSET")})
    (void)H_DATABASE_bUpdateValueBoolean(key, FALSE, P_DEFAULT_SETTING);
  vRegister(FCID("SMAC"));
  BOOLEAN smacValid = FALSE, senuValid = FALSE, seduValid = FALSE;
  U32 smac = 0, senu = 0, sedu = 0;
  (void)H_DATABASE_bFetchU32(FCID("SMAC"), &smac, &smacValid);
  (void)H_DATABASE_bFetchU32(FCID("SENU"), &senu, &senuValid);
  (void)H_DATABASE_bFetchU32(FCID("SEDU"), &sedu, &seduValid);
  // Worked through in T_ETHERNET_sDeriveSmac; a zero priority means SMAC is left as stored.
  const ETHERNET_SMAC derived = T_ETHERNET_sDeriveSmac(smacValid, smac, senuValid, senu, seduValid, sedu);
  if (derived.u32Priority != 0) (void)H_DATABASE_bUpdateValueU32(FCID("SMAC"), derived.u32Value, derived.u32Priority);
  (void)H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), TRUE, P_DEFAULT_SETTING);
  for (FOURCHARID key : {FCID("SIPA"), FCID("SIPM"), FCID("SIPG")})
    (void)H_DATABASE_bUpdateValueU32(key, 0, P_DEFAULT_SETTING);
  (void)L_SEMA_Wait(SEMA_TEMP_INIT);
  for (FOURCHARID key : {FCID("GPSE"), FCID("GPSI"), FCID("ITXD"), FCID("SSEN")}) vRegister(key);
  vRegister(FCID("ELPM"), TRUE);
  vRegister(FCID("ENPM"), TRUE);
  (void)bFetchU32(FCID("ELPM"), &s_u32LocalPingMask);
  (void)bFetchU32(FCID("ENPM"), &s_u32NetworkPingMask);
  for (FOURCHARID key : {FCID("IFTS"), FCID("IFTA"), FCID("SLNG")}) vRegister(key);
  // Defaults without force run last, after all registrations.
  vSetDefaults(FALSE);
}

void vHandle(void* p) {
  const GENERIC_MESSAGE* g = (const GENERIC_MESSAGE*)p;
  switch (g->Cmd) {
    case CMD_ID_SHUTDOWN: log_me("ETHERNET: shutdown"); break;
    case CMD_ID_RESET_POS:
      (void)H_DATABASE_bUpdateValueU32(FCID("SNID"), 0, P_NORMAL);
      // Order on a position reset: SNID cleared, the first-boot flags written, then the forced
      // defaults.
      T_ETHERNET_vFirstStart();
      vSetDefaults(TRUE);
      break;
    case CMD_ID_NEW_DATA: vHandleNewData((const MESSAGE_NEW_DATA*)p); break;
    case CMD_ID_ETHERNET_EVENT: vHandleEvent(((const MSG_ETHERNET_EVENT*)p)->eEvent); break;
    case CMD_ID_SAVE_IP_SETUP: vHandleSaveIpSetup((const MSG_SAVE_IP_SETUP*)p); break;
    case CMD_ID_KEY_CHANGE: (void)T_ETHERNET_bHandleKey((const MSG_KEY_CHANGE*)p); break;
    default: break;
  }
}

}  // namespace

// A valid SMAC other than 1 is kept unwritten. With SMAC equal to 1, SENU and SEDU valid, SENU not
// 0, 1 or ALL_ONES, and SEDU not 0 or ALL_ONES, SEDU 0x1234 and SENU 0x56789 give (0x34 << 16) |
// 0x6789 = 0x346789 at P_NORMAL. Any other case writes 0 at default priority.
ETHERNET_SMAC T_ETHERNET_sDeriveSmac(BOOLEAN bSmacValid, U32 u32Smac, BOOLEAN bSenuValid, U32 u32Senu,
                                     BOOLEAN bSeduValid, U32 u32Sedu) {
  if (bSmacValid && u32Smac != 1) return {u32Smac, 0};
  if (bSmacValid && bSenuValid && u32Senu != 0 && u32Senu != 1 && u32Senu != ALL_ONES && bSeduValid &&
      u32Sedu != 0 && u32Sedu != ALL_ONES) {
    return {(u32Sedu & 0xFFu) << 16 | (u32Senu & 0xFFFFu), P_NORMAL};
  }
  return {0, P_DEFAULT_SETTING};
}

void T_ETHERNET_vDefaultUnitName(U32 u32Sedu, U32 u32Seiu, U32 u32Senu, char* pcName) {
  // Unset factory values (all ones) count as 0, and each value keeps its
  // own digits: twelve digits, never a sign.
  auto digits = [](U32 v, U32 modulus) { return v == ALL_ONES ? 0u : (unsigned)(v % modulus); };
  // SEDU 1234567, SEIU ALL_ONES and SENU 42 give 234567, 00 and 0042, so "234567000042"; pcName
  // must hold 13 bytes.
  snprintf(pcName, 13, "%06u%02u%04u", digits(u32Sedu, 1000000), digits(u32Seiu, 100), digits(u32Senu, 10000));
}

const char* T_ETHERNET_pcNamePrefix(ETH_SAVED_NAME_PREFIX which) {
  static const char* const s_sPrefix[THIS_UNIT_NAME + 1] = {"SEN", "SDI", "SSD", "SMS", "ST1",
                                                             "ST2", "ST3", "ST4", "SGN", "SUN"};
  // Out-of-range values fall back to the THIS_UNIT_NAME prefix.
  return s_sPrefix[which <= THIS_UNIT_NAME ? which : THIS_UNIT_NAME];
}

void T_ETHERNET_vWriteNameKeys(ETH_SAVED_NAME_PREFIX which, const char* pcName, U32 u32Priority) {
  const char* pcPrefix = T_ETHERNET_pcNamePrefix(which);
  bool ended = false;
  size_t at = 0;
  // Packs up to twelve characters into three keys, first character in the top byte. After the
  // terminator every byte is zero and nothing further is read: "AB" gives key 0 = 'A' << 24 | 'B'
  // << 16 and zero keys 1 and 2.
  for (U32 k = 0; k < 3; ++k) {
    U32 v = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
      const char c = ended ? '\0' : pcName[at++];
      if (c == '\0') ended = true;
      v |= (U32)(U8)c << shift;
    }
    const FOURCHARID key = MAKE_FOURCHARID(pcPrefix[0], pcPrefix[1], pcPrefix[2], (char)('0' + k));
    (void)H_DATABASE_bUpdateEverythingU32(key, v, u32Priority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  }
}

void T_ETHERNET_vGetUnitName(char* pcName, ETH_SAVED_NAME_PREFIX which) {
  const char* pcPrefix = T_ETHERNET_pcNamePrefix(which);
  U32 n = 0;
  for (U32 k = 0; k < 3; ++k) {
    const FOURCHARID key = MAKE_FOURCHARID(pcPrefix[0], pcPrefix[1], pcPrefix[2], (char)('0' + k));
    U32 v = 0;
    // A key that cannot be fetched reads as four zero bytes, which end the name there.
    if (!H_DATABASE_bFetchU32(key, &v)) v = 0;
    for (int shift = 24; shift >= 0; shift -= 8) pcName[n++] = (char)(v >> shift);
  }
  // pcName needs 13 bytes; the last one is always the terminator, even when all twelve bytes are
  // characters.
  pcName[12] = '\0';
}

void T_ETHERNET_vHandleSaveNetworkInterfaceConfig(BOOLEAN bDynamic, const char* pcAddress, const char* pcMask,
                                                  const char* pcGateway, const char* pcMac) {
  // Opening with "w" replaces any earlier file whole.
  const std::string path = PLATFORM_sResolvePath(INTERFACES_FILE);
  // The board's /etc/network always exists; under a host root it is made.
  if (PLATFORM_pcHostRoot()[0] != '\0') (void)PLATFORM_bMakeDirs(PLATFORM_sResolvePath("/etc/network").c_str());
  FILE* f = fopen(path.c_str(), "w");
  // On an open or close failure the function returns before ifdown and ifup, so eth0 keeps running
  // with its old settings.
  if (f == nullptr) {
    log_me("ETHERNET: %s cannot be written", INTERFACES_FILE);
    return;
  }
  fprintf(f, "# /etc/network/interfaces -- configuration file ofr ifup/ifdown -- written by Tessix application.\n");
  fprintf(f, "auto lo\n");
  fprintf(f, "iface lo inet loopback\n");
  fprintf(f, "\n");
  fprintf(f, "auto eth0\n");
  if (bDynamic) {
    fprintf(f, "iface eth0 inet dhcp\n");
  } else {
    fprintf(f, "iface eth0 inet static\n");
    fprintf(f, "\taddress %s\n", pcAddress);
    fprintf(f, "\tnetmask %s\n", pcMask);
    fprintf(f, "\tgateway %s\n", pcGateway);
  }
  // The hardware address line is written in both the DHCP and the static case.
  fprintf(f, "\thwaddress ether %s\n", pcMac);
  // The eth0:radar alias is always written with fixed values, whatever the saved setup.
  fprintf(f, "auto eth0:radar\n");
  fprintf(f, "iface eth0:radar inet static\n");
  fprintf(f, "\taddress %s\n", "192.168.0.2");
  fprintf(f, "\tnetmask %s\n", "255.255.0.0");
  fprintf(f, "\tnetwork %s\n", "192.168.0.0");
  fprintf(f, "\tbroadcast %s\n", "192.168.255.255");
  if (fclose(f) != 0) {
    log_me("ETHERNET: %s not written whole", INTERFACES_FILE);
    return;
  }
  (void)L_UTILS_nSystem("/sbin/ifdown eth0");
  (void)L_UTILS_nSystem("/sbin/ifup eth0");
}

const char* T_ETHERNET_vGetModelFromEnum(U32 eId) {
  // The models that can appear on the network, by the id they advertise.
  static const char* const s_apcModels[71] = {
      "HU 500",  "HU 510",  "HU 520",  "HU 530",  "HU 540",  "HU 550",  "HU 560",  "HU 570",  "HU 580",
      "HU 590",  "HU 600",  "HU 610",  "HU 620",  "HU 630",  "HU 640",  "HU 650",  "HU 660",  "HU 670",
      "HU 680",  "HU 690",  "HU 700",  "HU 710",  "HU 720",  "HU 730",  "HU 740",  "HU 750",  "HU 760",
      "HU 770",  "HU 780",  "HU 790",  "HU 800",  "HU 810",  "HU 820",  "HU 830",  "HU 840",  "HU 850",
      "HU 860",  "HU 870",  "HU 880",  "HU 890",  "HU 900",  "HU 910",  "HU 920",  "HU 930",  "HU 940",
      "HU 950",  "HU 960",  "HU 970",  "HU 980",  "HU 990",  "HU 1000", "HU 1010", "HU 1020", "HU 1030",
      "HU 1040", "HU 1050", "HU 1060", "HU 1070", "HU 1080", "HU 1090", "HU 1100", "HU 1110", "HU 1120",
      "HU 1130", "HU 1140", "HU 1150", "HU 1160", "HU 1170", "HU 1180", "HU 1190", "HU 1200"};
  // Ids of 71 and above give "?".
  return eId < 71 ? s_apcModels[eId] : "?";
}

void T_ETHERNET_vAddressReady(BOOLEAN bReady) {
  std::lock_guard<std::recursive_mutex> hold(s_stateLock);
  // Only a change writes IERD or can mark the network found.
  if (bReady == s_bAddressReady) return;
  s_bAddressReady = bReady;
  (void)H_DATABASE_bUpdateValueBoolean(FCID("IERD"), bReady, P_NORMAL);
  // The first ready address marks the network found; later ones skip it because the flag stays
  // set.
  if (bReady && !s_bEthernetLinkFound) vMarkNetworkFound();
}

BOOLEAN T_ETHERNET_bIsSystemInNetworkMode(void) {
  // Refreshes the cached ready state on the calling thread; the answer comes from
  // T_ETHERNET_bIsSystemInStandaloneMode, not from that refresh.
  T_ETHERNET_vAddressReady(T_ETHERNET_bIsAddressReady());
  return T_ETHERNET_bIsSystemInStandaloneMode() ? FALSE : TRUE;
}

// Lease values go into the same keys the static setup is formatted from.
void T_ETHERNET_vUpdateDynamicAddress(U32 u32Ip, U32 u32Mask, U32 u32Gateway) {
  (void)H_DATABASE_bUpdateValueU32(FCID("SIPA"), u32Ip, P_NORMAL);
  (void)H_DATABASE_bUpdateValueU32(FCID("SIPM"), u32Mask, P_NORMAL);
  (void)H_DATABASE_bUpdateValueU32(FCID("SIPG"), u32Gateway, P_NORMAL);
}

void T_ETHERNET_vFirstStart(void) { (void)H_DATABASE_bUpdateValueU32(FCID("SSFB"), FIRST_BOOT_FLAGS, P_NORMAL); }

// Any thread may post; the event is handled on the task thread through vHandleEvent. A failed
// allocation or send drops it.
void T_ETHERNET_vSendEvent(ETHERNET_EVENT eEvent) {
  auto* m = (MSG_ETHERNET_EVENT*)H_MEMORY_pvMalloc(sizeof(MSG_ETHERNET_EVENT));
  if (m == nullptr) return;
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_ETHERNET_EVENT;
  m->eEvent = eEvent;
  if (L_MBOX_Send(M_ETHERNET, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

void T_ETHERNET_vTask(void) {
  vInitialize();
  const SEMA waits[] = {SEMA_MBOX_ETHERNET, SEMA_XDUCER_DETECT_FIRSTBOOT, 0};
  for (;;) {
    // A first-boot wake runs one timer tick; the mailbox is drained after every wake either way.
    if (L_SEMA_WaitMultiple(waits) == SEMA_XDUCER_DETECT_FIRSTBOOT) T_ETHERNET_vFirstBootTimerTick();
    while (void* p = L_MBOX_Receive(M_ETHERNET)) {
      vHandle(p);
      // Each message goes to H_MEMORY_vDumpMail after it is handled.
      H_MEMORY_vDumpMail(p);
    }
  }
}

U32 T_ETHERNET_u32Language(void) {
  U32 language = 0;
  // An unreadable or out-of-range language falls back to 0, which keeps every text index below
  // NUMBER_OF_LANGUAGES.
  if (!bFetchU32(FCID("SLNG"), &language) || language >= (U32)NUMBER_OF_LANGUAGES) language = 0;
  return language;
}
