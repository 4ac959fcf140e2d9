#pragma once
// The hourglass over the whole application for a scope: it goes when the
// scope is left, also by an exception. Header only, beside the message boxes
// that every form reaches.

#include <QApplication>
#include <QCursor>

namespace qor::platform {

class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

}  // namespace qor::platform
