/*
 * Builds the root window from the screen list and manages the work area where opened forms live as
 * tabs. The constructor makes one menu per distinct entry menu, one action per screen shared by
 * the menu and the tool bar, and the system and help menus. Triggering an action only emits
 * screenRequested with the screen's index, leaving the opening to whoever listens. ShowForm,
 * RemoveForm and CloseTab add or take away tabs, and each ends in UpdateWorkArea, which switches
 * the central stack between the welcome page and the tab widget.
 */
#include "UIKernelMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <map>

#include "KernelForms.h"
#include "OperatorContext.h"
#include "QORDialog.h"

namespace qor::platform {

namespace {

// The screens' menus with their keyboard letters.
QString MenuTitle(const std::string& menu) {
    // Only the business and reports menus get an accelerator letter appended; any other menu name
    // is shown as given.
    const QString title = QString::fromStdString(menu);
    if (menu == kMenuBusiness) return title + QStringLiteral("(&B)");
    if (menu == kMenuReports) return title + QStringLiteral("(&R)");
    return title;
}

}  // namespace

TUIKernelMain::TUIKernelMain(const std::vector<TScreenEntry>& screens,
                             const std::function<bool(const TScreenEntry&)>& available, QWidget* parent)
    : QMainWindow(parent) {
    setObjectName("UIKernelMain");
    setWindowTitle(QString::fromUtf8(kClientTitle));
    resize(1200, 700);  // fits a 1366 x 768 till with its title bar; shown maximised

    QMenu* systemMenu = menuBar()->addMenu(QStringLiteral("系统(&S)"));
    std::map<std::string, QMenu*> menus;
    QToolBar* toolBar = addToolBar(QStringLiteral("功能"));
    toolBar->setObjectName("tbScreens");
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont toolFont = toolBar->font();
    toolFont.setPointSizeF(toolFont.pointSizeF() * 1.15);
    toolBar->setFont(toolFont);
    toolBar->setStyleSheet("QToolButton { padding: 5px 14px; }");

    std::string lastMenu;
    bool anyMissing = false;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const TScreenEntry& entry = screens[i];
        // operator[] inserts a null pointer for a new menu name, so each menu is added to the menu
        // bar once, in order of first appearance, even when entries of one menu are not adjacent.
        QMenu*& menu = menus[entry.menu];
        if (!menu) menu = menuBar()->addMenu(MenuTitle(entry.menu));
        // A separator goes in each time the menu changes between consecutive entries, so entries
        // of one menu interleaved with others form several tool-bar groups while the menu bar
        // still has a single menu.
        if (!lastMenu.empty() && lastMenu != entry.menu) toolBar->addSeparator();
        lastMenu = entry.menu;

        auto* action = new QAction(QString::fromStdString(entry.caption), this);
        action->setObjectName(QString::fromStdString("act" + entry.package));
        // An unavailable entry stays visible but disabled, with the package name in its tooltip.
        // One such entry is enough for the welcome page to add its hint about greyed functions.
        const bool present = available(entry);
        anyMissing = anyMissing || !present;
        action->setEnabled(present);
        action->setToolTip(present ? action->text()
                                   : QStringLiteral("%1（未安装：%2）").arg(action->text(),
                                                                          QString::fromStdString(entry.package)));
        // The lambda captures the index, not the entry, so the listener must resolve it against
        // the same screen list in the same order.
        connect(action, &QAction::triggered, this, [this, i] { emit screenRequested(static_cast<int>(i)); });
        menu->addAction(action);
        toolBar->addAction(action);
        screenActions_.push_back(action);
    }

    QAction* quit = systemMenu->addAction(QStringLiteral("退出(&X)"));
    // Goes through close(), so quitting from the menu also passes closeEvent's confirmation.
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    QAction* help = helpMenu->addAction(QStringLiteral("帮助主题"));
    help->setShortcut(QKeySequence::HelpContents);
    connect(help, &QAction::triggered, this, [this] {
        // Null when no tab is open, so the help falls back to the client title.
        QWidget* form = CurrentForm();
        // The clerk knows a screen by its caption, not by its class.
        ShowHelpWindow(form ? form->windowTitle().toStdString() : std::string(kClientTitle));
    });
    QAction* about = helpMenu->addAction(QStringLiteral("关于"));
    connect(about, &QAction::triggered, this, [] {
        ShowPromptMessage(std::string(kClientTitle) + "\r\n版本：" + ClientVersion(), kCaptionPrompt);
    });

    welcome_ = new QWidget(this);
    auto* welcomeLayout = new QVBoxLayout(welcome_);
    welcomeLayout->addStretch();
    welcomeLayout->addWidget(MakeTitleLabel(QStringLiteral("欢迎使用 %1").arg(QString::fromUtf8(kClientTitle)), welcome_));
    QString hintText = QStringLiteral("请从菜单或工具栏选择要打开的功能。");
    if (anyMissing) hintText += QStringLiteral("\n灰色的功能在本机尚未安装。");
    auto* hint = new QLabel(hintText, welcome_);
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet("color: gray;");
    welcomeLayout->addWidget(hint);
    welcomeLayout->addStretch();

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("pcWorkArea");
    tabs_->setTabsClosable(true);
    tabs_->setDocumentMode(true);
    tabs_->setMovable(true);
    // CloseTab receives the tab's index, not the form.
    connect(tabs_, &QTabWidget::tabCloseRequested, this, &TUIKernelMain::CloseTab);
    // A form that frees itself loses its tab by itself; show the welcome page again then.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { UpdateWorkArea(); });

    stack_ = new QStackedWidget(this);
    stack_->addWidget(welcome_);
    stack_->addWidget(tabs_);
    setCentralWidget(stack_);

    operator_ = new QLabel(this);
    operator_->setObjectName("lblOperator");
    statusBar()->addWidget(operator_, 1);
    // Starts on the welcome page, since no tab exists yet.
    UpdateWorkArea();
}

void TUIKernelMain::SetOperatorText(const QString& text) { operator_->setText(text); }

void TUIKernelMain::ShowForm(QWidget* form) {
    if (!form) return;
    int index = tabs_->indexOf(form);
    if (index < 0) {
        index = tabs_->addTab(form, form->windowTitle());
        // The property marks a form already connected. A form removed and shown again, even in
        // another window, therefore never gets a second title connection.
        if (!form->property("qorTabTitleFollows").toBool()) {
            // Lives with the form, which may outlive this window (a snap-in's form).
            connect(form, &QWidget::windowTitleChanged, form, [form](const QString& title) {
                // The form's parent is the tab widget's internal page stack, whose parent is the
                // tab widget. A form outside any tab widget finds none and changes nothing.
                QWidget* page = form->parentWidget();
                auto* tabs = qobject_cast<QTabWidget*>(page ? page->parentWidget() : nullptr);
                if (tabs && tabs->indexOf(form) >= 0) tabs->setTabText(tabs->indexOf(form), title);
            });
            form->setProperty("qorTabTitleFollows", true);
        }
    }
    // Needed because RemoveForm hid the form when it was taken out.
    form->show();
    tabs_->setCurrentIndex(index);
    UpdateWorkArea();
}

void TUIKernelMain::RemoveForm(QWidget* form) {
    const int index = tabs_->indexOf(form);
    if (index < 0) return;
    // removeTab leaves the widget alive. Hiding and unparenting afterwards keep it from lingering
    // in the window and from being freed with it.
    tabs_->removeTab(index);
    form->hide();
    // Out of the window: whoever owns the form frees it, not the window.
    form->setParent(nullptr);
    UpdateWorkArea();
}

QWidget* TUIKernelMain::CurrentForm() const { return tabs_->count() ? tabs_->currentWidget() : nullptr; }

void TUIKernelMain::CloseTab(int index) {
    // Guarded because closing may free the form. The attribute is read first because it cannot be
    // asked of a form that is gone.
    QPointer<QWidget> form = tabs_->widget(index);
    if (!form) return;
    const bool freesItself = form->testAttribute(Qt::WA_DeleteOnClose);
    if (!form->close()) return;  // the form refused
    // A form that frees itself is left to the tab widget, which drops a deleted widget's tab on
    // its own. Any other form is only taken out of the window and survives.
    if (form && !freesItself) RemoveForm(form);
    UpdateWorkArea();
}

// The tabs are shown only while at least one exists; otherwise the welcome page is shown.
void TUIKernelMain::UpdateWorkArea() { stack_->setCurrentWidget(tabs_->count() ? static_cast<QWidget*>(tabs_) : welcome_); }

void TUIKernelMain::closeEvent(QCloseEvent* event) {
    // With confirmation switched off the window closes without asking. Any answer but yes ignores
    // the event, so close() answers false and the window stays.
    if (confirmClose_ && ShowConfirmMessage("确定要退出系统吗？", kCaptionConfirm) != IDYES) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace qor::platform
