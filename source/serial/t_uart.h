// The serial-port service task (mailbox 2, key TURT) and its client
// interface. The task owns the four channels: the device layer's readers
// fill a ring per port and signal the task, which moves the characters into
// the receive queue of the channel's owner (Q_RECEIVE_UARTn, two bytes an
// element with the character in the low byte) and sends what owners put into
// the transmit queues (Q_TRANSMIT_UARTn, one byte an element).
//
// A task owns a channel outright (allocate, take-over) or by a trigger: the
// newest conditional registration whose trigger character arrives as the
// first character of a line is signalled and owns the channel from then on,
// its queue beginning with the trigger. All input of the first 800 ms is
// discarded, and at start and after every release everything up to and
// including the next line end, so a line already under way is never taken
// for one's start. Characters of a channel nobody owns are dropped.
#pragma once

#include "source/base/types.h"
#include "source/lsvc/lsvc.h"
#include "source/lsvc/lsvc_upcalls.h"
#include "source/startup/startup_upcalls.h"

constexpr U8 UART_CHANNELS = 4;
// The semaphore of an outright allocation and of a take-over registration.
constexpr SEMA UART_ALLOCATE = 0;
constexpr SEMA UART_TAKE_OVER = -1;
// The rate a channel is set up with and returns to when released.
constexpr U32 UART_au32InitialBaudRate[UART_CHANNELS] = {38400, 115200, 4800, 4800};
constexpr U32 UART_FORCED_BAUD = 4800;

// Messages to mailbox 2; the task disposes of every one. The result flags
// are written before disposal; the client functions below do not wait for
// them.
TESSIX_PACK4_BEGIN
struct MSG_CHANGE_BAUD_RATE {
  GENERIC_MESSAGE header;  // CMD_ID_CHANGE_BAUD_RATE
  U32 baud_rate;
  U8 uart;
  BOOLEAN flag;  // result: TRUE granted
};

struct MSG_DISCONNECT {
  GENERIC_MESSAGE header;  // CMD_ID_DISCONNECT
  U8 channel;
  BOOLEAN flag;  // TRUE: the freed channel drops to 4800 baud instead of its initial rate
};

struct MSG_CAPTURE_CHANNEL {
  GENERIC_MESSAGE header;  // CMD_ID_CAPTURE_CHANNEL
  U8 uart;
  U8 byteMatchCharacter;
  // UART_ALLOCATE, UART_TAKE_OVER, or the semaphore a conditional capture
  // signals when its trigger starts a line.
  SEMA semaphore;
  BOOLEAN flag;  // result: TRUE granted
};
TESSIX_PACK_END

// Client functions, for any task. Each of the first four posts its request
// to the mailbox held in TURT and returns TRUE once it is posted; FALSE,
// posting nothing, for a channel above 3 or while TURT is missing or not
// valid. A refused request changes nothing.
BOOLEAN U_UART_bAllocateChannel(U8 u8Port);
// U_UART_bRegisterForChannel (declared for the subsystems below, which call
// it too) runs this once installed.
BOOLEAN T_UART_bPostRegistration(U8 u8Port, U8 byteMatchChar, S32 semaphore);
BOOLEAN U_UART_bReleaseChannel(U8 u8Port, BOOLEAN bForce4800);
BOOLEAN U_UART_bChangeBaudRate(U8 u8Port, U32 u32BaudRate);
// Queues nSize bytes for transmission, waiting while the queue is full;
// TRUE once every byte is queued (nSize of 0 or less queues nothing), FALSE
// only for a channel above 3.
BOOLEAN U_UART_bTransmitData(U8 u8Port, const void* pcData, int nSize);

// The channel's transmit (bTxNotRx TRUE) or receive queue; -1 above 3.
S32 T_UART_nGetQueue(U8 u8Channel, BOOLEAN bTxNotRx);
// TRUE when the channel has an owner; FALSE for a channel above 3.
BOOLEAN T_UART_bChannelIsOwned(U8 u8Channel);

// The task; T_UART_vMain (task 2) runs it once installed.
void T_UART_vTask(void);
