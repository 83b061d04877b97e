// The real tarn11 on a virtual X display with a window manager, worked from the mouse and the
// keyboard (xdotool) while its schedule and its start-up run: a box of the buyer's own action is
// shown before that action goes on, and a box the schedule raises waits while any other box is
// on screen, instead of coming over it and taking its keys.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include "PortalOnDisplayFixture.h"

namespace {

constexpr const char* aboutToLaunch =
    "Sniper about to be launched for selected auction. This program will not redispatch the "
    "auction for bidding unless you delete it from the main grid and then add it.";
// "Launch Sniper" in the watch list's menu, and "Enter / Update Snipe Amount".
constexpr int launchSniper = 9;
constexpr int enterSnipeAmount = 1;
constexpr int deleteAuction = 3;

class BuyersBoxesFirstTest : public PortalOnDisplayFixture {
 protected:
  void SetUp() override {
    PortalOnDisplayFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(stageAgentAndSniper());
  }
  // Lines of the file, without their line ends.
  QStringList linesOf(const QString& name) const {
    return QString::fromLatin1(readFile(workPath(name))).split("\r\n");
  }
  bool startedUp() const { return traceLog().contains("TAG:formShow2()"); }
  int checks() const { return traceLog().count("TAG:checkDispatchLauncher()"); }
};

// "Launch Sniper" on an auction added while the official time has not come: its box is shown
// at once, and nothing is handed to the sniper before the start-up has the clock offset, the
// end times and the groups. It was handed over at once with the clock offset 0, and its box came
// only once the time had. (The site's clock runs ten minutes behind the local one.)
TEST_F(BuyersBoxesFirstTest, LaunchWhileTheOfficialTimeIsHeldBackWaitsForTheTime) {
  site_.control("offset=600");
  site_.control("page=time&delay=15000");
  ASSERT_NO_FATAL_FAILURE(
      startPortalWindow("edtRefreshInterval=100000\r\n", TARN11_PROGRAM, QStringList{}));
  typeItem("220000000101");
  ASSERT_TRUE(waitFor(
      [&] { return readFile(workPath("lvshowall.txt")).startsWith("220000000101"); }, 5000));
  // The add's box, shown at once since no other box is open.
  if (waitFor([] { return windowOpen("Information"); }, 2000)) answerBox("Information");
  QThread::msleep(500);
  chooseFromFirstRowsMenu(launchSniper);
  const bool boxShown = waitFor([] { return windowOpen("Information"); }, 5000);
  const bool startedAtTheBox = startedUp();
  EXPECT_EQ(sniperStarts(), 0) << "handed over before the box and the time";
  ASSERT_TRUE(boxShown) << dialogs().constData();
  EXPECT_FALSE(startedAtTheBox) << "the time came before the box";
  answerBox("Information");
  EXPECT_TRUE(dialogs().contains(aboutToLaunch)) << dialogs().constData();
  QThread::msleep(1000);
  EXPECT_FALSE(startedUp());
  EXPECT_EQ(sniperStarts(), 0) << "handed over before the time came";
  ASSERT_TRUE(waitFor([&] { return sniperStarts() >= 1; }, 20000)) << dialogs().constData();
  EXPECT_TRUE(startedUp());
  const QStringList instruction = linesOf("tnsnip.1.BID.TDL");
  ASSERT_GE(instruction.size(), 10);
  EXPECT_EQ(instruction[0].toStdString(), "220000000101");
  EXPECT_NEAR(instruction[9].toDouble() * 86400, 600, 3) << instruction[9].toStdString();
  QThread::msleep(500);
  EXPECT_EQ(sniperStarts(), 1);
  EXPECT_EQ(linesOf("lvAllTdate.txt").value(2).toStdString(), "0");
}

// A watched auction added again while the official time is held back, whose page shows it won:
// the win lessens its group once the start-up has read the groups. It did not at all: the row
// was saved won beside the group's old count, and no later road counts a row that is won
// already, so the sniper went on buying for the group.
TEST_F(BuyersBoxesFirstTest, AWinAddedBeforeTheGroupsAreReadLessensItsGroupOnceTheyAre) {
  site_.control("page=time&delay=8000");
  writeFile(workPath("lvshowall.txt"),
            "220000000401\r\n0.00\r\nC\r\n1.00\r\n0\r\n1\r\nACTIVE\r\nUSD\r\nPAIR\r\n"
            "220000000102\r\n5.00\r\nB\r\n1.00\r\n0\r\n1\r\n2 days\r\nUSD\r\nPAIR\r\n");
  writeFile(workPath("groups.tnq"), "IND\r\nalone\r\n1\r\nPAIR\r\none of two\r\n2\r\n");
  ASSERT_NO_FATAL_FAILURE(
      startPortalWindow("edtRefreshInterval=100000\r\n", TARN11_PROGRAM, QStringList{}));
  typeItem("220000000401");
  ASSERT_TRUE(waitFor(
      [&] { return site_.requestCount("/ws/eBayISAPI.dll?ViewItem&item=220000000401") > 0; },
      5000));
  ASSERT_TRUE(waitFor([&] { return startedUp(); }, 20000));
  ASSERT_TRUE(waitFor(
      [&] {
        return traceLog().indexOf("TAG:tmrDynaTimerTimer", traceLog().indexOf("TAG:formShow2()")) >
               0;
      },
      10000));
  EXPECT_TRUE(readFile(workPath("lvshowall.txt")).contains("\r\nWON\r\nUSD\r\nPAIR\r\n"));
  EXPECT_EQ(readFile(workPath("groups.tnq")), "IND\r\nalone\r\n1\r\nPAIR\r\none of two\r\n1\r\n");
  EXPECT_FALSE(QFile::exists(workPath("win.jnl")));
  EXPECT_EQ(dialogs(), QByteArray());
}

// The same win, added twice, the buyer deleting the won auction before the official time has
// come: the win still lessens the group it was won in, once, when the groups are read. It was
// counted nowhere, the row being gone, and then once for each add, which left the group wanting
// no more wins and cancelled its other snipes.
TEST_F(BuyersBoxesFirstTest, AWinAddedBeforeTheGroupsAreReadAndDeletedStillLessensItsGroup) {
  site_.control("page=time&delay=15000");
  writeFile(workPath("lvshowall.txt"),
            "220000000401\r\n0.00\r\nC\r\n1.00\r\n0\r\n1\r\nACTIVE\r\nUSD\r\nPAIR\r\n"
            "220000000102\r\n5.00\r\nB\r\n1.00\r\n0\r\n1\r\n2 days\r\nUSD\r\nPAIR\r\n");
  writeFile(workPath("groups.tnq"), "IND\r\nalone\r\n1\r\nPAIR\r\none of two\r\n2\r\n");
  const auto savedList = [&] {
    return QFileInfo(workPath("lvshowall.txt")).fileTime(QFileDevice::FileMetadataChangeTime);
  };
  const QDateTime staged = savedList();
  ASSERT_NO_FATAL_FAILURE(
      startPortalWindow("edtRefreshInterval=100000\r\n", TARN11_PROGRAM, QStringList{}));
  typeItem("220000000401");
  // The add's page is read once the list is saved with it.
  ASSERT_TRUE(waitFor([&] { return savedList() != staged; }, 10000));
  QThread::msleep(500);
  const QDateTime addedOnce = savedList();
  typeItemAgain("220000000401");
  ASSERT_TRUE(waitFor([&] { return savedList() != addedOnce; }, 10000));
  ASSERT_EQ(site_.requestCount("/ws/eBayISAPI.dll?ViewItem&item=220000000401"), 2);
  QThread::msleep(500);
  chooseFromFirstRowsMenu(deleteAuction);
  ASSERT_TRUE(
      waitFor([&] { return !readFile(workPath("lvshowall.txt")).contains("220000000401"); }, 5000));
  ASSERT_FALSE(startedUp()) << "deleted after the time came";
  ASSERT_TRUE(waitFor([&] { return startedUp(); }, 20000));
  ASSERT_TRUE(waitFor(
      [&] {
        return traceLog().indexOf("TAG:tmrDynaTimerTimer", traceLog().indexOf("TAG:formShow2()")) >
               0;
      },
      10000));
  EXPECT_EQ(readFile(workPath("groups.tnq")), "IND\r\nalone\r\n1\r\nPAIR\r\none of two\r\n1\r\n");
  EXPECT_FALSE(QFile::exists(workPath("cancPAIR.TDL")));
  EXPECT_EQ(dialogs(), QByteArray());
}

// A box the check raises (the sniper is missing) while the buyer types a snipe amount into its
// box, a key every second and a half across two checks: it came over the buyer's box and took
// the keys typed after it. It comes once the buyer's box is answered: each auction's box once,
// however many checks raised it meanwhile. (Twenty times fast: a check every twelve
// seconds.)
TEST_F(BuyersBoxesFirstTest, ChecksBoxWaitsWhileTheBuyerTypesIntoHisBox) {
  ASSERT_TRUE(QFile::remove(workPath("tnsnip.exe")));
  watch({{"220000000101", "5.00", 15}, {"220000000102", "6.00", 16}});
  ASSERT_NO_FATAL_FAILURE(startPortal("edtRefreshInterval=100000\r\n"));
  chooseFromFirstRowsMenu(enterSnipeAmount);
  const QString snipeBox = "Changing Snipe Amount";
  ASSERT_TRUE(waitFor([&] { return windowOpen(snipeBox); }, 5000)) << dialogs().constData();
  xdotool({"key", "ctrl+a", "BackSpace"});
  const int checksBefore = checks();
  // An amount as a buyer types it, and more noughts after it as long as the checks take.
  QString typed;
  QStringList activeWhileTyping;
  QElapsedTimer typing;
  typing.start();
  while (checks() < checksBefore + 2 && typing.elapsed() < 60000) {
    const QString key = typed.size() < 6 ? QString("1234.5")[typed.size()] : QString("0");
    xdotool({"type", key});
    typed += key;
    activeWhileTyping << activeWindowName();
    QThread::msleep(1500);
  }
  ASSERT_GE(checks(), checksBefore + 2);
  for (const QString& active : activeWhileTyping)
    EXPECT_EQ(active.toStdString(), snipeBox.toStdString());
  EXPECT_FALSE(errorBoxOpen());
  xdotool({"key", "Return"});
  // The check's boxes come one after another, each answered as it comes.
  ASSERT_TRUE(waitFor(errorBoxOpen, 10000)) << dialogs().constData();
  answerErrorBox();
  const QStringList lines = dialogLines();
  ASSERT_EQ(lines.size(), 3) << dialogs().constData();
  EXPECT_TRUE(lines[0].startsWith("input|custom|OK,Cancel|" + snipeBox + "|"))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith("|Text:" + typed)) << lines[0].toStdString();
  const QString notLaunched = "|Sniper not launched for auction %1: tnsnip.exe not found|";
  EXPECT_TRUE(lines[1].contains(notLaunched.arg("220000000101"))) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].contains(notLaunched.arg("220000000102"))) << lines[2].toStdString();
  EXPECT_EQ(linesOf("lvshowall.txt").value(1).toStdString(), typed.toStdString());
}

// "Launch Sniper" answered only after the check has handed the auction over: it handed the
// auction over a second time without a word. The buyer is told instead, and the sniper gets it
// once.
TEST_F(BuyersBoxesFirstTest, LaunchBoxLeftOpenAcrossTheCheckThatHandsOverTellsInsteadOfAgain) {
  watch({{"220000000101", "5.00", 15}});
  ASSERT_NO_FATAL_FAILURE(startPortal("edtRefreshInterval=100000\r\n"));
  chooseFromFirstRowsMenu(launchSniper);
  ASSERT_TRUE(waitFor([] { return windowOpen("Information"); }, 5000)) << dialogs().constData();
  ASSERT_TRUE(waitFor([&] { return sniperStarts() >= 1; }, 30000));
  answerBox("Information");
  ASSERT_TRUE(waitFor([] { return windowOpen("Warning"); }, 10000)) << dialogs().constData();
  answerBox("Warning");
  EXPECT_TRUE(dialogs().contains(
      "|Auction 220000000101 was handed to the sniper by the dispatch check while the \"Launch "
      "Sniper\" box was open: it is not handed over a second time.|"))
      << dialogs().constData();
  QThread::msleep(4000);
  EXPECT_EQ(sniperStarts(), 1);
}

// Closing the main window while the official time has not come: the shutdown runs once, its
// warning (the preferences' folder is gone) is shown at once, and the portal ends without asking
// for the official time. The warning waited; the time's Abort/Retry box came with no main window
// left, every Retry failed although the site answered, and Abort closed the window once more.
TEST_F(BuyersBoxesFirstTest, ClosingWhileTheOfficialTimeIsHeldBackEndsWithoutAskingForIt) {
  site_.control("page=time&delay=8000");
  extraEnvironment_.push_back({"TARNWICK_DIALOG_SCRIPT", rootPath("closing.script")});
  writeFile(rootPath("closing.script"),
            "Error calculating => Retry\nError calculating => Retry\nError calculating => Abort\n"
            "* => OK\n");
  watch({{"220000000101", "5.00", 2880}});
  ASSERT_NO_FATAL_FAILURE(
      startPortalWindow("edtRefreshInterval=100000\r\n", TARN11_PROGRAM, QStringList{}));
  // The preferences' folder gone, a file in its place: their save at shutdown fails.
  ASSERT_TRUE(QDir(windir_).removeRecursively());
  writeFile(windir_, "");
  QProcess::execute("wmctrl", {"-c", kPortalWindow});
  ASSERT_TRUE(portal_.waitForFinished(30000)) << dialogs().constData();
  EXPECT_EQ(dialogLines().join('\n').toStdString(),
            "message|warning|OK|Warning|Error saving session data.  Click OK to continue.||OK");
  EXPECT_FALSE(startedUp());
}

}  // namespace
