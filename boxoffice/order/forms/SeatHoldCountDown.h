#pragma once
// The seat-hold count-down of the sale and booking dialogs: the COUNT_DOWN
// switch's minutes (5 without a whole number), one step a second while the
// dialog lets it run, the label "倒计时:N秒", red from 60 seconds on, and the
// dialog's release when it runs out. A count that runs out while another
// modal box is open waits for the box to return, so the release never runs
// under a box and runs once.

#include <QObject>

#include <functional>

#include "DataPacket.h"

class QLabel;
class QTimer;

namespace qor {

inline constexpr int kCountDownDefaultMinutes = 5;
inline constexpr int kCountDownRedSeconds = 60;

class TSeatHoldCountDown : public QObject {
    Q_OBJECT
public:
    TSeatHoldCountDown(QLabel* label, QObject* parent);

    // True while the dialog's main action is enabled: only then does the count move.
    std::function<bool()> CanTick;
    // The count ran out: release the seats and close.
    std::function<void()> OnElapsed;
    // True while the release must wait; by default while a modal box other
    // than the label's window is open.
    std::function<bool()> Blocked;

    // Empties the label and starts from the switch row's first field.
    void Start(const platform::DataPacket& switchRow);
    void SetRunning(bool running);
    bool Running() const { return running_; }
    int Seconds() const { return seconds_; }
    bool Red() const { return red_; }
    // One timer event; tests call it in place of waiting a second.
    void Tick();
    // Off: the timer is never started and only Tick moves the count.
    void SetAutoTick(bool on) { autoTick_ = on; }

    // Minutes of a COUNT_DOWN switch row; the default without a whole number.
    static int MinutesOf(const platform::DataPacket& switchRow);

private:
    void Paint();

    QLabel* label_;
    QTimer* timer_;
    int seconds_ = 0;
    bool running_ = false, autoTick_ = true, red_ = false, elapsed_ = false;
};

}  // namespace qor
