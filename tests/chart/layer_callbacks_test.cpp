// The layer-code callbacks of a detailed render: where in the layer order
// the photos, the unfilled-area fill, the grid and the release of the
// half-made image happen; the grid spacing and colours; the photo range
// retries and the blend; golden pictures of the 2D grid with and without
// cartography, rotated, across the date line, and of aerial photos north
// up and heading up.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "source/chartengine/ap_index.h"
#include "source/chartengine/gr_context.h"
#include "source/chart/chart_upcalls.h"
#include "tools/chartcard/aerial_photo.h"
#include "source/chart/t_chart_callbacks.h"
#include "source/chart/t_chart_setup.h"
#include "source/chartcache/u_chart_cache.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "source/imagery/iit_toolkit.h"
#include "source/navcalc/u_nav.h"
#include "tests/chart/chart_test_env.h"
#include "tests/chart/dense_card.h"
#include "tests/support/golden.h"

using namespace charttest;

namespace {

POINT Mercator(double lat, double lon) {
  POSITION p{lat, lon};
  POINT m{0, 0};
  nv_DegrToMeter(&p, &m);
  return m;
}

// A chart-sized picture and the view info that draws into it.
struct Canvas {
  // Half as many 32-bit words as pixels: the bitmap holds 16-bit pixels, as the U16 view in
  // ExpectGolden and the 0xF800-style colours read them.
  std::vector<U32> pixels = std::vector<U32>((size_t)CHART_IMAGE_WIDTH * CHART_IMAGE_HEIGHT / 2);
  BITMAP bitmap{};
  NAV_VIEW_INFO view{};
  Canvas(POINT centre, S32 scale, S32 rotation) {
    // The bitmap draws into pixels and does not own it, so the bitmap and the view stay valid only
    // while this Canvas lives.
    G_BUFFERS_pCreateBitmap(CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, &bitmap, pixels.data());
    // Starts all white; Count(0xFFFF) in GridCallbackDrawsOnlyWithTheGridKey relies on this to
    // tell whether anything was drawn.
    G_BMP_vSet(&bitmap, 0xFFFF);
    view.pBitmap = &bitmap;
    // The graphics context writes into the same buffer as bitmap, so grid lines drawn through the
    // view show up in the picture that is checked.
    gr_InitGC(&view.GrContext, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, bitmap.pBuffer);
    view.ptCenterMM = view.ptOffsetCenterMM = centre;
    // The chart centre maps to the middle of the picture.
    view.CenterOffset = {CHART_IMAGE_WIDTH / 2, CHART_IMAGE_HEIGHT / 2};
    view.nChartScale = scale;
    // Pixels per metre as a power of two that halves with each step of scale; scale 14 gives 1 <<
    // 18 = 262144.
    view.nPixelsPerMMM = (S32)(1u << (32 - scale));
    view.nChartRotation = rotation;
    // Reset first so that a rotation of 0 leaves the identity context, and only a nonzero angle is
    // set on top of it.
    gr_ResetRotationContext(&view.RotContext);
    if (rotation != 0) gr_SetRotationAngle(&view.RotContext, rotation);
  }
  // Buffer row 0 is the top of the picture.
  void ExpectGolden(const std::string& name) const {
    // Passes the buffer stride as well as the width, so any padding at the end of a row is
    // skipped.
    ExpectMatchesGolden(reinterpret_cast<const U16*>(bitmap.pBuffer), bitmap.pixels_wide, bitmap.pixels_high,
                        (int)bitmap.__u32PixelWidthOfBuffer, name.c_str());
  }
  // Counts pixels equal to c, reading the buffer as width times height packed pixels without using
  // the stride that ExpectGolden uses.
  int Count(COLOR c) const {
    const COLOR* p = G_BITMAP_pPixels(&bitmap);
    int n = 0;
    for (size_t i = 0; i < (size_t)CHART_IMAGE_WIDTH * CHART_IMAGE_HEIGHT; i++) n += p[i] == c;
    return n;
  }
};

// Shared set-up: resets the colour table, splits the grid colours apart and starts the imaging
// toolkit once per suite; Photos calls it before its own set-up.
struct Callbacks : ::testing::Test {
  static void SetUpTestSuite() {
    COLOR_vResetColorTable();
    gr_SetColorPalette(gCOLOR_pcolColorTable + GR_PALETTE_FIRST);
    // Grid colours apart, so that the pictures show which line is which:
    // whole degrees red, whole minutes green, the others blue.
    gCOLOR_pcolColorTable[GR_PALETTE_FIRST + 16] = 0xF800;
    // Entries 16, 17 and 18 are the colour numbers that T_CHART_LatLonLineColor returns, as
    // GridLineColours checks.
    gCOLOR_pcolColorTable[GR_PALETTE_FIRST + 17] = 0x07E0;
    gCOLOR_pcolColorTable[GR_PALETTE_FIRST + 18] = 0x001F;
    // Static so that the 3 MiB load buffer handed to the toolkit outlives this function and lasts
    // for the whole run.
    static std::vector<U8> loadBuffer(3145728);
    (void)iitInitToolkit(loadBuffer.data(), (int)loadBuffer.size(), 0, nullptr, nullptr, nullptr);
  }
};

// Spacing in degrees by scale and cartography flag. Cartography widens it: at scale 8, half an
// arc-second becomes one arc-second; at scale 14, 15 arc-seconds become one minute. Scales outside
// the 8..25 range shown (7, 26, -40, 1000) give 0.
TEST_F(Callbacks, GridSpacingByScale) {
  struct Case {
    S32 scale;
    BOOLEAN cartography;
    double degrees;
  };
  const Case cases[] = {
      {8, FALSE, 0.5 / 3600}, {8, TRUE, 1.0 / 3600}, {14, FALSE, 15.0 / 3600}, {14, TRUE, 1.0 / 60},
      {25, FALSE, 10.0},      {25, TRUE, 30.0},      {7, FALSE, 0.0},         {26, TRUE, 0.0},
      {-40, FALSE, 0.0},      {1000, TRUE, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(c.degrees, T_CHART_dLatLonSpacing(c.scale, c.cartography)) << c.scale << " " << (int)c.cartography;
}

TEST_F(Callbacks, GridLineColours) {
  struct Case {
    double degrees;
    S32 colour;
  };
  // Within half an arc-second of a whole degree, else of a whole minute.
  const Case cases[] = {{45.0, 16},         {-45.0, 16},        {45.0 + 1.0 / 8000, 16}, {45.0 + 1.0 / 3600, 18},
                        {45.5, 17},         {-12.25, 17},       {45.0 + 1.0 / 60 + 1.0 / 8000, 17},
                        {45.0 + 30.0 / 3600, 18}, {0.0, 16},   {179.99999, 16}};
  // Traced: 45 + 1/8000 is 0.45 arc-seconds from 45, within half an arc-second, so 16. 45 + 1/3600
  // is a full arc-second off, so 18. 45.5 is 30 whole minutes, so 17. 179.99999 is 0.036
  // arc-seconds from 180, so 16.
  for (const Case& c : cases) EXPECT_EQ(c.colour, T_CHART_LatLonLineColor(c.degrees)) << c.degrees;
}

// Retry ranges alternate below and above the first range, with the factor doubling every second
// retry: 1000 gives 500, 2000, 250, 4000, 125, 8000 for retries 1 to 6.
TEST_F(Callbacks, PhotoRangeRetries) {
  const double f = 1000.0;
  const double expect[] = {500.0, 2000.0, 250.0, 4000.0, 125.0, 8000.0};
  for (S32 k = 1; k <= 6; k++) EXPECT_DOUBLE_EQ(expect[k - 1], T_CHART_dPhotoRetryRange(f, k)) << k;
}

TEST_F(Callbacks, PhotoBlendByTransparency) {
  struct Case {
    U32 spot;
    COLOR chart, photo, result;
  };
  // a = SPOT * 255 / 100; channel = (photo * (256 - a) + chart * a) >> 8.
  const Case cases[] = {
      {0, 0x1234, 0xF800, 0xF800},   // pasted
      {60, 0x0000, 0xFFFF, 0x632C},  // a = 153: 31*103>>8 = 12, 63*103>>8 = 25, 12
      {60, 0xFFFF, 0x0000, 0x94B2},  // 31*153>>8 = 18, 63*153>>8 = 37, 18
      {99, 0x0000, 0xFFFF, 0x0000},  // a = 252: 31*4>>8 = 0
  };
  // With SPOT 0, a = 0, so the photo is weighted 256 and the chart 0, and the photo value comes
  // through unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spot);
    Canvas canvas(POINT{0, 0}, 14, 0);
    // The whole picture takes the chart colour, so any pixel the blend skips keeps exactly
    // c.chart.
    G_BMP_vSet(&canvas.bitmap, c.chart);
    // Clip edges of 2 keep the border of the chart.
    canvas.bitmap.s32ClipLeft = 2;
    canvas.bitmap.s32ClipBottom = 2;
    // A full-size photo in one colour, so every blended pixel mixes the same two values.
    std::vector<COLOR> photo((size_t)CHART_IMAGE_WIDTH * CHART_IMAGE_HEIGHT, c.photo);
    T_CHART_vBlendPhotos(&canvas.bitmap, photo.data(), c.spot);
    const COLOR* px = G_BITMAP_pPixels(&canvas.bitmap);
    // Pixel (100, 100) lies inside the clip and must hold the blended value.
    EXPECT_EQ(c.result, px[(size_t)100 * CHART_IMAGE_WIDTH + 100]);
    // Row 0, column 1 lies left of the left clip edge of 2 and must stay chart-coloured.
    EXPECT_EQ(c.chart, px[1]);
    // The last column of row 100 must be left alone, while column width - 3 just inside it is
    // blended, so the right side also keeps a two-column border.
    EXPECT_EQ(c.chart, px[(size_t)100 * CHART_IMAGE_WIDTH + CHART_IMAGE_WIDTH - 1]);
    EXPECT_EQ(c.result, px[(size_t)100 * CHART_IMAGE_WIDTH + CHART_IMAGE_WIDTH - 3]);
  }
}

// The chain over a sequence of layer codes: the index of the code at which
// the half-made image was released (-1: only by the final calls).
TEST_F(Callbacks, ChainOrderByOverlayStyle) {
  // startsWithPhotos: whether the first installed callback is the aerial-photo one. releasedAt:
  // the index of the first code after which the chain had set its callback to null.
  struct Case {
    const char* name;
    PREMIUM_OVERLAY_STYLE style;
    U32 spot;
    std::vector<UCHAR> codes;
    bool startsWithPhotos;
    int releasedAt;
  };
  const Case cases[] = {
      {"hidden: grid after the areas", PREMIUM_OVERLAY_HIDDEN, 60, {62, 38, 61, 60}, false, 3},
      {"land: photos after land areas", PREMIUM_OVERLAY_LAND, 60, {62, 38, 61, 60}, true, 3},
      {"land and water: photos after all areas", PREMIUM_OVERLAY_LAND_AND_WATER, 60, {62, 38, 61, 60}, true, 3},
      {"a point layer right after the areas", PREMIUM_OVERLAY_LAND_AND_WATER, 60, {62, 38, 60, 61}, true, 2},
      {"SPOT 100 shows no photos", PREMIUM_OVERLAY_LAND, 100, {62, 60}, false, 1},
      {"only areas: released by the final calls", PREMIUM_OVERLAY_LAND, 60, {62, 38, 42}, true, -1},
      {"land lines hold the release back", PREMIUM_OVERLAY_HIDDEN, 60, {61, 61, 57}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SPOT is the transparency read by the blend; 100 makes the chain skip the photo step, as the
    // fifth case expects.
    SetU32("SPOT", c.spot);
    // Grid key off, so only the photo and release steps are being tested.
    SetBool("SCLG", FALSE);
    Canvas canvas(Mercator(45.0, 10.0), 14, 0);
    CHART_IMAGE image{};
    // Differs from the view's 14 on purpose: the scale stays 7 until the release and is 14 after
    // it, which shows when the release happened.
    image.nChartScale = 7;
    image.bChartView = TRUE;
    image.pBitmap = &canvas.bitmap;
    image.MapContext.sMapHeader.iChartDeviceId = -1;  // no photo chart
    GL_POLYFILL* fill = nullptr;
    // Registers image, view, fill and style as module state for the callbacks; it is cleared after
    // the loop.
    T_CHART_vSetLayerCallbackRender(&image, &canvas.view, fill, c.style);
    PLTK_WINDOWINFO wi{};
    wi.ptrGC = &canvas.view.GrContext;
    T_CHART_vInstallLayerCallbacks(&wi);
    EXPECT_EQ(c.startsWithPhotos, wi.LayerCodeCallback == &T_CHART_vLayerCodeCallbackDrawAerialPhotos);
    // Cleared so that the check after finishing shows that the release set it again.
    T_CHART_pBitmapState(CHART_TYPE_MAIN)->bBitmapUpdateAvailable = FALSE;
    int released = -1;
    for (size_t i = 0; i < c.codes.size(); i++) {
      // Each code is passed with its low two bits as the second argument; a null callback means
      // the chain has stopped taking codes.
      if (wi.LayerCodeCallback != nullptr) wi.LayerCodeCallback(&wi, c.codes[i], c.codes[i] & 3);
      if (released < 0 && wi.LayerCodeCallback == nullptr) released = (int)i;
    }
    EXPECT_EQ(c.releasedAt, released);
    // With no release during the codes, the image still has its own scale of 7.
    if (c.releasedAt < 0) EXPECT_EQ(7, image.nChartScale);
    // The final calls must release the image if the chain did not, leaving the callback null and
    // the scale at 14 in either case.
    T_CHART_vFinishLayerCallbacks(&wi);
    EXPECT_EQ(nullptr, wi.LayerCodeCallback);
    EXPECT_EQ(14, image.nChartScale);
    EXPECT_TRUE(T_CHART_pBitmapState(CHART_TYPE_MAIN)->bBitmapUpdateAvailable);
  }
  // Clears the registered pointers, which refer to the Canvas and image of the last loop pass, now
  // out of scope.
  T_CHART_vSetLayerCallbackRender(nullptr, nullptr, nullptr, PREMIUM_OVERLAY_HIDDEN);
}

TEST_F(Callbacks, GridCallbackDrawsOnlyWithTheGridKey) {
  for (BOOLEAN grid : {FALSE, TRUE}) {
    SetBool("SCLG", grid);
    Canvas canvas(Mercator(45.0, 10.0), 14, 0);
    CHART_IMAGE image{};
    image.pBitmap = &canvas.bitmap;
    T_CHART_vSetLayerCallbackRender(&image, &canvas.view, nullptr, PREMIUM_OVERLAY_HIDDEN);
    PLTK_WINDOWINFO wi{};
    T_CHART_vInstallLayerCallbacks(&wi);
    // Code 61 with low bits 1 is the grid layer code; the grid is expected only when SCLG is TRUE.
    wi.LayerCodeCallback(&wi, 61, 1);
    // Anything drawn turns at least one pixel from white, so a white count below the picture size
    // means the grid was drawn.
    EXPECT_EQ(grid != FALSE, canvas.Count(0xFFFF) < CHART_IMAGE_WIDTH * CHART_IMAGE_HEIGHT) << (int)grid;
  }
  T_CHART_vSetLayerCallbackRender(nullptr, nullptr, nullptr, PREMIUM_OVERLAY_HIDDEN);
}

TEST_F(Callbacks, GridGoldens) {
  struct Case {
    const char* name;
    double lat, lon;
    S32 scale, rotation;
    BOOLEAN cartography;
  };
  const Case cases[] = {
      {"grid_plain_z14", 45.001, 10.002, 14, 0, FALSE},
      {"grid_cartography_z14", 45.001, 10.002, 14, 0, TRUE},
      {"grid_plain_z14_r30", 45.001, 10.002, 14, 30, FALSE},
      {"grid_dateline_z13", -20.0005, 179.9995, 13, 0, FALSE},
  };
  SetU32("SDTM", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(Mercator(c.lat, c.lon), c.scale, c.rotation);
    // Draws the grid directly, without the layer chain, onto the white canvas.
    T_CHART_vRenderLatLonLines(&canvas.view, c.cartography);
    canvas.ExpectGolden(std::string("chart/") + c.name);
  }
}

TEST_F(Callbacks, GridCrossesTheDateLine) {
  // Centred 0.005 degrees west of 180: the meridian (a whole degree, red)
  // lies right of the centre and the lines beyond it (-179.9958 ...) go on.
  Canvas canvas(Mercator(-20.0, 179.995), 14, 0);
  // A plain grid at scale 14 is spaced 15 arc-seconds apart (see GridSpacingByScale); -179.9958 is
  // one spacing past 180.
  T_CHART_vRenderLatLonLines(&canvas.view, FALSE);
  const COLOR* px = G_BITMAP_pPixels(&canvas.bitmap);
  int meridian = -1, beyond = 0;
  // Scans row 10 from the middle to the right edge; the first red pixel is the 180 meridian, and
  // blue pixels after it count as lines beyond the date line.
  for (int x = CHART_IMAGE_WIDTH / 2; x < CHART_IMAGE_WIDTH; x++) {
    const COLOR c = px[(size_t)10 * CHART_IMAGE_WIDTH + x];
    if (c == 0xF800 && meridian < 0) meridian = x;
    if (c == 0x001F && meridian >= 0) beyond++;
  }
  // 0.005 degrees east of the centre lands about 139 pixels right of the middle at this scale,
  // give or take 2.
  EXPECT_NEAR(CHART_IMAGE_WIDTH / 2 + 139, meridian, 2);
  // At least two blue pixels past the meridian show that the lines carry on beyond 180 instead of
  // stopping there.
  EXPECT_GE(beyond, 2);
}

// ---------------------------------------------------------------- aerial photos

// A JPEG of w x h pixels in four coloured quarters.
void WriteJpeg(const std::string& path, int w, int h, const unsigned char (*colours)[3]) {
  FILE* f = fopen(path.c_str(), "wb");
  // ASSERT in a void function returns from WriteJpeg on failure, so no JPEG is written when the
  // file cannot be opened.
  ASSERT_NE(nullptr, f);
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error manager must be attached before jpeg_create_compress, which may report errors
  // through it.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = (JDIMENSION)w;
  c.image_height = (JDIMENSION)h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // Defaults are taken from the colour space, so in_color_space must be set before this call.
  jpeg_set_defaults(&c);
  // TRUE forces baseline quantisation tables.
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row((size_t)w * 3);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      // Quarter index: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right; for a 200 x 200
      // image, x = 150, y = 50 gives 1.
      const int q = (y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1);
      for (int k = 0; k < 3; k++) row[(size_t)x * 3 + k] = colours[q][k];
    }
    JSAMPROW r = row.data();
    // Scanlines are written top to bottom, one row at a time.
    jpeg_write_scanlines(&c, &r, 1);
  }
  // Finishes the data before the object is destroyed and the file closed; closing first would lose
  // the buffered tail.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  fclose(f);
}

// The photo index beside the chart file: one photo over the middle of the
// card's map, shown over all ranges.
chartcard::CardImage PhotoIndex(int32_t l, int32_t b, int32_t r, int32_t t, const std::string& name) {
  return chartcard::AerialIndex(l, b, r, t, 200, 200, name);
}

// Builds a card in slot 0 with one aerial photo centred on the card's middle, then reloads charts
// so the tables see it. Files are closed after the suite, and borders are reset before each test.
struct Photos : Callbacks {
  static void SetUpTestSuite() {
    Callbacks::SetUpTestSuite();
    ClearCards();
    ASSERT_TRUE(DenseCard::Write(SlotFolder(0)));
    const std::string charts = SlotFolder(0) + "/ZAVIDODA/CHARTS";
    std::filesystem::create_directories(charts + "/TOPDOWN");
    // In quarter order: red north-west, green north-east, blue south-west, yellow south-east.
    static const unsigned char quarters[4][3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {220, 220, 40}};
    WriteJpeg(charts + "/TOPDOWN/MID.JPG", 200, 200, quarters);
    // The photo index covers a square of plus or minus 800 metres around the card's middle.
    const int32_t m = DenseCard::kSize / 2;
    ASSERT_TRUE(PhotoIndex(m - 800, m - 800, m + 800, m + 800, "MID.JPG").Save(charts + "/DENSE.AP"));
    SetBool("CSD0", TRUE);
    SetU32("SCSL", 0);
    // The reload must follow the card and key writes so that the chart tables include the new card
    // and its photo index.
    T_CHART_vReloadCharts(0, FALSE);
  }
  static void TearDownTestSuite() { U_CHART_CACHE_vCloseAllChartFiles(); }
  void SetUp() override { T_CHART_vSetBorders(512, 512, 384, 384); }
};

TEST_F(Photos, NorthUpAndHeadingUpGoldens) {
  struct Case {
    const char* name;
    S32 rotation;
    U32 spot;
  };
  const Case cases[] = {{"photo_north_up", 0, 0}, {"photo_north_up_spot60", 0, 60}, {"photo_heading_up_r30_spot60", 30, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SCOR 1 when the view is rotated, 0 for north up.
    SetU32("SCOR", c.rotation == 0 ? 0 : 1);
    SetU32("SPOT", c.spot);
    // The image taken here must be handed back through T_CHART_vReturnUnusedChartImage at the end
    // of each pass.
    CHART_IMAGE* image = T_CHART_pTakeChartImage();
    ASSERT_NE(nullptr, image);
    NAV_VIEW_INFO v{};
    v.pBitmap = image->pBitmap;
    gr_InitGC(&v.GrContext, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, v.pBitmap->pBuffer);
    // Centred on the card's middle, which is also the middle of the photo.
    v.ptCenterMM = v.ptOffsetCenterMM = {DenseCard::kSize / 2, DenseCard::kSize / 2};
    v.CenterOffset = {CHART_IMAGE_WIDTH / 2, CHART_IMAGE_HEIGHT / 2};
    v.nChartRotation = c.rotation;
    gr_ResetRotationContext(&v.RotContext);
    if (c.rotation != 0) gr_SetRotationAngle(&v.RotContext, c.rotation);
    v.nChartScale = 14;
    v.nPixelsPerMMM = 1 << (32 - 14);
    T_CHART_vInitializeMapContext(&image->MapContext, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
    // Fills the map context for this view; T_CHART_bDrawAerialPhotos works from that context.
    ASSERT_EQ(CHART_OK, T_CHART_eChooseView(CHART_FILETYPE_ZV2, 14, &v.ptOffsetCenterMM, &image->MapContext,
                                            &v.ptCenterRel, 6, nullptr, nullptr, TRUE));
    // A chart of two colours: the blend shows over both.
    G_BMP_vSet(v.pBitmap, 0xFFFF);
    // Buffer row 0 is the top, so the top half is blue and the bottom half white.
    for (int r = 0; r < CHART_IMAGE_HEIGHT / 2; r++)
      for (int x = 0; x < CHART_IMAGE_WIDTH; x++) G_BITMAP_pPixels(v.pBitmap)[(size_t)r * CHART_IMAGE_WIDTH + x] = 0x001F;
    EXPECT_TRUE(T_CHART_bDrawAerialPhotos(image, &v));
    ExpectMatchesGolden(reinterpret_cast<const U16*>(v.pBitmap->pBuffer), CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT,
                        (int)v.pBitmap->__u32PixelWidthOfBuffer, (std::string("chart/") + c.name).c_str());
    // The photo turns with the chart: the middle of its red north-west
    // quarter and of its green north-east one lie where the chart's own
    // projection puts those places.
    struct Quarter {
      S32 dx, dy;  // Mercator metres from the photo's middle
      bool red;
    };
    // Plus or minus 400 metres is halfway from the photo's middle to its edges, in the middle of
    // each northern quarter.
    for (const Quarter q : {Quarter{-400, 400, true}, Quarter{400, 400, false}}) {
      POINT p{q.dx, q.dy};
      // Positions are relative to the photo's middle, which is the view centre, so they convert
      // directly with the view's rotation and offset.
      U_NAV_vConvertMMToPixel(&p, &v.RotContext, &v.CenterOffset, v.nPixelsPerMMM);
      // Pixel y counts up from the bottom while buffer rows count down from the top, so the row is
      // flipped.
      const U16 px = G_BITMAP_pPixels(v.pBitmap)[(size_t)(CHART_IMAGE_HEIGHT - p.y) * CHART_IMAGE_WIDTH + p.x];
      // Scales the 5-bit red and 6-bit green channels of RGB565 to 8 bits; 0xF800 gives r = 248, g
      // = 0.
      const int r = (px >> 11) << 3, g = ((px >> 5) & 63) << 2;
      // The photo colour must lead the other channel by more than 30, whether the chart under it
      // is blue or white.
      EXPECT_GT(q.red ? r - g : g - r, 30) << "quarter at " << q.dx << "," << q.dy << " drawn at " << p.x << ","
                                           << p.y << ": " << std::hex << px;
    }
    T_CHART_vReturnUnusedChartImage(image);
  }
}

TEST_F(Photos, NoPhotoInAnyRangeLeavesTheChart) {
  SetU32("SCOR", 0);
  SetU32("SPOT", 0);
  CHART_IMAGE* image = T_CHART_pTakeChartImage();
  ASSERT_NE(nullptr, image);
  NAV_VIEW_INFO v{};
  v.pBitmap = image->pBitmap;
  // Far from the photo: nothing in the window at any of the seven ranges.
  v.ptCenterMM = v.ptOffsetCenterMM = {4000, 4000};
  v.CenterOffset = {CHART_IMAGE_WIDTH / 2, CHART_IMAGE_HEIGHT / 2};
  gr_ResetRotationContext(&v.RotContext);
  v.nChartScale = 14;
  v.nPixelsPerMMM = 1 << (32 - 14);
  T_CHART_vInitializeMapContext(&image->MapContext, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
  ASSERT_EQ(CHART_OK, T_CHART_eChooseView(CHART_FILETYPE_ZV2, 14, &v.ptOffsetCenterMM, &image->MapContext,
                                          &v.ptCenterRel, 6, nullptr, nullptr, TRUE));
  G_BMP_vSet(v.pBitmap, 0x1234);
  EXPECT_FALSE(T_CHART_bDrawAerialPhotos(image, &v));
  // An arbitrary pixel must keep the fill colour: a false return leaves the chart untouched.
  EXPECT_EQ(0x1234, G_BITMAP_pPixels(v.pBitmap)[12345]);
  T_CHART_vReturnUnusedChartImage(image);
}

}  // namespace
