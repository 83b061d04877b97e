// Refresh runs of the real fresh whose pages are given up, which take real time (tens of
// seconds a row). While the agent's window is open every portal of the user waits to start its
// own agent, so these tests run alone.
#include <QElapsedTimer>

#include "AgentProcessFixture.h"

namespace {

class GivenUpPagesTest : public AgentProcessTest {};

// A page that comes no further however often it is asked for, one that stops halfway (its
// server announces more than it sends and holds the connection) or comes cut short at every
// request, makes no progress: each answer repeats bytes that an earlier one brought. Its row is
// given up 30 seconds after the last new byte, not at the two minutes a page that keeps coming
// has, and keeps its row as it was; the rows after it are refreshed.
TEST_F(GivenUpPagesTest, PageThatBringsNothingNewIsGivenUpAfterThirtySeconds) {
  writeIni("tarnbuyer");
  const Record stalled = watched("220000000102", "1h 30m");
  writeWatchList({watched("220000000101", "2 days"), stalled, watched("220000000401", "ACTIVE")});
  for (const char* fault : {"halfway", "truncate"}) {
    SCOPED_TRACE(fault);
    QFile::remove(work_ + "/newgrid.lv");
    site_.control("reset=faults");
    site_.control("reset=stats");
    site_.control(std::string("fault=") + fault + "&page=item:220000000102");
    QElapsedTimer clock;
    clock.start();
    run(150000);
    const qint64 took = clock.elapsed();
    EXPECT_GE(took, 29000);
    EXPECT_LT(took, 60000) << "the row was held past its 30 seconds without anything new";
    const std::vector<Record> records = grid();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0][5], "ACTIVE");
    EXPECT_EQ(records[1], asItWas(stalled));
    EXPECT_EQ(records[2][5], "WON");
    EXPECT_GE(site_.requestCount(viewItem("220000000102")), 2);
    EXPECT_FALSE(exists("220000000102.tnw"));
  }
}

}  // namespace
