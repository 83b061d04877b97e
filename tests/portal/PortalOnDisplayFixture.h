#pragma once
// The real tarn11 as a process on the test program's virtual X display with a window manager
// (see UnderOpenbox.h): its boxes are real windows that stay open until they are answered there,
// from the keyboard and the mouse through xdotool, as a buyer answers them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <initializer_list>

#include "PortalProcessFixture.h"
#include "UnderOpenbox.h"

class PortalOnDisplayFixture : public PortalProcessFixture {
 protected:
  static inline const QString kPortalWindow = "Tarnwick: Control Command Portal";
  void SetUp() override {
    if (!xServerFailure().empty()) GTEST_SKIP() << xServerFailure();
    ASSERT_TRUE(windowManagerFailure().empty()) << windowManagerFailure();
    PortalProcessFixture::SetUp();
    onDisplay_ = true;
  }
  void TearDown() override {
    if (portal_.state() != QProcess::NotRunning) {
      portal_.kill();
      portal_.waitForFinished(5000);
    }
    PortalProcessFixture::TearDown();
  }
  // Starts the portal with its trace log on; done once its start-up is.
  void startPortal(const QByteArray& prefs, const QString& program = FASTCLOCK_PORTAL_PROGRAM,
                   const QStringList& arguments = {"20"}) {
    startPortalWindow(prefs, program, arguments);
    ASSERT_TRUE(waitFor([&] { return traceLog().contains("TAG:formShow2()"); }, 20000));
  }
  // Starts the portal with its trace log on; done once its main window is on the display.
  void startPortalWindow(const QByteArray& prefs, const QString& program,
                         const QStringList& arguments) {
    writeIni(site_, "edtEbayMember=tarnbuyer\r\ncbLogFile=1\r\n" + prefs);
    start(portal_, program, arguments);
    ASSERT_TRUE(waitFor([] { return windowOpen(kPortalWindow); }, 20000));
  }
  // What xdotool, run with the arguments on the session's display, writes out.
  static QString xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start("xdotool", arguments);
    if (!tool.waitForFinished(15000)) return {};
    return QString::fromLatin1(tool.readAllStandardOutput());
  }
  // Whether a window of that title is shown on the display.
  static bool windowOpen(const QString& title) {
    return !xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}).trimmed().isEmpty();
  }
  // Whether an error box of the portal is open on the display.
  static bool errorBoxOpen() { return windowOpen("Error"); }
  // Presses the box's default button (Return), as the buyer does on coming back; boxes of that
  // title that come after it are answered in turn. (The key goes to the active window: one sent
  // to the box itself would have its release sent to a window already gone.)
  static void answerBox(const QString& title) {
    for (int tries = 0; tries < 20 && windowOpen(title); ++tries) {
      xdotool({"search", "--onlyvisible", "--name", "^" + title + "$", "windowactivate", "--sync"});
      xdotool({"key", "Return"});
      waitFor([&] { return !windowOpen(title); }, 1000);
    }
  }
  static void answerErrorBox() { answerBox("Error"); }
  // Makes the portal's main window the active one, as the buyer's click does.
  static void activatePortal() {
    xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + kPortalWindow + "$",
             "windowactivate", "--sync"});
  }
  // Clicks the first row of the watch list, opens its menu from the keyboard and chooses the
  // entry that lies that many places down (the first is "Enter / Update Snipe Amount", "Launch
  // Sniper" is the ninth). (A right click opens the menu under the pointer as the button goes
  // down, and its release may then choose the entry it falls on.)
  static void chooseFromFirstRowsMenu(int place) {
    const QString window =
        xdotool({"search", "--onlyvisible", "--name", "^" + kPortalWindow + "$"}).trimmed();
    xdotool({"windowactivate", "--sync", window});
    xdotool({"mousemove", "--window", window, "60", "105", "click", "1"});
    QThread::msleep(300);
    xdotool({"key", "Menu"});
    QThread::msleep(500);
    QStringList keys{"key", "--delay", "60"};
    for (int i = 0; i < place; ++i) keys << "Down";
    xdotool(keys << "Return");
  }
  // Types the item number into the main window's item box, which holds the focus when the
  // window is first shown, and presses its OK button (the next in the tab order).
  static void typeItem(const QString& item) {
    activatePortal();
    xdotool({"type", "--delay", "30", item});
    xdotool({"key", "--delay", "100", "Tab", "space"});
  }
  // Types the item number over what the item box holds, once an add has left the focus on its
  // OK button, and presses the button.
  static void typeItemAgain(const QString& item) {
    activatePortal();
    xdotool({"key", "--delay", "100", "shift+Tab", "ctrl+a"});
    xdotool({"type", "--delay", "30", item});
    xdotool({"key", "--delay", "100", "Tab", "space"});
  }
  static QString activeWindowName() {
    return xdotool({"getactivewindow", "getwindowname"}).trimmed();
  }
  // Watched auctions, each waiting for the sniper with its snipe amount, in group "IND",
  // ending minutes after the staging: the watch list's and the end-time list's files.
  struct Watched {
    const char* item;
    const char* snipe;
    int endsInMinutes;
  };
  void watch(std::initializer_list<Watched> auctions) {
    QByteArray rows, entries;
    for (const Watched& auction : auctions) {
      rows += QByteArray(auction.item) + "\r\n" + auction.snipe +
              "\r\nTitle\r\n1.00\r\n0\r\n1\r\n2 days\r\nUSD\r\nIND\r\n";
      entries += QByteArray(auction.item) + "\r\n" + endsIn(auction.endsInMinutes) + "\r\n1\r\n";
    }
    writeFile(workPath("lvshowall.txt"), rows);
    writeFile(workPath("lvAllTdate.txt"), entries);
  }
  QByteArray traceLog() const {
    const QString log = traceLogFile();
    return log.isEmpty() ? QByteArray() : readFile(log);
  }
  int sniperStarts() const { return readFile(workPath("tnsnip.log")).count('\n'); }
  QByteArray dialogs() const { return readFile(rootPath("dialogs.log")); }

  tarnwick::tools::PracticeSite site_;
  QProcess portal_;
};
