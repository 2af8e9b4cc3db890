#pragma once
// The engine's boxes and questions as the desktop shows them, captioned "Voluminar" and owned
// by the window they concern. Shared by the main window's interaction and the drive windows'.

#include <QMessageBox>
#include <string>
#include <vector>

#include "core/platform/interaction.h"

class QWidget;

namespace voluminar::ui {

void ShowBox(QWidget& parent, QMessageBox::Icon icon, const std::string& text);
Answer AskYesNoBox(QWidget& parent, const std::string& text);
Answer AskYesNoCancelBox(QWidget& parent, const std::string& text);
// Yes, Yes to All, No, No to All; closing the box answers No.
Answer AskYesNoAllBox(QWidget& parent, const std::string& text);
// The chosen TrackChoice::track, or -1 when cancelled.
int SelectTrackBox(QWidget& parent, const std::vector<TrackChoice>& choices);

}  // namespace voluminar::ui
