// Layer switches, depth codes, outcodes and the decoding of coordinate
// records into view pixel polylines.
#include <algorithm>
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

// Appends the current point; true when the output is full (64 points).
bool append(const VECTORCONTEXT2* vc, MAPDATA2* out) {
  out->iBuf[out->iCount++] = vc->iAbsoluteX;
  out->iBuf[out->iCount++] = vc->iAbsoluteY;
  return out->iCount >= 128;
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
  explicit STREAM_BYTES(CHARTCONTEXT2* cc) : m_cc(cc), m_address(cc->Address) {
    m_left = U_CHART_CACHE_u32InHand(cc, &m_at);
  }
  U32 address() const { return m_address; }
  U32 byte() {
    if (m_left == 0) {
      m_cc->Address = m_address;
      const U32 b = (U32)ch2_ReadByte(m_cc);
      m_address = m_cc->Address;
      m_left = U_CHART_CACHE_u32InHand(m_cc, &m_at);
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
  // The bytes in hand from the cursor on, and their count.
  const U8* at() const { return m_at; }
  U32 left() const { return m_left; }
  void skip(U32 n) {
    m_at += n;
    m_left -= n;
    m_address += n;
  }
  void done() { m_cc->Address = m_address; }

 private:
  CHARTCONTEXT2* m_cc;
  U32 m_address;
  const U8* m_at = nullptr;
  U32 m_left;
};

// What a command byte of a coordinate stream says: the stream's end, an
// absolute point (two words follow), or a move whose axes are nibbles of
// the command or signed bytes that follow it.
enum MOVE_KIND : U8 { MOVE_END, MOVE_ABSOLUTE, MOVE_NIBBLES, MOVE_BYTE_X, MOVE_BYTE_Y, MOVE_BYTES };

struct MOVE {
  MOVE_KIND kind;
  S8 dx, dy;  // the nibbles' values where the axis is a nibble
  U8 length;  // of the whole command in bytes
};

struct MOVE_TABLE {
  MOVE m[256];
  constexpr MOVE_TABLE() : m{} {
    auto nibble = [](U32 v) { return (S8)((SINT)(v & 0xF) - ((v & 0x8) ? 16 : 0)); };
    for (U32 b = 0; b < 256; b++) {
      if (b == 0) m[b] = {MOVE_END, 0, 0, 1};
      else if (b == 0x88) m[b] = {MOVE_ABSOLUTE, 0, 0, 5};
      else if (b == 0x89) m[b] = {MOVE_BYTES, 0, 0, 3};
      else if ((b & 0xF0) == 0x80) m[b] = {MOVE_BYTE_X, 0, nibble(b), 2};
      else if ((b & 0x0F) == 0x08) m[b] = {MOVE_BYTE_Y, nibble(b >> 4), 0, 2};
      else m[b] = {MOVE_NIBBLES, nibble(b >> 4), nibble(b), 1};
    }
  }
};
constexpr MOVE_TABLE kMoves;

// Decodes command bytes from the cursor until the 0 byte (true) or a full
// output (false, the cursor at the next command). A stream that runs to
// the end of its file ends there. Commands that lie whole in the block in
// hand are read from it in a tight loop; one that reaches past it is read
// byte by byte through the readers.
bool decode(const MAPCONTEXT2* mc, CHARTCONTEXT2* cc, U32 fileSize, VECTORCONTEXT2* vc, MAPDATA2* out) {
  const SINT s = mc->sChartView.iScaling;
  const SINT mask = s >= 0 ? (1 << s) - 1 : 0;
  STREAM_BYTES in(cc);
  // The point, its remainders and the output count are kept here while the
  // stream is decoded and stored back on every way out.
  SINT x = vc->iAbsoluteX, y = vc->iAbsoluteY, rx = vc->iRemdX, ry = vc->iRemdY;
  SINT n = out->iCount;
  SINT* const buf = out->iBuf;
  // A move by (dx, dy) at the view's scaling; true when the output is full.
  auto move = [&](SINT dx, SINT dy) __attribute__((always_inline)) {
    if (s < 0) {
      x += dx * (1 << -s);
      y += dy * (1 << -s);
    } else {
      // Whole units of 2^s of the move, the rest kept in the remainder.
      const SINT tx = rx + dx, ty = ry + dy;
      const SINT mx = tx >> s, my = ty >> s;
      rx = tx & mask;
      ry = ty & mask;
      if ((mx | my) == 0) return false;
      x += mx;
      y += my;
    }
    buf[n] = x;
    buf[n + 1] = y;
    n += 2;
    return n >= 128;
  };
  // An absolute grid point; true when the output is full.
  auto absolute = [&](U32 ax, U32 ay) __attribute__((always_inline)) {
    const SINT ox = x, oy = y;
    placeAbsolute(mc, ax, ay, vc);
    x = vc->iAbsoluteX;
    y = vc->iAbsoluteY;
    rx = vc->iRemdX;
    ry = vc->iRemdY;
    if (s >= 0 && ox == x && oy == y) return false;
    buf[n] = x;
    buf[n + 1] = y;
    n += 2;
    return n >= 128;
  };
  enum STATE { GOING, ENDED, FULL };
  // Carries out the command whose bytes are at q.
  auto carry = [&](const U8* q) __attribute__((always_inline)) {
    const MOVE& m = kMoves.m[q[0]];
    bool full = false;
    switch (m.kind) {
      case MOVE_END:
        return ENDED;
      case MOVE_NIBBLES:
        full = move(m.dx, m.dy);
        break;
      case MOVE_BYTE_X:
        full = move((S8)q[1], m.dy);
        break;
      case MOVE_BYTE_Y:
        full = move(m.dx, (S8)q[1]);
        break;
      case MOVE_BYTES:
        full = move((S8)q[1], (S8)q[2]);
        break;
      case MOVE_ABSOLUTE:
        full = absolute(q[1] | (U32)q[2] << 8, q[3] | (U32)q[4] << 8);
        break;
    }
    return full ? FULL : GOING;
  };
  STATE state = GOING;
  while (state == GOING) {
    // The commands that start before the file's end with five bytes (the
    // longest command) in hand.
    const U8* p = in.at();
    const U8* const first = p;
    const U32 beforeEnd = fileSize > in.address() ? fileSize - in.address() : 0;
    const U8* const limit = p + (in.left() >= 5 ? std::min(in.left() - 4, beforeEnd) : 0);
    while (p < limit) {
      const U32 b = p[0];
      // Moves by two nibbles, by far the most, first: every byte but 0 and
      // those with a nibble of 8.
      if (__builtin_expect(b != 0 && (b & 0xF0) != 0x80 && (b & 0x0F) != 0x08, 1)) {
        p++;
        if (move((SINT)(S8)b >> 4, (SINT)(S8)(U8)(b << 4) >> 4)) {
          state = FULL;
          break;
        }
        continue;
      }
      state = carry(p);
      p += kMoves.m[b].length;
      if (state != GOING) break;
    }
    in.skip((U32)(p - first));
    if (state != GOING) break;
    // One command at the block's end or the file's, its bytes taken one by
    // one through the readers.
    if (in.address() >= fileSize) {
      state = ENDED;
      break;
    }
    U8 q[5] = {};
    q[0] = (U8)in.byte();
    for (U32 i = 1; i < kMoves.m[q[0]].length; i++) q[i] = (U8)in.byte();
    state = carry(q);
  }
  in.done();
  vc->iAbsoluteX = x;
  vc->iAbsoluteY = y;
  vc->iRemdX = rx;
  vc->iRemdY = ry;
  out->iCount = n;
  return state == ENDED;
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
