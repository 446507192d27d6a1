// AIS payload reader: the armoured 6-bit payload of one AIS message (ITU-R
// M.1371) turned into a message record of raw field values, for message
// types 1, 2, 3, 5, 9, 18, 19 and 24. Scaling and validity are the
// decoder's (ais_manager.h). Also the table of Maritime Identification
// Digits that names the flag state of an MMSI.
#pragma once

#include "source/chartengine/ch2_types.h"
#include "source/base/types.h"

namespace ais_manager {

// Field tests and conversions of the sentence checks and the MID lookup.
// Decimal text with an optional sign; 0 when anything but digits follows.
S32 ut_atoi(const char* pcText);
// Radix 2, 10 or 16 (lower-case digits, '-' only in radix 10); null for another radix.
char* ut_ltoa(S32 s32Value, char* pcBuffer, S32 s32Radix);
// An optional '-', one or more digits, optionally '.' and digits.
BOOLEAN ut_NMEAValidNum(const char* pcText);
// "A", "B", "1" or "2"; the channel letter kept ('A', 'B', '1', '2'), else 0.
char ut_NMEAValidChannel(const char* pcText);

}  // namespace ais_manager

// A message record: the raw fields of one payload. New records hold 0 in
// every field and empty texts.
class AISMessage {
 public:
  static constexpr int SINGLE_CHAR_BIT = 6;
  AISMessage() = default;
  virtual ~AISMessage() = default;
  int MessageType = 0;
  int RepeatIndicator = 0;
  int PartNumber = 0;  // message 24 only
};

// Messages 1, 2 and 3.
class AISClassAPositionReport : public AISMessage {
 public:
  ~AISClassAPositionReport() override = default;
  int MMSI = 0;
  int NavigationStatus = 0;
  int Rot = 0;  // the 8-bit pattern of the signed rate indicator
  int Sog = 0;
  int PositionAccuracy = 0;
  int Longitude = 0;
  int Latitude = 0;
  int Cog = 0;
  int TrueHeading = 0;
  int TimeStamp = 0;
};

// Message 5.
class AISClassAExtendedPositionReport : public AISMessage {
 public:
  ~AISClassAExtendedPositionReport() override = default;
  int MMSI = 0;
  int ImoNumber = 0;
  char CallSign[8] = {};
  char Name[21] = {};
  int ShipType = 0;
  int DimensionReference = 0;
  int Eta = 0;
  int MaxDraught = 0;
  char Destination[21] = {};
};

// Message 9.
class AISAircraftPositionReport : public AISMessage {
 public:
  ~AISAircraftPositionReport() override = default;
  int MMSI = 0;
  int Altitude = 0;
  int Sog = 0;
  int PositionAccuracy = 0;
  int Longitude = 0;
  int Latitude = 0;
  int Cog = 0;
  int TimeStamp = 0;
};

// Message 18.
class AISClassBPositionReport : public AISMessage {
 public:
  ~AISClassBPositionReport() override = default;
  int MMSI = 0;
  int Sog = 0;
  int PositionAccuracy = 0;
  int Longitude = 0;
  int Latitude = 0;
  int Cog = 0;
  int TrueHeading = 0;
  int TimeStamp = 0;
};

// Messages 19 and 24.
class AISClassBExtendedPositionReport : public AISMessage {
 public:
  ~AISClassBExtendedPositionReport() override = default;
  int MMSI = 0;
  int Sog = 0;
  int PositionAccuracy = 0;
  int Longitude = 0;
  int Latitude = 0;
  int Cog = 0;
  int TrueHeading = 0;
  int TimeStamp = 0;
  char Name[21] = {};
  int ShipType = 0;
  int DimensionReference = 0;
  char CallSign[8] = {};
};

class AISReader {
 public:
  // A new record from the heap of the memory service, or null for a type it
  // does not read or when no memory is left. The owner gives it back with
  // vDispose. Bits beyond the end of the text read as 0.
  static AISMessage* ReadAISBlob(const char* pcPayload, int nUnused);
  // Destroys a record of ReadAISBlob and returns its memory.
  static void vDispose(AISMessage* pMessage);

  // The 6-bit value of one armoured character.
  static U32 _8Bit_2_6Bit(char c);
  // Width bits (at most 32) from bit nBit of the payload, most significant
  // first; bits past nChars characters read as 0.
  static U32 ReadBits(const char* pcPayload, int nChars, int nBit, int nWidth);
  static S32 ReadSignedBits(const char* pcPayload, int nChars, int nBit, int nWidth);
  // Up to nMax 6-bit characters from bit nBit, stopping at '@'; NUL-terminated.
  static void Read6BitString(const char* pcPayload, int nChars, int nBit, int nMax, char* pcOut);
};

// Raw longitude or latitude in 1/10000 minute split into degrees and minutes.
struct DmDecoder {
  double Minutes = 0;
  int Degrees = 0;
  BOOL Sign = 0;  // TRUE when the value is above 0
  void Init(int nValue);
  double dDegrees() const;
};

// The 20-bit ETA field.
struct ETADecoder {
  int Month = 0, Day = 0, Hour = 0, Minute = 0;
  void Init(int nValue);
};

// The 30-bit dimension field.
struct PosDimDecoder {
  int A = 0, B = 0, C = 0, D = 0;
  void Init(int nValue);
};

// The country or area of an MMSI's first three digits; "UnKnown" when no row holds them.
const char* GetRegInfoFromMMSI(S32 s32MMSI);
