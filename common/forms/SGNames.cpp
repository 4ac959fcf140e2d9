#include "SGNames.h"

#include <QList>

namespace qor {

std::string SGNameTooLong(const QString& name) {
    // Characters, not UTF-16 units: a character beyond the BMP counts once.
    const auto length = name.toUcs4().size();
    if (length <= kSGNameMaxLength) return {};
    return "分区组名称最多" + std::to_string(kSGNameMaxLength) + "个字，现有" + std::to_string(length) + "个字";
}

QString SGShownName(const QString& name, const QFontMetrics& metrics, int width) {
    return metrics.elidedText(name, Qt::ElideMiddle, width);
}

}  // namespace qor
