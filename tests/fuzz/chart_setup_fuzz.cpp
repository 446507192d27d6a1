// Fuzzer of the chart scan and the per-chart set-up: up to three files cut
// from the input (a vector chart, an AnglerPack chart and a port-service
// file) in the chart folder of a card in slot 0, the charts loaded, a map
// chosen and a fast render run over the result.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "source/chartengine/gr_context.h"
#include "source/chart/t_chart_image.h"
#include "source/chart/t_chart_setup.h"
#include "source/chart/t_chart_view.h"
#include "source/core/h_database.h"
#include "tests/fuzz/fuzz_canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = [] {
    std::string r = std::filesystem::temp_directory_path() / ("chart_setup_fuzz." + std::to_string(getpid()));
    setenv("TESSIX_HOST_ROOT", r.c_str(), 1);
    std::filesystem::create_directories(r + "/mnt/mmc0/ZAVIDODA/CHARTS");
    std::ofstream(r + "/mnt/mmc0/FUZZCARD").close();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                      ("chart_setup_fuzz." + std::to_string(getpid())),
                                  ec);
    });
    H_DATABASE_bUpdateEverythingBoolean(FCID("CSD0"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    return r;
  }();
  FuzzInput in{data, size};
  const std::string folder = root + "/mnt/mmc0/ZAVIDODA/CHARTS/";
  for (const char* name : {"A.ZV2", "B.ZV3", "A.ZP2"}) {
    size_t n = (size_t)in.u8() * 8;
    if (n > in.size) n = in.size;
    std::ofstream(folder + name, std::ios::binary).write((const char*)in.data, (std::streamsize)n);
    in.data += n;
    in.size -= n;
  }
  H_DATABASE_bUpdateEverythingU32(FCID("SCSL"), in.u8() % 6, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  T_CHART_vReloadCharts(in.u8() % 16, FALSE);
  static std::vector<U32> pixels((CHART_IMAGE_WIDTH / 2) * CHART_IMAGE_HEIGHT);
  NAV_VIEW_INFO view{};
  gr_InitGC(&view.GrContext, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, pixels.data());
  gr_ResetRotationContext(&view.RotContext);
  view.CenterOffset = {512, 384};
  view.ptOffsetCenterMM = {(S32)in.s8() * 300, (S32)in.s8() * 300};
  MAPCONTEXT2 map{};
  T_CHART_vInitializeMapContext(&map, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
  if (T_CHART_eChooseView(CHART_FILETYPE_ZV2, 8 + in.u8() % 16, &view.ptOffsetCenterMM, &map, &view.ptCenterRel, 6,
                          nullptr, nullptr, TRUE) == 0x80000000u) {
    ERRORCODE e = T_CHART_eRenderFastMap(&map, nullptr, &view, FALSE);
    for (int i = 0; i < 4 && e == 0x8100u; i++) e = T_CHART_eRenderFastMap(&map, nullptr, &view, TRUE);
  }
  return 0;
}
