// The lake-chart wrapper.
#include "source/chart/u_chart_generic.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "source/base/cmd_id.h"
#include "source/common/mmc_types.h"
#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_chart.h"
#include "source/lakechart/cl_contour.h"
#include "source/lakechart/cl_text.h"
#include "source/lakechart/cl_heap.h"
#include "source/lsvc/l_tables.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/t_chart_image.h"
#include "source/chart/t_chart_view.h"
#include "source/core/h_database.h"
#include "source/core/u_file.h"
#include "source/graphics/g_bitmap.h"
#include "source/navcalc/nv_calc.h"
#include "source/nav/nav_upcalls.h"
#include "source/navcalc/u_nav.h"

namespace {

struct PathRow {
  const char* pcId;
  const char* pcDir;
};
const PathRow DEPTHORA_PATH_TABLE[MAX_DEPTHORA_DIR] = {
    {"", ""},           {"T0", "AER/"},     {"A0", "AC/"},      {"A1", "AC1/"},       {"A2", "AC2/"},
    {"A3", "AC3/"},     {"S0", "SI/"},      {"S1", "SI1/"},     {"S2", "SI2/"},       {"S3", "SI3/"},
    {"I0", "IMG/"},     {"I1", "IMG1/"},    {"I2", "IMG2/"},    {"I3", "IMG3/"},      {"B0", "BT/"},
    {"B1", "BT1/"},     {"B2", "BT2/"},     {"B3", "BT3/"},     {"U0", "AUX/"},       {"U1", "AUX1/"},
    {"U2", "AUX2/"},    {"U3", "AUX3/"},    {"C0", "Custom/"},  {"C1", "Custom1/"},   {"C2", "Custom2/"},
    {"C3", "Custom3/"}, {"T3", "TOPO/"},    {"N0", "NOAA/"},    {"S4", "SHADED/"},    {"H0", "HIST/"},
    {"W0", "WTHR/"},    {"T4", "TIDE/"},    {"S5", "SMSL/"},    {"U4", "UPDT/"},      {"N1", "NOTMAR/"},
    {"F0", "FRPT/"},    {"R0", "REGS/"},    {"T1", "AER/"},     {"T2", "AER/"},       {"91", "AER1991/"},
    {"92", "AER1992/"}, {"99", "AER1999/"}, {"00", "AER2000/"}, {"01", "AER2001/"},   {"02", "AER2002/"},
    {"03", "AER2003/"}, {"04", "AER2004/"}, {"05", "AER2005/"}, {"06", "AER2006/"},   {"07", "AER2007/"},
    {"08", "AER2008/"}, {"09", "AER2009/"}, {"10", "AER2010/"}, {"11", "AER2011/"},   {"12", "AER2012/"},
    {"13", "AER2013/"}, {"14", "AER2014/"}, {"15", "AER2015/"}, {"16", "AER2016/"},   {"17", "AER2017/"},
    {"18", "AER2018/"}, {"19", "AER2019/"}, {"20", "AER2020/"}};

struct Instance {
  ClInstanceHandle hInstance = nullptr;
  ClBitmap bitmap{};
  ClPalette* pPalette = nullptr;
  void* pHeap = nullptr;
  U32 u32HeapSize = 0;
  ClEnumTextHandle hEnumText = nullptr;
  char* pcText = nullptr;  // TEXT_LENGTH + 1 bytes from the platform heap
  U32 u32TextPos = 0;
  U32 u32TextLength = 0;
};
constexpr U32 TEXT_LENGTH = 512;
Instance s_Instance;
U_CHART_GENERIC_CHART_SOURCE_MODE s_eMode = CSM_NORMAL;
char s_acPath[8] = "";
U8* s_pu8Heap = nullptr;
U8* s_pu8Bitmap = nullptr;
char s_acCardName[2][12];
double s_dScaleAdjustment = 1.0;
struct FolderInfo {
  U32 u32TotalFolders;
  U32 u32FolderArray[MAX_DEPTHORA_DIR];
};
FolderInfo s_aFolders[2];
bool s_bFontsTraced = false;
// The contour-follow states the library handed out for the open lake chart:
// they live in its heap and go with it.
constexpr int MAX_CONTOUR_STATES = 32;
void* s_apvContourStates[MAX_CONTOUR_STATES];

bool bKnownContourState(const void* h) {
  if (h == nullptr) return false;
  for (void* p : s_apvContourStates)
    if (p == h) return true;
  return false;
}
// Keeps h among the live states; false (h cleared) when the table is full.
bool bAddContourState(void* h) {
  for (void*& p : s_apvContourStates)
    if (p == nullptr) {
      p = h;
      return true;
    }
  log_me("lake chart: more than %d contour-follow states held; the new one is dropped", MAX_CONTOUR_STATES);
  LIMNORAKeelarClear(static_cast<KeelarState*>(h));
  return false;
}

struct Lock {
  MUTEX m;
  explicit Lock(MUTEX mm) : m(mm) { L_MUTEX_LockWait(m); }
  ~Lock() { L_MUTEX_Unlock(m); }
};
constexpr MUTEX kLakeMutex = (MUTEX)71;
constexpr MUTEX kRenderMutex = (MUTEX)104;

// The mount path of the device followed by the folder; "" when none.
std::string sFolderPath(U32 u32Device, U32 u32Folder) {
  if (u32Folder >= MAX_DEPTHORA_DIR) return "";
  char* pcDevice = U_FILE_psCreateDeviceName("mmc", (U8)u32Device);
  if (pcDevice == nullptr) return "";
  std::string s = std::string(pcDevice) + DEPTHORA_PATH_TABLE[u32Folder].pcDir;
  H_MEMORY_vFree(pcDevice);
  return s;
}

bool bHasSetup(const std::string& folder) {
  FILE* f = db_fopen((folder + "Limnora/setup.bin").c_str(), "rb");
  if (f == nullptr) return false;
  fclose(f);
  return true;
}

void vSetPath(U32 u32Device, U32 u32Folder) {
  snprintf(s_acPath, sizeof(s_acPath), "%u%s", (unsigned)u32Device,
           u32Folder < MAX_DEPTHORA_DIR ? DEPTHORA_PATH_TABLE[u32Folder].pcId : "");
}

void vWriteMode(void) { H_DATABASE_bUpdateValueU32(FCID("IPCS"), s_eMode, 2); }

// Mutex 71 held.
void vCloseLocked(void) {
  if (s_eMode == CSM_NORMAL) return;
  if (s_eMode == CSM_LIMNORA) {
    if (s_Instance.hEnumText != nullptr) ClEndEnumObjectsText(s_Instance.hEnumText);
    if (s_Instance.hInstance != nullptr) ClDestroyInstance(s_Instance.hInstance);
    for (void*& p : s_apvContourStates) p = nullptr;
    s_bFontsTraced = false;
    if (s_Instance.pcText != nullptr) H_MEMORY_vFree(s_Instance.pcText);
    s_Instance = Instance{};
    void* back = nullptr;
    ClReleaseHeap(&back);
    s_pu8Heap = nullptr;
    s_pu8Bitmap = nullptr;
  }
  s_eMode = CSM_NORMAL;
  vWriteMode();
  log_me("lake chart: closed");
}

double dBase(S32 nYMM) {
  const U16 s = U_NAV_u16ScalingMMPerKm(nYMM);
  return s == 0 ? 0.0 : 1024.0 / s * 1048576.0;
}

CL_BOOL bAbort(ClInstanceHandle, long) { return U_CHART_GENERIC_bAbortCallBack_Limnora() ? 1 : 0; }

S32 nDepth(const char* key, bool bMetric) {
  F32 d = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &d, &bValid) ||
      !bValid)
    return 0;
  if (bMetric) return (S32)(d * 4.0f);
  return (S32)lround((double)d * 3.280839895013123);
}

}  // namespace

void U_CHART_GENERIC_vChartCardOpen(U32 u32Device, U32 u32Folder, S32 nWidth, S32 nHeight) {
  Lock lock(kLakeMutex);
  vCloseLocked();
  const std::string folder = sFolderPath(u32Device, u32Folder);
  if (!folder.empty() && bHasSetup(folder)) {
    const U32 heap = (U32)lrint((double)nWidth * nHeight * 4.0 + (double)nWidth * 3.0 * nHeight);
    if (s_pu8Heap == nullptr) s_pu8Heap = static_cast<U8*>(T_CHART_pvMalloc(heap));
    if (s_pu8Bitmap == nullptr) s_pu8Bitmap = static_cast<U8*>(T_CHART_pvMalloc((U32)(nWidth * nHeight)));
    if (s_pu8Heap == nullptr || s_pu8Bitmap == nullptr) {
      log_me("lake chart: no image memory left for its heap; not opened");
    } else if (ClSetHeap(s_pu8Heap, heap)) {
      vSetPath(u32Device, u32Folder);
      s_Instance.hInstance = ClCreateInstance(folder.c_str());
      if (s_Instance.hInstance == nullptr) {
        void* back = nullptr;
        ClReleaseHeap(&back);
        s_Instance.pPalette = nullptr;
      } else {
        ClGetChartPalette(s_Instance.hInstance, &s_Instance.pPalette);
        s_Instance.bitmap = ClBitmap{nWidth, nHeight, s_pu8Bitmap};
        s_Instance.pHeap = s_pu8Heap;
        s_Instance.u32HeapSize = heap;
        s_Instance.hEnumText = nullptr;
        s_Instance.u32TextPos = 0;
        s_Instance.u32TextLength = TEXT_LENGTH;
        if (s_Instance.pcText == nullptr) s_Instance.pcText = static_cast<char*>(H_MEMORY_pvMalloc(TEXT_LENGTH + 1));
        s_Instance.pcText[0] = '\0';
        s_eMode = CSM_LIMNORA;
        log_me("lake chart: \"%s\" open", folder.c_str());
        U32 scale = 0;
        BOOLEAN bValid = FALSE;
        if (H_DATABASE_bFetchU32(FCID("SNCS"), &scale, &bValid) && bValid && scale <= 8)
          H_DATABASE_bUpdateValueU32(FCID("SNCS"), scale + 1, 2);
      }
    }
  }
  T_CHART_vSetLakeChartOpen(s_eMode != CSM_NORMAL ? TRUE : FALSE);
  vWriteMode();
}

void U_CHART_GENERIC_vChartCardOpen_LimnoraDualMMCPath(U32 u32Device, U32 u32Folder, S32 nWidth, S32 nHeight) {
  (void)nWidth, (void)nHeight;
  Lock lock(kRenderMutex);
  const std::string folder = sFolderPath(u32Device, u32Folder);
  vSetPath(u32Device, u32Folder);
  if (s_Instance.hInstance == nullptr) return;
  if (!ClCreatePath(s_Instance.hInstance, folder.c_str())) {
    // The library gave the instance up: the lake chart is closed now.
    log_me("lake chart: folder \"%s\" cannot be opened; the lake chart is closed", folder.c_str());
    Lock lake(kLakeMutex);
    s_Instance.hInstance = nullptr;
    vCloseLocked();
    T_CHART_vSetLakeChartOpen(FALSE);
  }
}

void U_CHART_GENERIC_vChartCardClose(void) {
  Lock lock(kLakeMutex);
  vCloseLocked();
  T_CHART_vSetLakeChartOpen(FALSE);
}

BOOLEAN CHART_GENERIC_bIsChartCardOpen(void) { return s_eMode != CSM_NORMAL ? TRUE : FALSE; }

BOOLEAN U_CHART_GENERIC_bIsChartCardValid(U32 u32Device, U32 u32Folder) {
  Lock lock(kLakeMutex);
  const std::string folder = sFolderPath(u32Device, u32Folder);
  return !folder.empty() && bHasSetup(folder) ? TRUE : FALSE;
}

const char* U_CHART_GENERIC_pcChartCardName(U32 u32Device) {
  if (u32Device > 1) return nullptr;
  Lock lock(kLakeMutex);
  char* buf = s_acCardName[u32Device];
  buf[0] = '\0';
  const std::string folder = sFolderPath(u32Device, DEPTHORA_BASE);
  if (folder.empty() || !bHasSetup(folder) || !ClChartCardName(folder.c_str(), buf, 11)) buf[0] = '\0';
  buf[10] = '\0';
  return buf;
}

U32 U_CHART_GENERIC_vScanDepthoraFolders(U32 u32Device) {
  if (u32Device > 1) return 0;
  Lock lock(kLakeMutex);
  FolderInfo& info = s_aFolders[u32Device];
  U32 n = 0;
  for (U32 i = 0; i < MAX_DEPTHORA_DIR; i++) {
    if (i == DEPTHORA_SAT_LAND || i == DEPTHORA_SAT_CONTOUR) continue;
    const std::string folder = sFolderPath(u32Device, i);
    if (!folder.empty() && bHasSetup(folder)) info.u32FolderArray[n++] = i;
  }
  info.u32TotalFolders = n == 1 ? 0 : n;
  return info.u32TotalFolders;
}

BOOLEAN CHART_GENERIC_bIsFolderOnCard(U32 u32Count, U32 u32Device, U32 u32Folder) {
  if (u32Device > 1 || u32Count == 0 || u32Folder == DEPTHORA_SAT_LAND || u32Folder == DEPTHORA_SAT_CONTOUR)
    return FALSE;
  const FolderInfo& info = s_aFolders[u32Device];
  for (U32 i = 0; i < u32Count && i < MAX_DEPTHORA_DIR; i++)
    if (info.u32FolderArray[i] == u32Folder) return TRUE;
  return FALSE;
}

void U_CHART_GENERIC_vGetFolderPathID(U32 u32Folder, char* pcOut) {
  const char* id = u32Folder < MAX_DEPTHORA_DIR ? DEPTHORA_PATH_TABLE[u32Folder].pcId : "";
  strncpy(pcOut, id, 3);
}

void U_CHART_GENERIC_vGetCurrentPathName(char* pcOut) { memcpy(pcOut, s_acPath, sizeof(s_acPath)); }

void U_CHART_GENERIC_vGetDeviceAndFolderPath(const char* pcPath, U32* pu32Device, U32* pu32Folder) {
  if (pcPath == nullptr || pcPath[0] == '\0') {
    *pu32Device = s_acPath[0] >= '0' ? (U32)(s_acPath[0] - '0') : 0;
    *pu32Folder = 0;
    return;
  }
  *pu32Device = (U32)(pcPath[0] - '0');
  if (pcPath[1] == '\0') {
    *pu32Folder = 0;
    return;
  }
  for (U32 i = 0; i < MAX_DEPTHORA_DIR; i++) {
    if (strcmp(DEPTHORA_PATH_TABLE[i].pcId, pcPath + 1) == 0) {
      *pu32Folder = i;
      return;
    }
  }
}

ERRORCODE U_CHART_GENERIC_vRenderChart(NAV_VIEW_INFO* pView) {
  Lock lock(kLakeMutex);
  if (U_CHART_GENERIC_bIsPOSMode()) {
    U32 mbox = 0;
    BOOLEAN bValid = FALSE;
    if (!H_DATABASE_bFetchU32(FCID("TMMC"), &mbox, &bValid) || !bValid) return CHART_STOPPED;
    auto* msg = static_cast<MSG_LOAD_LIMNORA_IMAGE*>(H_MEMORY_pvMalloc(sizeof(MSG_LOAD_LIMNORA_IMAGE)));
    memset(msg, 0, sizeof(*msg));
    msg->Header.Cmd = CMD_ID_LOAD_LIMNORA_IMAGE;
    msg->pBitmap = pView->pBitmap;
    if (L_MBOX_Send((MBOX)mbox, msg, 3, 0) != lsSUCCESS) H_MEMORY_vFree(msg);
    return CHART_OK;
  }
  if (s_eMode != CSM_LIMNORA || s_Instance.hInstance == nullptr || s_Instance.pPalette == nullptr) return CHART_STOPPED;
  BITMAP* b = pView->pBitmap;
  const S32 w = b->pixels_wide < s_Instance.bitmap.iWidth ? b->pixels_wide : s_Instance.bitmap.iWidth;
  const S32 h = b->pixels_high < s_Instance.bitmap.iHeight ? b->pixels_high : s_Instance.bitmap.iHeight;
  ClBitmap out{w, h, s_pu8Bitmap};
  POSITION pos{0, 0};
  nv_MeterToDegr(&pView->ptOffsetCenterMM, &pos);
  ClRenderChartParams p{};
  p.dblLatitude = pos.lat;
  p.dblLongitude = pos.lon;
  p.dblScale = pView->nPixelsPerMMM != 0 ? dBase(pView->ptOffsetCenterMM.y) / pView->nPixelsPerMMM : 1.0;
  U32 orientation = 0;
  H_DATABASE_bFetchU32(FCID("SCOR"), &orientation);
  p.bIsNorthUp = pView->nChartRotation == 0 && orientation == 0 ? 1 : 0;
  p.iHeadingRotation = pView->nChartRotation;
  const bool bMetric = IsDepthoraMetric() != 0;
  p.iLakeLevelOffset = nDepth("SCLO", bMetric);
  p.iHighlightDepth = nDepth("SCHD", bMetric);
  p.iHighlightDepthRange = nDepth("SCHR", bMetric);
  p.iSafetyDepth = nDepth("SCHZ", bMetric);
  p.bShowSafetyDepths = p.iSafetyDepth != 0 ? 1 : 0;
  U32 colours = 4;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SCDC"), &colours, &bValid) || !bValid) colours = 4;
  p.iWantDepthColors = (int)colours;
  BOOLEAN bContours = TRUE;
  p.iWantContourLines = H_DATABASE_bFetchBoolean(FCID("SCCL"), &bContours, &bValid) && bValid && !bContours ? 0 : 1;
  const ClError e = ClRenderChart(s_Instance.hInstance, &p, &out, &bAbort, 0);
  if (e >= clError_FontFileIo && e <= clError_FontFileInvalid) {
    // The picture is whole; only its texts are missing.
    if (!s_bFontsTraced) {
      log_me("lake chart: the card's font list \"fonts.txt\" cannot be used (error %d): the chart is drawn without "
             "labels", (int)e);
      s_bFontsTraced = true;
    }
  } else if (e != clError_Success) {
    if (e == clError_ChartRenderAbort) T_CHART_bCheckpointDetailed();
    return CHART_STOPPED;
  }
  const ClPalette* pal = s_Instance.pPalette;
  for (S32 y = 0; y < h; y++) {
    for (S32 x = 0; x < w; x++) {
      const ClColor& c = pal->colors[s_pu8Bitmap[(size_t)y * w + x]];
      G_PIXEL_vPut(b, x, y, (COLOR)((c.ucRed / 8) * 2048 + (c.ucGreen / 4) * 32 + c.ucBlue / 8));
    }
  }
  return CHART_OK;
}

BOOL U_CHART_GENERIC_bAbortCallBack_Limnora(void) { return T_CHART_bAbortDetailedRender(); }

double U_CHART_GENERIC_fScaleAdjustment(const NAV_VIEW_INFO* pView) {
  if (s_eMode != CSM_LIMNORA) return s_dScaleAdjustment = 1.0;
  if (pView == nullptr || pView->nPixelsPerMMM == 0) return s_dScaleAdjustment;
  const double a = dBase(pView->ptOffsetCenterMM.y) / pView->nPixelsPerMMM;
  const double c = ClAdjustToClosestScale(a);
  if (c > 0) s_dScaleAdjustment = a / c;
  return s_dScaleAdjustment;
}

namespace {

// The radius (metres) around a position that the chart view's current
// scale ICPM covers in 25 pixels and its metres per pixel; 20 m and 0
// without a scale.
void vTextDistances(double dLatitude, double dLongitude, double* pdRadius, double* pdPerPixel) {
  *pdRadius = 20.0;
  *pdPerPixel = 0.0;
  S32 icpm = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ICPM"), &icpm, &bValid) || !bValid || icpm <= 0) return;
  POSITION pos{dLatitude, dLongitude};
  POINT mm{0, 0};
  if (nv_DegrToMeter(&pos, &mm) != NV_SUCCESS) return;
  const double b = dBase(mm.y);
  if (b <= 0) return;
  *pdRadius = b * 25.0 / icpm;
  *pdPerPixel = b / icpm;
}

}  // namespace

BOOLEAN U_CHART_GENERIC_bEnumChartInfoBegin(double dLatitude, double dLongitude) {
  double dRadius = 0, dPerPixel = 0;
  vTextDistances(dLatitude, dLongitude, &dRadius, &dPerPixel);
  Lock lock(kLakeMutex);
  if (s_eMode != CSM_LIMNORA || s_Instance.hInstance == nullptr || s_Instance.pcText == nullptr) return FALSE;
  // An enumeration left without its end is ended here: its handle lives in
  // the library's heap.
  if (s_Instance.hEnumText != nullptr) ClEndEnumObjectsText(s_Instance.hEnumText);
  s_Instance.hEnumText = nullptr;
  s_Instance.u32TextPos = 0;
  s_Instance.pcText[0] = '\0';
  ClEnumTextHandle h = nullptr;
  if (ClBeginEnumObjectsText(s_Instance.hInstance, dLatitude, dLongitude, dRadius, dPerPixel, &h) != 1 ||
      h == nullptr)
    return FALSE;
  s_Instance.hEnumText = h;
  return TRUE;
}

const char* U_CHART_GENERIC_pcEnumChartInfoNext(void) {
  Lock lock(kLakeMutex);
  if (s_eMode != CSM_LIMNORA || s_Instance.hEnumText == nullptr || s_Instance.pcText == nullptr) return nullptr;
  char* text = s_Instance.pcText;
  for (;;) {
    U32& pos = s_Instance.u32TextPos;
    while (text[pos] == '\t' || text[pos] == '\n') pos++;
    if (text[pos] == '\0') {
      // The current text is used up: the next object's.
      if (!ClEnumNextObjectText(s_Instance.hEnumText, text, (int)s_Instance.u32TextLength)) {
        text[0] = '\0';
        pos = 0;
        return nullptr;
      }
      text[s_Instance.u32TextLength - 1] = '\0';
      pos = 0;
      continue;
    }
    char* token = text + pos;
    U32 end = pos;
    while (text[end] != '\0' && text[end] != '\t' && text[end] != '\n') end++;
    pos = text[end] == '\0' ? end : end + 1;
    text[end] = '\0';
    char* cr = strchr(token, '\r');
    if (cr != nullptr) *cr = '\0';
    return token;
  }
}

void U_CHART_GENERIC_pcEnumChartInfoEnd(void) {
  Lock lock(kLakeMutex);
  if (s_Instance.hEnumText != nullptr) ClEndEnumObjectsText(s_Instance.hEnumText);
  s_Instance.hEnumText = nullptr;
  s_Instance.u32TextPos = 0;
  if (s_Instance.pcText != nullptr) s_Instance.pcText[0] = '\0';
}

void* U_CHART_GENERIC_vLimnoraPilotInit(double dLatitude, double dLongitude, int nMaxTrackPoints,
                                        double dTrackPointSpacing, char* pcPickText, int* pnPickDepth,
                                        int* pnAzimuthFromStart, int* pnDeeperFlag, int* pnUserPicked) {
  double dRadius = 0, dPerPixel = 0;
  vTextDistances(dLatitude, dLongitude, &dRadius, &dPerPixel);
  if (pcPickText != nullptr) pcPickText[0] = '\0';
  Lock lock(kLakeMutex);
  if (s_eMode != CSM_LIMNORA || s_Instance.hInstance == nullptr) return nullptr;
  void* h = ClLIMNORAPilotInit(s_Instance.hInstance, dLatitude, dLongitude, dRadius, nMaxTrackPoints,
                               dTrackPointSpacing, pcPickText, pnPickDepth, pnAzimuthFromStart, pnDeeperFlag,
                               pnUserPicked);
  if (h != nullptr && !bAddContourState(h)) return nullptr;
  return h;
}

// The contour-follow calls of the navigation task. It calls them holding
// RES_LIMNORA_XJIMAGE (104) or RES_NAV_DATA (9) or both, 104 first; the
// library's mutex 71 is taken last, inside, and nothing here takes 104 or
// 9 while holding 71. A state not handed out for the open lake chart (one
// of a chart since closed) is left alone.
namespace {

ClRgb tRgb(const FTC_RGBQUAD& c) { return ClRgb{c.red, c.green, c.blue, 0}; }

void* pvRequestTrack(void* h, int nKind, double dLon, double dLat, double, double, float fOffset, int nMargin,
                     int nOption, int nWantDepths) {
  Lock lock(kLakeMutex);
  if (s_eMode != CSM_LIMNORA || !bKnownContourState(h)) return nullptr;
  KeelarState* r = LIMNORAKeelarRequestTrack(static_cast<KeelarState*>(h), nKind, dLat, dLon, fOffset, nMargin,
                                             nOption, nWantDepths);
  if (r == nullptr) {
    log_me("lake chart: contour request %d gave no track", nKind);
    return nullptr;
  }
  return bAddContourState(r) ? r : nullptr;
}

// The points and depths are copied out of the library's heap, which a
// card's closing takes back: they stay valid until the next call.
std::vector<FTC_POINT> s_vecTrack;
std::vector<int> s_vecDepths;

FTC_POINT* ptTrack(void* h, int* pnCount) {
  Lock lock(kLakeMutex);
  if (pnCount != nullptr) *pnCount = 0;
  if (s_eMode != CSM_LIMNORA || !bKnownContourState(h)) return nullptr;
  S32 n = 0;
  const ClTrackPoint* p = GetFTCTrack(static_cast<KeelarState*>(h), &n);
  if (p == nullptr || n <= 0) return nullptr;
  s_vecTrack.resize((size_t)n);
  for (S32 i = 0; i < n; i++) s_vecTrack[(size_t)i] = FTC_POINT{p[i].x, p[i].y};
  if (pnCount != nullptr) *pnCount = n;
  return s_vecTrack.data();
}

int* pnTrackDepths(void* h, int* pnCount) {
  Lock lock(kLakeMutex);
  if (pnCount != nullptr) *pnCount = 0;
  if (s_eMode != CSM_LIMNORA || !bKnownContourState(h)) return nullptr;
  S32 n = 0;
  const S32* d = GetFTCTrackDepths(static_cast<KeelarState*>(h), &n);
  if (d == nullptr || n <= 0) return nullptr;
  s_vecDepths.assign(d, d + n);
  if (pnCount != nullptr) *pnCount = n;
  return s_vecDepths.data();
}

void vClear(void* h) {
  Lock lock(kLakeMutex);
  if (s_eMode != CSM_LIMNORA || !bKnownContourState(h)) return;
  for (void*& p : s_apvContourStates)
    if (p == h) p = nullptr;
  LIMNORAKeelarClear(static_cast<KeelarState*>(h));
}

void vHighlight(void* h, FTC_RGBQUAD colour, int nWidth) {
  Lock lock(kLakeMutex);
  if (s_eMode != CSM_LIMNORA) return;
  LIMNORAKeelarEnableSelectedContourHighlight(bKnownContourState(h) ? static_cast<KeelarState*>(h) : nullptr,
                                              tRgb(colour), nWidth);
}

void vSelectionImage(void* h, const FTC_RGBQUAD* pColours, int nWidth, int nDashed) {
  Lock lock(kLakeMutex);
  if (s_eMode != CSM_LIMNORA || !bKnownContourState(h) || pColours == nullptr) return;
  LIMNORAKeelarEnableSelectionImage(static_cast<KeelarState*>(h), tRgb(pColours[0]), tRgb(pColours[1]), nWidth,
                                    nDashed);
}

}  // namespace

void LAKECHART_vInstall(void) {
  U_CHART_GENERIC_vLIMNORAPilotInit_Install(&U_CHART_GENERIC_vLimnoraPilotInit);
  LIMNORAKeelarRequestTrack_Install(&pvRequestTrack);
  GetFTCTrack_Install(&ptTrack);
  GetFTCTrackDepths_Install(&pnTrackDepths);
  LIMNORAKeelarClear_Install(&vClear);
  LIMNORAKeelarEnableSelectedContourHighlight_Install(&vHighlight);
  LIMNORAKeelarEnableSelectionImage_Install(&vSelectionImage);
}

namespace {

// The open instance, mutex 71 held; null without a lake chart.
ClInstanceHandle hLakeList(void) { return s_eMode == CSM_LIMNORA ? s_Instance.hInstance : nullptr; }

char s_acLakeInfo1[80];
char s_acLakeInfo2[80];
char s_acHiDefCode[3];

}  // namespace

int CHART_GENERIC_nLakeListGetNumberOfRecords(void) {
  Lock lock(kLakeMutex);
  const ClInstanceHandle h = hLakeList();
  return h == nullptr ? 0 : ClLakeListGetNumberOfRecords(h);
}

BOOLEAN U_CHART_GENERIC_bLakeListIsRecordValid(U32 u32Index) {
  Lock lock(kLakeMutex);
  const ClInstanceHandle h = hLakeList();
  return h != nullptr && u32Index <= 0x7FFFFFFFu && ClLakeListIsRecordValid(h, (int)u32Index) ? TRUE : FALSE;
}

const char* U_CHART_GENERIC_pcLakeListGetName(U32 u32Index) {
  Lock lock(kLakeMutex);
  const ClInstanceHandle h = hLakeList();
  return h == nullptr || u32Index > 0x7FFFFFFFu ? nullptr : ClLakeListGetLakeName(h, (int)u32Index);
}

double U_CHART_GENERIC_fLakeListGetLatitude(U32 u32Index) {
  Lock lock(kLakeMutex);
  const ClInstanceHandle h = hLakeList();
  return h == nullptr || u32Index > 0x7FFFFFFFu ? 0.0 : ClLakeListGetLatitude(h, (int)u32Index);
}

double U_CHART_GENERIC_fLakeListGetLongitude(U32 u32Index) {
  Lock lock(kLakeMutex);
  const ClInstanceHandle h = hLakeList();
  return h == nullptr || u32Index > 0x7FFFFFFFu ? 0.0 : ClLakeListGetLongitude(h, (int)u32Index);
}

BOOLEAN U_CHART_GENERIC_bLakeListIsHiDef(U32 u32Index) {
  Lock lock(kLakeMutex);
  const ClInstanceHandle h = hLakeList();
  return h != nullptr && u32Index <= 0x7FFFFFFFu && ClLakeListIsHiDef(h, (int)u32Index) ? TRUE : FALSE;
}

const char* U_CHART_GENERIC_pcLakeListGetHiDefCode(void) {
  Lock lock(kLakeMutex);
  if (hLakeList() == nullptr) return nullptr;
  const char* code = ClLakeListGetHiDefCode();
  snprintf(s_acHiDefCode, sizeof(s_acHiDefCode), "%s", code != nullptr ? code : "");
  return s_acHiDefCode;
}

const char* U_CHART_GENERIC_pcLakeListGetInfo1(U32 u32Index) {
  Lock lock(kLakeMutex);
  s_acLakeInfo1[0] = '\0';
  const ClInstanceHandle h = hLakeList();
  if (h == nullptr || u32Index > 0x7FFFFFFFu) return s_acLakeInfo1;
  const char* county = ClLakeListGetCountyName(h, (int)u32Index);
  if (county == nullptr) return s_acLakeInfo1;
  if (ClLakeListGetAcres(h, (int)u32Index) > 0) snprintf(s_acLakeInfo1, sizeof(s_acLakeInfo1), "%s County", county);
  else snprintf(s_acLakeInfo1, sizeof(s_acLakeInfo1), "%s", county);
  return s_acLakeInfo1;
}

const char* U_CHART_GENERIC_pcLakeListGetInfo2(U32 u32Index) {
  Lock lock(kLakeMutex);
  s_acLakeInfo2[0] = '\0';
  const ClInstanceHandle h = hLakeList();
  if (h == nullptr || u32Index > 0x7FFFFFFFu) return s_acLakeInfo2;
  const double acres = ClLakeListGetAcres(h, (int)u32Index);
  if (acres <= 0) return s_acLakeInfo2;
  const char* type = ClLakeListIsHiDef(h, (int)u32Index) ? ClLakeListGetType(h, (int)u32Index) : nullptr;
  if (type != nullptr) snprintf(s_acLakeInfo2, sizeof(s_acLakeInfo2), "%s, %.0f Acres", type, acres);
  else snprintf(s_acLakeInfo2, sizeof(s_acLakeInfo2), "%.0f Acres", acres);
  return s_acLakeInfo2;
}

S32 U_CHART_GENERIC_fLakeListGetChartScale(U32 u32Index) {
  double w = 0, hgt = 0;
  {
    Lock lock(kLakeMutex);
    const ClInstanceHandle h = hLakeList();
    if (h != nullptr && u32Index <= 0x7FFFFFFFu) {
      w = ClLakeListGetWidthInMeters(h, (int)u32Index) * 0.00125;
      hgt = ClLakeListGetHeightInMeters(h, (int)u32Index) * 0.0016666666666666668;
    }
  }
  const double larger = (w > hgt ? w : hgt) * 565.6;
  const S32 n = U_NAV_nIntLog2(larger >= 2147483647.0 ? 0x7FFFFFFF : (S32)larger);
  const S32 scale = n + 4;
  if (scale > 30) return 31;
  return scale < 8 ? 8 : scale;
}

void U_CHART_GENERIC_vSetPOSModeLimnora(BOOLEAN bOn) { H_DATABASE_bUpdateValueBoolean(FCID("IPCG"), bOn, 2); }

BOOLEAN U_CHART_GENERIC_bIsPOSMode(void) {
  U32 state = 0;
  BOOLEAN bOn = FALSE, bValid = FALSE;
  return H_DATABASE_bFetchU32(FCID("CCST"), &state) && state == 6 &&
                 H_DATABASE_bFetchBoolean(FCID("IPCG"), &bOn, &bValid) && bValid && bOn
             ? TRUE
             : FALSE;
}
