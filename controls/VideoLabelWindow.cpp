#include "controls/VideoLabelWindow.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <cstdlib>
#include <map>

namespace {

constexpr int kInset = 4;        // from the picture's top left corner
constexpr int kPaddingX = 5;     // inside the label, left and right
constexpr int kPaddingY = 1;     // above and below the text
constexpr int kFontPixels = 11;  // the lists' small text
const QColor kBackground(0x20, 0x23, 0x28);
const QColor kForeground(0xe8, 0xea, 0xec);

QFont LabelFont() {
  QFont font;
  font.setPixelSize(kFontPixels);
  return font;
}

xcb_connection_t* X11Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// Keeps each label on top of its video window's other children. The media
// player maps its own window into the video window whenever a picture
// starts; the video window is told of that (substructure notification) and
// the label raised again. Those notifications are the label's business
// alone: Qt would take a child's map or move for the video window's own.
class LabelStacking : public QAbstractNativeEventFilter {
 public:
  static LabelStacking& Instance() {
    static LabelStacking stacking;
    return stacking;
  }

  void Watch(VideoLabelWindow* label, QWindow* parent) {
    xcb_connection_t* connection = X11Connection();
    if (!connection) return;
    const auto parentId = static_cast<xcb_window_t>(parent->winId());
    SelectSubstructure(connection, parentId);
    m_labels[parentId] = label;
    if (!m_installed) {
      QCoreApplication::instance()->installNativeEventFilter(this);
      m_installed = true;
    }
  }

  void Forget(const VideoLabelWindow* label) {
    for (auto it = m_labels.begin(); it != m_labels.end();)
      it = it->second == label ? m_labels.erase(it) : std::next(it);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
      case XCB_MAP_NOTIFY: {
        const auto* map = static_cast<const xcb_map_notify_event_t*>(message);
        return Sibling(map->event, map->window);
      }
      case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
        return Sibling(configure->event, configure->window);
      }
      case XCB_CREATE_NOTIFY:
      case XCB_UNMAP_NOTIFY:
      case XCB_DESTROY_NOTIFY:
      case XCB_REPARENT_NOTIFY:
      case XCB_GRAVITY_NOTIFY:
      case XCB_CIRCULATE_NOTIFY: {
        // The parent's copy of a child's notification (both fields are at
        // the same place in each of these events).
        const auto* child = static_cast<const xcb_unmap_notify_event_t*>(message);
        return child->event != child->window && m_labels.count(child->event) > 0;
      }
      default: return false;
    }
  }

 private:
  static void SelectSubstructure(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_get_window_attributes_cookie_t cookie = xcb_get_window_attributes(connection, window);
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(connection, cookie, nullptr);
    if (!reply) return;
    const uint32_t mask = reply->your_event_mask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    std::free(reply);
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
  }

  // A notification `parent` got about its child `child`: swallowed, and the
  // label raised when another child was mapped or moved (its own moves,
  // raising included, need nothing).
  bool Sibling(xcb_window_t parent, xcb_window_t child) {
    if (parent == child) return false;
    const auto it = m_labels.find(parent);
    if (it == m_labels.end()) return false;
    VideoLabelWindow* label = it->second;
    if (child != static_cast<xcb_window_t>(label->winId()) && label->isVisible()) label->raise();
    return true;
  }

  std::map<xcb_window_t, VideoLabelWindow*> m_labels;
  bool m_installed = false;
};

}  // namespace

VideoLabelWindow::VideoLabelWindow(QWindow* videoWindow) : QWindow(videoWindow) {
  setSurfaceType(QSurface::RasterSurface);
  setFlag(Qt::WindowTransparentForInput, true);
  setPosition(kInset, kInset);
  create();
  LabelStacking::Instance().Watch(this, videoWindow);
}

VideoLabelWindow::~VideoLabelWindow() { LabelStacking::Instance().Forget(this); }

QSize VideoLabelWindow::SizeFor(const QString& text) {
  const QFontMetrics metrics(LabelFont());
  return {metrics.horizontalAdvance(text) + 2 * kPaddingX, metrics.height() + 2 * kPaddingY};
}

void VideoLabelWindow::Draw(QPainter& p, const QString& text, bool inset) {
  const QRect r(inset ? QPoint(kInset, kInset) : QPoint(0, 0), SizeFor(text));
  p.fillRect(r, kBackground);
  p.setFont(LabelFont());
  p.setPen(kForeground);
  p.drawText(r.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY),
             Qt::AlignLeft | Qt::AlignVCenter, text);
}

void VideoLabelWindow::SetText(const QString& text) {
  if (text == m_text && isVisible() == !text.isEmpty()) return;
  m_text = text;
  if (text.isEmpty()) {
    hide();
    return;
  }
  resize(SizeFor(text));
  show();
  raise();
  Paint();
}

void VideoLabelWindow::exposeEvent(QExposeEvent*) { Paint(); }

void VideoLabelWindow::resizeEvent(QResizeEvent*) { Paint(); }

void VideoLabelWindow::Paint() {
  if (!isExposed() || width() <= 0 || height() <= 0) return;
  if (!m_store) m_store = std::make_unique<QBackingStore>(this);
  const QRect r(QPoint(0, 0), size());
  m_store->resize(size());
  m_store->beginPaint(r);
  if (QPaintDevice* device = m_store->paintDevice()) {
    QPainter p(device);
    Draw(p, m_text, false);
  }
  m_store->endPaint();
  m_store->flush(r);
}
