#pragma once
// The kernel's main (root) window: the screens' menu and tool bar, and the
// work area where each opened screen is a tab.

#include <QMainWindow>
#include <functional>
#include <vector>

#include "KernelScreens.h"

class QAction;
class QLabel;
class QStackedWidget;
class QTabWidget;

namespace qor::platform {

class TUIKernelMain : public QMainWindow {
    Q_OBJECT
public:
    // available(entry) decides whether the entry is enabled.
    TUIKernelMain(const std::vector<TScreenEntry>& screens,
                  const std::function<bool(const TScreenEntry&)>& available, QWidget* parent = nullptr);

    void SetOperatorText(const QString& text);

    // Shows the form as a tab of the work area (its window title is the tab's
    // caption) and brings it to the front; a form shown before keeps its tab.
    void ShowForm(QWidget* form);
    // Takes the form's tab away without freeing the form.
    void RemoveForm(QWidget* form);
    QWidget* CurrentForm() const;

    QTabWidget* WorkArea() const { return tabs_; }
    // One action per screen, in the order of the screens.
    const std::vector<QAction*>& ScreenActions() const { return screenActions_; }

    // Closing asks for confirmation unless switched off (the kernel ends itself without asking).
    void SetConfirmClose(bool value) { confirmClose_ = value; }

signals:
    void screenRequested(int index);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CloseTab(int index);
    void UpdateWorkArea();

    QStackedWidget* stack_;
    QWidget* welcome_;
    QTabWidget* tabs_;
    QLabel* operator_;
    std::vector<QAction*> screenActions_;
    bool confirmClose_ = true;
};

}  // namespace qor::platform
