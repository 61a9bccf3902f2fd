/*
 * Samples the frame counters burned into on-screen pictures. A worker thread opens its own X
 * connection and attaches one shared-memory image per area, sized to that area's number band. It
 * then loops, grabbing each band from the root window, decoding the number and appending one
 * timestamped reading per area under the mutex. Start spins until setup reports ready or failed,
 * Stop raises the flag and joins, and Readings copies the list.
 */
#include "bench/gapless/ScreenWatch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <memory>

#include "tools/recgen/FrameCounter.h"

namespace gapless {

namespace {

// Processor time of the calling thread alone, in ms; 2 s plus 500000000 ns gives 2500.
double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The band of an area that holds the number, with a margin.
Area BandOf(const Area& a) {
  using L = recgen::FrameCounterLayout;
  // Top offset and height are fractions of the area's height, truncated, with two rows added to
  // the height; x and width stay as they are.
  const int top = static_cast<int>(a.height * L::kBandTop);
  const int height = static_cast<int>(a.height * L::kBandHeight) + 2;
  return {a.x, a.y + top, a.width, height};
}

// One shared-memory image for one band.
struct ShmGrab {
  Display* display = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo info{};

  bool Create(Display* d, const Area& band) {
    display = d;
    const int screen = DefaultScreen(d);
    image = XShmCreateImage(d, DefaultVisual(d, screen),
                            static_cast<unsigned>(DefaultDepth(d, screen)), ZPixmap, nullptr, &info,
                            static_cast<unsigned>(band.width), static_cast<unsigned>(band.height));
    // Run reads the data as 32-bit words with a stride of bytes_per_line / 4, so other pixel sizes
    // are refused.
    if (!image || image->bits_per_pixel != 32) return false;
    info.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * band.height,
                        IPC_CREAT | 0600);
    if (info.shmid < 0) return false;
    info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
    info.readOnly = False;
    const bool attached = XShmAttach(d, &info);
    // Flushes so the server has handled the attach before the segment is marked for removal.
    XSync(d, False);
    shmctl(info.shmid, IPC_RMID, nullptr);  // gone once both sides detach
    return attached;
  }
  ~ShmGrab() {
    if (!image) return;
    if (info.shmaddr) {
      XShmDetach(display, &info);
      shmdt(info.shmaddr);
    }
    // The shared segment is not heap memory, so XDestroyImage must not free it.
    image->data = nullptr;
    XDestroyImage(image);
  }
};

}  // namespace

ScreenWatch::ScreenWatch(std::vector<Area> areas, int periodUs)
    : m_areas(std::move(areas)), m_periodUs(periodUs) {}

ScreenWatch::~ScreenWatch() { Stop(); }

// m_t0 is set before the thread exists, so every reading's ms counts from it. Returns false if
// setup failed; the thread has then already returned, and Stop joins it.
bool ScreenWatch::Start() {
  m_t0 = Clock::now();
  m_thread = std::thread([this] { Run(); });
  while (!m_ready.load() && !m_failed.load()) std::this_thread::yield();
  return !m_failed.load();
}

void ScreenWatch::Stop() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

std::vector<Reading> ScreenWatch::Readings() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_readings;
}

void ScreenWatch::Run() {
  Display* display = XOpenDisplay(nullptr);
  if (!display || !XShmQueryExtension(display)) {
    m_failed = true;
    if (display) XCloseDisplay(display);
    return;
  }
  std::vector<std::unique_ptr<ShmGrab>> grabs;
  std::vector<Area> bands;
  for (const Area& a : m_areas) {
    bands.push_back(BandOf(a));
    grabs.push_back(std::make_unique<ShmGrab>());
    if (!grabs.back()->Create(display, bands.back())) {
      m_failed = true;
      // The images' destructors detach through this display, so they go before it closes.
      grabs.clear();
      XCloseDisplay(display);
      return;
    }
  }
  // Set only after every band's segment is attached.
  m_ready = true;
  const double cpu0 = ThreadCpuMs();
  const Window root = DefaultRootWindow(display);
  std::vector<Reading> round(m_areas.size());
  while (!m_stop.load()) {
    for (std::size_t i = 0; i < m_areas.size(); ++i) {
      ShmGrab& g = *grabs[i];
      if (!XShmGetImage(display, root, g.image, bands[i].x, bands[i].y, AllPlanes)) continue;
      const double at = std::chrono::duration<double, std::milli>(Clock::now() - m_t0).count();
      // The image holds the band only: the picture it belongs to starts
      // above the image's first row.
      const Area& a = m_areas[i];
      recgen::PixelView view;
      view.pixels = reinterpret_cast<const std::uint32_t*>(g.image->data);
      view.stride = g.image->bytes_per_line / 4;
      // This is negative. With a.y = 100 and a band starting at 1000, top is -900, which places
      // the band's rows within the picture's coordinates.
      view.top = a.y - bands[i].y;
      view.width = a.width;
      view.height = a.height;
      round[i] = {at, static_cast<int>(i), recgen::DecodeFrameCounter(view)};
    }
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // A whole round is appended at once, so Readings never sees part of one.
      m_readings.insert(m_readings.end(), round.begin(), round.end());
    }
    ++m_rounds;
    m_cpuMs = ThreadCpuMs() - cpu0;
    // The pause comes after the grabs, so a round takes longer than periodUs.
    std::this_thread::sleep_for(std::chrono::microseconds(m_periodUs));
  }
  grabs.clear();
  XCloseDisplay(display);
}

}  // namespace gapless
