// Threading test: the accessory updater task with a card and a gateway on
// loopback. The gateway stand-in advertises its version through the service
// location of this process (its own address, as another unit would), waits
// for the unit's transfer service and answers the transfer as scripted; the
// card is a folder under the host root announced through its key.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../support/temp_root.h"
#include "source/base/cmd_id.h"
#include "source/common/key_types.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/lsvc/lsvc_upcalls.h"
#include "source/platform/platform.h"
#include "source/slp/slp.h"
#include "source/unitnet/t_eth_updater.h"
#include "source/unitnet/u_eth_update.h"
#include "source/unitnet/unitnet_install.h"
#include "source/accessory/t_acc.h"

namespace {

const char* const kUnit = "127.0.77.2";
const char* const kGateway = "127.0.77.4";
const unsigned short kSlpPort = (unsigned short)(30000 + getpid() % 20000);

// Waits for the unit's answer; the limit is generous for a loaded machine
// and costs nothing when the answer comes.
template <typename F>
bool Eventually(F done, int seconds = 120) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

using Bytes = std::vector<U8>;

// Whether this process holds the card file open (a file deleted since
// shows with its old name).
bool bCardFileOpen(const std::string& name) {
  const std::string want = "/mnt/mmc0/" + name;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    if (!ec && target.find(want) != std::string::npos) return true;
  }
  return false;
}

Bytes Image(size_t size, U32 version, U32 magic = 110) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = (U8)(i * 13 + (i >> 9));
  const U8 id[] = {'X', 'Y', 'Z', 'Z', 'Y', (U8)magic, (U8)(magic >> 8), 0, 0};
  memcpy(b.data() + 16, id, sizeof id);
  const U8 ver[] = {'@', 'V', '@', 'e', '@', 'r', '@', 0, (U8)version, (U8)(version >> 8), 0, 0};
  memcpy(b.data() + 64, ver, sizeof ver);
  return b;
}

// What the gateway stand-in does on one connection.
struct Script {
  U32 pieceSize;
  int refusePiece;  // the piece answered "NAK " once; -1 none
};

// The gateway: advertises "service:ethacc.strelmon:NNNN:", finds the unit's
// transfer service and serves each connection by its script.
class Gateway {
 public:
  void Advertise(U32 version) {
    if (h_ == nullptr) ASSERT_EQ(SLPXOpenAt("en", kGateway, &h_), SLP_OK);
    Withdraw();
    char url[80];
    snprintf(url, sizeof url, "service:ethacc.strelmon:%04u:00000000://%s", (unsigned)version, kGateway);
    url_ = url;
    SLPError r = SLP_OK;
    ASSERT_EQ(SLPReg(h_, url_.c_str(), SLP_LIFETIME_MAXIMUM, "", "", SLP_TRUE, &Report, &r), SLP_OK);
  }
  void Withdraw() {
    if (url_.empty()) return;
    SLPError r = SLP_OK;
    (void)SLPDereg(h_, url_.c_str(), &Report, &r);
    url_.clear();
  }
  // The unit's transfer service URLs now advertised.
  std::vector<std::string> HostUrls() {
    std::vector<std::string> urls;
    (void)SLPFindSrvs(h_, "service:ethhost.strelmon", "", "", &Collect, &urls);
    return urls;
  }
  // One connection to the unit run by the script; what it received is kept.
  // FALSE when the unit closed the connection before the end.
  bool Serve(const Script& s, Bytes* image, std::vector<std::string>* commands) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(50001);
    inet_pton(AF_INET, kUnit, &a.sin_addr);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    inet_pton(AF_INET, kGateway, &me.sin_addr);
    (void)bind(fd, (const sockaddr*)&me, sizeof me);
    if (connect(fd, (const sockaddr*)&a, sizeof a) != 0) {
      close(fd);
      return false;
    }
    bool ok = true;
    auto command = [&](U8 out[8]) { return Read(fd, out, 8); };
    U8 c[8];
    const char* ack = "ACK ";
    // Steps 1 to 6: one answer each, the piece size to RPKS.
    for (int step = 0; step < 6 && ok; ++step) {
      ok = command(c);
      if (!ok) break;
      commands->push_back(std::string((const char*)c, 4) + ":" + Value(c));
      if (memcmp(c, "RPKS", 4) == 0) {
        const U8 size[4] = {(U8)s.pieceSize, (U8)(s.pieceSize >> 8), (U8)(s.pieceSize >> 16),
                            (U8)(s.pieceSize >> 24)};
        ok = Write(fd, size, 4);
      } else {
        ok = Write(fd, (const U8*)ack, 4);
      }
    }
    U32 total = 0;
    if (ok && commands->size() >= 3) total = (U32)strtoul(commands->at(2).substr(5).c_str(), nullptr, 10);
    int piece = 0;
    bool refused = false;
    for (U32 got = 0; ok && got < total; ++piece) {
      const U32 n = std::min(s.pieceSize, total - got);
      Bytes p(n);
      ok = Read(fd, p.data(), n);
      if (!ok) break;
      if (piece == s.refusePiece && !refused) {
        refused = true;
        --piece;
        ok = Write(fd, (const U8*)"NAK ", 4);
        continue;
      }
      image->insert(image->end(), p.begin(), p.end());
      got += n;
      ok = Write(fd, (const U8*)ack, 4);
    }
    if (ok) ok = command(c);
    if (ok) {
      commands->push_back(std::string((const char*)c, 4) + ":" + Value(c));
      ok = Write(fd, (const U8*)"DONE", 4);
    }
    close(fd);
    return ok;
  }
  // Whether the unit closes a connection once the gateway answered RPKS
  // with the size.
  bool ClosedAfterPieceSize(U32 size) {
    std::vector<std::string> commands;
    Bytes image;
    return !Serve({size, -1}, &image, &commands) && commands.size() == 2;
  }
  ~Gateway() {
    Withdraw();
    if (h_ != nullptr) SLPClose(h_);
  }

 private:
  static void Report(SLPHandle, SLPError e, void* c) { *(SLPError*)c = e; }
  static SLPBoolean Collect(SLPHandle, const char* url, unsigned short, SLPError e, void* c) {
    if (e == SLP_OK && url != nullptr) ((std::vector<std::string>*)c)->push_back(url);
    return SLP_TRUE;
  }
  static std::string Value(const U8 c[8]) {
    if (memcmp(c, "WSWU", 4) == 0) return std::string((const char*)c + 4, 4);
    return std::to_string((U32)c[4] | (U32)c[5] << 8 | (U32)c[6] << 16 | (U32)c[7] << 24);
  }
  static bool Read(int fd, U8* out, size_t n) {
    for (size_t have = 0; have < n;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 60000) <= 0) return false;
      const ssize_t k = recv(fd, out + have, n - have, 0);
      if (k <= 0) return false;
      have += (size_t)k;
    }
    return true;
  }
  static bool Write(int fd, const U8* p, size_t n) { return send(fd, p, n, MSG_NOSIGNAL) == (ssize_t)n; }
  SLPHandle h_ = nullptr;
  std::string url_;
};

class EthUpdaterTask : public ::testing::Test {
 protected:
  // Once for the process: the task and its ports stay between suites.
  static void SetUpTestSuite() {
    if (!s_root.empty()) return;
    setenv("TESSIX_UNIT_ADDRESS", kUnit, 1);
    ASSERT_EQ(SLPXConfigure(kSlpPort, "127.255.255.255", 100), SLP_OK);
    s_root = temp_root::MakeHostRoot("eth_updater_task");
    std::filesystem::create_directories(s_root + "/mnt/mmc0");
    H_DATABASE_vInit();
    (void)H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    UNITNET_vInstall();
    T_ACC_vInitSupportedAccessories();
    (void)L_MBOX_DefineSema(M_ETHUPDATE, SEMA_MBOX_ETH_UPDATER);
    ASSERT_EQ(L_TASK_Start(TASK_ETHUPDATERTASK), lsSUCCESS);
    ASSERT_TRUE(Eventually([] { return L_SEMA_GetWaitingTaskID(SEMA_MBOX_ETH_UPDATER) == TASK_ETHUPDATERTASK; }));
  }
  static void Card(const Bytes* image, const char* name = "GATEWAY.BIN") {
    (void)H_DATABASE_bUpdateValueBoolean(FCID("CSD0"), FALSE, P_NORMAL);
    std::filesystem::remove_all(s_root + "/mnt/mmc0");
    std::filesystem::create_directories(s_root + "/mnt/mmc0");
    if (image == nullptr) return;
    // The unit's own update image lies beside the accessory's.
    std::ofstream(s_root + "/mnt/mmc0/UNIT.BIN", std::ios::binary) << std::string(4000, 'u');
    std::ofstream(s_root + "/mnt/mmc0/" + name, std::ios::binary)
        .write((const char*)image->data(), (std::streamsize)image->size());
    (void)H_DATABASE_bUpdateValueBoolean(FCID("CSD0"), TRUE, P_NORMAL);
  }
  static void Key(U32 key, CURSOR_POSITION cursor) {
    auto* m = (MSG_KEY_CHANGE*)H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE));
    memset(m, 0, sizeof *m);
    m->Header.Cmd = CMD_ID_KEY_CHANGE;
    m->key = key;
    m->state = KEY_DOWN;
    m->cursor = cursor;
    ASSERT_EQ(L_MBOX_Send(M_ETHUPDATE, m, 3, 0), lsSUCCESS);
  }
  static std::string s_root;
  Gateway gateway_;
};
std::string EthUpdaterTask::s_root;

TEST_F(EthUpdaterTask, ANewerImageGoesToTheGatewayInPiecesAndAnOlderOneAfterTheQuestion) {
  const Bytes image = Image(150001, 2100);
  gateway_.Advertise(2013);
  Card(&image);
  // Newer than the gateway's: advertised at once with the image's figures.
  std::vector<std::string> urls;
  ASSERT_TRUE(Eventually([&] { return !(urls = gateway_.HostUrls()).empty(); }));
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0].rfind("service:ethhost.strelmon:2100:00150001:", 0), 0u) << urls[0];
  EXPECT_NE(urls[0].find(":4d425ce7://127.0.77.2,50001"), std::string::npos) << urls[0];
  EXPECT_EQ(T_ETH_UPDATER_eState(), UPDATING);

  // Piece sizes outside the range end the connection after RPKS.
  for (U32 size : {1023u, 1048576u}) EXPECT_TRUE(gateway_.ClosedAfterPieceSize(size)) << size;
  // 65536 is read in parts of the file buffer; a refused piece comes again.
  Bytes got;
  std::vector<std::string> commands;
  ASSERT_TRUE(gateway_.Serve({65536, 1}, &got, &commands));
  const std::vector<std::string> want = {"WSWU:2100",      "RPKS:0",          "WSWS:150001", "WSWS:150001",
                                         "WTIM:1292976000", "WSWD:0",         "RSTA:0"};
  EXPECT_EQ(commands, want);
  // The second piece, refused once, came again: the image is whole.
  EXPECT_TRUE(got == image) << got.size();
  ASSERT_TRUE(Eventually([] { return T_ETH_UPDATER_eState() == FINISHED_UPDATING; }));
  // The gateway restarts with the new software; the unit withdraws its
  // service, and the status stays a while before the unit searches again
  // (equal versions: nothing more).
  gateway_.Advertise(2100);
  ASSERT_TRUE(Eventually([&] { return gateway_.HostUrls().empty(); }));
  ASSERT_TRUE(Eventually([] { return T_ETH_UPDATER_eState() == SEARCHING; }));

  // Older than the gateway's: the question, declined by EXIT.
  gateway_.Advertise(3000);
  Card(&image);
  ASSERT_TRUE(Eventually([] { return T_ETH_UPDATER_eState() == QUERYING; }));
  Key(8, CURSOR_UP);
  ASSERT_TRUE(Eventually([] { return T_ETH_UPDATER_eState() == SEARCHING; }));
  // The card put in again asks again; east accepts, and the transfer
  // service carries the version 9999.
  Card(&image);
  ASSERT_TRUE(Eventually([] { return T_ETH_UPDATER_eState() == QUERYING; }));
  Key(16, CURSOR_EAST);
  ASSERT_TRUE(Eventually([&] { return !(urls = gateway_.HostUrls()).empty(); }));
  EXPECT_EQ(urls[0].rfind("service:ethhost.strelmon:9999:00150001:", 0), 0u) << urls[0];
  got.clear();
  commands.clear();
  ASSERT_TRUE(gateway_.Serve({1024, -1}, &got, &commands));
  EXPECT_EQ(commands.front(), "WSWU:2100");
  EXPECT_TRUE(got == image);
  ASSERT_TRUE(Eventually([] { return T_ETH_UPDATER_eState() == FINISHED_UPDATING; }));
}

TEST_F(EthUpdaterTask, ACardPulledDuringTheWaitEndsTheUpdate) {
  Card(nullptr);
  ASSERT_TRUE(Eventually([] { return T_ETH_UPDATER_eState() == SEARCHING; }));
  const Bytes image = Image(3000, 2500);
  gateway_.Advertise(1000);
  Card(&image);
  ASSERT_TRUE(Eventually([&] { return !gateway_.HostUrls().empty(); }));
  EXPECT_TRUE(bCardFileOpen("GATEWAY.BIN")) << "the image is held open from the search on";
  Card(nullptr);
  ASSERT_TRUE(Eventually([] { return T_ETH_UPDATER_eState() == ERROR_UPDATING; }));
  ASSERT_TRUE(Eventually([&] { return gateway_.HostUrls().empty(); }));
  EXPECT_FALSE(bCardFileOpen("GATEWAY.BIN"));
}

// The image cut short after the search (a card going bad): the transfer
// stops at the short read, the file is closed and the update fails.
TEST_F(EthUpdaterTask, AnImageCutShortEndsTheTransferAndIsClosed) {
  Card(nullptr);
  ASSERT_TRUE(Eventually([] { return T_ETH_UPDATER_eState() == SEARCHING; }));
  const Bytes image = Image(9000, 2500);
  gateway_.Advertise(1000);
  Card(&image);
  ASSERT_TRUE(Eventually([&] { return !gateway_.HostUrls().empty(); }));
  std::filesystem::resize_file(s_root + "/mnt/mmc0/GATEWAY.BIN", 5000);
  Bytes got;
  std::vector<std::string> commands;
  EXPECT_FALSE(gateway_.Serve({1024, -1}, &got, &commands));
  EXPECT_EQ(got.size(), 4096u) << "the pieces wholly read";
  EXPECT_TRUE(std::equal(got.begin(), got.end(), image.begin()));
  ASSERT_TRUE(Eventually([] { return T_ETH_UPDATER_eState() == ERROR_UPDATING; }));
  ASSERT_TRUE(Eventually([&] { return gateway_.HostUrls().empty(); }));
  EXPECT_FALSE(bCardFileOpen("GATEWAY.BIN"));
}

// An autopilot accessory on TCP 50945: connects, is answered, says which
// image it wants and its version, and takes the image in 512-byte pieces.
class KeelarAccessory {
 public:
  KeelarAccessory() {
    Eventually([&] {
      fd_ = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(50945);
      inet_pton(AF_INET, kUnit, &a.sin_addr);
      if (connect(fd_, (const sockaddr*)&a, sizeof a) == 0) return true;
      close(fd_);
      fd_ = -1;
      return false;
    });
  }
  ~KeelarAccessory() {
    if (fd_ >= 0) close(fd_);
  }
  bool Send(U8 id, U8 file = 'C', U16 version = 0, U32 length = 0) {
    U8 out[KEELAR_UPDMSG_BYTES];
    U_ETH_UPDATE_vPackKeelarMsg(KEELAR_UPDMSG{0, id, file, version, length}, out);
    return fd_ >= 0 && send(fd_, out, sizeof out, MSG_NOSIGNAL) == (ssize_t)sizeof out;
  }
  // n bytes within the limit; FALSE when fewer came.
  bool Read(U8* out, size_t n, int ms = 60000) {
    for (size_t have = 0; have < n;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0) return false;
      const ssize_t k = recv(fd_, out + have, n - have, 0);
      if (k <= 0) return false;
      have += (size_t)k;
    }
    return true;
  }
  KEELAR_UPDMSG Message() {
    U8 in[KEELAR_UPDMSG_BYTES] = {};
    if (!Read(in, sizeof in)) return KEELAR_UPDMSG{};
    return U_ETH_UPDATE_UnpackKeelarMsg(in);
  }
  // Whether the unit sent anything more within ms.
  bool Quiet(int ms) {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, ms) == 0;
  }
  // The unit closed the connection.
  bool Closed() {
    U8 b;
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 60000) > 0 && recv(fd_, &b, 1, 0) == 0;
  }

 private:
  int fd_ = -1;
};

// A controller asking for software with a lower version than the card's
// controller image is sent it at once: SEND_SW with the length, then the
// pieces, at most four unanswered (a WAIT among the answers is passed
// over), then END_OF_FILE. Its answer decides: ACK is success, NAK failure;
// the connection closes when the accessory asks nothing more.
TEST_F(EthUpdaterTask, AControllerAskingForSoftwareIsSentANewerImageInPieces) {
  const Bytes image = Image(512 * 9 + 100, 1500, 346);
  Card(&image, "KLC.BIN");
  const struct {
    U8 end;
    ETH_UPDATE_STATE state;
  } cases[] = {{UPDMSG_ACK, FINISHED_UPDATING}, {UPDMSG_NAK, ERROR_UPDATING}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Eventually([] { return T_ETH_UPDATER_eState() == SEARCHING; }));
    Card(&image, "KLC.BIN");
    ASSERT_TRUE(Eventually([] { return bCardFileOpen("KLC.BIN"); }));
    KeelarAccessory acc;
    ASSERT_TRUE(acc.Send(UPDMSG_CONNECT, 'C', 7, 9));
    const KEELAR_UPDMSG ack = acc.Message();
    EXPECT_EQ(ack.u8MsgId, UPDMSG_ACK);
    EXPECT_EQ(ack.u16Version, 7u) << "the answer echoes the request";
    ASSERT_TRUE(acc.Send(UPDMSG_WANT_SW, 'C', 1000));
    const KEELAR_UPDMSG offer = acc.Message();
    ASSERT_EQ(offer.u8MsgId, UPDMSG_SEND_SW);
    EXPECT_EQ(offer.u8File, 'C');
    EXPECT_EQ(offer.u32Length, (U32)image.size());
    EXPECT_EQ(T_ETH_UPDATER_eState(), UPDATING);
    ASSERT_TRUE(acc.Send(UPDMSG_WAIT));
    ASSERT_TRUE(acc.Send(UPDMSG_ACK));
    Bytes got(image.size());
    const size_t pieces = (image.size() + 511) / 512;
    // Four pieces come unanswered, then the unit waits for an answer.
    for (size_t i = 0; i < 4; ++i) ASSERT_TRUE(acc.Read(got.data() + 512 * i, 512)) << i;
    EXPECT_TRUE(acc.Quiet(500)) << "a fifth piece before any answer";
    for (size_t i = 4; i < pieces; ++i) {
      ASSERT_TRUE(acc.Send(UPDMSG_ACK));
      ASSERT_TRUE(acc.Read(got.data() + 512 * i, std::min<size_t>(512, image.size() - 512 * i))) << i;
    }
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(acc.Send(i == 1 ? UPDMSG_WAIT : UPDMSG_ACK));
    ASSERT_TRUE(acc.Send(UPDMSG_ACK));
    EXPECT_TRUE(got == image);
    EXPECT_EQ(acc.Message().u8MsgId, UPDMSG_END_OF_FILE);
    ASSERT_TRUE(acc.Send(c.end));
    EXPECT_TRUE(Eventually([&] { return T_ETH_UPDATER_eState() == c.state; })) << (int)c.end;
    EXPECT_TRUE(acc.Closed());
    // A delivered image is closed, and with it gone from the entry; a failed
    // one stays for another attempt.
    EXPECT_EQ(bCardFileOpen("KLC.BIN"), c.end == UPDMSG_NAK);
  }
  // After the delivery the controller asks again with its old version (its
  // update did not take): it is not sent from the closed file.
  Card(&image, "KLC.BIN");
  ASSERT_TRUE(Eventually([] { return T_ETH_UPDATER_eState() == SEARCHING; }));
  {
    KeelarAccessory acc;
    ASSERT_TRUE(acc.Send(UPDMSG_CONNECT, 'C'));
    ASSERT_EQ(acc.Message().u8MsgId, UPDMSG_ACK);
    ASSERT_TRUE(acc.Send(UPDMSG_WANT_SW, 'C', 1000));
    ASSERT_EQ(acc.Message().u8MsgId, UPDMSG_SEND_SW);
    ASSERT_TRUE(acc.Send(UPDMSG_ACK));
    const size_t pieces = (image.size() + 511) / 512;
    Bytes got(image.size());
    for (size_t i = 0; i < pieces; ++i) {
      ASSERT_TRUE(acc.Read(got.data() + 512 * i, std::min<size_t>(512, image.size() - 512 * i))) << i;
      if (i >= 3) ASSERT_TRUE(acc.Send(UPDMSG_ACK));
    }
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(acc.Send(UPDMSG_ACK));
    EXPECT_EQ(acc.Message().u8MsgId, UPDMSG_END_OF_FILE);
    // The accessory restarts with the update and asks again at once.
    ASSERT_TRUE(acc.Send(UPDMSG_ACK));
    ASSERT_TRUE(acc.Send(UPDMSG_WANT_SW, 'C', 1000));
    EXPECT_TRUE(acc.Closed());
  }
  EXPECT_TRUE(Eventually([] { return T_ETH_UPDATER_eState() == FINISHED_UPDATING; }));
  EXPECT_FALSE(bCardFileOpen("KLC.BIN"));
}

// The accessory list's gateway entry shows the version the updater read
// from the gateway's advertisement (the card's image is older: the
// question, declined); an entry without a version shows none.
TEST_F(EthUpdaterTask, TheAccessoryListShowsTheGatewayVersionTheUpdaterLearned) {
  auto version = [](FOURCHARID key) {
    struct FIND {
      FOURCHARID key;
      U32 version;
    } find{key, 0xDEAD};
    T_ACC_vForEachSupportedAccessory(
        [](SUPPORTED_ACCESSORY* e, void* p) {
          auto* f = static_cast<FIND*>(p);
          if (e->FourCharId == f->key) f->version = T_ACC_u32EntryVersion(e);
        },
        &find);
    return find.version;
  };
  ASSERT_TRUE(Eventually([] { return T_ETH_UPDATER_eState() == SEARCHING; }));
  const Bytes image = Image(3000, 1000);
  gateway_.Advertise(1234);
  Card(&image);
  EXPECT_TRUE(Eventually([&] { return version(FCID("SNID")) == 1234u; })) << version(FCID("SNID"));
  EXPECT_EQ(version(FCID("ITMP")), 0u);
  ASSERT_TRUE(Eventually([] { return T_ETH_UPDATER_eState() == QUERYING; }));
  Key(8, CURSOR_UP);
  EXPECT_TRUE(Eventually([] { return T_ETH_UPDATER_eState() == SEARCHING; }));
}

}  // namespace

// A controller asking for software while its version is above the card's
// image: the question. The unit closes that connection at once; the
// question stays for the user to answer.
class EthUpdaterQuestion : public EthUpdaterTask {
 protected:
  void AskAboutAnOlderControllerImage() {
    ASSERT_TRUE(Eventually([] { return T_ETH_UPDATER_eState() == SEARCHING; }));
    Card(&image_, "KLC.BIN");
    KeelarAccessory controller;
    AskForSoftware(controller, 'C', 2000);
    EXPECT_TRUE(controller.Closed());
    ASSERT_EQ(T_ETH_UPDATER_eState(), QUERYING);
  }
  // The question accepted; the update waits for an accessory.
  void AcceptTheQuestion() {
    AskAboutAnOlderControllerImage();
    Key(16, CURSOR_EAST);
    ASSERT_TRUE(Eventually([] { return T_ETH_UPDATER_eState() == UPDATING; }));
  }
  // An accessory connects and asks for its software.
  static void AskForSoftware(KeelarAccessory& acc, U8 file, U16 version) {
    ASSERT_TRUE(acc.Send(UPDMSG_CONNECT, file));
    ASSERT_EQ(acc.Message().u8MsgId, UPDMSG_ACK);
    ASSERT_TRUE(acc.Send(UPDMSG_WANT_SW, file, version));
  }
  const Bytes image_ = Image(512 * 3, 1500, 346);
};

// Accepted after the connection closed, the update starts: the controller
// connecting again is offered the image.
TEST_F(EthUpdaterQuestion, StaysWhenTheAskingAccessoryDisconnects) {
  AcceptTheQuestion();
  KeelarAccessory controller;
  AskForSoftware(controller, 'C', 2000);
  const KEELAR_UPDMSG offer = controller.Message();
  EXPECT_EQ(offer.u8MsgId, UPDMSG_SEND_SW);
  EXPECT_EQ(offer.u8File, 'C');
  EXPECT_EQ(offer.u32Length, (U32)image_.size());
}

// While the controller's update waits for the controller, the hand remote
// connects and asks for its own software: it is not sent the controller's
// image, only closed.
TEST_F(EthUpdaterQuestion, TheImageGoesOnlyToTheAccessoryThatAskedForIt) {
  AcceptTheQuestion();
  KeelarAccessory remote;
  AskForSoftware(remote, 'R', 100);
  EXPECT_TRUE(remote.Closed()) << "the remote was offered the controller's image";
}
