// Layer switches, depth codes, outcodes and the decoding of coordinate
// records into view pixel polylines.
#include <cstdlib>

#include "source/chartengine/ch2_feature.h"

U32 ch2_SetAllLayersOn(MAPCONTEXT2* mc) {
  for (auto& w : mc->ulLayerOnOffFlags) w = 0xFFFFFFFFu;
  return CH2_OK;
}
U32 ch2_SetAllLayersOff(MAPCONTEXT2* mc) {
  for (auto& w : mc->ulLayerOnOffFlags) w = 0;
  return CH2_OK;
}
U32 ch2_SetLayerOn(MAPCONTEXT2* mc, SINT n) {
  if (n >= 0 && n < 256) mc->ulLayerOnOffFlags[n / 32] |= 1u << (n % 32);
  return CH2_OK;
}
U32 ch2_SetLayerOff(MAPCONTEXT2* mc, SINT n) {
  if (n >= 0 && n < 256) mc->ulLayerOnOffFlags[n / 32] &= ~(1u << (n % 32));
  return CH2_OK;
}
BOOL ch2_IsLayerOn(const MAPCONTEXT2* mc, SINT n) {
  return (n >= 0 && n < 256 && (mc->ulLayerOnOffFlags[n / 32] & (1u << (n % 32))) != 0) ? 1 : 0;
}
U32 ch2_CopyLayerOnOffFlags(MAPCONTEXT2* dst, const MAPCONTEXT2* src) {
  for (int i = 0; i < 8; i++) dst->ulLayerOnOffFlags[i] = src->ulLayerOnOffFlags[i];
  return CH2_OK;
}

FLOAT ch2_DecodeDepth(UINT16 code) {
  S32 n = code & 0x3FFF;
  if (n & 0x2000) n -= 0x4000;
  static const double kScale[4] = {0.1, 1, 10, 100};
  return n * kScale[code >> 14];
}

SINT ch2_CheckPointAgainstRectInMeter(SLONG x, SLONG y, SLONG left, SLONG bottom, SLONG right, SLONG top) {
  S64 px = x, l = left, r = right;
  if (right < left) {
    px = nv_AllAround(x);
    l = nv_AllAround(left);
    r = nv_AllAround(right);
  }
  SINT code = 0;
  if (y > top) code |= 1;
  if (y < bottom) code |= 2;
  if (px > r) code |= 4;
  if (px < l) code |= 8;
  return code;
}

namespace {

SINT signedNibble(U32 v) { return (SINT)(v & 0xF) - ((v & 0x8) ? 16 : 0); }

// Appends the current point; true when the output is full (64 points).
bool append(const VECTORCONTEXT2* vc, MAPDATA2* out) {
  out->iBuf[out->iCount++] = vc->iAbsoluteX;
  out->iBuf[out->iCount++] = vc->iAbsoluteY;
  return out->iCount >= 128;
}

// One axis of a move at scaling s >= 0: the point moves by whole units of
// 2^s of the move and the remainder kept (0 to 2^s - 1), the remainder keeps
// the rest.
void scaleAxis(SINT d, SINT s, SINT* point, SINT* rem) {
  const SINT t = *rem + d;
  *point += t >> s;
  *rem = t & ((1 << s) - 1);
}

// An absolute grid point relative to the view, at scaling s.
void placeAbsolute(const MAPCONTEXT2* mc, U32 x, U32 y, VECTORCONTEXT2* vc) {
  const SINT s = mc->sChartView.iScaling;
  const S64 dx = (S64)x - mc->sChartView.ulViewOrigX, dy = (S64)y - mc->sChartView.ulViewOrigY;
  if (s >= 0) {
    vc->iAbsoluteX = (SINT)(dx >> s);
    vc->iAbsoluteY = (SINT)(dy >> s);
    vc->iRemdX = (SINT)(dx & ((1 << s) - 1));
    vc->iRemdY = (SINT)(dy & ((1 << s) - 1));
  } else {
    vc->iAbsoluteX = (SINT)(dx * ((S64)1 << -s));
    vc->iAbsoluteY = (SINT)(dy * ((S64)1 << -s));
    vc->iRemdX = vc->iRemdY = 0;
  }
}

// The bytes of a coordinate stream at the cursor: taken straight from the
// cache block in hand while the cursor lies in it, through the readers
// otherwise (which fetch the next block). The address is kept here and
// stored back into the cursor by done(). The caller holds a cache run.
class STREAM_BYTES {
 public:
  explicit STREAM_BYTES(CHARTCONTEXT2* cc) : m_cc(cc), m_address(cc->Address) {}
  U32 address() const { return m_address; }
  U32 byte() {
    if (m_left == 0) {
      m_cc->Address = m_address;
      const U32 b = (U32)ch2_ReadByte(m_cc);
      m_address = m_cc->Address;
      m_left = U_CHART_CACHE_u32LoadedBytes(m_cc, &m_at);
      return b;
    }
    m_left--;
    m_address++;
    return *m_at++;
  }
  U32 word() {
    const U32 lo = byte();
    return lo | byte() << 8;
  }
  void done() { m_cc->Address = m_address; }

 private:
  CHARTCONTEXT2* m_cc;
  U32 m_address;
  const U8* m_at = nullptr;
  U32 m_left = 0;
};

// Decodes command bytes from the cursor until the 0 byte (true) or a full
// output (false, the cursor at the next command). A stream that runs to
// the end of its file ends there.
bool decode(const MAPCONTEXT2* mc, CHARTCONTEXT2* cc, U32 fileSize, VECTORCONTEXT2* vc, MAPDATA2* out) {
  const SINT s = mc->sChartView.iScaling;
  STREAM_BYTES in(cc);
  // The point, its remainders and the output count are kept here while the
  // stream is decoded and stored back on every way out.
  SINT x = vc->iAbsoluteX, y = vc->iAbsoluteY, rx = vc->iRemdX, ry = vc->iRemdY;
  SINT n = out->iCount;
  bool ended;
  for (;;) {
    if (in.address() >= fileSize) {
      ended = true;
      break;
    }
    const U32 b = in.byte();
    if (b == 0) {
      ended = true;
      break;
    }
    SINT dx, dy;
    if (b == 0x88) {
      const U32 ax = in.word(), ay = in.word();
      const SINT ox = x, oy = y;
      placeAbsolute(mc, ax, ay, vc);
      x = vc->iAbsoluteX;
      y = vc->iAbsoluteY;
      rx = vc->iRemdX;
      ry = vc->iRemdY;
      if (s < 0 || ox != x || oy != y) {
        out->iBuf[n++] = x;
        out->iBuf[n++] = y;
        if (n >= 128) {
          ended = false;
          break;
        }
      }
      continue;
    }
    if (b == 0x89) {
      dx = (S8)in.byte();
      dy = (S8)in.byte();
    } else if ((b & 0xF0) == 0x80) {
      dx = (S8)in.byte();
      dy = signedNibble(b);
    } else if ((b & 0x0F) == 0x08) {
      dx = signedNibble(b >> 4);
      dy = (S8)in.byte();
    } else {
      dx = signedNibble(b >> 4);
      dy = signedNibble(b);
    }
    bool moved = true;
    if (s < 0) {
      x += dx * (1 << -s);
      y += dy * (1 << -s);
    } else {
      const SINT ox = x, oy = y;
      scaleAxis(dx, s, &x, &rx);
      scaleAxis(dy, s, &y, &ry);
      moved = ox != x || oy != y;
    }
    if (moved) {
      out->iBuf[n++] = x;
      out->iBuf[n++] = y;
      if (n >= 128) {
        ended = false;
        break;
      }
    }
  }
  in.done();
  vc->iAbsoluteX = x;
  vc->iAbsoluteY = y;
  vc->iRemdX = rx;
  vc->iRemdY = ry;
  out->iCount = n;
  return ended;
}

}  // namespace

namespace {

U32 getVector(MAPCONTEXT2* mc, LAYERCONTEXT2* lc, FEATURECONTEXT2* fc, VECTORCONTEXT2* vc, MAPDATA2* out,
              bool second) {
  CHART_CACHE_RUN run;
  out->iCount = 0;
  const SINT s = mc->sChartView.iScaling;
  // The division tables of the scaled decoding end at 6; the overzoom
  // multiplies by at most 2^14.
  if (s > 6 || s < -14) return CH2_SCALING_BEYOND_TABLES;
  CHARTCONTEXT2* cc = &mc->sRecordContext.sChartContext;
  const U32 fileSize = U_CHART_CACHE_u32GetFileSize(cc->ChartId);
  switch (lc->usCurrentState) {
    case LAYERSTATE_RETRIVED_FEATURE2: {
      cc->Address = fc->ulVectorOrRelationDataAddress;
      cc->ReadingType = 3;
      UINT32 count;
      const UCHAR w = fc->ucLengthWidth;
      auto readCount = [&] {
        return w == 1 ? (UINT32)ch2_ReadByte(cc) : w == 2 ? (UINT32)ch2_ReadWord(cc) : ch2_ReadLong(cc);
      };
      if ((U64)cc->Address + w > fc->ulEndOfRecord) {
        count = 0;
      } else {
        count = readCount();
        // The second list follows the first one's references.
        if (second) {
          const U64 next = (U64)cc->Address + (U64)count * 4;
          count = 0;
          if (next + w <= fc->ulEndOfRecord) {
            cc->Address = (UINT32)next;
            count = readCount();
          }
        }
      }
      // The references must lie within the record.
      if ((U64)cc->Address + (U64)count * 4 > fc->ulEndOfRecord) count = 0;
      vc->ulCOORDSPointerCounter = 0;
      vc->ulNumberOfPointerInTheCOORDS = count;
      vc->ulAddressOfNextCOORDS = cc->Address;
      if (count == 0) {
        lc->usCurrentState = LAYERSTATE_ENDOF_RECORD2;
        return CH2_OK;
      }
      break;
    }
    case LAYERSTATE_BUFFER_RETURNED2:
      cc->Address = vc->ulAddressOfNextCOORDS;
      break;
    case LAYERSTATE_BUFFER_FULL2:
      append(vc, out);
      cc->Address = vc->uiCurrentMemoryLocation;
      cc->ReadingType = 4;
      if (!decode(mc, cc, fileSize, vc, out)) {
        vc->uiCurrentMemoryLocation = cc->Address;
        return CH2_BUFFER_FULL;
      }
      goto record_done;
    default:
      return CH2_OK;
  }
  {
    // Interpret the reference at the cursor.
    cc->ReadingType = 3;
    const UINT32 ref = ch2_ReadLong(cc);
    vc->bIsHiddenLine = (ref >> 30) & 1;
    vc->ulCurrentAddressOfSpatialData = ref & 0x3FFFFFFF;
    vc->ulAddressOfNextCOORDS = cc->Address;
    cc->Address = vc->ulCurrentAddressOfSpatialData;
    cc->ReadingType = 4;
    if ((U64)cc->Address + 4 > fileSize) {
      lc->usCurrentState = LAYERSTATE_ENDOF_RECORD2;
      return CH2_CORRUPT;
    }
    const U32 x = (U32)ch2_ReadWord(cc), y = (U32)ch2_ReadWord(cc);
    placeAbsolute(mc, x, y, vc);
    append(vc, out);
    if (!decode(mc, cc, fileSize, vc, out)) {
      lc->usCurrentState = LAYERSTATE_BUFFER_FULL2;
      vc->uiCurrentMemoryLocation = cc->Address;
      return CH2_BUFFER_FULL;
    }
  }
record_done:
  vc->ulCOORDSPointerCounter++;
  if (vc->ulCOORDSPointerCounter >= vc->ulNumberOfPointerInTheCOORDS) {
    lc->usCurrentState = LAYERSTATE_ENDOF_RECORD2;
    return CH2_OK;
  }
  lc->usCurrentState = LAYERSTATE_BUFFER_RETURNED2;
  CHARTCONTEXT2 peek{cc->ChartId, vc->ulAddressOfNextCOORDS, 3};
  return (ch2_ReadLong(&peek) & 0x80000000u) ? CH2_OK : CH2_PIECE_CONTINUES;
}

}  // namespace

U32 ch2_GetVector(MAPCONTEXT2* mc, LAYERCONTEXT2* lc, FEATURECONTEXT2* fc, VECTORCONTEXT2* vc, MAPDATA2* out) {
  return getVector(mc, lc, fc, vc, out, false);
}

U32 ch2_GetVectorForBridge(MAPCONTEXT2* mc, LAYERCONTEXT2* lc, FEATURECONTEXT2* fc, VECTORCONTEXT2* vc,
                           MAPDATA2* out) {
  return getVector(mc, lc, fc, vc, out, true);
}
