// Fuzzer of the radar server's playback reader: the input is written as the
// recording "RadarRecording" of the installation folder and played in the
// simulation state, one tick per record and a few more (the reader rewinds
// at the end); every sweep message that reaches the radar data task states
// a length it can hold.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/radar/t_radar_server.h"
#include "source/radar/u_radar_server.h"

namespace {
BOOLEAN Discard(const U8*, U32) { return TRUE; }
std::string s_path;
bool SetUp() {
  char folder[] = "/tmp/radar-playback-fuzz-XXXXXX";
  const char* made = mkdtemp(folder);
  setenv("TESSIX_CWD", made ? made : "/tmp", 1);
  s_path = std::string(made ? made : "/tmp") + "/RadarRecording";
  setenv("TESSIX_UNIT_ADDRESS", "none", 1);
  setenv("TESSIX_RADAR_MASTER_ADDRESS", "127.0.0.1", 1);
  H_DATABASE_vInit();
  (void)L_MBOX_DefineSema(M_RADAR_SERVER, SEMA_MBOX_RADAR_SERVER);
  (void)L_MBOX_DefineSema(M_RADAR_DATA, SEMA_MBOX_RADAR_DATA);
  U_RADAR_SERVER_vSetTransport(&Discard);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_SIMULATION, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  return true;
}
void Drain(void) {
  T_RADAR_SERVER_vHandleSema(SEMA_MBOX_RADAR_SERVER);
  while (void* p = L_MBOX_Receive(M_RADAR_DATA)) {
    const GENERIC_MESSAGE* g = static_cast<const GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_RADAR_DATA && static_cast<const MSG_RADAR_DATA*>(p)->u32DataLen > RADAR_DATA_BYTES) abort();
    H_MEMORY_vDumpMail(p);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bSetUp = SetUp();
  (void)s_bSetUp;
  FILE* f = fopen(s_path.c_str(), "wb");
  if (f == nullptr) return 0;
  (void)fwrite(data, 1, size, f);
  fclose(f);
  T_RADAR_SERVER_vInit();
  Drain();
  auto* run = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  run->Cmd = CMD_ID_RUN_SYSTEM;
  (void)L_MBOX_Send(M_RADAR_SERVER, run, 3, 0);
  Drain();
  T_RADAR_SERVER_vHandleSema(SEMA_TIMER_RADAR_WARMUP);  // transmission on
  Drain();
  const size_t ticks = size / (4 + RADAR_RECORD_BYTES) + 3;
  for (size_t i = 0; i < ticks; ++i) {
    T_RADAR_SERVER_vHandleSema(SEMA_TIMER_RADAR_PLAYBACK);
    Drain();
  }
  return 0;
}
