// BackgroundJob: one long piece of work on a worker thread for a window's
// flow (export, report, repair).
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <thread>

// Runs one piece of work at a time on a thread of its own. The work reports
// how far it got as a fraction; each new whole percent reaches the window
// thread as progress(). Cancel() asks the work to stop (it reads the flag
// it is given, or the answer of its progress call); finished() follows on
// the window thread once the work returned and its thread is joined, so
// what the work wrote is the owner's to read then. Destroying a running job
// cancels it and waits for it; no signal follows.
class BackgroundJob : public QObject {
  Q_OBJECT
 public:
  // Reports a fraction 0..1; false once the job is cancelled.
  using Progress = std::function<bool(double fraction)>;
  using Work = std::function<void(const Progress& progress, const std::atomic<bool>& cancel)>;

  explicit BackgroundJob(QObject* parent = nullptr) : QObject(parent) {}
  ~BackgroundJob() override;

  // Starts `work`; false (and nothing runs) while another job runs. A
  // `nice` above 0 lowers the worker's priority, so playback and the window
  // go first.
  bool Start(Work work, int nice = 0);
  void Cancel() { m_cancel = true; }
  bool Running() const { return m_thread.joinable(); }

 signals:
  void progress(int percent);
  void finished();

 private:
  void OnWorkReturned();

  std::thread m_thread;
  std::atomic<bool> m_cancel{false};
  std::atomic<int> m_percent{-1};
};
