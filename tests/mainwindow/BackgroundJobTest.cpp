// The worker thread the window's export, report and repair share: progress
// on the window thread, Cancel, the end after the work, and a job destroyed
// while it runs. Also run under ThreadSanitizer (scripts/tsan.sh).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <memory>
#include <vector>

#include "mainwindow/BackgroundJob.h"

namespace {

// What the window thread saw of one job.
struct Seen {
  std::vector<int> percents;
  bool offThread = false;  // a signal came on another thread
  int finished = 0;
};

void Watch(BackgroundJob& job, Seen& seen) {
  const QThread* window = QThread::currentThread();
  QObject::connect(&job, &BackgroundJob::progress, [&seen, window](int percent) {
    seen.percents.push_back(percent);
    seen.offThread = seen.offThread || QThread::currentThread() != window;
  });
  QObject::connect(&job, &BackgroundJob::finished, [&seen] { ++seen.finished; });
}

// Reports tenths until done or cancelled; tells how far it got.
BackgroundJob::Work Tenths(int& reached, bool waitForCancel) {
  return [&reached, waitForCancel](const BackgroundJob::Progress& progress,
                                   const std::atomic<bool>& cancel) {
    for (reached = 0; reached < 10; ++reached)
      if (!progress(reached / 10.0)) return;
    while (waitForCancel && !cancel.load()) QThread::yieldCurrentThread();
  };
}

TEST(BackgroundJobTest, RunsReportsAndEndsOnTheWindowThread) {
  const struct {
    const char* name;
    bool cancel;
  } cases[] = {{"to the end", false}, {"cancelled", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BackgroundJob job;
    Seen seen;
    Watch(job, seen);
    int reached = -1;
    ASSERT_TRUE(job.Start(Tenths(reached, c.cancel)));
    EXPECT_TRUE(job.Running());
    EXPECT_FALSE(job.Start(Tenths(reached, false)));  // one at a time
    if (c.cancel) job.Cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.finished > 0; }, 10000));
    EXPECT_FALSE(job.Running());
    EXPECT_EQ(seen.finished, 1);
    EXPECT_FALSE(seen.offThread);
    ASSERT_FALSE(seen.percents.empty());
    EXPECT_EQ(seen.percents.front(), 0);
    EXPECT_TRUE(std::is_sorted(seen.percents.begin(), seen.percents.end()));
    // The work's own result is the owner's to read once it finished.
    if (!c.cancel) {
      EXPECT_EQ(reached, 10);
      EXPECT_EQ(seen.percents.back(), 90);
    }
  }
}

TEST(BackgroundJobTest, DestroyedWhileRunningCancelsAndWaits) {
  Seen seen;
  bool stopped = false;
  {
    auto job = std::make_unique<BackgroundJob>();
    Watch(*job, seen);
    ASSERT_TRUE(
        job->Start([&stopped](const BackgroundJob::Progress&, const std::atomic<bool>& cancel) {
          while (!cancel.load()) QThread::yieldCurrentThread();
          stopped = true;
        }));
  }
  EXPECT_TRUE(stopped);
  QCoreApplication::processEvents();
  EXPECT_EQ(seen.finished, 0);
}

TEST(BackgroundJobTest, StartsAgainAfterItEnded) {
  BackgroundJob job;
  Seen seen;
  Watch(job, seen);
  int reached = -1;
  for (int run = 1; run <= 2; ++run) {
    ASSERT_TRUE(job.Start(Tenths(reached, false)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.finished == run; }, 10000));
    EXPECT_EQ(reached, 10);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
