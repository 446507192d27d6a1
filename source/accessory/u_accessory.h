// Accessory register requests and firmware download, for the drivers'
// tasks. Registers are 16 bits, high byte first; reads are function 3,
// writes function 16. A request and its reply share one heap buffer; the
// message comes back to the driver's mailbox, which frees the buffer
// (pu8Receive) and then the message.
#pragma once

#include "source/accessory/t_acc_comm.h"
#include "source/base/types.h"
#include "source/lsvc/lsvc.h"

enum DESTINATION_ENDIAN_MODE : U32 {
  DESTINATION_BIG_ENDIAN = 1,
  DESTINATION_LITTLE_ENDIAN = 2,
};

// Request layouts (byte offsets in the buffer).
constexpr U8 ACC_FUNCTION_READ = 3;
constexpr U8 ACC_FUNCTION_WRITE = 16;
constexpr U32 ACC_READ_REQUEST_BYTES = 6;
constexpr U32 ACC_WRITE_HEADER_BYTES = 7;
// The most registers one request may carry.
constexpr int ACC_MAX_WRITE_REGISTERS = 123;
constexpr int ACC_MAX_READ_REGISTERS = 125;
constexpr PRIORITY ACC_DRIVER_PRIORITY = 3;

// Reads nReadRegisterCount registers from u16StartRegister of the unit at
// u8Destination: a buffer of 2n + 7 bytes, posted to mboxDestination (the
// link task), the reply to mboxReply with the two tags.
void U_ACCESSORY_vSendReceiveMessage(U32 u32Response1, U32 u32Response2, MBOX mboxDestination, MBOX mboxReply,
                                     U16 u16StartRegister, int nReadRegisterCount, U8 u8Destination);
// A write buffer of 2n + 7 bytes with address, 16, register count and byte
// count filled in; the caller writes the start register (offsets 2 and 3,
// high byte first) and the values.
U8* U_ACCESSORY_pu8GetTxMessageBuffer(int nWriteRegisterCount, U8 u8Address);
// Posts a filled write buffer (its counts taken from the byte count).
void U_ACCESSORY_vSendTransmitMessage(U8* pu8Buffer, U32 u32Response1, U32 u32Response2, MBOX mboxDestination,
                                      MBOX mboxReply);
// The common last step: command, reply mailbox, result reset, posted at
// message priority 3.
void U_ACCESSORY_vSend2Accessory(MSG_SEND_2_ACCESSORY* pMsg, MBOX mboxDestination, MBOX mboxReply);
// The link task's mailbox from TACC, waiting (8 ms a try) until it is there.
MBOX U_ACCESSORY_mboxFetchAccessoryTaskMailbox(void);

// Values into slot i of a write buffer (register start + i).
void U_ACCESSORY_vInsertRegister(U8* pu8Buffer, int nRegisterIndex, U16 u16Value);
void U_ACCESSORY_vInsertRegister32(U8* pu8Buffer, int nRegisterIndex, U32 u32Value);
void U_ACCESSORY_vInsertRegisterFloat(U8* pu8Buffer, int nRegisterIndex, const F32* pfValue);
// nCount 16-bit words of pu8Source into slots nStart on; little-endian mode
// swaps each byte pair.
void U_ACCESSORY_vStuffBuffer(U8* pu8Buffer, const U8* pu8Source, int nStart, int nCount,
                              DESTINATION_ENDIAN_MODE eEndian);

// Values of register i of a read reply, counted from the start register.
U16 U_ACCESSORY_vExtractRegister(const U8* pu8Reply, int nRegisterIndex);
U32 U_ACCESSORY_vExtractRegister32(const U8* pu8Reply, int nRegisterIndex);
F32 U_ACCESSORY_vExtractRegisterFloat(const U8* pu8Reply, int nRegisterIndex);

// TRUE when the exchange succeeded and the reply is no exception.
BOOLEAN U_ACCESSORY_bTransmitGood(const MSG_SEND_2_ACCESSORY* pMsg);
// A request back from the accessory master freed with its buffers (the
// transmit buffer may be the receive buffer).
void U_ACCESSORY_vFreeReply(MSG_SEND_2_ACCESSORY* pMsg);

// A depth averaged between ticks (key IDEP): valid updates are summed, an
// invalid one marks the depth not valid; each tick takes the mean, which
// starts the next sum as one sample.
struct ACC_DEPTH_AVERAGE {
  F32 fSum = 0.0f;
  U32 u32Count = 0;
  bool bValid = false;
  // Starts from the key's value: one sample when it is valid, else none.
  void vStart(void);
  void vUpdate(bool bValidDepth, F32 fDepth);
  // On a tick: TRUE with the mean while the depth is valid.
  bool bTakeMean(F32* pfMean);
};

// The accessory drivers' reply rule. TRUE when the accessory answered the
// request with exception u8Code (function code with bit 7, the code next).
BOOLEAN U_ACCESSORY_bException(const MSG_SEND_2_ACCESSORY* pMsg, U8 u8Code);
// TRUE when the reply is good and holds the nRegisters registers asked.
BOOLEAN U_ACCESSORY_bReplyHolds(const MSG_SEND_2_ACCESSORY* pMsg, int nRegisters);
enum ACC_REPLY_VERDICT : U32 {
  ACC_REPLY_GOOD,    // take the reply; both counters zeroed
  ACC_REPLY_AGAIN,   // send the same request again
  ACC_REPLY_FAILED,  // given up; both counters zeroed
  ACC_REPLY_BUSY_GIVEN_UP,  // as FAILED, after u32BusyLimit busy replies in a row
};
struct ACC_REPLY_RULE {
  U32 u32FailAt;     // the failure that gives up (counted in *pu32Failures)
  U32 u32BusyLimit;  // busy replies sent again in a row; 0 without limit
};
// Judges one reply (nRegisters 0 for a write or a request without a
// block): good when it holds what was asked; busy (exception 6) asks again
// without counting a failure; exceptions 2 and 3 fail at once; any other
// fault (the bus, another exception, a short read) counts a failure and
// asks again until the rule's failure. pu32Busy may be null when busy has
// no limit. The message is not freed.
ACC_REPLY_VERDICT U_ACCESSORY_eJudgeReply(const MSG_SEND_2_ACCESSORY* pMsg, int nRegisters,
                                          const ACC_REPLY_RULE& rule, U32* pu32Failures, U32* pu32Busy);
// The 32-bit two's complement of the byte sum (0 for no bytes): the check
// word of a firmware image.
U32 U_ACCESSORY_u32CalculateLRC(const U8* pu8Data, U32 u32Length);

// ------------------------------------------------------------ firmware download
enum I_STATUS : U32 {
  SENDING_SWITCH_TO_PROGRAM_MODE = 1,
  SENDING_RECORD_0 = 2,
  SENDING_DATA = 3,
  SENDING_LAST_RECORD = 4,
};

enum E_STATUS : U32 {
  DOWNLOAD_RUNNING = 1,
  DOWNLOAD_FAIL = 2,
  DOWNLOAD_SUCCESS = 3,
};

struct ACCESSORY_CODE_UPDATE {
  MBOX mboxAccComm;
  MBOX mboxHost;
  const U8* pu8CodeStart;
  const U8* pu8Current;
  U32 u32FirstWord;
  U16 u16Sequence;
  I_STATUS eInternalStatus;
  U32 u32ImageSize;
  U32 u32BytesLeft;
  U8 u8AccessoryAddress;
  U32 u32RetryCount;
  U32 u32LastTransmitSize;
  U32 u32ResponseCode1;
  DESTINATION_ENDIAN_MODE eEndian;
};

// Download register layout and pauses.
constexpr U16 ACC_PROGRAM_MODE_REGISTER = 5;
constexpr U16 ACC_PROGRAM_MODE_VALUE = 2;
constexpr U16 ACC_BLOCK_REGISTER = 16;
constexpr U32 ACC_BLOCK0_IMAGE_BYTES = 60;
constexpr U32 ACC_BLOCK_IMAGE_BYTES = 64;
constexpr U16 ACC_LAST_BLOCK_FLAG = 0x8000;
constexpr U32 ACC_PROGRAM_MODE_WAIT_MS = 2000;
constexpr U32 ACC_RETRY_WAIT_MS = 250;

// Starts a download of an image of an even number of bytes, at least 60
// (which must stay in place until the download ends), and sends the switch
// to program mode; the driver passes the control block with every reply of
// code u32ResponseCode1. Null, sending nothing, for an image that is not.
void* U_ACCESSORY_pvStartCodeDownload(U8 u8AccessoryAddress, const U8* pu8Program, U32 u32CodeSize, MBOX mboxHost,
                                      U32 u32FirstWord, U32 u32ResponseCode1, DESTINATION_ENDIAN_MODE eEndian);
// One step on a returned request: frees the message and its buffer, sends
// the next frame; on DOWNLOAD_FAIL or DOWNLOAD_SUCCESS it also frees the
// control block. The waits (2 s, 250 ms) are sleeps of the calling task.
E_STATUS U_ACCESSORY_eProcessProgramming(void* pvControl, MSG_SEND_2_ACCESSORY* pMsg);
// The steps: each builds one write and posts it to the link task.
void U_ACCESSORY_vSendShiftToProgramMode(ACCESSORY_CODE_UPDATE* p);
void U_ACCESSORY_vSendBlock0(ACCESSORY_CODE_UPDATE* p);
void U_ACCESSORY_vSendNextBlock(ACCESSORY_CODE_UPDATE* p);
void U_ACCESSORY_vSendCurrentBlock(ACCESSORY_CODE_UPDATE* p);
void U_ACCESSORY_vSendLastBlock(ACCESSORY_CODE_UPDATE* p);
