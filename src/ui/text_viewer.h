#pragma once
// A read-only window showing a file as plain text (View).

#include <QDialog>

class QPlainTextEdit;

namespace voluminar::ui {

class TextViewer : public QDialog {
  Q_OBJECT

 public:
  // Reads at most kMaxBytes of the file; a longer file says where it was cut.
  static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
  explicit TextViewer(const QString& path, QWidget* parent = nullptr);

  QPlainTextEdit* Text;
};

}  // namespace voluminar::ui
