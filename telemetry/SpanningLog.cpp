#include "telemetry/SpanningLog.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <utility>

#include "telemetry/SidecarFile.h"
#include "telemetry/TelemetryUtil.h"

namespace {

// A day's log at one fix a second is some ten megabytes in the model; a
// few of them are what one card's recordings need at a time.
constexpr std::size_t kKeptLogs = 4;

struct Kept {
  std::string key;  // kind and path
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;
  std::shared_ptr<const SpanningLog> log;
};

class LogCache {
 public:
  std::shared_ptr<const SpanningLog> Get(const std::filesystem::path& path, const char* kind,
                                         const SpanningLogDecoder& decode) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return nullptr;
    const auto modified = std::filesystem::last_write_time(path, ec);
    if (ec) return nullptr;
    const std::string key = std::string(kind) + '\n' + path.string();
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        if (it->key != key || it->size != size || it->modified != modified) continue;
        std::rotate(m_kept.begin(), it, it + 1);  // most recent first
        return m_kept.front().log;
      }
    }
    // Read outside the lock: two threads asking at once may both read, and
    // the later one's copy is kept; neither waits on the other's disk.
    std::string content;
    if (!ReadSidecar(path, content)) return nullptr;
    auto log = std::make_shared<SpanningLog>();
    decode(content, *log);
    log->Index();
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_kept, [&](const Kept& k) { return k.key == key; });
    m_kept.insert(m_kept.begin(), Kept{key, size, modified, log});
    if (m_kept.size() > kKeptLogs) m_kept.pop_back();
    return log;
  }

 private:
  std::mutex m_mutex;
  std::vector<Kept> m_kept;
};

}  // namespace

void SpanningLog::Index() {
  std::vector<std::pair<std::int64_t, std::size_t>> order;
  for (std::size_t i = 0; i < fixes.size(); ++i)
    if (const auto ms = UtcMsOf(fixes[i].time)) order.emplace_back(*ms, i);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TrackFix> sorted;
  sorted.reserve(order.size());
  atMs.clear();
  atMs.reserve(order.size());
  for (const auto& [ms, i] : order) {
    sorted.push_back(fixes[i]);
    atMs.push_back(ms);
  }
  fixes = std::move(sorted);
}

std::vector<TrackFix> SpanningLog::Within(std::int64_t fromMs, std::int64_t toMs) const {
  const auto first = std::lower_bound(atMs.begin(), atMs.end(), fromMs);
  const auto last = std::lower_bound(first, atMs.end(), toMs);
  std::vector<TrackFix> out;
  out.reserve(static_cast<std::size_t>(last - first));
  for (auto it = first; it != last; ++it) {
    TrackFix f = fixes[static_cast<std::size_t>(it - atMs.begin())];
    f.offsetMs = static_cast<double>(*it - fromMs);
    out.push_back(f);
  }
  return out;
}

std::shared_ptr<const SpanningLog> SharedLog(const std::filesystem::path& path, const char* kind,
                                             const SpanningLogDecoder& decode) {
  static LogCache cache;
  return cache.Get(path, kind, decode);
}
