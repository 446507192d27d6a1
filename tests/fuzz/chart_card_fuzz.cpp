// Fuzzer of the chart card reader and the presentation over a mutated
// card opened through the block cache: the map directory, every layer,
// feature, polyline piece (both reference lists), attribute and relation,
// the language directory, text table and lookups, a point and area search,
// and every map rendered through pltr_DrawLayer (chart detail All
// unturned and Basic turned by 30 degrees) into an image between guard
// words that must stay untouched. The first input byte chooses the card:
// the synthetic card (attributes of every storage letter), one of the
// presentation's cards of areas and of points, or the demonstration card;
// the rest are patches of three bytes each (a 16-bit place, taken modulo
// the card's size, and a byte exclusive-ored into the card there), so that
// a short input reaches the attributes and coordinates deep in the card.
// Nothing may read out of place, overflow, write outside the image or
// hang (the run's time limit catches a walk that does not end); a failed
// read ends at the recovery point.
#include <fstream>
#include <iterator>
#include <memory>

#include "source/chartengine/ch2_record.h"
#include "source/chartengine/ch2_search.h"
#include "source/chartengine/ch2_text.h"
#include "source/chartengine/gf_text.h"
#include "source/chartengine/pl_present.h"
#include "tools/chartcard/demo_card.h"
#include "tools/chartcard/present_cards.h"
#include "tests/fuzz/chart_card_fuzz.h"
#include "tools/chartcard/synth_card.h"

namespace {

// The demonstration card the build made from the shoreline data (a map of
// thousands of areas cut into squares), or the invented one without it.
std::vector<uint8_t> DemoCard() {
#ifdef TESSIX_DEMO_CARD_FILE
  std::ifstream f(TESSIX_DEMO_CARD_FILE, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (!bytes.empty()) return bytes;
#endif
  return chartcard::DemoCard::Chart().data();
}

const std::vector<uint8_t>& Image(size_t k) {
  static const std::vector<uint8_t> images[4] = {chartcard::SynthCard::Chart().data(),
                                                 chartcard::AreasCard().data(),
                                                 chartcard::PointsCard().data(), DemoCard()};
  return images[k % 4];
}

// Renders the map into a 256 x 192 image with guard words on both sides.
void Render(const MAPCONTEXT2& map, const RESOURCECONTEXT2* rc) {
  constexpr int W = 256, H = 192, kGuard = 64;
  constexpr U32 kMark = 0xA5A5A5A5u;
  static std::vector<U32> words((size_t)(W / 2) * H + 2 * kGuard);
  static auto fill = std::make_unique<GL_POLYFILL>();
  static std::vector<U32> mask((size_t)(W / 32) * H + 2 * kGuard), inverse((size_t)(W / 32) * H + 2 * kGuard);
  for (int turn = 0; turn < 2; turn++) {
    std::fill(words.begin(), words.end(), kMark);
    std::fill(mask.begin(), mask.end(), kMark);
    std::fill(inverse.begin(), inverse.end(), kMark);
    static GR_CONTEXT gc;
    gr_InitGC(&gc, W, H, words.data() + kGuard);
    gr_PolyFillInit(fill.get(), W, H, mask.data() + kGuard);
    fill->inversefillmask = inverse.data() + kGuard;
    gr_PolyFillClearInverseMask(fill.get());
    static MAPCONTEXT2 mc;
    mc = map;
    mc.sMapView.sLeftBottomInMM = {0, 0};
    mc.sMapView.sRightTopInMM = {W - 1, H - 1};
    mc.sVideoSize = {W, H};
    mc.sMapView.fRange = turn ? 2 : 0.25;
    mc.sChartView.iZoomLevel = 9;
    GP_ROTCONTEXT rot{};
    gr_ResetRotationContext(&rot);
    gr_SetRotationAngle(&rot, turn ? 30 : 0);
    POINT centre{W / 2, H / 2}, pixel{W / 2, H / 2};
    PLTK_WINDOWINFO wi{};
    pltr_InitWL(&wi, &gc, &rot, &centre, &pixel);
    static const UCHAR groups0[] = {0, 1, 4, 7, 20, 0xFF};
    static const UCHAR layers0[] = {38, 61, 62, 88, 140, 160, 25, 16, 124, 0};
    const UCHAR* groups[] = {groups0, nullptr};
    const UCHAR* layers[] = {layers0, nullptr};
    plt_SetLayerOnOff(&wi, &mc, turn ? 1 : 2, groups, layers);
    PLT_CONSTDBASE cd{PL_METERS, 255, 10, &rot, fill.get(), PL_TOGGLE_ON, PL_TOGGLE_US, PL_TOGGLE_ON,
                      PL_DISPMODE_DAY, turn ? PL_USER : PL_DETAILED};
    PL_DRAW_FLAGS flags{};
    for (SINT first = 1, k = 0; k < 300 && pltr_DrawLayer(&wi, &mc, rc, &cd, first, &flags) == PL_OK; first = 0, k++) {
    }
    for (int i = 0; i < kGuard; i++)
      if (words[i] != kMark || words[words.size() - 1 - i] != kMark || mask[i] != kMark ||
          mask[mask.size() - 1 - i] != kMark || inverse[i] != kMark || inverse[inverse.size() - 1 - i] != kMark)
        __builtin_trap();
  }
}

void Walk(SINT id) {
  static auto rc = std::make_unique<RESOURCECONTEXT2>();
  *rc = RESOURCECONTEXT2{};
  UINT32 n = 0;
  if (ch2_LoadLanguageDirectory(id, rc.get(), &n) == CH2_OK) {
    for (UINT32 i = 0; i < n; i++) {
      rc->usCurrentlySelectedLanguage = (UINT16)i;
      ch2_LoadTextResourceTable(rc.get());
      for (UINT32 t : {5u, 10u, 11u, 12u, 21u, 4000u}) {
        unsigned char buf[64];
        UINT16 room = sizeof buf;
        ch2_GetResourceText(t, rc.get(), buf, &room);
        if (room > sizeof buf) __builtin_trap();
      }
    }
  }
  PORTPAGESCONTEXT2 pp{};
  ch2_LoadPortPagesDirectory(id, &pp);
  UINT32 address = 0;
  for (SINT first = 1, k = 0; k < 100 && ch2_GetPortPagesAddress(&pp, &address, first) == CH2_OK; first = 0, k++) {
  }
  static MAPHEADER2 headers[4];
  MAPDIRECTORY2 dir{0, 4, headers};
  ch2_ClearMapDirectory(&dir);
  const CHARTCONFIG2 cfg{id, 1, 0};
  ch2_LoadMapDirectory(&cfg, &dir, nullptr);
  for (SINT m = 0; m < dir.iNumOfMaps; m++) {
    static MAPCONTEXT2 mc;
    mc = MAPCONTEXT2{};
    mc.sRecordContext.sChartContext.ChartId = id;
    ch2_SetMapHeader(&mc, &dir.sMapHeader[m]);
    mc.sMapView.sRightTopInMM = {65536, 65536};
    mc.sVideoSize = {65536, 65536};
    ch2_CountLayers(&mc);
    LAYERCONTEXT2 lc{};
    for (UINT32 i = 1; ch2_GetLayer(&mc, &lc, i) == CH2_OK; i++) {
      FEATURECONTEXT2 fc{};
      for (SINT flags : {0, 3}) {
        lc.usCurrentState = LAYERSTATE_LAYERSPECIFIED2;
        while (ch2_GetFeature(&mc, &lc, &fc, flags) == CH2_OK) {
          ATTRIBUTEINFO2 a{};
          // At most one answer per attribute position before the end.
          for (SINT first = 1, k = 0;; first = 0, k++) {
            const U32 st = ch2_GetAttribute(&mc, &fc, &a, first);
            if (st == CH2_NO_MORE_ATTRIBUTES || CH2_bIsError(st)) break;
            if (k > 64) __builtin_trap();
            if (a.ucAttributeType == 7 && a.uAttributeValue.sString.iNoOfCharsInString > 255) __builtin_trap();
          }
          ch2_GetSpecificAttribute(&mc, &fc, &a, 191);
          static RELATIONBUFFER2 rb;
          ch2_GetRelationData(id, &fc, &rb, 1);
          for (auto get : {&ch2_GetVector, &ch2_GetVectorForBridge}) {
            VECTORCONTEXT2 vc{};
            lc.usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
            do {
              MAPDATA2 out{};
              get(&mc, &lc, &fc, &vc, &out);
              if (out.iCount < 0 || out.iCount > 128) __builtin_trap();
            } while (lc.usCurrentState == LAYERSTATE_BUFFER_FULL2 || lc.usCurrentState == LAYERSTATE_BUFFER_RETURNED2);
            lc.usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
          }
        }
      }
    }
    static auto sc = std::make_unique<SEARCHCONTEXT2>();
    *sc = SEARCHCONTEXT2{};
    sc->sCriteria.lLongitudeCoordinates = 20;
    sc->sCriteria.lLatitudeCoordinates = 20;
    FEATURECONTEXT2 out{};
    for (SINT start = 1, k = 0; k < 30 && ch2_FindPoint(&mc, 0, &out, sc.get(), start, 0, 1) == CH2_OK; start = 0, k++) {
    }
    ch2_FindArea(&mc, 0, &out, sc.get(), 1, 0, 1, 0);
    ch2_FindLine(&mc, 0, &out, sc.get(), 1, 0, 1, 0);
    rc->usCurrentlySelectedLanguage = 0;
    ch2_LoadTextResourceTable(rc.get());
    Render(mc, rc.get());
  }
  FEATURECONTEXT2 fc{};
  MAPCONTEXT2 found{};
  ch2_FindPointByID(id, &dir, 6001, &found, &fc);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  chart_fuzz::Setup();
  static COLOR palette[GR_PALETTE_ENTRIES] = {};
  gr_SetColorPalette(palette);
  gr_InstallBuiltinFonts();
  if (pl_InstallPatternsAndBitmaps() != PL_OK) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> card = Image(size > 0 ? data[0] : 0);
  for (size_t i = 1; i + 3 <= size; i += 3) card[(data[i] | (size_t)data[i + 1] << 8) % card.size()] ^= data[i + 2];
  const SINT id = chart_fuzz::Open(card, data, 0, "SYNTH.ZV2", CHART_FILETYPE_ZV2);
  if (id < 0 || id >= (SINT)CHART_CACHE_FILES) abort();
  U_CHART_CACHE_bRecoveryPoint([&] { Walk(id); });
  U_CHART_CACHE_vCloseAllChartFiles();
  return 0;
}
