#pragma once
// The real fresh as a process: offscreen, in a temporary working directory holding
// "lvshowall.txt" and "dummy.htm", its hosts pointing at the practice auction site through a
// temporary Windows directory, every dialog logged.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <string>
#include <vector>

#include "TempWorkingFolder.h"
#include "tools/testing/PracticeSite.h"

using Record = std::vector<std::string>;  // the nine lines of a watch-list record

class AgentProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    work_ = QString::fromStdString(root_.work().string());
    windir_ = QString::fromStdString(root_.windows().string());
    ASSERT_TRUE(QFile::copy(QStringLiteral(FRESH_DIR) + "/dummy.htm", work_ + "/dummy.htm"));
  }
  void writeIni(const std::string& member) {
    write(windir_ + "/tarnwick.ini",
          site_.hostsSection() + "[prefs]\r\nedtEbayMember=" + member + "\r\n");
  }
  void writeWatchList(const std::vector<Record>& records) {
    std::string text;
    for (const Record& record : records)
      for (const std::string& line : record) text += line + "\r\n";
    write(work_ + "/lvshowall.txt", text);
  }
  static void write(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  QByteArray read(const QString& name) const {
    QFile file(work_ + "/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  bool exists(const QString& name) const { return QFile::exists(work_ + "/" + name); }
  // Scratch files left in the working directory, hidden temporaries of a save included.
  QStringList scratchFiles() const {
    return QDir(work_).entryList({"*.tmp", ".*.tmp.*"}, QDir::Files | QDir::Hidden);
  }
  void start(QProcess& agent) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TARNWICK_WINDIR", windir_);
    env.insert("TARNWICK_DIALOG_LOG", work_ + "/dialogs.log");
    agent.setProcessEnvironment(env);
    agent.setWorkingDirectory(work_);
    agent.start(FRESH_PROGRAM, {});
    ASSERT_TRUE(agent.waitForStarted(10000));
  }
  // Runs fresh to its end.
  void run(int limitMs = 40000) {
    QProcess agent;
    start(agent);
    ASSERT_TRUE(agent.waitForFinished(limitMs));
    EXPECT_EQ(agent.exitCode(), 0);
  }
  // The records of "newgrid.lv".
  std::vector<Record> grid() const {
    std::vector<Record> records;
    const QList<QByteArray> lines = read("newgrid.lv").split('\n');
    Record record;
    for (const QByteArray& line : lines) {
      if (line.isEmpty()) continue;
      EXPECT_TRUE(line.endsWith('\r'));
      record.push_back(line.chopped(1).toStdString());
      if (record.size() == 9) records.push_back(std::move(record)), record.clear();
    }
    EXPECT_TRUE(record.empty());
    return records;
  }
  static Record watched(const std::string& item, const std::string& ends,
                        const std::string& snipe = "0.00", const std::string& group = "IND") {
    return {item, snipe, "Title " + item, "1.00", "1", "1", ends, "USD", group};
  }
  // The "newgrid.lv" record of a watched row the run kept as it was: the snipe amount moved
  // from the second line to the seventh.
  static Record asItWas(const Record& row) {
    return {row[0], row[2], row[3], row[4], row[5], row[6], row[1], row[7], row[8]};
  }
  static std::string viewItem(const std::string& item) {
    return "/ws/eBayISAPI.dll?ViewItem&item=" + item;
  }
  static std::string viewBids(const std::string& item) {
    return "/ws/eBayISAPI.dll?ViewBids&item=" + item;
  }

  tarnwick::tools::PracticeSite site_;
  TempWorkingFolder root_;  // fresh works there; this process stays where it is
  QString work_;
  QString windir_;
};
