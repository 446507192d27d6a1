// The weather receiver's register protocol in the test's thread: the test
// stands in for the accessory-bus link (the mailbox in TACC), answers each
// request the data task's side sends with a scripted outcome, and hands the
// reply back through the reply dispatch, counting the tries per request.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "source/accessory/t_acc_comm.h"
#include "source/accessory/u_accessory.h"
#include "source/base/cmd_id.h"
#include "source/weather/t_satwx_data.h"
#include "tests/support/acc_mail.h"

namespace {

constexpr MBOX LINK = M_ACC_COMM;

// Each scripted answer the link gives a request; `names` in Name must keep one text per outcome,
// in this order, because it is indexed by the value.
enum OUTCOME { GOOD, BUSY, TIMEOUT, EXC2, EXC3, BAD_LRC, SHORT, BUSY_AFTER_LRC };

const char* Name(OUTCOME o) {
  static const char* names[] = {"good", "busy", "timeout", "exc2", "exc3", "bad-lrc", "short", "busy-lrc"};
  return names[o];
}

// A register bank: register r reads r * 3 + 2 (the attention word 0x0062 asks
// for nothing: its bit 0 is clear).
U16 Bank(U16 r) { return (U16)(r * 3 + 2); }

// One decoded request: byte 1 is the function, bytes 2-3 and 4-5 the big-endian start register and
// count, the tag and try number come from the message's private fields, and firstValue is only
// filled for writes, from bytes 7-8.
struct SENT {
  U8 function;
  U16 start;
  U16 count;
  U32 tag;
  U32 try_;
  U16 firstValue;
};

// Plays the accessory-bus link in the test's thread: takes each request from LINK, writes a
// scripted answer into it and hands it to the reply handling, whose retries land in LINK again.
class Link {
 public:
  // The outcome of each answer in turn; after the script, `rest`.
  std::vector<OUTCOME> script;
  // Outcome for every answer past the end of `script`; with an empty script it decides every
  // answer.
  OUTCOME rest = GOOD;
  std::vector<SENT> sent;

  // Answers what waits in the link mailbox until nothing does.
  void Run() {
    // The bound turns a handling that never stops retrying into a failure instead of a hang.
    for (int guard = 0; guard < 200; ++guard) {
      auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_Receive(LINK));
      // An empty mailbox means the last reply handled sent no further request, so the exchange is
      // over.
      if (m == nullptr) return;
      ASSERT_EQ(CMD_ID_SEND_2_ACCESSORY, m->header.Cmd);
      ASSERT_EQ(M_SATWX_DATA, m->replyMailbox);
      U8* b = m->pu8Transmit;
      ASSERT_EQ(SATWX_ADDRESS, b[0]);
      SENT s{b[1], (U16)(b[2] << 8 | b[3]), (U16)(b[4] << 8 | b[5]), m->private1, m->private2, 0};
      if (s.function == ACC_FUNCTION_WRITE) s.firstValue = (U16)(b[7] << 8 | b[8]);
      sent.push_back(s);
      // For example, with script {BUSY, BUSY, GOOD} the third request gets script[2], GOOD, and a
      // fourth would get `rest`.
      const OUTCOME o = sent.size() <= script.size() ? script[sent.size() - 1] : rest;
      Answer(m, s, o);
      // The handling may put a retry into LINK here, which the next turn of the loop picks up and
      // counts.
      T_SATWX_DATA_vHandleAccessoryReply(m);
    }
    FAIL() << "requests without end";
  }

  // Fills the receive buffer and error as the link would; reads get their words from Bank, so
  // stored values can be checked against Bank(register).
  static void Answer(MSG_SEND_2_ACCESSORY* m, const SENT& s, OUTCOME o) {
    U8* r = m->pu8Receive;
    m->error = ERROR_NO_ERROR;
    switch (o) {
      case TIMEOUT:
        // Returning before any write leaves the request bytes in the buffer, so a time-out's bytes
        // can still look like an exception.
        m->error = ERROR_TIMEOUT;  // the buffer still holds the request
        return;
      case BUSY:
      case EXC2:
      case EXC3:
      case BUSY_AFTER_LRC:
        // An exception answer sets bit 7 of the function and puts code 2, 3 or 6 in byte 2; BUSY
        // and BUSY_AFTER_LRC both carry 6, but the latter also reports a bad check, which the
        // tries below expect to end the read.
        r[1] = (U8)(s.function | 0x80);
        r[2] = o == EXC2 ? 2 : o == EXC3 ? 3 : 6;
        if (o == BUSY_AFTER_LRC) m->error = ERROR_LRC;
        return;
      case BAD_LRC:
        m->error = ERROR_LRC;
        return;
      case GOOD:
      case SHORT:
        if (s.function == ACC_FUNCTION_WRITE) return;  // the echo is the request
        // Byte count is two per register, two less for SHORT, while all words are still written; a
        // poll of 32+6 gets 12 (or 10) and Bank(32)..Bank(37) from byte 3 on.
        r[2] = (U8)(2 * s.count - (o == SHORT ? 2 : 0));
        for (int k = 0; k < s.count; ++k) {
          r[3 + 2 * k] = (U8)(Bank((U16)(s.start + k)) >> 8);
          r[4 + 2 * k] = (U8)Bank((U16)(s.start + k));
        }
        return;
    }
  }
};

class ReceiverRegisters : public ::testing::Test {
 protected:
  // The data side is pointed at LINK and its status cleared before leftovers from an earlier test
  // are drained, so each test starts with an empty link mailbox and a zero status.
  void SetUp() override {
    TEST_vRouteAccessoryMail(LINK, M_NMEA);
    T_SATWX_DATA_vSetLinkMailbox(LINK);
    T_SATWX_DATA_vResetStatus();
    TEST_vDrainAccessoryMail(LINK);
  }
  void TearDown() override { TEST_vDrainAccessoryMail(LINK); }
};

// `start` is the try number the send is called with, `reg` and `count` the register block expected
// in every request, `tries` the number of requests expected.
struct TRY_CASE {
  const char* request;
  void (*send)(U32);
  U32 start;
  U16 reg;
  U16 count;
  OUTCOME outcome;
  size_t tries;
};

// Every failure kind against each kind of counter: periodic reads (start
// at 2), confirm reads (start at 0), the task counter's writes.
TEST_F(ReceiverRegisters, TriesPerTagAndOutcome) {
  // A busy answer every time gives the first try plus SATWX_BUSY_LIMIT retries.
  const size_t busyAll = 1 + SATWX_BUSY_LIMIT;
  const TRY_CASE cases[] = {
      {"poll", T_SATWX_DATA_vSendPoll, 2, 32, 6, GOOD, 1},
      {"poll", T_SATWX_DATA_vSendPoll, 2, 32, 6, TIMEOUT, 1},
      {"poll", T_SATWX_DATA_vSendPoll, 2, 32, 6, BAD_LRC, 1},
      {"poll", T_SATWX_DATA_vSendPoll, 2, 32, 6, SHORT, 1},
      {"poll", T_SATWX_DATA_vSendPoll, 2, 32, 6, EXC2, 1},
      {"poll", T_SATWX_DATA_vSendPoll, 2, 32, 6, BUSY, busyAll},
      {"poll", T_SATWX_DATA_vSendPoll, 2, 32, 6, BUSY_AFTER_LRC, 1},
      {"power-up", T_SATWX_DATA_vRequestPowerUpConfirm, 0, 48, 13, TIMEOUT, 3},
      {"power-up", T_SATWX_DATA_vRequestPowerUpConfirm, 0, 48, 13, SHORT, 3},
      {"power-up", T_SATWX_DATA_vRequestPowerUpConfirm, 0, 48, 13, EXC3, 1},
      {"signal", T_SATWX_DATA_vRequestEnhancedSignalQuality, 0, 80, 29, BAD_LRC, 3},
      {"signal", T_SATWX_DATA_vRequestEnhancedSignalQuality, 0, 80, 29, EXC2, 1},
      {"software", T_SATWX_DATA_vRequestSoftwareVersionInfo, 0, 112, 9, TIMEOUT, 3},
      {"hardware", T_SATWX_DATA_vRequestHardwareVersionInfo, 0, 128, 2, BUSY, busyAll},
      {"module", T_SATWX_DATA_vRequestSoftwareModuleVersionInfo, 0, 144, 4, SHORT, 3},
      {"attention clear", T_SATWX_DATA_vClearAttentionFlag, 0x15, 4, 1, TIMEOUT, 3},
      {"attention clear", T_SATWX_DATA_vClearAttentionFlag, 0x15, 4, 1, EXC2, 1},
      {"debug", T_SATWX_DATA_vSendDebugMode, 1, 35, 1, BAD_LRC, 3},
      {"clear memory", T_SATWX_DATA_vSendClearMemory, 0, 40, 1, BUSY, busyAll},
  };
  // A fresh Link per case with `rest` set, so every answer of that case has the case's outcome.
  for (const auto& c : cases) {
    Link link;
    link.rest = c.outcome;
    c.send(c.start);
    link.Run();
    const std::string what = std::string(c.request) + " " + Name(c.outcome);
    // ASSERT ends the whole test on the first wrong count, since the per-request checks below
    // index `sent`.
    ASSERT_EQ(c.tries, link.sent.size()) << what;
    for (size_t i = 0; i < link.sent.size(); ++i) {
      EXPECT_EQ(c.reg, link.sent[i].start) << what;
      if (link.sent[i].function == ACC_FUNCTION_READ) {
        EXPECT_EQ(c.count, link.sent[i].count) << what;
        // Each retry of a read carries its try number one above the last.
        EXPECT_EQ(c.start + i, link.sent[i].try_) << what;
      } else {
        // Writes keep the try number they were started with on every retry.
        EXPECT_EQ(c.start, link.sent[i].try_) << what;
      }
    }
    // Tries spent on these reads and writes leave the task counter at zero.
    EXPECT_EQ(0u, T_SATWX_DATA_u32TaskRetries()) << what;
  }
}

// Two busy answers are retried and the third carries the block; register 32 reads Bank(32) =
// 0x0062, bit 0 clear, so no confirm read follows and exactly three requests are sent.
TEST_F(ReceiverRegisters, BusyAnswersThenTheBlock) {
  Link link;
  link.script = {BUSY, BUSY, GOOD};
  T_SATWX_DATA_vSendPoll(SATWX_PERIODIC_TRIES);
  link.Run();
  ASSERT_EQ(3u, link.sent.size());
  SWX_STATUS b;
  T_SATWX_DATA_vReadSWXStatus(&b);
  ASSERT_NE(0u, b.u32ConnectionStatusTimestamp);
  // Each field is taken from its own register of the block; connection status comes from 33, so 33
  // * 3 + 2 = 101.
  EXPECT_EQ(Bank(33), b.eConnectionStatus);
  EXPECT_EQ(Bank(34), b.u16SignalStrength);
  EXPECT_EQ((U8)Bank(35), b.u8DiaDebugEnableCfm);
  EXPECT_EQ(Bank(36), b.eAlertStatus);
  EXPECT_EQ(Bank(37), b.u16DataAgeInMinutes);

  // A failure after busy answers still ends a periodic read: its try count
  // rose with each busy answer.
  Link again;
  // The time-out on the second request ends the read, so `rest` is never used.
  again.script = {BUSY, TIMEOUT};
  again.rest = GOOD;
  T_SATWX_DATA_vSendPoll(SATWX_PERIODIC_TRIES);
  again.Run();
  EXPECT_EQ(2u, again.sent.size());
}

// Only the first request of each write is looked at, with no reply handling, so the test frees the
// message and its transmit buffer itself.
TEST_F(ReceiverRegisters, WritesCarryTheirValues) {
  struct {
    void (*send)(U32);
    U32 parameter;
    U16 reg;
    U16 value;
  } const cases[] = {
      {T_SATWX_DATA_vClearAttentionFlag, 0x0015, 4, 0x0015},
      {T_SATWX_DATA_vSendDebugMode, 1, 35, 1},
      {T_SATWX_DATA_vSendDebugMode, 0, 35, 0},
      {T_SATWX_DATA_vSendClearMemory, 0, 40, 17744},
      {T_SATWX_DATA_vSendReset, 0, 7, 165},
  };
  for (const auto& c : cases) {
    c.send(c.parameter);
    auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_Receive(LINK));
    ASSERT_NE(nullptr, m);
    const U8* b = m->pu8Transmit;
    EXPECT_EQ(ACC_FUNCTION_WRITE, b[1]);
    // A single-register write: count 1, byte count 2, then the value in bytes 7-8.
    EXPECT_EQ(c.reg, b[2] << 8 | b[3]);
    EXPECT_EQ(1, b[4] << 8 | b[5]);
    EXPECT_EQ(2, b[6]);
    EXPECT_EQ(c.value, b[7] << 8 | b[8]);
    H_MEMORY_vFree(m->pu8Transmit);
    H_MEMORY_vFree(m);
  }
}

// All five requests wait in LINK before Run answers them in the order they were queued.
TEST_F(ReceiverRegisters, ConfirmBlocksAreStoredByteForByte) {
  Link link;
  T_SATWX_DATA_vRequestPowerUpConfirm(0);
  T_SATWX_DATA_vRequestEnhancedSignalQuality(0);
  T_SATWX_DATA_vRequestSoftwareVersionInfo(0);
  T_SATWX_DATA_vRequestHardwareVersionInfo(0);
  T_SATWX_DATA_vRequestSoftwareModuleVersionInfo(0);
  link.Run();
  SWX_STATUS b;
  T_SATWX_DATA_vReadSWXStatus(&b);
  auto hi = [](U16 r) { return (U8)(Bank(r) >> 8); };
  auto lo = [](U16 r) { return (U8)Bank(r); };
  EXPECT_EQ(hi(48), b.sPwrUpCfm.status_code);
  EXPECT_EQ(lo(48), b.sPwrUpCfm.status_detail);
  EXPECT_EQ(lo(60), b.sPwrUpCfm.hwid[7]);
  EXPECT_EQ(lo(56), b.sPwrUpCfm.hwid_length);
  EXPECT_EQ(hi(57), b.sPwrUpCfm.hwid[0]);
  // Signal quality: age, bytes 0-10 from 81-86 (86's low byte skipped), 11 on from 87.
  EXPECT_EQ(Bank(80), b.u16EnhSigQualAge);
  EXPECT_EQ(hi(81), b.sEnhSigQual.status_code);
  EXPECT_EQ(lo(85), b.sEnhSigQual.sat2_tdm_status_1);
  // The high byte of 86 is the last of the first part, and its low byte is padding that is
  // skipped.
  EXPECT_EQ(hi(86), b.sEnhSigQual.terr_tdm_status_1);
  EXPECT_EQ(hi(87), b.sEnhSigQual.sat1_ber_msb);
  EXPECT_EQ(lo(87), b.sEnhSigQual.sat1_ber_lsb);
  EXPECT_EQ(hi(108), b.sEnhSigQual.rs_ter_symbol_avg_msb);
  EXPECT_EQ(lo(108), b.sEnhSigQual.rs_ter_symbol_avg_lsb);
  EXPECT_EQ(hi(112), b.sDiaSWVersionCfm.status_code);
  EXPECT_EQ(lo(120), b.sDiaSWVersionCfm.DSP_year);
  EXPECT_EQ(lo(129), b.sDiaHWVersionCfm.hardware_specific);
  EXPECT_EQ(lo(147), b.sDiaSWModuleCfm.swmodule_year);
}

// The handling itself, on replies the dispatch cannot make: a time-out whose
// buffer still holds a request with 6 in its third byte is no busy answer.
TEST_F(ReceiverRegisters, OnlyACompletedExceptionIsBusy) {
  struct {
    const char* what;
    ACC_COMM_ERROR error;
    U8 function;
    U8 third;
    U32 counterAfter;
    bool retried;
  } const cases[] = {
      {"time-out over a request of register 0x06xx", ERROR_TIMEOUT, 3, 6, 1, true},
      {"exception 6 with a bad check", ERROR_LRC, 0x83, 6, 1, true},
      {"completed exception 6", ERROR_NO_ERROR, 0x83, 6, 0, true},
      {"completed exception 2", ERROR_NO_ERROR, 0x83, 2, 0, false},
      {"code 2 without the exception bit", ERROR_NO_ERROR, 0x03, 2, 1, true},
  };
  for (const auto& c : cases) {
    // Receive and transmit share one zeroed 19-byte buffer, as after a time-out over the request.
    auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SEND_2_ACCESSORY)));
    m->pu8Receive = m->pu8Transmit = static_cast<U8*>(H_MEMORY_pvCalloc(1, 19));
    m->u32RxCount = 19;
    m->pu8Receive[0] = 5;
    m->pu8Receive[1] = c.function;
    m->pu8Receive[2] = c.third;
    m->error = c.error;
    // The tag is set by hand because the handling is called directly, not through the reply
    // dispatch.
    m->private1 = SATWX_TAG_POINT_REPLY;
    // Static so that the capture-less lambdas below can convert to plain function pointers and
    // still count.
    static int s_retries, s_errors;
    s_retries = s_errors = 0;
    U32 counter = 0;
    // Per the table, the counter rises only on a retry that is not a completed exception 6; a busy
    // retry and a final answer leave it at 0.
    const BOOLEAN kept = T_SATWX_DATA_bHandleResponse(
        m, 6, [](U32) { ++s_retries; }, 0, &counter, nullptr, 0, [](U32) { ++s_errors; }, 0);
    EXPECT_EQ(c.retried, kept != FALSE) << c.what;
    EXPECT_EQ(c.retried ? 1 : 0, s_retries) << c.what;
    EXPECT_EQ(c.retried ? 0 : 1, s_errors) << c.what;
    EXPECT_EQ(c.counterAfter, counter) << c.what;
  }
}

}  // namespace
