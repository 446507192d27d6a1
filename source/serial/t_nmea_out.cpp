// The unit's NMEA 0183 output on UART 0 (talker "IN"): position, time,
// heading, navigation, depth and water temperature once a second, every
// sentence in its filled form when its data are valid and in its empty form
// otherwise.
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "source/common/nav_types.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/navcalc/nv_calc.h"
#include "source/serial/t_nmea.h"
#include "source/serial/t_uart.h"
#include "source/ui/ui_upcalls.h"

namespace {

// One snapshot of everything sent, refilled on each transmit call. The text fields carry their own
// trailing comma so a sentence can splice them in without a separator, and "," alone stands for an
// empty field. The sizes fit the longest text: "ddmm.mmmm,N,dddmm.mmmm,E," is 25 characters, and
// "hhmmss," and "ddmmyy," are 7, each plus a terminator.
struct NMEA_OUT_DATA {
  BOOLEAN bNMEAOutEnabled, bGPSOutEnabled, bGPSValid;
  char sPosition[26];
  char sTime[8];
  char sDate[8];
  U32 nFixIndicator;
  float fHeading, fMagneticVariation, fSpeed;
  S32 nLocalTimeZone;
  BOOLEAN bNavOutEnabled, bNavValid, bACE, bPPD;
  char sOrigName[13], sDestName[13];  // 12 characters and the terminator
  char sDestPosition[26];
  float fTRK, fBRG, fXTE, fDTG, fDCV;
  BOOLEAN bDepthValid;
  float fDepth, fDepthOffset;
  BOOLEAN bTempValid;
  float fTemp;
  float fHeadingTrue, fMagneticSensorHeading;
  bool bHeadingTrue, bMagneticSensorHeading;  // a heading sensor gave them
};

// Step 0 to 3 of the four-call output cycle. It advances on every call, even while the NMEA output
// is switched off.
U32 s_u32Rotation = 0;

// True only when the key can be read and its value is flagged valid. bReadFloat and bReadU32 below
// ignore the validity flag. Only the first four characters of key are used.
bool bValidFloat(const char* key, float* pf) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchFloat(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), pf, &valid) && valid;
}
bool bValidU32(const char* key, U32* pu) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), pu, &valid) && valid;
}
bool bReadFloat(const char* key, float* pf) {
  return H_DATABASE_bFetchFloat(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), pf) != FALSE;
}
bool bReadU32(const char* key, U32* pu) {
  return H_DATABASE_bFetchU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), pu) != FALSE;
}

// "ddmm.mmmm,N,dddmm.mmmm,E," from degrees; the minutes are rounded to
// their last digit before the split, so 59.99999' never prints as 60'.
void vPositionText(char* pcOut, size_t size, double dLat, double dLon) {
  char text[26];
  T_NMEA_vPrintPosition(dLat, dLon, text);
  snprintf(pcOut, size, "%s", text);
}

bool bPositionOf(const POINT& pt, char* pcOut, size_t size) {
  POSITION deg{};
  if (nv_MeterToDegr(&pt, &deg) != NV_SUCCESS) return false;
  vPositionText(pcOut, size, deg.lat, deg.lon);
  return true;
}

// A waypoint name as one field: separators and control characters of the
// sentence become spaces.
void vNameField(char* pcName, size_t size) {
  pcName[size - 1] = '\0';
  for (char* c = pcName; *c != '\0'; ++c) {
    if (*c == ',' || *c == '*' || *c == '$' || *c == '!' || *c == '\\' || (unsigned char)*c < 0x20 ||
        (unsigned char)*c > 0x7E) {
      *c = ' ';
    }
  }
}

double dNM(float f) { return dConvertFromInternal(f, D_DISTANCE, U_NAUT_MILES); }
double dKnots(float f) { return dConvertFromInternal(f, D_SPEED, U_KNOTS); }

// The defaults of the text fields are set first so that an early return still leaves well-formed
// empty fields. When the output is off, nothing past the enable flag is read.
void vGather(NMEA_OUT_DATA* d) {
  memset(d, 0, sizeof *d);
  strcpy(d->sPosition, ",");
  strcpy(d->sTime, ",");
  strcpy(d->sDate, ",");
  strcpy(d->sDestPosition, ",");
  BOOLEAN on = FALSE;
  (void)H_DATABASE_bFetchBoolean(FCID("SNOE"), &on);
  d->bNMEAOutEnabled = on;
  if (!on) return;
  BOOLEAN gps = FALSE;
  (void)H_DATABASE_bFetchBoolean(FCID("SNGE"), &gps);
  d->bGPSOutEnabled = gps;
  (void)bReadFloat("IMGV", &d->fMagneticVariation);
  d->bHeadingTrue = bValidFloat("IHDC", &d->fHeadingTrue);
  d->bMagneticSensorHeading = bValidFloat("IHDM", &d->fMagneticSensorHeading);
  if (gps) {
    BOOLEAN dst = FALSE;
    S32 zone = 0;
    S32 lat = 0, lon = 0;
    BOOLEAN latValid = FALSE, lonValid = FALSE;
    U32 dtm = 0;
    POSITION deg{};
    // The chain stops at the first failure, so a fix indicator of 0 counts as no position.
    // nFixIndicator keeps whatever was fetched even if a later check fails.
    bool ok = H_DATABASE_bFetchBoolean(FCID("SDST"), &dst) && H_DATABASE_bFetchS32(FCID("SLTZ"), &zone) &&
              bValidU32("IPFI", &d->nFixIndicator) && d->nFixIndicator != 0 &&
              H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &latValid) && latValid &&
              H_DATABASE_bFetchS32(FCID("ILON"), &lon, &lonValid) && lonValid;
    if (ok) {
      const POINT pt{lon, lat};
      ok = nv_MeterToDegr(&pt, &deg) == NV_SUCCESS;
    }
    ok = ok && bValidU32("IDTM", &dtm) && bValidFloat("IHDG", &d->fHeading) && bValidFloat("ISPD", &d->fSpeed);
    if (ok) {
      d->bGPSValid = TRUE;
      // The zone is in minutes, and daylight saving adds an hour. For example, a zone of -300 with
      // DST on gives -240, which ZDA prints as "-04,00".
      d->nLocalTimeZone = zone + (dst ? 60 : 0);
      // The receiver's time is UTC.
      const time_t seconds = (time_t)dtm;
      struct tm t{};
      (void)gmtime_r(&seconds, &t);
      snprintf(d->sTime, sizeof d->sTime, "%02d%02d%02d,", t.tm_hour, t.tm_min, t.tm_sec);
      // tm_year counts from 1900, so 124 (the year 2024) becomes "24". tm_mon counts from 0, hence
      // the +1.
      snprintf(d->sDate, sizeof d->sDate, "%02d%02d%02d,", t.tm_mday, t.tm_mon + 1, (t.tm_year - 100) % 100);
      vPositionText(d->sPosition, sizeof d->sPosition, deg.lat, deg.lon);
    }
  }
  BOOLEAN nav = FALSE;
  U32 inip = 0;
  (void)H_DATABASE_bFetchBoolean(FCID("SNNE"), &nav);
  // Navigation output needs both the setting and a nonzero INIP.
  d->bNavOutEnabled = nav && bValidU32("INIP", &inip) && inip != 0;
  U32 owp = 0, dwp = 0, ace = 0, ppd = 0;
  // These values are read without their validity flags, and only when the GPS data are valid, so a
  // navigation sentence always has time and position to go with it.
  if (d->bNavOutEnabled && d->bGPSValid && bReadU32("IOWP", &owp) && bReadU32("IDWP", &dwp) &&
      bReadFloat("ITRK", &d->fTRK) && bReadFloat("IXTE", &d->fXTE) && bReadFloat("IBRG", &d->fBRG) &&
      bReadFloat("IDTG", &d->fDTG) && bReadFloat("IDCV", &d->fDCV) && bReadU32("IACE", &ace) &&
      bReadU32("IPPD", &ppd)) {
    d->bNavValid = TRUE;
    d->bACE = ace != 0;
    d->bPPD = ppd != 0;
    char name[32] = {};
    T_NAV_vCopyWaypointName((U16)owp, name, sizeof name);
    // At most 12 characters are copied. The 13th byte stays 0 from the memset, and vNameField
    // forces it again.
    memcpy(d->sOrigName, name, sizeof d->sOrigName - 1);
    vNameField(d->sOrigName, sizeof d->sOrigName);
    memset(name, 0, sizeof name);
    T_NAV_vCopyWaypointName((U16)dwp, name, sizeof name);
    memcpy(d->sDestName, name, sizeof d->sDestName - 1);
    vNameField(d->sDestName, sizeof d->sDestName);
    WAYPOINT wp{};
    T_NAV_vCopyWaypoint((U16)dwp, &wp);
    // The fallback is four empty fields with their commas, matching the layout of a converted
    // position.
    if (!bPositionOf(wp.pt, d->sDestPosition, sizeof d->sDestPosition)) strcpy(d->sDestPosition, ",,,,");
  }
  // The depth counts only when the offset can also be read, because DPT prints the depth minus the
  // offset.
  d->bDepthValid = bValidFloat("IDEP", &d->fDepth) && bReadFloat("YDPO", &d->fDepthOffset);
  d->bTempValid = bValidFloat("ITMP", &d->fTemp);
}

// Completes "$...*" with the checksum and line end and queues it on UART 0.
void vSend(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));
// The text is formatted with 5 bytes held back for "hh\r\n" and the terminator. It is rejected
// when it was truncated or does not end in '*'. Since n is at most sizeof line - 6, the 6 bytes
// written at line + n always fit. The checksum is taken from the character after '$'.
void vSend(const char* pcFormat, ...) {
  char line[NMEA_SENTENCE_MAX + 8];
  va_list args;
  va_start(args, pcFormat);
  const int n = vsnprintf(line, sizeof line - 5, pcFormat, args);
  va_end(args);
  if (n <= 0 || n >= (int)sizeof line - 5 || line[n - 1] != '*') {
    log_me("NMEA out: sentence too long, not sent");
    return;
  }
  snprintf(line + n, 6, "%02X\r\n", T_NMEA_u8Checksum(line + 1));
  (void)U_UART_bTransmitData(0, line, (int)strlen(line));
}

// Negative cross-track error gives 'R'; zero and positive give 'L'.
char cSide(float fXTE) { return fXTE < 0 ? 'R' : 'L'; }
char cAV(BOOLEAN b) { return b ? 'A' : 'V'; }
char cEW(float fVariation) { return fVariation < 0 ? 'W' : 'E'; }
// True minus variation, shifted by 360 and reduced into [0, 360). For example, true 5 with
// variation 20 gives 345, and true 10 with variation -15 gives 25.
double dMagnetic(float fTrue, float fVariation) { return fmod((double)fTrue - fVariation + 360.0, 360.0); }

// The cross-track distance is sent unsigned in nautical miles, with its side as a letter. fBRG
// fills both bearing fields.
void vAPB(const NMEA_OUT_DATA& d) {
  if (!d.bNavValid) {
    vSend("$INAPB,A,V,,,,V,V,,,,,,,*");
    return;
  }
  vSend("$INAPB,A,A,%5.3f,%c,N,%c,%c,%3.1f,T,%s,%3.1f,T,%3.1f,T*", dNM(fabsf(d.fXTE)), cSide(d.fXTE), cAV(d.bACE),
        cAV(d.bPPD), (double)d.fTRK, d.sDestName, (double)d.fBRG, (double)d.fBRG);
}

// sTime and sDestPosition bring their own commas. bNavValid implies bGPSValid, so sTime is filled
// here.
void vBWR(const NMEA_OUT_DATA& d) {
  if (!d.bNavValid) {
    vSend("$INBWR,,,,,,,,,,,,*");
    return;
  }
  vSend("$INBWR,%s%s%3.1f,T,%3.1f,M,%5.3f,N,%s*", d.sTime, d.sDestPosition, (double)d.fBRG,
        dMagnetic(d.fBRG, d.fMagneticVariation), dNM(d.fDTG), d.sDestName);
}

// The distances are capped at 9.99 and 999.9 nautical miles to keep them within their field
// widths.
void vRMB(const NMEA_OUT_DATA& d) {
  if (!d.bNavValid) {
    vSend("$INRMB,V,,,,,,,,,,,,V*");
    return;
  }
  vSend("$INRMB,A,%5.3f,%c,%s,%s,%s%5.3f,%3.1f,%3.1f,%c*", fmin(dNM(fabsf(d.fXTE)), 9.99), cSide(d.fXTE), d.sOrigName,
        d.sDestName, d.sDestPosition, fmin(dNM(d.fDTG), 999.9), (double)d.fBRG, dKnots(d.fDCV), cAV(d.bACE));
}

// The variation is printed unsigned, and its sign becomes E or W.
void vRMC(const NMEA_OUT_DATA& d) {
  if (!d.bGPSValid) {
    vSend("$INRMC,,V,,,,,,,,,*");
    return;
  }
  vSend("$INRMC,%sA,%s%3.1f,%3.1f,%s%3.1f,%c*", d.sTime, d.sPosition, dKnots(d.fSpeed), (double)d.fHeading, d.sDate,
        fabs((double)d.fMagneticVariation), cEW(d.fMagneticVariation));
}

void vGLL(const NMEA_OUT_DATA& d) {
  if (!d.bGPSValid) {
    vSend("$INGLL,,,,,,V*");
    return;
  }
  vSend("$INGLL,%s%sA*", d.sPosition, d.sTime);
}

void vVTG(const NMEA_OUT_DATA& d) {
  if (!d.bGPSValid) {
    vSend("$INVTG,,T,,M,,N,,K*");
    return;
  }
  vSend("$INVTG,%3.1f,T,%3.1f,M,%3.1f,N,%3.1f,K*", (double)d.fHeading, dMagnetic(d.fHeading, d.fMagneticVariation),
        dKnots(d.fSpeed), dConvertFromInternal(d.fSpeed, D_SPEED, U_KPH));
}

// The optional fields are read at send time, and any that are not valid stay empty. Age and
// station appear only with fix indicator 2. The "," argument leaves the separation and its unit
// field empty, giving "alt,M,,,age,station".
void vGGA(const NMEA_OUT_DATA& d) {
  if (!d.bGPSValid) {
    vSend("$INGGA,,,,,,0,,,,,,,,*");
    return;
  }
  char sats[8] = "", hdop[16] = "", altitude[24] = "", age[16] = "", station[8] = "";
  U32 u = 0;
  float f = 0;
  if (bValidU32("ISAN", &u)) snprintf(sats, sizeof sats, "%02d", (int)(u % 100));
  if (bValidFloat("IHDP", &f)) snprintf(hdop, sizeof hdop, "%3.1f", (double)f);
  if (bValidFloat("IALT", &f)) snprintf(altitude, sizeof altitude, "%3.1f", dConvertFromInternal(f, D_DEPTH, U_METRES));
  float dgpsAge = 0;
  U32 dgpsStation = 0;
  if (d.nFixIndicator == 2 && bValidFloat("IDGA", &dgpsAge) && bValidU32("IDGS", &dgpsStation)) {
    snprintf(age, sizeof age, "%3.1f", (double)dgpsAge);
    snprintf(station, sizeof station, "%04d", (int)(dgpsStation % 10000));
  }
  vSend("$INGGA,%s%s%d,%s,%s,%s,M,%s,%s,%s*", d.sTime, d.sPosition, (int)d.nFixIndicator, sats, hdop, altitude, ",", age,
        station);
}

// The day, month and two-digit year are taken from the "ddmmyy," text, and the year is given the
// prefix 20. The sign is printed apart from the absolute minutes, so -330 prints "-05,30".
void vZDA(const NMEA_OUT_DATA& d) {
  if (!d.bGPSValid) {
    vSend("$INZDA,,,,,,*");
    return;
  }
  const S32 zone = d.nLocalTimeZone < 0 ? -d.nLocalTimeZone : d.nLocalTimeZone;
  vSend("$INZDA,%s%c%c,%c%c,20%c%c,%s%02d,%02d*", d.sTime, d.sDate[0], d.sDate[1], d.sDate[2], d.sDate[3], d.sDate[4],
        d.sDate[5], d.nLocalTimeZone < 0 ? "-" : "", (int)(zone / 60), (int)(zone % 60));
}

void vMTW(const NMEA_OUT_DATA& d) {
  if (!d.bTempValid) {
    vSend("$INMTW,,*");
    return;
  }
  vSend("$INMTW,%3.1f,C*", dConvertFromInternal(d.fTemp, D_TEMPERATURE, U_CELSIUS));
}

// The first field is the depth minus the offset, the second the offset, both in metres. For
// example, a depth of 10.0 with an offset of 0.5 gives "9.5,0.5".
void vDPT(const NMEA_OUT_DATA& d) {
  if (!d.bDepthValid) {
    vSend("$INDPT,,*");
    return;
  }
  vSend("$INDPT,%3.1f,%3.1f*", dConvertFromInternal((double)d.fDepth - d.fDepthOffset, D_DEPTH, U_METRES),
        dConvertFromInternal(d.fDepthOffset, D_DEPTH, U_METRES));
}

// The deviation and its direction come from the last parsed HDG sentence, with 'E' when none was
// heard. HDT is filled only from IHDC.
void vHDGHDT(const NMEA_OUT_DATA& d) {
  if (d.bGPSValid) {
    float deviation = 0;
    char direction = 'E';
    T_NMEA_vMagneticDeviation(&deviation, &direction);
    // Without a heading sensor the heading fields stay empty: a 0.0 there
    // would read as a heading of north.
    char heading[16] = "";
    if (d.bMagneticSensorHeading) snprintf(heading, sizeof heading, "%3.1f", (double)d.fMagneticSensorHeading);
    vSend("$INHDG,%s,%3.1f,%c,%3.1f,%c*", heading, (double)deviation, direction, fabs((double)d.fMagneticVariation),
          cEW(d.fMagneticVariation));
    if (d.bHeadingTrue) {
      vSend("$INHDT,%3.1f,T*", (double)d.fHeadingTrue);
    } else {
      vSend("$INHDT,,T*");
    }
  } else {
    vSend("$INHDG,,,V,,V*");
    vSend("$INHDT,,T*");
  }
}

}  // namespace

// DPT, and HDG/HDT when GPS output is on, go out on every call. Steps 0 and 2 add APB, BWR and
// MTW, plus GLL and VTG on step 0 or GGA and ZDA on step 2. Steps 1 and 3 send RMB and RMC. As a
// result, RMC goes out every second call and GLL, VTG, GGA and ZDA every fourth.
void T_NMEA_vHandleTransmit(void) {
  const U32 step = s_u32Rotation;
  s_u32Rotation = (s_u32Rotation + 1) % 4;
  NMEA_OUT_DATA d;
  vGather(&d);
  if (!d.bNMEAOutEnabled) return;
  vDPT(d);
  if (d.bGPSOutEnabled) vHDGHDT(d);
  if (step == 0 || step == 2) {
    if (d.bNavOutEnabled) {
      vAPB(d);
      vBWR(d);
    }
    if (d.bGPSOutEnabled) {
      if (step == 0) {
        vGLL(d);
        vVTG(d);
      } else {
        vGGA(d);
        vZDA(d);
      }
    }
    vMTW(d);
  } else {
    if (d.bNavOutEnabled) vRMB(d);
    if (d.bGPSOutEnabled) vRMC(d);
  }
}
