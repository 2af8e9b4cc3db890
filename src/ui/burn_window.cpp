/*
 * Drives the burning window: image, drive and speed are chosen here, and burns, erases and tray
 * moves are sent to the TCDLib held in FDrives. Picking a drive refills the speed list and the
 * disc type, and naming an image sets the Disc-At-Once box. Burn and erase go through
 * RunDriveOperation, which turns the drive controls off and puts off device refreshes until the
 * work ends. The window is also the BurnLog of the drive library, so lines from both sides share
 * one list. FDrives is null after a failed start.
 */
#include "ui/burn_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QStyle>
#include <QTime>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/burn/burn_image.h"
#include "core/burn/write_speeds.h"
#include "core/reader/cue_sheet.h"
#include "core/drive/disc_info.h"
#include "core/drive/media_monitor.h"
#include "ui/app_globals.h"
#include "ui/dialog_runner.h"
#include "ui/drive_combo.h"

namespace voluminar::ui {

namespace {

constexpr char kEraseQuestion[] = "Voluminar will erase all data in the Disc, are you sure?";
constexpr char kNoDisc[] = " Disc type: no disc";
// Above this a typed speed is no CD or DVD speed (SET CD SPEED's field ends at 0xFFFF kB/s).
constexpr int kFastestTypedSpeed = 371;

}  // namespace

QString BurnImageChoice(const QString& chosen) {
  const QFileInfo file(chosen);
  if (file.suffix().toLower() != "bin") return chosen;
  // completeBaseName cuts at the last dot alone, so "a.b.bin" looks for "a.b.cue" in the same
  // directory. If no such file exists, the .bin itself is kept.
  const QString sheet = file.path() + "/" + file.completeBaseName() + ".cue";
  return QFileInfo(sheet).isFile() ? sheet : chosen;
}

// Reads and parses the whole sheet on each call; one audio track among data tracks is enough for
// true. A missing or half-typed name must not raise an error here, since Edit1Change calls this
// for every change of the text.
bool DiscAtOnceByDefault(const QString& image) {
  if (QFileInfo(image).suffix().toLower() != "cue") return false;
  try {
    std::vector<std::unique_ptr<TMyTrack>> tracks;
    ReadCueSheet(ToEngine(image), tracks);
    return std::any_of(tracks.begin(), tracks.end(), [](const auto& track) { return track->Mode == kModeAudio; });
  } catch (const std::exception&) {
    // The burn says what is wrong with the sheet.
    return false;
  }
}

QStringList SpeedListItems(int maxWriteSpeedKbps) {
  QStringList items{"Max"};
  for (int speed : burn::OfferedWriteSpeeds(maxWriteSpeedKbps)) items << QString("%1x").arg(speed);
  return items;
}

// Tries the list first, then the typed form. Unusable text gives 0, the same value as "Max", so
// the caller needs no error case.
int ChosenWriteSpeed(const QStringList& items, const QString& text) {
  const int position = static_cast<int>(items.indexOf(text));
  if (position == 0) return 0;
  // The list runs down from the highest speed to 2x, so an item's place counted from the end
  // is its place in the speed table.
  const int fromEnd = static_cast<int>(items.size()) - position;
  // In a list of four items the last one has position 3, so fromEnd is 4 - 3 = 1 and entry 1 of
  // the table is taken; the item after "Max" gives 4 - 1 = 3. Entry 0 is not reached from the
  // list. Text that is not in the list has position -1 and falls through to the pattern.
  if (position > 0 && fromEnd < static_cast<int>(burn::kWriteSpeeds.size())) return burn::kWriteSpeeds[fromEnd];
  // Takes one to three digits with an optional x: "12", " 12 X" and "12x" all give 12. "2.4x" and
  // "1000" do not match, and "400x" matches but is over the limit; these three end as 0.
  static const QRegularExpression typed("^\\s*(\\d{1,3})\\s*[xX]?\\s*$");
  const QRegularExpressionMatch match = typed.match(text);
  if (!match.hasMatch()) return 0;
  const int speed = match.captured(1).toInt();
  return speed <= kFastestTypedSpeed ? speed : 0;
}

TfrmBurn::TfrmBurn(const DriveWindowOptions& options, QWidget* parent, TransportOpener opener)
    : DriveRunDialog(options, parent) {
  setWindowTitle("Write CD");

  Label3 = new QLabel("Image file:", this);
  Edit1 = new QLineEdit(this);
  Button14 = new QPushButton("Browse", this);
  Label4 = new QLabel("Device:", this);
  ComboBox1 = new QComboBox(this);
  Label5 = new QLabel("Speed:", this);
  ComboBox2 = new QComboBox(this);
  ComboBox2->setEditable(true);
  // Typed text is read as it stands, not added to the list.
  ComboBox2->setInsertPolicy(QComboBox::NoInsert);
  CheckBox1 = new QCheckBox("Verify after burning", this);
  CheckBox2 = new QCheckBox("Disc-At-Once (gaps as in the image, CD-TEXT)", this);
  // Stays off until Edit1Change sees a .cue name.
  CheckBox2->setEnabled(false);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  Button4 = new QPushButton("Load", this);
  Button5 = new QPushButton("Eject", this);
  Button1 = new QPushButton("Quick Erase", this);
  Button2 = new QPushButton("Burn", this);
  Button2->setDefault(true);
  Button3 = new QPushButton("Close", this);
  Button6 = new QPushButton(this);
  // Never shown; Button2Click calls its handler directly before each burn.
  Button6->setVisible(false);
  ListView1 = new QTreeWidget(this);
  ListView1->setColumnCount(2);
  ListView1->setHeaderLabels({"Event", "Time"});
  ListView1->setColumnWidth(0, 295);
  ListView1->setColumnWidth(1, 90);
  ListView1->header()->setStretchLastSection(false);
  ListView1->setRootIsDecorated(false);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setIconSize(QSize(16, 16));
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  StatusPanel = new QLabel(kNoDisc, StatusBar1);
  StatusPanel->setFixedWidth(300);
  StatusBar1->addWidget(StatusPanel);

  auto* fields = new QGridLayout;
  fields->addWidget(Label3, 0, 0);
  fields->addWidget(Edit1, 0, 1, 1, 3);
  fields->addWidget(Button14, 0, 4);
  fields->addWidget(Label4, 1, 0);
  fields->addWidget(ComboBox1, 1, 1);
  fields->addWidget(Label5, 1, 2);
  fields->addWidget(ComboBox2, 1, 3, 1, 2);
  fields->addWidget(CheckBox1, 2, 1, 1, 4);
  fields->addWidget(CheckBox2, 3, 1, 1, 4);
  fields->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button4);
  buttons->addWidget(Button5);
  buttons->addWidget(Button1);
  buttons->addStretch();
  buttons->addWidget(Button2);
  buttons->addWidget(Button3);
  auto* body = new QVBoxLayout;
  body->addLayout(fields);
  body->addWidget(ProgressBar1);
  body->addLayout(buttons);
  body->addWidget(ListView1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
  body->setContentsMargins(margin, margin, margin, margin / 2);
  body->setSpacing(style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing));
  layout->addLayout(body, 1);
  layout->addWidget(StatusBar1);

  connect(Button14, &QPushButton::clicked, this, &TfrmBurn::Button14Click);
  // textChanged also fires for setText, so a file taken from Browse updates the Disc-At-Once box
  // just as typing does.
  connect(Edit1, &QLineEdit::textChanged, this, &TfrmBurn::Edit1Change);
  connect(Button4, &QPushButton::clicked, this, &TfrmBurn::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TfrmBurn::Button5Click);
  connect(Button1, &QPushButton::clicked, this, &TfrmBurn::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TfrmBurn::Button2Click);
  connect(Button6, &QPushButton::clicked, this, &TfrmBurn::Button6Click);
  connect(Button3, &QPushButton::clicked, this, &QDialog::reject);

  BurnWindow = this;
  AttachProgress(*ProgressBar1, nullptr);
  // Needs the log list, the combo boxes and the status panel, so it comes after them. It runs
  // before ComboBox1's signal is connected, because the first addItem already changes the current
  // index and would query the drive while the list is still being filled. FormCreate makes that
  // one call itself.
  FormCreate(std::move(opener));
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
  // Started last, so a device event finds the drive list already built.
  WatchDeviceChanges();

  // Never smaller than the window's design, larger where the labels of this style need it.
  const QSize hint = sizeHint();
  setFixedSize(std::max(473, hint.width()), std::max(355, hint.height()));
  if (const QScreen* shown = screen()) move(shown->availableGeometry().center() - rect().center());
}

TfrmBurn::~TfrmBurn() {
  // Cleared only if it still points here, so a window created later keeps its entry.
  if (BurnWindow == this) BurnWindow = nullptr;
  // FDrives belongs to the base class and outlives this part of the object. It must let go of the
  // log before AddLog can no longer be called.
  if (FDrives) FDrives->SetBurnLog(nullptr);
}

void TfrmBurn::FormCreate(TransportOpener opener) {
  FDrives = std::make_unique<TCDLib>(Messages(), FOptions.drives, std::move(opener));
  if (!FDrives->Initialize()) {
    AddLog(LogKind::Error, "SCSI manager initialize failed");
    // Leaves FDrives null, which the handlers treat as no drive, so the window still opens and
    // shows the logged error.
    FDrives.reset();
    return;
  }
  AddLog(LogKind::Information, "SCSI manager initialized successfully");
  FDrives->SetBurnLog(this);
  if (FDrives->ListDevices(true)) {
    const TDeviceList& list = FDrives->Devices();
    // The count is capped at kMaxDevices, so the loop stays within that limit even if Count is
    // larger. Items are added in list order.
    for (std::size_t index = 0; index < std::min<std::size_t>(list.Count, kMaxDevices); ++index)
      ComboBox1->addItem(FromEngine(DeviceDisplayName(list.Entries[index])));
  }
  if (ComboBox1->count() > 0) {
    ComboBox1->setCurrentIndex(0);
    ComboBox1Change();
  }
}

void TfrmBurn::WatchDeviceChanges() {
  FMonitor = std::make_unique<MediaMonitor>();
  if (FMonitor->Active()) {
    FMonitorNotifier = new QSocketNotifier(FMonitor->Descriptor(), QSocketNotifier::Read, this);
    connect(FMonitorNotifier, &QSocketNotifier::activated, this, [this] {
      // The notifier reports that something can be read; the refresh follows only when
      // TakeOpticalEvents returns true.
      if (FMonitor->TakeOpticalEvents()) DeviceChanged();
    });
  }
  if (FOptions.drives.emulatedMedia.empty()) return;
  FMediumWatcher = new QFileSystemWatcher(this);
  for (const std::string& medium : FOptions.drives.emulatedMedia) FMediumWatcher->addPath(FromEngine(medium));
  connect(FMediumWatcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
    // The watch is renewed before the refresh, so a further replacement of the file during the
    // refresh can be noticed.
    WatchMediumFile(path);
    DeviceChanged();
  });
}

// Medium files are replaced whole (a new file renamed over the old), which ends the watch on
// the old one.
void TfrmBurn::WatchMediumFile(const QString& path) {
  // Removing the path first makes addPath start a new watch on the file that now has this name. A
  // path without a file is not added.
  FMediumWatcher->removePath(path);
  if (QFileInfo::exists(path)) FMediumWatcher->addPath(path);
}

// Reached both from this window and, through BurnLog, from the drive library. The newest line goes
// to the end and is scrolled into view.
void TfrmBurn::AddLog(LogKind kind, const std::string& text) {
  auto* item = new QTreeWidgetItem(ListView1);
  item->setIcon(0, style()->standardIcon(kind == LogKind::Error ? QStyle::SP_MessageBoxCritical
                                                                 : QStyle::SP_MessageBoxInformation));
  item->setText(0, FromEngine(text));
  item->setText(1, QLocale().toString(QTime::currentTime(), QLocale::LongFormat));
  // Keeps the kind as a number beside the icon, so it can be read back from the item.
  item->setData(0, Qt::UserRole, static_cast<int>(kind));
  ListView1->scrollToItem(item);
}

// Rebuilds what depends on the chosen drive. The speed list is emptied first, so with no drive it
// stays empty and the panel says there is no disc.
void TfrmBurn::ComboBox1Change() {
  ComboBox2->clear();
  const TDeviceEntry* drive = ChosenDrive(FDrives.get(), *ComboBox1);
  if (drive == nullptr) {
    StatusPanel->setText(kNoDisc);
    return;
  }
  ComboBox2->addItems(SpeedListItems(drive->MaxWriteSpeed));
  TDiscInfo info;
  // The order matters: info is looked at only after GetDiscInfo succeeds, and both bounds are
  // checked before DiscType is used as an index. A type outside the table is shown as no disc.
  const bool known = FDrives->GetDiscInfo(*drive, info) && info.DiscType >= 0 &&
                     static_cast<std::size_t>(info.DiscType) < DiscTypeNames.size();
  StatusPanel->setText(known ? QString(" Disc type: ") + DiscTypeNames[static_cast<std::size_t>(info.DiscType)]
                             : QString(kNoDisc));
  // Returns to "Max", so a speed picked or typed earlier does not survive a change of drive or a
  // refresh.
  ComboBox2->setCurrentIndex(0);
}

// Brings drive data up to date after a media event. Several events during one run set the same
// flag and so lead to a single refresh, made by RunDriveOperation at its end.
void TfrmBurn::DeviceChanged() {
  if (!FDrives) return;
  // Commands of a refresh would land in the middle of the burn's.
  if (Running()) {
    FRefreshPending = true;
    return;
  }
  FRefreshPending = false;
  // Must come before ComboBox1Change, which builds the speed list from the drive's MaxWriteSpeed.
  FDrives->RefreshWriteCapabilities();
  ComboBox1Change();
}

void TfrmBurn::Button14Click() {
  const QString chosen = Dialogs().OpenFileName(this, "Open", kBurnImageFilter);
  if (chosen.isEmpty()) return;
  Edit1->setText(BurnImageChoice(chosen));
}

// The two steps differ on purpose: any .cue name enables the box, but only a readable sheet with
// an audio track ticks it. A data-only sheet leaves it enabled and unticked. Each change of the
// text sets the tick anew, replacing a choice made by hand.
void TfrmBurn::Edit1Change() {
  const QString image = Edit1->text();
  CheckBox2->setEnabled(QFileInfo(image).suffix().toLower() == "cue");
  CheckBox2->setChecked(DiscAtOnceByDefault(image));
}

void TfrmBurn::Button4Click() {
  const TDeviceEntry* drive = ChosenDrive(FDrives.get(), *ComboBox1);
  if (drive == nullptr || Running()) return;
  FDrives->SelectDevice(drive);
  FDrives->LoadEject(true);
}

void TfrmBurn::Button5Click() {
  const TDeviceEntry* drive = ChosenDrive(FDrives.get(), *ComboBox1);
  if (drive == nullptr || Running()) return;
  FDrives->SelectDevice(drive);
  FDrives->LoadEject(false);
}

// Uses the supplied boxes if the options have them, otherwise a real message box. There, Escape
// counts as Cancel and every result but Yes becomes Cancel, so an erase needs a clear Yes.
Answer TfrmBurn::ConfirmErase() {
  if (FOptions.boxes != nullptr) return FOptions.boxes->AskYesNo(kEraseQuestion);
  QMessageBox box(QMessageBox::Question, "Voluminar", kEraseQuestion, QMessageBox::Yes | QMessageBox::Cancel, this);
  box.setEscapeButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::Cancel;
}

void TfrmBurn::Button1Click() {
  const TDeviceEntry* drive = ChosenDrive(FDrives.get(), *ComboBox1);
  if (drive == nullptr || Running()) return;
  FDrives->SelectDevice(drive);
  // Declining leaves the log of the last run in place, since the list is cleared after this test.
  if (ConfirmErase() != Answer::Yes) return;
  ListView1->clear();
  const bool erased = RunDriveOperation(*Button1, [this] { return FDrives && FDrives->QuickErase(); });
  if (erased)
    AddLog(LogKind::Information, "Quick erase finished successfully");
  else
    AddLog(LogKind::Error, "Quick erase finished with error");
}

// Runs a burn in a fixed order: select the drive, clear the log, set the speed, gather the
// options, write. A name that is not an existing file ends the click without a message.
void TfrmBurn::Button2Click() {
  const QString image = Edit1->text();
  const TDeviceEntry* drive = ChosenDrive(FDrives.get(), *ComboBox1);
  if (!QFileInfo(image).isFile() || drive == nullptr || Running()) return;
  FDrives->SelectDevice(drive);
  ListView1->clear();
  // Called after the log is cleared, so its line about the speed stays visible. A failed speed
  // setting is logged and the burn still goes on.
  Button6Click();
  AddLog(LogKind::Information, "Starting burning progress ...");
  BurnOptions options;
  options.verify = CheckBox1->isChecked();
  // Has to be read before RunDriveOperation, which disables this box; read later, isEnabled would
  // be false and the choice would be lost.
  options.discAtOnce = CheckBox2->isEnabled() && CheckBox2->isChecked();
  const std::string file = ToEngine(image);
  const bool burned =
      RunDriveOperation(*Button2, [&] { return FDrives && FDrives->BurnImage(file, Messages(), options); });
  if (burned)
    AddLog(LogKind::Information, "Burning progress finished");
  else
    AddLog(LogKind::Error, "Burning progress failed");
}

void TfrmBurn::Button6Click() {
  const TDeviceEntry* drive = ChosenDrive(FDrives.get(), *ComboBox1);
  if (drive == nullptr) return;
  FDrives->SelectDevice(drive);
  QStringList items;
  // Copies the items in their shown order, because ChosenWriteSpeed works out the speed from an
  // item's position.
  for (int index = 0; index < ComboBox2->count(); ++index) items << ComboBox2->itemText(index);
  // The result is what the drive library reports, not what was asked for: -1 means failure, any
  // other value is converted to a speed of the table for the log line.
  const int taken = FDrives->SetWriteSpeed(ChosenWriteSpeed(items, ComboBox2->currentText()));
  if (taken == -1)
    AddLog(LogKind::Information, "Set write speed failed");
  else
    AddLog(LogKind::Information,
           QString("Write speed was setted at %1x").arg(burn::TableSpeedAtMost(taken)).toStdString());
}

// Wraps RunOperation for work that needs the drive to itself. The controls are enabled again
// whether the work succeeded or failed, and its result is passed on for the caller to log.
bool TfrmBurn::RunDriveOperation(QPushButton& start, const std::function<bool()>& work) {
  QWidget* const driveControls[] = {Button1, Button2, Button4, Button5, ComboBox1, ComboBox2, CheckBox1};
  for (QWidget* control : driveControls) control->setEnabled(false);
  // The Disc-At-Once box is only for sheets: it comes back as it was.
  const bool discAtOnceOffered = CheckBox2->isEnabled();
  CheckBox2->setEnabled(false);
  const bool done = RunOperation(start, work);
  for (QWidget* control : driveControls) control->setEnabled(true);
  CheckBox2->setEnabled(discAtOnceOffered);
  // Takes up a device change that DeviceChanged put off during the run. A window closed in the
  // meantime has no use for the refresh, so it is skipped.
  if (FRefreshPending && !Closed()) DeviceChanged();
  return done;
}

}  // namespace voluminar::ui
