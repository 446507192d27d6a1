// The accessory-bus link task (task 27, mailbox 27, key TACC): the only user
// of the accessory port. Other tasks post a MSG_SEND_2_ACCESSORY; the task
// sends its bytes as one ASCII frame (colon, hexadecimal digits, check
// value, CR LF), collects the reply from serial channel 1 (what came before
// the frame is dropped: the late reply of a request that timed out would
// otherwise be taken for this one's) and posts the same
// message back to its reply mailbox with the reply bytes and a result. One
// request at a time, in the order of the mailbox (message priority first).
#pragma once

#include "source/base/types.h"
#include "source/lsvc/lsvc.h"

// Results of an exchange. Success is ERROR_NO_ERROR (9), not 0. A returned
// message carries ERROR_TIMEOUT, ERROR_LRC, ERROR_OVERRUN_ON_CONVERT,
// ERROR_INTERNAL_ERROR or ERROR_NO_ERROR; ERROR_BAD_ID stays inside the task.
enum ACC_COMM_ERROR : U32 {
  ERROR_TIMEOUT = 1,
  ERROR_LRC = 2,
  ERROR_BAD_CHR = 3,
  ERROR_NO_TERMINATOR = 4,
  ERROR_OVERRUN_ON_INPUT = 5,
  ERROR_OVERRUN_ON_CONVERT = 6,
  ERROR_INTERNAL_ERROR = 7,
  ERROR_BAD_ID = 8,
  ERROR_NO_ERROR = 9,
  ERROR_NOT_SENT = 10,
};

// The state of the reply parser.
enum RECEIVE_STATE : U32 {
  RECEIVING_HEADER = 1,
  RECEIVING_UNIT_ID_1 = 2,
  RECEIVING_UNIT_ID_2 = 3,
  RECEIVING_RESPONSE_CODE_1 = 4,
  RECEIVING_RESPONSE_CODE_2 = 5,
  RECEIVING_REGISTER_COUNT_1 = 6,
  RECEIVING_REGISTER_COUNT_2 = 7,
  RECEIVING_DATA = 8,
  RECEIVING_LRC_1 = 9,
  RECEIVING_LRC_2 = 10,
  RECEIVING_TRAILER_1 = 11,
  RECEIVING_TRAILER_2 = 12,
};

// The request and its reply (one message). The requester owns the message
// and both buffers, which may be one: the reply then replaces the request.
// They must not be touched between posting and the message's return.
struct MSG_SEND_2_ACCESSORY {
  GENERIC_MESSAGE header;  // CMD_ID_SEND_2_ACCESSORY
  U8* pu8Transmit;         // raw request: address, function code, data
  U32 u32TxCount;
  U8* pu8Receive;  // raw reply: address, function code, data, check byte
  U32 u32RxCount;  // size of pu8Receive
  ACC_COMM_ERROR error;
  MBOX replyMailbox;
  U32 private1;  // requester's tags, returned untouched
  U32 private2;
};

// Buffer sizes of the link.
constexpr U32 ACC_COMM_FRAME_BYTES = 512;
// The message priority of the reply and the silence that ends a request.
constexpr PRIORITY ACC_COMM_REPLY_PRIORITY = 3;
constexpr U32 ACC_COMM_TIMEOUT_MS = 40;
constexpr U32 ACC_COMM_PAUSE_US = 5000;

// The task body (T_ACC_COMM_vMain runs it once installed).
void T_ACC_COMM_vTask(void);
// Start-up: the key TACC, serial channel 1, the port opened and set up.
void T_ACC_COMM_vInit(void);
// Empties the receive queue and sets the parser back before a request.
void T_ACC_COMM_vDropStale(void);
// One whole request; the message goes back to its reply mailbox.
void T_ACC_COMM_vTxRx(MSG_SEND_2_ACCESSORY* pMsg);
// Formats the bytes as a frame and writes it in one write.
void T_ACC_COMM_vTx(const U8* pu8Data, U32 u32Count);
// Builds the frame in the send buffer; its length in characters, 0 when the
// bytes do not fit (more than 253).
U32 T_ACC_COMM_u32FormatTx(const U8* pu8Data, U32 u32Count);
const char* T_ACC_COMM_pcFormattedFrame(void);
// The 8-bit check value: the two's complement of the byte sum (0 for none).
U8 T_ACC_COMM_u8CalculateLRC(const U8* pu8Data, U32 u32Count);
// Feeds every character waiting in channel 1's receive queue to the parser;
// TRUE when a frame ended (*pError = ERROR_NO_ERROR) or the parser failed
// (ERROR_INTERNAL_ERROR) during the pass.
BOOLEAN T_ACC_COMM_bRxChar(ACC_COMM_ERROR* pError);
// The parser's step for one character; TRUE as for T_ACC_COMM_bRxChar.
BOOLEAN T_ACC_COMM_bRxByte(U8 u8Char, ACC_COMM_ERROR* pError);
// Back to waiting for a colon, and the receive buffer cleared.
void T_ACC_COMM_vResetParser(void);
RECEIVE_STATE T_ACC_COMM_eParserState(void);
// Converts and checks the frame received for a request to u8RequestedUnit
// and, unless the frame came from another unit (pMsg->error is then
// ERROR_BAD_ID and the request listens on), returns the message.
void T_ACC_COMM_vRxFinish(MSG_SEND_2_ACCESSORY* pMsg, U8 u8RequestedUnit);
// The pause after a reply.
void T_ACC_COMM_vRxTxDelay(U32 u32Microseconds);
