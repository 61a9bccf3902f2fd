/*
 * Hosts the library page in a web view and registers CLibraryMapBridge as "vantrelLibrary", so
 * page clicks and drawn boxes come back as signals. Scripts are queued in m_pending until the
 * first load finishes, then run together as one script.
 */
#include "map/LibraryMapView.h"

#include <QResizeEvent>
#include <QWebChannel>
#include <QWebEngineView>

#include "map/MapWebPage.h"

CLibraryMapView::CLibraryMapView(QWidget* parent) : QWidget(parent) {
  m_view = new QWebEngineView(this);
  m_view->setContextMenuPolicy(Qt::NoContextMenu);
  m_page = new MapWebPage(nullptr);
  m_view->setPage(m_page);
  auto* bridge = new CLibraryMapBridge(
      [this](double lat, double lon) { emit PlaceClicked(lat, lon); },
      [this](double s, double w, double n, double e) { emit BoxDrawn(s, w, n, e); }, this);
  m_channel = new QWebChannel(this);
  m_channel->registerObject(QStringLiteral("vantrelLibrary"), bridge);
  m_page->setWebChannel(m_channel);
  // Each queued call gets its own try/catch, so one that throws does not stop the ones after it.
  // The view counts as ready whatever ok says.
  connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
    m_ready = true;
    QString script;
    for (const QString& call : m_pending)
      script += QStringLiteral("try{") + call + QStringLiteral("}catch(e){}\n");
    m_pending.clear();
    if (!script.isEmpty()) m_page->runJavaScript(script);
    emit PageLoaded(ok);
  });
  m_page->load(QUrl(QStringLiteral("qrc:/map/library.html")));
}

CLibraryMapView::~CLibraryMapView() {
  // The page must go before the view that shows it.
  m_view->setPage(nullptr);
  delete m_page;
}

void CLibraryMapView::RunScript(const std::string& script) {
  const QString call = QString::fromStdString(script);
  if (!m_ready) {
    m_pending.push_back(call);
    return;
  }
  m_page->runJavaScript(call);
}

void CLibraryMapView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The browser view always covers the whole widget.
  m_view->setGeometry(rect());
}
