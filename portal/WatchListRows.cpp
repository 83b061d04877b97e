/*
 * Helpers for list-view rows and their cell text: amounts are parsed and printed with '.' as
 * decimal separator regardless of locale, amount and quantity text is validated through the
 * scraper's checks, and cells are read and written with padding. rowsNotCaptioned copies rows
 * whose caption matches none of the given captions, ignoring case, and addMissingRows adds back
 * each copied row whose caption is not found. A RowRecord holds the caption first, then the cells.
 */
#include "portal/WatchListRows.h"

#include <algorithm>

#include "lib/SysUtils.h"
#include "scraping/EbayScraper.h"

namespace {

// Built once on the first call, so every later read and write shares one settings object with '.'
// as the separator.
const TFormatSettings& pointSettings() {
  static const TFormatSettings settings = [] {
    TFormatSettings point;
    point.DecimalSeparator = '.';
    return point;
  }();
  return settings;
}

}  // namespace

// StrToInt throws EConvertError on bad text, which gives false and leaves value unchanged.
bool readInteger(const AnsiString& text, int& value) {
  try {
    value = StrToInt(text);
  } catch (const EConvertError&) {
    return false;
  }
  return true;
}

bool readAmount(const AnsiString& text, double& value) {
  return TryStrToFloat(text, value, pointSettings());
}

AnsiString amountText(double value) { return FloatToStr(value, pointSettings()); }

// The parsed value must also print back as plain amount text, which rejects values whose printed
// form the scraper would refuse. On failure amount is reset to 0.
bool readSnipeAmount(const AnsiString& text, double& amount) {
  if (ebayScraper.isPlainAmountText(text) && readAmount(text, amount) &&
      ebayScraper.isPlainAmountText(amountText(amount)))
    return true;
  amount = 0;
  return false;
}

bool isSnipeAmountText(const AnsiString& text) {
  double amount = 0;
  return readSnipeAmount(text, amount);
}

// ToIntDef(0) turns unparsable text into 0, so it is rejected just as "0" is.
bool isQuantityText(const AnsiString& text) {
  return ebayScraper.isWholeNumberText(text) && text.ToIntDef(0) >= 1;
}

bool isSignedAmountText(const AnsiString& text) {
  // AnsiString indexes from 1. One leading sign is dropped before the check, so "-2.50" checks
  // "2.50".
  const bool signed_ = text.Length() > 0 && (text[1] == '-' || text[1] == '+');
  return ebayScraper.isPlainAmountText(signed_ ? text.SubString(2, text.Length() - 1) : text);
}

// A null row or an out-of-range index gives an empty string.
AnsiString cellText(const TListItem* row, int subItem) {
  if (!row || subItem < 0 || subItem >= row->SubItems()->Count()) return {};
  return row->SubItems()->Strings(subItem);
}

void completeRow(TListItem* row, int count) {
  while (row->SubItems()->Count() < count) row->SubItems()->Add("");
}

// Pads first, so writing cell 3 of a one-cell row adds cells 1 to 3 as empty.
void setCellText(TListItem* row, int subItem, const AnsiString& text) {
  completeRow(row, subItem + 1);
  row->SubItems()->SetStrings(subItem, text);
}

TListItem* findRowByCaption(const TListView* listView, const AnsiString& itemNumber) {
  return listView->FindCaption(0, itemNumber, false, true, false);
}

std::vector<AnsiString> rowCaptions(TListView* listView) {
  std::vector<AnsiString> captions;
  for (int i = 0; i < listView->Items()->Count(); ++i)
    captions.push_back(listView->Items()->Item(i)->Caption());
  return captions;
}

std::vector<RowRecord> rowsNotCaptioned(TListView* listView,
                                        const std::vector<AnsiString>& captions) {
  std::vector<RowRecord> records;
  for (int i = 0; i < listView->Items()->Count(); ++i) {
    const TListItem* row = listView->Items()->Item(i);
    const AnsiString key = AnsiUpperCase(row->Caption());
    if (std::any_of(captions.begin(), captions.end(),
                    [&](const AnsiString& caption) { return AnsiUpperCase(caption) == key; }))
      continue;
    RowRecord record{row->Caption()};
    for (int cell = 0; cell < row->SubItems()->Count(); ++cell)
      record.push_back(row->SubItems()->Strings(cell));
    records.push_back(std::move(record));
  }
  return records;
}

// True when at least one row was added. Each record must be non-empty, since front() is read.
bool addMissingRows(TListView* listView, const std::vector<RowRecord>& records) {
  bool added = false;
  for (const RowRecord& record : records) {
    if (findRowByCaption(listView, record.front())) continue;
    TListItem* row = listView->Items()->Add();
    row->SetCaption(record.front());
    for (std::size_t cell = 1; cell < record.size(); ++cell) row->SubItems()->Add(record[cell]);
    added = true;
  }
  return added;
}
