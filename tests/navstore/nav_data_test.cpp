// The records navigation data leaves the unit in: each kind written to the
// file form and checked byte by byte at explicit big-endian offsets, read
// back from card files, the older versions upgraded, and untrusted counts
// and statuses refused.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "source/lsvc/lsvc.h"
#include "source/navstore/t_nav_data.h"

namespace fs = std::filesystem;

namespace {

// An independent reader of the file form.
U16 be16(const U8* p, size_t o) { return (U16)(p[o] << 8 | p[o + 1]); }
U32 be32(const U8* p, size_t o) { return (U32)p[o] << 24 | (U32)p[o + 1] << 16 | (U32)p[o + 2] << 8 | p[o + 3]; }
U16 le16(const U8* p, size_t o) { return (U16)(p[o + 1] << 8 | p[o]); }
U32 le32(const U8* p, size_t o) { return (U32)p[o + 3] << 24 | (U32)p[o + 2] << 16 | (U32)p[o + 1] << 8 | p[o]; }

template <typename T>
std::vector<U8> vRecord(U8 u8Type, U8 u8Version, U16 u16Size, U16 u16Index, const T& t) {
  std::vector<U8> b(8 + sizeof(T));
  NAV_DATA_STRUCTURE_HEADER h{u8Type, u8Version, u16Size, u16Index, 0};
  memcpy(b.data(), &h, 8);
  memcpy(b.data() + 8, &t, sizeof(T));
  return b;
}

// Checks a converted header: type and version as single bytes, then size, index and the trailing
// zero field as big-endian 16-bit values at offsets 2, 4 and 6.
void vExpectHeader(const std::vector<U8>& b, U8 t, U8 v, U16 s, U16 i) {
  EXPECT_EQ(b[0], t);
  EXPECT_EQ(b[1], v);
  EXPECT_EQ(be16(b.data(), 2), s);
  EXPECT_EQ(be16(b.data(), 4), i);
  EXPECT_EQ(be16(b.data(), 6), 0);
}

// One scratch file per process, named by its id and removed when the object goes out of scope;
// each vWrite replaces the whole content, so one CardFile can hold a good record and then a cut
// one.
struct CardFile {
  fs::path path = fs::temp_directory_path() / ("nav_data_test_" + std::to_string(getpid()));
  ~CardFile() { fs::remove(path); }
  void vWrite(const std::vector<U8>& b) {
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
  }
  // Reads the first record; the header as converted.
  void* pvRead(NAV_DATA_STRUCTURE_HEADER* h) {
    // A file shorter than 8 bytes gives null without calling the reader; any record returned is
    // freed by the caller with H_MEMORY_vFree, as every test here does.
    FILE* f = fopen(path.c_str(), "rb");
    void* p = nullptr;
    if (fread(h, 1, 8, f) == 8) p = T_NAV_DATA_pvReadItem(f, h);
    fclose(f);
    return p;
  }
};

// Every multi-byte field gets distinct bytes and x is negative, so a swapped, unswapped or
// sign-lost field shows up in the byte checks.
WAYPOINT tWaypoint(U8 u8Icon, const char* pcName) {
  WAYPOINT w{};
  w.vSetStatus(WP_STATUS_PERMANENT);
  w.vSetWpNotShared(TRUE);
  w.u8Icon = u8Icon;
  w.u16Depth = 0x1234;
  w.u32DateTime = 0x01020304;
  w.pt = POINT{-2, 0x11223344};
  strncpy(w.sName, pcName, sizeof w.sName);
  return w;
}

TEST(NavData, EveryWaypointSlotLayoutIsWrittenBigEndianAndReadBack) {
  const WAYPOINT w = tWaypoint(5, "MARK");
  auto b = vRecord(NAV_DATA_WAYPOINT, 3, 36, 2999, w);
  T_NAV_DATA_vHostToBigEndian(b.data());
  vExpectHeader(b, 2, 3, 36, 2999);
  const U8* r = b.data() + 8;
  // The status byte carries the permanent status with the not-shared flag set by tWaypoint.
  EXPECT_EQ(r[0], 0x81);
  EXPECT_EQ(r[1], 5);
  EXPECT_EQ(be16(r, 2), 0x1234);
  EXPECT_EQ(be32(r, 4), 0x01020304u);
  // Reading -2 back through be32 shows the signed x went out as two's complement in big-endian
  // order.
  EXPECT_EQ((S32)be32(r, 8), -2);
  EXPECT_EQ(be32(r, 12), 0x11223344u);
  // Five bytes compare the name together with its terminator at offset 16.
  EXPECT_EQ(memcmp(r + 16, "MARK", 5), 0);

  // A group header goes out under the waypoint type with size 36; its date sits at 4, its parent
  // at 8 and its first body at 12.
  GROUP_HEADER g{};
  g.vSetStatus(WP_STATUS_GROUP_HEADER);
  g.u32DateTime = 7;
  g.u16ParentIndex = 0xC001;
  g.u16FirstBodyIndex = 0xC002;
  strcpy(g.sName, "Home");
  auto bg = vRecord(NAV_DATA_WAYPOINT, 3, 36, 0, g);
  T_NAV_DATA_vHostToBigEndian(bg.data());
  EXPECT_EQ(be32(bg.data() + 8, 4), 7u);
  EXPECT_EQ(be16(bg.data() + 8, 8), 0xC001);
  EXPECT_EQ(be16(bg.data() + 8, 12), 0xC002);

  GROUP_BODY gb{};
  gb.vSetStatus(WP_STATUS_GROUP_BODY);
  gb.u16NextIndex = 0xFFFF;
  // Item k lands at offset 4 + 2k, so item 0 is at 4 and item 11 (0x010B) at 26.
  for (U16 k = 0; k < 12; ++k) gb.u16Item[k] = (U16)(0x0100 + k);
  auto bb = vRecord(NAV_DATA_WAYPOINT, 3, 36, 1, gb);
  T_NAV_DATA_vHostToBigEndian(bb.data());
  EXPECT_EQ(be16(bb.data() + 8, 4), 0x0100);
  EXPECT_EQ(be16(bb.data() + 8, 26), 0x010B);

  for (auto* pb : {&b, &bg, &bb}) {
    std::vector<U8> back = *pb;
    NAV_DATA_STRUCTURE_HEADER h;
    memcpy(&h, back.data(), 8);
    T_NAV_DATA_vBigEndianToHost(&h, back.data() + 8);
    EXPECT_EQ(h.u8Type, NAV_DATA_WAYPOINT);
    EXPECT_EQ(h.u16Size, 36);
  }
  // Converting back must restore the first 28 bytes of the waypoint and the index 2999 exactly.
  NAV_DATA_STRUCTURE_HEADER h;
  memcpy(&h, b.data(), 8);
  T_NAV_DATA_vBigEndianToHost(&h, b.data() + 8);
  EXPECT_EQ(memcmp(b.data() + 8, &w, 28), 0);
  EXPECT_EQ(h.u16Index, 2999);
}

TEST(NavData, ARouteConvertsItsCountedIdsAndKeepsTheRestAsHeld) {
  ROUTE rt{};
  rt.vSetCount(3);
  rt.vSetHide(TRUE);
  rt.u32DateTime = 0xAABBCCDD;
  strcpy(rt.sName, "ROUTE 1");
  for (U16 k = 0; k < 50; ++k) rt.anWaypoint[k] = (U16)(0x0A00 + k);
  auto b = vRecord(NAV_DATA_ROUTE, 3, 136, 49, rt);
  T_NAV_DATA_vHostToBigEndian(b.data());
  vExpectHeader(b, 3, 3, 136, 49);
  const U8* r = b.data() + 8;
  // Count 3 with the hide flag set gives 0x40000003 in the first word.
  EXPECT_EQ(be32(r, 0), 0x40000003u);
  EXPECT_EQ(be32(r, 4), 0xAABBCCDDu);
  for (U16 k = 0; k < 3; ++k) EXPECT_EQ(be16(r, 28 + 2 * k), 0x0A00 + k);
  // Only the first count ids are swapped; ids past the count stay in host order, which these
  // checks read as little-endian.
  for (U16 k = 3; k < 50; ++k) EXPECT_EQ(le16(r, 28 + 2 * k), 0x0A00 + k);
  NAV_DATA_STRUCTURE_HEADER h;
  memcpy(&h, b.data(), 8);
  T_NAV_DATA_vBigEndianToHost(&h, b.data() + 8);
  // Converting back restores the whole route, swapped and unswapped ids alike.
  EXPECT_EQ(memcmp(b.data() + 8, &rt, sizeof rt), 0);
}

TEST(NavData, ATrackFileIsOneRecordOfSizeZeroAndA36ByteFileIsNot) {
  auto t = std::make_unique<TRACK>();
  memset(t.get(), 0, sizeof(TRACK));
  t->sHeader.u16Count = 2;
  t->sHeader.u16FirstDelta = 0;
  t->sHeader.u32DateTime = 99;
  t->sHeader.ptFirst = POINT{100, -100};
  strcpy(t->sHeader.sName, "TRACK 7");
  t->aDelta[0] = {1, -1, 300};
  t->aDelta[1] = {2, -2, 301};
  t->aDelta[2] = {0x0102, 0x0304, 0x0506};  // beyond the count: as held
  t->u16Reserved = 0x0708;
  auto b = vRecord(NAV_DATA_TRACK, 3, 0, 7, *t);
  // 8 header bytes plus the whole TRACK, which is written with a size field of 0.
  ASSERT_EQ(b.size(), 131080u);
  T_NAV_DATA_vHostToBigEndian(b.data());
  vExpectHeader(b, 1, 3, 0, 7);
  const U8* r = b.data() + 8;
  EXPECT_EQ(be16(r, 0), 2);
  EXPECT_EQ(be32(r, 4), 99u);
  EXPECT_EQ((S32)be32(r, 12), -100);
  // Deltas start at offset 60, 6 bytes each (x, y, depth): delta 0's y is at 62 and its depth at
  // 64, and delta 2 at 72 lies past the count and keeps host order.
  EXPECT_EQ((S16)be16(r, 60 + 2), -1);
  EXPECT_EQ(be16(r, 60 + 4), 300);
  EXPECT_EQ(le16(r, 60 + 12), 0x0102);
  // The reserved field is the last two bytes of the record and is not swapped.
  EXPECT_EQ(le16(r, 131070), 0x0708);

  CardFile file;
  file.vWrite(b);
  NAV_DATA_STRUCTURE_HEADER h;
  void* p = file.pvRead(&h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(h.u16Index, 7);
  EXPECT_EQ(memcmp(p, t.get(), sizeof(TRACK)), 0);
  H_MEMORY_vFree(p);

  // A file cut to 36 bytes holds no whole track record, so the reader returns null.
  file.vWrite(std::vector<U8>(b.begin(), b.begin() + 36));
  EXPECT_EQ(file.pvRead(&h), nullptr);
}

TEST(NavData, ARecordedTrackKeepsItsHeldFieldsLittleEndianAndComesBackWithoutClosest) {
  auto s = std::make_unique<STERNIX>();
  memset(s.get(), 0, sizeof(STERNIX));
  STERNIX_HEADER& hh = s->tHeader;
  hh.nCount = 2;
  hh.u32DateTime = 0x11111111;
  strcpy(hh.sName, "AP 1");
  hh.pad1 = 0xA1A2A3A4;
  hh.u32Flags = 0x01020304;
  hh.u32Color = 0x00FF00FF;
  hh.u64UID = 0x0123456789ABCDEFull;
  hh.u32DisplayedOnChart = 0x05060708;
  hh.u32ClosestTP = 9, hh.u32ClosestDTG = 10, hh.u32ClosestBRG = 11;
  hh.u32MMCToSternixId = 0x0A0B0C0D;
  hh.ptOriginPt = POINT{0x10203040, 0x50607080};
  hh.u32PointsHash = 0xDEADBEEF;
  s->aTrackPoints[0] = POINT{-5, 6};
  s->aTrackPoints[2] = POINT{0x01020304, 0};
  // A recorded track goes out as version 1 with size 3080.
  auto b = vRecord(NAV_DATA_STERNIX, 1, 3080, 3, *s);
  T_NAV_DATA_vHostToBigEndian(b.data());
  vExpectHeader(b, 4, 1, 3080, 3);
  const U8* r = b.data() + 8;
  EXPECT_EQ(be32(r, 0), 2u);
  // The fields at 20, 24, 76, 92, 96 and 104 stay in host order, while count, colour and the
  // 64-bit id, high word first at 64, are swapped.
  EXPECT_EQ(le32(r, 20), 0xA1A2A3A4u);
  EXPECT_EQ(le32(r, 24), 0x01020304u);
  EXPECT_EQ(be32(r, 44), 0x00FF00FFu);
  EXPECT_EQ(be32(r, 64), 0x01234567u);
  EXPECT_EQ(be32(r, 68), 0x89ABCDEFu);
  EXPECT_EQ(le32(r, 76), 0x05060708u);
  // The three closest fields go out as zero even though they were set.
  EXPECT_EQ(be32(r, 80) | be32(r, 84) | be32(r, 88), 0u);
  EXPECT_EQ(le32(r, 92), 0x0A0B0C0Du);
  EXPECT_EQ(le32(r, 96), 0x10203040u);
  EXPECT_EQ(le32(r, 104), 0xDEADBEEFu);
  EXPECT_EQ((S32)be32(r, 256), -5);
  // Points start at 256, 8 bytes each; point 2 lies past the count of 2 and keeps host order.
  EXPECT_EQ(le32(r, 256 + 16), 0x01020304u);

  CardFile file;
  file.vWrite(b);
  NAV_DATA_STRUCTURE_HEADER h;
  STERNIX* p = (STERNIX*)file.pvRead(&h);
  ASSERT_NE(p, nullptr);
  // The record read back equals the source except for the closest fields, so these are cleared in
  // the expected copy before comparing.
  hh.u32ClosestTP = hh.u32ClosestDTG = hh.u32ClosestBRG = 0;
  EXPECT_EQ(memcmp(p, s.get(), sizeof(STERNIX)), 0);
  H_MEMORY_vFree(p);
}

TEST(NavData, OnlyAVersion2WSWaypointWithTheIceHoleIconGetsTheStayvoIcon) {
  struct {
    U8 u8Version;
    const char* pcName;
    U8 u8Icon;
  } const cases[] = {{2, "WS 12", 71}, {3, "WS 12", 31}, {2, "WP 12", 31}};
  for (const auto& c : cases) {
    auto b = vRecord(NAV_DATA_WAYPOINT, c.u8Version, 36, 4, tWaypoint(31, c.pcName));
    T_NAV_DATA_vHostToBigEndian(b.data());
    // The version byte is set after the conversion, so the file carries the version of the case.
    b[1] = c.u8Version;
    CardFile file;
    file.vWrite(b);
    NAV_DATA_STRUCTURE_HEADER h;
    WAYPOINT* p = (WAYPOINT*)file.pvRead(&h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->u8Icon, c.u8Icon) << c.pcName << " v" << (int)c.u8Version;
    // Every record read is reported as version 3 after the upgrade.
    EXPECT_EQ(h.u8Version, 3);
    H_MEMORY_vFree(p);
  }
}

TEST(NavData, AVersion2TrackUnrollsItsRingAndWrapsItsBox) {
  auto o = std::make_unique<TRACK_V2>();
  memset(o.get(), 0, sizeof(TRACK_V2));
  o->u16Count = 20;
  o->u16FirstDelta = 1990;
  o->ptFirst = POINT{20038290, 15433190};
  strcpy(o->sName, "OLD");
  for (U32 k = 0; k < 1999; ++k) o->aDelta[k] = {(S16)(k % 1000 + 1), (S16)(k % 1000 + 1)};
  // Written as a card file, then read.
  std::vector<U8> b(8 + sizeof(TRACK_V2));
  // Header bytes: type 1, version 2, size 8048 big-endian, index 4.
  b[0] = 1, b[1] = 2, b[2] = 8048 >> 8, b[3] = 8048 & 0xFF, b[5] = 4;
  U8* r = b.data() + 8;
  auto put16 = [](U8* p, U16 v) { p[0] = (U8)(v >> 8), p[1] = (U8)v; };
  auto put32 = [&](U8* p, U32 v) { put16(p, (U16)(v >> 16)), put16(p + 2, (U16)v); };
  // A version 2 record holds count, ring start and first point, then 4-byte deltas from offset 24
  // with no depth, then the name after 1999 deltas.
  put16(r, 20), put16(r + 2, 1990), put32(r + 8, 20038290), put32(r + 12, 15433190);
  // The old writer converted entries 0 to count - 1 of the array, not of
  // the ring: the rest stand as held.
  for (U32 k = 0; k < 1999; ++k) {
    if (k < 20) {
      put16(r + 24 + 4 * k, (U16)o->aDelta[k].x), put16(r + 26 + 4 * k, (U16)o->aDelta[k].y);
    } else {
      const U16 x = (U16)o->aDelta[k].x, y = (U16)o->aDelta[k].y;
      U8* q = r + 24 + 4 * k;
      q[0] = (U8)x, q[1] = (U8)(x >> 8), q[2] = (U8)y, q[3] = (U8)(y >> 8);
    }
  }
  memcpy(r + 24 + 4 * 1999, "OLD", 4);
  CardFile file;
  file.vWrite(b);
  NAV_DATA_STRUCTURE_HEADER h;
  TRACK* t = (TRACK*)file.pvRead(&h);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->sHeader.u16FirstDelta, 0);
  EXPECT_EQ(t->sHeader.u16Count, 20);
  for (U32 k = 0; k < 20; ++k) {
    // The ring starts at 1990, so delta k comes from 1990 + k up to 1998 and then wraps to 0: for
    // example k = 0 takes 1990, k = 8 takes 1998 and k = 9 takes 0.
    const U32 j = k < 9 ? 1990 + k : k - 9;
    EXPECT_EQ(t->aDelta[k].x, o->aDelta[j].x) << k;
    EXPECT_EQ(t->aDelta[k].u16Depth, 0);
  }
  // The first step (991) passes x = 20038300 and wraps before it enters the
  // box; y is clamped at the top.
  EXPECT_EQ(t->sHeader.ptLowerLeft.x, 20038290 + 991 - 40076600);
  EXPECT_EQ(t->sHeader.ptUpperRight.x, 20038290);
  EXPECT_EQ(t->sHeader.ptUpperRight.y, 15433198);
  H_MEMORY_vFree(t);
}

TEST(NavData, UntrustedCountsAndStatusesAreRefused) {
  struct {
    U8 u8Type, u8Version;
    std::vector<std::pair<size_t, U8>> bytes;  // set in the file form
  } const cases[] = {
      {NAV_DATA_ROUTE, 3, {{3, 51}}},
      {NAV_DATA_ROUTE, 2, {{3, 21}}},
      {NAV_DATA_TRACK, 3, {{0, 0x55}, {1, 0x4D}}},  // 21837 points
      {NAV_DATA_TRACK, 3, {{2, 0x55}, {3, 0x4B}}},  // ring start 21835
      {NAV_DATA_TRACK, 2, {{2, 0x07}, {3, 0xCF}}},  // ring start 1999
      {NAV_DATA_STERNIX, 1, {{2, 0x01}, {3, 0x61}}},  // 353 points
      {NAV_DATA_WAYPOINT, 3, {{0, 5}}},
      {NAV_DATA_WAYPOINT, 4, {{0, 1}}},
      {5, 1, {}},
  };
  for (const auto& c : cases) {
    // A zeroed buffer of a track's size with only the listed bytes set; a refused record comes
    // back with its header type set to 0.
    std::vector<U8> r(sizeof(TRACK), 0);
    for (auto [at, v] : c.bytes) r[at] = v;
    NAV_DATA_STRUCTURE_HEADER h{c.u8Type, c.u8Version, 0, 0, 0};
    T_NAV_DATA_vBigEndianToHost(&h, r.data());
    EXPECT_EQ(h.u8Type, 0) << (int)c.u8Type << " v" << (int)c.u8Version;
  }
}

TEST(NavData, TheNetworkFormPassesAFreeSlotAndUpgradesAnOldRoute) {
  // A free slot has zero status bits and 0xA5 everywhere else; its first 28 bytes must pass both
  // network conversions unchanged.
  WAYPOINT free{};
  memset(&free, 0xA5, sizeof free);
  free.u8Bits = 0;
  WAYPOINT w = free;
  T_NAV_DATA_vGNDHostToBigEndian(NAV_DATA_WAYPOINT, &w);
  EXPECT_EQ(memcmp(&w, &free, 28), 0);
  T_NAV_DATA_vGNDBigEndianToHost(3, NAV_DATA_WAYPOINT, &w);
  EXPECT_EQ(memcmp(&w, &free, 28), 0);

  ROUTE_V1 o{};
  o.u32CountBits = 2;
  o.u32DateTime = 5;
  o.anWaypoint[0] = 7, o.anWaypoint[1] = 8;
  strcpy(o.sName, "OLD ROUTE");
  auto b = vRecord(NAV_DATA_ROUTE, 1, 76, 6, o);
  ROUTE d{};
  // The destination is filled with 0xFF, so zeros in the ids past those the old route held show
  // the conversion cleared them.
  memset(&d, 0xFF, sizeof d);
  NAV_DATA_STRUCTURE_HEADER dh;
  // A version 1 route of 76 bytes is upgraded to the 136-byte version 3 form, and the function
  // returns that size.
  EXPECT_EQ(T_NAV_DATA_nConvertRecord(&dh, &d, b.data()), 136);
  EXPECT_EQ(dh.u8Version, 3);
  EXPECT_EQ(dh.u16Index, 6);
  // The upgraded count word keeps 2 and gains both top flag bits.
  EXPECT_EQ(d.u32CountBits, 0xC0000002u);
  EXPECT_STREQ(d.sName, "OLD ROUTE");
  EXPECT_EQ(d.anWaypoint[1], 8);
  EXPECT_EQ(d.anWaypoint[20], 0);
}

}  // namespace
