// The weather data task's side of the weather grid: the screen tile the view
// task reads pixel by pixel, and the receiver's register protocol on the
// accessory bus (receiver at address 5, replies to mailbox 48).
#pragma once

#include "source/accessory/t_acc_comm.h"
#include "source/accessory/t_downrigger.h"
#include "source/base/types.h"
#include "source/weather/u_satwx.h"

// ------------------------------------------------------------ screen tile
// Pixel queries of the screen tile (pixels 0-127, not checked); each holds
// mutex 69 while it reads.
BOOLEAN T_SATWX_DATA_bGetPixelLightning(S32 nX, S32 nY);
BOOLEAN T_SATWX_DATA_bGetPixelHailNow(S32 nX, S32 nY);
BOOLEAN T_SATWX_DATA_bGetPixelHail(S32 nX, S32 nY);
BOOLEAN T_SATWX_DATA_bGetPixelShear(S32 nX, S32 nY);
BOOLEAN T_SATWX_DATA_bGetPixelShearNow(S32 nX, S32 nY);
BOOLEAN T_SATWX_DATA_bGetPixelStorm(S32 nX, S32 nY);
U8 T_SATWX_DATA_u8GetPixelWind(S32 nX, S32 nY);
// The first 15 (current) or 4 (forecast) counts of the pixel.
void T_SATWX_DATA_vGetPixelWeatherArray(S32 nX, S32 nY, U8* pu8WeatherArray, SATWX_DATA_SELECTION eSelection);
void T_SATWX_DATA_vReadOverlayTileHeader(SATWX_DATA_HEADER* pHeader);
// The one screen tile; its builder holds mutex 69 for each cell it adds.
SCREEN_TILE* T_SATWX_DATA_pScreenTile(void);
// Every pixel back to one count of type 7 (no data), the header invalid.
void T_SATWX_DATA_vClearScreenTile(void);

// ------------------------------------------------------------ receiver registers
constexpr U8 SATWX_ADDRESS = 5;

enum SATWX_TAG : U32 {
  SATWX_TAG_DOWNLOAD = 2,
  SATWX_TAG_RESET = 3,
  SATWX_TAG_ATTENTION = 4,
  SATWX_TAG_DEBUG = 6,
  SATWX_TAG_CLEAR_MEMORY = 7,
  SATWX_TAG_POLL = 8,
  SATWX_TAG_POWERUP = 9,
  SATWX_TAG_SIGNAL = 10,
  SATWX_TAG_SW_VERSION = 11,
  SATWX_TAG_HW_VERSION = 12,
  SATWX_TAG_MODULE_VERSION = 13,
  SATWX_TAG_PLACES = 14,
  SATWX_TAG_TILE_REQUEST = 15,
  SATWX_TAG_TILE_PART = 16,
  SATWX_TAG_POINT_REQUEST = 17,
  SATWX_TAG_POINT_REPLY = 18,
};

constexpr U16 SATWX_REG_ATTENTION_CLEAR = 4;
constexpr U16 SATWX_REG_RESET = 7;
constexpr U16 SATWX_RESET_VALUE = 165;
constexpr U16 SATWX_REG_POLL = 32;
constexpr int SATWX_POLL_REGISTERS = 6;
constexpr U16 SATWX_REG_DEBUG = 35;
constexpr U16 SATWX_REG_CLEAR_MEMORY = 40;
constexpr U16 SATWX_CLEAR_MEMORY_VALUE = 0x4550;
constexpr U16 SATWX_REG_POWERUP = 48;
constexpr int SATWX_POWERUP_REGISTERS = 13;
constexpr U16 SATWX_REG_SIGNAL = 80;
constexpr int SATWX_SIGNAL_REGISTERS = 29;
constexpr U16 SATWX_REG_SW_VERSION = 112;
constexpr int SATWX_SW_VERSION_REGISTERS = 9;
constexpr U16 SATWX_REG_HW_VERSION = 128;
constexpr int SATWX_HW_VERSION_REGISTERS = 2;
constexpr U16 SATWX_REG_MODULE_VERSION = 144;
constexpr int SATWX_MODULE_VERSION_REGISTERS = 4;

// Bits of the attention word (register 32).
constexpr U16 SATWX_ATTN_PENDING = 1u << 0;
constexpr U16 SATWX_ATTN_POWERUP = 1u << 2;
constexpr U16 SATWX_ATTN_SIGNAL = 1u << 3;
constexpr U16 SATWX_ATTN_SW_VERSION = 1u << 4;
constexpr U16 SATWX_ATTN_HW_VERSION = 1u << 5;
constexpr U16 SATWX_ATTN_MODULE_VERSION = 1u << 6;

// Periodic reads start at this count, so a failure is not tried again (the
// next period asks anew); other reads start at 0 and are tried three times.
constexpr U32 SATWX_PERIODIC_TRIES = 2;
constexpr U32 SATWX_MAX_TRIES = 2;
// Busy answers are retried after this pause, at most this many times in a row
// for one request; then the request is given up like any other failure.
constexpr U32 SATWX_RETRY_PAUSE_MS = 20;
constexpr U32 SATWX_BUSY_LIMIT = 25;

struct SATWX_POLL_BLOCK {
  U16 u16Attention;
  U16 u16ConnectionStatus;
  U16 u16SignalStrength;
  U8 u8DebugEnable;
  U16 u16AlertStatus;
  U16 u16DataAge;
};

struct CBM_POWERUP_CONFIRM {
  U8 status_code;
  U8 status_detail;
  U8 sdars_type;
  U8 dsp_sw_version;
  U8 dsp_sw_date[4];
  U8 swx_sacs;
  U8 swx_rats;
  U8 last_sid0;
  U8 last_extract_type;
  U8 swxstack_sw_version;
  U8 swxstack_sw_date[4];
  U8 hwid_length;
  U8 hwid[8];
};
static_assert(sizeof(CBM_POWERUP_CONFIRM) == 26);

struct CBM_ENHANCED_SIGNAL_QUALITY {
  U8 status_code, status_detail, signal_status, sat_terr_ant_status, tuner_lock_status, sat1_qpsk_status_1,
      sat2_qpsk_status_1, terr_mcm_status_1, sat1_tdm_status_1, sat2_tdm_status_1, terr_tdm_status_1;
  U8 sat1_ber_msb, sat1_ber_lsb, sat2_ber_msb, sat2_ber_lsb, terr_ber_msb, terr_ber_lsb, rs_error_byte_msb,
      rs_error_byte_lsb, rs_error_block_msb, rs_error_block_lsb, agc_1, agc_2, sat1_cn_1, sat2_cn_1,
      sat1_qpsk_status_2, sat2_qpsk_status_2, terr_mcm_status_2, sat1_tdm_status_2, sat2_tdm_status_2,
      terr_tdm_status_2, sat1_cn_2, sat2_cn_2, tuner_status, sync_status, audio_dec_bitrate, audio_dec_status,
      mcm_nco_status_1_msb, mcm_nco_status_1_lsb, mcm_nco_status_2_msb, mcm_nco_status_2_lsb,
      sat1_nco_status_1_msb, sat1_nco_status_1_lsb, sat1_nco_status_2_msb, sat1_nco_status_2_lsb,
      sat2_nco_status_1_msb, sat2_nco_status_1_lsb, sat2_nco_status_2_msb, sat2_nco_status_2_lsb, rs_word_avg_msb,
      rs_word_avg_lsb, rs_sat_symbol_avg_msb, rs_sat_symbol_avg_lsb, rs_ter_symbol_avg_msb, rs_ter_symbol_avg_lsb;
};
static_assert(sizeof(CBM_ENHANCED_SIGNAL_QUALITY) == 55);

struct CBM_DIAGNOSTIC_CONFIRM_SWVERSION_DATA {
  U8 status_code, status_detail, cfm_msg_type, cbmstack_version, cbmstack_month, cbmstack_day, cbmstack_century,
      cbmstack_year, swxstack_version, swxstack_month, swxstack_day, swxstack_century, swxstack_year, DSP_version,
      DSP_month, DSP_day, DSP_century, DSP_year;
};
static_assert(sizeof(CBM_DIAGNOSTIC_CONFIRM_SWVERSION_DATA) == 18);

struct CBM_DIAGNOSTIC_CONFIRM_HWVERSION_DATA {
  U8 status_code, status_detail, cfm_msg_type, hardware_specific;
};
static_assert(sizeof(CBM_DIAGNOSTIC_CONFIRM_HWVERSION_DATA) == 4);

struct CBM_DIAGNOSTIC_CONFIRM_SWMODULEVERSION_DATA {
  U8 status_code, status_detail, cfm_msg_type, swmodule_version, swmodule_month, swmodule_day, swmodule_century,
      swmodule_year;
};
static_assert(sizeof(CBM_DIAGNOSTIC_CONFIRM_SWMODULEVERSION_DATA) == 8);

enum CONNECTION_STATUS : U16 {
  CONNECTION_STATUS_UNKNOWN = 0,
  CONNECTION_STATUS_LOADING = 1,
  CONNECTION_STATUS_EXTRACTION_IN_PROGRESS = 2,
  CONNECTION_STATUS_CONNECTED = 3,
  CONNECTION_STATUS_NO_SIGNAL = 4,
  CONNECTION_STATUS_HARDWARE_ERROR = 5,
  CONNECTION_STATUS_SERVICE_OFF_AIR = 6,
  CONNECTION_STATUS_SERVICE_UNAVAILABLE = 7,
  CONNECTION_STATUS_TYPE_UNAVAILABLE = 8,
  CONNECTION_STATUS_MID_UNDETECTED = 9,
  CONNECTION_STATUS_ACTIVATION_REQUIRED = 10,
  CONNECTION_STATUS_AUTHORIZATION_REQUIRED = 11,
  CONNECTION_STATUS_BAD_LOCATION = 12,
};

enum ALERT_MESSAGES : U16 {
  ALERT_NO_ALERT = 1,
  ALERT_CHECK_ANTENNA = 2,
  ALERT_HARDWARE_FAILURE = 3,
  ALERT_NVN_CLEAR_SUCCESS = 4,
  ALERT_NVN_CLEAR_FAILURE = 5,
  ALERT_NO_SIGNAL = 6,
};

// The value of key SWXA, which the weather view shows.
enum SATWX_SWXALERT_MSG_TYPE : U32 {
  SWXALERT_NONE = 0,
  SWXALERT_CHECK_ANTENNA = 1,
  SWXALERT_SIGNAL = 2,
  SWXALERT_LOADING = 3,
  SWXALERT_CH_UNAVAILABLE = 4,
  SWXALERT_CH_UNAUTHORIZED = 5,
};

// What the receiver last said, guarded by mutex 70. Time stamps are ticks
// of 200 us.
struct SWX_STATUS {
  CONNECTION_STATUS eConnectionStatus;
  U16 u16SignalStrength;
  U32 u32ConnectionStatusTimestamp;
  CBM_POWERUP_CONFIRM sPwrUpCfm;
  CBM_ENHANCED_SIGNAL_QUALITY sEnhSigQual;
  U16 u16EnhSigQualAge;
  U32 u32EnhSigQualTimestamp;
  CBM_DIAGNOSTIC_CONFIRM_SWVERSION_DATA sDiaSWVersionCfm;
  CBM_DIAGNOSTIC_CONFIRM_HWVERSION_DATA sDiaHWVersionCfm;
  CBM_DIAGNOSTIC_CONFIRM_SWMODULEVERSION_DATA sDiaSWModuleCfm;
  U8 u8DiaDebugEnableCfm;
  ALERT_MESSAGES eAlertStatus;
  U16 u16DataAgeInMinutes;
};

// Block readers of a reply: FALSE, with a trace line, unless the reply is a
// completed read whose byte count is twice the registers of the block.
BOOLEAN T_SATWX_DATA_bReadPollBlock(const MSG_SEND_2_ACCESSORY* pMsg, SATWX_POLL_BLOCK* pBlock);
// nRegisters of the reply as bytes, register k giving bytes 2k and 2k + 1.
BOOLEAN T_SATWX_DATA_bReadByteBlock(const MSG_SEND_2_ACCESSORY* pMsg, int nRegisters, U8* pu8Bytes);
// The signal-quality block: its age, then 55 bytes (the low byte of the
// seventh register is padding).
BOOLEAN T_SATWX_DATA_bReadSignalBlock(const MSG_SEND_2_ACCESSORY* pMsg, U16* pu16Age,
                                      CBM_ENHANCED_SIGNAL_QUALITY* pSignal);

// Requests, all to address 5 with replies to mailbox 48.
void T_SATWX_DATA_vSendPoll(U32 u32Try);
void T_SATWX_DATA_vRequestPowerUpConfirm(U32 u32Try);
void T_SATWX_DATA_vRequestEnhancedSignalQuality(U32 u32Try);
void T_SATWX_DATA_vRequestSoftwareVersionInfo(U32 u32Try);
void T_SATWX_DATA_vRequestHardwareVersionInfo(U32 u32Try);
void T_SATWX_DATA_vRequestSoftwareModuleVersionInfo(U32 u32Try);
void T_SATWX_DATA_vSendReset(U32 u32Unused);
void T_SATWX_DATA_vClearAttentionFlag(U32 u32Attention);
void T_SATWX_DATA_vSendDebugMode(U32 u32On);
void T_SATWX_DATA_vSendClearMemory(U32 u32Unused);
// One register written at u16Register, tagged.
void T_SATWX_DATA_vWriteRegister(U16 u16Register, U16 u16Value, U32 u32Tag, U32 u32Parameter);
// nRegisters written from u16Register on, or read, tagged.
void T_SATWX_DATA_vWriteRegisters(U16 u16Register, const U16* pu16Values, int nRegisters, U32 u32Tag,
                                  U32 u32Parameter);
void T_SATWX_DATA_vReadRegisters(U16 u16Register, int nRegisters, U32 u32Tag, U32 u32Parameter);

typedef void (*SATWX_STEP)(U32 u32Parameter);
typedef void (*SATWX_FOLLOW_ON)(const MSG_SEND_2_ACCESSORY* pMsg, U32 u32Parameter);

// The common reply handling: follow-on on a good reply (the counter to 0),
// retry after 20 ms on a busy answer or a failure below three tries, else
// the error function after 20 ms. u32Registers is the count a read asked
// (0 for a write): a reply of another byte count is a failed exchange. The
// reply frame and the message are freed. TRUE unless given up.
BOOLEAN T_SATWX_DATA_bHandleResponse(MSG_SEND_2_ACCESSORY* pMsg, U32 u32Registers, SATWX_STEP pRetry,
                                     U32 u32RetryParameter, U32* pu32Counter, SATWX_FOLLOW_ON pFollowOn,
                                     U32 u32FollowOnParameter, SATWX_STEP pError, U32 u32ErrorParameter);

// Hands one returned request to its tag's row; a reply of an unknown tag is
// freed.
void T_SATWX_DATA_vHandleAccessoryReply(MSG_SEND_2_ACCESSORY* pMsg);
// The task's retry counter of resets, attention clears, debug and clear-memory
// writes (zeroed before each of them is sent).
U32 T_SATWX_DATA_u32TaskRetries(void);
// ------------------------------------------------------------ status record
// Follow-ons of the poll (tag 8) and of the confirm reads (tags 9-13).
void T_SATWX_DATA_vProcessPoll(const MSG_SEND_2_ACCESSORY* pMsg, U32 u32Unused);
void T_SATWX_DATA_vProcessPowerUpConfirm(const MSG_SEND_2_ACCESSORY* pMsg, U32 u32Unused);
void T_SATWX_DATA_vProcessEnhancedSignalQuality(const MSG_SEND_2_ACCESSORY* pMsg, U32 u32Unused);
void T_SATWX_DATA_vProcessSoftwareVersion(const MSG_SEND_2_ACCESSORY* pMsg, U32 u32Unused);
void T_SATWX_DATA_vProcessHardwareVersion(const MSG_SEND_2_ACCESSORY* pMsg, U32 u32Unused);
void T_SATWX_DATA_vProcessSoftwareModuleVersion(const MSG_SEND_2_ACCESSORY* pMsg, U32 u32Unused);
// A copy of the whole record under mutex 70; the record and the poll
// handling's change detection back to the task's start.
void T_SATWX_DATA_vReadSWXStatus(SWX_STATUS* pStatus);
void T_SATWX_DATA_vResetStatus(void);
CONNECTION_STATUS T_SATWX_DATA_eFetchConnectionStatus(void);
U16 T_SATWX_u16FetchSoftwareVersionx1000(void);
// The diagnostics screens' readers: each copies its fields in order under
// mutex 70. An unknown satellite leaves the array untouched; the hardware id
// is at most 8 characters, zero-filled, without a terminator after 8.
void T_SATWX_DATA_vReadSWXStatus_SignalStrength(U16* pu16);
void T_SATWX_DATA_vReadSWXStatus_TunerStatus(U8* pu8);
void T_SATWX_DATA_vReadSWXStatus_LockStatus(U8* pu8);
void T_SATWX_DATA_vReadSWXStatus_CNValues(U8 u8Sat, U8* pu8);
void T_SATWX_DATA_vReadSWXStatus_BER(U16* pu16);
void T_SATWX_DATA_vReadSWXStatus_RSErrors(U16* pu16);
void T_SATWX_DATA_vReadSWXStatus_NCO(U8 u8Sat, U16* pu16);
void T_SATWX_DATA_vReadSWXStatus_AGC(U8* pu8);
void T_SATWX_DATA_vReadSWXStatus_Sync(U8* pu8);
void T_SATWX_DATA_vReadSWXStatus_AUD(U8* pu8);
void T_SATWX_DATA_vReadSWXStatus_SDEC(U8* pu8);
void T_SATWX_DATA_vReadSWXStatus_SwxStk(U8* pu8);
void T_SATWX_DATA_vReadSWXStatus_CBMStk(U8* pu8);
void T_SATWX_DATA_vReadSWXStatus_SWModVersion(U8* pu8);
void T_SATWX_DATA_vReadSWXStatus_HWVersion(U8* pu8);
void T_SATWX_DATA_vReadSWXStatus_DebugMode(U8* pu8);
void T_SATWX_DATA_vReadSWXStatus_HWid(char* pcHwid);
// The data-age warning: shown five poll ticks each time the age reaches a
// multiple of 15 minutes and each time a weather view is turned to, never in
// the point-of-sale state. Its layers (309, 310) draw with
// T_SATWX_DATA_vDrawDataAge on the view task.
void T_SATWX_DATA_vSetPointOfSale(BOOLEAN bPointOfSale);
void T_SATWX_DATA_vDataAgeTick(void);
void T_SATWX_DATA_vDataAgeViewChanged(S32 s32View);
// The receiver is lost: the data-age warning ends and the age is cleared.
void T_SATWX_DATA_vReceiverLost(void);
int T_SATWX_DATA_nDataAgeTimeRemaining(void);
BOOLEAN T_SATWX_DATA_bDataAgeShown(void);
void T_SATWX_DATA_vDrawDataAge(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec);
// The reprogramming message (layer 272, every view), drawn on the view task:
// it also ends the failure and success messages after 3 s.
void T_SATWX_DATA_vDrawMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec);
// Where requests go: the link task's mailbox (fetched from TACC on first use)
// and this task's mailbox.
void T_SATWX_DATA_vSetLinkMailbox(MBOX mboxLink);

// ------------------------------------------------------------ the data task
// The diagnostics screens' requests to the data task (mailbox 48).
struct MSG_SATWX_DEBUG {
  GENERIC_MESSAGE header;  // CMD_ID_SATWX_DIAGNOSTIC_DEBUG
  BOOLEAN bDebugMode;
};
struct MSG_SATWX_CLEAR_NVM {
  GENERIC_MESSAGE header;  // CMD_ID_SATWX_DIAGNOSTIC_CLEAR_NVM
};

// Task 46, mailbox 48, key TWDA. It finds the receiver through the accessory
// master's unit-found message (key XX05 = 48, written by the view task),
// forwards that message to the view task's mailbox 47, replaces the
// receiver's firmware when its version is not one this program works with,
// and polls it every second while it is found.
void T_SATWX_DATA_vTask(void);
// Start-up of the task (TWDA) and its state set back; one message handled.
void T_SATWX_DATA_vStart(void);
void T_SATWX_DATA_vHandleMessage(void* pMsg);
// One tick of the poll timer.
void T_SATWX_DATA_vHandleTimer(void);
// Versions 0 to 3 and 1020 are run as they are; every other is replaced.
BOOLEAN T_SATWX_DATA_bVersionAccepted(U16 u16Version);
// The receiver's state (ACCESSORY_STATUS of the accessory bus): written by
// the task, read by any thread.
U32 T_SATWX_DATA_u32AccessoryStatus(void);
BOOLEAN T_SATWX_DATA_bPollTimerRunning(void);
// The counter of the task's own writes, zeroed before each is started.
void T_SATWX_DATA_vZeroTaskRetries(void);
// The restart after a reset: not found, and the accessory master asked to
// find the receiver afresh.
void T_SATWX_DATA_vRestartAfterReset(const MSG_SEND_2_ACCESSORY* pMsg, U32 u32Unused);
void T_SATWX_DATA_vSetAccessoryStatus(U32 u32Status);
// The alert and search radius (key SWLA, metres, never below 60 statute
// miles) and the weather chart's scale (key IWPM, 0 until known).
F32 T_SATWX_DATA_fAlertRadiusMeters(void);
S32 T_SATWX_DATA_s32PixelsPerMM(void);
