#pragma once
// The app's own pictures, drawn rather than shipped.

#include <QPixmap>

namespace voluminar::ui {

// A disc seen from above, size x size pixels.
QPixmap DiscPicture(int size);
// The splash picture, 500 x 154.
QPixmap SplashPicture();

}  // namespace voluminar::ui
