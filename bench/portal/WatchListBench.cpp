// The watch list at scale, in a temporary working directory: loading and saving
// "lvshowall.txt" with 10,000 auctions, one pass of addUpdateLVfromTNW over every watched
// auction, each from its own saved item page, and the start's reading of the lists with 4,000
// and 40,000 groups (their rate per group shows whether the start grows in proportion).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <cstdlib>
#include <string>

#include "PortalInWorkDir.h"
#include "portal/Commander.h"
#include "portal/Unit1.h"

namespace {

constexpr int kAuctions = 10000;
constexpr const char* kFixtureItem = "1234567890";

std::string itemNumber(int i) { return std::to_string(220000000000LL + i); }

QByteArray watchListFile() {
  QByteArray bytes;
  for (int i = 0; i < kAuctions; ++i) {
    const QByteArray item = QByteArray::fromStdString(itemNumber(i));
    bytes += item + "\r\n0.00\r\nPractice listing " + item + "\r\n12.50\r\n7\r\n1\r\n2 days\r\n" +
             "USD\r\nIND\r\n";
  }
  return bytes;
}

void writeFile(const QString& name, const QByteArray& bytes) {
  QFile file(name);
  if (!file.open(QIODevice::WriteOnly)) std::abort();
  file.write(bytes);
}

// One saved item page per auction: the fixture page with its item number replaced.
void writePageFiles() {
  QFile fixture(ITEM_PAGE_FIXTURE);
  if (!fixture.open(QIODevice::ReadOnly)) std::abort();
  const QByteArray page = fixture.readAll();
  for (int i = 0; i < kAuctions; ++i) {
    QByteArray copy = page;
    copy.replace(kFixtureItem, QByteArray::fromStdString(itemNumber(i)));
    writeFile(QString::fromStdString(itemNumber(i) + ".tnw"), copy);
  }
}

void BM_LoadWatchList(benchmark::State& state) {
  writeFile("lvshowall.txt", watchListFile());
  for (auto _ : state) frmCommand->btnLoadLVShowAllClick(frmCommand);
  state.SetItemsProcessed(state.iterations() * kAuctions);
}
BENCHMARK(BM_LoadWatchList)->Unit(benchmark::kMillisecond);

void BM_SaveWatchList(benchmark::State& state) {
  writeFile("lvshowall.txt", watchListFile());
  frmCommand->btnLoadLVShowAllClick(frmCommand);
  for (auto _ : state) frmCommand->btnSaveLVShowAllClick(frmCommand);
  state.SetItemsProcessed(state.iterations() * kAuctions);
}
BENCHMARK(BM_SaveWatchList)->Unit(benchmark::kMillisecond);

// Every auction is watched, so each call takes the update road: find the row, then Current,
// Bids and Ends from the page.
void BM_UpdateEveryRowFromItsPage(benchmark::State& state) {
  writeFile("lvshowall.txt", watchListFile());
  frmCommand->btnLoadLVShowAllClick(frmCommand);
  writePageFiles();
  for (auto _ : state)
    for (int i = 0; i < kAuctions; ++i)
      frmMain->addUpdateLVfromTNW(frmMain->lvShowAll, (itemNumber(i) + ".tnw").c_str());
  state.SetItemsProcessed(state.iterations() * kAuctions);
}
BENCHMARK(BM_UpdateEveryRowFromItsPage)->Unit(benchmark::kMillisecond)->Iterations(1);

// A start's work once the official time is read: the watch list, the end-time list and the
// groups read, the journal of a win looked for, each group's cancel file written or removed.
// Each group has one auction; every other group wants no more wins, so half the groups get a
// cancel file.
void BM_StartUpWithGroups(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  QByteArray watched, groupLines = "IND\r\nalone\r\n1\r\n";
  for (int i = 0; i < groups; ++i) {
    const QByteArray item = QByteArray::fromStdString(itemNumber(i));
    const QByteArray group = "G" + QByteArray::number(i);
    watched += item + "\r\n5.00\r\nListing " + item + "\r\n12.50\r\n7\r\n1\r\n2 days\r\n" +
               "USD\r\n" + group + "\r\n";
    groupLines += group + "\r\nnote\r\n" + (i % 2 ? "1" : "0") + "\r\n";
  }
  writeFile("lvshowall.txt", watched);
  writeFile("groups.tnq", groupLines);
  for (auto _ : state) {
    frmCommand->btnLoadLVShowAllClick(frmCommand);
    frmMain->formShow2();
  }
  frmCommand->Hide();
  state.SetItemsProcessed(state.iterations() * groups);
}
BENCHMARK(BM_StartUpWithGroups)
    ->Arg(4000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  const bench::PortalInWorkDir portal;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
