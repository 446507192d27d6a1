// The antenna's command frames as they leave the unit: each sender's
// datagrams are caught at the transport and compared byte for byte; refused
// parameters send nothing and are traced as a failed send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/radar/radar_types.h"
#include "source/radar/u_radar_server.h"

namespace {

std::vector<std::vector<U8>> s_sent;
// Stands in for the transport. It copies each datagram's bytes into s_sent and reports success, so
// a missing frame can only come from the sender itself.
BOOLEAN Capture(const U8* data, U32 length) {
  s_sent.emplace_back(data, data + length);
  return TRUE;
}

using Frames = std::vector<std::vector<U8>>;

// Runs one send with Capture installed and stdout caught, and returns the frames in the order they
// were sent. The trace is copied out only when a pointer is given. Resetting the transport to
// nullptr afterwards stops later code from writing into s_sent unnoticed.
template <typename F>
Frames Sent(F&& send, std::string* trace = nullptr) {
  // Clearing first means the result holds only this call's frames.
  s_sent.clear();
  U_RADAR_SERVER_vSetTransport(&Capture);
  // Stdout is captured around the send alone, so the trace holds only what that send printed.
  testing::internal::CaptureStdout();
  send();
  const std::string out = testing::internal::GetCapturedStdout();
  if (trace != nullptr) *trace = out;
  U_RADAR_SERVER_vSetTransport(nullptr);
  return s_sent;
}

// Each case compares every datagram of one call with its expected frames, in order. One call can
// send several frames, as image size, radar data and the preset request do.
TEST(RadarCommands, GoldenFrames) {
  struct CASE {
    const char* name;
    void (*send)(void);
    Frames expected;
  };
  const CASE cases[] = {
      {"gain 255", [] { U_RADAR_SERVER_vOnSetGain(255); }, {{'$', 0x47, 0xFF, 0x0D}}},
      {"FTC 8", [] { U_RADAR_SERVER_vOnSetFTC(8); }, {{'&', 0x46, 0x88, 0x0D}}},
      {"FTC 9 is off", [] { U_RADAR_SERVER_vOnSetFTC(9); }, {{'&', 0x46, 0x00, 0x0D}}},
      {"range index 16", [] { U_RADAR_SERVER_vOnSetOpRange(16); }, {{'&', 0x21, 0x5B, 0x40, 0x0D}}},
      {"range index 0", [] { U_RADAR_SERVER_vOnSetOpRange(0); }, {{'&', 0x20, 0x00, 0xE7, 0x0D}}},
      {"sector 1000..24, heading 0", [] { U_RADAR_SERVER_vOnSectorTransmissionOff(1000, 24, 1024); },
       {{'&', 0x9C, 0x03, 0xE8, 0x00, 0x18, 0x0D}}},
      {"sector 1000..24, heading 10", [] { U_RADAR_SERVER_vOnSectorTransmissionOff(1000, 24, 1024 - 10); },
       {{'&', 0x9C, 0x03, 0xD4, 0x00, 0x04, 0x0D}}},
      {"park 90 degrees", [] { U_RADAR_SERVER_vOnParkPosition(90.0f); }, {{'&', 0xAA, 0x01, 0x00, 0x0D}}},
      {"park 0 degrees", [] { U_RADAR_SERVER_vOnParkPosition(0.0f); }, {{'&', 0xAA, 0x00, 0x00, 0x0D}}},
      {"image size", [] { U_RADAR_SERVER_vOnSetImageSize(); },
       {{'&', 0x78, 0x01, 0xE0, 0x0D}, {'&', 0x79, 0x01, 0xE0, 0x0D}}},
      {"radar data", [] { U_RADAR_SERVER_vOnRadarData(512, 1024, 4, 4); },
       {{'&', 0xA0, 0x02, 0x00, 0x0D}, {'&', 0xA1, 0x04, 0x00, 0x0D}, {'&', 0xA2, 0x04, 0x0D}, {'&', 0xA3, 0x04, 0x0D}}},
      {"preset values request", [] { U_RADAR_SERVER_vPresetValuesRequest(); },
       {{'&', 0xA9, 0x11, 0x0D},
        {'&', 0xFD, 0x11, 0x0D},
        {'&', 0xA7, 0x11, 0x0D},
        {'&', 0x72, 0xFF, 0x0D},
        {'$', 0x4E, 0x11, 0x0D}}},
      {"warm-up acknowledgement", [] { U_RADAR_SERVER_vWarmupACK(); }, {{'#', 0x61, 0x11, 0x0D}}},
      {"auto tune done answer", [] { U_RADAR_SERVER_vAutoTuneDone('3'); }, {{'#', 0x41, '3', 0x0D}}},
      {"heartbeat", [] { U_RADAR_SERVER_vSendHeartBeat(); }, {{'&', 0xAB, 0x11, 0x0D}}},
      {"stop transmission", [] { (void)U_RADAR_SERVER_bStopTransmission(); }, {{'&', 0x74, 0x00, 0x0D}}},
      {"manual tune end", [] { U_RADAR_SERVER_vOnManualTuneEnd(); }, {{'$', 0x41, 0x22, 0x0D}}},
      {"defaults 0x9B", [] { U_RADAR_SERVER_vOnDefaultUnknown_9b(); }, {{'&', 0x9B, 0x00, 0x00, 0x0D}}},
  };
  // Sent gets no trace pointer here, so anything the send prints is dropped.
  for (const CASE& c : cases) {
    EXPECT_EQ(Sent(c.send), c.expected) << c.name;
  }
}

// A refused parameter sends nothing, names the command in the trace and
// leaves no stale frame to be sent by the next plain send.
TEST(RadarCommands, RefusedParametersSendNothing) {
  struct CASE {
    const char* name;
    void (*send)(void);
    const char* trace;
  };
  const CASE cases[] = {
      {"gain 256", [] { U_RADAR_SERVER_vOnSetGain(256); }, "vOnSetGain UDP Send failed"},
      {"STC 300", [] { U_RADAR_SERVER_vOnSetSTC(300); }, "vOnSetSTC UDP Send failed"},
      {"range index 17", [] { U_RADAR_SERVER_vOnSetOpRange(17); }, "vOnSetOpRange UDP Send failed"},
  };
  for (const CASE& c : cases) {
    std::string trace;
    // A refused send must leave the transport untouched and print the command's name with the
    // failure.
    EXPECT_TRUE(Sent(c.send, &trace).empty()) << c.name;
    EXPECT_NE(trace.find(c.trace), std::string::npos) << c.name << ": " << trace;
    // A nonzero length would mean the refused frame still sits in the builder for the next send.
    EXPECT_EQ(U_RADAR_SERVER_u32Length(), 0u) << c.name;
  }
  // A plain send right after the refused cases must find nothing queued and send nothing.
  EXPECT_TRUE(Sent([] { (void)U_RADAR_SERVER_bSendMessageToRadar(); }).empty());
}

// Each builder returns the frame length when it accepts a value and zero when it refuses one. For
// example, FTC 136 gives 4 and 137 gives 0, so FTC's limit lies between them.
TEST(RadarCommands, BuilderLimits) {
  struct CASE {
    const char* name;
    U32 length;
    U32 expected;
  };
  // The builders run while the array is initialised, so the loop below only compares lengths
  // already stored.
  const CASE cases[] = {
      {"FTC 136", U_RADAR_SERVER_nFTCAdjustment(136), 4},
      {"FTC 137", U_RADAR_SERVER_nFTCAdjustment(137), 0},
      {"transfer 0x22", U_RADAR_SERVER_nTransferMode(0x22), 4},
      {"transfer 0x33", U_RADAR_SERVER_nTransferMode(0x33), 0},
      {"image 240", U_RADAR_SERVER_nRadarImageSizeX(240), 5},
      {"image 300", U_RADAR_SERVER_nRadarImageSizeY(300), 0},
      {"sweeps 2048", U_RADAR_SERVER_nSweepsPerRotation(2048), 5},
      {"sweeps 1000", U_RADAR_SERVER_nSweepsPerRotation(1000), 0},
      {"per packet 8", U_RADAR_SERVER_nSweepsPerPacket(8), 4},
      {"per packet 3", U_RADAR_SERVER_nSweepsPerPacket(3), 0},
      {"STC curve 8", U_RADAR_SERVER_nSTCCurvePreset(8), 4},
      {"STC curve 9", U_RADAR_SERVER_nSTCCurvePreset(9), 0},
      {"range id 3", U_RADAR_SERVER_nOperationRange(3, 231), 0},
      {"subnet mask", U_RADAR_SERVER_nSubnetMaskSetting(255, 255, 0, 0), 7},
  };
  for (const CASE& c : cases) EXPECT_EQ(c.length, c.expected) << c.name;
}

TEST(RadarConversions, RangesModelsAndSectors) {
  // A range of 0.3 is outside the table and yields 17. That is the index vOnSetOpRange refuses in
  // the test above.
  EXPECT_EQ(U_RADAR_SERVER_u32ConvertRangeToIdx(0.3f), 17u);
  EXPECT_EQ(U_RADAR_SERVER_u32ConvertRangeToIdx(48.0f), 16u);
  EXPECT_EQ(U_RADAR_SERVER_u32ConvertRangeToIdx(0.125f), 0u);
  EXPECT_EQ(U_RADAR_SERVER_u32ConvertRangeToIdx(36.0f), 15u);
  // Each operating range is its nautical-mile entry times 1852 metres, truncated to an integer by
  // the cast.
  for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i) {
    EXPECT_EQ(s_aOpRangeValues[i], (U32)(s_RadarRangeInNMTable[i] * 1852.0f)) << i;
  }
  // The model code caps the largest usable range index: model 10 allows 16, model 14 allows 15 and
  // model 9 allows 13.
  EXPECT_EQ(U_RADAR_u32MaxOperationalRange(10), 16u);
  EXPECT_EQ(U_RADAR_u32MaxOperationalRange(14), 15u);
  EXPECT_EQ(U_RADAR_u32MaxOperationalRange(9), 13u);
  // The antenna's report is the inverse of the command's conversion.
  for (U32 hla : {0u, 10u, 700u}) {
    // These are the same steps as Sent but without capturing stdout, because the frame itself is
    // fed back to the decoder.
    s_sent.clear();
    U_RADAR_SERVER_vSetTransport(&Capture);
    U_RADAR_SERVER_vOnSectorTransmissionOff(1000, 24, 1024 - hla);
    U_RADAR_SERVER_vSetTransport(nullptr);
    ASSERT_EQ(s_sent.size(), 1u);
    U32 start = 0;
    U32 end = 0;
    // For each of the three heading offsets, the frame's bytes plus that offset must give back the
    // commanded 1000 and 24.
    U_RADAR_SERVER_vSectorFromReport(s_sent[0].data(), hla, &start, &end);
    EXPECT_EQ(start, 1000u) << hla;
    EXPECT_EQ(end, 24u) << hla;
  }
}

// The recording record: the 32-bit layout, field by field, little-endian.
TEST(RadarRecord, FieldByField) {
  // Static storage keeps the message off the stack and zero-filled, so bytes never written still
  // compare equal after the round trip.
  static MSG_RADAR_DATA m{};
  m.header.Cmd = CMD_ID_RADAR_DATA;
  m.u32Step = 4;
  m.u32SweepPosition = 0x0102;
  m.u32DataLen = 1068;
  m.u32SweepsPerRevolution = 1024;
  m.u32SweepsPerPacket = 4;
  m.u32RangeIdx = 16;
  m.u32Gain = 200;
  // The payload is written as bytes. Setting its first byte and byte 4271 checks that the payload
  // starts at record offset 48 and reaches the record's last byte.
  U8* data = reinterpret_cast<U8*>(m.u32Data);
  data[0] = '{';
  data[4271] = 0x5A;
  static U8 record[RADAR_RECORD_BYTES];
  RADAR_vEncodeRecord(&m, record);
  // The first 16 record bytes must stay zero.
  for (U32 i = 0; i < 16; ++i) EXPECT_EQ(record[i], 0) << i;
  // These are eight fields of four little-endian bytes each: command 131, step 4, position 0x0102
  // as 02 01, length 1068 as 2C 04, 1024 as 00 04, then 4, 16 and 200.
  const U8 head[] = {131, 0, 0, 0, 4, 0, 0, 0, 2, 1, 0, 0, 0x2C, 4, 0, 0, 0, 4, 0, 0, 4, 0, 0, 0, 16, 0, 0, 0, 200, 0, 0, 0};
  for (U32 i = 0; i < sizeof head; ++i) EXPECT_EQ(record[16 + i], head[i]) << 16 + i;
  EXPECT_EQ(record[48], '{');
  EXPECT_EQ(record[RADAR_RECORD_BYTES - 1], 0x5A);
  static MSG_RADAR_DATA back{};
  ASSERT_TRUE(RADAR_bDecodeRecord(record, &back));
  EXPECT_EQ(back.u32SweepPosition, 0x0102u);
  EXPECT_EQ(back.u32Gain, 200u);
  EXPECT_EQ(memcmp(back.u32Data, m.u32Data, RADAR_DATA_BYTES), 0);
  // Changing the command byte from 131 to 132 must make decoding refuse the record.
  record[16] = 132;
  EXPECT_FALSE(RADAR_bDecodeRecord(record, &back));
}

}  // namespace
