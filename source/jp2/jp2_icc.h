// The check of an ICC profile carried by a colour box ("colr"): its
// 128-byte header, the channel count of its colour space, and whether it is
// of the restricted kind a plain JP2 file allows (a grey or three-channel
// input profile of tone curves and colorant columns).
#pragma once

#include "source/base/types.h"

enum { JP2_ERR_ICC = -56 };

struct JP2_ICC_Header {
  U32 size, cmm, version, deviceClass, colourSpace, pcs;
  U16 year, month, day, hours, minutes, seconds;
  U32 signature, platform, flags, manufacturer, model;
  U32 attributes[2];
  U32 intent;
  U32 illuminant[3];
  U32 creator;
  U8 id[16];
};

// 0 or −56; *restricted and *channels stay 0 unless the profile is sound.
int JP2_ICC_Check(JP2_ICC_Header* header, const U8* profile, U32 length, U32* restricted, U32* channels);
// The check, and a listing of the header and tag table in "log.txt" of the
// current folder. Nothing in the unit calls it.
int JP2_ICC_Parse(const U8* profile, U32 length);
