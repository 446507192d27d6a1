// Fuzzer of page addresses: arbitrary texts (address, NUL, base) through the
// conversions to local paths and back and the view's request rewrite; every
// result is a text of its own that fits where the view keeps it or is
// refused.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "source/html/t_html_fileio.h"
#include "source/lsvc/lsvc.h"
#include "source/pilotbook/t_html.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool s_bInit = [] {
    H_MEMORY_vSetup();
    return true;
  }();
  (void)s_bInit;
  const std::string all(reinterpret_cast<const char*>(data), size);
  const size_t cut = all.find('\0');
  const std::string url = all.substr(0, cut);
  const std::string base = cut == std::string::npos ? std::string() : all.substr(cut + 1);
  const std::string base0 = base.substr(0, base.find('\0'));
  char* local = HTWWWToLocal(url.c_str(), base0.empty() ? nullptr : base0.c_str());
  if (local != nullptr) {
    char* back = HTLocalToWWW(local, "file");
    if (back != nullptr) {
      char* again = HTWWWToLocal(back, nullptr);
      H_MEMORY_vFree(again);
      H_MEMORY_vFree(back);
    }
    H_MEMORY_vFree(local);
  }
  char* request = T_HTML_pcRequestURL(url.c_str());
  if (request == nullptr || strlen(request) > url.size()) abort();
  H_MEMORY_vFree(request);
  char* made = T_HTML_psMakeURL("file", nullptr, 2, url.c_str());
  if (made != nullptr && strlen(made) >= HTML_MAKE_URL_SIZE) abort();
  H_MEMORY_vFree(made);
  (void)T_HTML_s32PageNumber(url.c_str(), 18);
  (void)HTURL_isAbsolute(url.c_str());
  return 0;
}
