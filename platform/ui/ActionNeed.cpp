/*
 * One template serves both actions and widgets. On first use it keeps the target's tooltip in a
 * dynamic property. Each call then sets the enabled state and shows either the need or that kept
 * tooltip.
 */
#include "ActionNeed.h"

#include <QAction>
#include <QVariant>
#include <QWidget>

namespace qor::platform {

namespace {

constexpr const char* kOwnToolTip = "qorOwnToolTip";

template <class T>
void Apply(T* target, bool enabled, const std::string& need) {
    if (!target) return;
    // The tooltip the screen gave, kept the first time a need replaces it.
    QVariant own = target->property(kOwnToolTip);
    // Only the first call stores the tooltip. Later calls may find the need already set as tooltip
    // and must not keep that instead.
    if (!own.isValid()) {
        own = target->toolTip();
        target->setProperty(kOwnToolTip, own);
    }
    target->setEnabled(enabled);
    target->setToolTip(!enabled && !need.empty() ? QString::fromStdString(need) : own.toString());
}

}  // namespace

void SetEnabledWithNeed(QAction* action, bool enabled, const std::string& need) { Apply(action, enabled, need); }
void SetEnabledWithNeed(QWidget* widget, bool enabled, const std::string& need) { Apply(widget, enabled, need); }

}  // namespace qor::platform
