// The real tarn11 left alone on a virtual X display with a window manager, as a buyer leaves it
// once the snipes are set: its boxes are real windows that nobody answers for a while. Whoever
// opened a box, the schedule goes on while it is open: due auctions reach the fake sniper, the
// real agent's refresh is read back. (The portal runs on a clock twenty times fast: its checks,
// every four minutes, come every twelve seconds.)
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

#include "PortalOnDisplayFixture.h"

namespace {

class UnattendedPortalTest : public PortalOnDisplayFixture {
 protected:
  void SetUp() override {
    PortalOnDisplayFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(stageAgentAndSniper());
  }
  // Whether the refresh agent's window is shown on the display.
  static bool agentWindowOpen() { return windowOpen("Tarnwick Refresh Data Agent"); }
  // The portal's item box typed into, five keys at a time, until open() has held for twenty
  // more keys (or for limitMs in all); a number grown too long for an item before then is typed
  // anew. Then OK, the next in the tab order: the number is no item of the site, which says so
  // in a box, left open. Every key reached the item box when the site is asked for the number
  // typed. The windows active while open() held are in activeWhileOpen.
  struct Typing {
    QString typed;
    QStringList activeWhileOpen;
  };
  Typing typeIntoThePortalWhile(const std::function<bool()>& open, int limitMs) {
    Typing typing;
    int typedWhileOpen = 0;
    QElapsedTimer clock;
    clock.start();
    while (typedWhileOpen < 20 && clock.elapsed() < limitMs) {
      if (typedWhileOpen == 0 && typing.typed.size() >= 60) {
        xdotool({"key", "ctrl+a", "BackSpace"});
        typing.typed.clear();
      }
      const QString keys = QString::number(10001 + typing.typed.size() / 5);
      xdotool({"type", "--delay", "40", keys});
      typing.typed += keys;
      if (open()) {
        typedWhileOpen += 5;
        typing.activeWhileOpen << activeWindowName();
      } else {
        QThread::msleep(700);
      }
    }
    if (typedWhileOpen < 20) {
      ADD_FAILURE() << "open() never held long enough: " << dialogs().constData();
      return typing;
    }
    xdotool({"key", "--delay", "100", "Tab", "space"});
    EXPECT_TRUE(waitFor(
        [&] {
          return site_.requestCount("/ws/eBayISAPI.dll?ViewItem&item=" +
                                    typing.typed.toStdString());
        },
        20000))
        << "typed " << typing.typed.toStdString();
    EXPECT_TRUE(waitFor([] { return windowOpen("Warning"); }, 20000)) << dialogs().constData();
    return typing;
  }
  // Starts the portal on a watched live auction whose refresh result cannot be written, types
  // into its item box until the agent's box saying so has been open for twenty keys, then
  // presses OK (the number is no item: the portal says so), answers the portal's box, ends the
  // portal and answers the agent's box, which tells told.
  void typeWhileTheAgentsBoxComes(const QByteArray& told) {
    ASSERT_TRUE(QDir(work_).mkpath("newgrid.lv/kept"));
    writeFile(workPath("lvshowall.txt"),
              "220000000101\r\n0.00\r\nA\r\n1.00\r\n0\r\n1\r\n2 days\r\nUSD\r\nIND\r\n");
    writeFile(workPath("lvAllTdate.txt"), "220000000101\r\n" + endsIn(2880) + "\r\n1\r\n");
    removeTraceLogs();
    const qsizetype toldBefore = dialogs().count(told);
    ASSERT_NO_FATAL_FAILURE(startPortal("edtRefreshInterval=200\r\n"));
    activatePortal();
    const std::string portalWindow = kPortalWindow.toStdString();
    ASSERT_EQ(activeWindowName().toStdString(), portalWindow);
    const auto agentBoxOpen = [] { return windowOpen("Tarnwick Refresh Grid"); };
    const Typing typing = typeIntoThePortalWhile(agentBoxOpen, 240000);
    ASSERT_FALSE(typing.activeWhileOpen.isEmpty()) << "no box of the agent came up";
    for (const QString& active : typing.activeWhileOpen)
      EXPECT_EQ(active.toStdString(), portalWindow);
    xdotool({"key", "Return"});
    // The portal ends first, so that it starts no other agent once this one has ended; then the
    // buyer answers the agent's box, and its run ends.
    portal_.kill();
    portal_.waitForFinished(5000);
    answerBox("Tarnwick Refresh Grid");
    EXPECT_TRUE(waitFor([] { return !agentWindowOpen(); }, 10000));
    // A box is logged once it is answered.
    EXPECT_EQ(dialogs().count(told), toldBefore + 1) << dialogs().constData();
  }
};

// The add of an item whose page never comes gives up in a box (five minutes after the start);
// left open, it held every snipe back. The watched auction falls due at the check twelve
// minutes after the start and is handed to the sniper then, the box still open.
TEST_F(UnattendedPortalTest, AddsGiveUpBoxLeftOpenHoldsNoSnipeBack) {
  site_.control("page=item:220000000102&fault=drop");
  writeFile(workPath("lvshowall.txt"),
            "220000000101\r\n5.00\r\nA\r\n1.00\r\n0\r\n1\r\n2 days\r\nUSD\r\nIND\r\n");
  writeFile(workPath("lvAllTdate.txt"), "220000000101\r\n" + endsIn(30) + "\r\n1\r\n");
  ASSERT_NO_FATAL_FAILURE(startPortal("edtRefreshInterval=100000\r\n"));
  // Typed into the item box, which holds the focus, then OK (the next in the tab order).
  activatePortal();
  for (const QStringList& step : {QStringList{"type", "--delay", "30", "220000000102"},
                                  QStringList{"key", "--delay", "100", "Tab", "space"}})
    xdotool(step);
  ASSERT_TRUE(waitFor(errorBoxOpen, 40000)) << dialogs().constData();
  EXPECT_EQ(sniperStarts(), 0) << "the auction was due before the box";
  const bool handedOver = waitFor([&] { return sniperStarts() >= 1; }, 90000);
  EXPECT_TRUE(errorBoxOpen());
  const char* gaveUp =
      "|The page of item 220000000102 could not be loaded. Try adding the auction again later.|";
  EXPECT_FALSE(dialogs().contains(gaveUp)) << "the box was answered";
  ASSERT_TRUE(handedOver);
  EXPECT_TRUE(readFile(workPath("tnsnip.1.BID.TDL")).startsWith("220000000101\r\n5\r\n"));
  answerErrorBox();
  EXPECT_TRUE(waitFor([&] { return dialogs().contains(gaveUp); }, 10000)) << dialogs().constData();
}

// The check's own box (an amount that is no amount, four minutes after the start) left open:
// the agent started eight minutes after the start is read back, and the other auction, due at
// the check twelve minutes after it, is handed over. The box is told once in the run, however
// many checks run while it is open.
TEST_F(UnattendedPortalTest, ChecksOwnBoxLeftOpenHoldsBackNeitherTheNextSnipeNorTheAgentsResult) {
  writeFile(workPath("lvshowall.txt"),
            "220000000101\r\n1.2.3\r\nA\r\n1.00\r\n0\r\n1\r\n2 days\r\nUSD\r\nIND\r\n"
            "220000000102\r\n5.00\r\nB\r\n1.00\r\n0\r\n1\r\n2 days\r\nUSD\r\nIND\r\n");
  writeFile(workPath("lvAllTdate.txt"), "220000000101\r\n" + endsIn(15) +
                                            "\r\n1\r\n220000000102\r\n" + endsIn(30) + "\r\n1\r\n");
  ASSERT_NO_FATAL_FAILURE(startPortal("edtRefreshInterval=480\r\n"));
  ASSERT_TRUE(waitFor(errorBoxOpen, 40000)) << dialogs().constData();
  EXPECT_EQ(sniperStarts(), 0);
  // (While an agent of another test is open the portal rightly waits for it: its next start
  // comes a countdown later.)
  const bool going =
      waitFor([&] { return sniperStarts() >= 1 && traceLog().contains("TAG:loadFreshGridData()"); },
              120000);
  EXPECT_TRUE(errorBoxOpen());
  EXPECT_FALSE(dialogs().contains("Sniper not launched")) << "the box was answered";
  ASSERT_TRUE(going) << "handed over: " << sniperStarts();
  EXPECT_FALSE(QFile::exists(workPath("newgrid.lv")));
  EXPECT_TRUE(readFile(workPath("tnsnip.1.BID.TDL")).startsWith("220000000102\r\n5\r\n"));
  answerErrorBox();
  ASSERT_TRUE(waitFor([&] { return dialogs().contains("Sniper not launched"); }, 10000));
  EXPECT_EQ(dialogs().count("Sniper not launched"), 1);
  EXPECT_TRUE(
      dialogs().contains("|Sniper not launched for auction 220000000101: its snipe amount "
                         "\"1.2.3\" is not an amount.|"))
      << dialogs().constData();
}

// A refresh run's agent window comes up every refresh interval, while the buyer may be typing
// into the portal; it took the keyboard, so keys typed meanwhile went to it and were lost, and
// a Return meant for a box of the portal went to the agent. Now it shows without taking the
// keyboard: every key typed into the item box arrives there, the portal's window stays the
// active one while the agent's is open, and its box that comes then is answered by Return.
// (Refresh every ten seconds on the fast clock; the agent's page never comes, so its window
// stays open for half a minute at least.)
TEST_F(UnattendedPortalTest, AgentWindowTakesNoKeyFromThePortal) {
  site_.control("page=item:220000000101&fault=stall");
  writeFile(workPath("lvshowall.txt"),
            "220000000101\r\n0.00\r\nA\r\n1.00\r\n0\r\n1\r\n2 days\r\nUSD\r\nIND\r\n");
  writeFile(workPath("lvAllTdate.txt"), "220000000101\r\n" + endsIn(2880) + "\r\n1\r\n");
  ASSERT_NO_FATAL_FAILURE(startPortal("edtRefreshInterval=200\r\n"));
  activatePortal();
  const std::string portalWindow = kPortalWindow.toStdString();
  ASSERT_EQ(activeWindowName().toStdString(), portalWindow);
  // (While an agent of another test is open the portal rightly waits for it: the next
  // countdown starts this one.)
  const Typing typing = typeIntoThePortalWhile(agentWindowOpen, 120000);
  ASSERT_FALSE(typing.activeWhileOpen.isEmpty()) << "no agent window came up";
  for (const QString& active : typing.activeWhileOpen)
    EXPECT_EQ(active.toStdString(), portalWindow);
  EXPECT_TRUE(agentWindowOpen());
  xdotool({"key", "Return"});
  EXPECT_TRUE(waitFor([&] { return dialogs().contains("|Item not found|"); }, 10000))
      << dialogs().constData();
}

// A refresh whose result cannot be written ("newgrid.lv" a folder the portal cannot remove)
// says so in a box of the agent, "Cannot replace newgrid.lv: ...", which comes up while the
// buyer types into the portal without taking a key: every key typed arrives in the item box,
// and the portal's window stays the active one while the box is open. (Refresh every ten
// seconds on the fast clock; a page given up takes thirty.)
TEST_F(UnattendedPortalTest, AgentsBoxForAResultItCannotWriteTakesNoKeyFromThePortal) {
  for (const char* road : {"every page read", "its page given up"}) {
    SCOPED_TRACE(road);
    site_.control(std::string(road) == "every page read" ? "reset=faults"
                                                         : "page=item:220000000101&fault=stall");
    ASSERT_NO_FATAL_FAILURE(
        typeWhileTheAgentsBoxComes("|Cannot replace newgrid.lv: Is a directory|"));
  }
}

// A box of the agent, which works in the background, comes up without the keyboard too: its
// file error ("Cannot open file lvshowall.txt", in a folder without the list) is shown while the
// portal's window stays the active one.
TEST_F(UnattendedPortalTest, AgentsBoxTakesNoKeyFromThePortal) {
  ASSERT_NO_FATAL_FAILURE(startPortal("edtRefreshInterval=100000\r\n"));
  activatePortal();
  const std::string portalWindow = kPortalWindow.toStdString();
  ASSERT_EQ(activeWindowName().toStdString(), portalWindow);
  runDir_ = rootPath("listless");
  ASSERT_TRUE(QDir().mkpath(runDir_));
  QProcess agent;
  start(agent, workPath("rerav.iru"), {}, "* => OK\n", "agent");
  const auto boxOpen = [] { return windowOpen("Tarnwick Refresh Grid"); };
  const bool shown = waitFor(boxOpen, 20000);
  const std::string active = activeWindowName().toStdString();
  agent.kill();
  agent.waitForFinished(5000);
  ASSERT_TRUE(shown);
  EXPECT_EQ(active, portalWindow);
}

}  // namespace
