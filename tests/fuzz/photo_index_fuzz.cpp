// Fuzzer of the aerial-photo index over a mutated synthetic index opened
// through the block cache: the information record and every query, each
// called on until it stops asking for more. Photo tables stay within their
// ten entries and names within their buffer; a walk that does not end is
// caught by the run's time limit.
#include <cstring>

#include "source/chartengine/ap_index.h"
#include "tests/fuzz/chart_card_fuzz.h"
#include "tools/chartcard/synth_card.h"

namespace {

const std::vector<uint8_t>& Image() {
  static const std::vector<uint8_t> image = chartcard::SynthCard::Photos().data();
  return image;
}

void Check(const AP_TOPDOWN_INFO_PHOTOS& p) {
  if (p.iNoOfPhotos > AP_MAX_PHOTOS) __builtin_trap();
  for (int i = 0; i < p.iNoOfPhotos; i++)
    if (std::memchr(p.sAp_TopDown_Info[i].ucFilePath, 0, 256) == nullptr) __builtin_trap();
}

void Queries(SINT id) {
  AP_INFORMATION info{};
  ap_ChartInfo(id, &info);
  const AP_CHARTCONFIG cfg{id};
  static AP_TOPDOWN_INFO_PHOTOS photos;
  AP_SECTIONCONTEXT section{};
  const AP_VIEW_QUERY q{0, 0, 65536, 65536, &section, &photos};
  for (int kind = 0; kind < 6; kind++) {
    for (SINT first = 1, k = 0; k < 1000; first = 0, k++) {
      U32 st = 0;
      switch (kind) {
        case 0: st = ap_GetBestTopdownPhotosInfoInViewInDevice(id, &cfg, first, 512, 0, 0, 65536, 65536, &section, &photos); break;
        case 1: st = ap_GetBestTopdownPhotosInfoInView(id, &cfg, first, 512, 0, 0, 65536, 65536, &section, &photos); break;
        case 2: st = ap_GetTopdownPhotosInfoInViewInDevice(id, &cfg, first, &q); break;
        case 3: st = ap_GetTopdownPhotosInfoInView(id, &cfg, first, &q); break;
        case 4: st = ap_GetTopDownHandlesInDevice(id, &cfg, first, 10, &section, &photos); break;
        default: st = ap_GetAllTopDownHandles(id, &cfg, first, 10, &section, &photos); break;
      }
      Check(photos);
      if (st != AP_TABLE_FULL) break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  chart_fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const SINT id = chart_fuzz::Open(Image(), data, size, "SYNTH.AP", CHART_FILETYPE_AP);
  if (id < 0 || id >= (SINT)CHART_CACHE_FILES) abort();
  U_CHART_CACHE_bRecoveryPoint([&] { Queries(id); });
  U_CHART_CACHE_vCloseAllChartFiles();
  return 0;
}
