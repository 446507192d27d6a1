// Descriptors and pure helpers of the autopilot link's messages
// (gmsg_keelar.h).
#include "source/autopilot/gmsg_keelar.h"

#include <cmath>

#include "source/common/u_klcrypt.h"

namespace {

// Element lists end in nullptr, like every member list in this file, including the ones
// KEELAR_STRUCT builds.
const G_DATA_TYPE* const s_u16Element[] = {&DT_UNSIGNED16, nullptr};
const G_DATA_TYPE* const s_s32Element[] = {&DT_SIGNED32, nullptr};
// Sized 12 x sizeof(UCHAR16) = 24 bytes, matching the uName[12] fields of the name change,
// waypoint, track, track header and list entry records.
const G_DATA_TYPE s_name12 =
    G_DATA_TYPE_STANDARD("KEELAR_NAME12", G_DF_FIXED_ARRAY, G_DU_NONE, 0, 12 * (S32)sizeof(UCHAR16), 2, s_u16Element);
// Sized as the DYNAMIC_ARRAY held in the record, not as its elements; the elements are S32, read
// in (X, Y) pairs by GMSG_KELR_U_STERNIX.
const G_DATA_TYPE s_points =
    G_DATA_TYPE_STANDARD("KEELAR_POINTS", G_DF_DYNAMIC_ARRAY, G_DU_NONE, 0, (S32)sizeof(DYNAMIC_ARRAY), 0,
                         s_s32Element);

}  // namespace

// A record of version 1 with its members in declaration order.
#define KEELAR_STRUCT(name, type, ...)                                          \
  static const G_DATA_TYPE* const name##_members[] = {__VA_ARGS__, nullptr};    \
  const G_DATA_TYPE name = G_DATA_TYPE_STANDARD(#name, G_DF_STRUCT, G_DU_NONE, 1, \
                                                (S32)sizeof(type), 0, name##_members);

// Each member list must follow its struct's fields one for one in order and width, since the
// descriptor is all the message layer knows of the layout. Here the two U32 entries stand for
// u32version and u32tcpPort; adding or reordering a struct field means changing its list here too.
KEELAR_STRUCT(DT_GMSG_KEELAR_REGISTER, GMSG_KEELAR_REGISTER, &DT_UNSIGNED32, &DT_UNSIGNED32)
KEELAR_STRUCT(DT_GMSG_KEELAR_STATUS, GMSG_KEELAR_STATUS, &DT_UNSIGNED8, &DT_UNSIGNED8, &DT_UNSIGNED8, &DT_UNSIGNED8,
              &DT_UNSIGNED8, &DT_UNSIGNED16)
KEELAR_STRUCT(DT_GMSG_KEELAR_OPSTATUS, GMSG_KEELAR_OPSTATUS, &DT_UNSIGNED32, &DT_SIGNED32, &DT_SIGNED32,
              &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32)
KEELAR_STRUCT(DT_GMSG_KEELAR_CMD, GMSG_KEELAR_CMD, &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32)
KEELAR_STRUCT(DT_GMSG_KEELAR_CFGITEM, GMSG_KEELAR_CFGITEM, &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32)
KEELAR_STRUCT(DT_GMSG_KEELAR_DBCONFIG, GMSG_KEELAR_DBCONFIG, &DT_UNSIGNED32, &DT_UNSIGNED32)

static const G_DATA_TYPE* const s_configElement[] = {&DT_GMSG_KEELAR_DBCONFIG, nullptr};
// The element record is DT_GMSG_KEELAR_DBCONFIG, so each entry is one key and value pair.
static const G_DATA_TYPE s_configItems = G_DATA_TYPE_STANDARD("KEELAR_CONFIG_ITEMS", G_DF_DYNAMIC_ARRAY, G_DU_NONE, 0,
                                                       (S32)sizeof(DYNAMIC_ARRAY), 0, s_configElement);

// nNumberConfig and the array travel side by side; nothing here ties the count to the array's
// length.
KEELAR_STRUCT(DT_GMSG_KEELAR_CFGLIST, GMSG_KEELAR_CFGLIST, &DT_UNSIGNED32, &DT_UNSIGNED32, &s_configItems)
KEELAR_STRUCT(DT_GMSG_KEELAR_SWUPD, GMSG_KEELAR_SWUPD, &DT_UNSIGNED8, &DT_UNSIGNED8, &DT_UNSIGNED16)
KEELAR_STRUCT(DT_GMSG_KEELAR_SCREENSHOT, GMSG_KEELAR_SCREENSHOT, &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_ARRAY_U8)
KEELAR_STRUCT(DT_GMSG_KELR_U_NAME_CHANGE, GMSG_KELR_U_NAME_CHANGE, &DT_UNSIGNED32, &DT_UNSIGNED32, &s_name12)
KEELAR_STRUCT(DT_GMSG_KELR_U_WAYPOINT, GMSG_KELR_U_WAYPOINT, &DT_UNSIGNED32, &s_name12, &DT_UNSIGNED32,
              &DT_UNSIGNED16, &DT_UNSIGNED8, &DT_UNSIGNED8, &DT_SIGNED32, &DT_SIGNED32, &DT_UNSIGNED32,
              &DT_UNSIGNED32, &DT_SIGNED32, &DT_SIGNED32)
KEELAR_STRUCT(DT_GMSG_KELR_U_STERNIX, GMSG_KELR_U_STERNIX, &DT_UNSIGNED32, &s_name12, &DT_UNSIGNED32,
              &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED16, &DT_UNSIGNED8, &DT_UNSIGNED8, &DT_UNSIGNED16,
              &DT_UNSIGNED16, &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32,
              &DT_SIGNED32, &DT_SIGNED32, &s_points)

KEELAR_STRUCT(DT_GMSG_KELR_U_STERNIX_HDR, GMSG_KELR_U_STERNIX_HDR, &DT_UNSIGNED32, &s_name12, &DT_UNSIGNED32,
              &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_SIGNED32, &DT_SIGNED32)

KEELAR_STRUCT(DT_GMSG_KEELAR_QUERY, GMSG_KEELAR_QUERY, &DT_UNSIGNED16, &DT_UNSIGNED8, &DT_UNSIGNED8, &DT_SIGNED32,
              &DT_SIGNED32)
KEELAR_STRUCT(DT_QUERY_LIST_DATA, QUERY_LIST_DATA, &s_name12, &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32,
              &DT_UNSIGNED32, &DT_UNSIGNED16, &DT_UNSIGNED16, &DT_UNSIGNED16, &DT_UNSIGNED8, &DT_UNSIGNED8)

static const G_DATA_TYPE* const s_queryListElement[] = {&DT_QUERY_LIST_DATA, nullptr};
// Unlike the helper descriptors around it, this one has external linkage, since the header
// declares it for list answers.
const G_DATA_TYPE DT_KEELAR_QUERY_LIST = G_DATA_TYPE_STANDARD("DT_KEELAR_QUERY_LIST", G_DF_DYNAMIC_ARRAY, G_DU_NONE, 0,
                                                              (S32)sizeof(DYNAMIC_ARRAY), 0, s_queryListElement);

static const G_DATA_TYPE* const s_u16RouteName[] = {&DT_UNSIGNED16, nullptr};
// Twenty UCHAR16 (40 bytes) for the route's longer uName[20]; routes use this instead of s_name12.
static const G_DATA_TYPE s_name20 = G_DATA_TYPE_STANDARD("KEELAR_NAME20", G_DF_FIXED_ARRAY, G_DU_NONE, 0,
                                                         20 * (S32)sizeof(UCHAR16), 2, s_u16RouteName);
static const G_DATA_TYPE* const s_routeWaypoint[] = {&DT_GMSG_KELR_U_WAYPOINT, nullptr};
// A route's points reuse the full waypoint record, so a change to DT_GMSG_KELR_U_WAYPOINT also
// changes the route layout.
static const G_DATA_TYPE s_routeWaypoints = G_DATA_TYPE_STANDARD("KEELAR_ROUTE_WAYPOINTS", G_DF_DYNAMIC_ARRAY,
                                                                 G_DU_NONE, 0, (S32)sizeof(DYNAMIC_ARRAY), 0,
                                                                 s_routeWaypoint);
KEELAR_STRUCT(DT_GMSG_KELR_U_ROUTE, GMSG_KELR_U_ROUTE, &DT_UNSIGNED32, &s_name20, &DT_UNSIGNED32, &DT_UNSIGNED32,
              &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_SIGNED32, &DT_SIGNED32, &DT_UNSIGNED32,
              &DT_UNSIGNED32, &s_routeWaypoints)

U_KLCRYPT_DESCRIPTOR(DT_KEELAR_COMMAND, DT_GMSG_KEELAR_CMD);
// Both wrapped descriptors are defined earlier in this file, and those plain descriptors stay in
// use for the bodies themselves.
U_KLCRYPT_DESCRIPTOR(DT_KELR_U_STERNIX, DT_GMSG_KELR_U_STERNIX);

// The authentication record: its 48 bytes as they stand.
const G_DATA_TYPE DT_KEELAR_AUTH =
    G_DATA_TYPE_STANDARD("DT_KEELAR_AUTH", G_DF_OPAQUE, G_DU_NONE, 0, (S32)sizeof(KLCRYPT_AUTH), 1, nullptr);

// Worked example: active, depth 12.4 ft and 68.6 °F round to 12 and 69, giving 0x80000000 | (69 <<
// 16) | 12 = 0x8045000C.
U32 GMSG_KEELAR_u32PackStatusAck(BOOLEAN bActive, BOOLEAN bDepthValid, F64 dDepthFeet, BOOLEAN bTempValid,
                                 F64 dTempF) {
  // Inactive means a zero word whatever the depth and temperature, so bit 31 alone tells an active
  // answer apart.
  if (!bActive) return 0;
  // Stays 0xFFF (unknown) when the depth is flagged invalid or is NaN or infinite.
  U32 depth = 0xFFF;
  if (bDepthValid && std::isfinite(dDepthFeet)) {
    // floor(x + 0.5) rounds halves up: 4094.5 becomes 4095, which the clamp below turns into 0xFFE
    // so 0xFFF keeps meaning unknown; negative depths become 0.
    const F64 feet = std::floor(dDepthFeet + 0.5);
    depth = feet >= 4095.0 ? 0xFFE : feet <= 0.0 ? 0 : (U32)feet;
  }
  U32 temp = 0x7F;
  if (bTempValid && std::isfinite(dTempF)) {
    const F64 f = std::floor(dTempF + 0.5);
    // Rounded the same way; 127 and above become 126 to keep 127 free for unknown, and
    // temperatures at or below zero become 0, so the field always fits bits 16-22.
    temp = f >= 127.0 ? 126 : f <= 0.0 ? 0 : (U32)f;
  }
  return 0x80000000u | (temp << 16) | depth;
}

S32 GMSG_KEELAR_s32FromDegrees(F64 dDegrees) {
  const F64 v = std::trunc(dDegrees * 6000000.0);
  // The negated comparisons send NaN to INT32_MIN as well as everything at or below -2^31; at or
  // above 2147483647 gives INT32_MAX. Example: 45.5 degrees gives 273,000,000, and -0.0000001
  // truncates to 0.
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return (S32)v;
}

// The factor is 1/6,000,000, so 273,000,000 comes back as 45.5; a round trip through
// s32FromDegrees loses whatever the truncation dropped.
F64 GMSG_KEELAR_dToDegrees(S32 s32Link) { return (F64)s32Link * 1.6666666666666668e-7; }
