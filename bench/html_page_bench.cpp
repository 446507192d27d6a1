// The pilot-book page's work on a page of 100 KB: reading it into the
// element list (the push parser fed in 512-byte blocks with our callbacks),
// laying it out in the view's width and drawing a screen of it; beside
// libxml2's plain parse of the same bytes into its own document tree.
#include <benchmark/benchmark.h>

#include <libxml/HTMLparser.h>

#include <memory>
#include <string>
#include <vector>

#include "source/html/htk.h"
#include "source/lsvc/lsvc.h"

namespace {

const std::string& Page() {
  static const std::string page = [] {
    std::string s = "<html><head><title>Ports</title></head><body>\n";
    for (int k = 0; s.size() < 100 * 1024; ++k) {
      s += "<!-- Port " + std::to_string(k) + " -->\n<h3>Port " + std::to_string(k) + "</h3>\n";
      s += "<p>Visitors berth on the <b>east pier</b>, fuel on the <i>west quay</i>; see <a href=\"" +
           std::to_string(k % 9) + ".htm\">the next page</a>. Depths vary with the season and the caf\xe9 sells ice.</p>\n";
    }
    return s + "</body></html>\n";
  }();
  return page;
}

HTML_PAGE_INFO* Fresh() {
  static HTML_PAGE_INFO* const page = [] {
    H_MEMORY_vSetup();
    (void)htk_initToolKit(0);
    return new HTML_PAGE_INFO();
  }();
  (void)htk_initHtml_Page_Info(page);
  return page;
}

void Read(HTML_PAGE_INFO* page) {
  (void)ht_parseBytes("file:///p.pbp", Page().data(), (U32)Page().size(), &page->htcontext);
}

constexpr PIXELDIM kWindow{398, 489};

void BM_ReadPage(benchmark::State& state) {
  for (auto _ : state) {
    HTML_PAGE_INFO* page = Fresh();
    Read(page);
    benchmark::DoNotOptimize(page->htcontext.tag_list.last_tag);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)Page().size());
}
BENCHMARK(BM_ReadPage)->Unit(benchmark::kMillisecond);

void BM_ReadAndLayOutPage(benchmark::State& state) {
  for (auto _ : state) {
    HTML_PAGE_INFO* page = Fresh();
    Read(page);
    benchmark::DoNotOptimize(htk_layoutPage(&kWindow, page));
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)Page().size());
}
BENCHMARK(BM_ReadAndLayOutPage)->Unit(benchmark::kMillisecond);

void BM_DrawScreenOfPage(benchmark::State& state) {
  HTML_PAGE_INFO* page = Fresh();
  Read(page);
  (void)htk_layoutPage(&kWindow, page);
  static COLOR palette[48] = {};
  (void)gr_SetColorPalette(palette);
  std::vector<U32> pixels(kWindow.pw * kWindow.ph / 2);
  GR_CONTEXT gc{};
  (void)gr_InitGC(&gc, kWindow.pw, kWindow.ph, pixels.data());
  S32 y = 0;
  for (auto _ : state) {
    const PIXELPOS origin{0, y};
    benchmark::DoNotOptimize(htk_drawPage(page, &gc, &origin, nullptr, TRUE));
    y = (y + 1000) % (page->displayinfo.page_details.max_height - kWindow.ph);
  }
}
BENCHMARK(BM_DrawScreenOfPage)->Unit(benchmark::kMillisecond);

// Baseline: libxml2 parsing the same page into its document tree.
void BM_Libxml2PlainParse(benchmark::State& state) {
  for (auto _ : state) {
    htmlDocPtr doc = htmlReadMemory(Page().data(), (int)Page().size(), "p.pbp", "ISO-8859-1",
                                    HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)Page().size());
}
BENCHMARK(BM_Libxml2PlainParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
