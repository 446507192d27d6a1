// Register requests and the firmware download. The test stands in for the
// link task (the mailbox in TACC) and for the accessory: it takes each
// posted request, answers it in place as the accessory would and hands it
// back; the download's pauses pass on the test clock.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "source/accessory/u_accessory.h"
#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/platform/platform.h"
#include "tests/support/clock_pump.h"
#include "tests/support/db_test_env.h"

namespace {

// Bound to a reference only so that dbtest::Install() runs during static initialization, before
// any test in this file.
[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

// Requests go to kLink, which Env records under TACC, and their replies are addressed to kDriver,
// as replyMailbox in the posted messages shows.
constexpr MBOX kLink = M_ACC_COMM;
constexpr MBOX kDriver = M_DOWNRIGGER;

// Only initializes the database and stores kLink under TACC as a mailbox key; no task is started,
// so every posted request waits in kLink until a test takes it with Posted.
struct Env {
  Env() {
    H_DATABASE_vInit();
    (void)H_DATABASE_bUpdateEverythingU32(FCID("TACC"), kLink, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  }
};
// The function-local static runs the setup once, on the first test that calls it, and later tests
// share that database.
Env& TheEnv() {
  static Env env;
  return env;
}

// Returns null when nothing arrives within 5000 ticks; RunDownload reads that as a failed
// download.
MSG_SEND_2_ACCESSORY* Posted() {
  return static_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_ReceiveWaitTicks(kLink, 5000));
}
std::vector<U8> Bytes(const U8* p, size_t n) { return std::vector<U8>(p, p + n); }

TEST(AccessoryRequests, ReadRequestLayout) {
  TheEnv();
  // Passes private1 11, private2 12, start register 0 and 14 registers; the expected bytes show
  // address 1, read function 3, start 0 and count 14.
  U_ACCESSORY_vSendReceiveMessage(11, 12, kLink, kDriver, 0, 14, 1);
  MSG_SEND_2_ACCESSORY* m = Posted();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->header.Cmd, CMD_ID_SEND_2_ACCESSORY);
  EXPECT_EQ(Bytes(m->pu8Transmit, 6), (std::vector<U8>{0x01, 0x03, 0x00, 0x00, 0x00, 0x0E}));
  // Transmit and receive share one buffer, so the single free of pu8Receive below releases both,
  // before the message itself is freed.
  EXPECT_EQ(m->pu8Transmit, m->pu8Receive);
  EXPECT_EQ(m->u32TxCount, 6u);
  EXPECT_EQ(m->u32RxCount, 35u);
  EXPECT_EQ(m->replyMailbox, kDriver);
  EXPECT_EQ(m->error, ERROR_NO_ERROR);
  EXPECT_EQ(m->private1, 11u);
  EXPECT_EQ(m->private2, 12u);
  H_MEMORY_vFree(m->pu8Receive);
  H_MEMORY_vFree(m);
}

TEST(AccessoryRequests, WriteBufferLayouts) {
  TheEnv();
  // The layouts below show that the first argument is the register count and the second the
  // address: (1, 4) yields address 4 with one register.
  U8* one = U_ACCESSORY_pu8GetTxMessageBuffer(1, 4);
  one[2] = 0x01;
  one[3] = 0x23;
  // Data register 0 lands at byte 7, after address, function, start, count and byte count; 0xBEEF
  // fills bytes 7 and 8, giving u32TxCount 9.
  U_ACCESSORY_vInsertRegister(one, 0, 0xBEEF);
  U_ACCESSORY_vSendTransmitMessage(one, 1, 2, kLink, kDriver);
  MSG_SEND_2_ACCESSORY* m = Posted();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Bytes(m->pu8Transmit, 9), (std::vector<U8>{4, 0x10, 0x01, 0x23, 0x00, 0x01, 0x02, 0xBE, 0xEF}));
  EXPECT_EQ(m->u32TxCount, 9u);
  EXPECT_EQ(m->u32RxCount, 9u);
  H_MEMORY_vFree(m->pu8Receive);
  H_MEMORY_vFree(m);

  U8* b = U_ACCESSORY_pu8GetTxMessageBuffer(6, 1);
  // A 32-bit value takes registers 0 and 1, high word first; the float then takes registers 2 and
  // 3 as its big-endian bit pattern.
  U_ACCESSORY_vInsertRegister32(b, 0, 0x12345678);
  const F32 f = -1.5f;  // 0xBFC00000
  U_ACCESSORY_vInsertRegisterFloat(b, 2, &f);
  const U8 source[] = {0x01, 0x02, 0x03, 0x04};
  EXPECT_EQ(Bytes(b, 7), (std::vector<U8>{1, 0x10, 0, 0, 0, 6, 12}));
  EXPECT_EQ(Bytes(b + 7, 8), (std::vector<U8>{0x12, 0x34, 0x56, 0x78, 0xBF, 0xC0, 0x00, 0x00}));
  // Register 4 starts at byte 7 + 2*4 = 15; little-endian mode swaps the two bytes of each
  // register, so 01 02 03 04 becomes 02 01 04 03, while big-endian copies them unchanged.
  U_ACCESSORY_vStuffBuffer(b, source, 4, 2, DESTINATION_LITTLE_ENDIAN);
  EXPECT_EQ(Bytes(b + 15, 4), (std::vector<U8>{0x02, 0x01, 0x04, 0x03}));
  U_ACCESSORY_vStuffBuffer(b, source, 4, 2, DESTINATION_BIG_ENDIAN);
  EXPECT_EQ(Bytes(b + 15, 4), (std::vector<U8>{0x01, 0x02, 0x03, 0x04}));
  H_MEMORY_vFree(b);
}

TEST(AccessoryRequests, ReplyValuesAndChecks) {
  // Data begins at byte 3, after address, function and byte count: register 1 is 0x56 0x78,
  // registers 0 and 1 form 0x12345678, and registers 2 and 3 hold the bit pattern of 1.0f.
  const U8 reply[] = {1, 3, 8, 0x12, 0x34, 0x56, 0x78, 0x3F, 0x80, 0x00, 0x00, 0};
  EXPECT_EQ(U_ACCESSORY_vExtractRegister(reply, 1), 0x5678);
  EXPECT_EQ(U_ACCESSORY_vExtractRegister32(reply, 0), 0x12345678u);
  EXPECT_EQ(U_ACCESSORY_vExtractRegisterFloat(reply, 2), 1.0f);

  const U8 bytes[] = {1, 2, 3};
  // The byte sum 1+2+3 = 6 comes back negated as a U32, and an empty run gives 0.
  EXPECT_EQ(U_ACCESSORY_u32CalculateLRC(bytes, 3), 0u - 6u);
  EXPECT_EQ(U_ACCESSORY_u32CalculateLRC(bytes, 0), 0u);

  struct Case {
    ACC_COMM_ERROR error;
    U8 function;
    bool good;
  };
  // Functions 0x03 and 0x10 pass only without a link error; 0x83 and 0x90 have bit 7 set, mark
  // exception replies and fail.
  for (const Case& c : {Case{ERROR_NO_ERROR, 0x03, true}, Case{ERROR_NO_ERROR, 0x10, true},
                        Case{ERROR_NO_ERROR, 0x90, false}, Case{ERROR_NO_ERROR, 0x83, false},
                        Case{ERROR_TIMEOUT, 0x03, false}, Case{ERROR_LRC, 0x03, false}}) {
    U8 buffer[4] = {1, c.function, 0, 0};
    MSG_SEND_2_ACCESSORY m{};
    m.pu8Receive = buffer;
    m.u32RxCount = sizeof buffer;
    m.error = c.error;
    EXPECT_EQ(U_ACCESSORY_bTransmitGood(&m) != FALSE, c.good) << (int)c.error << " " << (int)c.function;
  }
}

// The reply rule both the unit link and the weather receiver use: a row is
// a run of replies to one request, the verdicts expected one by one.
TEST(AccessoryRequests, ReplyRuleVerdictsPerRun) {
  enum Reply { GOOD, SHORT, TIMEOUT, BUSY, EXC2, EXC3, EXC4, BUSY_NO_BIT7 };
  constexpr ACC_REPLY_VERDICT G = ACC_REPLY_GOOD, A = ACC_REPLY_AGAIN, F = ACC_REPLY_FAILED,
                              B = ACC_REPLY_BUSY_GIVEN_UP;
  struct Case {
    const char* name;
    ACC_REPLY_RULE rule;
    std::vector<Reply> replies;
    std::vector<ACC_REPLY_VERDICT> verdicts;
  };
  // Going by the rows, the rule's first field is how many failures give up ({3,0} fails on the
  // third, {5,0} on the fifth) and the second how many busy replies are tolerated, 0 meaning no
  // limit ({3,2} gives up on the third busy).
  const Case cases[] = {
      {"good at once", {3, 0}, {GOOD}, {G}},
      {"third failure gives up", {3, 0}, {TIMEOUT, SHORT, EXC4}, {A, A, F}},
      {"a good reply zeroes the count", {3, 0}, {TIMEOUT, TIMEOUT, GOOD, TIMEOUT, TIMEOUT}, {A, A, G, A, A}},
      {"busy counts no failure", {3, 0}, {TIMEOUT, BUSY, BUSY, BUSY, BUSY, TIMEOUT}, {A, A, A, A, A, A}},
      {"busy without limit", {3, 0}, std::vector<Reply>(40, BUSY), std::vector<ACC_REPLY_VERDICT>(40, A)},
      {"busy limit", {3, 2}, {BUSY, BUSY, BUSY}, {A, A, B}},
      {"busy then good restarts the limit", {3, 2}, {BUSY, BUSY, GOOD, BUSY, BUSY}, {A, A, G, A, A}},
      {"exceptions 2 and 3 fail at once", {3, 0}, {EXC2, EXC3}, {F, F}},
      {"an exception code without bit 7 is a failure", {2, 1}, {BUSY_NO_BIT7, BUSY_NO_BIT7}, {A, F}},
      {"fifth failure", {5, 0}, {TIMEOUT, TIMEOUT, TIMEOUT, TIMEOUT, TIMEOUT}, {A, A, A, A, F}},
  };
  for (const Case& c : cases) {
    // The counters live across one row and eJudgeReply updates them through the pointers, which is
    // how a good reply zeroes them and busy replies leave the failure count alone.
    U32 failures = 0, busy = 0;
    ASSERT_EQ(c.replies.size(), c.verdicts.size()) << c.name;
    for (size_t i = 0; i < c.replies.size(); ++i) {
      // A read of two registers: GOOD holds 4 bytes, SHORT only 2.
      U8 buffer[8] = {3, 0x03, 4, 0, 1, 0, 2, 0};
      MSG_SEND_2_ACCESSORY m{};
      m.pu8Receive = buffer;
      // Length 7 is the three header bytes plus 4 data bytes; SHORT cuts the byte count and the
      // length to one register.
      m.u32RxCount = 7;
      m.error = ERROR_NO_ERROR;
      switch (c.replies[i]) {
        case GOOD: break;
        case SHORT: buffer[2] = 2; m.u32RxCount = 5; break;
        case TIMEOUT: m.error = ERROR_TIMEOUT; break;
        // Exception code 6 after 0x83 is the busy reply; codes 2 and 3 fail at once, while 4
        // counts as an ordinary failure.
        case BUSY: buffer[1] = 0x83; buffer[2] = 6; m.u32RxCount = 5; break;
        case EXC2: buffer[1] = 0x83; buffer[2] = 2; m.u32RxCount = 5; break;
        case EXC3: buffer[1] = 0x83; buffer[2] = 3; m.u32RxCount = 5; break;
        case EXC4: buffer[1] = 0x83; buffer[2] = 4; m.u32RxCount = 5; break;
        // The function keeps 0x03 without bit 7 and the length is only 2, so the busy rule never
        // applies and the reply counts as a failure.
        case BUSY_NO_BIT7: buffer[2] = 6; m.u32RxCount = 2; break;
      }
      // The 2 is the number of registers the read asked for.
      EXPECT_EQ(U_ACCESSORY_eJudgeReply(&m, 2, c.rule, &failures, &busy), c.verdicts[i]) << c.name << " #" << i;
    }
  }
}

// ------------------------------------------------------------ download
// The accessory's side of a download: what it received, in the order its
// registers store it, and the check of every block.
struct Programmer {
  DESTINATION_ENDIAN_MODE endian = DESTINATION_BIG_ENDIAN;
  bool programMode = false;
  std::vector<U8> image;
  U32 checkWord = 0;
  int expectedSequence = 0;
  bool done = false;
  std::vector<U16> sequences;
  int goodReplies = 0;
  // A fault per reply number (from 0): nothing answered, or an exception.
  std::map<int, char> faults;
  int replies = 0;

  // Register i of a write request, read big-endian from byte 7 + 2*i.
  U16 Reg(const U8* buf, int i) const { return (U16)((buf[7 + 2 * i] << 8) | buf[8 + 2 * i]); }
  void Store(const U8* buf, int first, int count) {
    for (int i = first; i < first + count; ++i) {
      const U16 r = Reg(buf, i);
      // The order here mirrors how the sender packs each mode, so the stored image equals the
      // source image in both modes.
      if (endian == DESTINATION_LITTLE_ENDIAN) {
        image.push_back((U8)r);
        image.push_back((U8)(r >> 8));
      } else {
        image.push_back((U8)(r >> 8));
        image.push_back((U8)r);
      }
    }
  }
  // Answers the request in place as the link would return it.
  void Answer(MSG_SEND_2_ACCESSORY* m) {
    U8* buf = m->pu8Transmit;
    ASSERT_EQ(buf[1], 0x10);
    const U16 start = (U16)((buf[2] << 8) | buf[3]);
    const int count = (buf[4] << 8) | buf[5];
    ASSERT_EQ(buf[6], 2 * count);
    // 73 bytes are the 7 header bytes plus 33 registers, the largest block.
    ASSERT_LE(m->u32TxCount, 73u);
    // Every reply is numbered, faulted ones too, so a retry takes the next number.
    const int n = replies++;
    const U16 seq = Reg(buf, 0);
    // Sequences are logged before faults are applied, so a retried block appears once per attempt.
    if (start == 16) sequences.push_back(seq);
    const auto fault = faults.find(n);
    if (fault != faults.end() && fault->second == 't') {
      m->error = ERROR_TIMEOUT;
      return;
    }
    if (fault != faults.end() && fault->second == 'x') {
      buf[1] = 0x90;
      buf[2] = 4;
      m->error = ERROR_NO_ERROR;
      return;
    }
    m->error = ERROR_NO_ERROR;
    ++goodReplies;
    // Register 5 set to 2 switches the unit into program mode; blocks at register 16 are accepted
    // only afterwards.
    if (start == 5) {
      EXPECT_EQ(count, 1);
      EXPECT_EQ(Reg(buf, 0), 2);
      programMode = true;
      return;
    }
    ASSERT_EQ(start, 16);
    ASSERT_TRUE(programMode);
    // Block 0 carries 33 registers: the sequence, the two-register check word and 30 registers, 60
    // bytes, of image.
    if (seq == 0) {
      ASSERT_EQ(count, 33);
      image.clear();
      const U32 raw = ((U32)Reg(buf, 1) << 16) | Reg(buf, 2);
      // For a little-endian unit the two halves of the check word arrive swapped, so they are
      // swapped back before the comparison with the LRC.
      checkWord = endian == DESTINATION_LITTLE_ENDIAN ? (raw << 16) | (raw >> 16) : raw;
      Store(buf, 3, 30);
      expectedSequence = 1;
      return;
    }
    // Later blocks must arrive in order; bit 15 marks the last one and is masked off for the
    // comparison.
    ASSERT_EQ(seq & 0x7FFF, expectedSequence);
    Store(buf, 1, count - 1);
    ++expectedSequence;
    if (seq & 0x8000) done = true;
  }
};

// A fixed-seed linear congruential generator, so every run sends the same bytes; each byte is bits
// 16 to 23 of the state.
std::vector<U8> Image(size_t n) {
  std::vector<U8> image(n);
  U32 x = 12345;
  for (U8& b : image) {
    x = x * 1103515245u + 12345u;
    b = (U8)(x >> 16);
  }
  return image;
}

E_STATUS RunDownload(Programmer& acc, const std::vector<U8>& image) {
  const U32 check = U_ACCESSORY_u32CalculateLRC(image.data(), (U32)image.size());
  // The 3 comes back as private1 of every request, and private2 stays 0.
  void* control = U_ACCESSORY_pvStartCodeDownload(4, image.data(), (U32)image.size(), kDriver, check, 3, acc.endian);
  EXPECT_NE(control, nullptr);
  for (;;) {
    MSG_SEND_2_ACCESSORY* m = Posted();
    if (m == nullptr) return DOWNLOAD_FAIL;
    EXPECT_EQ(m->private1, 3u);
    EXPECT_EQ(m->private2, 0u);
    EXPECT_EQ(m->replyMailbox, kDriver);
    acc.Answer(m);
    // Each request is answered in place and handed straight back; once the download stops running,
    // nothing more may be waiting in kLink.
    const E_STATUS status = U_ACCESSORY_eProcessProgramming(control, m);
    if (status != DOWNLOAD_RUNNING) {
      EXPECT_EQ(L_MBOX_Receive(kLink), nullptr);
      return status;
    }
  }
}

class AccessoryDownload : public ::testing::Test {
 protected:
  // The download's pauses pass on the test clock, which the pump advances; TearDown stops the pump
  // before disabling the clock.
  void SetUp() override {
    TheEnv();
    PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), 1700000000);
    m_pump = std::make_unique<ClockPump>();
  }
  void TearDown() override {
    m_pump.reset();
    PLATFORM_vTestClockDisable();
  }
  std::unique_ptr<ClockPump> m_pump;
};

TEST_F(AccessoryDownload, ImagesLandByteExactInBothByteOrders) {
  struct Case {
    size_t size;
    DESTINATION_ENDIAN_MODE endian = DESTINATION_BIG_ENDIAN;
    int goodReplies;
    U16 lastSequence;
  };
  // 19708 bytes are 60 in block 0 plus 307 blocks of 64 (32 data registers each), so the last
  // sequence is 307 with bit 15 set and good replies are 1 switch + 1 + 307 = 309; 124 bytes are
  // 60 + 64, one more block.
  for (const Case& c : {Case{19708, DESTINATION_LITTLE_ENDIAN, 309, 0x8000 | 307},
                        Case{19708, DESTINATION_BIG_ENDIAN, 309, 0x8000 | 307},
                        Case{124, DESTINATION_LITTLE_ENDIAN, 3, 0x8001},
                        Case{124, DESTINATION_BIG_ENDIAN, 3, 0x8001}, Case{60, DESTINATION_BIG_ENDIAN, 3, 0x8001}}) {
    SCOPED_TRACE(std::to_string(c.size) + (c.endian == DESTINATION_BIG_ENDIAN ? " big" : " little"));
    const std::vector<U8> image = Image(c.size);
    Programmer acc;
    acc.endian = c.endian;
    EXPECT_EQ(RunDownload(acc, image), DOWNLOAD_SUCCESS);
    EXPECT_TRUE(acc.done);
    EXPECT_EQ(acc.image, image);
    EXPECT_EQ(acc.checkWord, U_ACCESSORY_u32CalculateLRC(image.data(), (U32)image.size()));
    EXPECT_EQ(acc.goodReplies, c.goodReplies);
    ASSERT_FALSE(acc.sequences.empty());
    EXPECT_EQ(acc.sequences.back(), c.lastSequence);
  }
}

TEST_F(AccessoryDownload, FailedStepsAreRetried) {
  const std::vector<U8> image = Image(19708);
  // Replies: 0 the switch, 1 block 0, 1 + k block k.
  struct Case {
    const char* name;
    std::map<int, char> faults;
    E_STATUS result;
    std::vector<U16> sequencesFrom;  // the blocks sent, from block 4 on
  };
  // Reply 6 is block 5: one time-out resends it and the download goes on, three in a row fail it;
  // a faulted switch, block 0 or last block is retried and still succeeds.
  const Case cases[] = {
      {"a time-out on block 5", {{6, 't'}}, DOWNLOAD_SUCCESS, {4, 5, 5, 6}},
      {"three time-outs on block 5", {{6, 't'}, {7, 't'}, {8, 't'}}, DOWNLOAD_FAIL, {4, 5, 5, 5}},
      {"an exception to the last block", {{308, 'x'}}, DOWNLOAD_SUCCESS, {}},
      {"a failed switch", {{0, 't'}}, DOWNLOAD_SUCCESS, {}},
      {"a failed block 0", {{1, 't'}}, DOWNLOAD_SUCCESS, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Programmer acc;
    acc.endian = DESTINATION_LITTLE_ENDIAN;
    acc.faults = c.faults;
    EXPECT_EQ(RunDownload(acc, image), c.result);
    if (c.result == DOWNLOAD_SUCCESS) EXPECT_EQ(acc.image, image);
    if (!c.sequencesFrom.empty()) {
      std::vector<U16> from;
      // Keeps everything from the first sequence of 4 or more, cut to the expected length, so only
      // the blocks around the fault are compared.
      for (U16 s : acc.sequences) {
        if (s >= 4 || !from.empty()) from.push_back(s);
      }
      from.resize(std::min(from.size(), c.sequencesFrom.size()));
      EXPECT_EQ(from, c.sequencesFrom);
    }
  }
}

TEST(AccessoryDownloadStart, ImagesThatCannotBeSentAreRefused) {
  TheEnv();
  const std::vector<U8> image = Image(64);
  // Neither size starts a download, and no request reaches kLink.
  EXPECT_EQ(U_ACCESSORY_pvStartCodeDownload(4, image.data(), 58, kDriver, 0, 3, DESTINATION_BIG_ENDIAN), nullptr);
  EXPECT_EQ(U_ACCESSORY_pvStartCodeDownload(4, image.data(), 61, kDriver, 0, 3, DESTINATION_BIG_ENDIAN), nullptr);
  EXPECT_EQ(L_MBOX_Receive(kLink), nullptr);
}

}  // namespace
