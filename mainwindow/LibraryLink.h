// LibraryLink: the library of every drive beside the window. Its view is
// a window of its own (Ctrl+L), made when first asked for; a drive chosen
// there opens its card here and plays from the moment chosen, and the
// cards the window opens join the library a user keeps.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

class CLibraryView;
class QWidget;

class LibraryLink : public QObject {
  Q_OBJECT
 public:
  // What the link asks of the window, nothing else of it.
  struct Ports {
    // Opens a card or folder as the OPEN button does (a scan follows).
    std::function<int(const QString& folder)> openCard;
    // The catalogue's index of a recording by its full path; -1 if absent.
    std::function<int(const std::string& path)> entryOf;
    // Plays catalogue entry `index` from `offsetMs` into it.
    std::function<void(int index, std::int64_t offsetMs)> playAt;
    // A message box with a title and a text.
    std::function<void(const QString& title, const QString& text)> tell;
  };

  LibraryLink(QWidget* window, Ports ports);
  ~LibraryLink() override;

  // Shows the library's window (made on first use) and raises it.
  void Show();
  // The window's scan of `folder` ended; `opened` when it has something to
  // play. A drive the library asked for starts now; a card opened by the
  // user is added to the library when the user keeps one.
  void ScanEnded(int opened, const QString& folder);
  void RetranslateUi();

  // For checks: the view, null until first shown or needed.
  CLibraryView* View() const { return m_view; }

 private:
  CLibraryView* EnsureView();
  void OpenDrive(const QString& cardRoot, const QString& recording, qint64 recordingMs);
  void CardNeeded(const QString& cardName, const QString& fingerprint);

  QWidget* m_window;
  Ports m_ports;
  CLibraryView* m_view = nullptr;
  // The recording and moment to play once the card's scan has ended.
  std::string m_pendingRecording;
  std::int64_t m_pendingMs = 0;
};
