#pragma once
// Stands in for the seat-map section editor that product staff open on a
// performance: the editor itself lies outside this system, so the window
// names the performance and map it was opened on and says so.

#include <QDialog>
#include <string>

#include "QORCSnapIn.h"

class QLabel;

namespace qor {

class TUIMapSectionShow : public QDialog {
    Q_OBJECT
public:
    explicit TUIMapSectionShow(QWidget* parent = nullptr);
    ~TUIMapSectionShow() override;

    platform::TQORCSnapIn& SnapIn() { return snapIn_; }
    void SetProductCode(const std::string& code);
    void SetMapCode(const std::string& code);
    const std::string& ProductCode() const { return productCode_; }
    const std::string& MapCode() const { return mapCode_; }

private:
    void ShowCodes();

    platform::TQORCSnapIn snapIn_;
    std::string productCode_, mapCode_;
    QLabel* lblCodes_;
};

// The open editor, cleared when it goes.
extern TUIMapSectionShow* UIMapSectionShow;

}  // namespace qor
