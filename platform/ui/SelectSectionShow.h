#pragma once
// The section chooser: a modal list of one performance's sections (name,
// description, free seats), as its caller read them. It remembers the picture
// of the section last chosen for SectionBackPIC.

#include <QDialog>

#include <string>
#include <vector>

#include "SectionChoice.h"

class QTableWidget;

namespace qor::platform {

// Shows the chooser modally on the performance's `sections`; the chosen
// section's code, "" when cancelled.
std::string SelectSectionOfProductShow(std::vector<TSectionChoice> sections);
// The picture file name of the section last chosen; "" before any choice.
std::string SectionBackPIC();

class TUISelectSectionShow : public QDialog {
    Q_OBJECT

public:
    explicit TUISelectSectionShow(std::vector<TSectionChoice> sections, QWidget* parent = nullptr);

    QTableWidget* Grid() const { return grid_; }
    // The current row's section; nullptr when the list is empty.
    const TSectionChoice* Current() const;

private:
    std::vector<TSectionChoice> sections_;
    QTableWidget* grid_;
};

}  // namespace qor::platform
