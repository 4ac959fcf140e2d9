/*
 * Runs the seat-hold count-down. Start turns the switch row's minutes into seconds and starts the
 * timer. Each timer event reaches Tick, which counts down while CanTick allows, writes the label
 * and, at zero, marks the count elapsed. OnElapsed is then called once Blocked no longer holds it
 * back. SetRunning keeps running_ and the timer in step, so a stopped count ignores any tick that
 * still arrives.
 */
#include "SeatHoldCountDown.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QTimer>

#include "StringUtils.h"
#include "ValueConvert.h"

namespace qor {

TSeatHoldCountDown::TSeatHoldCountDown(QLabel* label, QObject* parent)
    : QObject(parent), label_(label), timer_(new QTimer(this)) {
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &TSeatHoldCountDown::Tick);
    Blocked = [this] {
        QWidget* modal = QApplication::activeModalWidget();
        return modal && modal != label_->window();
    };
}

// A missing row or field, or a text that does not convert after trimming, gives
// kCountDownDefaultMinutes; for example " 3 " gives 3.
int TSeatHoldCountDown::MinutesOf(const platform::DataPacket& switchRow) {
    if (switchRow.rows.empty() || switchRow.rows.front().values.empty()) return kCountDownDefaultMinutes;
    const platform::Variant& value = switchRow.rows.front().values.front();
    return TryStrToInt(Trim(platform::VariantToText(value))).value_or(kCountDownDefaultMinutes);
}

void TSeatHoldCountDown::Start(const platform::DataPacket& switchRow) {
    label_->clear();
    timer_->stop();
    running_ = false;
    // Three minutes give 180 seconds; the first Tick lowers this to 179 and shows "倒计时:179秒".
    seconds_ = 60 * MinutesOf(switchRow);
    red_ = false;
    elapsed_ = false;
    SetRunning(true);
}

void TSeatHoldCountDown::SetRunning(bool running) {
    running_ = running;
    if (running && autoTick_)
        timer_->start();
    else
        timer_->stop();
}

void TSeatHoldCountDown::Tick() {
    if (!running_) return;
    if (elapsed_) {
        // Ran out under a box: the release follows once the box is gone.
        if (Blocked && Blocked()) return;
        SetRunning(false);
        if (OnElapsed) OnElapsed();
        return;
    }
    if (CanTick && !CanTick()) return;
    --seconds_;
    label_->setText(QString::fromStdString("倒计时:" + std::to_string(seconds_) + "秒"));
    // At 0 the count is marked elapsed and Tick calls itself once, so the release runs at once
    // unless Blocked holds it; later timer events retry it while running_ stays set.
    if (seconds_ < 1) {
        elapsed_ = true;
        Tick();
        return;
    }
    // red_ stays set from here on; only Start clears it.
    if (seconds_ <= kCountDownRedSeconds) red_ = true;
    Paint();
}

void TSeatHoldCountDown::Paint() {
    QPalette palette = label_->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    if (red_) palette.setColor(QPalette::WindowText, Qt::red);
    label_->setPalette(palette);
}

}  // namespace qor
