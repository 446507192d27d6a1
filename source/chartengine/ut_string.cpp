// The engine's byte-string operations and its number formatter.
#include "source/chartengine/ut_util.h"

#include <cmath>

char* ut_strcpy(char* dst, const char* src) {
  char* d = dst;
  while ((*d++ = *src++) != 0) {
  }
  return dst;
}

char* ut_strncpy(char* dst, const char* src, S32 n) {
  if (n <= 0) return dst;
  S32 i = 0;
  for (; i < n && src[i] != 0; i++) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

char* ut_strcat(char* dst, const char* src) {
  ut_strcpy(dst + ut_strlen(dst), src);
  return dst;
}

// Appends at most n characters after the existing text plus a NUL, so dst needs room for its
// length + n + 1 bytes.
char* ut_strncat(char* dst, const char* src, S32 n) {
  if (n <= 0) return dst;
  ut_strncpy(dst + ut_strlen(dst), src, n);
  return dst;
}

S32 ut_strlen(const char* s) {
  S32 n = 0;
  while (s[n] != 0) n++;
  return n;
}

S32 ut_strcmp(const char* a, const char* b) {
  for (;; a++, b++) {
    // Each byte is sign-extended, so bytes from 0x80 up sort before every ASCII character; the
    // loop ends at the first difference or at a shared terminating NUL.
    const S32 d = (S32)(S8)*a - (S32)(S8)*b;
    if (d != 0) return d;
    if (*a == 0) return 0;
  }
}

// Folds only ASCII A to Z; every other byte, including those above 0x7F, compares as it is.
static S32 lower(char c) {
  const S8 s = (S8)c;
  return (s >= 'A' && s <= 'Z') ? s + ('a' - 'A') : s;
}

S32 ut_stricmp(const char* a, const char* b) {
  for (;; a++, b++) {
    const S32 d = lower(*a) - lower(*b);
    if (d != 0) return d;
    if (*a == 0) return 0;
  }
}

// At most n positions are compared; n of 0 or less gives 0, and a common NUL before n also ends
// with 0.
S32 ut_strnicmp(const char* a, const char* b, S32 n) {
  for (S32 i = 0; i < n; i++) {
    const S32 d = lower(a[i]) - lower(b[i]);
    if (d != 0) return d;
    if (a[i] == 0) return 0;
  }
  return 0;
}

char* ut_itoa(S32 value, char* buffer, S32 base) {
  if (base != 10 && base != 2 && base != 16) return nullptr;
  char* p = buffer;
  U32 u;
  if (base == 10 && value < 0) {
    *p++ = '-';
    // Negating in unsigned arithmetic covers the smallest S32: -2147483648 becomes 2147483648
    // without overflow. Bases 2 and 16 take the two's-complement bits instead, so -1 in base 16 is
    // ffffffff.
    u = 0u - (U32)value;
  } else {
    u = (U32)value;
  }
  char* first = p;
  do {
    const U32 digit = u % (U32)base;
    *p++ = (char)(digit < 10 ? '0' + digit : 'a' + digit - 10);
    u /= (U32)base;
  } while (u != 0);
  *p = 0;
  // The digits were written least significant first; this reverses them in place, starting after
  // any minus sign.
  for (char* q = p - 1; first < q; first++, q--) {
    const char t = *first;
    *first = *q;
    *q = t;
  }
  return buffer;
}

// For example "%08.2" with 3.14159: the product is 314.159, giving one group 314 and a fraction
// 0.159 that does not round; digits 0314 are trimmed to 314, the point goes before the last two,
// and "3.14" is padded with '0' to width 8, giving "00003.14" and a return of 8.
S32 ut_sprintf(char* buffer, const char* format, double value) {
  S32 n = 0;
  while (format[n] != 0 && format[n] != '%') {
    buffer[n] = format[n];
    n++;
  }
  if (format[n] != '%') return 0;
  const char* conv = format + n + 1;
  if (conv[0] == 0 || conv[1] == 0 || conv[2] != '.' || conv[3] < '0' || conv[3] > '9') return 0;
  const char pad = conv[0];
  const S32 width = conv[1] - '0';
  const S32 precision = conv[3] - '0';

  double product = value;
  for (S32 i = 0; i < precision; i++) product *= 10.0;
  // An infinite or undefined product would need more than the 100 groups.
  if (!std::isfinite(product)) return 0;
  char text[512];
  S32 len = 0;
  if (product < 0) {
    text[len++] = '-';
    product = -product;
  }
  // Groups of four decimal digits, least significant first.
  enum { MAX_GROUPS = 100 };
  S32 groups[MAX_GROUPS + 1];
  S32 count = 0;
  double whole = 0;
  const double fraction = modf(product, &whole);
  {
    // Split the integer part by repeated multiplication by 1e-4.
    double rest = whole;
    do {
      if (count == MAX_GROUPS) return 0;
      const double upper = floor(rest * 1e-4);
      // Clamped because floating rounding of rest - upper*1e4 can land just outside 0 to 9999.
      S32 g = (S32)(rest - upper * 1e4);
      if (g < 0) g = 0;
      if (g > 9999) g = 9999;
      groups[count++] = g;
      rest = upper;
    } while (rest >= 1.0);
  }
  // A fraction of half a last digit or more rounds up; a carry ripples through the groups and,
  // when all of them were 9999, adds a new group 1.
  if ((S32)(fraction * 10000.0) > 4999) {
    S32 i = 0;
    for (;; i++) {
      if (i == count) {
        groups[count++] = 1;
        break;
      }
      if (++groups[i] < 10000) break;
      groups[i] = 0;
    }
  }
  // Room in front for the zeros a precision above three may need.
  enum { LEAD = 8 };
  char digits[LEAD + 4 * (MAX_GROUPS + 1)];
  S32 nd = LEAD;
  for (S32 i = count - 1; i >= 0; i--) {
    const S32 g = groups[i];
    digits[nd++] = (char)('0' + g / 1000);
    digits[nd++] = (char)('0' + g / 100 % 10);
    digits[nd++] = (char)('0' + g / 10 % 10);
    digits[nd++] = (char)('0' + g % 10);
  }
  // No leading zeros, but at least one digit before the point.
  S32 start = LEAD;
  while (start < nd - 1 - precision && digits[start] == '0') start++;
  while (nd - start < precision + 1) digits[--start] = '0';
  for (S32 i = start; i < nd; i++) {
    if (precision > 0 && i == nd - precision) text[len++] = '.';
    text[len++] = digits[i];
  }
  S32 out = n;
  for (S32 i = len; i < width; i++) buffer[out++] = pad;
  for (S32 i = 0; i < len; i++) buffer[out++] = text[i];
  buffer[out] = 0;
  return out;
}
