// The public functions of the lake-chart library: opening and closing an
// instance, the render with its cache, pixel and scale questions, the card
// name and the lake list.
#include "source/lakechart/cl_chart.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_contour.h"
#include "source/lakechart/cl_fixed.h"
#include "source/lakechart/cl_instance.h"
#include "source/lakechart/cl_labels.h"
#include "source/lakechart/cl_palette.h"
#include "source/lakechart/cl_tiles.h"
#include "source/lakechart/cl_utm.h"

namespace {

// The card folder inside a card path.
constexpr const char* kFolder = "Limnora/";
// Bytes of free memory a render leaves untouched when it sizes a new internal image; the image is
// refused unless its side × side bytes fit above this reserve.
constexpr int kReserve = 259072;

// Fails when the conversion fails or either result reaches 2e9 in magnitude, which keeps the later
// casts to S32 in range.
bool ToUtm(double lat, double lon, double* e, double* n) {
  CL_DPOINT p{lon, lat};
  if (!ConvertLatLontoUTM(&p, UTMZone, nullptr, s_lUTMZoneHemisphere)) return false;
  *e = p.x;
  *n = p.y;
  return std::fabs(p.x) < 2e9 && std::fabs(p.y) < 2e9;
}

// path must hold CL_PATH_SIZE bytes. A card path too long to take the folder name and the
// terminator returns false before anything is written, and a null card path is taken as empty.
bool BuildPath(const char* cardPath, char* path) {
  if (cardPath == nullptr) cardPath = "";
  if (std::strlen(cardPath) > CL_PATH_SIZE - 1 - std::strlen(kFolder)) return false;
  std::snprintf(path, CL_PATH_SIZE, "%s%s", cardPath, kFolder);
  return true;
}

// The converter's init yields the UTM zone, 0 meaning failure. The lake list is loaded after it,
// but a missing or unreadable list does not fail the open; the list then reports no records.
bool Open(ClChartInstance* in, const char* cardPath) {
  if (!BuildPath(cardPath, in->path)) return false;
  char name[12];
  in->utmZone = LIMNORAToXJInit(in->path, name);
  if (in->utmZone == 0) return false;
  ClLakeListLoad(in);
  return true;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3, so convergences of equal size and
// opposite sign round to opposite values.
S32 RoundHalfAway(double v) { return (S32)(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// True when an output of w × h, centred on pixel (cx, cy) of the cached image and turned by
// rotation, lies wholly inside that image. Each corner is turned by the negated angle with
// fixed-point cosine and sine, the products shifted down 8 bits, and must land within 0..width and
// 0..height.
bool CornersFit(const ClChartInstance* in, S32 cx, S32 cy, S32 w, S32 h, S32 rotation) {
  const int theta = -FxAngleOfDegrees(rotation);
  const S64 c = FxCos(theta), s = FxSin(theta);
  const S32 hw = w / 2, hh = h / 2;
  const S32 dx[4] = {-hw, hw, hw, -hw}, dy[4] = {-hh, -hh, hh, hh};
  for (int i = 0; i < 4; i++) {
    const S64 x = cx + ((dx[i] * c - dy[i] * s) >> 8), y = cy + ((dx[i] * s + dy[i] * c) >> 8);
    if (x < 0 || y < 0 || x > in->image.width || y > in->image.height) return false;
  }
  return true;
}

// Compares the drawing options other than position, scale, rotation and north-up; ClRenderChart
// reuses its cached image only when all of them match the last render.
bool SameLook(const ClRenderChartParams& a, const ClRenderChartParams& b) {
  return a.iLakeLevelOffset == b.iLakeLevelOffset && a.iHighLightLimnoraLakes == b.iHighLightLimnoraLakes &&
         a.iSeamless == b.iSeamless && a.iWantDepthColors == b.iWantDepthColors &&
         a.iWantContourLines == b.iWantContourLines && a.iHighlightDepth == b.iHighlightDepth &&
         a.iHighlightDepthRange == b.iHighlightDepthRange && a.bShowSafetyDepths == b.bShowSafetyDepths &&
         a.iSafetyDepth == b.iSafetyDepth;
}

}  // namespace

// ---------------------------------------------------------------- instances
ClInstanceHandle ClCreateInstance(const char* cardPath) {
  // Zeroing leaves path, cache flags and lake-list pointers empty, which ClLakeListLoad relies on
  // before it frees the old list, and lets ClDestroyInstance tear down a half-opened instance.
  ClChartInstance* in = (ClChartInstance*)cl_malloc_checked(sizeof(ClChartInstance));
  if (in == nullptr) return nullptr;
  std::memset(in, 0, sizeof *in);
  BmInit(&in->image);
  if (!Open(in, cardPath)) {
    ClDestroyInstance(in);
    return nullptr;
  }
  return in;
}

// On failure this releases what ClDestroyInstance releases, including the instance itself, so the
// caller must drop the handle.
CL_BOOL ClCreatePath(ClInstanceHandle in, const char* cardPath) {
  if (in == nullptr) return 0;
  if (Open(in, cardPath)) return 1;
  ClKeelarForgetAll();
  LIMNORAToXJClose();
  BmDestroy(&in->image);
  cl_free(in);
  return 0;
}

// Drops the contour-drawing state and tile buffer through ClKeelarForgetAll before closing the
// converter; a null handle is ignored.
void ClDestroyInstance(ClInstanceHandle in) {
  if (in == nullptr) return;
  ClKeelarForgetAll();
  LIMNORAToXJClose();
  BmDestroy(&in->image);
  cl_free(in);
}

// The pointer is into the instance's image palette, which each render rewrites; there is no null
// check, so the handle must be live.
ClError ClGetChartPalette(ClInstanceHandle in, ClPalette** palette) {
  *palette = &in->image.palette;
  return clError_Success;
}

// ---------------------------------------------------------------- render
ClError ClRenderChart(ClInstanceHandle in, ClRenderChartParams* params, const ClBitmap* out, ClAbortCallback abort,
                      long data) {
  // A missing argument or an empty output is reported as a memory-allocation error.
  if (in == nullptr || params == nullptr || out == nullptr || out->iWidth <= 0 || out->iHeight <= 0) {
    return clError_ChartMemAlloc;
  }
  const double lat = params->dblLatitude, lon = params->dblLongitude;
  // 1. Grid convergence.
  double e1, n1, e2, n2;
  // Two points on the centre's latitude, 0.17 either side of its longitude, are projected; the
  // slope of the line between them is the angle between grid east and true east.
  if (!ToUtm(lat, lon - 0.17, &e1, &n1) || !ToUtm(lat, lon + 0.17, &e2, &n2)) return clError_InvalidLatLon;
  // The arctangent is scaled to the degree units the rotation below works in.
  const float convergence = (float)(std::atan((n2 - n1) / (e2 - e1)) * 57.29564553093965);
  const S32 rounded = RoundHalfAway(convergence);
  // 2. Rotation.
  S32 rotation = params->bIsNorthUp ? -rounded : params->iHeadingRotation - rounded;
  // The rotation is minus the convergence when north-up, else the heading less it, and only one
  // wrap is applied: a heading of 5 with a convergence of 7 gives -2, wrapped to 358; exactly 360
  // stays 360.
  if (rotation > 360) {
    rotation -= 360;
  } else if (rotation < 0) {
    rotation += 360;
  }
  // 3. Scale correction.
  const double phi = lat * 0.017453333333333335;
  // The longitude offset is widened by 1/cos(latitude) so the diagonal between the two points
  // keeps a similar ground length at every latitude; its grid length, times the requested scale
  // and a fixed factor, becomes the corrected scale.
  const double dlon = 0.008333333333333333 / std::cos(phi);
  if (!ToUtm(lat + 0.008333333767950535, lon + dlon, &e1, &n1) || !ToUtm(lat - 0.008333333767950535, lon - dlon, &e2, &n2))
    return clError_InvalidLatLon;
  // The caller's value is replaced, so passing the same params again starts from the corrected
  // scale.
  params->dblScale = std::sqrt((e2 - e1) * (e2 - e1) + (n2 - n1) * (n2 - n1)) * params->dblScale * 0.00038180711727135394;
  const double scale = params->dblScale;
  // The negated test also rejects a NaN scale.
  if (!(scale > 0) || scale > 1e7) return clError_InvalidLatLon;
  // 4. Palette safe-keeping.
  ClPalette kept;
  // The palette is saved so that a failed or aborted render can put it back; with no image yet,
  // the saved palette holds just the grey the render starts from.
  PaletteClear(&kept);
  if (BmIsValid(&in->image)) {
    PaletteCopy(&kept, &in->image.palette);
  } else {
    int index;
    PaletteColorAdd(&kept, 64 + 256 * 64 + 65536 * 64, &index);
  }
  // 5. Internal image size: the output's diagonal.
  const U64 squares = ((U64)out->iWidth * out->iWidth + (U64)out->iHeight * out->iHeight) * 256;
  if (squares > 0xFFFFFFFFu) return clError_ChartMemAlloc;
  const S32 side = (S32)(FxSqrt((U32)squares) >> 8);
  // The image only grows: one at least side × side is kept for a smaller output, and a new one
  // drops the cache first.
  if (!BmIsValid(&in->image) || in->image.width < side || in->image.height < side) {
    in->renderValid = 0;
    BmDestroy(&in->image);
    const S64 freeBytes = ClFreeMemorySize();
    if (freeBytes <= kReserve || freeBytes - kReserve < (S64)side * side) return clError_ChartMemAlloc;
    if (!BmCreate(&in->image, side, side, nullptr)) return clError_ChartMemAlloc;
  }
  // 6. Centre.
  double ce, cn;
  if (!ToUtm(lat, lon, &ce, &cn)) return clError_InvalidLatLon;
  // The centre is truncated to whole metres, as the cached origin is.
  const S32 centreE = (S32)ce, centreN = (S32)cn;
  // 7. Cache test. The corrected scale drifts by parts in a billion as the
  // centre moves across the zone; that is the same scale.
  bool reuse = false;
  S32 cx = 0, cy = 0;
  if (in->renderValid) {
    // k is the cached scale in 1/256 metres per pixel; cx and cy are where the new centre falls in
    // the cached image. At scale 2 (k 512) with the origin 1000 m west of the old centre, a centre
    // 100 m east gives cx = 1100 × 256 / 512 = 550.
    const S32 k = (S32)(256 * in->scale);
    if (k > 0) {
      cx = (S32)(((S64)centreE - in->originEasting) * 256 / k);
      cy = (S32)(((S64)centreN - in->originNorthing) * 256 / k);
      // Reuse also needs a rotation within 90 of the cached one and an unchanged drawing
      // generation, which moves whenever the contour selection or highlight drawn into tiles
      // changes.
      reuse = cx >= 0 && cy >= 0 && CornersFit(in, cx, cy, out->iWidth, out->iHeight, rotation) &&
              std::fabs(scale - in->lastParams.dblScale) <= 1e-6 * scale && std::abs(rotation - in->lastParams.iHeadingRotation) <= 90 &&
              params->bIsNorthUp == in->lastParams.bIsNorthUp && SameLook(*params, in->lastParams) &&
              in->drawingGeneration == ClKeelarDrawingGeneration();
    }
  }
  // 8. Render.
  if (!reuse) {
    // The palette restarts with grey and the image is cleared to that index, so areas no tile
    // covers stay grey.
    PaletteClear(&in->image.palette);
    int grey;
    PaletteColorAdd(&in->image.palette, 64 + 256 * 64 + 65536 * 64, &grey);
    BmClear(&in->image, (U8)grey);
    S32 failed = 0;
    // The renderer gets a copy of the scale; the corrected scale kept in params and in->scale is
    // unaffected by what it does to it.
    double renderScale = scale;
    const CL_BOOL done = LimnoraToQuorvaneImage(
        in, in->image.width, in->image.height, centreE, centreN, &renderScale, params->iLakeLevelOffset,
        params->iHighLightLimnoraLakes, params->iSeamless, rotation, params->iWantDepthColors,
        params->iWantContourLines, params->iHighlightDepth, params->iHighlightDepthRange, params->bShowSafetyDepths,
        params->iSafetyDepth, abort, data, &failed);
    // A failure flag maps to a database error, otherwise the stop was an abort; either way the
    // cache is invalid and the old palette is back.
    if (failed || !done) {
      PaletteCopy(&in->image.palette, &kept);
      in->renderValid = 0;
      return failed ? clError_ChartDbAccess : clError_ChartRenderAbort;
    }
    in->renderValid = 1;
    in->drawingGeneration = ClKeelarDrawingGeneration();
    // The origin is the easting and northing of pixel (0, 0), half the image back from the centre
    // at k/256 metres per pixel, rounded; row 0 is the southern row, so northing grows with the
    // row.
    const S32 k = (S32)(256 * scale);
    in->originEasting = centreE - (S32)(((S64)k * (in->image.width / 2) + 128) >> 8);
    in->originNorthing = centreN - (S32)(((S64)k * (in->image.height / 2) + 128) >> 8);
    in->lastParams = *params;
    // The corrected rotation, not the caller's heading, is stored, since the next cache test
    // compares against it.
    in->lastParams.iHeadingRotation = rotation;
    in->scale = scale;
    // A fresh render is centred on the position, so the copy starts from the image centre.
    cx = in->image.width / 2;
    cy = in->image.height / 2;
  }
  // 9. Turn and copy.
  BmRotateCopy(&in->image, cx, cy, rotation, out->pData, out->iWidth, out->iHeight);
  // 10. Labels, symbols and names, upright on the turned picture.
  ClLabelContext label{};
  // label.target borrows the caller's pixels and a copy of the image palette; only the symbol
  // bitmap and the text images are destroyed afterwards.
  label.instance = in;
  BmInit(&label.target);
  PaletteCopy(&label.target.palette, &in->image.palette);
  label.target.width = out->iWidth;
  label.target.height = out->iHeight;
  label.target.pixels = out->pData;
  label.centreE = centreE;
  label.centreN = centreN;
  label.rotation = rotation;
  BmInit(&label.symbol);
  TextImages text;
  // A failed text setup does not stop the labelling; its error is reported below unless the
  // labelling was aborted.
  const ClError textInit = TextImagesInit(&text, LIMNORAPath, 18);
  label.text = &text;
  const CL_BOOL done = LIMNORAPostRotationProcessing(
      &label, out->iWidth, out->iHeight, centreE, centreN, scale, params->iLakeLevelOffset,
      params->iHighLightLimnoraLakes, params->iWantDepthColors, params->iWantContourLines, params->iHighlightDepth,
      params->iHighlightDepthRange, params->bShowSafetyDepths, params->iSafetyDepth, abort, data);
  // Errors rank: abort, then text setup, then text errors met while labelling, then bitmap errors.
  ClError result = clError_Success;
  if (!done) {
    result = clError_ChartRenderAbort;
  } else if (textInit != clError_Success) {
    result = textInit;
  } else if (label.textError != clError_Success) {
    result = label.textError;
  } else if (label.bitmapError != clError_Success) {
    result = label.bitmapError;
  }
  BmDestroy(&label.symbol);
  TextImagesDestroy(&text);
  // Colours the labels added are copied back, so the instance palette matches the caller's pixels.
  PaletteCopy(&in->image.palette, &label.target.palette);
  // A card whose font list cannot be used still has a whole picture, drawn
  // without texts: it stays cached, and the caller is told by the code.
  const bool fontsOnly = result == textInit && textInit >= clError_FontFileIo && textInit <= clError_FontFileInvalid;
  if (result != clError_Success && !fontsOnly) in->renderValid = 0;
  return result;
}

// Works only after a valid render and uses its scale with params' centre. East of the centre
// raises x and north raises y: at scale 2 (k 512), a point 100 m east on a 640-wide output gives x
// = 320 + 100 × 256 / 512 = 370. The offset is then turned by params' heading about the output
// centre in fixed point with rounding, and both results are clamped to ±65536.
CL_BOOL ClCalcPixelCoord(ClInstanceHandle in, const ClRenderChartParams* params, const ClBitmap* out, double lat,
                         double lon, int* x, int* y) {
  *x = *y = 0;
  if (in == nullptr || !in->renderValid) return 0;
  double ce, cn, e, n;
  if (!ToUtm(params->dblLatitude, params->dblLongitude, &ce, &cn) || !ToUtm(lat, lon, &e, &n)) return 0;
  const S32 k = (S32)(256 * in->scale);
  if (k <= 0) return 0;
  S64 px = out->iWidth / 2 - ((S64)((S32)ce - (S32)e) * 256) / k;
  S64 py = out->iHeight / 2 - ((S64)((S32)cn - (S32)n) * 256) / k;
  if (params->iHeadingRotation != 0) {
    const int a = FxAngleOfDegrees(params->iHeadingRotation);
    const S64 c = FxCos(a), s = FxSin(a);
    const S64 dx = (px - out->iWidth / 2) * 256, dy = (py - out->iHeight / 2) * 256;
    const S64 nx = ((S64)(out->iWidth / 2) * 256 + 128 + ((dx * c) >> 8) - ((s * dy) >> 8)) >> 8;
    const S64 ny = ((S64)(out->iHeight / 2) * 256 + ((s * dx) >> 8) + ((c * dy) >> 8) + 128) >> 8;
    px = nx;
    py = ny;
  }
  *x = (int)(px < -65536 ? -65536 : px > 65536 ? 65536 : px);
  *y = (int)(py < -65536 ? -65536 : py > 65536 ? 65536 : py);
  return 1;
}

// Reads the grids as running from the coarsest metres per pixel at index 0 to finer ones. Values
// at or above the coarsest come back unchanged, values below the finest give the finest, and ties
// go to the finer: with grids 4 and 2, 3 gives 2 and 3.5 gives 4.
double AdjustToClosestScale(double value) {
  if (NumGrids == 0 || value >= GridDefs[0].metresPerPixel) return value;
  for (S32 i = 1; i < NumGrids; i++) {
    const double fine = GridDefs[i].metresPerPixel, coarse = GridDefs[i - 1].metresPerPixel;
    if (fine <= value) return coarse - value < value - fine ? coarse : fine;
  }
  return GridDefs[NumGrids - 1].metresPerPixel;
}

double ClAdjustToClosestScale(double metresPerPixel) { return AdjustToClosestScale(metresPerPixel); }

// The text is emptied first, so a path that fails leaves an empty name.
CL_BOOL ClChartCardName(const char* cardPath, char* text, int len) {
  char path[CL_PATH_SIZE];
  if (len > 0) text[0] = '\0';
  if (!BuildPath(cardPath, path)) return 0;
  return LIMNORAGetCardName(path, text, len);
}

// Returns 1 on failure, 0 on success; the results are truncated toward zero.
int GeoToBitmapCoord(double latitude, double longitude, int utmZone, int* easting, int* northing) {
  CL_DPOINT p{longitude, latitude};
  if (!ConvertLatLontoUTM(&p, utmZone, nullptr, s_lUTMZoneHemisphere) || std::fabs(p.x) > 2e9 ||
      std::fabs(p.y) > 2e9)
    return 1;
  *easting = (int)p.x;
  *northing = (int)p.y;
  return 0;
}

// The pick text is emptied first. The position uses the instance's zone; each output is optional
// and the array outputs take one entry per direction.
void* ClLIMNORAPilotInit(ClInstanceHandle handle, double latitude, double longitude, double viewScale,
                         int maxTrackPoints, double trackPointSpacing, char* pickText, int* pnPickDepth,
                         int* pnAzimuthFromStart, int* pnDeeperFlag, int* pnUserPicked) {
  if (pickText != nullptr) pickText[0] = '\0';
  int easting = 0, northing = 0;
  if (handle == nullptr || GeoToBitmapCoord(latitude, longitude, handle->utmZone, &easting, &northing) != 0)
    return nullptr;
  S32 depth = 0, angles[2] = {0, 0}, deeper[2] = {0, 0}, picked[2] = {0, 0};
  KeelarState* s = LIMNORAKeelarInit(easting, northing, viewScale, maxTrackPoints, trackPointSpacing, pickText, &depth,
                                     angles, deeper, picked);
  if (s == nullptr) return nullptr;
  if (pnPickDepth != nullptr) *pnPickDepth = depth;
  for (int d = 0; d < 2; d++) {
    if (pnAzimuthFromStart != nullptr) pnAzimuthFromStart[d] = angles[d];
    if (pnDeeperFlag != nullptr) pnDeeperFlag[d] = deeper[d];
    if (pnUserPicked != nullptr) pnUserPicked[d] = picked[d];
  }
  return s;
}

// ---------------------------------------------------------------- lake list
namespace {

// Upper-cases the first letter after whitespace or at the start and lowers the rest: "BIG
// SANDY-lake o'neil" gives "Big  Sandy-lake O'neil".
void TitleCase(char* s) {
  bool start = true;
  for (; *s != '\0'; s++) {
    const unsigned char c = (unsigned char)*s;
    if (std::isalpha(c)) {
      *s = (char)(start ? std::toupper(c) : std::tolower(c));
      start = false;
    } else if (std::isspace(c)) {
      start = true;
    } else {
      start = false;
    }
  }
}

// Also false before a list is loaded, so every getter below returns 0 or null for a bad handle or
// index.
bool Valid(ClInstanceHandle in, int i) { return in != nullptr && in->lakeListLoaded && i >= 0 && i < in->lakeCount; }

}  // namespace

// Records point into the file text, whose tabs and line ends are overwritten in place, so
// lakeListText must live as long as the records. The previous list is freed first and the loaded
// flag is set only on success.
bool ClLakeListLoad(ClChartInstance* in) {
  in->lakeListLoaded = 0;
  in->lakeCount = 0;
  if (in->lakeRecords != nullptr) cl_free(in->lakeRecords);
  if (in->lakeListText != nullptr) cl_free(in->lakeListText);
  in->lakeRecords = nullptr;
  in->lakeListText = nullptr;
  char name[CL_PATH_SIZE + 16];
  std::snprintf(name, sizeof name, "%slakelist.txt", in->path);
  FILE* f = db_fopen(name, "rb");
  if (f == nullptr) return false;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  // One extra byte holds the terminator; a negative size from ftell fails the load.
  char* text = size >= 0 ? (char*)cl_malloc_checked((S64)size + 1) : nullptr;
  if (text == nullptr || std::fread(text, 1, size, f) != (size_t)size) {
    if (text != nullptr) cl_free(text);
    std::fclose(f);
    return false;
  }
  std::fclose(f);
  text[size] = '\0';
  // Lines; every segment counts, a last one without line feed too.
  S32 segments = 0;
  // Every line feed counts, and so does the last byte when it is not one: "hdr\nA\nB" and
  // "hdr\nA\nB\n" both give 3 segments and 2 records, the first line being a header.
  for (long i = 0; i < size; i++)
    if (text[i] == '\n' || i == size - 1) segments++;
  const S32 count = segments > 1 ? segments - 1 : 0;
  in->lakeListText = text;
  if (count > 0) {
    in->lakeRecords = (LakeListRecord*)cl_malloc_checked((S64)count * sizeof(LakeListRecord));
    if (in->lakeRecords == nullptr) return false;
  }
  // The header line is skipped; a file without a line feed has no records.
  char* line = std::strchr(text, '\n');
  line = line != nullptr ? line + 1 : text + size;
  S32 n = 0;
  while (*line != '\0' && n < count) {
    char* end = std::strchr(line, '\n');
    char* next = end != nullptr ? end + 1 : line + std::strlen(line);
    if (end != nullptr) *end = '\0';
    const size_t length = std::strlen(line);
    // A carriage return before the line feed is removed.
    if (length > 0 && line[length - 1] == '\r') line[length - 1] = '\0';
    char* field[8];
    int fields = 0;
    char* p = line;
    // At most 8 fields are split off; further tabs stay inside the eighth.
    while (fields < 8) {
      field[fields++] = p;
      char* tab = std::strchr(p, '\t');
      if (tab == nullptr) break;
      *tab = '\0';
      p = tab + 1;
    }
    // Lines with fewer than 8 fields are skipped, so lakeCount can end below the records
    // allocated.
    if (fields == 8) {
      LakeListRecord& r = in->lakeRecords[n++];
      TitleCase(field[0]);
      r.name = field[0];
      r.county = field[1];
      r.latitude = std::strtod(field[2], nullptr);
      r.longitude = std::strtod(field[3], nullptr);
      r.widthMetres = (S32)std::strtol(field[4], nullptr, 10);
      r.heightMetres = (S32)std::strtol(field[5], nullptr, 10);
      r.acres = (S32)std::strtol(field[6], nullptr, 10);
      // Only the first two characters of the eighth field are compared with the mark.
      r.hiDef = std::strncmp(field[7], CL_HIDEF_MARK, 2) == 0;
    }
    line = next;
  }
  in->lakeCount = n;
  in->lakeListLoaded = 1;
  return true;
}

int ClLakeListGetNumberOfRecords(ClInstanceHandle in) { return in != nullptr && in->lakeListLoaded ? in->lakeCount : 0; }
CL_BOOL ClLakeListIsRecordValid(ClInstanceHandle in, int i) { return Valid(in, i); }
const char* ClLakeListGetLakeName(ClInstanceHandle in, int i) { return Valid(in, i) ? in->lakeRecords[i].name : nullptr; }
const char* ClLakeListGetCountyName(ClInstanceHandle in, int i) {
  return Valid(in, i) ? in->lakeRecords[i].county : nullptr;
}
double ClLakeListGetLatitude(ClInstanceHandle in, int i) { return Valid(in, i) ? in->lakeRecords[i].latitude : 0; }
double ClLakeListGetLongitude(ClInstanceHandle in, int i) { return Valid(in, i) ? in->lakeRecords[i].longitude : 0; }
double ClLakeListGetWidthInMeters(ClInstanceHandle in, int i) {
  return Valid(in, i) ? in->lakeRecords[i].widthMetres : 0;
}
double ClLakeListGetHeightInMeters(ClInstanceHandle in, int i) {
  return Valid(in, i) ? in->lakeRecords[i].heightMetres : 0;
}
double ClLakeListGetAcres(ClInstanceHandle in, int i) { return Valid(in, i) ? in->lakeRecords[i].acres : 0; }
int ClLakeListIsHiDef(ClInstanceHandle in, int i) { return Valid(in, i) ? in->lakeRecords[i].hiDef : 0; }
const char* ClLakeListGetType(ClInstanceHandle in, int i) {
  if (!Valid(in, i)) return nullptr;
  // Lake types are "Hi-Def Provasto" or empty.
  return in->lakeRecords[i].hiDef ? "Hi-Def Provasto" : "";
}
const char* ClLakeListGetHiDefCode(void) { return CL_HIDEF_MARK; }
