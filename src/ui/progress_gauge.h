#pragma once
// The status bar's fill gauge as the engine sees it.

#include <QProgressBar>
#include <algorithm>

#include "core/platform/interaction.h"

namespace voluminar::ui {

class ProgressGauge final : public Gauge {
 public:
  explicit ProgressGauge(QProgressBar& bar) : bar_(bar) {}
  // A project larger than its disc fills the bar; QProgressBar would ignore the value instead.
  void SetPosition(int percent) override { bar_.setValue(std::clamp(percent, 0, 100)); }

 private:
  QProgressBar& bar_;
};

}  // namespace voluminar::ui
