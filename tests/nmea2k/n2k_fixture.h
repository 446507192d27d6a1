// Shared by the NMEA 2000 tests: a private installation, the registry set up
// afresh for every test, a clock the test moves, and the helpers that build
// the gateway's datagrams.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/nmea2k/datamgr.h"
#include "source/nmea2k/datasource.h"
#include "source/nmea2k/gui.h"
#include "source/nmea2k/n2k_packet.h"
#include "source/nmea2k/nmea2ksource.h"
#include "source/nmea2k/t_ethbcast.h"
#include "source/platform/platform.h"
#include "tests/support/db_test_env.h"

inline U32 N2KTEST_u32Bits(float f) {
  U32 bits;
  memcpy(&bits, &f, sizeof bits);
  return bits;
}
inline float N2KTEST_fValue(DB_DATA_TYPE v) { return v.fVal; }

// "SIMUDATA\nVQZ,<model>,Instance <n>\n<serial>"
inline std::string N2KTEST_sText(const char* model, int instance, const char* serial = "1011020060") {
  return std::string("GATEWAY\nVQZ,") + model + ",Instance " + std::to_string(instance) + "\n" + serial;
}

class N2kTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static dbtest::TempInstall& install = dbtest::Install();
    (void)install;
    CORE_vInstall();
    PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), 1700000000);
  }
  void SetUp() override {
    T_ETHBCAST_vRestoreDefault();
    for (const char* k : {"SOHD", "SOD1", "SOT0", "SOT3", "CSIM"})
      H_DATABASE_vDeleteEntry(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]));
    CDataSource::Init();
    ASSERT_TRUE(NMEA2kSource_bSetUp());
  }
  static void Advance(U32 ms) { PLATFORM_vTestClockAdvanceMs(ms); }
  // One value through the intake, as the gateway sends it.
  static BOOLEAN Send(DATA_ID id, U32 value, const std::string& text, U8 type = D_FLOAT) {
    U8 p[N2K_PACKET_SIZE];
    N2K_vBuild(p, (U32)id, type, value, text.c_str(), 0);
    return T_ETHBCAST_bHandleDatagram(p, sizeof p);
  }
  static BOOLEAN SendF(DATA_ID id, float value, const std::string& text) {
    return Send(id, N2KTEST_u32Bits(value), text);
  }
  // A setting written and its change notice handed to the views' handler,
  // as the view task does with the notices it is registered for.
  static void Notice(const char* key, U32 bits) {
    const FOURCHARID fc = MAKE_FOURCHARID(key[0], key[1], key[2], key[3]);
    DB_DATA_TYPE value;
    value.u32Val = bits;
    (void)H_DATABASE_bUpdateValue(fc, value, P_NORMAL);
    MESSAGE_NEW_DATA m;
    memset(&m, 0, sizeof m);
    m.FourCharId = fc;
    m.dbValue = value;
    N2K_GUI_vHandleNewData(&m);
  }
  // What the views read for a data id: the float, or NAN when invalid.
  static float Shown(DATA_ID id) {
    DB_DATA_TYPE v;
    (void)DataMgr_bGetData((U32)id, &v, nullptr);
    return v.u32Val == N2K_INVALID_VALUE ? NAN : v.fVal;
  }
};
