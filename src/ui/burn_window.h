#pragma once
// "Write CD": writes an image file onto a blank disc, quick-erases rewritable discs, opens and
// closes the tray, shows the disc type of the chosen drive, and keeps a log of each event with
// its time. The burn's and the erase's own lines land in the same log.

#include <QString>
#include <QStringList>
#include <memory>
#include <string>

#include "core/burn/burn_log.h"
#include "core/drive/cd_lib.h"
#include "ui/drive_run_dialog.h"

class QCheckBox;
class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSocketNotifier;
class QStatusBar;
class QTreeWidget;

namespace voluminar {
class MediaMonitor;
}

namespace voluminar::ui {

class TfrmBurn;

// The open Write CD window, while it is open.
inline TfrmBurn* BurnWindow = nullptr;

inline constexpr char kBurnImageFilter[] =
    "All supported images(*.iso *.bin *.cue);;Standard ISO images(*.iso);;Cue/bin files(*.bin *.cue)";

// The file the image box takes from the open chooser: the .cue beside a chosen .bin (any
// case of the extension) when there is one, for the sheet knows the tracks the .bin holds.
QString BurnImageChoice(const QString& chosen);

// The speed list for a drive whose fastest write is maxWriteSpeedKbps: "Max", then the
// speeds it can take from the highest down to "2x".
QStringList SpeedListItems(int maxWriteSpeedKbps);

// Whether the Disc-At-Once box starts ticked for an image: for a cue sheet with an audio
// track, whose gaps and titles a person expects on the disc as the image has them; data is
// written track at once.
bool DiscAtOnceByDefault(const QString& image);

// The write speed in x to ask for (0: the drive's fastest) when the speed box of the list
// items shows text: an item's own speed; typed text naming a number of x, that number;
// anything else, the fastest.
int ChosenWriteSpeed(const QStringList& items, const QString& text);

class TfrmBurn : public DriveRunDialog, public BurnLog {
  Q_OBJECT

 public:
  // opener: how the drive facade reaches the drives (the tests' own reports a speed).
  explicit TfrmBurn(const DriveWindowOptions& options, QWidget* parent = nullptr,
                    TransportOpener opener = OpenTransport);
  ~TfrmBurn() override;

  QLabel* Label3;  // Image file:
  QLineEdit* Edit1;
  QPushButton* Button14;  // Browse
  QLabel* Label4;         // Device:
  QComboBox* ComboBox1;
  QLabel* Label5;  // Speed:
  QComboBox* ComboBox2;
  QCheckBox* CheckBox1;  // Verify after burning
  QCheckBox* CheckBox2;  // Disc-At-Once: for cue sheets only
  QProgressBar* ProgressBar1;
  QPushButton* Button4;  // Load
  QPushButton* Button5;  // Eject
  QPushButton* Button1;  // Quick Erase
  QPushButton* Button2;  // Burn
  QPushButton* Button3;  // Close
  QPushButton* Button6;  // hidden: the speed step
  QTreeWidget* ListView1;  // the log: Event, Time
  QStatusBar* StatusBar1;
  QLabel* StatusPanel;  // the disc type

  // Kind 0 (information) or 1 (error), with the time of day.
  void AddLog(LogKind kind, const std::string& text) override;

  void ComboBox1Change();
  void Button14Click();  // Browse
  void Edit1Change();    // the image named: the Disc-At-Once box follows it
  void Button4Click();   // Load
  void Button5Click();   // Eject
  void Button1Click();   // Quick Erase
  void Button2Click();   // Burn
  void Button6Click();   // the speed step
  // A disc or a drive came or went: the drives' capabilities and the chosen one's disc again.
  void DeviceChanged();

 private:
  void FormCreate(TransportOpener opener);
  void WatchDeviceChanges();
  void WatchMediumFile(const QString& path);
  Answer ConfirmErase();
  // Runs a burn or an erase with every drive command off until it ends.
  bool RunDriveOperation(QPushButton& start, const std::function<bool()>& work);

  std::unique_ptr<MediaMonitor> FMonitor;
  QSocketNotifier* FMonitorNotifier = nullptr;
  // Emulated drives have no udev events: their medium files stand for the disc.
  QFileSystemWatcher* FMediumWatcher = nullptr;
  // A device change came while the drive was busy; it is taken up when the run ends.
  bool FRefreshPending = false;
};

}  // namespace voluminar::ui
