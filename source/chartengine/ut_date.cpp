// The engine's date and time conversions. Each conversion keeps its own
// month-length table, so tasks converting dates of different years at the
// same time do not see each other's February.
#include "source/chartengine/ut_util.h"

namespace {

// A per-call copy of the month lengths, indexed 1 to 12 with slot 0 unused; forYear rewrites only
// February, so each conversion that builds its own MonthDays gets its year's February without
// sharing a table.
struct MonthDays {
  S32 d[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  void forYear(S32 year) { d[2] = ut_yearisleap(year) ? 29 : 28; }
};

// Field-by-field order of two broken-down times: <0, 0, >0.
S32 compareTm(const UT_TM& a, const UT_TM& b) {
  const S32 fa[6] = {a.tm_year, a.tm_mon, a.tm_mday, a.tm_hour, a.tm_min, a.tm_sec};
  const S32 fb[6] = {b.tm_year, b.tm_mon, b.tm_mday, b.tm_hour, b.tm_min, b.tm_sec};
  // Year is compared first and seconds last, and only these six fields count, so tm_yday and
  // tm_wday of a target need not be filled in.
  for (int i = 0; i < 6; i++) {
    if (fa[i] != fb[i]) return fa[i] < fb[i] ? -1 : 1;
  }
  return 0;
}

// Two-digit years 70 to 99 fall in the 1900s and 00 to 69 in the 2000s: 70 gives 1970, 69 gives
// 2069.
S32 centuryYear(S32 yy) { return yy > 69 ? 1900 + yy : 2000 + yy; }

}  // namespace

S32 ut_yearisleap(S32 year) {
  return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0;
}

// Peels whole years off a day count since 1 January 1970, then whole months: days 59 stays in
// 1970, passes January's 31 and February's 28, and leaves tm_mon 2 and tm_mday 1, which is 1
// March.
S32 ut_calcsUTCdate(S32 days, UT_TM* tm) {
  S32 year = 1970;
  for (;;) {
    const S32 len = ut_yearisleap(year) ? 366 : 365;
    if (days < len) break;
    days -= len;
    year++;
  }
  tm->tm_year = year - 1900;
  tm->tm_yday = days;
  MonthDays md;
  md.forYear(year);
  // The month loop stops at 12, so December takes whatever days remain, and the remainder becomes
  // the zero-based day of the month.
  S32 m = 1;
  while (m < 12 && days >= md.d[m]) days -= md.d[m++];
  tm->tm_mon = m - 1;
  tm->tm_mday = days + 1;
  return 0;
}

S32 ut_calcsdate(S32 years_since_1900, S32 yday, UT_TM* tm) {
  MonthDays md;
  md.forYear(years_since_1900 + 1900);
  S32 m = 1;
  while (m < 12 && yday >= md.d[m]) yday -= md.d[m++];
  tm->tm_mon = m - 1;
  tm->tm_mday = yday + 1;
  return 0;
}

S32 ut_calcstime(S32 seconds, UT_TM* tm) {
  tm->tm_hour = seconds / 3600;
  tm->tm_min = seconds % 3600 / 60;
  tm->tm_sec = seconds % 60;
  return 0;
}

S32 ut_gmtime(S32 seconds, UT_TM* tm) {
  if (seconds < 0) return 4;
  ut_calcsUTCdate(seconds / 86400, tm);
  ut_calcstime(seconds % 86400, tm);
  return 0;
}

S32 ut_yearofuttimet(S32 seconds, S32* year) {
  UT_TM tm{};
  if (ut_gmtime(seconds, &tm) != 0) return 4;
  *year = tm.tm_year + 1900;
  return 0;
}

// Inverts ut_gmtime by binary search from bit 30 down: a bit is kept when the time it leads to is
// not after the target, so best ends as the largest second at or before the target. Only an exact
// match is accepted, so a target such as 30 February gives 3. A target of 1 January 1970 00:00:00
// leaves best at 0, which compares equal and succeeds.
S32 ut_tm2gmt(S32* seconds, const UT_TM* target) {
  S32 best = 0;
  bool found = false;
  S32 candidate = 1 << 30;
  for (S32 bit = 30; bit >= 0; bit--) {
    UT_TM tm{};
    if (ut_gmtime(candidate, &tm) != 0) return 4;
    const S32 lowerBit = bit > 0 ? (1 << (bit - 1)) : 0;
    if (compareTm(tm, *target) <= 0) {
      best = candidate;
      found = true;
      candidate = best + lowerBit;
    } else {
      candidate = best + lowerBit;
    }
  }
  UT_TM tm{};
  if (ut_gmtime(best, &tm) != 0) return 4;
  if (!found && best != 0) return 2;
  if (compareTm(tm, *target) != 0) return 3;
  *seconds = best;
  return 0;
}

// Packed as day*10000 + month*100 + two-digit year; anything above 311299 is refused. February has
// 29 days whenever the two-digit year is a multiple of 4, so 290200 passes.
S32 ut_dateisvalid(UT_DATE date) {
  static const S32 kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (date > 311299) return 1;
  const S32 month = (S32)(date % 10000 / 100);
  const S32 day = (S32)(date / 10000);
  const S32 yy = (S32)(date % 100);
  if (month < 1 || month > 12) return 1;
  S32 len = kDays[month];
  if (month == 2 && yy % 4 == 0) len = 29;
  return (day >= 1 && day <= len) ? 0 : 1;
}

S32 ut_timeisvalid(UT_TIME time) {
  if (time > 235959 || time % 10000 / 100 > 59 || time % 100 > 59) return 1;
  return 0;
}

// The offset is added in 64 bits so the sum cannot wrap before the range check; only sums from 0
// to 2^31-1 seconds are converted.
S32 ut_time2date(S32 seconds, UT_DATE* date, UT_TIME* time, S32 offset) {
  const S64 total = (S64)seconds + offset;
  if (total < 0 || total > 0x7FFFFFFF) return 4;
  UT_TM tm{};
  ut_gmtime((S32)total, &tm);
  *date = (UT_DATE)(tm.tm_mday * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_year % 100);
  *time = (UT_TIME)(tm.tm_hour * 10000 + tm.tm_min * 100 + tm.tm_sec);
  return 0;
}

S32 ut_date2time(S32 offset, UT_DATE date, UT_TIME time, S32* seconds) {
  if (ut_dateisvalid(date) != 0) return 3;
  UT_TM tm{};
  // Only minute and second go into the search target; tm_hour stays 0, and the hours are added as
  // 3600-second steps afterwards before the offset is subtracted.
  tm.tm_year = centuryYear((S32)(date % 100)) - 1900;
  tm.tm_mon = (S32)(date % 10000 / 100) - 1;
  tm.tm_mday = (S32)(date / 10000);
  tm.tm_min = (S32)(time % 10000 / 100);
  tm.tm_sec = (S32)(time % 100);
  S32 base = 0;
  if (ut_tm2gmt(&base, &tm) != 0) return 3;
  const S64 out = (S64)base + (S64)(time / 10000) * 3600 - offset;
  if (out < 0 || out > 0x7FFFFFFF) {
    *seconds = (S32)out;
    return 3;
  }
  *seconds = (S32)out;
  return 0;
}

S32 ut_mkdatetime(UT_DATETIME* dt, UT_DATE date, UT_TIME time) {
  if (ut_timeisvalid(time) != 0 || ut_dateisvalid(date) != 0) return 1;
  dt->Date = date;
  dt->Time = time;
  return 0;
}

// Seconds become a signed packed hhhhmmss offset; 35999999 seconds is 9999:59:59, the largest that
// fits, and anything beyond gives 0. For example -3725 becomes -10205.
UT_TIMEOFS ut_secstotimeofs(S32 seconds) {
  if (seconds > 35999999 || seconds < -35999999) return 0;
  const S32 sign = seconds < 0 ? -1 : 1;
  const S32 a = seconds * sign;
  return sign * (a / 3600 * 10000 + a % 3600 / 60 * 100 + a % 60);
}

S32 ut_timeofstosecs(UT_TIMEOFS ofs) {
  if (ofs > 99995959 || ofs < -99995959) return 0;
  const S32 sign = ofs < 0 ? -1 : 1;
  const S32 a = ofs * sign;
  return sign * (a / 10000 * 3600 + a % 10000 / 100 * 60 + a % 100);
}

// The sum is taken in seconds, so minutes and seconds carry: 5959 plus 1 gives 10000. A result
// beyond 9999:59:59 either way gives 0.
UT_TIMEOFS ut_addtimeofs(UT_TIMEOFS a, UT_TIMEOFS b) {
  if (a > 99995959 || a < -99995959 || b > 99995959 || b < -99995959) return 0;
  const S64 sum = (S64)ut_timeofstosecs(a) + ut_timeofstosecs(b);
  if (sum > 35999999 || sum < -35999999) return 0;
  return ut_secstotimeofs((S32)sum);
}

S32 ut_getdate(UT_DATETIME dt, UT_DATE* out) { *out = dt.Date; return 0; }
S32 ut_gettime(UT_DATETIME dt, UT_TIME* out) { *out = dt.Time; return 0; }
S32 ut_getday(UT_DATE date, S32* out) { *out = (S32)(date / 10000); return 0; }
S32 ut_getmonth(UT_DATE date, S32* out) { *out = (S32)(date % 10000 / 100); return 0; }
S32 ut_getyear(UT_DATE date, S32* out) { *out = (S32)(date % 100); return 0; }
S32 ut_gethour(UT_TIME time, S32* out) { *out = (S32)(time / 10000); return 0; }
S32 ut_getmin(UT_TIME time, S32* out) { *out = (S32)(time % 10000 / 100); return 0; }
S32 ut_getsec(UT_TIME time, S32* out) { *out = (S32)(time % 100); return 0; }
S32 ut_getcompleteyear(UT_DATE date, S32* out) { *out = centuryYear((S32)(date % 100)); return 0; }
