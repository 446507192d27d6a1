// A card in slot 0 as the kernel shows it to the unit: its entry under
// /sys/class/mmc_host and its device nodes under /dev, both naming the
// folder that holds the card's files; and the card taken out.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

inline void TEST_vInsertCard(const std::string& root, const std::string& folder) {
  namespace fs = std::filesystem;
  const std::string sys = root + "/sys/class/mmc_host/mmc1/mmc1:0001";
  fs::create_directories(sys + "/block/mmcblk1");
  std::ofstream(sys + "/cid") << "035344535530344780000000010000e1\n";
  std::ofstream(sys + "/type") << "SD\n";
  fs::create_directories(root + "/dev");
  fs::create_directories(root + "/mnt/mmc0");
  fs::create_directories(root + "/mnt/mmc1");
  fs::create_symlink(folder, root + "/dev/mmcblk1");
  fs::create_symlink(folder, root + "/dev/mmcblk1p1");
}

// The card taken out of slot 0 again.
inline void TEST_vRemoveCard(const std::string& root) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::remove(root + "/dev/mmcblk1p1", ec);
  fs::remove(root + "/dev/mmcblk1", ec);
  fs::remove_all(root + "/sys/class/mmc_host/mmc1/mmc1:0001", ec);
}
