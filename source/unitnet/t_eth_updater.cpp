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
#include "data/icons.h"
#include "source/common/g_types.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_line.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/autopilot/t_keelar.h"
#include "source/autopilot/u_keelar.h"
#include "source/lsvc/lsvc.h"
#include "source/netif/netif.h"
#include "source/platform/platform.h"
#include "source/slp/slp.h"
#include "source/ui/u_dialog.h"
#include "source/unitnet/t_ethernet.h"
#include "source/unitnet/t_ethernet_menu.h"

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

// One accessory: how its images are marked and found, the image on the
// card (its file kept open from the search to the transfer) and what is
// known of the accessory.
struct ETH_UPDATE_INFO {
  ETH_UPDATE_TYPE accType;
  U32 magicNum;
  const char* updateName;  // the service this unit advertises for the transfer
  const char* clientName;  // the service the accessory advertises
  U8* pU8Buffer;           // not used
  U32 updateVersion;       // of the image on the card; 0 none
  U32 fileSize;
  FILE* pFile;  // the image, open; none without one
  BOOLEAN bQueried;
  BOOLEAN bClientReady;
  std::atomic<U32> clientVersion;
  U32 tcpPort;  // not used
  U16 crcVal;
  const char* const* pDispName;
};

ETH_UPDATE_INFO s_UpdateInfo[END_UPDATES] = {
    {NO_UPDATE, 0, nullptr, nullptr, nullptr, 0, 0, nullptr, FALSE, FALSE, {0}, 0, 0, nullptr},
    {NMEA2K, U_ETH_UPDATE_u32Magic(NMEA2K), "ethhost", "service:ethacc.strelmon", nullptr, 0, 0, nullptr, FALSE,
     FALSE, {0}, 0, 0, NMEA_GATEWAY},
    {KL2R, U_ETH_UPDATE_u32Magic(KL2R), nullptr, nullptr, nullptr, 0, 0, nullptr, FALSE, FALSE, {0}, 0, 0,
     Keelar_Remote},
    {KL2C, U_ETH_UPDATE_u32Magic(KL2C), nullptr, nullptr, nullptr, 0, 0, nullptr, FALSE, FALSE, {0}, 0, 0,
     Keelar_Ctlr},
};

// The file buffer: the search's header and check word, the transfers'
// pieces (the updater task's own).
U8 s_pFileBuffer[FILE_BUFFER_BYTES];

std::atomic<ETH_UPDATE_STATE> s_eUpdateState{SEARCHING};
std::atomic<S8> s_s8RegisteredIndex{0};
TIMER_INFO* s_pEUTimer = nullptr;
SLPHandle s_hSlp = nullptr;

// The autopilot accessories' side: the listening and connected sockets on
// TCP 50945, the connection's state (0 waiting for CONNECT, 1 connected, 2
// image asked for) and the ticks left to wait for the accessory.
int s_nKeelarListenSocket = -1;
int s_nKeelarClientSocket = -1;
int s_eKeelarState = 0;
int s_nKeelarClientTimeout = 0;
bool s_bKeelarSvcRegistered = false;
U8 s_u8KeelarWanted = 0;  // the image the connected accessory asked for
// An update asked for in this tick: its wait starts with the next one.
bool s_bKeelarJustAsked = false;
constexpr int KEELAR_MSG_WAIT_MS = 3000;
constexpr U32 KEELAR_PIECE_BYTES = 512;
constexpr U32 KEELAR_UNANSWERED = 4;
constexpr int KEELAR_REMOTE_TICKS = 3;
constexpr int KEELAR_CONTROLLER_TICKS = 15;

std::mutex s_textLock;  // the prompt, shared with the view task
char s_cMessage[400];
LINEOFTEXT s_aMessageLines[U_DIALOG_MAX_LINES];
U16 s_u16MessageLines = 0;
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
// A tick every second, while an autopilot accessory is waited for.
void vTimerEverySecond(void) {
  if (s_pEUTimer != nullptr) (void)L_TIMER_Start(s_pEUTimer, 1000, 1000, SEMA_TIMER_ETHUPDATE);
}
bool bKeelarEntry(S8 index) { return index == (S8)KL2R || index == (S8)KL2C; }

// The entry's image forgotten and its file closed.
void vForgetImage(ETH_UPDATE_INFO& e) {
  if (e.pFile != nullptr) fclose(e.pFile);
  e.pFile = nullptr;
  e.updateVersion = 0;
  e.fileSize = 0;
  e.crcVal = 0;
}

void vClearImages(void) {
  for (S8 i = 1; i < (S8)END_UPDATES; ++i) {
    vForgetImage(s_UpdateInfo[i]);
    s_UpdateInfo[i].bQueried = FALSE;
  }
}

// The image at byte u32At could not be read (a card pulled, a file cut
// short): it is of no use any more.
void vImageUnreadable(ETH_UPDATE_INFO& e, U32 u32At) {
  log_me("ETHUPDATE: image read failed at byte %u of %u, image dropped", (unsigned)u32At, (unsigned)e.fileSize);
  vForgetImage(e);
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
bool bSendImage(int fd, ETH_UPDATE_INFO& e, U32 u32Piece) {
  for (U32 at = 0; at < e.fileSize;) {
    const U32 piece = std::min(u32Piece, e.fileSize - at);
    bool delivered = false;
    for (int attempt = 0; attempt < PIECE_REPEATS && !delivered; ++attempt) {
      if (fseek(e.pFile, (long)at, SEEK_SET) != 0) {
        vImageUnreadable(e, at);
        return false;
      }
      for (U32 sent = 0; sent < piece;) {
        const size_t part = std::min<size_t>(sizeof s_pFileBuffer, piece - sent);
        if (fread(s_pFileBuffer, 1, part, e.pFile) != part) {
          vImageUnreadable(e, at + sent);
          return false;
        }
        if (!bSendAll(fd, s_pFileBuffer, part)) return false;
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
bool bRunProtocol(int fd, ETH_UPDATE_INFO& e, U32 u32Version) {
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
  U_ETH_UPDATE_vGatewayCommand(cmd, "WSWS", e.fileSize);
  if (!bCommand(fd, cmd, GATEWAY_ACK, "the size") || !bCommand(fd, cmd, GATEWAY_ACK, "the size")) return false;
  U_ETH_UPDATE_vGatewayCommand(cmd, "WTIM", GATEWAY_TIME_VALUE);
  if (!bCommand(fd, cmd, GATEWAY_ACK, "the time")) return false;
  U_ETH_UPDATE_vGatewayCommand(cmd, "WSWD", 0);
  if (!bCommand(fd, cmd, GATEWAY_ACK, "the data start")) return false;
  if (e.pFile == nullptr) {
    log_me("ETHUPDATE: the image is gone");
    return false;
  }
  if (!bSendImage(fd, e, piece)) return false;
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

bool bImageStillThere(S8 index) { return s_UpdateInfo[index].pFile != nullptr; }
void vServeMailbox(void);

// Serves the gateway's transfer: attempts until one ends with "DONE", the
// limits run out, or the image goes (the card pulled, the defaults).
bool bServeTransfer(S8 index, U32 u32Version) {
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
  U_ETH_UPDATE_vHostUrl(url, size, e.updateName, u32Version, e.fileSize, e.crcVal, address.c_str());
}

// The gateway transfer service, advertised while a gateway update runs.
// Its URL is remembered as registered (version, size and check word), so
// that it is withdrawn unchanged even when the card went meanwhile.
char s_acRegisteredUrl[200];
bool s_bServiceRegistered = false;

void T_ETH_UPDATER_vRegisterService(S8 index, U32 u32Version) {
  vHostUrl(s_acRegisteredUrl, sizeof s_acRegisteredUrl, s_UpdateInfo[index], u32Version);
  s_bServiceRegistered = bSlp() && SLPReg(s_hSlp, s_acRegisteredUrl, SLP_LIFETIME_MAXIMUM, "", "", SLP_TRUE,
                                          &vRegReport, nullptr) == SLP_OK;
  if (!s_bServiceRegistered) log_me("ETHUPDATE: %s not advertised", s_acRegisteredUrl);
}

void vDeregisterService(void) {
  if (!s_bServiceRegistered) return;
  (void)SLPDereg(s_hSlp, s_acRegisteredUrl, &vRegReport, nullptr);
  s_bServiceRegistered = false;
}

// ------------------------------------------------------------ the update
void T_ETH_UPDATER_vCheckClientFileReady(S8 index);

void vFinishGateway(bool done) {
  const S8 index = s_s8RegisteredIndex.load();
  ETH_UPDATE_INFO& e = s_UpdateInfo[index];
  if (done) {
    log_me("ETHUPDATE: %s updated", pcName(index));
    e.bQueried = FALSE;
    e.bClientReady = FALSE;
    e.clientVersion.store(0);
    s_eUpdateState.store(FINISHED_UPDATING);
  } else {
    log_me("ETHUPDATE: %s not updated", pcName(index));
    s_eUpdateState.store(ERROR_UPDATING);
  }
  s_s8RegisteredIndex.store(0);
  vShowLayer();
  vTimerAfter(done ? 10000 : 5000);
}

// The gateway's transfer, served until it ends; then the service is
// withdrawn and the result shown.
void T_ETH_UPDATER_vHandleConnection(S8 index) {
  const bool done = bServeTransfer(index, s_UpdateInfo[index].updateVersion);
  vDeregisterService();
  vFinishGateway(done);
}

void vStartUpdate(S8 index, U32 u32AdvertisedVersion) {
  ETH_UPDATE_INFO& e = s_UpdateInfo[index];
  s_eUpdateState.store(UPDATING);
  vShowLayer();
  log_me("ETHUPDATE: updating %s to %u", pcName(index), (unsigned)e.updateVersion);
  if (bKeelarEntry(index)) {
    // The accessory is told through the autopilot to connect to us.
    (void)U_KEELAR_bRequestSwUpdate(e.magicNum, ETH_UPDATE_KEELAR_PORT);
    s_bKeelarJustAsked = true;
    vTimerEverySecond();
    return;
  }
  T_ETH_UPDATER_vRegisterService(index, u32AdvertisedVersion);
  T_ETH_UPDATER_vHandleConnection(index);
}

void vAsk(S8 index) {
  const ETH_UPDATE_INFO& e = s_UpdateInfo[index];
  {
    std::lock_guard<std::mutex> hold(s_textLock);
    U_ETH_UPDATE_vComposeQuery(Update_Accessory_Query[u32Language()], pcName(index), e.clientVersion.load(),
                               e.updateVersion, s_cMessage, sizeof s_cMessage);
    // Wrapped once, for the screen's width.
    const FONT_DEF* font = std_16x17_font_def_ptr.load();
    s_u16MessageLines = font != nullptr ? U_DIALOG_u16ExtractTextIntoLines(s_cMessage, s_aMessageLines, font,
                                                                           (U16)(G_SCREEN_WIDTH - 28))
                                        : 0;
  }
  s_eUpdateState.store(QUERYING);
  (void)U_KEYBOARD_bRegisterKeys(M_ETHUPDATE, KEYS_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                 REGISTER_REFLASH);
  (void)U_KEYBOARD_bRegisterKeys(M_ETHUPDATE, KEY_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_REFLASH);
  log_me("ETHUPDATE: asking to put %u on %s (%u)", (unsigned)e.updateVersion, pcName(index),
         (unsigned)e.clientVersion.load());
  vShowLayer();
}

void T_ETH_UPDATER_vCheckClientFileReady(S8 index) {
  U32 state = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("CCST"), &state, &valid) && valid && state == (U32)STATE_UPDATING_CODE) return;
  ETH_UPDATE_INFO& e = s_UpdateInfo[index];
  if (e.pFile == nullptr || e.updateVersion == 0 || s_s8RegisteredIndex.load() != 0 || !e.bClientReady || e.bQueried)
    return;
  const U32 client = e.clientVersion.load();
  if (client == e.updateVersion) return;
  s_s8RegisteredIndex.store(index);
  if (client < e.updateVersion) {
    vStartUpdate(index, e.updateVersion);
  } else {
    vAsk(index);
  }
}

SLPBoolean T_ETH_UPDATER_bLookForClientsCallback(SLPHandle, const char* pcUrl, unsigned short, SLPError err, void*) {
  if (err != SLP_OK || pcUrl == nullptr) return SLP_FALSE;
  if (s_eUpdateState.load() != SEARCHING) return SLP_TRUE;
  U32 version = 0;
  if (!U_ETH_UPDATE_bClientVersion(pcUrl, &version)) return SLP_TRUE;
  ETH_UPDATE_INFO& e = s_UpdateInfo[NMEA2K];
  e.clientVersion.store(version);
  e.bClientReady = TRUE;
  return SLP_TRUE;
}

void vLookForGateway(void) {
  ETH_UPDATE_INFO& e = s_UpdateInfo[NMEA2K];
  // After the first search the network is asked again only while a card
  // holds an image for the gateway.
  static bool s_bSearched = false;
  if (s_bSearched && e.pFile == nullptr) return;
  s_bSearched = true;
  if (!e.bQueried && bSlp()) {
    e.bClientReady = FALSE;
    (void)SLPFindSrvs(s_hSlp, e.clientName, "", "", &T_ETH_UPDATER_bLookForClientsCallback, nullptr);
    // The check runs once the search has ended: a transfer started from
    // the callback would hold the handle for its whole length.
    if (e.bClientReady) T_ETH_UPDATER_vCheckClientFileReady(NMEA2K);
  }
}

// The autopilot's accessories, by the versions the autopilot last reported
// (the remote's 1 stands for its version 0); the controller counts as
// present while an accessory is connected to us even without a version.
void vLookForKeelar(S8 index, U32 u32Version, bool bConnected) {
  ETH_UPDATE_INFO& e = s_UpdateInfo[index];
  if (u32Version != 0 || bConnected) {
    const U32 version = index == (S8)KL2R && u32Version == 1 ? 0 : u32Version;
    if (!e.bClientReady || e.clientVersion.load() != version)
      log_me("ETHUPDATE: %s present, version %u", pcName(index), (unsigned)version);
    e.clientVersion.store(version);
    e.bClientReady = TRUE;
    T_ETH_UPDATER_vCheckClientFileReady(index);
  } else {
    e.bClientReady = FALSE;
  }
}

void T_ETH_UPDATER_vLookForClients(void) {
  vLookForGateway();
  vLookForKeelar(KL2R, T_KEELAR_u16GetRemoteSwVersion(), false);
  vLookForKeelar(KL2C, T_KEELAR_u16GetVersion(), s_nKeelarClientSocket >= 0);
}


// ------------------------------------------------------------ autopilot accessories
S32 s32KeelarRead(void* pvSocket, U8* pu8Out, U32 u32Max) {
  const int fd = *(const int*)pvSocket;
  pollfd p{fd, POLLIN | POLLPRI, 0};
  const int r = poll(&p, 1, KEELAR_MSG_WAIT_MS);
  if (r == 0) return KEELAR_READ_TIMEOUT;
  if (r < 0) return KEELAR_READ_FAILED;
  if ((p.revents & POLLPRI) != 0) return KEELAR_READ_EXCEPTION;
  const ssize_t n = recv(fd, pu8Out, u32Max, 0);
  return n < 0 ? KEELAR_READ_FAILED : (S32)n;
}

KEELAR_UPDMSG_ID T_ETH_UPDATER_eKeelarGetMsg(KEELAR_UPDMSG* pMsg) {
  return U_ETH_UPDATE_eReadKeelarMsg(&s32KeelarRead, &s_nKeelarClientSocket, pMsg);
}

bool bKeelarSend(U8 u8MsgId, U8 u8File, U16 u16Version, U32 u32Length) {
  U8 out[KEELAR_UPDMSG_BYTES];
  U_ETH_UPDATE_vPackKeelarMsg(U_ETH_UPDATE_KeelarMsg(u8MsgId, u8File, u16Version, u32Length), out);
  return bSendAll(s_nKeelarClientSocket, out, sizeof out);
}

// The accessory service, advertised once, and the listening socket.
void T_ETH_UPDATER_vRegisterKeelarService(void) {
  U32 local = 0;
  if (s_bKeelarSvcRegistered || !GMSG_bUnitAddress(&local) || !bSlp()) return;
  char url[120];
  snprintf(url, sizeof url, "service:KeelarUpdate.%s://%s:%u", "strelmon", SERVICE_sDotted(local).c_str(),
           (unsigned)ETH_UPDATE_KEELAR_PORT);
  if (SLPReg(s_hSlp, url, SLP_LIFETIME_MAXIMUM, "", "", SLP_TRUE, &vRegReport, nullptr) != SLP_OK)
    log_me("ETHUPDATE: %s not advertised", url);
  s_bKeelarSvcRegistered = true;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return;
  const int on = 1;
  (void)setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons((U16)ETH_UPDATE_KEELAR_PORT);
  a.sin_addr.s_addr = PLATFORM_u32DatagramListenAddress();
  if (bind(fd, (const sockaddr*)&a, sizeof a) != 0 || listen(fd, 2) != 0 ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
    log_me("ETHUPDATE: port %u not open (%s)", (unsigned)ETH_UPDATE_KEELAR_PORT, strerror(errno));
    close(fd);
    return;
  }
  s_nKeelarListenSocket = fd;
}

// The accessories are not there any more: an update waiting for one ends.
void vKeelarNotReady(void) {
  s_eUpdateState.store(SEARCHING);
  s_UpdateInfo[KL2R].bClientReady = FALSE;
  s_UpdateInfo[KL2C].bClientReady = FALSE;
}

void vKeelarClose(void) {
  if (s_nKeelarClientSocket >= 0) close(s_nKeelarClientSocket);
  s_nKeelarClientSocket = -1;
  s_u8KeelarWanted = 0;
  const ETH_UPDATE_STATE state = s_eUpdateState.load();
  // A question the accessory's version raised stays for the user to answer;
  // the accessory is asked to connect again when it is accepted.
  if (state == QUERYING) return;
  if (state != FINISHED_UPDATING && state != ERROR_UPDATING) vKeelarNotReady();
  s_s8RegisteredIndex.store(0);
  s_nKeelarClientTimeout = 0;
  log_me("ETHUPDATE: autopilot accessory disconnected");
}

// Sends the image: SEND_SW and its answer, the 512-byte pieces with at most
// four unanswered, END_OF_FILE. Only a NAK to END_OF_FILE fails the end:
// an accessory may restart without answering.
bool T_ETH_UDPATER_bKeelarSendFile(ETH_UPDATE_INFO& e, U8 u8File) {
  if (e.pFile == nullptr || fseek(e.pFile, 0, SEEK_SET) != 0) {
    log_me("ETHUPDATE: the image is gone");
    if (e.pFile != nullptr) vImageUnreadable(e, 0);
    return false;
  }
  KEELAR_UPDMSG m{};
  if (!bKeelarSend(UPDMSG_SEND_SW, u8File, 0, e.fileSize) || T_ETH_UPDATER_eKeelarGetMsg(&m) != UPDMSG_ACK) {
    log_me("ETHUPDATE: image not taken");
    return false;
  }
  U32 sent = 0, answered = 0;
  bool ok = true;
  for (U32 at = 0; ok && at < e.fileSize; at += KEELAR_PIECE_BYTES) {
    const size_t n = std::min<size_t>(KEELAR_PIECE_BYTES, e.fileSize - at);
    if (fread(s_pFileBuffer, 1, n, e.pFile) != n) {
      vImageUnreadable(e, at);
      ok = false;
      break;
    }
    if (!bSendAll(s_nKeelarClientSocket, s_pFileBuffer, n)) {
      ok = false;
      break;
    }
    ++sent;
    if (sent >= KEELAR_UNANSWERED) {
      ++answered;
      ok = T_ETH_UPDATER_eKeelarGetMsg(&m) == UPDMSG_ACK;
    }
  }
  // The answers still due are read whatever happened.
  while (answered < sent) {
    ++answered;
    if (T_ETH_UPDATER_eKeelarGetMsg(&m) != UPDMSG_ACK) ok = false;
  }
  if (!ok) {
    log_me("ETHUPDATE: image piece not taken");
    return false;
  }
  if (!bKeelarSend(UPDMSG_END_OF_FILE, u8File, 0, 0)) return false;
  const KEELAR_UPDMSG_ID end = T_ETH_UPDATER_eKeelarGetMsg(&m);
  log_me("ETHUPDATE: end of image answered %u", (unsigned)end);
  return end != UPDMSG_NAK;
}

// State 1: the accessory says which image it wants and its version.
void vKeelarWantSoftware(void);

void T_ETH_UPDATER_vKeelarHandleUpdate(void) {
  KEELAR_UPDMSG m{};
  if (s_eKeelarState == 0) {
    if (T_ETH_UPDATER_eKeelarGetMsg(&m) != UPDMSG_CONNECT ||
        !bKeelarSend(UPDMSG_ACK, m.u8File, m.u16Version, m.u32Length)) {
      vKeelarClose();
      return;
    }
    log_me("ETHUPDATE: autopilot accessory connected");
    s_eKeelarState = 1;
  }
  if (s_eKeelarState == 1) {
    vKeelarWantSoftware();
    if (s_nKeelarClientSocket < 0) return;
  }
  // Only the image the accessory asked for goes to it.
  const S8 index = s_s8RegisteredIndex.load();
  const U8 file = index == (S8)KL2R ? 'R' : 'C';
  if (s_eKeelarState != 2 || s_eUpdateState.load() != UPDATING || !bKeelarEntry(index) ||
      !s_UpdateInfo[index].bClientReady || s_u8KeelarWanted != file) {
    vKeelarClose();
    return;
  }
  ETH_UPDATE_INFO& e = s_UpdateInfo[index];
  const bool done = T_ETH_UDPATER_bKeelarSendFile(e, file);
  U_KEELAR_vQuerySoftwareVersions(index == (S8)KL2C ? TRUE : FALSE, index == (S8)KL2R ? TRUE : FALSE);
  s_s8RegisteredIndex.store(0);
  if (!done) {
    log_me("ETHUPDATE: %s not updated", pcName(index));
    s_eUpdateState.store(ERROR_UPDATING);
    vShowLayer();
    vTimerAfter(5000);
    vKeelarClose();
    return;
  }
  log_me("ETHUPDATE: %s updated", pcName(index));
  // The image is closed: with it the entry has none until a card is put in
  // again, so that no later check sends from a closed file.
  vForgetImage(e);
  e.clientVersion.store(0);
  e.bClientReady = FALSE;
  s_eUpdateState.store(FINISHED_UPDATING);
  vShowLayer();
  vTimerAfter(10000);
  // The connection stays only if the accessory asks again at once.
  s_eKeelarState = 1;
  vKeelarWantSoftware();
  if (s_nKeelarClientSocket >= 0 && s_eKeelarState == 2) vKeelarClose();
}

void vKeelarWantSoftware(void) {
  KEELAR_UPDMSG m{};
  for (;;) {
    const KEELAR_UPDMSG_ID id = T_ETH_UPDATER_eKeelarGetMsg(&m);
    if (id != UPDMSG_WANT_SW) {
      vKeelarClose();
      return;
    }
    if (m.u8File != 'C' && m.u8File != 'R') {
      if (!bKeelarSend(UPDMSG_NAK, m.u8File, m.u16Version, m.u32Length)) {
        vKeelarClose();
        return;
      }
      continue;
    }
    const S8 index = m.u8File == 'C' ? (S8)KL2C : (S8)KL2R;
    s_u8KeelarWanted = m.u8File;
    log_me("ETHUPDATE: %s wants software, has %u", pcName(index), (unsigned)m.u16Version);
    s_UpdateInfo[index].bClientReady = TRUE;
    s_UpdateInfo[index].clientVersion.store(m.u16Version);
    T_ETH_UPDATER_vCheckClientFileReady(index);
    s_eKeelarState = 2;
    return;
  }
}

// Once a second while an accessory is awaited, and at every tick: accept
// it, or count the wait down and give up; serve it once connected.
void vKeelarTick(void) {
  T_ETH_UPDATER_vRegisterKeelarService();
  if (s_nKeelarListenSocket < 0) return;
  if (s_nKeelarClientSocket < 0) {
    const int fd = accept(s_nKeelarListenSocket, nullptr, nullptr);
    const bool justAsked = s_bKeelarJustAsked;
    s_bKeelarJustAsked = false;
    if (fd < 0) {
      if (justAsked) return;
      if (s_nKeelarClientTimeout > 0) --s_nKeelarClientTimeout;
      if (s_nKeelarClientTimeout == 0 && s_eUpdateState.load() == UPDATING &&
          bKeelarEntry(s_s8RegisteredIndex.load())) {
        log_me("ETHUPDATE: %s did not connect", pcName(s_s8RegisteredIndex.load()));
        vKeelarNotReady();
        s_s8RegisteredIndex.store(0);
      }
      return;
    }
    // Served with waits of its own.
    (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    s_nKeelarClientSocket = fd;
    s_eKeelarState = 0;
  }
  T_ETH_UPDATER_vKeelarHandleUpdate();
}

// ------------------------------------------------------------ mail and keys
void T_ETH_UPDATER_vHandleKeys(const MSG_KEY_CHANGE* k) {
  if (s_eUpdateState.load() != QUERYING) return;
  const S8 index = s_s8RegisteredIndex.load();
  if (k->key == KEY_EXIT || (k->key == KEY_CURSOR && k->cursor == CURSOR_WEST)) {
    s_eUpdateState.store(SEARCHING);
    (void)VIEW_SEAM_bUnregisterKeys(M_ETHUPDATE, KEYS_BUT_CURSOR | KEY_CURSOR);
    s_UpdateInfo[index].bQueried = TRUE;
    s_s8RegisteredIndex.store(0);
    vRemoveLayer();
    (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    vRedraw();
    log_me("ETHUPDATE: %s update declined", pcName(index));
    T_ETH_UPDATER_vLookForClients();
  } else if (k->key == KEY_CURSOR && k->cursor == CURSOR_EAST) {
    (void)VIEW_SEAM_bUnregisterKeys(M_ETHUPDATE, KEYS_BUT_CURSOR | KEY_CURSOR);
    (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    vRedraw();
    if (bKeelarEntry(index)) s_nKeelarClientTimeout = index == (S8)KL2R ? KEELAR_REMOTE_TICKS : KEELAR_CONTROLLER_TICKS;
    vStartUpdate(index, ETH_UPDATE_NO_VERSION);
  } else {
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  }
}

// The image for the entry in the root of the card in the slot: its figures
// recorded in the entry and the file, open at its start, for the transfer;
// none without one.
FILE* T_ETH_UPDATER_pfFindUpdateFile(S8 index, U32 slot) {
  ETH_UPDATE_INFO& e = s_UpdateInfo[index];
  ETH_UPDATE_IMAGE image{};
  char name[256] = "";
  FILE* f = U_ETH_UPDATE_pFindImage(slot == 0 ? "/mnt/mmc0" : "/mnt/mmc1", e.magicNum, s_pFileBuffer,
                                    (U32)sizeof s_pFileBuffer, &image, name, sizeof name);
  if (f == nullptr) return nullptr;
  e.updateVersion = image.updateVersion;
  e.fileSize = image.fileSize;
  e.crcVal = image.crcVal;
  log_me("ETHUPDATE: %s image %s version %u, %u bytes", pcName(index), name, (unsigned)e.updateVersion,
         (unsigned)e.fileSize);
  return f;
}

void vSearchCard(U32 slot) {
  vClearImages();
  for (S8 i = 1; i < (S8)END_UPDATES; ++i) {
    ETH_UPDATE_INFO& e = s_UpdateInfo[i];
    e.pFile = T_ETH_UPDATER_pfFindUpdateFile(i, slot);
    if (e.pFile != nullptr) T_ETH_UPDATER_vCheckClientFileReady(i);
  }
}

void T_ETH_UPDATER_vHandleNewData(const MESSAGE_NEW_DATA* m) {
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
        T_ETH_UPDATER_vHandleNewData((const MESSAGE_NEW_DATA*)p);
      }
      break;
    case CMD_ID_RESET_POS: vClearImages(); break;
    case CMD_ID_KEY_CHANGE:
      if (!bTransfer) T_ETH_UPDATER_vHandleKeys((const MSG_KEY_CHANGE*)p);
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

void T_ETH_UPDATER_vKeelarTimer(void) {
  if (s_s8RegisteredIndex.load() == 0) {
    if (s_eUpdateState.load() != SEARCHING) {
      vRemoveLayer();
      vRedraw();
    }
    s_eUpdateState.store(SEARCHING);
    T_ETH_UPDATER_vLookForClients();
  } else if (s_eUpdateState.load() == SEARCHING) {
    T_ETH_UPDATER_vLookForClients();
  }
  vKeelarTick();
}

COLOR colour(U32 entry) { return G_COLOR_Load(gCOLOR_pcolColorTable + entry); }

// The question: its wrapped lines in a box centred on the screen, the
// confirm title in a strip across its top, the answers across its bottom.
// Called with the text lock held.
void T_ETH_UPDATER_vDrawPrompt(BITMAP* b) {
  const FONT_DEF* font = std_16x17_font_def_ptr.load();
  if (font == nullptr) return;
  if (s_u16MessageLines == 0)
    s_u16MessageLines = U_DIALOG_u16ExtractTextIntoLines(s_cMessage, s_aMessageLines, font, (U16)(G_SCREEN_WIDTH - 28));
  const U32 lang = u32Language();
  const S32 lines = s_u16MessageLines;
  S32 widest = 0;
  for (S32 i = 0; i < lines; ++i) widest = std::max(widest, (S32)s_aMessageLines[i].u16WidthOfLine);
  const S32 icon = confirm_icon.nWidth;
  const S32 w = std::max(widest + 20, (S32)G_STRING_u32GetWidth(font, ETHERNET_pcConfirmTitle(lang)) + 2 * icon + 16);
  const S32 h = 24 * lines + 78;
  const S32 x0 = ((S32)b->pixels_wide - w) / 2;
  const S32 y0 = ((S32)b->pixels_high - h) / 2;
  const S32 top = y0 + h - 1;
  ETHERNET_vDrawBoxFrame(b, x0, y0, w, h);
  G_LINE_vDraw(b, colour(67), POINT{(PIXEL)x0, (PIXEL)(top - 36)}, POINT{(PIXEL)(x0 + w - 1), (PIXEL)(top - 36)});
  ETHERNET_vDrawConfirmTitle(b, x0, w, top - 34, top - 27);
  for (S32 i = 0; i < lines; ++i) {
    char line[U_DIALOG_MAX_DRAWN_CHARS + 1];
    const size_t n = std::min<size_t>(s_aMessageLines[i].u8NumberOfCharsInLine, U_DIALOG_MAX_DRAWN_CHARS);
    memcpy(line, s_aMessageLines[i].pcStartOfText, n);
    line[n] = '\0';
    POINT at{(PIXEL)(x0 + 10), (PIXEL)(top - 60 - 24 * i)};
    G_STRING_vPut(b, colour(68), &at, font, line);
  }
  // Arrows of 25 lines (26 lowered to odd), their points 23 and 24 pixels
  // in from the box's sides.
  constexpr S32 ARROW = 26, REACH = ARROW / 2;
  const S32 left = x0 + 23 + REACH, right = x0 + w - 1 - 24 - REACH;
  ETHERNET_vDrawAnswers(b, left, left + 4, right, y0 + 8, ARROW, y0 + 12);
}

void T_ETH_UPDATER_vDrawStatus(BITMAP* b, const WINDOW_SPECIFICATION*) {
  if (b == nullptr) return;
  const ETH_UPDATE_STATE state = s_eUpdateState.load();
  std::lock_guard<std::mutex> hold(s_textLock);
  switch (state) {
    case QUERYING: T_ETH_UPDATER_vDrawPrompt(b); break;
    case UPDATING:
    case FINISHED_UPDATING:
    case ERROR_UPDATING: {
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
      case UPDATING: {
        char name[64];
        snprintf(name, sizeof name, "%s", index > 0 ? pcName(index) : "");
        U_ETH_UPDATE_vComposeQuery(Updating_Accessory[lang], name, 0, 0, s_cStatus, sizeof s_cStatus);
        break;
      }
      case FINISHED_UPDATING: snprintf(s_cStatus, sizeof s_cStatus, "%s", Update_Finished[lang]); break;
      case ERROR_UPDATING: snprintf(s_cStatus, sizeof s_cStatus, "%s", Software_Download_Failed[lang]); break;
      default: break;
    }
  }
  log_me("ETHUPDATE: shows state %u", (unsigned)s_eUpdateState.load());
  (void)U_VIEW_bRegisterLayer(&T_ETH_UPDATER_vDrawStatus, CONFIRM_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                              nullptr, nullptr);
  vRedraw();
}

void T_ETH_UPDATER_vInit(void) {
  if (H_DATABASE_bUpdateEverythingU32(FCID("TEUD"), M_ETHUPDATE, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the Ethernet Updater Task Mailbox");
  }
  s_pEUTimer = L_TIMER_Allocate();
  if (s_pEUTimer == nullptr) FATAL_ERROR("NO TIMER");
  vTimerAfter(5000);
  for (FOURCHARID key : {FCID("ISLP"), FCID("CSD0"), FCID("CSD1")})
    (void)H_DATABASE_bRegisterForDataWithConditions(key, M_ETHUPDATE, TRUE, FALSE, FALSE);
  vClearImages();
  s_eUpdateState.store(SEARCHING);
  s_s8RegisteredIndex.store(0);
  // A card put in before the task registered is looked at now: its notice
  // went to nobody.
  for (U32 slot : {0u, 1u}) {
    BOOLEAN in = FALSE;
    if (H_DATABASE_bFetchBoolean(slot == 0 ? FCID("CSD0") : FCID("CSD1"), &in) && in) {
      vSearchCard(slot);
      break;
    }
  }
}

}  // namespace

U32 ETH_UPDATER_u32ClientVersion(const char* pcName) {
  if (pcName == nullptr) return 0;
  const U32 lang = u32Language();
  for (S8 i = 1; i < (S8)END_UPDATES; ++i)
    if (strncmp(s_UpdateInfo[i].pDispName[lang], pcName, 30) == 0) return s_UpdateInfo[i].clientVersion.load();
  return 0;
}

ETH_UPDATE_STATE T_ETH_UPDATER_eState(void) { return s_eUpdateState.load(); }

void T_ETH_UPDATER_vTask(void) {
  T_ETH_UPDATER_vInit();
  const SEMA waits[] = {SEMA_MBOX_ETH_UPDATER, SEMA_TIMER_ETHUPDATE, 0};
  for (;;) {
    if (L_SEMA_WaitMultiple(waits) == SEMA_TIMER_ETHUPDATE) T_ETH_UPDATER_vKeelarTimer();
    while (void* p = L_MBOX_Receive(M_ETHUPDATE)) {
      vHandle(p, false);
      H_MEMORY_vDumpMail(p);
    }
  }
}
