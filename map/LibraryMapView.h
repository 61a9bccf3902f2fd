// CLibraryMapView: the library's map, a QWidget holding a QWebEngineView.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <string>

class QWebEngineView;
class QWebChannel;
class MapWebPage;

// What the library page may call: a place clicked and a box drawn, in
// degrees. Like the drive map's bridge it offers nothing else.
class CLibraryMapBridge : public QObject {
  Q_OBJECT
 public:
  using PlaceHandler = std::function<void(double, double)>;
  using BoxHandler = std::function<void(double, double, double, double)>;
  CLibraryMapBridge(PlaceHandler place, BoxHandler box, QObject* parent = nullptr)
      : QObject(parent), m_place(std::move(place)), m_box(std::move(box)) {}
  Q_INVOKABLE void placeClicked(double latitude, double longitude) { m_place(latitude, longitude); }
  Q_INVOKABLE void boxDrawn(double south, double west, double north, double east) {
    m_box(south, west, north, east);
  }

 private:
  PlaceHandler m_place;
  BoxHandler m_box;
};

// Shows qrc:/map/library.html and runs the calls of LibraryMapScripts.h on
// it; calls made before the page has loaded are kept and run, in order,
// once it has.
class CLibraryMapView : public QWidget {
  Q_OBJECT
 public:
  explicit CLibraryMapView(QWidget* parent = nullptr);
  ~CLibraryMapView() override;

  void RunScript(const std::string& script);
  bool IsPageReady() const { return m_ready; }
  QWebEngineView* BrowserView() const { return m_view; }

 signals:
  void PlaceClicked(double latitude, double longitude);
  void BoxDrawn(double south, double west, double north, double east);
  void PageLoaded(bool ok);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWebEngineView* m_view = nullptr;
  MapWebPage* m_page = nullptr;
  QWebChannel* m_channel = nullptr;
  QStringList m_pending;
  bool m_ready = false;
};
