// The unit-link driver's side of the sensors: the other head's data
// request, the attention words of the sensor blocks, the device changes and
// the local data the feeders post to mailbox 42. The blocks themselves do
// not travel yet: each tick ends with the attention poll, the sensor
// attention bits are cleared and the feeders' data is freed.
#include <string.h>

#include "source/accessory/acc_db.h"
#include "source/lsvc/lsvc.h"
#include "source/unitlink/t_gateway.h"
#include "source/unitlink/t_gateway_state.h"

namespace gateway {

void T_GATEWAY_vInitSensors(void) {}

void T_GATEWAY_vRemoteSensorsChanged(U16 u16Old, U16 u16New) {
  (void)u16Old;
  (void)u16New;
}

void T_GATEWAY_vProcessRemoteDataRequest(U16 u16Request) { s_u16RemoteDataRequest = u16Request; }

void T_GATEWAY_vChooseGPSSource(bool bSendRequest) { (void)bSendRequest; }

void T_GATEWAY_vInitDepthAverage(void) {}
void T_GATEWAY_vUpdateDepthAverage(void) {}

void T_GATEWAY_vProcessSensorAttention(U16 u16Barometer, U16 u16Downrigger, U16 u16Temperature, U16 u16Depth) {
  const struct {
    U16 value;
    U16 reg;
    U32 code;
  } words[] = {{u16Barometer, 68, GW_RSP_CLEAR_BAROMETER_ATTENTION},
               {u16Downrigger, 69, GW_RSP_CLEAR_DOWNRIGGER_ATTENTION},
               {u16Temperature, 71, GW_RSP_CLEAR_TEMPERATURE_ATTENTION},
               {u16Depth, 72, GW_RSP_CLEAR_DEPTH_ATTENTION}};
  for (const auto& w : words)
    if (w.value != 0) vWrite1(w.reg, w.value, w.code, 0);
}

bool T_GATEWAY_bHandleSensorReply(MSG_SEND_2_ACCESSORY* m) {
  (void)m;
  return false;
}

void T_GATEWAY_vHandleSensorKey(const MESSAGE_NEW_DATA* m) { (void)m; }

void T_GATEWAY_vHandleDeviceChange(void) { s_arDeviceChangeStatus = 0; }

void T_GATEWAY_vStartSendSequence(void) { vSendAttnPoll(); }
void T_GATEWAY_vStartReceiveSequence(void) { vSendAttnPoll(); }

void T_GATEWAY_vHandleLocalData(const GATEWAY_DATA_MESSAGE* m) {
  if (m->gwdata == nullptr) return;
  if (m->datatype == GW_DP_Cancel_Depth_Alarm || m->datatype == GW_DP_Cancel_Remote_Depth_Alarm) {
    log_me("gateway: cancel of the %s depth alarm for the other head (kind %d, data %d)",
           m->datatype == GW_DP_Cancel_Depth_Alarm ? "local" : "remote", (int)m->datatype, (int)*m->gwdata);
  }
}

}  // namespace gateway
