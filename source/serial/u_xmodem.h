// XMODEM-1K transfers (1024-byte blocks, CRC-16) over one serial channel.
// The caller owns the channel; the transfer reads and writes the channel's
// queues itself, so nothing else may read its receive queue meanwhile. One
// transfer runs at a time (resource mutex RES_XMODEM); the calling task
// blocks for the whole transfer.
#pragma once

#include "source/base/types.h"

enum XMODEM_STAT : S32 {
  XMODEM_ABORT = 1,
  XMODEM_RETRY = 2,
  XMODEM_TIMEOUT = 3,
  XMODEM_STX = 4,
  XMODEM_SOH = 5,
  XMODEM_EOT = 6,
  XMODEM_CRC_ERROR = 7,
  XMODEM_OVERFLOW = 8,
  XMODEM_OK = 9,
};

constexpr int XMODEM_BLOCK_SIZE = 1024;

// Fills the buffer (XMODEM_BLOCK_SIZE bytes) and returns the bytes placed,
// 0 when there is no more data.
typedef S32 TRANSMIT_BLOCK_FUNCTION(U8* pu8Buffer, void* pParam);
// Called with each accepted block, and once with (0, nullptr, pParam) when
// the transfer ends, whatever its outcome.
typedef void RECEIVE_BLOCK_FUNCTION(S32 s32Count, U8* pu8Buffer, void* pParam);

// Without a block function sends s32SizeOfBufferBytes bytes of pcBuffer
// (0 bytes still send one block of filler); with one, pcBuffer holds at
// least XMODEM_BLOCK_SIZE bytes the function refills before each block.
// TRUE when the receiver acknowledged the end of transmission.
BOOLEAN U_XMODEM_bTransmit(U8 u8Port, U8* pcBuffer, S32 s32SizeOfBufferBytes, TRANSMIT_BLOCK_FUNCTION* pfnBlock,
                           void* pParam);

// *ps32SizeOfBufferBytes: the buffer's size on entry; on return the bytes
// received (without a block function the total, stored one block after
// another; with one the size of the last accepted block, each handed to the
// function from the start of pcBuffer). TRUE after the sender's EOT.
BOOLEAN U_XMODEM_bReceive(U8 u8Port, U8* pcBuffer, S32* ps32SizeOfBufferBytes, RECEIVE_BLOCK_FUNCTION* pfnBlock,
                          void* pParam);
