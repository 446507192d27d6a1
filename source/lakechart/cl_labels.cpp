/*
 * Draws on the turned picture what must stay readable. LIMNORAPostRotationProcessing copies the
 * render settings and picture geometry into shared globals. It then draws contour depth labels
 * tile by tile and symbol bitmaps from the object enumeration. Chart texts, lake names, city names
 * and shields are gathered into NamesOnScreenBuffer, where RoomForNameOnScreen settles overlaps,
 * and DrawNames then paints what survives. Every world point is mapped through ScreenPoint using
 * MetersPerPixel and the context's centre and turn. The abort callback is polled after each item,
 * and an abort empties the read and tile buffers.
 */
#include "source/lakechart/cl_labels.h"

#include <cstdlib>
#include <cstring>

#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_fixed.h"
#include "source/lakechart/cl_heap.h"
#include "source/lakechart/cl_instance.h"
#include "source/lakechart/cl_palette.h"
#include "source/lakechart/cl_text.h"
#include "source/lakechart/cl_tiles.h"

// The buffer exists only during the names stage of a pass; outside it, it is null and nothing can
// be offered.
NameOnScreen* NamesOnScreenBuffer;
S32 nNamesOnScreen, MaxNamesOnScreen;
// Set to 100 times the metres per pixel at the start of each pass.
S32 MinDistBetweenShields;

namespace {

constexpr U32 kWhite = 0xFFFFFF;

// Red in the low byte, from an entry of blue, green, red.
U32 Swapped(const U8 bgr[4]) { return (U32)bgr[2] | (U32)bgr[1] << 8 | (U32)bgr[0] << 16; }

// The screen point of a world point on the turned picture.
void ScreenPoint(const ClLabelContext* c, S32 x, S32 y, S32* px, S32* py) {
  const S32 W = c->target.width, H = c->target.height;
  // 256 times the scale, truncated; a non-positive value sends the point far off the picture.
  const S64 k = (S64)(256 * MetersPerPixel);
  if (k <= 0) {
    *px = *py = -100000;
    return;
  }
  // Pixel offsets from the centre; only the low 24 bits of the northing are used. Example: scale 2
  // gives k = 512, so 1000 m west of centre is ex = 500 and px = W/2 - 500 unturned.
  const S64 ex = ((S64)c->centreE - x) * 256 / k, ny = ((S64)c->centreN - (y & 0xFFFFFF)) * 256 / k;
  if (c->rotation == 0) {
    *px = (S32)(W / 2 - ex);
    *py = (S32)(H / 2 + ny);
    return;
  }
  // The turn in degrees times 804/256, close to pi, gives the negated turn in radians with 8
  // fraction bits; 90 degrees gives -402.
  const int a = ((-256 * c->rotation) / 180 * 804) / 256;
  const S64 cs = FxCos(a), sn = FxSin(a);
  // Offsets in 1/256 pixel; adding 128 before the final shift rounds to the nearest pixel.
  const S64 dx = -256 * ex, dy = 256 * ny;
  *px = (S32)(((S64)(W / 2) * 256 + 128 + ((dx * cs) >> 8) - ((dy * sn) >> 8)) >> 8);
  *py = (S32)(((S64)(H / 2) * 256 + 128 + ((dx * sn) >> 8) + ((dy * cs) >> 8)) >> 8);
}

// The world rectangle of an offered text.
ClBounds TextRectangle(S32 x, S32 y, int n, S32 f, double s) {
  // The half width grows with every two characters. Example: 6 characters, size 10 and scale 2
  // give a half width of 40 m and a half height of 22 m.
  const double half = 0.5 * s * f * (n / 2 + 1);
  return ClBounds{(S32)(x - half), (S32)(y - (f + 1) * s), (S32)(x + half), (S32)(y + (f + 1) * s)};
}

// Touching edges count as meeting.
bool Meet(const ClBounds& a, const ClBounds& b) {
  return a.minX <= b.maxX && a.maxX >= b.minX && a.minY <= b.maxY && a.maxY >= b.minY;
}

ClBounds Widened(const ClBounds& b, S32 by) { return ClBounds{b.minX - by, b.minY - by, b.maxX + by, b.maxY + by}; }

// Carries the context through the void pointer that ClGroupTextTile passes to DrawLabel.
struct LabelPass {
  ClLabelContext* context;
};

void DrawLabel(const ClTextLabel& l, void* data) {
  DisplayTextChar(((LabelPass*)data)->context, l.text, l.length, l.x, l.y, l.angle, l.size, l.unfiltered);
}

bool Aborted(ClLabelContext* c, ClAbortCallback abort, long data) {
  return abort != nullptr && abort(c->instance, data) != 0;
}

// Offers every name of an enumeration kind to the screen.
bool OfferNames(ClLabelContext* c, S32 kind, double h, double s, S32 W, S32 H, S32 divisor, S32 size, U32 colour,
                ClAbortCallback abort, long data) {
  ClObjectEnum* e;
  // When the enumeration cannot start, there is nothing to offer; this is not an abort.
  if (!LIMNORABeginEnumObjects(XJImageCenterWorld[0], XJImageCenterWorld[1], h, s, kind, &e)) return true;
  // Caps the names taken per cell by the cell's area over the picture's area in metres, times
  // 2048, plus one.
  MaxNamesPerTile = (S32)((double)GridWidth * GridHeight / (s * s * W * H) * 2048) + 1;
  // Names below (s - 50)^2 / divisor are skipped, so below 51 m per pixel every name qualifies.
  // Example: s = 150 and divisor 7 give 1428.
  const S32 m = s - 50 > 0 ? (S32)(s - 50) : 0;
  MinPopulation = m * m / divisor;
  ClObject* o;
  bool go = true;
  while (go && LIMNORAEnumNextName(e, &o)) {
    RoomForNameOnScreen(o->text, o->textLength, 0, o->population, size, colour, kWhite,
                        TextRectangle(o->x, o->y, o->textLength, size, s));
    // The text has already been copied into the buffer, so the object can go.
    cl_free(o);
    go = !Aborted(c, abort, data);
  }
  LIMNORAEndEnumObjects(e);
  return go;
}

// Offers the chart texts (kind 4) or the shields (kind 13).
bool OfferObjects(ClLabelContext* c, S32 kind, double h, double s, ClAbortCallback abort, long data) {
  ClObjectEnum* e;
  if (!LIMNORABeginEnumObjects(XJImageCenterWorld[0], XJImageCenterWorld[1], h, s, kind, &e)) return true;
  ClObject* o;
  bool go = true;
  while (go && LIMNORAEnumNextObject(e, &o)) {
    // Texts are cut to 1023 characters here, and again to the entry's size when offered.
    const int n = o->textLength < 1023 ? o->textLength : 1023;
    // Chart texts are offered even when empty, shields only with text; a shield's id becomes the
    // entry's shield so DrawNames draws its bitmap.
    if (kind == CL_OBJ_CHART_TEXT || n > 0)
      RoomForNameOnScreen(o->text, n, kind == CL_OBJ_SHIELD ? o->id : 0, 0, ChartTextSize, ChartTextColor, kWhite,
                          TextRectangle(o->x, o->y, n, ChartTextSize, s));
    cl_free(o);
    go = !Aborted(c, abort, data);
  }
  LIMNORAEndEnumObjects(e);
  return go;
}

void DrawNames(ClLabelContext* c) {
  for (S32 i = 0; i < nNamesOnScreen; i++) {
    const NameOnScreen& n = NamesOnScreenBuffer[i];
    // Labels and shields are centred on their rectangle.
    const S32 x = n.west + (n.east - n.west) / 2, y = n.south + (n.north - n.south) / 2;
    U32 colour = n.colour, halo = n.halo;
    const int length = (int)strnlen(n.text, sizeof n.text);
    if (n.shield != 0) {
      char file[CL_PATH_SIZE + 32];
      // The bitmap name comes from the shield id, with 'a' for texts of at most two characters and
      // 'b' otherwise.
      std::snprintf(file, sizeof file, "%ssh%i%c.bmp", LIMNORAPath, (int)n.shield, length <= 2 ? 'a' : 'b');
      XJDisplayBitmap(c, file, 100, x, y);
      if (n.shield == 5001 || n.shield == 5002 || n.shield == 5100 || n.shield == 5200) halo = 0;
      if (n.shield == 5001) colour = kWhite;
    }
    XJDisplayTextChar(c, n.text, length, x, y, 0, n.height, colour, halo);
  }
}

}  // namespace

bool RoomForNameOnScreen(const char* text, int length, S32 shield, S32 priority, S32 height, U32 colour, U32 halo,
                         const ClBounds& r) {
  // A null buffer means no names stage is running.
  if (NamesOnScreenBuffer == nullptr || text == nullptr) return false;
  NameOnScreen offered{};
  offered.west = r.minX;
  offered.south = r.minY;
  offered.east = r.maxX;
  offered.north = r.maxY;
  offered.priority = priority;
  offered.height = height;
  offered.colour = colour;
  offered.halo = halo;
  offered.shield = shield;
  // The length is clamped to 0 through 67, so the text always ends with a NUL.
  const int n = length < 0 ? 0 : length < (int)sizeof offered.text - 1 ? length : (int)sizeof offered.text - 1;
  std::memcpy(offered.text, text, n);
  offered.text[n] = '\0';
  for (S32 i = 0; i < nNamesOnScreen; i++) {
    NameOnScreen& e = NamesOnScreenBuffer[i];
    const ClBounds b{e.west, e.south, e.east, e.north};
    // The first overlapping entry decides. If its priority is lower, the offer replaces it in
    // place; if not, the offer is dropped. Either way the result is false, since no entry was
    // added.
    if (Meet(b, r)) {
      if (e.priority < priority) e = offered;
      return false;
    }
    // The same shield and text are also dropped when the two rectangles, each widened by
    // MinDistBetweenShields, meet. At scale 2 that is a gap of up to 400 m.
    if (e.shield == shield && std::strcmp(e.text, offered.text) == 0 &&
        Meet(Widened(b, MinDistBetweenShields), Widened(r, MinDistBetweenShields)))
      return false;
  }
  // A full buffer drops later offers.
  if (nNamesOnScreen >= MaxNamesOnScreen) return false;
  NamesOnScreenBuffer[nNamesOnScreen++] = offered;
  return true;
}

void XJDisplayTextChar(ClLabelContext* c, const char* text, int length, S32 x, S32 y, S32 angle, S32 height,
                       U32 colour, U32 halo) {
  // A font list is needed; a height the card lacks skips this text only.
  if (c->text == nullptr || c->text->fonts == nullptr) return;
  // A font size the card cannot supply is kept in textError and skips only this text.
  const ClError e = TextChangeFontSize(c->text, LIMNORAPath, height);
  if (e != clError_Success) {
    c->textError = e;
    return;
  }
  S32 px, py;
  ScreenPoint(c, x, y, &px, &py);
  S32 degrees = 0;
  if (angle != 0) {
    // The angle is in tenths of degrees, and the turn is added in the same units and wrapped to 0
    // to 3599. Angles between 90 and 270 degrees are flipped by 180 so the text never reads upside
    // down. Example: 1200 becomes 3000, drawn at 300 degrees.
    S32 a = (S32)(((S64)angle + 10 * (S64)c->rotation) % 3600);
    if (a < 0) a += 3600;
    if (a > 900 && a < 2700) a += 1800;
    degrees = (a + 5) / 10;
  }
  TextRender(c->text, &c->target, text, length, true, px, py, degrees, height, colour, halo);
}

void XJDisplayBitmap(ClLabelContext* c, const char* file, S32 percent, S32 x, S32 y) {
  S32 px, py;
  ScreenPoint(c, x, y, &px, &py);
  // The bitmap is reloaded only for a different file, or when the cached one is not valid.
  if (std::strncmp(file, c->symbolFile, sizeof c->symbolFile) != 0 || !BmIsValid(&c->symbol)) {
    BmDestroy(&c->symbol);
    // The name is cleared first, so a failed load leaves no name matching the destroyed bitmap.
    c->symbolFile[0] = '\0';
    const ClError e = BmLoad(&c->symbol, file);
    if (e != clError_Success) {
      c->bitmapError = e;
      return;
    }
    std::snprintf(c->symbolFile, sizeof c->symbolFile, "%s", file);
  }
  U8 quads[256][4] = {};
  PaletteCopyToRgbQuad(quads, 256, &c->symbol.palette);
  // Scaled by percent with rounding, then placed so its centre is on the point.
  const S32 w = (S32)(((S64)c->symbol.width * percent + 50) / 100), h = (S32)(((S64)c->symbol.height * percent + 50) / 100);
  const U8 white[3] = {255, 255, 255};
  TransparentStretchXJBits(&c->target, px - w / 2, py - h / 2, w, h, 0, 0, c->symbol.width, c->symbol.height,
                           c->symbol.pixels, c->symbol.height, c->symbol.width, 256, quads, true, white);
}

void DisplayTextChar(ClLabelContext* c, const char* text, int length, S32 x, S32 y, S32 angle, S32 size,
                     bool unfiltered) {
  // Only labels of 1 to 7 characters are drawn, and a lone "0" is skipped.
  if (length <= 0 || length > 7 || (length == 1 && text[0] == '0')) return;
  char digits[8];
  std::memcpy(digits, text, length);
  digits[length] = '\0';
  // The lake-level offset is added; the result must stay above zero to be drawn.
  const S32 v = (S32)std::strtol(digits, nullptr, 10) + DepthOffset;
  if (v <= 0) return;
  // Unless unfiltered, a true result from FilterNearbyText drops the label.
  if (!unfiltered && FilterNearbyText(v, x, y)) return;
  char shown[24];
  // The metric depth is in quarters. Example: 8 shows "2", 10 shows "2.5" and 9 shows "2.25".
  if (!IsDepthoraMetric()) {
    std::snprintf(shown, sizeof shown, "%i", (int)v);
  } else if (v % 4 == 0) {
    std::snprintf(shown, sizeof shown, "%i", (int)(v / 4));
  } else if (v % 4 == 2) {
    std::snprintf(shown, sizeof shown, "%.1f", v * 0.25);
  } else {
    std::snprintf(shown, sizeof shown, "%.2f", v * 0.25);
  }
  // Flipped here in tenths of degrees, before XJDisplayTextChar adds the turn and flips again.
  if ((angle > 900 && angle < 2700) || angle < 0) angle += 1800;
  U32 halo;
  // The halo is the hazard colour at or above the safety depth, otherwise the depth colour; the
  // text itself is drawn in colour 0.
  if (ShowHazardAreas && v <= HazardDepth) {
    halo = Swapped(HazardDepthColor);
  } else {
    U8 colour[4];
    DepthColor(v, v, HighlightDepth, HighlightDepthRange, ShowDepthColors, colour);
    halo = Swapped(colour);
  }
  XJDisplayTextChar(c, shown, (int)std::strlen(shown), x, y, angle, size, 0, halo);
}

CL_BOOL LIMNORAPostRotationProcessing(ClLabelContext* c, S32 W, S32 H, S32 cx, S32 cy, double s, S32 lakeLevelOffset,
                                      S32, S32 depthColors, S32 contourLines, S32 highlightDepth, S32 highlightRange,
                                      S32 showSafetyDepths, S32 safetyDepth, ClAbortCallback abort, long data) {
  // The label colours follow this render's settings even when its picture
  // came from the cache.
  DepthOffset = lakeLevelOffset;
  ShowDepthColors = depthColors;
  HighlightDepth = highlightDepth;
  HighlightDepthRange = highlightRange;
  ShowHazardAreas = showSafetyDepths;
  HazardDepth = safetyDepth;
  ImageWidth = W;
  ImageHeight = H;
  XJImageCenter[0] = W / 2;
  XJImageCenter[1] = H / 2;
  XJImageCenterWorld[0] = cx;
  XJImageCenterWorld[1] = cy;
  XJImageCenterWorld_100[0] = cx * 100;
  XJImageCenterWorld_100[1] = cy * 100;
  MetersPerPixel = s;
  MetersPerPixel_100000 = (S32)(s * 100000);
  // Half the picture's size in metres; the bounds get one metre of margin on each side.
  const S32 hw = (S32)(W * 0.5 * s), hh = (S32)(H * 0.5 * s);
  const ClBounds picture{cx - hw - 1, cy - hh - 1, cx + hw + 1, cy + hh + 1};
  XJImageBounds = picture;
  MinDistBetweenShields = (S32)(s * 100);
  // Keeps GetObjectText off the long-text file for this pass.
  WantExtendedText = 0;
  bool go = true;
  // Contour labels.
  if (contourLines && DisplayContourText && s < MAX_CONTOURTEXT_SCALE) {
    LabelPass pass{c};
    // Each sub-file letter probes from the full picture, since ImageBoundsInFileBounds receives a
    // pointer to XJImageBounds.
    for (char letter = 'A'; go && letter <= MaxSubFileID; letter++) {
      char probe = letter;
      XJImageBounds = picture;
      if (!ImageBoundsInFileBounds(-2, &probe, &XJImageBounds)) continue;
      S32 scan[2];
      // The init, tile and terminate calls run as one sequence per letter.
      GetLIMNORACTextInit(W, H, cx, cy, s, scan, letter);
      while (go) {
        ClTextTile* t = GetLIMNORACTextTile(scan);
        if (t == nullptr) break;
        ClGroupTextTile(t, DrawLabel, &pass);
        cl_free(t);
        go = !Aborted(c, abort, data);
      }
      GetLIMNORACTextTerminate();
    }
  }
  XJImageBounds = picture;
  // The enumeration radius is half the picture's longer side.
  const double h = (W > H ? W : H) * 0.5 * s;
  // Symbols.
  if (go && s < MAX_CHARTOBJECT_SCALE) {
    ClObjectEnum* e;
    // The kind is negated so that LIMNORAEnumNextObject, which fetches text only for kinds above
    // 2, skips the text lookup.
    if (LIMNORABeginEnumObjects(cx, cy, h, s, -CL_OBJ_SYMBOL, &e)) {
      ClObject* o;
      while (go && LIMNORAEnumNextObject(e, &o)) {
        char file[CL_PATH_SIZE + 32];
        std::snprintf(file, sizeof file, "%s%s%i.bmp", LIMNORAPath, MapPrefix, (int)o->id);
        XJDisplayBitmap(c, file, 100, o->x, o->y);
        cl_free(o);
        go = !Aborted(c, abort, data);
      }
      LIMNORAEndEnumObjects(e);
    }
  }
  // Names, chart texts and shields compete for room.
  MaxNamesOnScreen = (S32)(W * 0.0004 * H);
  nNamesOnScreen = 0;
  NamesOnScreenBuffer =
      MaxNamesOnScreen > 0 ? (NameOnScreen*)cl_malloc_checked((S64)MaxNamesOnScreen * sizeof(NameOnScreen)) : nullptr;
  if (NamesOnScreenBuffer != nullptr) {
    // The order matters. A later offer replaces an overlapping entry only on strictly higher
    // priority. Chart texts and shields offer priority 0, while names offer their population.
    if (go && s < MAX_CHARTTEXT_SCALE) go = OfferObjects(c, CL_OBJ_CHART_TEXT, h, s, abort, data);
    if (go && s > MIN_LAKENAME_TEXT_SCALE)
      go = OfferNames(c, CL_OBJ_LAKE, h, s, W, H, 7, LakeTextSize, LakeTextColor, abort, data);
    if (go && s > MIN_CITY_TEXT_SCALE)
      go = OfferNames(c, CL_OBJ_CITY, h, s, W, H, 50, CityTextSize, CityTextColor, abort, data);
    if (go) go = OfferObjects(c, CL_OBJ_SHIELD, h, s, abort, data);
    // Nothing in the buffer is drawn after an abort.
    if (go) DrawNames(c);
    // Freed and nulled, so later offers return false until the next pass.
    cl_free(NamesOnScreenBuffer);
    NamesOnScreenBuffer = nullptr;
    nNamesOnScreen = 0;
  }
  XJImageBounds = picture;
  // An aborted pass discards the buffered reads and image tiles.
  if (!go) {
    ClEmptyReadBuffer();
    ClClearImageTileBuffer();
  }
  return go ? 1 : 0;
}
