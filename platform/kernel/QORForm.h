#pragma once
// The base of every screen's main form: a widget that carries the snap-in
// component through which its opener hands it the operator context.

#include <QWidget>

#include "QORCSnapIn.h"

namespace qor::platform {

class TQORForm : public QWidget {
    Q_OBJECT
public:
    explicit TQORForm(QWidget* parent = nullptr);
    ~TQORForm() override;

    TQORCSnapIn& SnapIn() { return snapIn_; }
    const TQORCSnapIn& SnapIn() const { return snapIn_; }

private:
    TQORCSnapIn snapIn_;
};

}  // namespace qor::platform
