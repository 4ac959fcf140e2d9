#include "QtDialogService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace qor::platform {

QString DialogText(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

namespace {

// The clerks read Chinese: label the buttons ourselves rather than rely on a translator.
int RunBox(QMessageBox::Icon icon, const std::string& text, const QString& caption, bool yesNo) {
    QMessageBox box(icon, caption, DialogText(text), QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    if (yesNo) {
        QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? IDYES : IDNO;
    }
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return IDNO;
}

QString Caption(const std::string& caption) { return QString::fromStdString(caption); }

}  // namespace

void QtDialogService::Prompt(const std::string& text, const std::string& caption) {
    RunBox(QMessageBox::Information, text, Caption(caption), false);
}

void QtDialogService::Warning(const std::string& text, const std::string& caption) {
    RunBox(QMessageBox::Warning, text, Caption(caption), false);
}

void QtDialogService::Error(const std::string& text, const std::string& caption) {
    RunBox(QMessageBox::Critical, text, Caption(caption), false);
}

int QtDialogService::Confirm(const std::string& text, const std::string& caption) {
    return RunBox(QMessageBox::Question, text, Caption(caption), true);
}

void QtDialogService::Help(const std::string& screenName) {
    RunBox(QMessageBox::Information, HelpWindowText(screenName), QString::fromUtf8(kCaptionHelp), false);
}

void QtDialogService::Message(const std::string& text) {
    // The plain box carries the program's display name, as a message box of the
    // platform does. Without one Qt answers the file name ("QORClient2"),
    // which is no caption for a clerk.
    QString caption = QApplication::applicationDisplayName();
    if (caption.isEmpty() || caption == QApplication::applicationName()) caption = QString::fromUtf8(kCaptionMessage);
    RunBox(QMessageBox::NoIcon, text, caption, false);
}

void InstallQtDialogService() { SetDialogService(std::make_shared<QtDialogService>()); }

}  // namespace qor::platform
