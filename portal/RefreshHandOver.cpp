// The hand-over to the refresh agent: the watch list goes out in "lvshowall.txt" and comes back
// refreshed in "newgrid.lv". Of each nine-line record only the current bid, the bid count and
// the state word are applied, so the user's edits made while the agent ran survive; and a
// record that holds them as they were handed over (a row the agent kept as it was) is not
// applied at all, so it undoes nothing the portal has learnt about the row since.
#include <set>
#include <string>
#include <utility>

#include "forms/Dialogs.h"
#include "lib/StringList.h"
#include "lib/SysUtils.h"
#include "portal/Commander.h"
#include "portal/Unit1.h"
#include "portal/WatchListRows.h"
#include "portal/WinJournal.h"
#include "scraping/EbayScraper.h"
#include "scraping/WorkFiles.h"
#include "win32/shell.h"

namespace {

// The build defines the name, which the install gives the agent's program.
constexpr const char* agentProgram = TARNWICK_AGENT_PROGRAM;

// A won state word: "WON" anywhere in it, "WON -" and a count of units included.
bool isWonText(const AnsiString& ends) { return ends.Pos("WON") > 0; }

}  // namespace

void TfrmMain::applyRefreshedState(TListItem* row, const AnsiString& state) {
  if (state == "ACTIVE") {
    // A live auction's time left comes from its end-time entry. One without an entry, or whose
    // entry holds no end that reads (a state word, a hand-edited file), keeps what its Ends
    // cell shows: that is no fault of the result, to be warned of at every refresh.
    const TListItem* entry = findRowByCaption(lvAllTdate, row->Caption());
    TDateTime end;
    if (!entry || !TryStrToDateTime(cellText(entry, siEndTime), end)) return;
    setCellText(row, siEnds, ebayScraper.getClosingTimeText(end, end, ebayTimeOffset));
    return;
  }
  setEndsState(row, state);
}

// The agent writes a won auction back at every refresh, and the add road marks a watched one
// won too: counting the win each time would cancel the group's other snipes after a single
// win, so only the word that turns a row won lessens the group. The count and the row are two
// saves; the journal saved before them holds the win until both have landed (a save that fails,
// a full disk, leaves it for the next one), so that a restart finishes a win that a kill cut
// short: it is counted neither twice (the row not yet won) nor not at all.
void TfrmMain::setEndsState(TListItem* row, const AnsiString& state) {
  if (!isWonText(state) || isWonText(cellText(row, siEnds))) {
    setCellText(row, siEnds, state);
    return;
  }
  // Before the start-up has read the groups (an add while the official time waits), the win has
  // no count to lessen yet: the row waits for them, not won, and is counted once they are read.
  // An auction added again meanwhile reads the same win again: the count walk takes each
  // auction's first.
  if (startUpPending) {
    winsAfterStartUp.push_back({row->Caption(), state, cellText(row, siGroup)});
    return;
  }
  journalWin(row->Caption(), state, cellText(row, siGroup), false);
  setCellText(row, siEnds, state);
  decGroup(cellText(row, siGroup));
  saveWatchList();
}

void TfrmMain::journalWin(const AnsiString& item, const AnsiString& state, const AnsiString& group,
                          bool left) {
  const AnsiString count = countAfterWin(group);
  if (count.IsEmpty()) return;
  pendingWins.push_back({{item, state, group, count, left}});
  saveJournalOfPendingWins();
}

// A row that the buyer deleted, or moved out of the group it was won in, while the start-up
// waited does not count the win in the group it is in now, but its win lessens the group it was
// won in all the same; it waits in the journal as left until a save of the watch list lands (the
// move's save may have failed). An auction wins once: a row moved to another group is set won
// there without lessening it, so that neither the refresh that reports the win nor a later add
// that read it again (the list holds one for each) counts it a second time.
void TfrmMain::countWinsAfterStartUp() {
  std::set<std::string> counted;
  bool wonElsewhere = false;
  for (const auto& [item, state, group] : std::exchange(winsAfterStartUp, {})) {
    TListItem* row = findRowByCaption(lvShowAll, item);
    const bool first = counted.insert(item.str()).second;
    if (first && row && cellText(row, siGroup) == group) {
      setEndsState(row, state);
      continue;
    }
    if (first) {
      journalWin(item, state, group, true);
      decGroup(group);
    }
    if (row && !isWonText(cellText(row, siEnds))) {
      setCellText(row, siEnds, state);
      wonElsewhere = true;
    }
  }
  if (wonElsewhere) saveWatchList();
}

void TfrmMain::watchListSaved() {
  groupMovesSaved();
  if (pendingWins.empty()) return;
  for (PendingWin& pending : pendingWins) pending.rowLanded = true;
  settlePendingWins(false);
}

void TfrmMain::settlePendingWins(bool changed) {
  changed |= std::erase_if(pendingWins, [](const PendingWin& pending) {
               return pending.countLanded && pending.rowLanded;
             }) > 0;
  if (pendingWins.empty()) {
    removeWinJournal();
    return;
  }
  if (!changed) return;
  try {
    saveWinJournal(journalOfPendingWins());
  } catch (const Exception&) {
    // The journal saved before stays: the wins it holds besides have landed, and a start finds
    // their rows won and their counts saved, so it sets nothing for them.
  }
}

// The buyer deletes a won row, or moves it out of its group, while its win's count waits for its
// save (a save that failed): the journal says so before the watch list is saved without the row
// there, so that a start after a kill still counts the win, which it would otherwise take for
// one of a hand-edited journal naming no row of the group.
void TfrmMain::journalWinRowLeaving(const AnsiString& item, const AnsiString& group) {
  bool marked = false;
  for (PendingWin& pending : pendingWins) {
    if (pending.countLanded || pending.win.left || pending.win.item != item ||
        pending.win.group != group)
      continue;
    pending.win.left = true;
    marked = true;
  }
  if (marked) saveJournalOfPendingWins();
}

// The buyer raised a group's count while a win's row waits for its save, the win's count having
// landed: the journal takes the raised count before it is saved. A start that found it saved
// beside the journal's lower count would take it for the win's count not saved yet and lower it
// once more; the journal's raised count beside the old count saved (a kill before the save)
// still says that the win's count has landed. A lowered count needs no such step: a saved count
// at or below the journal's says so already.
// While the win's own count has not landed (its save failed), a count the buyer sets to one above
// the journal's, the one the group had before the win, is the one such a start would lower: the
// journal takes it too. The old count saved beside it (a kill before the save) is the same, so
// the group keeps the count the buyer gave it either way; any other count of his is told from the
// win's by the start as it is.
void TfrmMain::journalRaisedCounts() {
  bool raised = false;
  for (PendingWin& pending : pendingWins) {
    int journaled = 0, now = 0;
    if (!readInteger(pending.win.count, journaled) || !readGroupCount(pending.win.group, now))
      continue;
    const std::int64_t above = std::int64_t{now} - journaled;
    if (pending.countLanded ? above <= 0 : above != 1) continue;
    pending.win.count = IntToStr(now);
    raised = true;
  }
  if (raised) saveJournalOfPendingWins();
}

void TfrmMain::saveJournalOfPendingWins() {
  saveOrTell("Win journal", [this] { saveWinJournal(journalOfPendingWins()); });
}

std::vector<JournaledWin> TfrmMain::journalOfPendingWins() const {
  std::vector<JournaledWin> wins;
  for (const PendingWin& pending : pendingWins) wins.push_back(pending.win);
  return wins;
}

// Finishes each win of the journal, in the order they came, as far as the files lack it. A win
// is of a row of its group, with a count that reads; its group's count tells which of the two
// saves had landed:
//   - one more than the journal's: the count had not; the group is lowered to it, and the row
//     set won when it is not yet;
//   - the journal's or less (later wins, or the buyer's lower count, have landed since): the
//     count had; the row is set won when it is not yet;
//   - more than one above it: the count is the buyer's since the win, or the journal is damaged;
//     a row not yet won is left so too, and the refresh that reports it counts its win then.
// A win whose row the saved list no longer has in the win's group, marked as left by the buyer
// (deleted, or moved out of the group, while its count waited), is counted all the same: the
// group is lowered when its count had not landed, and the rows stay as the buyer left them. A
// win that reads otherwise (no such row and no such mark, no win, a count that is no integer: a
// hand-edited or torn file) sets nothing. The wins it set wait, as any win does, until both
// saves have landed.
void TfrmMain::finishJournaledWin() {
  pendingWins.clear();
  for (const JournaledWin& win : loadWinJournal()) {
    TListItem* row = findRowByCaption(lvShowAll, win.item);
    if (row && cellText(row, siGroup) != win.group) row = nullptr;
    int count = 0, groupCount = 0;
    if ((!row && !win.left) || !isWonText(win.state) || !readInteger(win.count, count) ||
        !readGroupCount(win.group, groupCount))
      continue;
    const bool won = !row || isWonText(cellText(row, siEnds));
    const bool countLanded = static_cast<std::int64_t>(groupCount) <= count;
    if (!countLanded && static_cast<std::int64_t>(groupCount) != std::int64_t{count} + 1) continue;
    if (won && countLanded) continue;
    if (!countLanded) setGroupCount(win.group, IntToStr(count));
    if (!won) setCellText(row, siEnds, win.state);
    pendingWins.push_back({win, false, !row});
  }
  if (pendingWins.empty()) {
    removeWinJournal();
    return;
  }
  saveGroups();
  saveWatchList();
}

void TfrmMain::loadFreshGridData() {
  logLine("TAG:loadFreshGridData()");
  // One hand-over, one result: a result found without one (the hidden "refresh" button's
  // poll) is applied whole.
  const HandedOverRows asHandedOver = std::exchange(handedOver, {});
  TStringList lines;
  try {
    lines.LoadFromFile(refreshedGridFileName);
  } catch (const Exception&) {
    return;  // unreadable: nothing is applied, as for the agent's empty give-up file
  }
  if (lines.Count() < fewestListFileLines) return;
  for (int i = 0; lines.Count() > i + 4; i += auctionRecordLines) {
    try {
      // Every value is read before any cell changes, so a cut record changes nothing.
      const AnsiString& current = lines[i + refreshedGridLine(siCurrent)];
      const AnsiString& bids = lines[i + refreshedGridLine(siBids)];
      const AnsiString& state = lines[i + refreshedGridLine(siEnds)];
      TListItem* row = findRowByCaption(lvShowAll, lines[i]);
      if (!row) continue;  // deleted while the agent ran
      if (asHandedOver.keptAsItWas(row, current, bids, state)) continue;
      // An auction that is over stays over, and a won one stays won: the agent reads no row
      // that is over, so a record that is not over for one (or not won for a won one) was
      // read before an add read the end. Taking the word away would show time left until the
      // next run, and for a win let that run count it against its group again.
      const AnsiString ends = cellText(row, siEnds);
      if (isEndedState(ends) && !isEndedState(state)) continue;
      if (isWonText(ends) && !isWonText(state)) continue;
      setCellText(row, siCurrent, current);
      setCellText(row, siBids, bids);
      applyRefreshedState(row, state);
    } catch (const Exception&) {
      MessageDlg("Possible error loading data from last session.  Click OK to continue.", mtWarning,
                 {mbOK});
    }
  }
}

void TfrmMain::launchGridRefresher() {
  logLine("TAG:launchGridRefresher()");
  if (ebayScraper.isWindowOpen(agentWindowCaption)) return;
  try {
    frmCommand->btnSaveLVShowAllClick(this);
  } catch (const Exception&) {
    // The agent would refresh a stale list; the next countdown tries again.
    return;
  }
  handedOver.remember(lvShowAll);
  SetseekingRefreshData(true);
  ShellExecuteA(nullptr, "open", agentProgram, nullptr, nullptr, SW_SHOWNORMAL);
}

void TfrmMain::btnRefreshNowClick(TObject* Sender) {
  (void)Sender;
  logLine("TAG:btnRefreshNowClick(TObject *Sender)");
  refreshDeadline = Now() - 1.0;
  MessageDlg("Refresh process queued.", mtInformation, {mbOK});
}

void TfrmMain::Refresh1Click(TObject* Sender) {
  (void)Sender;
  logLine("TAG:Refresh1Click(TObject *Sender)");
  refreshDeadline = 0.23;
}

void TfrmCommand::Button2Click(TObject* Sender) {
  (void)Sender;
  frmMain->SetseekingRefreshData(true);
}
