// Texts of the NMEA 2000 side shared by its views and menus: the text-record
// macro and the thirteen roles a device can take (the gateway menu lists a
// role's devices; a lost device raises the role's alarm).
#pragma once

#include "source/base/types.h"
#include "source/common/language.h"
#include "source/common/menu_types.h"
#include "source/nmea2k/nmea2ksource.h"
#include "source/startup/t_alarm.h"

// A text record that reads the same in every language.
#define N2K_TEXT(name, text)                                                                   \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}

struct N2K_ROLE {
  DB_TEXT_RECORD text;
  MENU_PRIORITY menu;
  ALARM_PRIORITY alarm;
  E_SOURCE_TYPE type;
  U8 instance;
};
constexpr U32 N2K_ROLES = 13;
// Engine 1 and 2, tank 1 and 2, speed, depth, attitude, heading, air and
// water temperature, humidity, pressure, wind.
extern const N2K_ROLE g_N2K_aRoles[N2K_ROLES];
