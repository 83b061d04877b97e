#pragma once
// The win journal "win.jnl". A win is two saves: the lessened count of its group in
// "groups.tnq" and the won row in "lvshowall.txt". The journal is saved before them and stays
// until both have landed, so a start that finds it knows that a kill came before one of them
// (or that one failed), and finishes each win it holds: a win lessens its group exactly once.
// Each win is four lines: the item number, its state word, the group and the group's count
// after the win. The item number is followed by " left" once the buyer has deleted the auction,
// or moved it out of the group, while the win's count waited for its save: a start that finds
// no row of the group then still counts the win. It holds every win of the run whose two saves
// have not both landed yet, in the order they came.
#include <vector>

#include "lib/AnsiString.h"

inline constexpr const char* winJournalFileName = "win.jnl";

struct JournaledWin {
  AnsiString item;
  AnsiString state;
  AnsiString group;
  AnsiString count;
  bool left = false;  // the row was deleted or moved out of the group since
};

// Saves the journal whole; throws the save's exception when it cannot be written.
void saveWinJournal(const std::vector<JournaledWin>& wins);
// The journal's wins; none without a journal, or for one that is not made of whole four-line
// records (a torn or hand-edited file).
std::vector<JournaledWin> loadWinJournal();
// Removes the journal when it is the portal's own file (through the buyer's link, as a save
// writes it); whatever else bears the name stays.
void removeWinJournal();
