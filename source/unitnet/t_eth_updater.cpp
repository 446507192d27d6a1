#include "source/unitnet/t_eth_updater.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

#include "source/common/db_types.h"
#include "source/common/key_types.h"
#include "source/common/view_types.h"
#include "source/core/h_database.h"
#include "source/core/t_gmsg.h"
#include "source/core/u_service.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/lsvc/lsvc.h"
#include "source/netif/netif.h"
#include "source/platform/platform.h"
#include "source/slp/slp.h"
#include "source/ui/u_dialog.h"
#include "source/unitnet/t_ethernet.h"

namespace {

ETHERNET_TEXT(NMEA_GATEWAY, "NMEA2K Gateway");
ETHERNET_TEXT(Keelar_Remote, "Keelar Remote");
ETHERNET_TEXT(Keelar_Ctlr, "Keelar Controller");
ETHERNET_TEXT(Update_Accessory_Query,
              "Are you sure you want to replace {XXXXXX} accessory software version #.### with version #.### from "
              "MMC/SD card?");
ETHERNET_TEXT(Updating_Accessory, "Updating Accessory:  {XXXXXX}");
ETHERNET_TEXT(Update_Finished, "Update Successful!");
ETHERNET_TEXT(Software_Download_Failed, "Software Download Failed");

constexpr U32 KEY_EXIT = 8;
constexpr U32 KEY_CURSOR = 16;
constexpr U32 KEYS_BUT_CURSOR = 0xFFEF;
constexpr U32 GATEWAY_TIME_VALUE = 1292976000u;
constexpr size_t FILE_BUFFER_BYTES = 4096;
// Limits of a gateway transfer: the wait for the gateway to connect, each
// answer, the whole attempt, and how often one piece is sent again.
constexpr int ACCEPT_WAIT_MS = 1000;
constexpr U32 CONNECT_LIMIT_MS = 120000;
constexpr int ANSWER_LIMIT_MS = 10000;
constexpr U32 ATTEMPT_LIMIT_MS = 600000;
constexpr int PIECE_REPEATS = 5;
constexpr U32 ATTEMPTS = 5;

struct ETH_UPDATE_INFO {
  ETH_UPDATE_TYPE accType;
  const char* const* pDispName;
  ETH_UPDATE_IMAGE image;
  BOOLEAN bHaveImage;
  BOOLEAN bQueried;
  BOOLEAN bClientReady;
  std::atomic<U32> clientVersion;
};

ETH_UPDATE_INFO s_UpdateInfo[END_UPDATES] = {
    {NO_UPDATE, nullptr, {}, FALSE, FALSE, FALSE, {0}},
    {NMEA2K, NMEA_GATEWAY, {}, FALSE, FALSE, FALSE, {0}},
    {KL2R, Keelar_Remote, {}, FALSE, FALSE, FALSE, {0}},
    {KL2C, Keelar_Ctlr, {}, FALSE, FALSE, FALSE, {0}},
};

std::atomic<ETH_UPDATE_STATE> s_eUpdateState{ETH_SEARCHING};
std::atomic<S8> s_s8RegisteredIndex{0};
TIMER_INFO* s_pEUTimer = nullptr;
SLPHandle s_hSlp = nullptr;

std::mutex s_textLock;  // the prompt, shared with the view task
char s_cMessage[400];
char s_cStatus[120];

U32 u32Language(void) { return T_ETHERNET_u32Language(); }
const char* pcName(S8 index) { return s_UpdateInfo[index].pDispName[u32Language()]; }

void vRedraw(void) { (void)L_SEMA_Signal(SEMA_VIEW_UPDATE); }

void vShowLayer(void);
void vRemoveLayer(void) { (void)U_VIEW_bUnRegisterLayer(CONFIRM_MENU_LAYER); }

// The next tick after ms, then one every 5 s: a gateway that comes after the
// card is still found.
void vTimerAfter(U32 ms) {
  if (s_pEUTimer != nullptr) (void)L_TIMER_Start(s_pEUTimer, ms, 5000, SEMA_TIMER_ETHUPDATE);
}

void vClearImages(void) {
  for (S8 i = 1; i < (S8)END_UPDATES; ++i) {
    ETH_UPDATE_INFO& e = s_UpdateInfo[i];
    e.image = ETH_UPDATE_IMAGE{};
    e.bHaveImage = FALSE;
    e.bQueried = FALSE;
  }
}

// ------------------------------------------------------------ gateway transfer
int nPollFor(int fd, short events, int ms) {
  pollfd p{fd, events, 0};
  const int r = poll(&p, 1, ms);
  return r > 0 ? p.revents : r;
}

bool bSendAll(int fd, const U8* p, size_t n) {
  while (n > 0) {
    const ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
    if (k <= 0) return false;
    p += k;
    n -= (size_t)k;
  }
  return true;
}

// One 4-byte answer within the answer limit.
bool bAnswer(int fd, U8 out[4]) {
  size_t have = 0;
  while (have < 4) {
    if (nPollFor(fd, POLLIN, ANSWER_LIMIT_MS) <= 0) return false;
    const ssize_t k = recv(fd, out + have, 4 - have, 0);
    if (k <= 0) return false;
    have += (size_t)k;
  }
  return true;
}

bool bCommand(int fd, const U8 cmd[8], ETH_GATEWAY_ANSWER want, const char* what) {
  U8 a[4];
  if (!bSendAll(fd, cmd, 8) || !bAnswer(fd, a)) {
    log_me("ETHUPDATE: gateway gave no answer to %s", what);
    return false;
  }
  if (U_ETH_UPDATE_eGatewayAnswer(a) != want) {
    log_me("ETHUPDATE: gateway refused %s", what);
    return false;
  }
  return true;
}

// The image's pieces of u32Piece bytes, each sent in parts of at most the
// file buffer and answered once; a piece refused is sent again a few times.
bool bSendImage(int fd, FILE* f, U32 u32Size, U32 u32Piece) {
  U8 buffer[FILE_BUFFER_BYTES];
  for (U32 at = 0; at < u32Size;) {
    const U32 piece = std::min(u32Piece, u32Size - at);
    bool delivered = false;
    for (int attempt = 0; attempt < PIECE_REPEATS && !delivered; ++attempt) {
      if (fseek(f, (long)at, SEEK_SET) != 0) return false;
      for (U32 sent = 0; sent < piece;) {
        const size_t part = std::min<size_t>(sizeof buffer, piece - sent);
        if (fread(buffer, 1, part, f) != part) {
          log_me("ETHUPDATE: image read failed at byte %u", (unsigned)(at + sent));
          return false;
        }
        if (!bSendAll(fd, buffer, part)) return false;
        sent += (U32)part;
      }
      U8 a[4];
      if (!bAnswer(fd, a)) return false;
      delivered = U_ETH_UPDATE_eGatewayAnswer(a) == GATEWAY_ACK;
      if (!delivered) log_me("ETHUPDATE: piece at byte %u refused, sent again", (unsigned)at);
    }
    if (!delivered) return false;
    at += piece;
  }
  return true;
}

// The eight steps with a connected gateway.
bool bRunProtocol(int fd, const ETH_UPDATE_INFO& e, U32 u32Version) {
  U8 cmd[8];
  U_ETH_UPDATE_vGatewayVersionCommand(cmd, u32Version);
  if (!bCommand(fd, cmd, GATEWAY_ACK, "the version")) return false;
  U_ETH_UPDATE_vGatewayCommand(cmd, "RPKS", 0);
  U8 a[4];
  U32 piece = 0;
  if (!bSendAll(fd, cmd, 8) || !bAnswer(fd, a)) return false;
  if (!U_ETH_UPDATE_bPacketSize(a, &piece)) {
    log_me("ETHUPDATE: gateway asked for pieces of %u bytes, refused",
           (unsigned)(a[0] | a[1] << 8 | a[2] << 16 | (U32)a[3] << 24));
    return false;
  }
  U_ETH_UPDATE_vGatewayCommand(cmd, "WSWS", e.image.u32Size);
  if (!bCommand(fd, cmd, GATEWAY_ACK, "the size") || !bCommand(fd, cmd, GATEWAY_ACK, "the size")) return false;
  U_ETH_UPDATE_vGatewayCommand(cmd, "WTIM", GATEWAY_TIME_VALUE);
  if (!bCommand(fd, cmd, GATEWAY_ACK, "the time")) return false;
  U_ETH_UPDATE_vGatewayCommand(cmd, "WSWD", 0);
  if (!bCommand(fd, cmd, GATEWAY_ACK, "the data start")) return false;
  FILE* f = fopen(PLATFORM_sResolvePath(e.image.acPath).c_str(), "rb");
  if (f == nullptr) {
    log_me("ETHUPDATE: %s cannot be opened", e.image.acPath);
    return false;
  }
  const bool sent = bSendImage(fd, f, e.image.u32Size, piece);
  fclose(f);
  if (!sent) return false;
  U_ETH_UPDATE_vGatewayCommand(cmd, "RSTA", 0);
  return bCommand(fd, cmd, GATEWAY_DONE, "the end");
}

int nListen(void) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  const int on = 1;
  (void)setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons((U16)ETH_UPDATE_GATEWAY_PORT);
  a.sin_addr.s_addr = PLATFORM_u32DatagramListenAddress();
  if (bind(fd, (const sockaddr*)&a, sizeof a) != 0 || listen(fd, 128) != 0) {
    log_me("ETHUPDATE: port %u not open (%s)", (unsigned)ETH_UPDATE_GATEWAY_PORT, strerror(errno));
    close(fd);
    return -1;
  }
  return fd;
}

bool bImageStillThere(S8 index) { return s_UpdateInfo[index].bHaveImage != FALSE; }
void vServeMailbox(void);

// Serves the gateway's transfer: attempts until one ends with "DONE", the
// limits run out, or the image goes (the card pulled, the defaults).
bool bHandleConnection(S8 index, U32 u32Version) {
  const int listener = nListen();
  if (listener < 0) return false;
  bool done = false;
  U32 attempts = 0;
  const U32 start = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  while (!done && attempts < ATTEMPTS && bImageStillThere(index)) {
    if (H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - start > CONNECT_LIMIT_MS + ATTEMPT_LIMIT_MS) break;
    const int r = nPollFor(listener, POLLIN, ACCEPT_WAIT_MS);
    if (r <= 0) {
      vServeMailbox();
      continue;
    }
    const int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    ++attempts;
    log_me("ETHUPDATE: gateway connected, attempt %u", (unsigned)attempts);
    done = bRunProtocol(fd, s_UpdateInfo[index], u32Version);
    close(fd);
    if (!done) vServeMailbox();
  }
  close(listener);
  return done;
}

// ------------------------------------------------------------ service location
// The handle at this unit's address, opened once it has one.
bool bSlp(void) {
  U32 local = 0;
  if (s_hSlp == nullptr && GMSG_bUnitAddress(&local)) s_hSlp = SERVICE_hOpenServiceHandleAt(local);
  return s_hSlp != nullptr;
}
void vRegReport(SLPHandle, SLPError, void*) {}

void vHostUrl(char* url, size_t size, const ETH_UPDATE_INFO& e, U32 u32Version) {
  U32 local = 0;
  const std::string address = GMSG_bUnitAddress(&local) ? SERVICE_sDotted(local) : std::string("0.0.0.0");
  U_ETH_UPDATE_vHostUrl(url, size, u32Version, e.image.u32Size, e.image.u16Crc, address.c_str());
}

// ------------------------------------------------------------ the update
void vCheckClientFileReady(S8 index);

void vFinishGateway(bool done) {
  const S8 index = s_s8RegisteredIndex.load();
  ETH_UPDATE_INFO& e = s_UpdateInfo[index];
  if (done) {
    log_me("ETHUPDATE: %s updated", pcName(index));
    e.bQueried = FALSE;
    e.bClientReady = FALSE;
    e.clientVersion.store(0);
    s_eUpdateState.store(ETH_FINISHED_UPDATING);
  } else {
    log_me("ETHUPDATE: %s not updated", pcName(index));
    s_eUpdateState.store(ETH_ERROR_UPDATING);
  }
  s_s8RegisteredIndex.store(0);
  vShowLayer();
  vTimerAfter(done ? 10000 : 5000);
}

void vStartUpdate(S8 index, U32 u32AdvertisedVersion) {
  ETH_UPDATE_INFO& e = s_UpdateInfo[index];
  s_eUpdateState.store(ETH_UPDATING);
  vShowLayer();
  log_me("ETHUPDATE: updating %s to %u", pcName(index), (unsigned)e.image.u32Version);
  char url[200];
  vHostUrl(url, sizeof url, e, u32AdvertisedVersion);
  const bool registered = bSlp() && SLPReg(s_hSlp, url, SLP_LIFETIME_MAXIMUM, "", "", SLP_TRUE, &vRegReport,
                                           nullptr) == SLP_OK;
  if (!registered) log_me("ETHUPDATE: %s not advertised", url);
  const bool done = bHandleConnection(index, e.image.u32Version);
  if (registered) (void)SLPDereg(s_hSlp, url, &vRegReport, nullptr);
  vFinishGateway(done);
}

void vAsk(S8 index) {
  const ETH_UPDATE_INFO& e = s_UpdateInfo[index];
  {
    std::lock_guard<std::mutex> hold(s_textLock);
    U_ETH_UPDATE_vComposeQuery(Update_Accessory_Query[u32Language()], pcName(index), e.clientVersion.load(),
                               e.image.u32Version, s_cMessage, sizeof s_cMessage);
  }
  s_eUpdateState.store(ETH_QUERYING);
  (void)U_KEYBOARD_bRegisterKeys(M_ETHUPDATE, KEYS_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                 REGISTER_REFLASH);
  (void)U_KEYBOARD_bRegisterKeys(M_ETHUPDATE, KEY_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_REFLASH);
  log_me("ETHUPDATE: asking to put %u on %s (%u)", (unsigned)e.image.u32Version, pcName(index),
         (unsigned)e.clientVersion.load());
  vShowLayer();
}

void vCheckClientFileReady(S8 index) {
  U32 state = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("CCST"), &state, &valid) && valid && state == (U32)STATE_UPDATING_CODE) return;
  ETH_UPDATE_INFO& e = s_UpdateInfo[index];
  if (!e.bHaveImage || e.image.u32Version == 0 || s_s8RegisteredIndex.load() != 0 || !e.bClientReady || e.bQueried)
    return;
  const U32 client = e.clientVersion.load();
  if (client == e.image.u32Version) return;
  s_s8RegisteredIndex.store(index);
  if (client < e.image.u32Version) {
    vStartUpdate(index, e.image.u32Version);
  } else {
    vAsk(index);
  }
}

SLPBoolean bLookForClientsCallback(SLPHandle, const char* pcUrl, unsigned short, SLPError err, void*) {
  if (err != SLP_OK || pcUrl == nullptr) return SLP_FALSE;
  if (s_eUpdateState.load() != ETH_SEARCHING) return SLP_TRUE;
  U32 version = 0;
  if (!U_ETH_UPDATE_bClientVersion(pcUrl, &version)) return SLP_TRUE;
  ETH_UPDATE_INFO& e = s_UpdateInfo[NMEA2K];
  e.clientVersion.store(version);
  e.bClientReady = TRUE;
  return SLP_TRUE;
}

void vLookForClients(void) {
  ETH_UPDATE_INFO& e = s_UpdateInfo[NMEA2K];
  // After the first search the network is asked again only while a card
  // holds an image for the gateway.
  static bool s_bSearched = false;
  if (s_bSearched && !e.bHaveImage) return;
  s_bSearched = true;
  if (!e.bQueried && bSlp()) {
    e.bClientReady = FALSE;
    (void)SLPFindSrvs(s_hSlp, "service:ethacc.strelmon", "", "", &bLookForClientsCallback, nullptr);
    // The check runs once the search has ended: a transfer started from
    // the callback would hold the handle for its whole length.
    if (e.bClientReady) vCheckClientFileReady(NMEA2K);
  }
}

// ------------------------------------------------------------ mail and keys
void vHandleKeys(const MSG_KEY_CHANGE* k) {
  if (s_eUpdateState.load() != ETH_QUERYING) return;
  const S8 index = s_s8RegisteredIndex.load();
  if (k->key == KEY_EXIT || (k->key == KEY_CURSOR && k->cursor == CURSOR_WEST)) {
    s_eUpdateState.store(ETH_SEARCHING);
    (void)VIEW_SEAM_bUnregisterKeys(M_ETHUPDATE, KEYS_BUT_CURSOR | KEY_CURSOR);
    s_UpdateInfo[index].bQueried = TRUE;
    s_s8RegisteredIndex.store(0);
    vRemoveLayer();
    (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    vRedraw();
    log_me("ETHUPDATE: %s update declined", pcName(index));
    vLookForClients();
  } else if (k->key == KEY_CURSOR && k->cursor == CURSOR_EAST) {
    (void)VIEW_SEAM_bUnregisterKeys(M_ETHUPDATE, KEYS_BUT_CURSOR | KEY_CURSOR);
    (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    vRedraw();
    vStartUpdate(index, ETH_UPDATE_NO_VERSION);
  } else {
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  }
}

void vSearchCard(U32 slot) {
  vClearImages();
  const char* mount = slot == 0 ? "/mnt/mmc0" : "/mnt/mmc1";
  // The autopilot accessories' transfer is not served yet: only the
  // gateway's image is looked for.
  ETH_UPDATE_INFO& e = s_UpdateInfo[NMEA2K];
  e.bHaveImage = U_ETH_UPDATE_bFindImage(mount, U_ETH_UPDATE_u32Magic(NMEA2K), &e.image);
  if (!e.bHaveImage) return;
  log_me("ETHUPDATE: %s image %s version %u, %u bytes", pcName(NMEA2K), e.image.acPath, (unsigned)e.image.u32Version,
         (unsigned)e.image.u32Size);
  vCheckClientFileReady(NMEA2K);
}

void vHandleNewData(const MESSAGE_NEW_DATA* m) {
  const bool slot0 = m->FourCharId == FCID("CSD0");
  if (!slot0 && m->FourCharId != FCID("CSD1")) return;
  if (m->bValid && m->dbValue.u32Val != 0) {
    L_CLOCK_Sleep(slot0 ? 1000 : 2000);
    vSearchCard(slot0 ? 0 : 1);
  } else {
    vClearImages();
  }
}

void vHandle(void* p, bool bTransfer) {
  const auto* g = (const GENERIC_MESSAGE*)p;
  switch (g->Cmd) {
    case CMD_ID_NEW_DATA:
      // During a transfer a card pulled ends it; a card put in waits.
      if (bTransfer) {
        const auto* m = (const MESSAGE_NEW_DATA*)p;
        if (!(m->bValid && m->dbValue.u32Val != 0)) vClearImages();
      } else {
        vHandleNewData((const MESSAGE_NEW_DATA*)p);
      }
      break;
    case CMD_ID_RESET_POS: vClearImages(); break;
    case CMD_ID_KEY_CHANGE:
      if (!bTransfer) vHandleKeys((const MSG_KEY_CHANGE*)p);
      break;
    default: break;
  }
}

void vServeMailbox(void) {
  while (void* p = L_MBOX_Receive(M_ETHUPDATE)) {
    vHandle(p, true);
    H_MEMORY_vDumpMail(p);
  }
}

void vTimerTick(void) {
  if (s_s8RegisteredIndex.load() == 0) {
    if (s_eUpdateState.load() != ETH_SEARCHING) {
      vRemoveLayer();
      vRedraw();
    }
    s_eUpdateState.store(ETH_SEARCHING);
    vLookForClients();
  } else if (s_eUpdateState.load() == ETH_SEARCHING) {
    vLookForClients();
  }
}

void T_ETH_UPDATER_vDrawStatus(BITMAP* b, const WINDOW_SPECIFICATION*) {
  if (b == nullptr) return;
  const ETH_UPDATE_STATE state = s_eUpdateState.load();
  std::lock_guard<std::mutex> hold(s_textLock);
  switch (state) {
    case ETH_QUERYING: {
      const FONT_DEF* font = std_16x17_font_def_ptr.load();
      if (font != nullptr)
        U_DIALOG_vDrawDialogWithConfirm(b, s_cMessage, font, 2, (U16)(b->pixels_wide - 28), "No", "Yes",
                                        JUSTIFICATION_LEFT, JUSTIFICATION_CENTER, TRUE, TRUE);
      break;
    }
    case ETH_UPDATING:
    case ETH_FINISHED_UPDATING:
    case ETH_ERROR_UPDATING: {
      const FONT_DEF* font = std_11x14_font_def_ptr.load();
      if (font != nullptr)
        U_DIALOG_vDrawDialog(b, s_cStatus, font, 2, 533, nullptr, nullptr, JUSTIFICATION_CENTER,
                             JUSTIFICATION_CENTER);
      break;
    }
    default: break;
  }
}

void vShowLayer(void) {
  {
    std::lock_guard<std::mutex> hold(s_textLock);
    const U32 lang = u32Language();
    const S8 index = s_s8RegisteredIndex.load();
    switch (s_eUpdateState.load()) {
      case ETH_UPDATING: {
        char name[64];
        snprintf(name, sizeof name, "%s", index > 0 ? pcName(index) : "");
        U_ETH_UPDATE_vComposeQuery(Updating_Accessory[lang], name, 0, 0, s_cStatus, sizeof s_cStatus);
        break;
      }
      case ETH_FINISHED_UPDATING: snprintf(s_cStatus, sizeof s_cStatus, "%s", Update_Finished[lang]); break;
      case ETH_ERROR_UPDATING: snprintf(s_cStatus, sizeof s_cStatus, "%s", Software_Download_Failed[lang]); break;
      default: break;
    }
  }
  log_me("ETHUPDATE: shows state %u", (unsigned)s_eUpdateState.load());
  (void)U_VIEW_bRegisterLayer(&T_ETH_UPDATER_vDrawStatus, CONFIRM_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                              nullptr, nullptr);
  vRedraw();
}

void vInit(void) {
  if (H_DATABASE_bUpdateEverythingU32(FCID("TEUD"), M_ETHUPDATE, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the Ethernet Updater Task Mailbox");
  }
  s_pEUTimer = L_TIMER_Allocate();
  if (s_pEUTimer == nullptr) FATAL_ERROR("NO TIMER");
  vTimerAfter(5000);
  for (FOURCHARID key : {FCID("ISLP"), FCID("CSD0"), FCID("CSD1")})
    (void)H_DATABASE_bRegisterForDataWithConditions(key, M_ETHUPDATE, TRUE, FALSE, FALSE);
  vClearImages();
  s_eUpdateState.store(ETH_SEARCHING);
  s_s8RegisteredIndex.store(0);
}

}  // namespace

U32 ETH_UPDATER_u32GetClientVersion(const char* pcName) {
  if (pcName == nullptr) return 0;
  const U32 lang = u32Language();
  for (S8 i = 1; i < (S8)END_UPDATES; ++i)
    if (strncmp(s_UpdateInfo[i].pDispName[lang], pcName, 30) == 0) return s_UpdateInfo[i].clientVersion.load();
  return 0;
}

ETH_UPDATE_STATE T_ETH_UPDATER_eState(void) { return s_eUpdateState.load(); }

void T_ETH_UPDATER_vTask(void) {
  vInit();
  const SEMA waits[] = {SEMA_MBOX_ETH_UPDATER, SEMA_TIMER_ETHUPDATE, 0};
  for (;;) {
    if (L_SEMA_WaitMultiple(waits) == SEMA_TIMER_ETHUPDATE) vTimerTick();
    while (void* p = L_MBOX_Receive(M_ETHUPDATE)) {
      vHandle(p, false);
      H_MEMORY_vDumpMail(p);
    }
  }
}
