// Item groups: a group ties watched auctions together, and once its count of wins still wanted
// reaches zero, its cancel file "canc" + name + ".TDL" lists its auctions for the sniper. The
// groups live in lvGroups and in "groups.tnq" (three lines a group: name, note, how many),
// written whenever a group is added, changed, deleted or its count lessened, so a restart
// brings back the groups as they were: a group satisfied before it stays satisfied. The built-in
// group "IND" bids independently.
//
// A cancel file is there exactly while its group wants no more wins: a raised count removes it
// before the count is saved, a count that "&Change" or "Add" brings to 0 or below writes it once
// the count is saved, and each start writes it for every satisfied group and removes it for every
// other group, so a kill between two steps never leaves the sniper cancelling the snipes of a
// group that wants wins. Its auctions follow the same order: an auction moved out of a
// satisfied group leaves its cancel file before the move is saved, one moved in joins it once
// the move is saved (at once when the saved list has it in a satisfied group too).
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "forms/Dialogs.h"
#include "lib/StringList.h"
#include "lib/SysUtils.h"
#include "portal/PortalFiles.h"
#include "portal/Unit1.h"
#include "portal/WatchListRows.h"
#include "scraping/EbayScraper.h"
#include "scraping/WorkFiles.h"
#include "win32/replace_file.h"

namespace {

constexpr const char* independent = "IND";
constexpr int siGroupNote = 0;
constexpr int siGroupHowMany = 1;

void showError(const char* text) { MessageDlg(text, mtError, {mbOK}); }

// Whether the group still wants wins, by its count; a count that is no integer (an edited
// "groups.tnq", a run of digits too long) holds nothing back.
bool wantsWins(const TListItem* group) {
  return StrToIntDef(cellText(group, siGroupHowMany), 1) > 0;
}

// Whether the dispatch hands over the auctions of the group of that name: those of "IND", of a
// name that is no group of the list, and of a group that wants wins.
bool groupWantsWins(const TListView* groups, const AnsiString& name) {
  if (name == independent) return true;
  const TListItem* group = findRowByCaption(groups, name);
  return !group || wantsWins(group);
}

// Removes the cancel file of a group that wants wins again, by the name launchCancelSnipesText
// gives it: the file that its save replaces, that is the regular file of the name, or the one
// that the buyer's own link of the name leads to. The link stays, as the save leaves it: it is
// the buyer's, and the next cancel file is saved through it. A folder, a device or a pipe, or a
// link to one, is none the portal wrote and stays. "IND" never has one, and a name that cannot
// be part of a file name names no file of the folder.
void removeCancelFile(const AnsiString& group) {
  if (group == independent || !fitsInFileName(group)) return;
  RemoveSavedFile(cancelFileName(group).str());
}

}  // namespace

void TfrmMain::connectGroupEvents() {
  btnAddGrp->OnClick = [this](TObject* Sender) { btnAddGrpClick(Sender); };
  btnChange->OnClick = [this](TObject* Sender) { btnChangeClick(Sender); };
  DeleteGroup1->OnClick = [this](TObject* Sender) { DeleteGroup1Click(Sender); };
  lvGroups->OnClick = [this](TObject* Sender) { lvGroupsClick(Sender); };
  edtGrpHowMany->OnChange = [this](TObject* Sender) { edtGrpHowManyChange(Sender); };
  comGroup->OnChange = [this](TObject* Sender) { comGroupChange(Sender); };
  tsItemInGroup->OnShow = [this](TObject* Sender) { tsItemInGroupShow(Sender); };
  EditItemGroup1->OnClick = [this](TObject* Sender) { EditItemGroup1Click(Sender); };
}

void TfrmMain::saveGroupsLV() {
  logLine("TAG:saveGroupsLV()");
  // Before the start-up has read the file, the list does not hold it.
  if (startUpPending || lvGroups->Items()->Count() == 0) return;
  TStringList lines;
  for (int i = 0; i < lvGroups->Items()->Count(); ++i) {
    const TListItem* group = lvGroups->Items()->Item(i);
    lines.Add(group->Caption());
    lines.Add(cellText(group, siGroupNote));
    lines.Add(cellText(group, siGroupHowMany));
  }
  journalRaisedCounts();
  lines.SaveToFile(groupsFileName);
  groupListSaved();
}

void TfrmMain::groupListSaved() {
  bool changed = false;
  for (PendingWin& pending : pendingWins) {
    pending.countLanded = true;
    // A count that the buyer changed since the win is the one the group has now: a row still
    // to be saved won is then the journal's whole task, and a start that finds it sets no count.
    const TListItem* group = findRowByCaption(lvGroups, pending.win.group);
    AnsiString now = cellText(group, siGroupHowMany);
    if (group && !pending.rowLanded && now != pending.win.count) {
      pending.win.count = std::move(now);
      changed = true;
    }
  }
  if (!pendingWins.empty()) settlePendingWins(changed);
  for (const std::string& name : std::exchange(cancelFilesAwaitingCount, {}))
    if (!stlNdPrchseFrmGrp(name.c_str())) launchCancelSnipesText(name.c_str());
}

void TfrmMain::groupMovesSaved() {
  movedSinceWatchListSaved.clear();
  for (const std::string& name : std::exchange(cancelFilesAwaitingWatchList, {}))
    renewCancelFileAfterMove(name.c_str(), false);
}

void TfrmMain::loadGroupsListView() {
  logLine("TAG:loadGroupsListView()");
  if (!FileExists(groupsFileName)) return;
  TStringList lines;
  lines.LoadFromFile(groupsFileName);
  lvGroups->Items()->Clear();
  for (int i = 0; i + 3 <= lines.Count(); i += 3) {
    TListItem* group = lvGroups->Items()->Add();
    group->SetCaption(lines.Strings(i));
    group->SubItems()->Add(lines.Strings(i + 1));
    group->SubItems()->Add(lines.Strings(i + 2));
  }
  ebayScraper.fillListFromLVCaptions(comGroup, lvGroups);
}

void TfrmMain::btnAddGrpClick(TObject* Sender) {
  (void)Sender;
  logLine("TAG:btnAddGrpClick(TObject *Sender)");
  edtGrpNme->SetText(AnsiUpperCase(edtGrpNme->Text()));
  const AnsiString name = edtGrpNme->Text();
  if (!ebayScraper.isNumericText(edtGrpHowMany->Text()))
    return showError("How Many is not numeric or blank. Group not created.");
  // A name of blanks alone looks empty in the list and in the group box.
  if (Trim(name).IsEmpty()) return showError("Group Name is blank. Group not created.");
  // The name becomes part of the group's cancel file name.
  if (!fitsInFileName(name))
    return showError(
        "Group Name cannot be part of a file name: leave out / \\ : .. and control characters, "
        "and keep it to 200 characters. Group not created.");
  if (findRowByCaption(lvGroups, name))
    return showError("Group Name is already in use. Group not created.");
  TListItem* group = lvGroups->Items()->Add();
  group->SetCaption(name);
  // The note is typed text that goes into one line of "groups.tnq".
  group->SubItems()->Add(oneLine(edtGrpNote->Text()));
  group->SubItems()->Add(edtGrpHowMany->Text());
  // Auctions may name the group already (it was deleted and is added again, or named in an
  // edited file): its cancel file follows its count as at "&Change".
  followCount(group);
  saveGroups();
}

// A count that wants wins: the group's cancel file goes before the count is saved, so a kill
// before that save leaves the old count saved and no cancel file, which the next start writes
// again when that count wants no wins; the other order could leave the new count saved beside a
// cancel file for good. A count of 0 or below: the cancel file comes at once, but after the
// count's save has landed, for the same reason; a save that fails leaves it waiting for the
// next one.
void TfrmMain::followCount(const TListItem* group) {
  if (wantsWins(group)) {
    cancelFilesAwaitingCount.erase(group->Caption().str());
    removeCancelFile(group->Caption());
    // Auctions that the saved list has in this group and the screen in another satisfied one
    // leave that group's cancel file: the saved list wants them sniped now. (The groups are
    // gathered first: a box that a failed write shows runs the schedule, which may save the
    // list.)
    std::set<std::string> groupsOfMoved;
    for (const auto& [item, saved] : movedSinceWatchListSaved)
      if (saved == group->Caption().str())
        if (const TListItem* row = findRowByCaption(lvShowAll, item.c_str()))
          groupsOfMoved.insert(cellText(row, siGroup).str());
    for (const std::string& name : groupsOfMoved) renewCancelFileAfterMove(name.c_str(), true);
  } else {
    cancelFilesAwaitingCount.insert(group->Caption().str());
  }
}

bool TfrmMain::saveGroups() {
  return saveOrTell("Group list", [this] { saveGroupsLV(); });
}

void TfrmMain::btnChangeClick(TObject* Sender) {
  (void)Sender;
  logLine("TAG:btnChangeClick(TObject *Sender)");
  edtGrpNme->SetText(AnsiUpperCase(edtGrpNme->Text()));
  const AnsiString name = edtGrpNme->Text();
  if (name == independent) return showError("Attempt to change IND.");
  if (Trim(name).IsEmpty()) return showError("Attempt to change group with name blank.");
  TListItem* group = findRowByCaption(lvGroups, name);
  if (!group) return showError("Attempt to change group name.");
  setCellText(group, siGroupNote, oneLine(edtGrpNote->Text()));
  setCellText(group, siGroupHowMany, edtGrpHowMany->Text());
  followCount(group);
  saveGroups();
}

void TfrmMain::DeleteGroup1Click(TObject* Sender) {
  (void)Sender;
  logLine("TAG:DeleteGroup1Click(TObject *Sender)");
  TListItem* group = lvGroups->Selected();
  if (!group) return showError("No group highlighted.");
  if (group->Caption() == independent) return showError("IND group delete attempted.");
  if (totalInGroup(group->Caption()) >= 1)
    return showError(
        "Attempt to delete group that is in use.  First change group for auctions using this "
        "group.");
  group->Delete();
  // Written at once, like an added or changed group: a restart must not bring it back.
  saveGroups();
}

void TfrmMain::lvGroupsClick(TObject* Sender) {
  (void)Sender;
  logLine("TAG:lvGroupsClick(TObject *Sender)");
  const TListItem* group = lvGroups->Selected();
  if (!group) return;
  edtGrpNme->SetText(group->Caption());
  edtGrpNote->SetText(cellText(group, siGroupNote));
  edtGrpHowMany->SetText(cellText(group, siGroupHowMany));
}

void TfrmMain::edtGrpHowManyChange(TObject* Sender) {
  (void)Sender;
  logLine("TAG:edtGrpHowManyChange(TObject *Sender)");
  if (ebayScraper.isWholeNumberText(edtGrpHowMany->Text())) return;
  showError("Field must be integer.");
  edtGrpHowMany->SetText("1");
}

void TfrmMain::comGroupChange(TObject* Sender) {
  (void)Sender;
  logLine("TAG:comGroupChange(TObject *Sender)");
  TListItem* row = lvShowAll->Selected();
  if (!row) return showError("Attempt to change group name with no item selected.");
  const AnsiString left = cellText(row, siGroup), joined = comGroup->Text();
  setCellText(row, siGroup, joined);
  // The cancel file of a satisfied group the auction left stops naming it before the move is
  // saved, so that no kill leaves the sniper cancelling a snipe the buyer now wants; that of a
  // satisfied group it joined names it once the move is saved, or at once when the saved list
  // has it in a satisfied group too (it is cancelled either way).
  if (left != joined) {
    journalWinRowLeaving(row->Caption(), left);
    const std::string item = row->Caption().str();
    movedSinceWatchListSaved.emplace(item, left.str());  // the first move's: the saved list's
    cancelFilesAwaitingWatchList.insert(left.str());
    cancelFilesAwaitingWatchList.insert(joined.str());
    renewCancelFileAfterMove(left, true);
    if (!heldFromCancelFiles(item)) renewCancelFileAfterMove(joined, false);
  }
  saveWatchList();
}

void TfrmMain::tsItemInGroupShow(TObject* Sender) {
  (void)Sender;
  logLine("TAG:tsItemInGroupShow(TObject *Sender)");
  MInstruct->Hide();
  const TListItem* row = lvShowAll->Selected();
  if (!row) {
    MessageDlg(
        "No item selected. To manage group membership, choose the Show All tab and select an "
        "item.  Then click this tab, or right click and select Select Item Group.",
        mtWarning, {mbOK});
    MInstruct->Show();
    return;
  }
  edtNumTitle->SetText(row->Caption() + " " + cellText(row, siTitle));
  ebayScraper.fillListFromLVCaptions(comGroup, lvGroups);
}

// Showing the page runs its show handler; when the page is already showing, it runs here, so
// the handler runs once either way.
void TfrmMain::EditItemGroup1Click(TObject* Sender) {
  logLine("TAG:EditItemGroup1Click(TObject *Sender)");
  if (PageControl1->ActivePage() == tsItemInGroup)
    tsItemInGroupShow(Sender);
  else
    PageControl1->SetActivePage(tsItemInGroup);
}

int TfrmMain::totalInGroup(AnsiString grpNm) {
  logLine("TAG:totalInGroup(AnsiString grpNm)");
  int total = 0;
  for (int i = 0; i < lvShowAll->Items()->Count(); ++i)
    if (cellText(lvShowAll->Items()->Item(i), siGroup) == grpNm) ++total;
  return total;
}

bool TfrmMain::stlNdPrchseFrmGrp(AnsiString grp) {
  logLine("TAG:stlNdPrchseFrmGrp(AnsiString grp)");
  return groupWantsWins(lvGroups, grp);
}

bool TfrmMain::heldFromCancelFiles(const std::string& item) const {
  const auto moved = movedSinceWatchListSaved.find(item);
  return moved != movedSinceWatchListSaved.end() && groupWantsWins(lvGroups, moved->second.c_str());
}

bool TfrmMain::readGroupCount(const AnsiString& groupName, int& count) {
  const TListItem* group = findRowByCaption(lvGroups, groupName);
  return group && readInteger(cellText(group, siGroupHowMany), count);
}

// A count that is no integer is left as it is.
AnsiString TfrmMain::countAfterWin(const AnsiString& groupName) {
  int howMany = 0;
  if (groupName == independent || !readGroupCount(groupName, howMany)) return "";
  return IntToStr(static_cast<std::int64_t>(howMany) - 1);
}

void TfrmMain::setGroupCount(const AnsiString& groupName, const AnsiString& count) {
  if (TListItem* group = findRowByCaption(lvGroups, groupName))
    setCellText(group, siGroupHowMany, count);
}

bool TfrmMain::decGroup(AnsiString groupToLessen) {
  logLine("TAG:decGroup(AnsiString groupToLessen)");
  const AnsiString lessened = countAfterWin(groupToLessen);
  if (lessened.IsEmpty()) return true;
  setGroupCount(groupToLessen, lessened);
  const bool saved = saveGroups();
  if (lessened == "0") launchCancelSnipesText(groupToLessen);
  return saved;
}

// Each group as the dispatch sees it: one whose auctions it holds back (a count below 0,
// lessened by hand in the file, wants no more wins either) gets its cancel file again, which
// shutdown deleted; any other loses one that a kill left. A cancel file of a name that is no
// group of the list stays: the portal cannot tell that it wrote it, nor whether the buyer wants
// the snipes it holds back (a deleted group's auctions may have left the watch list with their
// snipes still at the sniper). The watch list is walked once for all groups, so the start grows
// with the groups and the auctions, not with their product.
void TfrmMain::renewCancelFiles() {
  const std::unordered_map<std::string, TStringList> auctions =
      cancelLists([](const std::string&) { return true; });
  const TStringList none;
  for (int i = 0; i < lvGroups->Items()->Count(); ++i) {
    const AnsiString name = lvGroups->Items()->Item(i)->Caption();
    if (stlNdPrchseFrmGrp(name)) {
      removeCancelFile(name);
      continue;
    }
    logLine("TAG:launchCancelSnipesText(AnsiString grmName)");
    const auto items = auctions.find(name.str());
    writeCancelFile(name, items == auctions.end() ? none : items->second);
  }
}

void TfrmMain::launchCancelSnipesText(AnsiString grmName) {
  logLine("TAG:launchCancelSnipesText(AnsiString grmName)");
  writeCancelFile(grmName, cancelListOf(grmName));
}

// A satisfied group left with nothing to list loses its cancel file, as a group that wants wins
// does: the file there lists the auction that has just left (or one that left before and is
// in another group now), and the sniper would cancel a snipe the buyer wants. So does one whose
// cancel file cannot be written anew as an auction leaves (a full disk); the save of the move,
// once it lands, writes it again. A group whose count still waits for its save gets its cancel
// file with that save: until then no move writes one (the saved count may want wins), and one
// that an auction left goes.
void TfrmMain::renewCancelFileAfterMove(const AnsiString& group, bool left) {
  if (stlNdPrchseFrmGrp(group)) return;
  if (cancelFilesAwaitingCount.contains(group.str())) {
    if (left) removeCancelFile(group);
    return;
  }
  logLine("TAG:launchCancelSnipesText(AnsiString grmName)");
  const TStringList items = cancelListOf(group);
  if (items.Count() == 0 || (!writeCancelFile(group, items) && left)) removeCancelFile(group);
}

TStringList TfrmMain::cancelListOf(const AnsiString& group) const {
  std::unordered_map<std::string, TStringList> lists =
      cancelLists([&](const std::string& name) { return name == group.str(); });
  return std::move(lists[group.str()]);
}

std::unordered_map<std::string, TStringList> TfrmMain::cancelLists(
    const std::function<bool(const std::string&)>& ofGroup) const {
  std::unordered_map<std::string, TStringList> lists;
  std::unordered_set<std::string> watched;
  for (int i = 0; i < lvShowAll->Items()->Count(); ++i) {
    const TListItem* row = lvShowAll->Items()->Item(i);
    const std::string item = row->Caption().str(), group = cellText(row, siGroup).str();
    watched.insert(item);
    if (ofGroup(group) && !heldFromCancelFiles(item)) lists[group].Add(item.c_str());
  }
  for (const auto& [group, items] : deletedFromGroups) {
    if (!ofGroup(group)) continue;
    for (const AnsiString& item : items)
      if (!watched.contains(item.str())) lists[group].Add(item);
  }
  return lists;
}

// An auction moved since the last save out of a group that wants wins in the saved list is not
// remembered: no cancel file listed it yet.
void TfrmMain::rememberDeletedAuction(const TListItem* row) {
  const AnsiString group = cellText(row, siGroup);
  journalWinRowLeaving(row->Caption(), group);
  if (group == independent || heldFromCancelFiles(row->Caption().str())) return;
  std::vector<AnsiString>& items = deletedFromGroups[group.str()];
  if (std::find(items.begin(), items.end(), row->Caption()) == items.end())
    items.push_back(row->Caption());
}

bool TfrmMain::writeCancelFile(const AnsiString& grmName, const TStringList& items) {
  if (items.Count() == 0) return false;
  // A name taken from an edited "groups.tnq" may still not fit in a file name (it may name a
  // folder, or one outside the working folder): no file then, and the user is told, as of any
  // cancel file not saved, once in the run, since the name stays as it is.
  if (!fitsInFileName(grmName)) {
    if (toldUnfitCancelFileNames.insert(grmName.str()).second)
      MessageDlg("Cancel file not saved: the group name \"" + grmName +
                     "\" cannot be part of a file name.",
                 mtError, {mbOK});
    return false;
  }
  if (saveOrTell("Cancel file", [&] { items.SaveToFile(cancelFileName(grmName)); })) return true;
  // A save that failed (a full disk for a moment) is tried again with the next save of the watch
  // list that lands, as for a move: a group that wants no more wins is not left without its
  // cancel file for the rest of the run, its other snipes going ahead.
  cancelFilesAwaitingWatchList.insert(grmName.str());
  return false;
}
