// The autopilot link's message bodies as they travel: the size of every
// record on the wire, the waypoint record's bytes, a recorded track inside
// its enciphered envelope, the command envelope's sizes and refusals, and
// the packed answer to a status report.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "source/autopilot/gmsg_keelar.h"
#include "source/common/u_klcrypt.h"
#include "source/lsvc/lsvc.h"

namespace {

std::vector<U8> Encode(const G_DATA_TYPE& type, const void* value) {
  U8* out = nullptr;
  S32 room = 0, count = 0;
  const S32 r = type.pfSerialize(value, &out, &room, &count, &type);
  std::vector<U8> bytes;
  if (r >= 0 && out != nullptr) bytes.assign(out, out + count);
  if (out != nullptr) H_MEMORY_vFree(out);
  return bytes;
}

// Decodes into a block the caller frees with the descriptor; null when
// refused.
void* Decode(const G_DATA_TYPE& type, const std::vector<U8>& bytes, S32* pResult = nullptr) {
  void* value = nullptr;
  S32 room = (S32)bytes.size(), count = 0;
  const S32 r = type.pfDeserialize(&value, bytes.data(), &room, &count, &type);
  if (pResult != nullptr) *pResult = r;
  return r < 0 ? nullptr : value;
}

U32 Le32(const std::vector<U8>& b, size_t at) {
  return (U32)b[at] | ((U32)b[at + 1] << 8) | ((U32)b[at + 2] << 16) | ((U32)b[at + 3] << 24);
}

class KeelarMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    U_KLCRYPT_vInit();
    U8 key[16], iv[16];
    for (int i = 0; i < 16; i++) key[i] = (U8)(0x30 + i), iv[i] = (U8)(0x80 + 3 * i);
    U_KLCRYPT_vSetDataKey(key);
    U_KLCRYPT_vSetIVector(iv);
  }
};

TEST_F(KeelarMessages, RecordsHaveTheirWireSizes) {
  GMSG_KEELAR_DBCONFIG items[2] = {{1, 2}, {3, 4}};
  U8 data[5] = {};
  const GMSG_KEELAR_REGISTER reg{0x02020000, 5000};
  const GMSG_KEELAR_STATUS status{};
  const GMSG_KEELAR_OPSTATUS op{};
  const GMSG_KEELAR_CMD cmd{};
  const GMSG_KEELAR_CFGITEM item{};
  const GMSG_KEELAR_CFGLIST list{0, 2, {2, items}};
  const GMSG_KEELAR_SWUPD swupd{};
  const GMSG_KEELAR_SCREENSHOT shot{1, 0, {5, data}};
  const GMSG_KELR_U_NAME_CHANGE name{};
  const GMSG_KELR_U_WAYPOINT waypoint{};
  const struct {
    const char* name;
    const G_DATA_TYPE& type;
    const void* value;
    size_t size;
  } cases[] = {
      {"REGISTER", DT_GMSG_KEELAR_REGISTER, &reg, 12},
      {"STATUS", DT_GMSG_KEELAR_STATUS, &status, 11},
      {"OPSTATUS", DT_GMSG_KEELAR_OPSTATUS, &op, 32},
      {"CMD", DT_GMSG_KEELAR_CMD, &cmd, 16},
      {"CFGITEM", DT_GMSG_KEELAR_CFGITEM, &item, 16},
      {"CFGLIST of two", DT_GMSG_KEELAR_CFGLIST, &list, 16 + 2 * 12},
      {"SWUPD", DT_GMSG_KEELAR_SWUPD, &swupd, 8},
      {"SCREENSHOT of five bytes", DT_GMSG_KEELAR_SCREENSHOT, &shot, 16 + 5},
      {"NAME_CHANGE", DT_GMSG_KELR_U_NAME_CHANGE, &name, 36},
      {"WAYPOINT", DT_GMSG_KELR_U_WAYPOINT, &waypoint, 64},
  };
  for (const auto& c : cases) {
    const std::vector<U8> bytes = Encode(c.type, c.value);
    EXPECT_EQ(bytes.size(), c.size) << c.name;
    ASSERT_GE(bytes.size(), 4u) << c.name;
    EXPECT_EQ(Le32(bytes, 0), 1u) << c.name << ": version word";
  }
  // The registration's fields in order after the version word.
  const std::vector<U8> r = Encode(DT_GMSG_KEELAR_REGISTER, &reg);
  EXPECT_EQ(Le32(r, 4), 0x02020000u);
  EXPECT_EQ(Le32(r, 8), 5000u);
}

TEST_F(KeelarMessages, WaypointAt45North93WestTravelsFieldByField) {
  GMSG_KELR_U_WAYPOINT w{};
  w.u32commFlags = 0x8100;
  const char* text = "DOCK";
  for (int i = 0; text[i] != '\0'; i++) w.uName[i] = (UCHAR16)text[i];
  w.u32DateTime = 0x01020304;
  w.u16depth = 250;
  w.u8icon = 7;
  w.u8status = 1;
  w.s32coordX = GMSG_KEELAR_s32FromDegrees(-93.0);
  w.s32coordY = GMSG_KEELAR_s32FromDegrees(45.0);
  EXPECT_EQ(w.s32coordX, -558000000);
  EXPECT_EQ(w.s32coordY, 270000000);
  const std::vector<U8> expected = {
      0x01, 0x00, 0x00, 0x00,                                      // version
      0x00, 0x81, 0x00, 0x00,                                      // flags: go-to, hold there
      'D',  0,    'O',  0,    'C',  0,    'K',  0,                 // name, UTF-16
      0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,
      0x04, 0x03, 0x02, 0x01,                                      // date and time
      0xFA, 0x00,                                                  // depth, cm
      0x07, 0x01,                                                  // icon, kind
      0x80, 0x98, 0xBD, 0xDE,                                      // X -558,000,000
      0x80, 0xDF, 0x17, 0x10,                                      // Y 270,000,000
      0,    0,    0,    0,    0,    0,    0,    0,                 // unique id
      0,    0,    0,    0,    0,    0,    0,    0};                // origin
  EXPECT_EQ(Encode(DT_GMSG_KELR_U_WAYPOINT, &w), expected);
  EXPECT_NEAR(GMSG_KEELAR_dToDegrees(w.s32coordX), -93.0, 1e-9);
}

TEST_F(KeelarMessages, RecordedTrackOf352PointsFillsItsEnvelope) {
  std::vector<S32> points(704);
  for (size_t i = 0; i < points.size(); i++) points[i] = (S32)(i * 1000) - 300000;
  GMSG_KELR_U_STERNIX t{};
  t.u32ClosestPt = 17;
  t.daPoints = {(S32)points.size(), points.data()};
  EXPECT_EQ(DT_GMSG_KELR_U_STERNIX.pfLength(&t, &DT_GMSG_KELR_U_STERNIX), 2900);
  const std::vector<U8> envelope = Encode(DT_KELR_U_STERNIX, &t);
  ASSERT_EQ(envelope.size(), 2928u);

  U8 iv[16];
  U_KLCRYPT_vGetIVector(iv);
  auto* back = static_cast<GMSG_KELR_U_STERNIX*>(Decode(DT_KELR_U_STERNIX, envelope));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->u32ClosestPt, 17u);
  ASSERT_EQ(back->daPoints.nMembers, 704);
  EXPECT_EQ(memcmp(back->daPoints.pData, points.data(), points.size() * sizeof(S32)), 0);
  DT_KELR_U_STERNIX.pfDeallocate(back, TRUE, &DT_KELR_U_STERNIX);
}

// Envelopes around plain payloads of 14 and 15 bytes.
struct FOURTEEN {
  U8 a[14];
};
struct FIFTEEN {
  U8 a[15];
};
const G_DATA_TYPE* const s_u8[] = {&DT_UNSIGNED8, nullptr};
const G_DATA_TYPE DT_FOURTEEN = G_DATA_TYPE_STANDARD("FOURTEEN", G_DF_FIXED_ARRAY, G_DU_NONE, 0, 14, 1, s_u8);
const G_DATA_TYPE DT_FIFTEEN = G_DATA_TYPE_STANDARD("FIFTEEN", G_DF_FIXED_ARRAY, G_DU_NONE, 0, 15, 1, s_u8);
U_KLCRYPT_DESCRIPTOR(DT_SEALED_FOURTEEN, DT_FOURTEEN);
U_KLCRYPT_DESCRIPTOR(DT_SEALED_FIFTEEN, DT_FIFTEEN);

TEST_F(KeelarMessages, CommandEnvelopeSizesAndRefusals) {
  const FOURTEEN fourteen{};
  const FIFTEEN fifteen{};
  EXPECT_EQ(Encode(DT_SEALED_FOURTEEN, &fourteen).size(), 32u);
  EXPECT_EQ(Encode(DT_SEALED_FIFTEEN, &fifteen).size(), 48u);

  const GMSG_KEELAR_CMD cmd{56, 0, 0};
  const std::vector<U8> sealed = Encode(DT_KEELAR_COMMAND, &cmd);
  ASSERT_EQ(sealed.size(), 48u);  // 18 + 16 bytes
  auto* back = static_cast<GMSG_KEELAR_CMD*>(Decode(DT_KEELAR_COMMAND, sealed));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->u32Command, 56u);
  DT_KEELAR_COMMAND.pfDeallocate(back, TRUE, &DT_KEELAR_COMMAND);

  // 16 bytes (below two blocks) and 40 (not whole blocks) are refused.
  for (size_t n : {16u, 40u}) {
    std::vector<U8> cut(sealed.begin(), sealed.begin() + std::min(n, sealed.size()));
    cut.resize(n);
    EXPECT_EQ(Decode(DT_KEELAR_COMMAND, cut), nullptr) << n << " bytes";
  }
  // A length word beyond the envelope: the plain envelope with length 31
  // in 48 bytes, enciphered as the link does.
  std::vector<U8> plain(48, 0);
  plain[16] = 31;
  U_KLCRYPT_vChainEncrypt(plain.data(), (U32)plain.size(), U_KLCRYPT_pu32DataEncryptKeys(),
                          U_KLCRYPT_DATA_ROUNDS);
  EXPECT_EQ(Decode(DT_KEELAR_COMMAND, plain), nullptr);
}

TEST(KeelarStatusAck, PacksDepthAndTemperature) {
  const struct {
    BOOLEAN active, depthValid;
    F64 depthFeet;
    BOOLEAN tempValid;
    F64 tempF;
    U32 word;
  } cases[] = {
      {FALSE, TRUE, 10.0, TRUE, 60.0, 0x00000000},       // neither connected nor starting up
      {TRUE, TRUE, 0.0, TRUE, 0.0, 0x80000000},          // both valid, both zero
      {TRUE, TRUE, 5000.0, FALSE, 0.0, 0x807F0FFE},      // depth beyond the field, no temperature
      {TRUE, FALSE, 0.0, TRUE, 130.0, 0x807E0FFF},       // no depth, temperature beyond the field
      {TRUE, FALSE, 0.0, FALSE, 0.0, 0x807F0FFF},        // neither known
      {TRUE, TRUE, 12.5, TRUE, 67.4, 0x80430000 | 13},   // rounded to the nearest
      {TRUE, TRUE, 4000.2, TRUE, 100.4, 0x80640FA0},     // values inside the fields
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GMSG_KEELAR_u32PackStatusAck(c.active, c.depthValid, c.depthFeet, c.tempValid, c.tempF), c.word)
        << std::hex << c.word;
  }
}

}  // namespace
