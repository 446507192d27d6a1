// Fuzzer of the review view's reading of a recording from a card: the
// recording's thumb header from arbitrary bytes (names that fill their
// fields, any counts and periods), played back and drawn in the playback
// state, whose figures come from the header and from the keys the playback
// writes. The drawing stays inside the page and no name is read beyond its
// field.
#include <string.h>

#include <vector>

#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/t_view_review.h"
#include "source/graphics/t_view_review_int.h"
#include "source/startup/t_mmc_thumbs.h"

namespace {

struct Page {
  std::vector<U16> pixels;
  BITMAP bitmap{};
  Page() {
    pixels.assign((size_t)800 * 600, 0);
    G_BUFFERS_pCreateBitmap(800, 600, &bitmap, pixels.data());
  }
};

void vSet(const char* k, U32 v) {
  (void)H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), v, P_NORMAL, D_UNSIGNED32, nullptr,
                                        DB_NO_TIMEOUT);
}

U32 u32At(const uint8_t* p, size_t n, size_t at) {
  U32 v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | (at + i < n ? p[at + i] : 0);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Page* s_page = [] {
    // No task reads change notices here: nothing registers for them. The
    // playback's trace lines (two a run) stay out of the fuzzer's output.
    opt_nolog = 1;
    GRAPHICS_vInstall();
    return new Page;
  }();
  // Exactly the bytes given: a short header is refused, never read past.
  std::vector<U8> exact(data, data + size);
  SONAR_RECORD_THUMB_HEADER header;
  memset(&header, 0, sizeof header);
  if (!T_MMC_bParseRecordHeader(exact.data(), exact.size(), &header)) return 0;
  // The figures the playback publishes, from the bytes after the header.
  const size_t tail = sizeof(SONAR_RECORD_THUMB_HEADER);
  vSet("CRTS", u32At(data, size, tail));
  vSet("CRBS", u32At(data, size, tail + 4));
  vSet("CRCP", u32At(data, size, tail + 8));
  vSet("CRAV", u32At(data, size, tail + 12));
  vSet("CRPB", u32At(data, size, tail + 16));
  vSet("CPSP", u32At(data, size, tail + 20) % 20);
  review_play::vEnterPlayback(&header, "/mnt/mmc0/RECORD/R00001.DAT");
  review_play::vDraw(&s_page->bitmap, SR_VIEW_PLAYBACK);
  review_play::vLeavePlayback();
  return 0;
}
