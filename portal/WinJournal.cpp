#include "portal/WinJournal.h"

#include <algorithm>
#include <string>
#include <utility>

#include "lib/Exceptions.h"
#include "lib/StringList.h"
#include "lib/SysUtils.h"
#include "scraping/WorkFiles.h"
#include "win32/replace_file.h"

namespace {

constexpr int linesPerWin = 4;
constexpr const char* leftMark = " left";

// An item number as a watch-list row holds one: no blank, tab or other control character (the add
// takes the blanks out of what is typed). A left mark after anything else is no mark of the
// portal's: a torn or hand-edited line.
bool isItemNumber(const std::string& item) {
  return !item.empty() && std::none_of(item.begin(), item.end(),
                                       [](unsigned char c) { return c <= ' ' || c == 127; });
}

}  // namespace

void saveWinJournal(const std::vector<JournaledWin>& wins) {
  TStringList lines;
  for (const JournaledWin& win : wins) {
    lines.Add(oneLine(win.item) + (win.left ? leftMark : ""));
    for (const AnsiString* value : {&win.state, &win.group, &win.count}) lines.Add(oneLine(*value));
  }
  lines.SaveToFile(winJournalFileName);
}

std::vector<JournaledWin> loadWinJournal() {
  if (!FileExists(winJournalFileName)) return {};
  TStringList lines;
  try {
    lines.LoadFromFile(winJournalFileName);
  } catch (const Exception&) {
    return {};
  }
  if (lines.Count() == 0 || lines.Count() % linesPerWin != 0) return {};
  std::vector<JournaledWin> wins;
  for (int i = 0; i < lines.Count(); i += linesPerWin) {
    JournaledWin win{lines[i], lines[i + 1], lines[i + 2], lines[i + 3]};
    const std::string item = win.item.str();
    const std::string mark = leftMark;
    const std::string marked =
        item.ends_with(mark) ? item.substr(0, item.size() - mark.size()) : "";
    if (isItemNumber(marked)) {
      win.item = marked.c_str();
      win.left = true;
    }
    wins.push_back(std::move(win));
  }
  return wins;
}

void removeWinJournal() { RemoveSavedFile(winJournalFileName); }
