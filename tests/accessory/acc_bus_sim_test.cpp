// The link task on the port's pseudo-terminal with the bus simulator
// (tools/accbus-sim.py, frames through python3-pymodbus's ASCII framer) on
// its far end: reads of 1 to 125 and writes of 1 to 123 registers travel
// both ways, every frame the unit sends is decoded, and the simulator's
// faults come back as the link reports them.
#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "source/accessory/accessory_install.h"
#include "source/accessory/t_acc_comm.h"
#include "source/accessory/u_accessory.h"
#include "source/core/start.h"
#include "tests/serial/serial_peer.h"
#include "tests/support/acc_link_sim.h"
#include "tests/support/db_test_env.h"
#include "tests/support/wait_for.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

constexpr MBOX kDriver = M_BAROMETER;
constexpr U8 kUnit = 7;

MSG_SEND_2_ACCESSORY* Returned() {
  return static_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_ReceiveWaitTicks(kDriver, 10000));
}
void Free(MSG_SEND_2_ACCESSORY* m) {
  H_MEMORY_vFree(m->pu8Receive);
  H_MEMORY_vFree(m);
}

class AccessoryBusSimulator : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vStartAccessoryLink();
    s_sim.Start("--unit 7:bank --unit 4:programmable-little --unit 6:programmable-big",
                s_install.base + "/accbus.log");
    // Until the simulator listens and the port's first 800 ms are over.
    ASSERT_TRUE(WaitFor([] {
      U_ACCESSORY_vSendReceiveMessage(0, 0, M_ACC_COMM, kDriver, 0, 1, kUnit);
      MSG_SEND_2_ACCESSORY* m = Returned();
      const bool good = m != nullptr && U_ACCESSORY_bTransmitGood(m);
      if (m != nullptr) Free(m);
      return good;
    }));
  }
  static void TearDownTestSuite() { s_sim.Quit(); }
  static std::string Log() { return s_sim.Log(); }
  static void Command(const std::string& line) { s_sim.Command(line); }
  static CAccBusSim s_sim;
};
CAccBusSim AccessoryBusSimulator::s_sim;

// One request as a driver sends it, again after a time-out (the simulator
// may answer late on a busy machine), at most three times.
template <typename Post>
MSG_SEND_2_ACCESSORY* Retried(Post post) {
  for (int tries = 0;; ++tries) {
    post();
    MSG_SEND_2_ACCESSORY* m = Returned();
    if (m == nullptr || m->error != ERROR_TIMEOUT || tries == 2) return m;
    Free(m);
  }
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(AccessoryBusSimulator, ReadsAndWritesOfEverySize) {
  const size_t before = Count(Log(), "unit 7 ");
  for (int n = 1; n <= ACC_MAX_READ_REGISTERS; ++n) {
    SCOPED_TRACE(n);
    const int written = std::min(n, ACC_MAX_WRITE_REGISTERS);
    MSG_SEND_2_ACCESSORY* w = Retried([&] {
      U8* buffer = U_ACCESSORY_pu8GetTxMessageBuffer(written, kUnit);
      buffer[2] = 0;
      buffer[3] = 100;
      for (int i = 0; i < written; ++i) U_ACCESSORY_vInsertRegister(buffer, i, (U16)(n * 256 + i));
      U_ACCESSORY_vSendTransmitMessage(buffer, 1, 0, M_ACC_COMM, kDriver);
    });
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(U_ACCESSORY_bTransmitGood(w));
    EXPECT_EQ(w->pu8Receive[5], written);
    Free(w);

    MSG_SEND_2_ACCESSORY* r =
        Retried([&] { U_ACCESSORY_vSendReceiveMessage(2, 0, M_ACC_COMM, kDriver, 100, n, kUnit); });
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(U_ACCESSORY_bTransmitGood(r));
    EXPECT_EQ(r->pu8Receive[2], 2 * n);
    for (int i = 0; i < written; ++i) ASSERT_EQ(U_ACCESSORY_vExtractRegister(r->pu8Receive, i), n * 256 + i) << i;
    Free(r);
  }
  // Every frame sent was decoded and answered.
  const std::string log = Log();
  EXPECT_GE(Count(log, "unit 7 ") - before, 2u * ACC_MAX_READ_REGISTERS);
  EXPECT_EQ(Count(log, ": answered"), Count(log, "unit 7 "));
}

TEST_F(AccessoryBusSimulator, FaultsOfTheSimulator) {
  struct Case {
    const char* fault;
    ACC_COMM_ERROR error;
    bool good;
  };
  const Case cases[] = {
      {"lower", ERROR_NO_ERROR, true},  {"noise", ERROR_NO_ERROR, true},  {"other", ERROR_NO_ERROR, true},
      {"badlrc", ERROR_LRC, false},     {"count0", ERROR_TIMEOUT, false}, {"silence", ERROR_TIMEOUT, false},
      {"exc1", ERROR_NO_ERROR, false},  {"exc2", ERROR_NO_ERROR, false},  {"exc3", ERROR_NO_ERROR, false},
      {"exc6", ERROR_NO_ERROR, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    MSG_SEND_2_ACCESSORY* m = nullptr;
    for (int tries = 0; tries < 3; ++tries) {
      if (m != nullptr) Free(m);
      Command(std::string("fault 7 ") + c.fault);
      U_ACCESSORY_vSendReceiveMessage(0, 0, M_ACC_COMM, kDriver, 0, 14, kUnit);
      m = Returned();
      // A late answer on a busy machine is a time-out that the fault did
      // not ask for: the case is tried again.
      if (m == nullptr || m->error == c.error) break;
    }
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->error, c.error);
    EXPECT_EQ(U_ACCESSORY_bTransmitGood(m) != FALSE, c.good);
    if (c.good) EXPECT_EQ(U_ACCESSORY_vExtractRegister(m->pu8Receive, 0), 0x0011);
    Free(m);
  }
}

// Downloads through the link into the simulator's programmable units, in
// both byte orders; the simulator checks every block and the check word,
// and after the restart write reports the image's version. In the second,
// block 0 is answered late (as on a busy machine): the unit's time-out
// sends it again, and the unit takes the copy as a fresh start of the
// image.
TEST_F(AccessoryBusSimulator, FirmwareDownloads) {
  for (U8 unit : {4, 6}) {
    SCOPED_TRACE((int)unit);
    std::vector<U8> image(19708);
    for (size_t i = 0; i < image.size(); ++i) image[i] = (U8)(i * 7 + i / 251);
    image[0] = 0x01;
    image[1] = 0x2C + unit;
    void* control = U_ACCESSORY_pvStartCodeDownload(
        unit, image.data(), (U32)image.size(), kDriver, U_ACCESSORY_u32CalculateLRC(image.data(), (U32)image.size()),
        3, unit == 4 ? DESTINATION_LITTLE_ENDIAN : DESTINATION_BIG_ENDIAN);
    ASSERT_NE(control, nullptr);
    E_STATUS status = DOWNLOAD_RUNNING;
    for (bool late = unit == 6; status == DOWNLOAD_RUNNING;) {
      MSG_SEND_2_ACCESSORY* m = Returned();
      ASSERT_NE(m, nullptr);
      // The program-mode switch answered: block 0 goes next.
      if (late && U_ACCESSORY_bTransmitGood(m)) {
        Command("fault 6 late");
        late = false;
      }
      status = U_ACCESSORY_eProcessProgramming(control, m);
    }
    EXPECT_EQ(status, DOWNLOAD_SUCCESS);
    // The restart: register 5 = 1, then the new version in register 2 (each
    // sent again after a late answer, as a driver does; a second restart
    // write is taken as a plain write).
    MSG_SEND_2_ACCESSORY* w = Retried([&] {
      U8* restart = U_ACCESSORY_pu8GetTxMessageBuffer(1, unit);
      restart[3] = 5;
      U_ACCESSORY_vInsertRegister(restart, 0, 1);
      U_ACCESSORY_vSendTransmitMessage(restart, 0, 0, M_ACC_COMM, kDriver);
    });
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(U_ACCESSORY_bTransmitGood(w));
    Free(w);
    MSG_SEND_2_ACCESSORY* r =
        Retried([&] { U_ACCESSORY_vSendReceiveMessage(0, 0, M_ACC_COMM, kDriver, 0, 14, unit); });
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(U_ACCESSORY_bTransmitGood(r));
    EXPECT_EQ(U_ACCESSORY_vExtractRegister(r->pu8Receive, 2), 0x012C + unit);
    Free(r);
    const std::string log = Log();
    EXPECT_NE(log.find("unit " + std::to_string(unit) + ": image of 19708 bytes, check word good, last block 307"),
              std::string::npos);
    EXPECT_EQ(log.find("unit " + std::to_string(unit) + ": block "), std::string::npos) << "a block refused";
  }
  EXPECT_NE(Log().find("unit 6 write 16+33: answered (late)"), std::string::npos);
}

}  // namespace
