// The unit's network identity as every task asks for it: whether the
// interface has an address, the address itself, the addressing mode, the
// stream group of each kind of data this unit serves, and what the service
// directory says about a sonar server. Plain functions on the caller's
// thread; none of them blocks.
#pragma once

#include "source/base/types.h"
#include "source/common/net_types.h"

// ------------------------------------------------------------ addresses
// The three forms an IPv4 address takes in this system, converted here and
// nowhere else:
//  - network order (a GMSG_ADDRESS, a socket address, a group, a directory
//    "address"): first octet in the lowest byte;
//  - setting order (SIPA, SIPM, SIPG): first octet in bits 24-31;
//  - dotted text "a.b.c.d".
// Reads dotted text of exactly four decimal octets 0-255 and nothing else;
// FALSE (and *pu32Net untouched) for anything else.
BOOLEAN NETIF_bParseDotted(const char* pcText, U32* pu32Net);
// Writes the dotted text of an address in network order (at least 16
// characters).
void NETIF_vFormatDotted(U32 u32Net, char* pcText);
U32 NETIF_u32NetFromSetting(U32 u32Setting);
U32 NETIF_u32SettingFromNet(U32 u32Net);

// ------------------------------------------------------------ Ethernet
enum E_SYSTEM_DATA_MODE : U32 { e_SystemStandaloneMode = 0, e_SystemNetworkMode = 1 };

// TRUE when the interface ("eth0", else "eth0:avahi") is running and has an
// address; writes IERD with the result and enters network mode when TRUE
// (a FALSE result leaves the mode as it was).
BOOLEAN T_ETHERNET_bIsAddressReady(void);
// The interface's address as dotted text (pcIPAddress holds at least 16
// characters); TRUE when an address was read. Without one the text is empty.
BOOLEAN T_ETHERNET_vGetIPAddress(char* pcIPAddress);
// SIPD when it is valid, else FALSE.
BOOLEAN T_ETHERNET_bIsDynamic(void);
// The stream group of a kind of data on this unit, in network order:
// 239.x.c.d, c.d the last two octets of the unit's address, x 0 for 2D
// sonar, 2 for down- and side-looking, 4 for 360, 1 for radar, 9 for any
// other kind. 0 when the unit has no address.
void T_ETHERNET_vGetMulticastIpAddress(NET_SOURCE_TYPE eSource, U32* pu32MulticastIPAddress);
BOOLEAN T_ETHERNET_bIsSystemInStandaloneMode(void);
// Sets standalone mode, then checks the address (which sets network mode
// again when there is one).
BOOLEAN T_ETHERNET_vCheckSystemDataMode(void);

// ------------------------------------------------------------ service directory
// The services a unit advertises, in the order of the selection rows.
enum MyServiceTypes : U32 {
  SERVICE_SONAR_2D = 0,
  SERVICE_SONAR_DI = 1,
  SERVICE_SONAR_SI = 2,
  SERVICE_SONAR_360 = 3,
  SERVICE_GPS = 4,
  SERVICE_TEMPERATURE = 5,
  SERVICE_NAVIGATION = 6,
  SERVICE_CLIENT = 7,
  SERVICE_RADAR_MASTER = 8,
  SERVICE_COUNT = 9,
};
// This unit's model in the table of network device names.
constexpr U32 eModelNetworkName = 23;
U32 T_SLP_CLIENT_u32GetDeviceModelNameEnum(void);
// TRUE, and its address in network order, when the interface alias
// "eth0:serv" has an address: this unit is the radar master. The alias is
// configured outside this program (on the host TESSIX_RADAR_MASTER_ADDRESS
// stands for it).
BOOLEAN T_SLP_CLIENT_bIsRadarMaster(U32* pu32Address);
extern const char* const serviceNames[SERVICE_COUNT];  // "sonar2DStream" ...
extern const U32 servicePorts[SERVICE_COUNT];
// The filter text of one of the nine selection rows (SN2D, SNDI, SNSI,
// S360, SNGP, SNT1 to SNT4): "(service=sonar2DStream)" ...; null past them.
const char* SLP_pcRowServiceText(U32 u32Row);

// The "transducer" a sonar server advertises for a selection row, from the
// global service directory: the entries of the row's service at that
// address (network order) and port; the last one's value; 0 when none
// matches, when there is no directory, or when the value is missing or not
// a transducer number.
U32 T_SLP_CLIENT_u32GetTransducerFromServerIP(U32 u32Ip, U32 u32Port, U32 u32Row);
// The "transducer-beams" such a server advertises, found the same way.
U32 T_SLP_CLIENT_u32GetSupportedBeams(U32 u32Ip, U32 u32Port, U32 u32Row);
// The fixed MAC value of the sweeping stream: all ones above, AAAA below.
U32 T_SLP_CLIENT_u32GetSweepingMac(void);

// ------------------------------------------------------------ radar master
// The radar master another unit advertises, from the first directory entry
// of "radarMaster": its address and its radar stream's group as dotted text
// (16 characters each; "0.0.0.0" for a missing or malformed one) and its
// state, STATE_NORMAL_RUN when "unitState" begins with "Normal", else
// STATE_SIMULATION. TRUE when an entry was found and has "unitState"; FALSE
// (state STATE_SIMULATION, texts untouched when nothing matched) otherwise,
// so a master that withdrew its service is not found from the next search
// cycle on.
BOOLEAN T_SLP_CLIENT_bFindRadarMasterService(char* pcServer, char* pcGroup, U32* pu32State);
// Asks the stream receiver to deliver the radar group (dotted text) on that
// port raw and re-assembled to the radar client task, or to stop; TRUE.
BOOLEAN T_SLP_CLIENT_bRegisterForRadarMulticast(const char* pcGroup, U32 u32Port, BOOLEAN bRegister);

// ------------------------------------------------------------ peer attributes
// A directory entry is another unit's attribute list: outside input, read
// strictly. Each reader is FALSE (its output untouched) when the attribute
// is missing or malformed, which counts as missing.
// "address", "multicastaddress": exactly four decimal octets 0-255; the
// result in network order.
BOOLEAN SLP_bReadAddressAttribute(const char* pcEntry, const char* pcName, U32* pu32Net);
// A decimal attribute of at most u32Max: digits only, no sign, no blanks.
BOOLEAN SLP_bReadDecimalAttribute(const char* pcEntry, const char* pcName, U32 u32Max, U32* pu32Value);
// "macaddress": six pairs of hex digits separated by colons; the low 24
// bits (the last three pairs) are the unit's identity.
BOOLEAN SLP_bReadMacAttribute(const char* pcEntry, U32* pu32Low24);
// "unitname": at most 12 characters (pcName takes 13).
BOOLEAN SLP_bReadUnitName(const char* pcEntry, char* pcName);
// "unitmodel": 0 to 71 (71 being a model outside the table).
BOOLEAN SLP_bReadUnitModel(const char* pcEntry, U32* pu32Model);
// A server's address and port, both from the one entry: TRUE when the
// entry has both.
BOOLEAN T_SLP_CLIENT_bGetServerFromMACFromItem(const char* pcEntry, U32* pu32Ip, U32* pu32Port);

// ------------------------------------------------------------ lookups by MAC
// A peer is known by the low 24 bits of its MAC; its "macaddress" text puts
// the unit's fixed MAC prefix (locally administered: bit 0x02 of the first
// byte set) in front of them.
constexpr U8 NETIF_MAC_PREFIX[3] = {0x02, 0x54, 0x58};
// "xx:xx:xx:xx:xx:xx" of those 24 bits (pcText takes at least 18).
void NETIF_vFormatMac(U32 u32Low24, char* pcText);
// The server of a service on the unit with that MAC: the entries matching
// the service text, the instance text (none: any instance) and the MAC;
// address and port come from one entry, the last one that has both. TRUE
// when at least one entry matched and every matched entry had both; FALSE
// when nothing matched or there is no directory.
BOOLEAN T_SLP_CLIENT_bGetServerFromMAC(const char* pcService, const char* pcInstance, U32 u32Mac, U32* pu32Ip,
                                       U32* pu32Port);
// The MAC (low 24 bits) of the first entry at that address (network order);
// all ones when there is none or its "macaddress" is malformed.
U32 T_SLP_CLIENT_u32GetMACFromAddress(U32 u32Ip);
// The "multicastaddress" (network order) of the first entry of the service
// on the unit with that MAC: FALSE without a directory or a match, and with
// the trace of a missing attribute when the entry lacks a sound one.
BOOLEAN T_SLP_CLIENT_bGetMulticastAddressFromMAC(const char* pcService, U32 u32Mac, U32* pu32Group);
