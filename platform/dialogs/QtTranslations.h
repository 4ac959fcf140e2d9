#pragma once
// Qt's own dialogs (file dialogs, the calendar, the buttons of message
// boxes) speak the screens' language: Qt's Chinese translations and the
// Chinese locale for month and day names.

namespace qor::platform {

// Installs Qt's Simplified Chinese translations from Qt's translations
// folder and makes zh_CN the default locale. Needs the application object;
// answers false when the translations are not installed (Qt stays English).
bool InstallQtChineseTranslations();

}  // namespace qor::platform
