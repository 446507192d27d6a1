// Fuzzer of the chart card reader over a mutated synthetic card opened
// through the block cache: the map directory, every layer, feature,
// polyline piece (both reference lists), attribute and relation, the
// language directory, text table and lookups, and a point and area
// search. Nothing may read out of place, overflow or hang (the run's time
// limit catches a walk that does not end); a failed read ends at the
// recovery point.
#include <memory>

#include "chartengine/ch2_record.h"
#include "chartengine/ch2_search.h"
#include "chartengine/ch2_text.h"
#include "tests/fuzz/chart_card_fuzz.h"
#include "tools/chartcard/synth_card.h"

namespace {

const std::vector<uint8_t>& Image() {
  static const std::vector<uint8_t> image = chartcard::SynthCard::Chart().data();
  return image;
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
  }
  FEATURECONTEXT2 fc{};
  MAPCONTEXT2 found{};
  ch2_FindPointByID(id, &dir, 6001, &found, &fc);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  chart_fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const SINT id = chart_fuzz::Open(Image(), data, size, "SYNTH.ZV2", CHART_FILETYPE_ZV2);
  if (id < 0 || id >= (SINT)CHART_CACHE_FILES) abort();
  U_CHART_CACHE_bRecoveryPoint([&] { Walk(id); });
  U_CHART_CACHE_vCloseAllChartFiles();
  return 0;
}
