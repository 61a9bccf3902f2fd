#pragma once

#include <QImage>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <string>

#include "app/StringIds.h"
#include "mainwindow/core/FileOperations.h"
#include "mainwindow/core/SnapshotFacts.h"

class IMediaSourcePort;
class IPlaybackPort;
class IProgressPort;
class MediaCatalog;
class QWidget;

// The main window's file commands, each button's whole flow: open media,
// delete, unlock, save as, KML and snapshot, with their questions, message
// boxes and progress. Playback is paused, resumed and released through the
// playback port, opens go to the media source, copies show on the progress
// port. Everything the user is asked goes through replaceable functions, so
// the flows run without a window and without modal loops.
class FileOpsController {
 public:
  // A message box: icon, caption, text, buttons; returns the button pressed.
  using MessageBoxFn =
      std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString& caption,
                                                const QString& text, QMessageBox::StandardButtons)>;
  // The open-media dialog: false when cancelled, else the kind and its path.
  using MediaChooser = std::function<bool(int& kind, QString& path)>;
  // The folder for Save as, and the file for a snapshot; empty = cancelled.
  using PathChooser = std::function<QString()>;
  // The snapshot's file, empty = cancelled. With more than one picture
  // shown the dialog also offers every camera in one picture: `both` comes
  // in as the remembered choice and goes out as the user's.
  using SnapshotChooser = std::function<QString(bool offerBoth, bool& both)>;
  // The file for a drive's route, offered `proposed`; empty = cancelled.
  // Its extension chooses the format (.gpx: GPX, else KML).
  using RouteChooser = std::function<QString(const QString& proposed)>;
  // What a snapshot keeps of channel 1's or 2's whole picture (of a zoomed
  // picture: the part shown); unset keeps it whole.
  using PictureShaper = std::function<QImage(int channel, const QImage& picture)>;
  // The facts of the moment a snapshot shows, written into the file.
  using FactsSource = std::function<SnapshotFacts()>;

  // `owner` parents the dialogs and message boxes (may be null).
  FileOpsController(QWidget* owner, MediaCatalog& catalog, IPlaybackPort& playback,
                    IMediaSourcePort& media, IProgressPort& progress);
  // Its callbacks refer to the object itself: it stays where it was made.
  FileOpsController(const FileOpsController&) = delete;
  FileOpsController& operator=(const FileOpsController&) = delete;

  void SetMessageBox(MessageBoxFn fn) { m_messageBox = std::move(fn); }
  // The message for opens no dialog asked for (command line, drops, the
  // bus): shown without waiting; its return value is not used.
  void SetNotice(MessageBoxFn fn) { m_notice = std::move(fn); }
  void SetMediaChooser(MediaChooser fn) { m_chooseMedia = std::move(fn); }
  void SetFolderChooser(PathChooser fn) { m_chooseFolder = std::move(fn); }
  void SetSnapshotChooser(SnapshotChooser fn) { m_chooseSnapshot = std::move(fn); }
  // A chooser that never picks both cameras.
  void SetSnapshotChooser(PathChooser fn);
  void SetPictureShaper(PictureShaper fn) { m_shapePicture = std::move(fn); }
  void SetFactsSource(FactsSource fn) { m_facts = std::move(fn); }
  void SetRouteChooser(RouteChooser fn) { m_chooseRoute = std::move(fn); }
  // The folder first offered for a route before one was chosen; empty (the
  // default) is the settings' KML folder.
  void SetKmlFolder(std::string folder) { m_kmlFolder = std::move(folder); }
  FileOperations& Operations() { return m_ops; }

  // The buttons. Each returns 1 when it went through to its end, else 0.
  int OnOpen();
  int OnDelete();
  int OnUnlock();
  int OnSaveAs();
  // The KML button: the drive's route under its own name (" (2)" when the
  // name is taken) in the route folder, without a question.
  int OnKml();
  // "Save route as...": the same route where the user chooses, KML or GPX.
  int OnSaveRouteAs();
  int OnSnapshot();

  // After a load of `source`: says that nothing playable was found (an
  // empty folder as such, with the videos left out for their names), or
  // how many files could not be read, in one message; silent when all went
  // well. `waits` picks the message box over the notice.
  void ReportLoad(bool waits, const QString& source = QString());
  // Says that the folder or file to open is not there.
  void ReportMissing(bool waits);

  // Writes channel 1's picture to `path` at the video's own size, PNG for
  // a .png name, else JPEG; with `both` every channel showing a picture in
  // one: two side by side at the same height, more as the window arranges
  // them (the large one at its own size). 1 when written, 0 when there was
  // no picture to take, -1 when the file could not be written.
  int SnapshotTo(const QString& path, bool both = false);

 private:
  QMessageBox::StandardButton Ask(QMessageBox::Icon icon, StringId caption, const QString& text,
                                  QMessageBox::StandardButtons buttons);
  void Tell(StringId caption, StringId text);
  bool RefuseEmptyCatalogue();
  bool IsUsableSource(int kind, const QString& path) const;
  // Says how many files of the last bulk operation the file system refused.
  void ReportFailures(StringId text);
  void ReportCopied(const QString& folder);
  QString ProposedSnapshotPath() const;
  // The drive on screen and the folder its route goes to first; false
  // (the user told) without a catalogue or a fix.
  bool RouteToSave(int& drive, std::string& folder);
  // Writes the drive's route to `path` and says where (or why not).
  int WriteRoute(int drive, const QString& path);
  // Says why a snapshot was not saved (SnapshotTo's result).
  void ReportSnapshotFailure(int result, const QString& path);

  QWidget* m_owner;
  MediaCatalog& m_catalog;
  IPlaybackPort& m_playback;
  IMediaSourcePort& m_media;
  IProgressPort& m_progress;
  FileOperations m_ops;
  std::string m_kmlFolder;
  MessageBoxFn m_messageBox;
  MessageBoxFn m_notice;
  MediaChooser m_chooseMedia;
  PathChooser m_chooseFolder;
  SnapshotChooser m_chooseSnapshot;
  RouteChooser m_chooseRoute;
  int m_snapshotPictures = 0;  // pictures the snapshot dialog offers to join
  PictureShaper m_shapePicture;
  FactsSource m_facts;
};
