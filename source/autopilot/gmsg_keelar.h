// The trolling-motor autopilot link's messages: class 0x1C ids, the body
// records as they are kept in memory, their descriptors for the message
// layer (little-endian, packed, each record led by its version word 1), and
// the pure helpers the link task builds its answers with.
//
// Command and recorded-track bodies travel enciphered (u_klcrypt.h): the
// descriptors DT_KEELAR_COMMAND and DT_KELR_U_STERNIX wrap the plain ones.
#pragma once

#include "source/base/types.h"
#include "source/common/g_datatype.h"
#include "source/common/g_msg.h"

constexpr U32 KEELAR_CLASS = 0x1C;
constexpr U32 KEELAR_TCP_PORT = 50944;
// The head unit's protocol version (2.2) in REGISTER_ACK; an autopilot above
// 2.1 answers a motor initialisation before it counts as connected.
constexpr U32 KEELAR_PROTOCOL_VERSION = 0x0202;
constexpr U32 KEELAR_PROTOCOL_MOTORINIT = 0x0201;

constexpr U32 GMSG_ID_KEELAR_REGISTER = 0x1C0001;
constexpr U32 GMSG_ID_KEELAR_REGISTER_ACK = 0x1C0002;
constexpr U32 GMSG_ID_KEELAR_STATUS_REPORT = 0x1C0022;
constexpr U32 GMSG_ID_KEELAR_STATUS_ACK = 0x1C0023;
constexpr U32 GMSG_ID_KEELAR_ACK = 0x1C0025;
constexpr U32 GMSG_ID_KEELAR_STATUS_CHANGE = 0x1C0026;
constexpr U32 GMSG_ID_KEELAR_COMMAND = 0x1C0027;
constexpr U32 GMSG_ID_KEELAR_SWUPDATE = 0x1C0029;
constexpr U32 GMSG_ID_KEELAR_OPERATION_STATUS = 0x1C002A;
constexpr U32 GMSG_ID_KEELAR_START_UPLOAD_ACK = 0x1C0030;
constexpr U32 GMSG_ID_KEELAR_DELETE_STERNIX_ACK = 0x1C0035;
constexpr U32 GMSG_ID_KEELAR_DELETE_WAYPT_ACK = 0x1C0037;
constexpr U32 GMSG_ID_KEELAR_CONFIG_ITEM = 0x1C003C;
constexpr U32 GMSG_ID_KEELAR_CONFIG_LIST = 0x1C003D;
constexpr U32 GMSG_ID_KEELAR_STARTUP_CONFIG = 0x1C0045;
constexpr U32 GMSG_ID_KEELAR_STARTUPCONFIG_ACK = 0x1C0046;
constexpr U32 GMSG_ID_KEELAR_AUTH = 0x1C003E;
constexpr U32 GMSG_ID_KELR_U_NAME_CHANGE = 0x1C0060;
constexpr U32 GMSG_ID_KELR_MOTOR_INIT = 0x1C0064;
constexpr U32 GMSG_ID_KELR_MOTORINIT_ACK = 0x1C0065;
constexpr U32 GMSG_ID_KEELAR_EXT_STATUS = 0x1C0066;
constexpr U32 GMSG_ID_KEELAR_EXT_STATUS_ACK = 0x1C0067;
constexpr U32 GMSG_ID_KEELAR_SCREENSHOT = 0x1C4001;
// Recorded tracks.
constexpr U32 GMSG_ID_KEELAR_QUERY_STERNIXS = 0x1C0005;
constexpr U32 GMSG_ID_KEELAR_GET_STERNIX_DATA = 0x1C0009;
constexpr U32 GMSG_ID_KEELAR_STERNIX_DATA = 0x1C000A;
constexpr U32 GMSG_ID_KEELAR_START_SV_ACK = 0x1C0012;
constexpr U32 GMSG_ID_KEELAR_GOTO_SV_ACK = 0x1C0014;
constexpr U32 GMSG_ID_KELR_U_START_STAYVO = 0x1C004D;
constexpr U32 GMSG_ID_KELR_U_GOTO_STAYVO = 0x1C004E;
constexpr U32 GMSG_ID_KELR_U_GOTO_WAYPOINT = 0x1C004F;
constexpr U32 GMSG_ID_KELR_U_DELETE_WAYPOINT = 0x1C0052;
constexpr U32 GMSG_ID_KEELAR_UPLOAD_STERNIX = 0x1C002E;
constexpr U32 GMSG_ID_KEELAR_UPLOAD_ST_ACK = 0x1C002F;
constexpr U32 GMSG_ID_KELR_U_STORE_STERNIX = 0x1C0054;
constexpr U32 GMSG_ID_KELR_U_STORE_STERNIX_ACK = 0x1C0055;
constexpr U32 GMSG_ID_KELR_U_FOLLOW_STERNIX = 0x1C0056;
constexpr U32 GMSG_ID_KELR_U_FOLLOW_STERNIX_ACK = 0x1C0057;
constexpr U32 GMSG_ID_KELR_U_START_RECORDING = 0x1C0058;
constexpr U32 GMSG_ID_KELR_U_DELETE_STERNIX = 0x1C0059;
constexpr U32 GMSG_ID_KELR_U_STERNIX_LIST = 0x1C005D;
// Export, multiple delete, routes.
constexpr U32 GMSG_ID_KEELAR_MARKFOR_UID_ACK = 0x1C0048;
constexpr U32 GMSG_ID_KEELAR_MARKFOR_ST_UID = 0x1C004A;
constexpr U32 GMSG_ID_KELR_U_STORE_WAYPOINT = 0x1C004B;
constexpr U32 GMSG_ID_KELR_U_STORE_WP_ACK = 0x1C004C;
constexpr U32 GMSG_ID_KELR_U_MARKFOR_WAYPOINT = 0x1C0062;
constexpr U32 GMSG_ID_KELR_U_FOLLOW_ROUTE = 0x1C005E;
constexpr U32 GMSG_ID_KELR_U_UPDATE_ROUTE = 0x1C005F;
constexpr U32 GMSG_ID_KELR_U_ROUTE_ADD = 0x1C0051;
constexpr U32 GMSG_ID_KEELAR_FOLLOW_ROUTE_ACK = 0x1C001C;
constexpr U32 GMSG_ID_KEELAR_UPDATE_ROUTE_ACK = 0x1C001E;
constexpr U32 GMSG_ID_KEELAR_ROUTE_ADD_ACK = 0x1C0033;
// Contours the autopilot follows.
constexpr U32 GMSG_ID_KELR_U_FOLLOW_CONTOUR = 0x1C005A;
constexpr U32 GMSG_ID_KELR_U_UPDATE_CONTOUR = 0x1C005B;
constexpr U32 GMSG_ID_KEELAR_FOLLOW_CONTOUR_ACK = 0x1C0039;
constexpr U32 GMSG_ID_KEELAR_UPDATE_CONTOUR_ACK = 0x1C003B;
// Waypoints.
constexpr U32 GMSG_ID_KEELAR_QUERY_WAYPOINTS = 0x1C0015;
constexpr U32 GMSG_ID_KEELAR_WAYPOINT_INFO = 0x1C0016;
constexpr U32 GMSG_ID_KEELAR_GET_WAYPOINTS = 0x1C0017;
constexpr U32 GMSG_ID_KEELAR_UPLOAD_WP_ACK = 0x1C002D;
constexpr U32 GMSG_ID_KEELAR_GET_WAYPOINT_DATA = 0x1C0031;
constexpr U32 GMSG_ID_KELR_U_UPLOAD_WAYPT = 0x1C0050;
constexpr U32 GMSG_ID_KELR_U_WAYPOINT_LIST = 0x1C0053;
constexpr U32 GMSG_ID_KELR_U_UPDATE_WAYPOINT = 0x1C0061;
constexpr U32 GMSG_ID_KELR_UPDATE_WAYPOINT_ACK = 0x1C0063;

// Results in acknowledgements and answer records.
constexpr U32 KL_STATUS_ACK_NONE = 0;
constexpr U32 KL_STATUS_SUCCESS = 1;
constexpr U32 KL_STATUS_FAIL = 2;

enum KEELAR_SWUPD_CMD : U8 {
  KEELAR_SWUPD_HAVE_VERSION = 0,
  KEELAR_SWUPD_LOAD_FILE = 1,
  KEELAR_SWUPD_ACK = 2,
  KEELAR_SWUPD_NAK = 3,
  KEELAR_SWUPD_ERROR = 4,
};


// Numeric items of the extended status and its answer.
constexpr U32 KEELAR_EXT_PROP_ON = 0x40000001;
constexpr U32 KEELAR_EXT_THRUST = 0x40000002;
constexpr U32 KEELAR_EXT_MOTOR_HEADING = 0x40000003;
constexpr U32 KEELAR_EXT_TRIM = 0x40000004;
constexpr U32 KEELAR_EXT_UNIT_PRESENT = 0x20000001;
constexpr U32 KEELAR_EXT_DEPTH_FT = 0x20000002;
constexpr U32 KEELAR_EXT_WATER_TEMP_F = 0x20000003;
constexpr U32 KEELAR_EXT_HEADING = 0x20000004;

typedef U16 UCHAR16;

struct GMSG_KEELAR_REGISTER {
  U32 u32version;  // protocol version in bits 16-31
  U32 u32tcpPort;
};

struct GMSG_KEELAR_STATUS {
  U8 u8CurentMode;
  U8 u8CcFlags;
  U8 u8ApFlags;
  U8 u8PropStatus;
  U8 u8PropThrust;  // steps of 0.5 of IPPT
  U16 u16MotorHeading;
};

struct GMSG_KEELAR_OPSTATUS {
  U32 u32Command;
  S32 s32Lat;
  S32 s32Lon;
  U32 bNewTarget;
  U32 u32Distance1;
  U32 u32Distance2;
  U32 u32Bearing;
};

struct GMSG_KEELAR_CMD {
  U32 u32Command;
  U32 u32CmdParam1;
  U32 u32CmdParam2;
};

struct GMSG_KEELAR_CFGITEM {
  U32 u32TimeStamp;
  U32 tConfigId;  // a settings key, first character in the lowest byte
  U32 u32ConfigValu;
};

struct GMSG_KEELAR_DBCONFIG {
  U32 tConfigId;  // settings key or numeric item
  U32 u32ConfigValu;
};

struct GMSG_KEELAR_CFGLIST {
  U32 u32TimeStamp;
  U32 nNumberConfig;
  DYNAMIC_ARRAY daConfigItems;  // of GMSG_KEELAR_DBCONFIG
};

struct GMSG_KEELAR_SWUPD {
  U8 u8SubCmd;
  U8 u8FileId;  // 'C' controller, 'R' hand remote
  U16 u16Version;
};

struct GMSG_KEELAR_SCREENSHOT {
  U32 u32SubCmd;  // 0 start, 1 data, 2 end
  U32 u32Offset;  // total length at start, offset of the chunk in data
  DYNAMIC_ARRAY daData;  // of U8
};

struct GMSG_KELR_U_NAME_CHANGE {
  U32 u32commFlags;
  U32 u32Command;
  UCHAR16 uName[12];
};

struct GMSG_KELR_U_WAYPOINT {
  U32 u32commFlags;
  UCHAR16 uName[12];
  U32 u32DateTime;
  U16 u16depth;
  U8 u8icon;
  U8 u8status;
  S32 s32coordX;  // longitude, degrees x 6,000,000
  S32 s32coordY;  // latitude
  U32 u32UID_H;
  U32 u32UID_L;
  S32 s32OriginPtX;
  S32 s32OriginPtY;
};

struct GMSG_KELR_U_STERNIX {
  U32 u32commFlags;
  UCHAR16 uName[12];
  U32 u32UID_L;
  U32 u32UID_H;
  U32 u32DateTime;
  U16 u16Segment;
  U8 u8Type;
  U8 u8Status;
  U16 u16distance;
  U16 u16bearing;
  U32 u32TotalLength;
  U32 u32LastUsed;
  U32 u32Style;
  U32 u32Color;
  U32 u32ClosestPt;
  S32 s32OriginPtX;
  S32 s32OriginPtY;
  DYNAMIC_ARRAY daPoints;  // of S32: (X, Y) pairs
};

struct GMSG_KELR_U_STERNIX_HDR {
  U32 u32commFlags;
  UCHAR16 uName[12];
  U32 u32DateTime;
  U32 u32TotalLength;
  U32 u32LastUsed;
  S32 s32Lat;
  S32 s32Lon;
};

// A route: its points as waypoint records (a DYNAMIC_ARRAY of
// GMSG_KELR_U_WAYPOINT), in route order.
struct GMSG_KELR_U_ROUTE {
  U32 u32commFlags;  // 1: travelled toward its start
  UCHAR16 uName[20];
  U32 u32Count;
  U32 u32DateTime;
  U32 u32TargetPt;  // 1-based point to start from, 0 the default
  U32 u32TotalLengthFt;
  U32 u32LastUsed;
  S32 s32OriginPtX;
  S32 s32OriginPtY;
  U32 u32UID_L;
  U32 u32UID_H;
  DYNAMIC_ARRAY daWaypts;
};

// A query of the items about a centre, and one entry of a list answer.
struct GMSG_KEELAR_QUERY {
  U16 u16range;
  U8 u8SortOrder;
  U8 u8typeMask;
  S32 s32coordX;  // longitude, degrees x 6,000,000
  S32 s32coordY;  // latitude
};

struct QUERY_LIST_DATA {
  UCHAR16 uName[12];
  U32 u32UID_L;
  U32 u32UID_H;
  U32 u32CreationTime;
  U32 u32LastUsed;
  U16 u16Distance;  // feet from the centre
  U16 u16Bearing;   // degrees from the centre
  U16 u16Index;     // the item's id in the unit
  U8 u8Data1;
  U8 u8Data2;
};

extern const G_DATA_TYPE DT_GMSG_KELR_U_STERNIX_HDR, DT_GMSG_KEELAR_QUERY, DT_QUERY_LIST_DATA;
// A list answer: a DYNAMIC_ARRAY of QUERY_LIST_DATA.
extern const G_DATA_TYPE DT_KEELAR_QUERY_LIST;
extern const G_DATA_TYPE DT_GMSG_KEELAR_REGISTER, DT_GMSG_KEELAR_STATUS, DT_GMSG_KEELAR_OPSTATUS;
extern const G_DATA_TYPE DT_GMSG_KEELAR_CMD, DT_KEELAR_COMMAND;
extern const G_DATA_TYPE DT_GMSG_KEELAR_CFGITEM, DT_GMSG_KEELAR_DBCONFIG, DT_GMSG_KEELAR_CFGLIST;
extern const G_DATA_TYPE DT_GMSG_KEELAR_SWUPD, DT_GMSG_KEELAR_SCREENSHOT, DT_GMSG_KELR_U_NAME_CHANGE;
extern const G_DATA_TYPE DT_GMSG_KELR_U_WAYPOINT, DT_GMSG_KELR_U_STERNIX, DT_KELR_U_STERNIX;
extern const G_DATA_TYPE DT_KEELAR_AUTH;
extern const G_DATA_TYPE DT_GMSG_KELR_U_ROUTE;

// The protocol version an autopilot registers with (bits 16-31).
constexpr U32 GMSG_KEELAR_u32ProtocolVersion(U32 u32version) { return u32version >> 16; }

// A status change word: change in bits 16-31, parameter in bits 0-15.
constexpr U32 GMSG_KEELAR_u32StatusChange(U32 u32Word) { return u32Word >> 16; }
constexpr U16 GMSG_KEELAR_u16StatusParam(U32 u32Word) { return (U16)(u32Word & 0xFFFF); }

// The answer to a status report: 0 when the autopilot is neither connected
// nor starting up; otherwise bit 31, the depth in whole feet in bits 0-11
// (0xFFE from 4095 ft on, 0xFFF unknown) and the water temperature in whole
// degrees Fahrenheit in bits 16-22 (126 from 127 on, 127 unknown).
U32 GMSG_KEELAR_u32PackStatusAck(BOOLEAN bActive, BOOLEAN bDepthValid, F64 dDepthFeet, BOOLEAN bTempValid,
                                 F64 dTempF);

// Positions on the link: degrees x 6,000,000, truncated toward zero.
S32 GMSG_KEELAR_s32FromDegrees(F64 dDegrees);
F64 GMSG_KEELAR_dToDegrees(S32 s32Link);

// The largest screenshot the link takes: a whole screen of the autopilot's
// remote at four bytes a pixel, with room for a file header.
constexpr U32 KEELAR_SCREENSHOT_MAX = 1024u * 1024u;
