// The alarms on NMEA 2000 values: shallow and deep water, high and low sea
// and air temperature, a low total fuel level and the engine status items.
// Each compares the current value of its item with the threshold the user
// set in the Alarms tab; it is raised once when the comparison starts to
// hold and withdrawn once when it stops, or when its threshold is switched
// off or becomes unreadable. Checked once a second by the views' tick (view
// task only; no lock).
#pragma once

#include "source/base/types.h"
#include "source/common/db_types.h"
#include "source/common/n2k_data_id.h"
#include "source/startup/t_alarm.h"

class CAlarm {
 public:
  enum COMPARER { LOWER = 0, GREATER = 1, EQUALER = 2 };

  static CAlarm* pGetInstance();
  static void vReleaseAlarmInstance();

  // Checks every watched item that has a current value.
  void OnTick();
  // Checks the alarms on one item against its raw value, stored with the
  // data type given.
  void vCheckNMEA2KAlarms(DATA_ID id, DB_DATA_TYPE value, U32 u32StoredType);
  // Whether the alarm of that kind is raised (tests and the state dump).
  BOOLEAN bRaised(ALARM_PRIORITY ePriority) const;

  static void vAddAlarm(ALARM_PRIORITY ePriority, DB_TEXT_RECORD pText);
  static void vClearAlarm(ALARM_PRIORITY ePriority);

 private:
  struct PROPERTY {
    ALARM_PRIORITY priority;
    DATA_ID dataId;
    COMPARER comparer;
    FOURCHARID threshold;
    FOURCHARID unit;  // 0: a whole-number threshold on the raw value
    float minValue;   // the lowest threshold that is "on"
    BOOLEAN activated;
  };
  static constexpr U32 kAlarms = 16;

  CAlarm();
  // The threshold in the unit the value is compared in; FALSE when the
  // alarm is off (switched off, missing or unreadable threshold).
  static BOOLEAN bThreshold(const PROPERTY& p, float* pfThreshold, U32* pu32Unit, DATA_TYPE* peType);
  void vSet(PROPERTY& p, BOOLEAN bRaise);

  PROPERTY m_Alarms[kAlarms];
};
