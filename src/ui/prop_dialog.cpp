/*
 * Builds a two-tab dialog that edits a copy of a project's volume settings. FormShow puts a
 * VolumeProperties into the controls and Values reads a new one back out, so FormShow has to run
 * before Values for the texts to be compared with the right originals. OK and Cancel only end the
 * dialog with a result; nothing here writes to a project. The text fields are reached through an
 * array indexed by VolumeText, which both directions loop over.
 */
#include "ui/prop_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/model/name_fitting.h"
#include "ui/app_globals.h"

namespace voluminar::ui {
namespace {

// The edit's input limit counts UTF-16 units and cuts a pasted or typed text there, which may
// be between the two halves of a character outside the BMP: the half left is taken out again.
void DropSplitSurrogates(QLineEdit& edit) {
  // With a limit of 32, 31 letters and one emoji make 33 units; the cut leaves the emoji's first
  // half as unit 32, and the copy built here ends with 31.
  const QString text = edit.text();
  QString whole;
  whole.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar unit = text[i];
    if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      whole += unit;
      // Steps over the second half as well, or the next round would take it for a stray one and
      // drop it.
      whole += text[++i];
    } else if (!unit.isSurrogate()) {
      whole += unit;
    }
  }
  // Units are only ever left out, so equal length means equal text. This return also ends the
  // recursion: setText below emits textChanged, which calls this function again, and the second
  // call finds nothing to drop.
  if (whole.size() == text.size()) return;
  const int cursor = edit.cursorPosition();
  edit.setText(whole);
  // setText moves the cursor to the end; it goes back to where it was, or to the new end if the
  // text became shorter.
  edit.setCursorPosition(std::min(cursor, static_cast<int>(whole.size())));
}

// The buttons become children of the group box through its layout, which makes them exclusive
// among themselves and independent of the other group. The box itself has no parent until the
// caller adds it to a layout.
QGroupBox* RadioGroup(const QString& caption, const QString& first, const QString& second,
                      std::array<QRadioButton*, 2>& items) {
  auto* group = new QGroupBox(caption);
  auto* layout = new QVBoxLayout(group);
  items = {new QRadioButton(first), new QRadioButton(second)};
  for (QRadioButton* item : items) layout->addWidget(item);
  items[0]->setChecked(true);
  return group;
}

}  // namespace

TfrmProp::TfrmProp(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Properties");
  resize(403, 458);  // grows where the desktop font needs more for the long captions
  PageControl1 = new QTabWidget;
  PageControl1->addTab(FileSystemTab(), "File System");
  PageControl1->addTab(LabelTab(), "Label");

  btnOK = new QPushButton("OK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel");
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);

  // The tabs and buttons were made without a parent; these layouts hand them to the dialog, which
  // then deletes them with itself.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1);
  layout->addLayout(buttons);
}

QWidget* TfrmProp::FileSystemTab() {
  auto* page = new QWidget;
  auto* systems = new QGroupBox(" CD File System ");
  CheckBox1 = new QCheckBox("ISO9660");
  CheckBox1->setChecked(true);
  // Shown ticked and locked, since ISO9660 is not a choice; Values does not read it.
  CheckBox1->setEnabled(false);
  CheckBox2 = new QCheckBox("Joilet - Support long file name and unicode in Windows OS");
  CheckBox3 = new QCheckBox("UDF - Universal disk format");
  CheckBox4 = new QCheckBox("Rock Ridge - Unix names, permissions, owners, times and links");
  auto* systemsLayout = new QVBoxLayout(systems);
  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) systemsLayout->addWidget(box);

  Button1 = new QPushButton("Default");
  connect(Button1, &QPushButton::clicked, this, &TfrmProp::Button1Click);
  auto* defaultRow = new QHBoxLayout;
  defaultRow->addStretch();
  defaultRow->addWidget(Button1);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(systems);
  layout->addWidget(RadioGroup(" ISO9660 File Name Length ", "Level 1 - Dos 8.3 file name",
                               "Level 2 - Windows/Unix Max. 31 chars", RadioGroup1));
  layout->addWidget(RadioGroup(" Joilet File Name Length ", "Standard - Max. 64 chars",
                               "Extended - Max. 110 chars", RadioGroup2));
  layout->addStretch();
  layout->addLayout(defaultRow);
  // Sets the starting state by the same code as the button. It must come after the check boxes and
  // both radio groups exist, because it uses their pointers.
  Button1Click();
  return page;
}

QWidget* TfrmProp::LabelTab() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  form->setLabelAlignment(Qt::AlignRight);
  // Also files the edit in edits_ under its field. FormShow and Values use every entry without a
  // null check, so each VolumeText needs a row here.
  const auto row = [&](const QString& label, VolumeText field) {
    auto* edit = new QLineEdit;
    connect(edit, &QLineEdit::textChanged, edit, [edit] { DropSplitSurrogates(*edit); });
    form->addRow(label, edit);
    edits_[field] = edit;
    return edit;
  };
  Edit1 = row("Volume Label:", kVolumeId);
  Edit2 = row("System ID:", kSystemId);
  Edit3 = row("Publisher:", kPublisherId);
  Edit9 = row("Data preparer ID:", kPreparerId);
  Edit4 = row("Volume Set ID:", kVolumeSetId);
  Edit5 = row("Application ID:", kApplicationId);
  Edit6 = row("Copyright file:", kCopyrightFileId);
  Edit7 = row("Abstract File:", kAbstractFileId);
  Edit8 = row("Bibliographical File:", kBibliographicFileId);
  return page;
}

void TfrmProp::FormShow(const VolumeProperties& properties) {
  // Limits first: setting one puts the cursor at the end of the text again.
  Edit3->setMaxLength(128);
  Edit1->setMaxLength(32);
  // Kept as the originals that Values compares the edits with.
  loaded_ = properties.texts;
  for (std::size_t field = 0; field < kVolumeTextCount; ++field) {
    edits_[field]->setText(FromEngine(properties.texts[field]));
    edits_[field]->setCursorPosition(0);  // blank-padded texts from other tools start in view
  }
  CheckBox2->setChecked(properties.joliet);
  CheckBox3->setChecked(properties.udf);
  CheckBox4->setChecked(properties.rockRidge);
  // OK writes the levels back: opened at the defaults, it would undo a project's longer names.
  RadioGroup1[properties.isoLevel == kIsoLevel2 ? 1 : 0]->setChecked(true);
  RadioGroup2[properties.jolietLevel == kJolietExtended ? 1 : 0]->setChecked(true);
}

VolumeProperties TfrmProp::Values() const {
  VolumeProperties values;
  for (std::size_t field = 0; field < kVolumeTextCount; ++field) {
    const QString shown = edits_[field]->text();
    // The loaded bytes are converted the same way as for display before comparing, so a text
    // changed and then typed back also counts as untouched.
    values.texts[field] = shown == FromEngine(loaded_[field]) ? loaded_[field] : ToEngine(shown);
  }
  values.joliet = CheckBox2->isChecked();
  values.udf = CheckBox3->isChecked();
  values.rockRidge = CheckBox4->isChecked();
  values.isoLevel = RadioGroup1[1]->isChecked() ? kIsoLevel2 : kIsoLevel1;
  values.jolietLevel = RadioGroup2[1]->isChecked() ? kJolietExtended : kJolietStandard;
  return values;
}

// Checking one radio button clears its partner. The texts on the Label tab stay as they are.
void TfrmProp::Button1Click() {
  CheckBox2->setChecked(true);
  CheckBox3->setChecked(false);
  CheckBox4->setChecked(false);
  RadioGroup1[0]->setChecked(true);
  RadioGroup2[0]->setChecked(true);
}

}  // namespace voluminar::ui
