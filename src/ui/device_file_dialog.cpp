/*
 * Builds the controls that device-to-file windows share, in two steps. The constructor only
 * creates them as children of the dialog, and LayOut places them, so a derived window can first
 * build its own row and pass it in.
 */
#include "ui/device_file_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace voluminar::ui {

DeviceFileDialog::DeviceFileDialog(const DriveWindowOptions& options, QWidget* parent)
    : DriveRunDialog(options, parent) {
  Label1 = new QLabel("Device:", this);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setMinimumWidth(300);
  Label2 = new QLabel("File Name:", this);
  Edit1 = new QLineEdit(this);
  btnBrowse = new QPushButton("Browse...", this);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  lblStatus = new QLabel(this);
  btnStart = new QPushButton("Start", this);
  btnStart->setDefault(true);
  btnClose = new QPushButton("Close", this);
  // reject is virtual, so a derived window that overrides it also handles Close.
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void DeviceFileDialog::LayOut(QLayout* extraRow) {
  auto* fields = new QGridLayout;
  fields->addWidget(Label1, 0, 0);
  // Spans two columns, as wide as the file name and Browse... together.
  fields->addWidget(ComboBox1, 0, 1, 1, 2);
  fields->addWidget(Label2, 1, 0);
  fields->addWidget(Edit1, 1, 1);
  fields->addWidget(btnBrowse, 1, 2);
  fields->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lblStatus, 1);
  buttons->addWidget(btnStart);
  buttons->addWidget(btnClose);
  // Installs itself on the dialog, which takes one layout only, so LayOut is to be called once.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(ProgressBar1);
  if (extraRow != nullptr) layout->addLayout(extraRow);
  layout->addLayout(buttons);
  // Holds the dialog at its size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace voluminar::ui
