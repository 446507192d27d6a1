// AIS decoding: the payload reader's raw fields, the sentence checks and
// reassembly, the target records and the pool. Payloads are built field by
// field (tests/support/ais_encode.h) so each case names the values it sends.
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "source/serial/ais_manager.h"
#include "source/serial/ais_targets.h"
#include "source/serial/serial_upcalls.h"
#include "tests/support/ais_encode.h"

namespace {

using aistest::Bits;

// Records one call of the installed delete-target-list-index upcall: the MMSI and the slot index
// it was given.
struct ListNotice {
  U32 mmsi;
  S32 index;
};
// Calls in the order they arrived; SetUp clears it so each test sees only its own notices.
std::vector<ListNotice> s_notices;
// Installed as the upcall in SetUp; the full-pool test expects exactly one call, naming the
// evicted target's MMSI and its former slot.
void vListNotice(U32 mmsi, S32 index) { s_notices.push_back({mmsi, index}); }

// Decodes the armoured payload text into a message record, or nullptr for types without one; each
// non-null result is released with AISReader::vDispose.
AISMessage* Read(const std::string& payload) { return AISReader::ReadAISBlob(payload.c_str(), 0); }

// Each test gets a freshly allocated pool, initialised by ais_InitStruct, and a recording upcall.
class AisPool : public ::testing::Test {
 protected:
  void SetUp() override {
    pool = std::make_unique<AISPOOL>();
    (void)ais_InitStruct(pool.get());
    s_notices.clear();
    // TearDown uninstalls the upcall, so tests outside this fixture never push into s_notices.
    T_NAV_vDeleteTargetListIndex_Install(&vListNotice);
  }
  void TearDown() override { T_NAV_vDeleteTargetListIndex_Install(nullptr); }
  // count and number are outputs that are thrown away; time is passed by pointer and ends up as
  // the slot's ReceiveLastTime (1234 in, 1234 out in the example test); port keeps the reassembly
  // of different inputs apart.
  U32 Decode(const std::string& sentence, U32 time = 100, U32 port = 0) {
    U32 count = 0, number = 0;
    return ais_DecodeVDM(pool.get(), &count, &number, sentence.c_str(), &time, port);
  }
  // Only the last sentence's status is returned, so an early fragment's failure is hidden unless
  // the final one fails too.
  U32 DecodeAll(const std::vector<std::string>& sentences, U32 time = 100, U32 port = 0) {
    U32 status = 0;
    for (const std::string& s : sentences) status = Decode(s, time, port);
    return status;
  }
  // The slot is not range-checked; slots past NumOfTargets read as records whose validTarget is
  // false.
  const aisTargetINFO& T(int slot) const { return pool->TargetStruct[slot].aisInfo; }
  // Pool order, which the insertion tests expect to be ascending by MMSI.
  std::vector<U32> Mmsis() const {
    std::vector<U32> out;
    for (UINT i = 0; i < pool->NumOfTargets; ++i) out.push_back(T((int)i).MMSI);
    return out;
  }
  std::unique_ptr<AISPOOL> pool;
};

// A one-sentence class A position report with a fixed position and course; sog is in tenths of a
// knot (55 reads as 5.5 knots).
std::string PositionSentence(int mmsi, int sog = 100) {
  aistest::PosA p;
  p.mmsi = mmsi;
  p.sog = sog;
  p.lon = 600000;
  p.lat = 600000;
  p.cog = 900;
  p.heading = 90;
  p.second = 10;
  return aistest::Sentences(aistest::Msg123(p), 0)[0];
}

// ------------------------------------------------------ payload reader

TEST(AisReader, ClassAExampleReadsItsRawFields) {
  // A known sentence payload; the reader keeps the raw integers, and the pool scales them later
  // (Sog 245 to 24.5 knots, Cog 634 to 63.4 degrees).
  AISMessage* m = Read("13aEOK003mwewM0O952RNQL80000");
  ASSERT_NE(m, nullptr);
  auto* r = dynamic_cast<AISClassAPositionReport*>(m);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->MessageType, 1);
  EXPECT_EQ(r->MMSI, 244670316);
  EXPECT_EQ(r->NavigationStatus, 0);
  EXPECT_EQ(r->Rot, 0);
  EXPECT_EQ(r->Sog, 245);
  EXPECT_EQ(r->PositionAccuracy, 1);
  // Positions are in 1/10000 minute: -2360416 / 600000 = -3.9340267 degrees and 32654602 / 600000
  // = 54.4243367 degrees, the values the pool test expects.
  EXPECT_EQ(r->Longitude, -2360416);
  EXPECT_EQ(r->Latitude, 32654602);
  EXPECT_EQ(r->Cog, 634);
  EXPECT_EQ(r->TrueHeading, 46);
  EXPECT_EQ(r->TimeStamp, 4);
  AISReader::vDispose(m);
}

TEST(AisReader, SignedFieldsAndShortPayloads) {
  aistest::PosA p;
  p.mmsi = 1;
  // Only the sign bit of the 27-bit latitude is set, and all 28 longitude bits are ones, so both
  // must be sign-extended to read back unchanged.
  p.lat = -67108864;  // 1 followed by 26 zero bits
  p.lon = -1;         // all ones
  AISMessage* m = Read(aistest::Msg123(p).payload());
  auto* r = dynamic_cast<AISClassAPositionReport*>(m);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Latitude, -67108864);
  EXPECT_EQ(r->Longitude, -1);
  AISReader::vDispose(m);
  // A payload that ends after the MMSI reads the missing fields as 0 and
  // nothing beyond its text.
  const std::string whole = "13aEOK003mwewM0O952RNQL80000";
  // Seven characters are 42 bits: 6 of type, 2 of repeat and 30 of MMSI fit, so the MMSI is whole
  // and everything after it is missing.
  m = Read(whole.substr(0, 7));
  r = dynamic_cast<AISClassAPositionReport*>(m);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->MMSI, 244670316);
  EXPECT_EQ(r->Sog, 0);
  EXPECT_EQ(r->Latitude, 0);
  EXPECT_EQ(r->TimeStamp, 0);
  AISReader::vDispose(m);
}

TEST(AisReader, TypesWithoutARecord) {
  // In the six-bit armouring, '0' is type 0, '4' type 4 and 'E' type 21, both of the latter listed
  // as unread in the capture test; 'w' is type 63 and the empty payload has no type at all.
  for (const char* payload : {"0", "4000000", "E000000", "", "w0000"}) {
    EXPECT_EQ(Read(payload), nullptr) << payload;
  }
}

TEST(AisReader, TextFields) {
  struct Row {
    std::string name;
    std::string expected;
  } rows[] = {{"QUEEN", "QUEEN"}, {"    ", "    "}, {"A B-7?", "A B-7?"}};
  for (const Row& row : rows) {
    aistest::Static5 v;
    v.mmsi = 5;
    v.name = row.name;
    AISMessage* m = Read(aistest::Msg5(v).payload());
    auto* r = dynamic_cast<AISClassAExtendedPositionReport*>(m);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->Name, row.expected.c_str());
    AISReader::vDispose(m);
  }
}

TEST(AisReader, Message24PartB) {
  // Part number 1 marks part B: ship type 37, a call sign and dimensions of 10, 5, 2 and 3 metres.
  AISMessage* m = Read(aistest::Msg24B(338000001, 1, 37, "WDX1234", 10, 5, 2, 3).payload());
  auto* r = dynamic_cast<AISClassBExtendedPositionReport*>(m);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->PartNumber, 1);
  EXPECT_EQ(r->ShipType, 37);
  EXPECT_STREQ(r->CallSign, "WDX1234");
  // The dimensions arrive packed in a single field; the decoder splits them back into A to D.
  PosDimDecoder d;
  d.Init(r->DimensionReference);
  EXPECT_EQ(d.A, 10);
  EXPECT_EQ(d.B, 5);
  EXPECT_EQ(d.C, 2);
  EXPECT_EQ(d.D, 3);
  AISReader::vDispose(m);
}

TEST(AisReader, CountryOfAnMmsi) {
  struct Row {
    S32 mmsi;
    const char* country;
  } rows[] = {{211234567, "Germany"},       {366123456, "USA"},          {338000001, "USA"},
              {999000000, "UnKnown"},       {42, "UnKnown"},             {201000000, "Albania"},
              {208000000, "Vatican"},       {232000000, "United Kingdom"}, {279000000, "Serbia Montenegro"},
              {607000000, "St Paul Amsterdam Is"}, {618000000, "Crozet Arch"}, {635000000, "Kerguelen Is"},
              {-211000000, "UnKnown"}};
  // The country comes from the MMSI's leading digits, and values that do not match an entry, such
  // as 999000000, 42 or a negative MMSI, give "UnKnown".
  for (const Row& row : rows) EXPECT_STREQ(GetRegInfoFromMMSI(row.mmsi), row.country) << row.mmsi;
}

// ------------------------------------------------------------ sentences

TEST_F(AisPool, ExampleSentenceEntersAnEmptyPool) {
  // The receive time passed here, 1234, must reappear in the slot.
  ASSERT_EQ(Decode("AIVDM,1,1,,A,13aEOK003mwewM0O952RNQL80000,0*0A", 1234), AIS_OK);
  ASSERT_EQ(pool->NumOfTargets, 1u);
  const aisTargetINFO& t = T(0);
  EXPECT_TRUE(t.validTarget);
  EXPECT_EQ(t.MMSI, 244670316u);
  EXPECT_EQ(t.LastMsg, 1);
  EXPECT_EQ(t.NavStatus, UNDER_WAY_USING_ENGINE);
  EXPECT_EQ(t.Rot.Value, 0.0);
  EXPECT_TRUE(t.Rot.Right);
  EXPECT_NEAR(t.Sog, 24.5, 1e-9);
  EXPECT_EQ(t.PosAccuracy, LOWER_TEN_METERS);
  EXPECT_NEAR(t.Latitude, 54.4243367, 1e-7);
  EXPECT_NEAR(t.Longitude, -3.9340267, 1e-7);
  EXPECT_NEAR(t.Cog, 63.4, 1e-9);
  EXPECT_EQ(t.TrueHeading, 46u);
  EXPECT_EQ(t.TimeStamp_UTCsec, 4);
  // Every field a type 1 message carries is marked valid when none holds its not-available value.
  for (int flag : {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, NAVSTATUS_FLAG_INDEX, ROT_FLAG_INDEX, SOG_FLAG_INDEX,
                   POSACC_FLAG_INDEX, SHIPPOS_FLAG_INDEX, COG_FLAG_INDEX, TRUEHEAD_FLAG_INDEX, UTCSEC_FLAG_INDEX}) {
    EXPECT_TRUE(t.validityFlag[flag]) << flag;
  }
  EXPECT_EQ(pool->TargetStruct[0].ReceiveLastTime, 1234);
  // Only slot 0 is filled.
  EXPECT_FALSE(pool->TargetStruct[1].aisInfo.validTarget);
}

// The rows reject a fill of 6 bits, channel C, a two-digit sequence identifier, a non-integer or
// zero fragment count, an empty or missing fill field and truncated sentences; an empty channel or
// "2" is accepted.
TEST_F(AisPool, FieldChecks) {
  const std::string payload = "13aEOK003mwewM0O952RNQL80000";
  struct Row {
    std::string sentence;
    U32 status;
  } rows[] = {
      {aistest::Sentence(1, 1, "", "A", payload, 6), AIS_BAD_SENTENCE},
      {aistest::Sentence(1, 1, "", "C", payload, 0), AIS_BAD_SENTENCE},
      {aistest::Sentence(1, 1, "", "", payload, 0), AIS_OK},
      {aistest::Sentence(1, 1, "", "2", payload, 0), AIS_OK},
      {aistest::Sentence(1, 1, "10", "A", payload, 0), AIS_BAD_SENTENCE},
      {"AIVDM,1.0,1,,A," + payload + ",0*00", AIS_BAD_SENTENCE},
      {"AIVDM,0,1,,A," + payload + ",0*00", AIS_BAD_SENTENCE},
      {"AIVDM,1,1,,A," + payload + ",*00", AIS_BAD_SENTENCE},
      {"AIVDM,1,1,,A," + payload, AIS_BAD_SENTENCE},
      {"AIVDM", AIS_BAD_SENTENCE},
      {"", AIS_BAD_SENTENCE},
  };
  for (const Row& row : rows) {
    (void)ais_InitStruct(pool.get());
    EXPECT_EQ(Decode(row.sentence), row.status) << row.sentence;
    EXPECT_EQ(pool->NumOfTargets, row.status == AIS_OK ? 1u : 0u) << row.sentence;
  }
}

// Each field carries its not-available value: rate -128, speed 1023, course 3600, heading 511,
// second 60, longitude 181 degrees (108600000 / 600000) and latitude 91 degrees. Status 3 is an
// ordinary status, and accuracy has no such value.
TEST_F(AisPool, AllNotAvailableLeavesOnlyIdentityStatusAndAccuracy) {
  aistest::PosA p;
  p.mmsi = 211000001;
  p.status = 3;
  p.rot = -128;
  p.sog = 1023;
  p.cog = 3600;
  p.heading = 511;
  p.second = 60;
  p.lon = 108600000;
  p.lat = 54600000;
  ASSERT_EQ(DecodeAll(aistest::Sentences(aistest::Msg123(p), 0)), AIS_OK);
  std::vector<int> valid;
  for (int flag = 0; flag < LAST_VALFLAG_INDEX; ++flag) {
    if (T(0).validityFlag[flag]) valid.push_back(flag);
  }
  EXPECT_EQ(valid, (std::vector<int>{MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, NAVSTATUS_FLAG_INDEX, POSACC_FLAG_INDEX}));
}

// The rate indicator is signed and squared: ROT = (indicator / 4.733)^2
// degrees a minute; 127 and -127 turn at a rate not known, -128 is not
// available.
TEST_F(AisPool, RateOfTurn) {
  // Example: raw 1 gives 1 / 4.733^2 = 0.0446 degrees a minute, turning right; raw -5 gives 25 /
  // 4.733^2, turning left.
  struct Row {
    int raw;
    double value;
    bool right;
    bool valid;
  } rows[] = {{0, 0, true, true},
              {1, 1 / (4.733 * 4.733), true, true},
              {-5, 25 / (4.733 * 4.733), false, true},
              {126, 126 * 126 / (4.733 * 4.733), true, true},
              {-126, 126 * 126 / (4.733 * 4.733), false, true},
              {127, AIS_ROT_RATE_UNKNOWN, true, true},
              {-127, AIS_ROT_RATE_UNKNOWN, false, true},
              {-128, 0, false, false}};
  for (const Row& row : rows) {
    aistest::PosA p;
    p.mmsi = 300000000;
    p.rot = row.raw;
    (void)ais_InitStruct(pool.get());
    ASSERT_EQ(DecodeAll(aistest::Sentences(aistest::Msg123(p), 0)), AIS_OK);
    const aisTargetINFO& t = T(0);
    EXPECT_EQ(t.validityFlag[ROT_FLAG_INDEX] != FALSE, row.valid) << row.raw;
    // For -128 only the cleared flag is checked; value and direction are not meaningful.
    if (!row.valid) continue;
    EXPECT_NEAR(t.Rot.Value, row.value, 1e-9) << row.raw;
    EXPECT_EQ(t.Rot.Right != FALSE, row.right) << row.raw;
  }
}

// Stations send first fragments of 64 payload characters (their sentences
// are longer than NMEA's 82 characters): such a fragment is taken whole. A
// fragment that would carry the message beyond the 126 characters a message
// holds drops the message whole: no part of it reaches the pool.
TEST_F(AisPool, LongFragmentIsTakenWholeAndAnOverrunDropped) {
  aistest::Static5 v;
  v.mmsi = 235000001;
  v.name = "LONG FRAGMENT";
  v.callsign = "ABC";
  v.destination = "HARBOUR";
  v.shiptype = 70;
  int fill = 0;
  // A type 5 payload is longer than 64 characters, so the message needs a second fragment; fill is
  // the bit count of the last character.
  const std::string payload = aistest::Msg5(v).payload(&fill);
  ASSERT_GT(payload.size(), 64u);
  const std::string first = payload.substr(0, 64), rest = payload.substr(64);
  EXPECT_EQ(Decode(aistest::Sentence(2, 1, "3", "A", first, 0)), AIS_OK);
  EXPECT_EQ(Decode(aistest::Sentence(2, 2, "3", "A", rest, fill)), AIS_OK);
  ASSERT_EQ(pool->NumOfTargets, 1u);
  EXPECT_STREQ((const char*)T(0).Name, "LONG FRAGMENT");
  EXPECT_STREQ((const char*)T(0).Destination, "HARBOUR");
  // 64 and 63 characters: one more than a message holds.
  v.mmsi = 235000002;
  // Padded to 127 characters, so that 64 plus 63 exceeds the 126 a message holds by one.
  const std::string padded = aistest::Msg5(v).payload(&fill) + std::string(127 - payload.size(), '0');
  EXPECT_EQ(Decode(aistest::Sentence(3, 1, "4", "A", padded.substr(0, 64), 0)), AIS_OK);
  EXPECT_EQ(Decode(aistest::Sentence(3, 2, "4", "A", padded.substr(64, 63), 0)), AIS_BAD_SENTENCE);
  // Once the overrun has dropped the message, a third fragment finds nothing to join and is
  // rejected as well.
  EXPECT_EQ(Decode(aistest::Sentence(3, 3, "4", "A", "0", 0)), AIS_BAD_SENTENCE);
  EXPECT_EQ(pool->NumOfTargets, 1u);
}

// Texts as shown and compared: without the trailing blanks and '@' of the
// message's padding; the record keeps what the message held.
TEST(AisText, TrailingPaddingIsNotPartOfTheText) {
  struct Row {
    const char* text;
    size_t length;
  } rows[] = {{"SEA WOLF", 8}, {"SEA WOLF    ", 8}, {"SEA WOLF@@@@", 8}, {"AB @ @", 2}, {"    ", 0}, {"", 0},
              {" LEADING", 8}};
  for (const Row& row : rows) {
    // The field is zero-filled, so the copied text (at most 12 characters here) is terminated.
    UCHAR field[21] = {};
    memcpy(field, row.text, strlen(row.text));
    // Trailing blanks and '@' are stripped even when they alternate ("AB @ @" gives 2); leading
    // blanks count.
    EXPECT_EQ(ais_TextLength(field, sizeof field), row.length) << row.text;
  }
  const UCHAR full[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', ' '};  // no terminator within the field
  // With no terminator, the length is bounded by the field size, and the trailing blank is then
  // dropped.
  EXPECT_EQ(ais_TextLength(full, sizeof full), 7u);
}

TEST_F(AisPool, Message24Parts) {
  const int mmsi = 338123456;
  // Part A carries only the name, so the call sign and ship type flags stay cleared until part B
  // arrives.
  ASSERT_EQ(DecodeAll(aistest::Sentences(aistest::Msg24A(mmsi, "SEA WOLF"), 0)), AIS_OK);
  EXPECT_STREQ((const char*)T(0).Name, "SEA WOLF");
  EXPECT_TRUE(T(0).validityFlag[NAME_FLAG_INDEX]);
  EXPECT_FALSE(T(0).validityFlag[CALLSIGN_FLAG_INDEX]);
  EXPECT_FALSE(T(0).validityFlag[SHIPTYPE_FLAG_INDEX]);
  struct Row {
    int part;
    bool valid;
  } rows[] = {{1, true}, {2, false}, {1, true}, {3, false}};
  for (const Row& row : rows) {
    ASSERT_EQ(DecodeAll(aistest::Sentences(aistest::Msg24B(mmsi, row.part, 36, "WAB123", 8, 2, 1, 2), 0)), AIS_OK);
    ASSERT_EQ(pool->NumOfTargets, 1u);
    for (int flag : {CALLSIGN_FLAG_INDEX, SHIPTYPE_FLAG_INDEX, SHIPDIM_FLAG_INDEX}) {
      EXPECT_EQ(T(0).validityFlag[flag] != FALSE, row.valid) << "part " << row.part << " flag " << flag;
    }
    EXPECT_TRUE(T(0).validityFlag[NAME_FLAG_INDEX]) << row.part;
    EXPECT_STREQ((const char*)T(0).Name, "SEA WOLF");
    if (row.valid) {
      EXPECT_STREQ((const char*)T(0).CallSign, "WAB123");
      EXPECT_EQ(T(0).ShipType, 36);
      EXPECT_EQ(T(0).ShipDimension.DimBow_A, 8u);
    }
  }
}

TEST_F(AisPool, StaticDataValues) {
  struct Row {
    const char* what;
    aistest::Static5 v;
    bool dims, eta;
  };
  aistest::Static5 base;
  base.mmsi = 244000001;
  base.imo = 9134270;
  base.callsign = "3FOF8";
  base.name = "EVER DIADEM";
  base.shiptype = 70;
  // Bow 225 and stern 70, ETA 15 May at 14:00, draught 122 in tenths of a metre (12.2 m).
  base.bow = 225, base.stern = 70, base.port = 1, base.starboard = 31;
  base.month = 5, base.day = 15, base.hour = 14, base.minute = 0;
  base.draught = 122;
  base.destination = "NEW YORK";
  Row rows[] = {{"all", base, true, true}, {"no A nor B", base, false, true}, {"hour 24", base, true, false},
                {"no ETA", base, true, false}};
  // With bow and stern both 0 the dimensions are invalid, although port and starboard are set;
  // hour 24 alone, or the all-not-available date and time, invalidates the ETA.
  rows[1].v.bow = rows[1].v.stern = 0;
  rows[2].v.hour = 24;
  rows[3].v.month = 0, rows[3].v.day = 0, rows[3].v.hour = 24, rows[3].v.minute = 60;
  for (const Row& row : rows) {
    (void)ais_InitStruct(pool.get());
    ASSERT_EQ(DecodeAll(aistest::Sentences(aistest::Msg5(row.v), 3)), AIS_OK) << row.what;
    ASSERT_EQ(pool->NumOfTargets, 1u) << row.what;
    const aisTargetINFO& t = T(0);
    EXPECT_STREQ((const char*)t.Name, "EVER DIADEM");
    EXPECT_STREQ((const char*)t.CallSign, "3FOF8");
    EXPECT_STREQ((const char*)t.Destination, "NEW YORK");
    EXPECT_EQ(t.IMO, 9134270u);
    EXPECT_NEAR(t.Draught, 12.2, 1e-9);
    EXPECT_EQ(t.ShipType, 70);
    EXPECT_EQ(t.validityFlag[SHIPDIM_FLAG_INDEX] != FALSE, row.dims) << row.what;
    EXPECT_EQ(t.validityFlag[ETA_FLAG_INDEX] != FALSE, row.eta) << row.what;
    if (row.eta) {
      // The ETA is stored as day, month and hour digits: 15 and 05 give Date 150500, and 14:00
      // gives Time 140000.
      EXPECT_EQ(t.Eta.Date, 150500u);
      EXPECT_EQ(t.Eta.Time, 140000u);
    }
  }
}

// Fragments join only with the earlier fragments of the same message:
// anything else drops the partial message and never mixes two vessels.
TEST_F(AisPool, Reassembly) {
  aistest::Static5 a;
  a.mmsi = 244000001;
  a.name = "ALPHA";
  a.shiptype = 70;
  aistest::Static5 b = a;
  b.mmsi = 244000002;
  b.name = "BRAVO";
  // The two vessels' messages carry different sequence identifiers, 1 and 2, which the "other
  // identifier" row depends on.
  const auto fa = aistest::Sentences(aistest::Msg5(a), 1);
  const auto fb = aistest::Sentences(aistest::Msg5(b), 2);
  ASSERT_EQ(fa.size(), 2u);
  // The same message as fa, sent on channel B, to check that a fragment on another channel does
  // not join.
  const auto fa2OnB = aistest::Sentences(aistest::Msg5(a), 1, "B");
  const std::string single = PositionSentence(211000009);
  struct Row {
    const char* what;
    std::vector<std::string> sentences;
    std::vector<U32> ports;
    std::vector<U32> mmsis;  // in the pool afterwards
  } rows[] = {
      {"in order", {fa[0], fa[1]}, {}, {244000001}},
      {"a single-sentence message between", {fa[0], single, fa[1]}, {}, {211000009, 244000001}},
      {"second fragment alone", {fa[1]}, {}, {}},
      {"second before first", {fa[1], fa[0]}, {}, {}},
      {"interleaved vessels", {fa[0], fb[0], fa[1], fb[1]}, {}, {}},
      {"other identifier", {fa[0], fb[1]}, {}, {}},
      {"other channel", {fa[0], fa2OnB[1]}, {}, {}},
      {"other port", {fa[0], fa[1]}, {11, 12}, {}},
      {"same port", {fa[0], fa[1]}, {12, 12}, {244000001}},
      {"repeated second", {fa[0], fa[1], fa[1]}, {}, {244000001}},
  };
  for (const Row& row : rows) {
    (void)ais_InitStruct(pool.get());
    (void)Decode(fb[1]);  // no partial message held
    for (size_t i = 0; i < row.sentences.size(); ++i) {
      (void)Decode(row.sentences[i], 100, row.ports.empty() ? 0 : row.ports[i]);
    }
    EXPECT_EQ(Mmsis(), row.mmsis) << row.what;
    // Names are checked as well, so fragments of two vessels merged under one MMSI would fail.
    for (UINT i = 0; i < pool->NumOfTargets; ++i) {
      if (T((int)i).MMSI == 244000001u) EXPECT_STREQ((const char*)T((int)i).Name, "ALPHA") << row.what;
      if (T((int)i).MMSI == 244000002u) EXPECT_STREQ((const char*)T((int)i).Name, "BRAVO") << row.what;
    }
  }
}

TEST_F(AisPool, InsertionAndRemovalKeepMmsiOrder) {
  // Each receive time equals the MMSI, so moved slots can be traced by their times.
  for (int mmsi : {300, 100, 500, 200, 400}) ASSERT_EQ(Decode(PositionSentence(mmsi), (U32)mmsi), AIS_OK);
  EXPECT_EQ(Mmsis(), (std::vector<U32>{100, 200, 300, 400, 500}));
  pool->TargetStruct[1].bAisAlarmActive = TRUE;
  pool->TargetStruct[3].bAisAlarmCleared = TRUE;
  // A lower MMSI enters slot 0; the others move up with their times and flags.
  ASSERT_EQ(Decode(PositionSentence(50), 50), AIS_OK);
  EXPECT_EQ(Mmsis(), (std::vector<U32>{50, 100, 200, 300, 400, 500}));
  EXPECT_EQ(pool->TargetStruct[2].ReceiveLastTime, 200);
  EXPECT_TRUE(pool->TargetStruct[2].bAisAlarmActive);
  EXPECT_TRUE(pool->TargetStruct[4].bAisAlarmCleared);
  EXPECT_FALSE(pool->TargetStruct[0].bAisAlarmActive);
  // The same MMSI again updates its slot and its time.
  ASSERT_EQ(Decode(PositionSentence(300, 55), 999), AIS_OK);
  EXPECT_EQ(pool->NumOfTargets, 6u);
  EXPECT_NEAR(T(3).Sog, 5.5, 1e-9);
  EXPECT_EQ(pool->TargetStruct[3].ReceiveLastTime, 999);
  // Removal of slot 3 of 6.
  ais_RemoveTarget(pool.get(), 3);
  EXPECT_EQ(Mmsis(), (std::vector<U32>{50, 100, 200, 400, 500}));
  EXPECT_EQ(pool->TargetStruct[3].ReceiveLastTime, 400);
  EXPECT_TRUE(pool->TargetStruct[3].bAisAlarmCleared);
  EXPECT_FALSE(pool->TargetStruct[5].aisInfo.validTarget);
}

TEST_F(AisPool, WithdrawnValueStaysWithdrawnUntilReported) {
  aistest::PosB b;
  b.mmsi = 338000002;
  b.sog = 52;
  b.cog = 100;
  ASSERT_EQ(DecodeAll(aistest::Sentences(aistest::Msg18_19(b), 0)), AIS_OK);
  EXPECT_TRUE(T(0).validityFlag[SOG_FLAG_INDEX]);
  // 1023 is the not-available speed: the flag clears, but the stored speed is left as it was.
  b.sog = 1023;
  ASSERT_EQ(DecodeAll(aistest::Sentences(aistest::Msg18_19(b), 0)), AIS_OK);
  EXPECT_FALSE(T(0).validityFlag[SOG_FLAG_INDEX]);
  EXPECT_NEAR(T(0).Sog, 5.2, 1e-9);  // the old value kept, no longer valid
}

// A 151st MMSI replaces the target heard longest ago; the list is told.
TEST_F(AisPool, FullPoolReplacesTheOldestTarget) {
  for (int i = 0; i < 150; ++i) {
    // Receive times fall from 5000, except MMSI 1070, which gets 1000 and so is the target heard
    // longest ago.
    ASSERT_EQ(Decode(PositionSentence(1000 + i), (U32)(5000 - (i == 70 ? 4000 : i))), AIS_OK);
  }
  ASSERT_EQ(pool->NumOfTargets, 150u);
  // 999999 is above every MMSI in the pool, so it must end up in the last slot.
  ASSERT_EQ(Decode(PositionSentence(999999), 6000), AIS_OK);
  T_NMEA_vAisReportDropped();
  EXPECT_EQ(pool->NumOfTargets, 150u);
  const std::vector<U32> mmsis = Mmsis();
  EXPECT_EQ(std::count(mmsis.begin(), mmsis.end(), 1070u), 0);
  EXPECT_EQ(mmsis.back(), 999999u);
  EXPECT_TRUE(std::is_sorted(mmsis.begin(), mmsis.end()));
  ASSERT_EQ(s_notices.size(), 1u);
  EXPECT_EQ(s_notices[0].mmsi, 1070u);
  // The notice names the slot the evicted target held before the pool was reordered.
  EXPECT_EQ(s_notices[0].index, 70);
}

}  // namespace
