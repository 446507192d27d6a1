// Records of the navigation data store: waypoints and group slots, routes,
// saved tracks and tracks recorded by the trolling-motor autopilot, and the
// set of tables an import or a selection works on.
//
// The records are file formats: the flash files hold them byte for byte in
// the unit's little-endian order and the card files big-endian, so every
// size and offset is pinned below. The flag bits that share a word with a
// count or a status are plain integers read and written through masks, not
// C++ bit-fields, whose layout is the compiler's choice.
#pragma once

#include <cstddef>

#include "source/common/g_types.h"
#include "source/base/types.h"

// ------------------------------------------------------------ waypoints

// Status values of a waypoint-table slot (bits 0-5 of byte 0).
constexpr U8 WP_STATUS_FREE = 0;
constexpr U8 WP_STATUS_PERMANENT = 1;
constexpr U8 WP_STATUS_TEMPORARY = 2;  // memory only, never in flash
constexpr U8 WP_STATUS_MOB = 3;
constexpr U8 WP_STATUS_GROUP_HEADER = 16;
constexpr U8 WP_STATUS_GROUP_BODY = 17;
constexpr U8 WP_STATUS_GROUP_TAKEN = 63;

constexpr U8 WP_STATUS_MASK = 0x3F;
constexpr U8 WP_HIDE_BIT = 0x40;
constexpr U8 WP_NOT_SHARED_BIT = 0x80;

// Byte 0 of a waypoint or a group slot: status, hidden and not-shared bits,
// with their accessors. A macro, so that every slot record keeps all its
// fields in one standard-layout struct.
#define WP_STATUS_BYTE_MEMBERS                                                                          \
  U8 u8Bits; /* bits 0-5 u8Status, bit 6 bHide, bit 7 bWpNotShared */                                 \
  U8 u8Status() const { return (U8)(u8Bits & WP_STATUS_MASK); }                                         \
  BOOLEAN bHide() const { return (u8Bits & WP_HIDE_BIT) != 0 ? TRUE : FALSE; }                          \
  BOOLEAN bWpNotShared() const { return (u8Bits & WP_NOT_SHARED_BIT) != 0 ? TRUE : FALSE; }             \
  void vSetStatus(U8 u8Value) { u8Bits = (U8)((u8Bits & ~WP_STATUS_MASK) | (u8Value & WP_STATUS_MASK)); } \
  void vSetHide(BOOLEAN b) { u8Bits = (U8)(b ? (u8Bits | WP_HIDE_BIT) : (u8Bits & ~WP_HIDE_BIT)); }     \
  void vSetWpNotShared(BOOLEAN b) {                                                                     \
    u8Bits = (U8)(b ? (u8Bits | WP_NOT_SHARED_BIT) : (u8Bits & ~WP_NOT_SHARED_BIT));                    \
  }

// A waypoint (28 bytes). The name is terminated when shorter than 12
// characters; a name of 12 characters has no terminator.
struct WAYPOINT {
  WP_STATUS_BYTE_MEMBERS
  U8 u8Icon;          // icon number, 0-71
  U16 u16Depth;       // centimetres
  U32 u32DateTime;    // in the form of IDTM
  POINT pt;           // Mercator metres
  char sName[12];
};
typedef WAYPOINT WAYPOINT_V2;
typedef WAYPOINT WAYPOINT_V1;

// A group's header slot in the waypoint table (status 16).
struct GROUP_HEADER {
  WP_STATUS_BYTE_MEMBERS
  U8 u8Icon;
  U16 u16Depth;
  U32 u32DateTime;
  U16 u16ParentIndex;     // id of the parent group
  U16 u16Reserved1;
  U16 u16FirstBodyIndex;  // id of the first body
  U16 u16Reserved2;
  char sName[12];
};
typedef GROUP_HEADER GROUP_HEADER_V1;

// A group's body slot (status 17): up to 12 item ids, 0xFFFF for empty.
struct GROUP_BODY {
  WP_STATUS_BYTE_MEMBERS
  U8 u8Icon;
  U16 u16NextIndex;  // next body of the same group, 0xFFFF for none
  U16 u16Item[12];
};
typedef GROUP_BODY GROUP_BODY_V1;

union GROUP_SLOT {
  GROUP_HEADER tHeader;
  GROUP_BODY tBody;
};

static_assert(sizeof(WAYPOINT) == 28 && alignof(WAYPOINT) == 4, "a waypoint record is 28 bytes");
static_assert(offsetof(WAYPOINT, u8Icon) == 1 && offsetof(WAYPOINT, u16Depth) == 2 &&
              offsetof(WAYPOINT, u32DateTime) == 4 && offsetof(WAYPOINT, pt) == 8 && offsetof(WAYPOINT, sName) == 16,
              "waypoint field offsets");
static_assert(sizeof(GROUP_HEADER) == 28 && offsetof(GROUP_HEADER, u16ParentIndex) == 8 &&
              offsetof(GROUP_HEADER, u16FirstBodyIndex) == 12 && offsetof(GROUP_HEADER, sName) == 16,
              "group header slot layout");
static_assert(sizeof(GROUP_BODY) == 28 && offsetof(GROUP_BODY, u16NextIndex) == 2 &&
                  offsetof(GROUP_BODY, u16Item) == 4,
              "group body slot layout");
static_assert(sizeof(GROUP_SLOT) == 28, "a group slot fills one waypoint slot");

// ------------------------------------------------------------ routes

constexpr U32 RT_COUNT_MASK = 0x3FFFFFFFu;
constexpr U32 RT_HIDE_BIT = 0x40000000u;
constexpr U32 RT_NOT_SHARED_BIT = 0x80000000u;
constexpr U32 NAV_ROUTE_POINTS = 50;

// A route (128 bytes). Free when both the count and the date-time are 0.
struct ROUTE {
  U32 u32CountBits;  // bits 0-29 nCount, bit 30 bHide, bit 31 bRtNotShared
  U32 u32DateTime;
  char sName[20];     // terminated when shorter than 20 characters
  U16 anWaypoint[NAV_ROUTE_POINTS];  // waypoint ids; entries from nCount on mean nothing

  U32 nCount() const { return u32CountBits & RT_COUNT_MASK; }
  BOOLEAN bHide() const { return (u32CountBits & RT_HIDE_BIT) != 0 ? TRUE : FALSE; }
  BOOLEAN bRtNotShared() const { return (u32CountBits & RT_NOT_SHARED_BIT) != 0 ? TRUE : FALSE; }
  void vSetCount(U32 n) { u32CountBits = (u32CountBits & ~RT_COUNT_MASK) | (n & RT_COUNT_MASK); }
  void vSetHide(BOOLEAN b) { u32CountBits = b ? (u32CountBits | RT_HIDE_BIT) : (u32CountBits & ~RT_HIDE_BIT); }
  void vSetRtNotShared(BOOLEAN b) {
    u32CountBits = b ? (u32CountBits | RT_NOT_SHARED_BIT) : (u32CountBits & ~RT_NOT_SHARED_BIT);
  }
};
typedef ROUTE ROUTE_V3;
static_assert(sizeof(ROUTE) == 128 && offsetof(ROUTE, u32DateTime) == 4 && offsetof(ROUTE, sName) == 8 &&
                  offsetof(ROUTE, anWaypoint) == 28,
              "a route record is 128 bytes");

// ------------------------------------------------------------ saved tracks

constexpr U32 NAV_TRACK_DELTAS = 21835;

struct TRACK_HEADER {
  U16 u16Count;       // points held; 0 marks a free slot
  U16 u16FirstDelta;  // ring index of the oldest delta
  U32 u32DateTime;
  POINT ptFirst;
  POINT ptLast;
  POINT ptLowerLeft;
  POINT ptUpperRight;
  char sName[20];
};
typedef TRACK_HEADER TRACK_HEADER_V3;
static_assert(sizeof(TRACK_HEADER) == 60 && offsetof(TRACK_HEADER, ptFirst) == 8 &&
                  offsetof(TRACK_HEADER, ptLowerLeft) == 24 && offsetof(TRACK_HEADER, sName) == 40,
              "a track header is 60 bytes");

struct TRACK_DELTA_DEPTH_TRIPLE {
  S16 x;
  S16 y;
  U16 u16Depth;
};
static_assert(sizeof(TRACK_DELTA_DEPTH_TRIPLE) == 6, "a track step is 6 bytes");

struct TRACK {
  TRACK_HEADER sHeader;
  TRACK_DELTA_DEPTH_TRIPLE aDelta[NAV_TRACK_DELTAS];
  U16 u16Reserved;
};
typedef TRACK TRACK_V3;
static_assert(sizeof(TRACK) == 131072 && offsetof(TRACK, aDelta) == 60 && offsetof(TRACK, u16Reserved) == 131070,
              "a track is 131072 bytes");

// ------------------------------------------------------------ recorded autopilot tracks

constexpr U32 NAV_STERNIX_POINTS = 352;

struct STERNIX_HEADER {
  U32 nCount;  // points
  U32 u32DateTime;
  char sName[12];
  U32 pad1;
  U32 u32Flags;
  U32 u32TotalLengthFt;
  U32 u32DateTimeLastUsed;
  U32 u32Visible;
  U32 u32Style;
  U32 u32Color;
  POINT ptLowerLeft;
  POINT ptUpperRight;
  U64 u64UID;
  U32 u32LastModifiedTimeNDate;
  U32 u32DisplayedOnChart;
  U32 u32ClosestTP;
  U32 u32ClosestDTG;
  U32 u32ClosestBRG;
  U32 u32MMCToSternixId;
  POINT ptOriginPt;
  U32 u32PointsHash;
  U8 pad[148];
};
typedef STERNIX_HEADER STERNIX_HEADER_V1;
static_assert(sizeof(STERNIX_HEADER) == 256 && offsetof(STERNIX_HEADER, sName) == 8 &&
                  offsetof(STERNIX_HEADER, u32Flags) == 24 && offsetof(STERNIX_HEADER, ptLowerLeft) == 48 &&
                  offsetof(STERNIX_HEADER, u64UID) == 64 && offsetof(STERNIX_HEADER, ptOriginPt) == 96 &&
                  offsetof(STERNIX_HEADER, u32PointsHash) == 104 && offsetof(STERNIX_HEADER, pad) == 108,
              "a recorded-track header is 256 bytes with its id at offset 64");

struct STERNIX {
  STERNIX_HEADER tHeader;
  POINT aTrackPoints[NAV_STERNIX_POINTS];
};
typedef STERNIX STERNIX_V1;
static_assert(sizeof(STERNIX) == 3072 && offsetof(STERNIX, aTrackPoints) == 256, "a recorded track is 3072 bytes");

// ------------------------------------------------------------ tables

constexpr U16 NAV_WAYPOINT_TABLES = 4;
constexpr U16 NAV_WAYPOINTS = 3000;
constexpr U16 NAV_ROUTES = 50;
constexpr U16 NAV_TRACKS = 50;
constexpr U16 NAV_STERNIXS = 50;
constexpr U16 NAV_NONE_ID = 0xFFFF;

// A set of tables of the same records (an import or a selection being
// exchanged): pointers and capacities only, never written to a file.
struct NAV_DATA_SPACE {
  WAYPOINT* pWaypoint;
  ROUTE* pRoute;
  TRACK_HEADER* pTrackHeader;
  STERNIX_HEADER* pSternixHeader;
  U16 u16SternixCount;
  U16 u16WaypointCount;
  U16 u16RouteCount;
  U16 u16TrackCount;
};

// Icon of a waypoint that marks the autopilot's position hold.
constexpr U8 KEELAR_STAYVO_ICON = 71;
// Number of large waypoint icons (icon numbers 0-71).
constexpr size_t NAV_ICONS_LARGE = 72;
