// A fuzzer's own host root: an empty folder under /tmp (with usr/tessix)
// that TESSIX_HOST_ROOT names for the whole run and that goes at its end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

inline const std::string& FUZZ_sHostRootBase() {
  static std::string base;
  return base;
}

inline void FUZZ_vRemoveHostRoot() {
  std::error_code ec;
  std::filesystem::remove_all(FUZZ_sHostRootBase(), ec);
}

// Makes /tmp/tessix-<name>-XXXXXX the host root; aborts when it cannot.
inline void FUZZ_vTempHostRoot(const char* pcName) {
  std::string pattern = std::string("/tmp/tessix-") + pcName + "-XXXXXX";
  const char* base = mkdtemp(pattern.data());
  if (base == nullptr) abort();
  const_cast<std::string&>(FUZZ_sHostRootBase()) = base;
  atexit(&FUZZ_vRemoveHostRoot);
  setenv("TESSIX_HOST_ROOT", base, 1);
  std::filesystem::create_directories(std::string(base) + "/usr/tessix");
}
