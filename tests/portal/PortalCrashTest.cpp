// The real portal killed at random moments of a buyer's work: while auctions are added and
// edited, while the dispatch check hands auctions to the sniper and while the agent's refresh is
// read back. Between the kills, the saves of one of the portal's files fail for a while (a folder
// stands in its place, as a full disk would make them fail), from a moment drawn as the kills
// are, and the folder goes again before the kill or after it. The draws come from a seeded
// generator, so a failing run can be repeated. After each kill the files are read as the next
// start reads them:
//   - every file parses;
//   - no saved auction or edit is lost: the watch list holds what the actions done before the
//     kill made of it (the action in progress at the kill may or may not be in it); while its
//     saves failed, what the actions made of it up to one of them;
//   - no win is counted twice or lost: the group's count and its won rows, with the journal's
//     wins finished as a start finishes them, add up to what it wanted;
//   - no cancel file of the group while the group wants wins, and none that names an auction
//     the saved list has in another group;
//   - no auction is handed to the sniper twice in a run, nor again in a later one, except after
//     a kill in the instant between the sniper's start and the save of the auction's dispatch
//     status (or while that save failed);
//   - every hand-over has the clock offset read from the site (whose clock runs ten minutes
//     behind), never one from before it was read.
// A last start then finds the group's count and its won rows adding up, and its cancel file
// there exactly while it wants no more wins, listing the group's auctions.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "PortalProcessFixture.h"
#include "lib/DateTime.h"
#include "lib/FormatSettings.h"
#include "lib/SysUtils.h"
#include "win32/findwindow.h"

namespace {

constexpr unsigned seed = 20261211;
constexpr int runs = 10;
constexpr int groupWants = 2;  // the wins the group PAIR wants at the start
constexpr int siteBehindSeconds = 600;
// The file whose saves fail in each run (none in some). The runs aimed at the reading of the
// agent's result (every third) fail the files of a win: the group list, the watch list, the
// cancel file.
const char* const failingFiles[runs] = {
    "lvAllTdate.txt", "win.jnl",        "groups.tnq",    nullptr,         "cancPAIR.TDL",
    "groups.tnq",     "lvAllTdate.txt", "lvshowall.txt", "lvshowall.txt", "cancPAIR.TDL"};

// The user's cells of a watched auction.
struct Watched {
  std::string item, snipe, qty, group;
  bool operator==(const Watched&) const = default;
};
using WatchList = std::vector<Watched>;

std::string show(const WatchList& list) {
  std::string text;
  for (const Watched& w : list) text += w.item + "/" + w.snipe + "/" + w.qty + "/" + w.group + " ";
  return text;
}

// The file's lines, each ended by CR LF; none when a line lacks its CR LF.
std::optional<std::vector<std::string>> crlfLines(const QByteArray& bytes) {
  std::vector<std::string> lines;
  std::string text = bytes.toStdString();
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return std::nullopt;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

class PortalCrashTest : public PortalProcessFixture {
 protected:
  // The watch list as saved, with each row's Ends cell; fails the test when the file does not
  // parse.
  void readWatchList(WatchList& list, std::map<std::string, std::string>& ends) {
    list.clear();
    ends.clear();
    if (!QFile::exists(workPath("lvshowall.txt"))) return;
    const auto lines = crlfLines(readFile(workPath("lvshowall.txt")));
    ASSERT_TRUE(lines && lines->size() % 9 == 0) << "lvshowall.txt";
    for (std::size_t i = 0; i < lines->size(); i += 9) {
      const auto& l = *lines;
      list.push_back({l[i], l[i + 1], l[i + 5], l[i + 8]});
      ends[l[i]] = l[i + 6];
    }
  }
  // The dispatch status of each end-time entry.
  void readEndTimes(std::map<std::string, std::string>& status) {
    status.clear();
    if (!QFile::exists(workPath("lvAllTdate.txt"))) return;
    const auto lines = crlfLines(readFile(workPath("lvAllTdate.txt")));
    ASSERT_TRUE(lines && lines->size() % 3 == 0) << "lvAllTdate.txt";
    for (std::size_t i = 0; i < lines->size(); i += 3) {
      TDateTime end;
      EXPECT_TRUE(TryStrToDateTime((*lines)[i + 1].c_str(), end)) << (*lines)[i + 1];
      EXPECT_TRUE((*lines)[i + 2] == "0" || (*lines)[i + 2] == "1") << (*lines)[i + 2];
      status[(*lines)[i]] = (*lines)[i + 2];
    }
  }
  // Makes the saves of the working folder's file name fail: a folder takes its place, in one
  // step, the file (when there is one) kept aside as the last save left it. False when it
  // could not be done.
  bool failSaves(const QString& name) {
    const QByteArray path = workPath(name).toLocal8Bit(), aside = asidePath(name).toLocal8Bit();
    if (mkdir(aside.constData(), 0700) != 0) return false;
    if (renameat2(AT_FDCWD, aside.constData(), AT_FDCWD, path.constData(), RENAME_EXCHANGE) == 0)
      return true;
    if (renameat2(AT_FDCWD, aside.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) == 0)
      return true;
    rmdir(aside.constData());
    return false;
  }
  // The file's saves succeed again: the file kept aside (or none) is back in the folder's place.
  void letSavesLand(const QString& name) {
    const QByteArray path = workPath(name).toLocal8Bit(), aside = asidePath(name).toLocal8Bit();
    struct stat info {};
    if (lstat(aside.constData(), &info) == 0) {
      ASSERT_EQ(renameat2(AT_FDCWD, aside.constData(), AT_FDCWD, path.constData(), RENAME_EXCHANGE),
                0);
      ASSERT_EQ(rmdir(aside.constData()), 0);
    } else {
      ASSERT_EQ(rmdir(path.constData()), 0);
    }
  }
  QString asidePath(const QString& name) const { return rootPath(name + ".aside"); }
  // The count of the group PAIR.
  void readGroups(int& pairCount) {
    const auto lines = crlfLines(readFile(workPath("groups.tnq")));
    ASSERT_TRUE(lines && lines->size() % 3 == 0) << "groups.tnq";
    for (std::size_t i = 0; i < lines->size(); i += 3) {
      bool whole = false;
      const int count = QString::fromStdString((*lines)[i + 2]).toInt(&whole);
      EXPECT_TRUE(whole) << (*lines)[i + 2];
      if ((*lines)[i] == "PAIR") pairCount = count;
    }
  }
  // The items handed to the sniper, in order, from its copies of "BID.TDL"; each with the clock
  // offset the site's clock gives.
  std::vector<std::string> sniperItems() {
    std::vector<std::string> items;
    const int starts = static_cast<int>(readFile(workPath("tnsnip.log")).count('\n'));
    for (int n = 1; n <= starts; ++n) {
      const auto lines = crlfLines(readFile(workPath(QString("tnsnip.%1.BID.TDL").arg(n))));
      EXPECT_TRUE(lines && lines->size() == 11) << "BID.TDL of start " << n;
      items.push_back(lines && !lines->empty() ? lines->front() : "");
      if (!lines || lines->size() != 11) continue;
      bool read = false;
      const double offsetSeconds = QString::fromStdString((*lines)[9]).toDouble(&read) * 86400;
      EXPECT_TRUE(read && std::abs(offsetSeconds - siteBehindSeconds) < 5)
          << "clock offset " << (*lines)[9] << " in BID.TDL of start " << n;
    }
    return items;
  }
  // Finishes the journal's wins of the group PAIR as a start finishes them: a win of a PAIR row
  // with a count that reads lowers a count one above its own, and sets a row not yet won while
  // the count is its own or less.
  void finishJournal(int& pairCount, std::map<std::string, std::string>& ends,
                     const WatchList& list) {
    if (!QFile::exists(workPath("win.jnl"))) return;
    const auto journal = crlfLines(readFile(workPath("win.jnl")));
    ASSERT_TRUE(journal && !journal->empty() && journal->size() % 4 == 0) << "win.jnl";
    for (std::size_t i = 0; i < journal->size(); i += 4) {
      const std::string &item = (*journal)[i], &state = (*journal)[i + 1];
      bool read = false;
      const int count = QString::fromStdString((*journal)[i + 3]).toInt(&read);
      EXPECT_TRUE(read) << (*journal)[i + 3];
      EXPECT_NE(state.find("WON"), std::string::npos) << state;
      const bool inPair = std::any_of(list.begin(), list.end(), [&](const Watched& w) {
        return w.item == item && w.group == "PAIR";
      });
      if (!read || (*journal)[i + 2] != "PAIR" || !inPair) continue;
      const bool won = ends[item].find("WON") != std::string::npos;
      if (pairCount == count + 1) {
        pairCount = count;
        ends[item] = state;
      } else if (!won && pairCount <= count) {
        ends[item] = state;
      }
    }
  }
  static int wonRowsOf(const WatchList& list, std::map<std::string, std::string>& ends) {
    int won = 0;
    for (const Watched& w : list)
      if (w.group == "PAIR" && ends[w.item].find("WON") != std::string::npos) ++won;
    return won;
  }

  static WatchList apply(WatchList list, const std::string& action) {
    std::istringstream words(action);
    std::string verb, item, value;
    words >> verb >> item >> value;
    const auto row =
        std::find_if(list.begin(), list.end(), [&](const Watched& w) { return w.item == item; });
    if (verb == "add" && row == list.end()) list.push_back({item, "0.00", "1", "IND"});
    if (row == list.end()) return list;
    if (verb == "snipe") row->snipe = value;
    if (verb == "qty") row->qty = value;
    if (verb == "zero") row->snipe = "0.00";
    if (verb == "group") row->group = value;
    if (verb == "delete") list.erase(row);
    return list;
  }
};

TEST_F(PortalCrashTest, KillsAtRandomMomentsLoseNothingAndRepeatNoWinOrSnipe) {
  tarnwick::tools::PracticeSite site({"--offset", std::to_string(siteBehindSeconds)});
  // Auctions the check hands over (they end in ten minutes), and auctions that are only edited.
  const std::vector<std::string> due = {"220000000711", "220000000712", "220000000713",
                                        "220000000714"};
  const std::vector<std::string> edited = {"220000000721", "220000000722", "220000000723",
                                           "220000000724", "220000000725"};
  for (const std::string& item : due) site.control("item=" + item + "&state=live&ends_in=600");
  for (const std::string& item : edited)
    site.control("item=" + item + "&state=live&ends_in=172800");
  ASSERT_NO_FATAL_FAILURE(stageAgentAndSniper());
  // Two auctions the member won and one lost, in a group that wants two wins.
  writeFile(workPath("lvshowall.txt"),
            "220000000401\r\n0.00\r\nW1\r\n1.00\r\n0\r\n1\r\nACTIVE\r\nUSD\r\nPAIR\r\n"
            "220000000501\r\n0.00\r\nW2\r\n1.00\r\n0\r\n1\r\nACTIVE\r\nUSD\r\nPAIR\r\n"
            "220000000402\r\n0.00\r\nL\r\n1.00\r\n0\r\n1\r\nACTIVE\r\nUSD\r\nPAIR\r\n");
  writeFile(workPath("groups.tnq"), "IND\r\nalone\r\n1\r\nPAIR\r\ntwo wins\r\n2\r\n");
  writeIni(site, "edtEbayMember=tarnbuyer\r\nedtRefreshInterval=3\r\n");

  std::mt19937 random(seed);
  std::mt19937 failures(seed + 1);  // apart, so the actions and kills are drawn as before
  const auto pick = [&](const auto& items) { return items[random() % items.size()]; };
  const auto between = [&](int low, int high) {
    return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
  };
  WatchList list;
  std::map<std::string, std::string> ends, status;
  readWatchList(list, ends);
  std::set<std::string> deleted;
  std::map<std::string, int> handedOver;
  std::set<std::string> settled;  // handed over with the status saved: never again
  std::size_t sniperStartsSeen = 0;
  int killsInTheWork = 0, killsInAHandOver = 0, secondHandOvers = 0, winsSeen = 0;
  std::map<std::string, int> failedSaves;

  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run) + " of seed " + std::to_string(seed));
    // The actions of this run, drawn from what the list holds.
    std::vector<std::string> actions;
    WatchList planned = list;
    const auto watched = [&](const std::vector<std::string>& pool) {
      std::vector<std::string> in;
      for (const std::string& item : pool)
        if (std::any_of(planned.begin(), planned.end(),
                        [&](const Watched& w) { return w.item == item; }))
          in.push_back(item);
      return in;
    };
    for (int n = between(6, 12); n > 0; --n) {
      std::vector<std::string> addable;
      for (const std::string& item : due) addable.push_back(item);
      for (const std::string& item : edited) addable.push_back(item);
      std::erase_if(addable, [&](const std::string& item) {
        return deleted.count(item) > 0 || !watched({item}).empty();
      });
      const std::vector<std::string> dueIn = watched(due), editedIn = watched(edited);
      std::string action;
      switch (random() % 8) {
        case 0:
        case 1:
          if (!addable.empty()) action = "add " + pick(addable);
          break;
        case 2:
          if (!dueIn.empty())
            action = "snipe " + pick(dueIn) + " " + std::to_string(between(2, 9)) + ".50";
          break;
        case 3:
          if (!editedIn.empty())
            action = std::string(random() % 2 ? "snipe " : "qty ") + pick(editedIn) + " " +
                     std::to_string(between(1, 4));
          break;
        case 4:
          if (!editedIn.empty())
            action = random() % 2 ? "zero " + pick(editedIn)
                                  : "group " + pick(editedIn) + (random() % 2 ? " PAIR" : " IND");
          break;
        case 5:
          if (!editedIn.empty()) action = "delete " + pick(editedIn);
          break;
        case 6:
          action = "check";
          break;
        default:
          action = "wait " + std::to_string(between(100, 800));
      }
      if (action.empty()) continue;
      if (action.rfind("delete ", 0) == 0) deleted.insert(action.substr(7));
      actions.push_back(action);
      planned = apply(planned, action);
      // Paced as a buyer's clicks, so that kills come amid them.
      if (random() % 2) actions.push_back("wait " + std::to_string(between(50, 300)));
    }
    std::string script;
    for (const std::string& action : actions) script += action + "\n";
    writeFile(rootPath("actions"), QByteArray::fromStdString(script));
    QFile::remove(rootPath("actions.log"));

    // Killed either in the buyer's work or around the reading of the agent's result; the saves
    // of one file fail from a moment before the kill, until a later one or until after it.
    const bool aimAtHandOver = run % 3 == 2;
    const char* failing = failingFiles[run];
    QProcess portal;
    start(portal, DRIVEN_PORTAL_PROGRAM, {rootPath("actions"), rootPath("actions.log")});
    QElapsedTimer clock;
    clock.start();
    unsigned long beforeKill = 0;
    if (aimAtHandOver) {
      // The next tick (every 5 seconds) reads the agent's result: the kill comes before, while
      // or after it does.
      waitFor([&] { return QFile::exists(workPath("newgrid.lv")); }, 20000);
      beforeKill = static_cast<unsigned long>(between(2500, 6000));
    } else {
      waitFor([&] { return readFile(rootPath("actions.log")).startsWith("ready"); }, 15000);
      beforeKill = static_cast<unsigned long>(between(0, 2000));
    }
    // Aimed at a win, the saves fail before the result is read.
    const unsigned long failFrom = failures() % (aimAtHandOver ? 2000 : beforeKill + 1);
    const unsigned long landFrom = failFrom + failures() % (2 * (beforeKill - failFrom) + 1);
    bool failed = false;
    QThread::msleep(failFrom);
    if (failing) failed = failSaves(failing);
    if (failed && landFrom < beforeKill) {
      QThread::msleep(landFrom - failFrom);
      letSavesLand(failing);
      QThread::msleep(beforeKill - landFrom);
    } else {
      QThread::msleep(beforeKill - failFrom);
    }
    portal.kill();
    portal.waitForFinished(5000);
    QThread::msleep(500);  // the sniper started last writes its log
    const bool watchListFailed = failed && std::string(failing) == "lvshowall.txt";
    if (failed) {
      ++failedSaves[failing];
      if (landFrom >= beforeKill) letSavesLand(failing);
    }

    // What the actions done before the kill made of the list, and the action in progress.
    // (An add that timed out ends the script: it is the action in progress.)
    std::vector<std::string> done;
    for (const QString& line : QString::fromLatin1(readFile(rootPath("actions.log"))).split('\n'))
      for (const QString word : {"done ", "skipped "})
        if (line.startsWith(word)) done.push_back(line.mid(word.size()).toStdString());
    ASSERT_LE(done.size(), actions.size());
    WatchList expected = list;
    for (std::size_t i = 0; i < done.size(); ++i) {
      ASSERT_EQ(done[i], actions[i]);
      expected = apply(expected, done[i]);
    }
    killsInTheWork +=
        done.size() < actions.size() && readFile(rootPath("actions.log")).startsWith("ready");
    killsInAHandOver += aimAtHandOver;
    const WatchList alsoExpected =
        done.size() < actions.size() ? apply(expected, actions[done.size()]) : expected;
    // While the list's saves failed, it holds what the actions up to one of them made of it.
    std::vector<WatchList> madeOnTheWay{list};
    for (std::size_t i = 0; i < done.size(); ++i)
      madeOnTheWay.push_back(apply(madeOnTheWay.back(), done[i]));
    madeOnTheWay.push_back(alsoExpected);

    // Every file parses, and the list is one of the two.
    readWatchList(list, ends);
    readEndTimes(status);
    int pairCount = 0;
    readGroups(pairCount);
    if (watchListFailed)
      EXPECT_NE(std::find(madeOnTheWay.begin(), madeOnTheWay.end(), list), madeOnTheWay.end())
          << "saved: " << show(list) << "\nexpected on the way to: " << show(alsoExpected);
    else
      EXPECT_TRUE(list == expected || list == alsoExpected)
          << "saved: " << show(list) << "\nexpected: " << show(expected)
          << "\nor: " << show(alsoExpected);
    if (QFile::exists(workPath("BID.TDL"))) {
      const auto instructions = crlfLines(readFile(workPath("BID.TDL")));
      EXPECT_TRUE(instructions && instructions->size() == 11u) << "BID.TDL";
    }

    // A win counts once: with the journal's wins finished as a start finishes them, the count
    // and the won rows of the group add up to what it wanted; and its cancel file is there
    // only while it wants no more.
    ASSERT_NO_FATAL_FAILURE(finishJournal(pairCount, ends, list));
    const int wonRows = wonRowsOf(list, ends);
    winsSeen = std::max(winsSeen, wonRows);
    std::cout << "run " << run << ": " << (failed ? failing : "no") << " saves failing from "
              << failFrom << " ms to " << (failed ? std::min(landFrom, beforeKill) : failFrom)
              << " ms, killed at " << beforeKill << " ms; won rows " << wonRows << ", count "
              << pairCount << (QFile::exists(workPath("win.jnl")) ? ", a journal" : "")
              << std::endl;
    EXPECT_EQ(pairCount + wonRows, groupWants) << "count " << pairCount << ", won " << wonRows;
    if (QFile::exists(workPath("cancPAIR.TDL"))) {
      EXPECT_LE(pairCount, 0) << "cancel file";
      // It names no auction that the saved list has in another group (one deleted from the list
      // may stay: its snipe may still be with the sniper).
      const auto cancelled = crlfLines(readFile(workPath("cancPAIR.TDL")));
      ASSERT_TRUE(cancelled) << "cancPAIR.TDL";
      for (const std::string& item : *cancelled)
        EXPECT_FALSE(
            std::any_of(list.begin(), list.end(),
                        [&](const Watched& w) { return w.item == item && w.group != "PAIR"; }))
            << item << " cancelled in another group: " << show(list);
    }

    // Each hand-over of this run: an auction handed over before is handed over again only when
    // its status was not saved then.
    const std::vector<std::string> items = sniperItems();
    std::set<std::string> thisRun;
    for (std::size_t n = sniperStartsSeen; n < items.size(); ++n) {
      const std::string& item = items[n];
      EXPECT_EQ(settled.count(item), 0u) << item << " handed over twice";
      EXPECT_TRUE(thisRun.insert(item).second) << item << " handed over twice in a run";
      if (++handedOver[item] > 1) ++secondHandOvers;
      if (status[item] == "0") settled.insert(item);
    }
    sniperStartsSeen = items.size();
  }

  // A last start, with nothing to do: the group's count and its won rows add up, and its cancel
  // file is there exactly while it wants no more wins.
  writeFile(rootPath("actions"), "");
  QFile::remove(rootPath("actions.log"));
  QProcess last;
  start(last, DRIVEN_PORTAL_PROGRAM, {rootPath("actions"), rootPath("actions.log")});
  EXPECT_TRUE(
      waitFor([&] { return readFile(rootPath("actions.log")).startsWith("ready"); }, 15000));
  std::map<std::string, std::string> lastEnds;
  readWatchList(list, lastEnds);
  int pairCount = 0;
  readGroups(pairCount);
  const bool cancelled = QFile::exists(workPath("cancPAIR.TDL"));
  const QByteArray cancelList = readFile(workPath("cancPAIR.TDL"));
  last.kill();
  last.waitForFinished(5000);
  EXPECT_EQ(pairCount + wonRowsOf(list, lastEnds), groupWants) << "count " << pairCount;
  EXPECT_EQ(cancelled, pairCount <= 0) << "count " << pairCount;
  // Listing the group's auctions, as the list has them.
  std::string pairItems;
  for (const Watched& w : list)
    if (w.group == "PAIR") pairItems += w.item + "\r\n";
  if (cancelled) {
    EXPECT_EQ(cancelList.toStdString(), pairItems);
  }

  // Let a last agent finish before the site goes.
  waitFor([] { return !FindWindowA(nullptr, "Tarnwick Refresh Data Agent"); }, 10000);
  std::cout << "kills amid the actions: " << killsInTheWork
            << ", around a hand-over: " << killsInAHandOver
            << "; auctions handed over: " << handedOver.size()
            << ", again after a kill before the status save: " << secondHandOvers
            << "; wins counted: " << winsSeen << "; runs whose saves failed:";
  for (const auto& [file, count] : failedSaves) std::cout << " " << file << " " << count;
  std::cout << std::endl;
}

}  // namespace
