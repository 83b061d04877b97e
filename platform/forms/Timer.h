#pragma once
// TTimer: OnTimer every Interval milliseconds while Enabled.
//
// Turning the timer off and on again restarts the countdown; setting another Interval (also
// inside OnTimer) restarts it with the new interval. A tick never runs while a tick of the
// same timer is still running (for example during a box inside OnTimer that must be answered):
// such ticks are dropped. A tick is work that runs on its own: a message box with only an OK
// button that it raises is shown once the tick has returned and no other box is on screen (see
// BoxesShownAfterWork), so the timer goes on ticking while it is open, and it never comes over a
// box the user is answering.
#include <memory>

#include "lib/Classes.h"

class QTimer;

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned interval);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  TNotifyEvent OnTimer;

 private:
  void update();
  void tick();

  std::unique_ptr<QTimer> timer_;
  unsigned interval_ = 1000;
  bool enabled_ = true;
  bool ticking_ = false;
};
