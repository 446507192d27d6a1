// The drawing context, its state operations, the registries, the palette and
// the rotation context. The registries are guarded: writers and readers of an
// entry take the registry's mutex for the copy of one entry (see the header).
#include "source/chartengine/gr_context.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>
#include <algorithm>

#include "source/chartengine/gf_text.h"
#include "source/graphics/g_bitmap.h"

namespace {

// One lock serves all three registries. It is held only for the copy of a single entry.
std::mutex s_registryLock;
// Font pointers are stored as given; the fonts themselves are not copied or owned.
const FONT* s_fontsRack[GR_FONTS];
GR_PATTERNINFO s_patternInfo[GR_PATTERNS];
GR_BITMAPINFO s_bitmapInfo[GR_BITMAPS];
// Release on store and acquire on load, so a reader that sees a new palette also sees its contents
// as they were written before the store.
std::atomic<const COLOR*> s_palette{nullptr};

constexpr double kDegToRad = 0.017453292520882225;

// The pen has already moved when this reports it outside the clip rectangle.
ERRORCODE ePenResult(const GR_CONTEXT* gc) {
  return gr_InClip(gc, gc->cp.px, gc->cp.py) ? GR_STATUS_SUCCESS : GR_STATUS_CLIPPED;
}

void vPatternPhaseReset(GR_CONTEXT* gc) {
  gc->ptrnattrib.curbyte = 0;
  gc->ptrnattrib.curbit = 0;
  gc->ptrnattrib.zxcounter = 0;
  gc->ptrnattrib.zycounter = 0;
}

// Normalises the angle into (-180, 180] and sets every derived field.
void vCheckAndSetRotAng(GP_ROTCONTEXT* rc, double a) {
  if (a > 360) {
    a = a - (double)(S64)(a * 0.002777777777777778) * 360;
  } else if (a <= -180) {
    a = a + ((double)(S64)(-a / 360) + 1) * 360;
  }
  if (a > 180) a -= 360;
  rc->AngleRad = a * kDegToRad;
  double r;
  if (a >= -45 && a < 45) {
    rc->Quadrant = 1;
    r = a;
  } else if (a >= 45 && a < 135) {
    rc->Quadrant = 2;
    r = a - 90;
  } else if (a >= -135 && a < -45) {
    rc->Quadrant = 4;
    r = a + 90;
  } else {
    rc->Quadrant = 3;
    r = a > 0 ? a - 180 : a + 180;
  }
  rc->AngleNorm = r * kDegToRad;
  rc->IntSinAngle = (SLONG)(std::sin(rc->AngleRad) * 1024);
  rc->IntCosAngle = (SLONG)(std::cos(rc->AngleRad) * 1024);
  rc->IntShearX = (SLONG)(std::tan(-0.5 * rc->AngleNorm) * 1024);
  rc->IntShearY = (SLONG)(std::sin(rc->AngleNorm) * 1024);
}

}  // namespace

// ---------------------------------------------------------------- context
ERRORCODE gr_InitGC(GR_CONTEXT* gc, SINT width, SINT height, VSCREENPTR buffer) {
  gc->vsptr = buffer;
  gc->pixdim = PIXELDIM{width, height};
  // Two 16-bit pixels share a word, so a row of width 101 holds 51 words. nbytes counts those
  // words in bytes.
  gc->scrdim = SCREENDIM{(width + 1) / 2, height};
  gc->nbytes = (UINT32)gc->scrdim.rowsize * (UINT32)height * 4u;
  gc->npix = 2;
  gc->cp = PIXELPOS{0, 0};
  gc->mode = GR_MODE_COPY;
  gc->colour = 0xFFFF;
  gc->cliporig = PIXELPOS{0, 0};
  // The clip limits are inclusive, and the initial rectangle is the whole buffer.
  gc->cliplim = PIXELPOS{width - 1, height - 1};
  gc->status = GC_VIRTUAL;
  gc->transpflag = 0;
  gc->PixelSize = 1;
  gc->DrTool = STD_PEN;
  gc->PrintDir = 0;
  // No font is selected (Fptr null), so text returns GR_ERROR_FONT_NUMBER until gr_SetFontType is
  // called. The font zoom starts at 1.
  gc->fntattrib = FONTATTRIB{0, nullptr, 0, 1, 1, 0, 0};
  return GR_STATUS_SUCCESS;
}

ERRORCODE gr_SetVideoGraphMode(GR_CONTEXT* gc) {
  // Only the status flag changes; the buffer stays the same.
  gc->status = GC_PHYSICAL;
  return GR_STATUS_SUCCESS;
}
ERRORCODE gr_ResetVideoGraphMode(GR_CONTEXT* gc) {
  gc->status = GC_VIRTUAL;
  return GR_STATUS_SUCCESS;
}

ERRORCODE gr_SetGMode(GR_CONTEXT* gc, UCHAR mode) {
  gc->mode = mode;
  // The mode is stored even when the warning status is returned. The reverse order of calls
  // returns GR_STATUS_BRUSH_WITH_XOR instead.
  return (mode == GR_MODE_XOR && gc->DrTool == BRUSH) ? GR_STATUS_XOR_WITH_BRUSH : GR_STATUS_SUCCESS;
}

ERRORCODE gr_SetDrawingTool(GR_CONTEXT* gc, DRAWING_TOOL tool) {
  gc->DrTool = tool;
  return (tool == BRUSH && gc->mode == GR_MODE_XOR) ? GR_STATUS_BRUSH_WITH_XOR : GR_STATUS_SUCCESS;
}

ERRORCODE gr_SetPixelSize(GR_CONTEXT* gc, SINT size) {
  // Sizes of zero or below leave the pixel size unchanged.
  if (size <= 0) return GR_ERROR_PIXEL_SIZE;
  gc->PixelSize = size;
  return GR_STATUS_SUCCESS;
}

ERRORCODE gr_SetColor(GR_CONTEXT* gc, S32 colour) {
  if (colour < 0) {
    // Bit 31 marks a direct colour and is cleared. The pixel writers use only the low 16 bits, so
    // 0x8000001F draws 0x001F.
    gc->colour = (GL_COLOUR)colour & 0x7FFFFFFFu;
    return GR_STATUS_SUCCESS;
  }
  if (colour >= GR_PALETTE_ENTRIES || s_palette.load(std::memory_order_acquire) == nullptr)
    return GR_ERROR_OUT_OF_RANGE;
  gc->colour = gr_PaletteColour(colour);
  return GR_STATUS_SUCCESS;
}

GL_COLOUR gr_GetColor(const GR_CONTEXT* gc) { return gc->colour; }

ERRORCODE gr_SetColorPalette(const COLOR* palette) {
  s_palette.store(palette, std::memory_order_release);
  return GR_STATUS_SUCCESS;
}
ERRORCODE gr_SetPaletteEntry(void) { return GR_STATUS_SUCCESS; }
const COLOR* gr_GetColorPalette(void) { return s_palette.load(std::memory_order_acquire); }

COLOR gr_PaletteColour(SINT n) {
  const COLOR* palette = s_palette.load(std::memory_order_acquire);
  // An out-of-range entry or a missing palette gives colour 0 rather than failing.
  if (palette == nullptr || n < 0 || n >= GR_PALETTE_ENTRIES) return 0;
  return G_COLOR_Load(palette + n);
}

ERRORCODE gr_SetTranspAttr(GR_CONTEXT* gc, SINT flag, GL_COLOUR colourCode) {
  gc->transpflag = flag;
  // The code is compared with bitmap nibbles before the palette lookup; glyphs use only the flag.
  gc->bmpattrib.transpcolour = colourCode;
  return GR_STATUS_SUCCESS;
}

// Converts the logical rectangle to buffer rows, orders the corners, and trims them to the buffer.
// For example, with a height of 100, x 10, y 20, width 30 and height 40 give columns 10 to 39 and
// rows 40 to 79. A negative size is ordered the same way, and any trimmed edge returns
// GR_STATUS_CLIPPED.
ERRORCODE gr_SetClipArea(GR_CONTEXT* gc, SINT x, SINT y, SINT width, SINT height) {
  const SINT ph = gc->pixdim.ph, pw = gc->pixdim.pw;
  SINT x0 = x, x1 = x + width - 1;
  SINT r0 = ph - 1 - y, r1 = ph - 1 - (y + height - 1);
  if (x0 > x1) std::swap(x0, x1);
  if (r0 > r1) std::swap(r0, r1);
  ERRORCODE result = GR_STATUS_SUCCESS;
  if (x0 < 0) x0 = 0, result = GR_STATUS_CLIPPED;
  if (x1 >= pw) x1 = pw - 1, result = GR_STATUS_CLIPPED;
  if (r0 < 0) r0 = 0, result = GR_STATUS_CLIPPED;
  if (r1 >= ph) r1 = ph - 1, result = GR_STATUS_CLIPPED;
  gc->cliporig = PIXELPOS{x0, r0};
  gc->cliplim = PIXELPOS{x1, r1};
  return result;
}

ERRORCODE gr_SetAbsPenPos(GR_CONTEXT* gc, SINT x, SINT y) {
  // Logical y counts up from the bottom row, so with a height of 100, y 0 is buffer row 99.
  gc->cp = PIXELPOS{x, gc->pixdim.ph - 1 - y};
  return ePenResult(gc);
}

ERRORCODE gr_SetRelPenPos(GR_CONTEXT* gc, SINT dx, SINT dy) {
  gc->cp.px += dx;
  // A positive dy moves the pen up, which lowers the buffer row.
  gc->cp.py -= dy;
  return ePenResult(gc);
}

ERRORCODE gr_GetLogicPosition(const GR_CONTEXT* gc, PIXELPOS* out) {
  out->px = gc->cp.px;
  out->py = gc->pixdim.ph - 1 - gc->cp.py;
  return GR_STATUS_SUCCESS;
}

ERRORCODE gr_SetPrintingDirection(GR_CONTEXT* gc, U32 angle) {
  // Only 0 to 359 are accepted; the stored direction is used in degrees by
  // gf_ComputeNewCurPosInHorMode.
  if (angle >= 360) return GR_ERROR_OUT_OF_RANGE;
  gc->PrintDir = (SINT)angle;
  return GR_STATUS_SUCCESS;
}

// ---------------------------------------------------------------- fonts
ERRORCODE gr_AddFont(const FONT* font, U32 number) {
  // The number is checked before the lock is taken, so a refused call never blocks.
  if (number >= (U32)GR_FONTS) return GR_ERROR_FONT_NUMBER;
  std::lock_guard<std::mutex> lock(s_registryLock);
  s_fontsRack[number] = font;
  return GR_STATUS_SUCCESS;
}

const FONT* gr_GetFont(SINT number) {
  if (number < 0 || number >= GR_FONTS) return nullptr;
  std::lock_guard<std::mutex> lock(s_registryLock);
  return s_fontsRack[number];
}

ERRORCODE gr_SetFontType(GR_CONTEXT* gc, U32 number) {
  if (number >= (U32)GR_FONTS) return GR_ERROR_FONT_NUMBER;
  gc->fntattrib.Ftyp = (SINT)number;
  // The pointer is captured now. A later gr_AddFont to the same slot reaches this context only
  // when the font is selected again. An empty slot leaves Fptr null.
  gc->fntattrib.Fptr = gr_GetFont((SINT)number);
  return GR_STATUS_SUCCESS;
}

ERRORCODE gr_SetFontZoom(GR_CONTEXT* gc, UCHAR zx, UCHAR zy) {
  // A zoom of 0 is stored as given.
  gc->fntattrib.zx = zx;
  gc->fntattrib.zy = zy;
  return GR_STATUS_SUCCESS;
}

ERRORCODE gr_SetFontDirection(GR_CONTEXT* gc, UCHAR direction) {
  gc->fntattrib.fntdir = direction;
  return GR_STATUS_SUCCESS;
}

SINT gr_GetFontWidth(SINT number) {
  const FONT* f = gr_GetFont(number);
  return f != nullptr ? f->PixWidth : 0;
}
SINT gr_GetFontHeight(SINT number) {
  const FONT* f = gr_GetFont(number);
  return f != nullptr ? f->PixHeight : 0;
}
SINT gr_GetFontDescender(SINT number) {
  const FONT* f = gr_GetFont(number);
  return f != nullptr ? f->Descender : 0;
}

// ---------------------------------------------------------------- patterns
ERRORCODE gr_InitPattern(const UCHAR* table, SINT type, SINT width, SINT height, SINT bytes) {
  if (type < 0 || type >= GR_PATTERNS) return GR_ERROR_OUT_OF_RANGE;
  std::lock_guard<std::mutex> lock(s_registryLock);
  // The whole entry is replaced under the lock, so readers see either the old or the new entry.
  s_patternInfo[type] = GR_PATTERNINFO{table, width, height, bytes};
  return GR_STATUS_SUCCESS;
}

BOOLEAN gr_GetPatternInfo(SINT type, GR_PATTERNINFO* out) {
  if (type < 0 || type >= GR_PATTERNS) {
    *out = GR_PATTERNINFO{};
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(s_registryLock);
  *out = s_patternInfo[type];
  return TRUE;
}

ERRORCODE gr_SetPatternType(GR_CONTEXT* gc, SINT type) {
  GR_PATTERNINFO info;
  if (!gr_GetPatternInfo(type, &info)) return GR_ERROR_OUT_OF_RANGE;
  gc->ptrnattrib.type = (UCHAR)type;
  // Index 0 selects the first pattern of the table. The sizes are copied so the context keeps
  // using this entry even if the registry entry is replaced later.
  gc->ptrnattrib.index = 0;
  gc->ptrnattrib.ptr = info.table;
  gc->ptrnattrib.bytes = info.bytes;
  gc->ptrnattrib.width = info.width;
  gc->ptrnattrib.height = info.height;
  vPatternPhaseReset(gc);
  gc->ptrnattrib.zx = gc->ptrnattrib.zy = 1;
  return GR_STATUS_SUCCESS;
}

ERRORCODE gr_SetPatternIndex(GR_CONTEXT* gc, SINT index) {
  GR_PATTERNINFO info;
  // The result is not checked. A type beyond the registry yields an empty entry, and therefore a
  // null ptr.
  gr_GetPatternInfo(gc->ptrnattrib.type, &info);
  // The index is kept in a byte, so 256 selects pattern 0.
  gc->ptrnattrib.index = (UCHAR)index;
  // The two line kinds 254 and 255 of type 0 carry no bits of their own.
  gc->ptrnattrib.ptr = info.table != nullptr ? info.table + (size_t)(UCHAR)index * info.bytes : nullptr;
  gc->ptrnattrib.bytes = info.bytes;
  gc->ptrnattrib.width = info.width;
  gc->ptrnattrib.height = info.height;
  vPatternPhaseReset(gc);
  gc->ptrnattrib.zx = gc->ptrnattrib.zy = 1;
  return GR_STATUS_SUCCESS;
}

ERRORCODE gr_SetPatternStatus(GR_CONTEXT* gc, U32 on) {
  // Turning patterns on or off restarts the pattern from its first bit.
  gc->ptrnattrib.status = on;
  vPatternPhaseReset(gc);
  return GR_STATUS_SUCCESS;
}

ERRORCODE gr_SetPatternZoom(GR_CONTEXT* gc, UCHAR zx, UCHAR zy) {
  gc->ptrnattrib.zx = zx;
  gc->ptrnattrib.zy = zy;
  // Only the zoom counters restart; the byte and bit position stay.
  gc->ptrnattrib.zxcounter = 0;
  gc->ptrnattrib.zycounter = 0;
  return GR_STATUS_SUCCESS;
}

ERRORCODE gr_ResetPattern(GR_CONTEXT* gc) {
  vPatternPhaseReset(gc);
  return GR_STATUS_SUCCESS;
}

// ---------------------------------------------------------------- bitmaps
ERRORCODE gr_InitBitmap(GR_CONTEXT* gc, const UCHAR* table, SINT entry, SINT width, SINT height, SINT bytes,
                        SINT count) {
  if (entry < 0 || entry >= GR_BITMAPS) return GR_ERROR_OUT_OF_RANGE;
  {
    std::lock_guard<std::mutex> lock(s_registryLock);
    // rowbytes is bytes / height, so 32 bytes over 8 rows gives 4 bytes per row, which is 8
    // pixels. A height of 0 or below gives rowbytes 0, and such bitmaps draw nothing.
    s_bitmapInfo[entry] = GR_BITMAPINFO{table, width, height, bytes, height > 0 ? bytes / height : 0, count};
  }
  // The context is optional. When given, its bitmap state moves to this entry, upright and
  // unzoomed.
  if (gc != nullptr) {
    gc->bmpattrib.type = (UCHAR)entry;
    gc->bmpattrib.index = 0;
    gc->bmpattrib.bmpdir = 0;
    gc->bmpattrib.zx = gc->bmpattrib.zy = 1;
  }
  return GR_STATUS_SUCCESS;
}

BOOLEAN gr_GetBitmapInfo(SINT entry, GR_BITMAPINFO* out) {
  if (entry < 0 || entry >= GR_BITMAPS) {
    *out = GR_BITMAPINFO{};
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(s_registryLock);
  *out = s_bitmapInfo[entry];
  return TRUE;
}

ERRORCODE gr_SetBitmapZoom(GR_CONTEXT* gc, UCHAR zx, UCHAR zy) {
  gc->bmpattrib.zx = zx;
  gc->bmpattrib.zy = zy;
  return GR_STATUS_SUCCESS;
}

ERRORCODE gr_SetBitmapDirection(GR_CONTEXT* gc, UCHAR direction) {
  gc->bmpattrib.bmpdir = direction;
  return GR_STATUS_SUCCESS;
}

// ---------------------------------------------------------------- rotation
ERRORCODE gr_SetRotationAngle(GP_ROTCONTEXT* rc, DOUBLE degrees) {
  vCheckAndSetRotAng(rc, degrees);
  // The destination origin is cleared only at exactly zero degrees.
  if (rc->AngleRad == 0) rc->RotAreaDestOrg[0] = rc->RotAreaDestOrg[1] = 0;
  return GR_STATUS_SUCCESS;
}

ERRORCODE gr_StepRotationAngle(GP_ROTCONTEXT* rc, DOUBLE step) {
  // AngleRad is converted back to degrees and the step is added, so the result is normalised
  // again: 170 plus 20 gives -170.
  return gr_SetRotationAngle(rc, step + 57.29577951 * rc->AngleRad);
}

ERRORCODE gr_ResetRotationContext(GP_ROTCONTEXT* rc) {
  *rc = GP_ROTCONTEXT{};
  // After the reset, the angle is 0: quadrant 1, cosine 1024, sine 0.
  vCheckAndSetRotAng(rc, 0);
  return GR_STATUS_SUCCESS;
}

ERRORCODE gr_SetCenterOfRotation(GP_ROTCONTEXT* rc, SINT x, SINT y) {
  rc->CenterX = x;
  rc->CenterY = y;
  return GR_STATUS_SUCCESS;
}
ERRORCODE gr_SetRotationAreaSource(GP_ROTCONTEXT* rc, GR_CONTEXT* gc) {
  rc->pSrcGC = gc;
  return GR_STATUS_SUCCESS;
}
ERRORCODE gr_SetRotationAreaDim(GP_ROTCONTEXT* rc, SINT width, SINT height) {
  // The stored dimensions are last indices, so a width of 10 is stored as 9.
  rc->RotAreaDim[0] = width - 1;
  rc->RotAreaDim[1] = height - 1;
  return GR_STATUS_SUCCESS;
}
ERRORCODE gr_SetRotationAreaSrcOrg(GP_ROTCONTEXT* rc, SINT x, SINT y) {
  rc->RotAreaSrcOrg[0] = x;
  rc->RotAreaSrcOrg[1] = y;
  return GR_STATUS_SUCCESS;
}
ERRORCODE gr_SetRotationAreaDestOrg(GP_ROTCONTEXT* rc, SINT x, SINT y) {
  rc->RotAreaDestOrg[0] = x;
  rc->RotAreaDestOrg[1] = y;
  return GR_STATUS_SUCCESS;
}

// Examples: 1536 gives 2, -1536 gives -2, and 511 gives 0.
SINT gr_RoundRotation(S64 v) { return (SINT)((v >= 0 ? v + 512 : v - 512) / 1024); }

ERRORCODE gr_RotatePoint(const GP_ROTCONTEXT* rc, SINT x, SINT y, SINT* outX, SINT* outY) {
  *outX = gr_RoundRotation((S64)x * rc->IntCosAngle - (S64)y * rc->IntSinAngle);
  *outY = gr_RoundRotation((S64)x * rc->IntSinAngle + (S64)y * rc->IntCosAngle);
  return GR_STATUS_SUCCESS;
}

ERRORCODE gr_PutStraightPoint(const GP_ROTCONTEXT* rc, SINT x, SINT y, SINT* outX, SINT* outY) {
  *outX = gr_RoundRotation((S64)x * rc->IntCosAngle + (S64)y * rc->IntSinAngle);
  *outY = gr_RoundRotation((S64)y * rc->IntCosAngle - (S64)x * rc->IntSinAngle);
  return GR_STATUS_SUCCESS;
}
