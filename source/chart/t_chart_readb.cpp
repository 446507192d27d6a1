// Readers of the older chart-engine interface and the chart scan.
#include "source/chart/t_chart_readb.h"

#include <ctype.h>
#include <stdio.h>
#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "source/chartengine/ch2_record.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/t_chart_image.h"
#include "source/chart/u_chart_generic.h"
#include "source/chartcache/u_chart_cache.h"
#include "source/core/h_database.h"
#include "source/core/u_file.h"
#include "source/platform/platform.h"

namespace {

// Per card slot (0 and 1): the kinds of chart files found there. Filled by
// T_CHART_READB_nInitCharts.
CHART_DEVICE_TYPE s_aChartDeviceType[2];
// Eight characters of name plus the terminator, per slot. The buffers are published by pointer
// through CCHA and CCH1.
char cFirstChartName[2][9];

constexpr S32 kMaxFilesPerCard = 372;
constexpr S32 kMaxInternalCharts = 100;

// Only these names are looked for in the internal flash, and in this order.
const char* const kInternalCharts[] = {
    "TST55F12.zv2", "TST56F12.zv2", "TST54F12.zv2", "TST52F64.zv2", "TST71F12.zv2", "PL022G64.zv2", "world.zv2",
    "AR-AL.zv2",    "CENTRAL.zv2",  "DE-TN.zv2",    "IL-IN-OH.zv2", "ME-PA.zv2",    "MI.zv2",       "ND-SD.zv2",
    "NMN.zv2",      "NM-TX.zv2",    "NWEST.zv2",    "SC-GA-FL.zv2", "SMN-IA.zv2",   "WEST.zv2",     "WI.zv2"};

// The name up to its first '.', at most 8 characters, upper-cased.
void vChartName(const char* name, char* out) {
  size_t n = 0;
  // E.g. "world.zv2" becomes "WORLD". A longer name is cut at eight characters, so out must hold
  // nine bytes.
  for (; name[n] != '\0' && name[n] != '.' && n < 8; n++) out[n] = (char)toupper((unsigned char)name[n]);
  out[n] = '\0';
}

struct DirEntry {
  std::string name;
  bool bDir;
  off_t size;
};

// The entries of a unit folder, in name order (the same order on every
// start, whatever the file system gives).
bool bListFolder(const std::string& unitPath, std::vector<DirEntry>* out) {
  const std::string dir = PLATFORM_sResolvePath(unitPath.c_str());
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  // Entries whose stat fails are left out of the list.
  while (const dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    struct stat st{};
    if (stat((dir + "/" + e->d_name).c_str(), &st) != 0) continue;
    out->push_back({e->d_name, S_ISDIR(st.st_mode), st.st_size});
  }
  closedir(d);
  // std::string comparison sorts by byte value, so upper-case names come before lower-case ones.
  std::sort(out->begin(), out->end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}

// Reads and loads the map directory of the entry's open file at a recovery
// point of its own: TRUE with the directory stored, FALSE when the status
// was bad, a read failed or the image memory has no room for it.
bool bLoadDirectory(CHARTCONFIG2* pEntry, MAPDIRECTORY2** ppDirectory, bool* pbNoRoom) {
  bool bLoaded = false;
  *pbNoRoom = false;
  // Any early return inside leaves bLoaded false and *ppDirectory unchanged.
  U_CHART_CACHE_bRecoveryPoint([&] {
    SINT n = 0;
    // 0x80000000 is the status accepted as success here. A negative map count is also refused.
    if (ch2_GetMapDirectoryCount(pEntry, &n) != 0x80000000u || n < 0) return;
    auto* dir = static_cast<MAPDIRECTORY2*>(T_CHART_pvMalloc(sizeof(MAPDIRECTORY2)));
    // With a count of zero, no header array is allocated and the directory gets no headers.
    auto* headers = dir != nullptr && n > 0
                        ? static_cast<MAPHEADER2*>(T_CHART_pvMalloc((U32)(sizeof(MAPHEADER2) * (size_t)n)))
                        : nullptr;
    if (dir == nullptr || (n > 0 && headers == nullptr)) {
      *pbNoRoom = true;
      return;
    }
    // The directory records room for n headers and starts empty before the engine loads it.
    dir->iNumOfMaps = 0;
    dir->iMaxMaps = n;
    dir->sMapHeader = headers;
    ch2_ClearMapDirectory(dir);
    SINT loaded = 0;
    if (ch2_LoadMapDirectory(pEntry, dir, &loaded) != 0x80000000u) return;
    *ppDirectory = dir;
    bLoaded = true;
  });
  return bLoaded;
}

void vPublishName(U32 slot, bool bFound) {
  // Publishes a null pointer when no name was found, rather than the buffer.
  H_DATABASE_bUpdateEverythingVoidPointer(slot == 0 ? FCID("CCHA") : FCID("CCH1"),
                                          bFound ? cFirstChartName[slot] : nullptr, P_NORMAL, D_POINTER, nullptr, DB_NO_TIMEOUT);
}

}  // namespace

// ------------------------------------------------------------ card kinds
BOOLEAN T_CHART_READB_bIsChartCard(U32 u32Slot) { return u32Slot < 2 ? s_aChartDeviceType[u32Slot].bChart : FALSE; }
BOOLEAN T_CHART_READB_bIsAnglerPackCard(U32 u32Slot) {
  return u32Slot < 2 ? s_aChartDeviceType[u32Slot].bAnglerPack : FALSE;
}
// Before any scan, the static buffers are zero, so the name is empty.
const char* T_CHART_READB_pcChartName(U32 u32Slot) { return u32Slot < 2 ? cFirstChartName[u32Slot] : ""; }

// ------------------------------------------------------------ chart scan
S32 T_CHART_READB_nInitCharts(CHARTCONFIG2* pList, MAPDIRECTORY2** ppDirectories) {
  // Every entry is cleared first, so entries past the returned count read as no chart.
  for (S32 k = 0; k < CHART_MAX_CHARTS; k++) {
    pList[k] = CHARTCONFIG2{-1, FALSE, 0};
    ppDirectories[k] = nullptr;
  }
  // i indexes pList across both slots and the flash, so each source fills the entries after the
  // previous one. n counts one card's entries against its limit.
  S32 i = 0;
  for (U32 slot = 0; slot < 2; slot++) {
    s_aChartDeviceType[slot] = CHART_DEVICE_TYPE{FALSE, FALSE};
    bool bNameFound = false;
    BOOLEAN bMounted = FALSE;
    // An unmounted or unreadable slot is skipped with its kind flags cleared, but its published
    // name is left as it was.
    if (!H_DATABASE_bFetchBoolean(slot == 0 ? FCID("CSD0") : FCID("CSD1"), &bMounted) || !bMounted) continue;
    char* pcDevice = U_FILE_psCreateDeviceName("mmc", (U8)slot);
    if (pcDevice == nullptr) continue;
    const std::string device = pcDevice;
    H_MEMORY_vFree(pcDevice);
    // A lake-chart card: named by the lake-chart library, not scanned for
    // vector chart files.
    if (U_CHART_GENERIC_bIsChartCardValid(slot, DEPTHORA_BASE) || U_CHART_GENERIC_bIsChartCardValid(slot, DEPTHORA_BASE)) {
      // The card is marked as a chart card and named by the library. None of its files enter
      // pList.
      s_aChartDeviceType[slot].bChart = TRUE;
      const char* pcName = U_CHART_GENERIC_pcChartCardName(slot);
      snprintf(cFirstChartName[slot], sizeof(cFirstChartName[slot]), "%s", pcName != nullptr ? pcName : "");
      vPublishName(slot, true);
      continue;
    }
    std::vector<DirEntry> root;
    if (bListFolder(device, &root)) {
      // In name order, the first empty regular file in the card's root gives the chart name.
      for (const DirEntry& e : root) {
        if (!e.bDir && e.size == 0) {
          vChartName(e.name.c_str(), cFirstChartName[slot]);
          bNameFound = true;
          break;
        }
      }
    }
    const std::string folder = device + "ZAVIDODA/CHARTS/";
    std::vector<DirEntry> files;
    if (!bListFolder(folder, &files)) continue;
    S32 n = 0;
    for (const DirEntry& e : files) {
      if (n >= kMaxFilesPerCard || i >= CHART_MAX_CHARTS) break;
      if (e.bDir) continue;
      const char* name = e.name.c_str();
      CHART_FILETYPE type;
      UCHAR select = 0;
      // Select codes are 2 and 3 for slot 0 and 4 and 5 for slot 1. ZP2, PSG, PP and AP files keep
      // 0.
      if (U_FILE_bCheckExtension(name, "ZV2")) {
        s_aChartDeviceType[slot].bChart = TRUE;
        select = slot == 0 ? 2 : 4;
        type = CHART_FILETYPE_ZV2;
      } else if (U_FILE_bCheckExtension(name, "ZV3")) {
        s_aChartDeviceType[slot].bAnglerPack = TRUE;
        select = slot == 0 ? 3 : 5;
        type = CHART_FILETYPE_ZV2;
      } else if (U_FILE_bCheckExtension(name, "ZP2")) {
        type = CHART_FILETYPE_ZP2;
      } else if (U_FILE_bCheckExtension(name, "PSG")) {
        type = CHART_FILETYPE_PSG;
      } else if (U_FILE_bCheckExtension(name, "PP")) {
        type = CHART_FILETYPE_PP;
      } else if (U_FILE_bCheckExtension(name, "AP")) {
        type = CHART_FILETYPE_AP;
      } else {
        continue;
      }
      // Without a name from the root, the first ZV2 or ZV3 file in name order names the card.
      if (type == CHART_FILETYPE_ZV2 && !bNameFound) {
        vChartName(name, cFirstChartName[slot]);
        bNameFound = true;
      }
      const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, (folder + e.name).c_str(), type);
      // Published after each file, so the name is in the database even if the scan stops on this
      // card.
      vPublishName(slot, bNameFound);
      CHARTCONFIG2& entry = pList[i];
      entry.iChartId = id == CHART_CACHE_NO_CHART ? -1 : (SINT)id;
      entry.ucChartSelectFileType = select;
      // ZP2 and AP files are counted without a map directory, even when the cache could not open
      // them.
      if (type == CHART_FILETYPE_ZP2 || type == CHART_FILETYPE_AP) {
        entry.bDeviceIsRemovable = TRUE;
        i++;
        n++;
        continue;
      }
      // A failed open clears the entry and leaves i unchanged, so the next file reuses the same
      // entry.
      if (id == CHART_CACHE_NO_CHART) {
        entry = CHARTCONFIG2{-1, FALSE, 0};
        continue;
      }
      bool bNoRoom = false;
      if (bLoadDirectory(&entry, &ppDirectories[i], &bNoRoom)) {
        entry.bDeviceIsRemovable = TRUE;
        i++;
        n++;
        continue;
      }
      // Running out of image memory closes this file and ends the scan of this card. The other
      // slot and the flash are still scanned.
      if (bNoRoom) {
        log_me("Chart card in slot %u: no image memory left for \"%s\"; the rest of the card is skipped", slot,
               name);
        U_CHART_CACHE_vCloseChartFile(id);
        entry = CHARTCONFIG2{-1, FALSE, 0};
        break;
      }
      // A directory that failed to load for another reason keeps its place in the list as no chart
      // and is counted.
      entry.iChartId = -1;
      i++;
    }
  }
  // Internal flash.
  char* pcFlash = U_FILE_psCreateDeviceName("mvn", 0);
  if (pcFlash != nullptr) {
    const std::string folder = std::string(pcFlash) + "ZAVIDODA/CHARTS/";
    H_MEMORY_vFree(pcFlash);
    S32 nInternal = 0;
    for (const char* name : kInternalCharts) {
      // The loop ends at whichever comes first, the overall list limit or the internal limit.
      if (i >= CHART_MAX_CHARTS || nInternal >= kMaxInternalCharts) break;
      const std::string path = folder + name;
      struct stat st{};
      // A listed chart that is missing from the flash is skipped.
      if (stat(PLATFORM_sResolvePath(path.c_str()).c_str(), &st) != 0) continue;
      const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_FLASHNAND, path.c_str(), CHART_FILETYPE_ZV2);
      if (id == CHART_CACHE_NO_CHART) continue;
      CHARTCONFIG2& entry = pList[i];
      entry = CHARTCONFIG2{(SINT)id, FALSE, 0};
      bool bNoRoom = false;
      if (bLoadDirectory(&entry, &ppDirectories[i], &bNoRoom)) {
        entry.ucChartSelectFileType = CHART_SELECT_INTERNAL;
        i++;
        nInternal++;
        continue;
      }
      if (bNoRoom) {
        log_me("Internal chart \"%s\": no image memory left; skipped", name);
        U_CHART_CACHE_vCloseChartFile(id);
        entry = CHARTCONFIG2{-1, FALSE, 0};
        break;
      }
      entry.iChartId = -1;
      i++;
    }
  }
  // The number of pList entries used. ppDirectories holds a directory at each index where one was
  // loaded, and null elsewhere.
  return i;
}
