// Water temperature: the temperature task turns the raw readings of the
// unit's own thermistors (AD02 the transducer's, AD00 the auxiliary probe's)
// into temperatures, publishes them as readout values (ITMP for the primary
// sensor, ITMT and ITMS per sensor), raises and clears the water-temperature
// alarms and adds its menus once a sensor has been seen. It also carries the
// other control head's temperatures (IRTP, IRTS) and the network
// temperatures 1 to 4, which show a sensor chosen in SNT1 to SNT4.
#pragma once

#include "source/base/types.h"
#include "source/common/db_types.h"

enum TEMP_SENSOR_INDEX : U32 {
  SENSOR_TRANSDUCER = 0,
  SENSOR_PADDLEWHEEL = 1,
  SENSOR_REMOTE_TRANSDUCER = 2,
  SENSOR_REMOTE_PADDLEWHEEL = 3,
  SENSOR_TEMP1 = 4,
  SENSOR_TEMP2 = 5,
  SENSOR_TEMP3 = 6,
  SENSOR_TEMP4 = 7,
  NUMBER_OF_SENSORS = 8,
};

enum TEMP_ALARM_STATE : U32 {
  INITIAL_STATE = 0,
  WAITING_TO_EXCEED_SP = 1,
  WAITING_TO_DROP_BELOW_SP = 2,
  WAITING_TO_EXCEED_SP_PLUS_HYST = 3,
  WAITING_TO_DROP_BELOW_SP_LESS_HYST = 4,
};

// The task body (mailbox 24, "TTEM").
void T_TEMP_vTask(void);
// The start-up of the task up to its mail loop: registrations, defaults,
// the slots (waiting for AD02 and AD00), the menus, the alarm mailbox; then
// signals SEMA_TEMP_INIT.
void T_TEMP_vStart(void);
// Handles one message of mailbox 24 and disposes of it.
void T_TEMP_vHandleMessage(void* pMsg);

// Degrees Celsius of a raw 16-bit thermistor reading (its ten high bits
// index the table).
F32 T_TEMP_fRawToCelsius(U32 u32Raw);
// One step of the alarm state machine: the next state, and whether the
// alarm is raised on the way.
TEMP_ALARM_STATE T_TEMP_eAlarmStep(TEMP_ALARM_STATE eState, F32 fTemperature, F32 fSetting, F32 fWindow,
                                   F32 fHysteresis, BOOLEAN* pbRaise);
// The raw reading of the point-of-sale simulation at a position (0-479).
U32 T_TEMP_u32SimulatedRaw(U16 u16Position);

// The slot has seen a valid reading (the network task asks before it
// offers the temperature service).
BOOLEAN T_TEMP_bIsSensorPresent(int nIndex);
// The other control head's water (auxiliary) sensor came on or went off line.
void T_TEMP_vRemoteTempSensorFound(BOOLEAN bOnLine);
void T_TEMP_vRemoteAuxTempSensorFound(BOOLEAN bOnLine);
// The other control head cancelled the matching alarm: clear ours.
void T_TEMP_vRemotelyCancelledTempAlarm(void);
void T_TEMP_vRemotelyCancelledAuxTempAlarm(void);
void T_TEMP_vRemotelyCancelledRemoteTempAlarm(void);
void T_TEMP_vRemotelyCancelledRemoteAuxTempAlarm(void);
// The network temperature menus for a count of network temperatures
// (0-4), rebuilt from nothing when reinitialising or when the count falls.
void T_TEMP_vUpdateNetworkTempMenus(U32 u32Count, BOOLEAN bReinitialise);

// A reading from network server i for network slot 4 + i (degrees Celsius,
// the server's offset included): published as a reading of that slot.
void T_TEMP_vNetworkReading(U32 u32Slot, F32 fCelsius);

// For tests: a slot's temperature (degrees Celsius), alarm state and alarm
// setting, read on the temperature task's thread.
F32 T_TEMP_fSlotTemperature(U32 u32Slot);
TEMP_ALARM_STATE T_TEMP_eSlotAlarmState(U32 u32Slot);
