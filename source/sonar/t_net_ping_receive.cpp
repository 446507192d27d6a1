// The network ping receive task: each stream buffer the segmented UDP
// receiver delivers to mailbox 69 becomes a descriptor for processing.
#include <sched.h>
#include <string.h>

#include <atomic>

#include "source/base/cmd_id.h"
#include "source/common/u_srvmonitor.h"
#include "source/core/h_database.h"
#include "source/netif/netif.h"
#include "source/sonar/s_transducer.h"
#include "source/sonar/sonar_upcalls.h"
#include "source/sonar/t_ping_share.h"

namespace {

// The longest wait, in milliseconds, for getting a descriptor from the Q_PING pool or putting one
// back.
constexpr U32 POOL_WAIT_MS = 20;
// The millisecond clock at the last stream received from each source 0 to 3, read from other tasks
// through T_NET_PING_RECEIVE_u32LastUpdateTick.
std::atomic<U32> s_u32LastUpdateTick[4];
// The counter starts at 11, so the first 2D stream sends depth feedback at once (11 becomes 12).
// After that, feedback goes out on every 12th 2D stream.
U32 s_u32StreamPingCounter = 11;  // depth feedback of 2D stream pings
// Database keys that record which transducer each source's server reported during registration.
// They are indexed by the source number.
const FOURCHARID s_aTransducerKey[4] = {FCID("YST1"), FCID("YST2"), FCID("YST3"), FCID("YST4")};

// Puts a descriptor back into the pool. If the queue stays full for 20 ms, the descriptor is only
// logged, not returned.
void vGiveBack(PING_DESCRIPTOR* d) {
  if (L_QUEUE_PutWaitTicks(Q_PING, &d, POOL_WAIT_MS) != lsSUCCESS) log_me("cannot return ping buffer to queue");
}

// A 2D ping whose frequency the model cannot show.
bool bFrequencySupported(U32 hertz) {
  // Each tested frequency needs its own bit in the model's supported-beam mask: 0x2 for 83 kHz,
  // 0x4 for 50 kHz, 0x8 for 455 kHz. Any other frequency, such as 200 kHz, is always accepted.
  const U32 beams = S_TRANSDUCER_u32GetBeamsSupportedByModel();
  if (hertz == 83000) return (beams & 0x2) != 0;
  if (hertz == 50000) return (beams & 0x4) != 0;
  if (hertz == 455000) return (beams & 0x8) != 0;
  return true;
}

}  // namespace

U32 T_NET_PING_RECEIVE_u32LastUpdateTick(U8 u8Source) {
  // Sources outside 0 to 3 read as 0, which is the same as never updated.
  return u8Source < 4 ? s_u32LastUpdateTick[u8Source].load() : 0;
}

// Takes ownership of body. Every path below frees it exactly once, either directly or right after
// decoding.
void T_NET_PING_RECEIVE_vHandleStream(U8* body, U32 length, const char* group) {
  NET_SOURCE_TYPE source = INVALID_SOURCE;
  // A group that maps to no stream source is logged and dropped.
  if (!S_SHARE_bStreamSourceOfGroup(group, SUDP_GROUP_TEXT, &source)) {
    log_me("net ping: stream of group \"%.15s\" dropped", group);
    H_MEMORY_vFree(body);
    return;
  }
  // A group that is known but has no source attached is dropped without a trace.
  if (source == INVALID_SOURCE) {
    H_MEMORY_vFree(body);
    return;
  }
  GMSG_ADDRESS server;
  U_PING_vGetServerAddress(&server, source);
  const NETWORK_CLIENT_STATE state = U_PING_eGetNetworkClientState(source);
  // While the source is still registering, the stream only records the server's transducer under
  // that source's key; no ping is produced.
  if (state == NETWORK_CLIENT_STATE_REGISTER) {
    const U32 transducer = T_SLP_CLIENT_u32GetTransducerFromServerIP(server.uAddr.Socket.u32Address,
                                                                      server.uAddr.Socket.u32Port, source);
    H_DATABASE_bUpdateEverythingU32(s_aTransducerKey[source], transducer, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    H_MEMORY_vFree(body);
    return;
  }
  // Streams are processed only from a connected server; any other client state drops them.
  if (state != NETWORK_CLIENT_STATE_CONNECTED) {
    H_MEMORY_vFree(body);
    return;
  }
  const U32 monitor = U_PING_u32GetServerMonitorHandle(source);
  // Marks the server as alive so its monitor does not time out.
  if (monitor != SERVER_MONITOR_NONE) U_SERVER_MONITOR_vReceivedMessage(monitor);
  // Updated before the playback check, so a live server still counts as updating during playback.
  s_u32LastUpdateTick[source].store((U32)L_CLOCK_qwGetTimeInMillis());
  // Every 12th 2D stream sends this unit's depth to ping and depth to listen back to the server,
  // so it can size its pings.
  if (source == SONAR_SOURCE_2D && ++s_u32StreamPingCounter >= 12) {
    s_u32StreamPingCounter = 0;
    F32 listen = 0.0f;
    const F32 ping = fLocalFindDepthToPing(&listen);
    const sonarPingDepthType depth{listen, ping};
    // Skipped while the server's address is still zero.
    if (server.uAddr.Socket.u32Address != 0)
      U_GMSG_bSendMsgNoWait(M_PING, &server, GMSG_ID_SONAR_PING_DEPTH_DATA, &DT_SONAR_PING_DEPTH, &depth, 0, 500);
  }
  // During playback, live network pings are not processed, so the body is freed after the
  // bookkeeping above.
  if (U_PING_eGetSystemState() == STATE_PLAYBACK) {
    H_MEMORY_vFree(body);
    return;
  }
  PING_DESCRIPTOR* d = nullptr;
  // Without a free descriptor within 20 ms, the stream is lost.
  if (L_QUEUE_GetWaitTicks(Q_PING, &d, POOL_WAIT_MS) != lsSUCCESS || d == nullptr) {
    log_me("cannot get ping buffer");
    H_MEMORY_vFree(body);
    return;
  }
  const BOOLEAN decoded = S_SHARE_bDecodeStream(body, length, d);
  H_MEMORY_vFree(body);
  // Undecodable streams, beams 5 and above, and 2D pings at frequencies the model lacks all return
  // the descriptor to the pool.
  if (!decoded || d->Beam >= 5 ||
      (source == SONAR_SOURCE_2D && !bFrequencySupported(d->u32TransmitFrequencyHertz))) {
    vGiveBack(d);
    return;
  }
  auto* m = (PING_MESSAGE*)H_MEMORY_pvMalloc(sizeof(PING_MESSAGE));
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_SONAR_PROCESS_PING;
  m->pReturnDescriptor = d;
  // On success, the processing task owns both the message and the descriptor. On failure, both are
  // reclaimed here.
  if (L_MBOX_Send(M_PROCESS, m, 3, 0) != lsSUCCESS) {
    H_MEMORY_vFree(m);
    vGiveBack(d);
  }
}

// Runs below its start priority, so receiving yields to the ping and processing tasks.
void T_NET_PING_RECEIVE_vTask(void) {
  U_PING_vInitServerAddress();
  const TASK me = L_TASK_GetMyID();
  L_TASK_SetPriority(me, (PRIORITY)(L_TASK_GetPriority(me) - 5));
  for (;;) {
    // One semaphore signal can cover several mails, so the inner loop drains the mailbox
    // completely.
    L_SEMA_Wait(SEMA_MBOX_NETPING_RECEIVE);
    while (void* p = L_MBOX_Receive(M_NETPING)) {
      const GENERIC_MESSAGE* g = (const GENERIC_MESSAGE*)p;
      if (g->Cmd == CMD_ID_SUDP_IN_RECEIVE) {
        auto* m = (MSG_SUDP_IN_RECEIVE*)p;
        // The handler frees the body, so the pointer is cleared before the mail itself is dumped.
        T_NET_PING_RECEIVE_vHandleStream(m->cpMessageBody, m->u32MessageLength, m->mcastAddress);
        m->cpMessageBody = nullptr;
      }
      H_MEMORY_vDumpMail(p);
      // Yields after each mail, so a burst of streams does not starve tasks of equal priority.
      sched_yield();
    }
  }
}
