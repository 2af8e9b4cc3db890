#pragma once
// A main window on the offscreen screen whose boxes and choosers never block, with a folder
// of files to add, and the helpers the data view's tests read the lists with.

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QList>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>

#include "core/model/volume_settings.h"
#include "ui/dialog_runner.h"
#include "ui/main_window.h"
#include "ui/recording_interaction.h"
#include "ui/test_window.h"

namespace voluminar::ui::test {

// Answers the window's choosers as the test says; a dialog shown modally goes to exec.
struct ScriptedDialogs final : DialogRunner {
  QString openFile;
  QStringList openFiles;
  QString saveFile;
  QString directory;
  std::function<void(QDialog&)> exec = [](QDialog& dialog) { dialog.reject(); };
  QList<QUrl> opened;
  bool desktopHasAProgram = true;  // what the desktop answers a file handed to it
  QStringList captions;            // of the file choosers, in the order shown
  QStringList filters;

  QString OpenFileName(QWidget*, const QString& caption, const QString& filter) override {
    captions << caption;
    filters << filter;
    return openFile;
  }
  QStringList OpenFileNames(QWidget*, const QString& caption, const QString& filter) override {
    captions << caption;
    filters << filter;
    return openFiles;
  }
  QString SaveFileName(QWidget*, const QString& filter, QString*) override {
    filters << filter;
    return saveFile;
  }
  QString ExistingDirectory(QWidget*, const QString&) override { return directory; }
  int Exec(QDialog& dialog) override {
    exec(dialog);
    return dialog.result();
  }
  bool OpenUrl(const QUrl& url) override {
    opened << url;
    return desktopHasAProgram;
  }
};

struct ScriptedInteraction final : RecordingInteraction {
  Answer yesNo = Answer::No;
  Answer yesNoCancel = Answer::Cancel;
  Answer AskYesNo(const std::string& text) override {
    RecordingInteraction::AskYesNo(text);
    return yesNo;
  }
  Answer AskYesNoCancel(const std::string& text) override {
    RecordingInteraction::AskYesNoCancel(text);
    return yesNoCancel;
  }
  Answer AskYesNoAll(const std::string& text) override {
    RecordingInteraction::AskYesNo(text);
    return yesNoAll;
  }
  Answer yesNoAll = Answer::No;
  bool cancelled = false;  // the person has pressed Cancel
  bool Cancelled() override { return cancelled; }
  std::function<void(int)> progress;  // where the work's progress goes, as the window's own gauge
  void Progress(int percent) override {
    if (progress) progress(percent);
  }
};

inline void WriteFile(const QString& path, qsizetype size, char fill = 'x') {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(size, fill));
}

inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QStringList Captions(const QTreeWidget& list) {
  QStringList captions;
  for (int row = 0; row < list.topLevelItemCount(); ++row) captions << list.topLevelItem(row)->text(0);
  return captions;
}

inline QTreeWidgetItem* ItemNamed(const QTreeWidget& list, const QString& caption) {
  for (int row = 0; row < list.topLevelItemCount(); ++row)
    if (list.topLevelItem(row)->text(0) == caption) return list.topLevelItem(row);
  return nullptr;
}

inline void Select(QTreeWidget& list, const QStringList& captions) {
  list.clearSelection();
  for (const QString& caption : captions) {
    QTreeWidgetItem* item = ItemNamed(list, caption);
    QVERIFY2(item, qPrintable(caption));
    item->setSelected(true);
  }
}

inline QStringList TreeCaptions(const QTreeWidgetItem& node) {
  QStringList captions;
  for (int i = 0; i < node.childCount(); ++i) captions << node.child(i)->text(0);
  return captions;
}

inline std::string Field(const voluminar::TVolumeDescriptor& descriptor, std::size_t position, std::size_t width) {
  return std::string(reinterpret_cast<const char*>(descriptor.data() + position), width);
}

// A window on the offscreen screen whose boxes and choosers never block, and a folder of
// files to add.
struct Fixture {
  QTemporaryDir folder;
  ScriptedInteraction interaction;
  ScriptedDialogs dialogs;
  std::unique_ptr<TfrmMain> window;

  Fixture() {
    window = ShowTestWindow(interaction, dialogs, folder.filePath("Voluminar.ini"));
  }

  QString Path(const QString& name) const { return folder.filePath(name); }

  void AddFiles(const QStringList& paths) {
    dialogs.openFiles = paths;
    window->acAddfile->trigger();
  }
  void AddDirectory(const QString& path) {
    dialogs.directory = path;
    window->acAddDir->trigger();
  }
  QStringList Errors() const {
    QStringList texts;
    for (const auto& box : interaction.boxes)
      if (box.kind == 'E') texts << QString::fromStdString(box.text);
    return texts;
  }
};

// The open in-place editor of a list, or nullptr.
inline QLineEdit* Editor(const QTreeWidget& list) {
  for (QLineEdit* editor : list.viewport()->findChildren<QLineEdit*>())
    if (editor->isVisible()) return editor;  // closed editors are hidden until deleted
  return nullptr;
}

inline void TypeIntoEditor(QTreeWidget& list, const QString& text) {
  QLineEdit* editor = Editor(list);
  QVERIFY(editor);
  editor->setText(text);
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::qWait(0);  // the editor commits through a queued call
}


}  // namespace voluminar::ui::test
