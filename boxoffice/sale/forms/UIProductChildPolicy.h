#pragma once
// "儿童政策": the performance's child-ticket rule in one red label.

#include <string>

#include "EmbeddedWindow.h"

class QLabel;

namespace qor {

class TUIProductChildPolicy : public TEmbeddedWindow {
    Q_OBJECT
public:
    explicit TUIProductChildPolicy(QWidget* parent = nullptr);

    const std::string& ChildPolicyText() const { return ChildPolicyText_; }
    void SetChildPolicyText(const std::string& text);
    QLabel* QORLabelChildPolicy() const { return label_; }

    // Shows ChildPolicyText in the label (run on every paint).
    void FormPaint();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string ChildPolicyText_;
    QLabel* label_;
};

}  // namespace qor
