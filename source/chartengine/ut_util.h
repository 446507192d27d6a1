// The chart engine's own string and date utilities: byte strings, one
// fixed-point number formatter, and conversions between seconds since
// 1 January 1970 (UTC) and packed decimal dates (day*10000 + month*100 +
// year of the century) and times (hours*10000 + minutes*100 + seconds).
#pragma once

#include "source/base/types.h"

typedef U32 ULONG;
typedef S32 SLONG;
typedef U32 UT_DATE;
typedef U32 UT_TIME;
typedef S32 UT_TIMEOFS;

struct UT_DATETIME {
  UT_DATE Date;
  UT_TIME Time;
};

// The broken-down time, 32-bit fields in this order.
struct UT_TM {
  S32 tm_sec;
  S32 tm_min;
  S32 tm_hour;
  S32 tm_mday;
  S32 tm_mon;   // 0-11
  S32 tm_year;  // years since 1900
  S32 tm_wday;  // not set by these operations
  S32 tm_yday;  // 0-365
};

char* ut_strcpy(char* dst, const char* src);
// Copies at most n characters and always a NUL after them (n + 1 bytes);
// n <= 0 writes nothing.
char* ut_strncpy(char* dst, const char* src, S32 n);
char* ut_strcat(char* dst, const char* src);
char* ut_strncat(char* dst, const char* src, S32 n);
S32 ut_strlen(const char* s);
// Byte differences taken as signed 8-bit values.
S32 ut_strcmp(const char* a, const char* b);
S32 ut_stricmp(const char* a, const char* b);
S32 ut_strnicmp(const char* a, const char* b, S32 n);
// Base 10 signed, 2 and 16 unsigned 32-bit; other bases null.
char* ut_itoa(S32 value, char* buffer, S32 base);
// One fixed-point number "<prefix>%<pad><width>.<precision>..."; the count
// of characters before the NUL, 0 when the format is not accepted.
S32 ut_sprintf(char* buffer, const char* format, double value);

S32 ut_time2date(S32 seconds, UT_DATE* date, UT_TIME* time, S32 offset);
S32 ut_date2time(S32 offset, UT_DATE date, UT_TIME time, S32* seconds);
S32 ut_gmtime(S32 seconds, UT_TM* tm);
S32 ut_yearofuttimet(S32 seconds, S32* year);
S32 ut_tm2gmt(S32* seconds, const UT_TM* tm);
S32 ut_calcsUTCdate(S32 days, UT_TM* tm);
S32 ut_calcsdate(S32 years_since_1900, S32 yday, UT_TM* tm);
S32 ut_calcstime(S32 seconds, UT_TM* tm);
S32 ut_mkdatetime(UT_DATETIME* dt, UT_DATE date, UT_TIME time);
S32 ut_dateisvalid(UT_DATE date);
S32 ut_timeisvalid(UT_TIME time);
S32 ut_yearisleap(S32 year);
UT_TIMEOFS ut_secstotimeofs(S32 seconds);
S32 ut_timeofstosecs(UT_TIMEOFS ofs);
UT_TIMEOFS ut_addtimeofs(UT_TIMEOFS a, UT_TIMEOFS b);
S32 ut_getdate(UT_DATETIME dt, UT_DATE* out);
S32 ut_gettime(UT_DATETIME dt, UT_TIME* out);
S32 ut_getday(UT_DATE date, S32* out);
S32 ut_getmonth(UT_DATE date, S32* out);
S32 ut_getyear(UT_DATE date, S32* out);
S32 ut_gethour(UT_TIME time, S32* out);
S32 ut_getmin(UT_TIME time, S32* out);
S32 ut_getsec(UT_TIME time, S32* out);
S32 ut_getcompleteyear(UT_DATE date, S32* out);
