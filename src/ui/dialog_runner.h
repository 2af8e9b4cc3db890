#pragma once
// The file choosers, modal dialogs and desktop hand-offs of the data view, behind one small
// interface so that the tests answer them without a window that blocks.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace voluminar::ui {

class DialogRunner {
 public:
  virtual ~DialogRunner() = default;

  // Empty when cancelled. Choosers are titled by the command that asks; filters are Qt's
  // ";;"-separated form.
  virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& filter) = 0;
  virtual QStringList OpenFileNames(QWidget* parent, const QString& caption, const QString& filter) = 0;
  // The same with the filter entry shown first chosen by the caller, not the first of the list.
  virtual QStringList OpenFileNamesOfType(QWidget* parent, const QString& caption, const QString& filter,
                                          const QString& /*selectedFilter*/) {
    return OpenFileNames(parent, caption, filter);
  }
  // *selectedFilter comes in as the filter shown first and goes out as the one chosen.
  virtual QString SaveFileName(QWidget* parent, const QString& filter, QString* selectedFilter) = 0;
  virtual QString ExistingDirectory(QWidget* parent, const QString& caption) = 0;
  // Shows a dialog modally; QDialog::Accepted or Rejected.
  virtual int Exec(QDialog& dialog) = 0;
  // Hands a file to the desktop's default application; false when no program takes it.
  virtual bool OpenUrl(const QUrl& url) = 0;
};

// The desktop's own: QFileDialog, QDialog::exec and QDesktopServices.
class DesktopDialogs final : public DialogRunner {
 public:
  QString OpenFileName(QWidget* parent, const QString& caption, const QString& filter) override;
  QStringList OpenFileNames(QWidget* parent, const QString& caption, const QString& filter) override;
  QStringList OpenFileNamesOfType(QWidget* parent, const QString& caption, const QString& filter,
                                  const QString& selectedFilter) override;
  QString SaveFileName(QWidget* parent, const QString& filter, QString* selectedFilter) override;
  QString ExistingDirectory(QWidget* parent, const QString& caption) override;
  int Exec(QDialog& dialog) override { return dialog.exec(); }
  bool OpenUrl(const QUrl& url) override;
};

}  // namespace voluminar::ui
