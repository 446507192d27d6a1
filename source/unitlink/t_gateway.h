// The unit-link accessory driver (task 41, mailbox 42, key TX03): claims the
// accessory at bus address 3, checks its software version and reprograms
// it with the built-in image, identifies this head, keeps this head's
// host-status and data-request registers current, polls the attention
// register every 500 ms and hands the navigation-data attentions to the
// sharing task (mailbox 44). It gives the accessory up when the unit sits
// on an Ethernet network (SFEF).
//
// All register traffic goes to the accessory-bus task's mailbox (TACC) and
// comes back to mailbox 42 with a reply code in private1 of the request.
// The task state belongs to the driver task alone; the readers below are
// for other tasks and read atomics.
#pragma once

#include "source/accessory/t_acc_comm.h"
#include "source/base/types.h"
#include "source/common/view_types.h"
#include "source/lsvc/lsvc.h"

// The other head's connection mode as the accessory keeps it.
enum CONJUNX_CONNECTION_MODE : U32 {
  CONJUNX_CONNECT_UNDEFINED = 0,
  CONJUNX_CONNECT_FULL = 1,
  CONJUNX_CONNECT_RECEIVE = 2,
  CONJUNX_CONNECT_SEND = 3,
  CONJUNX_CONNECT_NONE = 4,
  CONJUNX_CONNECT_UNKNOWN = 5,
  CONJUNX_CONNECT_REJECTED = 6,
};

// Bus address and registers of the link accessory.
constexpr U8 GW_ADDRESS = 3;
constexpr U16 GW_REG_ATTENTION = 4;
constexpr U16 GW_REG_RESET = 7;
constexpr U16 GW_RESET_VALUE = 0xA5;
constexpr U16 GW_REG_IDENTIFICATION = 32;
constexpr int GW_IDENTIFICATION_REGISTERS = 13;
constexpr U16 GW_REG_CLEAR_ALL = 47;
constexpr U16 GW_CLEAR_ALL_VALUE = 0x8000;
constexpr U16 GW_REG_CONNECTION_MODE = 64;
constexpr U16 GW_REG_HOST_STATUS = 65;
constexpr U16 GW_REG_DATA_REQUEST = 66;
constexpr U16 GW_REG_GPS_ATTENTION = 67;
constexpr int GW_SECONDARY_REGISTERS = 8;  // 65 to 72

// The accessory version the built-in image carries, and the highest version
// of another unit type that cannot be driven.
constexpr U16 GW_ACCEPTED_VERSION = 4900;
constexpr U16 GW_INCOMPATIBLE_VERSION = 4000;

// Host-status bits (register 65).
constexpr U16 GW_HOST_PRESENT = 0x0001;
constexpr U16 GW_HOST_MODE = 0x000E;
constexpr U16 GW_HOST_INTERNAL_GPS = 0x0010;
constexpr U16 GW_HOST_EXTERNAL_GPS = 0x0020;
constexpr U16 GW_HOST_START_BITS = 0x00C0;
constexpr U16 GW_HOST_SYNC = 0x0100;
constexpr U16 GW_HOST_TEMPERATURE = 0x0400;
constexpr U16 GW_HOST_AUX_TEMPERATURE = 0x0800;
constexpr U16 GW_HOST_DEPTH = 0x1000;
constexpr U16 GW_HOST_DOWNRIGGER = 0x2000;
constexpr U16 GW_HOST_BAROMETER = 0x8000;
constexpr U16 GW_HOST_INITIAL = 0x000A;

// Attention-word bits (register 4).
constexpr U16 GW_ATTN_PENDING = 0x0001;
constexpr U16 GW_ATTN_REMOTE_STATUS = 0x0004;
constexpr U16 GW_ATTN_STORAGE = 0x0200;
constexpr U16 GW_ATTN_ACK = 0x4000;
constexpr U16 GW_ATTN_RESET = 0x8000;
constexpr U16 GW_ATTN_SECONDARY = 0x0D7C;
constexpr U16 GW_ATTN_STATUS_BITS = 0x000C;  // 65-66 and the GPS block (67) written
constexpr U16 GW_ATTN_CLEAR = 0xF283;

// Reply codes (private1 of each request).
enum GW_REPLY_CODE : U32 {
  GW_RSP_DOWNLOAD = 2,
  GW_RSP_RESET = 3,
  GW_RSP_IDENTIFICATION = 4,
  GW_RSP_STARTUP_STATUS = 7,
  GW_RSP_STARTUP_HOST_STATUS = 8,
  GW_RSP_CLEAR_ATTENTION = 9,
  GW_RSP_CLEAR_GPS_ATTENTION = 10,
  GW_RSP_CLEAR_BAROMETER_ATTENTION = 11,
  GW_RSP_CLEAR_DOWNRIGGER_ATTENTION = 12,
  GW_RSP_CLEAR_TEMPERATURE_ATTENTION = 13,
  GW_RSP_CLEAR_DEPTH_ATTENTION = 14,
  GW_RSP_CLEAR_ALL = 15,
  GW_RSP_HOST_STATUS = 16,
  GW_RSP_REMOTE_IDENTIFICATION = 18,
  GW_RSP_ATTENTION_POLL = 20,
  GW_RSP_HOST_STATUS_REQUEST = 24,
  GW_RSP_WRITE_GPS = 25,
  GW_RSP_WRITE_GPS_ALL = 26,
  GW_RSP_WRITE_DEPTH = 27,
  GW_RSP_WRITE_TEMPERATURE = 28,
  GW_RSP_WRITE_AUX_TEMPERATURE = 29,
  GW_RSP_READ_GPS = 35,
  GW_RSP_READ_GPS_ALL = 36,
  GW_RSP_READ_DEPTH = 37,
  GW_RSP_READ_TEMPERATURE = 38,
  GW_RSP_READ_AUX_TEMPERATURE = 39,
  GW_RSP_SECONDARY_ATTENTION = 45,
  GW_RSP_REMOTE_STATUS = 47,
  GW_RSP_DATA_REQUEST = 63,
};

// The task body (T_GATEWAY_vMain runs it once installed).
void T_GATEWAY_vTask(void);
// Task start and one message, for tests that run the driver in their own
// thread. The message is consumed.
void T_GATEWAY_vInit(void);
void T_GATEWAY_vHandleMessage(void* pMsg);
// One tick of the task timer.
void T_GATEWAY_vHandleTimer(void);

// The accessory status (ACCESSORY_STATUS of the accessory drivers).
U32 T_GATEWAY_u32AccessoryStatus(void);
// The host-status words as last written (this head) and read (the other).
U16 T_GATEWAY_u16LocalHostStatus(void);
U16 T_GATEWAY_u16RemoteHostStatus(void);
// TRUE while the link accessory passed the version check and is driven.
BOOLEAN T_GATEWAY_bUnitFound(void);
// TRUE while the other head is present and its software compatible.
BOOLEAN T_GATEWAY_bRemoteOnLine(void);
// TRUE when the other head's software is incompatible: nothing is sent to it.
BOOLEAN T_GATEWAY_bRemoteLockedOut(void);

// Group navigation data is never exchanged over the link: both FALSE.
BOOLEAN T_GATEWAY_bLocalSupportGroupNavData(void);
BOOLEAN T_GATEWAY_bRemoteSupportGroupNavData(void);

// The message layer (GATEWAY_MESSAGE_LAYER, every view): reprogramming and
// its end.
void T_GATEWAY_vDrawMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindow);
