// The engine's string and date utilities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "source/chartengine/ut_util.h"

namespace {

struct FormatCase {
  const char* format;
  double value;
  const char* text;
};

TEST(UtSprintf, FormatsOneFixedPointNumber) {
  const FormatCase cases[] = {
      {"% 3.1f", 2.5, "2.5"},          {"% 3.1f", 2.25, "2.3"},       {"% 3.1f", 9.96, "10.0"},
      {"% 3.1f", 0.04, "0.0"},         {"% 3.1f", -0.04, "-0.0"},     {"% 3.1f", -0.0, "0.0"},
      {"% 4.2f", 1, "1.00"},           {"% 3.0f", 2.5, "  3"},        {"% 3.0f", -2.5, " -3"},
      {"%08.3f", -1.5, "00-1.500"},    {"ab% 1.1fcd", 1.5, "ab1.5"},  {"% 3.1f", 99999999.99, "100000000.0"},
      {"% 1.5f", 0.5, "0.50000"},      {"% 1.9f", 1.25, "1.250000000"},
  };
  for (const auto& c : cases) {
    char buf[256];
    // Filled with 'X' so the string checks prove ut_sprintf wrote its own terminator.
    memset(buf, 'X', sizeof buf);
    // The return value is the length of the text written.
    EXPECT_EQ((S32)strlen(c.text), ut_sprintf(buf, c.format, c.value)) << c.format << " " << c.value;
    EXPECT_STREQ(c.text, buf) << c.format << " " << c.value;
  }
}

TEST(UtSprintf, RefusesFormatsItDoesNotKnow) {
  char buf[64];
  for (const char* f : {"no conversion", "", "% 3,1f", "% 3.xf", "%"}) EXPECT_EQ(0, ut_sprintf(buf, f, 1.0)) << f;
  // More than 100 groups of four digits.
  EXPECT_EQ(0, ut_sprintf(buf, "% 1.0f", HUGE_VAL));
  EXPECT_EQ(0, ut_sprintf(buf, "% 1.0f", NAN));
}

TEST(UtString, CopiesComparesAndConverts) {
  char buf[16];
  memset(buf, 'X', sizeof buf);
  ut_strncpy(buf, "abcdef", 3);
  // With n = 3, four bytes change: three characters and the terminator, and the fifth byte keeps
  // its 'X'.
  EXPECT_EQ(0, memcmp(buf, "abc\0X", 5));  // n + 1 bytes
  memset(buf, 'X', sizeof buf);
  ut_strncpy(buf, "abc", 0);
  // n = 0 writes nothing, not even a terminator.
  EXPECT_EQ('X', buf[0]);
  ut_strcpy(buf, "ab");
  ut_strncat(buf, "cdef", 2);
  EXPECT_STREQ("abcd", buf);
  ut_strcat(buf, "!");
  EXPECT_STREQ("abcd!", buf);
  EXPECT_EQ(5, ut_strlen(buf));
  EXPECT_LT(ut_strcmp("\xE9x", "a"), 0);  // high bytes are negative
  EXPECT_EQ(0, ut_stricmp("MiXeD", "mixed"));
  EXPECT_EQ(0, ut_strnicmp("ABCx", "abcy", 3));
  EXPECT_NE(0, ut_strnicmp("ABCx", "abcy", 4));
  EXPECT_EQ(0, ut_strnicmp("a", "b", 0));
  EXPECT_STREQ("-2147483648", ut_itoa((S32)0x80000000, buf, 10));
  // A negative value in base 16 comes out as its 32-bit unsigned pattern; base 8 is not supported
  // and returns null.
  EXPECT_STREQ("ffffffff", ut_itoa(-1, buf, 16));
  EXPECT_STREQ("101", ut_itoa(5, buf, 2));
  EXPECT_STREQ("0", ut_itoa(0, buf, 10));
  EXPECT_EQ(nullptr, ut_itoa(5, buf, 8));
}

TEST(UtDate, SecondsToPackedDateAndTime) {
  struct Case {
    S32 seconds, offset, rc;
    UT_DATE date;
    UT_TIME time;
  } cases[] = {
      {951782400, 0, 0, 290200, 0},  {2147483647, 0, 0, 190138, 31407}, {0, 0, 0, 10170, 0},
      {-5, 0, 4, 0, 0},              {0, -1, 4, 0, 0},                   {946684799, 1, 0, 10100, 0},
      {2147483647, 1, 4, 0, 0},
  };
  for (const auto& c : cases) {
    UT_DATE d = 0;
    UT_TIME t = 0;
    EXPECT_EQ(c.rc, ut_time2date(c.seconds, &d, &t, c.offset)) << c.seconds;
    if (c.rc == 0) {
      EXPECT_EQ(c.date, d) << c.seconds;
      EXPECT_EQ(c.time, t) << c.seconds;
    }
  }
}

TEST(UtDate, PackedDateAndTimeToSeconds) {
  struct Case {
    S32 offset;
    UT_DATE date;
    UT_TIME time;
    S32 rc, seconds;
  } cases[] = {
      {0, 10170, 250000, 0, 90000},  {0, 300200, 0, 3, 0},          {3600, 10170, 0, 3, -3600},
      {0, 10169, 0, 3, 0},           {0, 290200, 0, 0, 951782400},  {0, 190138, 31407, 0, 2147483647},
      {0, 11370, 0, 3, 0},
  };
  for (const auto& c : cases) {
    S32 s = 12345;
    EXPECT_EQ(c.rc, ut_date2time(c.offset, c.date, c.time, &s)) << c.date;
    // s is checked when the call succeeds or when a failing case still writes a value.
    if (c.rc == 0 || c.seconds != 0) EXPECT_EQ(c.seconds, s) << c.date;
  }
}

TEST(UtDate, ChecksAndOffsets) {
  for (UT_DATE d : {290200u, 311299u, 10170u}) EXPECT_EQ(0, ut_dateisvalid(d)) << d;
  for (UT_DATE d : {290201u, 311300u, 0u, 310400u, 11300u}) EXPECT_EQ(1, ut_dateisvalid(d)) << d;
  EXPECT_EQ(0, ut_timeisvalid(235959));
  EXPECT_EQ(1, ut_timeisvalid(240000));
  EXPECT_EQ(1, ut_timeisvalid(125960));
  // -3661 seconds pack as minus one hour, one minute, one second.
  EXPECT_EQ(-10101, ut_secstotimeofs(-3661));
  EXPECT_EQ(0, ut_secstotimeofs(36000000));
  EXPECT_EQ(240000, ut_addtimeofs(235959, 1));
  // 9999 reads as 0 hours, 99 minutes and 99 seconds: 99 * 60 + 99 = 6039.
  EXPECT_EQ(6039, ut_timeofstosecs(9999));
  EXPECT_EQ(0, ut_timeofstosecs(99995960));
  S32 y = 0;
  // Two-digit years below 70 belong to 2000 and later, 70 and above to the 1900s.
  ut_getcompleteyear(10169, &y);
  EXPECT_EQ(2069, y);
  ut_getcompleteyear(10170, &y);
  EXPECT_EQ(1970, y);
  UT_DATETIME dt{1, 2};
  // An invalid date returns 1 and leaves Date at its old value.
  EXPECT_EQ(1, ut_mkdatetime(&dt, 300200, 0));
  EXPECT_EQ(1u, dt.Date);
  EXPECT_EQ(0, ut_mkdatetime(&dt, 290200, 120000));
  EXPECT_EQ(290200u, dt.Date);
  EXPECT_EQ(0, ut_yearofuttimet(951782400, &y));
  EXPECT_EQ(2000, y);
}

TEST(UtDate, BreakDownAndBackAgree) {
  for (S32 s : {0, 59, 86399, 86400, 951782399, 951782400, 1234567890, 2147483647}) {
    UT_TM tm{};
    ASSERT_EQ(0, ut_gmtime(s, &tm));
    S32 back = -1;
    EXPECT_EQ(0, ut_tm2gmt(&back, &tm)) << s;
    EXPECT_EQ(s, back);
  }
  UT_TM bad{};
  bad.tm_year = 100;
  bad.tm_mon = 1;
  bad.tm_mday = 30;  // 30 February 2000
  S32 out = 0;
  EXPECT_EQ(3, ut_tm2gmt(&out, &bad));
  UT_TM tm{};
  // Day 730 is 1 January 1972; 59 days on, after January's 31 and February's first 28, gives
  // tm_mon 1 (zero-based) and tm_mday 29.
  ut_calcsUTCdate(365 + 365 + 59, &tm);  // 1 March 1972, a leap year
  EXPECT_EQ(72, tm.tm_year);
  EXPECT_EQ(1, tm.tm_mon);
  EXPECT_EQ(29, tm.tm_mday);
  // 90061 seconds are 25 hours and 61 seconds; hours are not wrapped at 24.
  ut_calcstime(90061, &tm);
  EXPECT_EQ(25, tm.tm_hour);
}

}  // namespace
