#pragma once
// How long a group name one types may be, and how the editor's dialogs show
// a name of the document, which may come from elsewhere at any length: a
// name wider than a dialog has room for is elided in the middle, so that
// every dialog stays within the screen.

#include <QFontMetrics>
#include <QString>

#include <string>

namespace qor {

// As many characters as a section's name holds (its CNAME, VARCHAR(16)).
inline constexpr int kSGNameMaxLength = 16;
// The pixels a name may take in a dialog.
inline constexpr int kSGNameWidth = 320;

// The warning for a group name of more than kSGNameMaxLength characters; empty when it fits.
std::string SGNameTooLong(const QString& name);

// The name whole when it fits `width` pixels of `metrics`, else elided in the middle.
QString SGShownName(const QString& name, const QFontMetrics& metrics, int width = kSGNameWidth);

}  // namespace qor
