#pragma once
// A greyed action or button says in its tooltip what it needs (a right, a
// saved performance, a selected row); enabled, it shows its own tooltip again.
// The enable rules stay the modules'; each screen passes the first need its
// rule found unmet.

#include <string>

class QAction;
class QWidget;

namespace qor::platform {

// Enables or greys the action; greyed with a need, the need is its tooltip.
void SetEnabledWithNeed(QAction* action, bool enabled, const std::string& need);
void SetEnabledWithNeed(QWidget* widget, bool enabled, const std::string& need);

}  // namespace qor::platform
