// Fuzzer of pilot-book pages: arbitrary bytes through the reader, laid out
// at two window widths and drawn. The element list stays within its table,
// every display element within the page's tables, and drawing succeeds.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "source/html/htk.h"
#include "source/lsvc/lsvc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HTML_PAGE_INFO* const s_pPage = [] {
    H_MEMORY_vSetup();
    (void)htk_initToolKit(0);
    auto* page = new HTML_PAGE_INFO();
    return page;
  }();
  static std::vector<U32> s_Pixels(200 * 160 / 2);
  static COLOR s_Palette[48] = {};
  (void)gr_SetColorPalette(s_Palette);
  for (const S32 width : {200, 37}) {
    (void)htk_initHtml_Page_Info(s_pPage);
    if (!ht_parseBytes("file:///mnt/mmc0/zavidoda/charts/pb/f.pbp", reinterpret_cast<const char*>(data), (U32)size,
                       &s_pPage->htcontext))
      abort();
    if (s_pPage->htcontext.tag_list.last_tag > HT_MAX_TAGS) abort();
    const PIXELDIM window{width, 160};
    (void)htk_layoutPage(&window, s_pPage);
    const HTML_DISPLAY_INFO& di = s_pPage->displayinfo;
    if (di.num_display_elements > HTK_MAX_DISPLAY || di.num_hyper_links > HTK_MAX_LINKS ||
        di.num_comments > HTK_MAX_COMMENTS || di.num_image_elements > HTK_MAX_IMAGES)
      abort();
    GR_CONTEXT gc{};
    (void)gr_InitGC(&gc, 200, 160, s_Pixels.data());
    for (const S32 y : {0, 40}) {
      const PIXELPOS origin{0, y};
      const HTK_STATUS st = htk_drawPage(s_pPage, &gc, &origin, nullptr, TRUE);
      if (!HTK_bSucceeded(st)) abort();
    }
    HYPER_LINK_INFO link;
    (void)htk_activateHyperLink(s_pPage, 3, &link);
    PIXELPOS pos;
    (void)htk_getCommentPos(s_pPage, 0, "Harbour", &pos);
    (void)htk_searchString(s_pPage, 0, "the", &pos);
  }
  (void)htk_initHtml_Page_Info(s_pPage);
  return 0;
}
