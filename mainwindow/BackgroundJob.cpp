#include "mainwindow/BackgroundJob.h"

#include <sys/resource.h>
#include <unistd.h>

BackgroundJob::~BackgroundJob() {
  if (!m_thread.joinable()) return;
  m_cancel = true;
  m_thread.join();
}

bool BackgroundJob::Start(Work work, int nice) {
  if (Running()) return false;
  m_cancel = false;
  m_percent = -1;
  m_thread = std::thread([this, work = std::move(work), nice] {
    if (nice > 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice);
    work(
        [this](double fraction) {
          // Only a new whole percent crosses to the window thread.
          const int percent = static_cast<int>(fraction * 100);
          if (m_percent.exchange(percent) != percent)
            QMetaObject::invokeMethod(
                this, [this, percent] { emit progress(percent); }, Qt::QueuedConnection);
          return !m_cancel.load();
        },
        m_cancel);
    // Queued after every progress call; dropped with the job when the job
    // is destroyed first.
    QMetaObject::invokeMethod(this, &BackgroundJob::OnWorkReturned, Qt::QueuedConnection);
  });
  emit progress(0);
  return true;
}

void BackgroundJob::OnWorkReturned() {
  // The work has returned; its thread ends at once.
  if (m_thread.joinable()) m_thread.join();
  emit finished();
}
