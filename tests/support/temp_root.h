// A folder of the test program's own under the temporary folder, named
// NAME.PID, made empty and removed again when the program ends (not when a
// death test's child does).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace temp_root {

inline std::string Make(const std::string& name) {
  static const pid_t owner = getpid();
  static std::vector<std::string>* const folders = [] {
    auto* list = new std::vector<std::string>;  // outlives the statics
    std::atexit([] {
      if (getpid() != owner) return;
      for (const std::string& f : *folders) {
        std::error_code ignored;
        std::filesystem::remove_all(f, ignored);
      }
    });
    return list;
  }();
  const std::string d = std::filesystem::temp_directory_path() / (name + "." + std::to_string(getpid()));
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  folders->push_back(d);
  return d;
}

// As Make, and the unit's host root is that folder.
inline std::string MakeHostRoot(const std::string& name) {
  std::string d = Make(name);
  setenv("TESSIX_HOST_ROOT", d.c_str(), 1);
  return d;
}

}  // namespace temp_root
