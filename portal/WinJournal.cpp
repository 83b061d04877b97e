#include "portal/WinJournal.h"

#include "lib/Exceptions.h"
#include "lib/StringList.h"
#include "lib/SysUtils.h"
#include "scraping/WorkFiles.h"
#include "win32/replace_file.h"

namespace {

constexpr int linesPerWin = 4;

}  // namespace

void saveWinJournal(const std::vector<JournaledWin>& wins) {
  TStringList lines;
  for (const JournaledWin& win : wins)
    for (const AnsiString* value : {&win.item, &win.state, &win.group, &win.count})
      lines.Add(oneLine(*value));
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
  for (int i = 0; i < lines.Count(); i += linesPerWin)
    wins.push_back({lines[i], lines[i + 1], lines[i + 2], lines[i + 3]});
  return wins;
}

void removeWinJournal() { RemoveSavedFile(winJournalFileName); }
