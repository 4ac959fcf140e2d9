#pragma once
// The section chooser: a modal list of one performance's sections (name,
// description, free seats). It remembers the picture of the section last
// chosen for SectionBackPIC.

#include <QDialog>

#include <string>
#include <vector>

class QTableWidget;

namespace qor::platform {

struct TSectionChoice {
    std::string SectionCode;
    std::string Name;         // CNAME
    std::string Description;  // DESCRIPTION
    std::string BackPic;      // BACKPIC
    int FreeSeats = 0;        // free seats that are not hidden
};

// The sections of a performance in their order, with their free seats.
std::vector<TSectionChoice> ReadSectionsOfProduct(const std::string& contextText, const std::string& productCode);

// Shows the chooser modally; the chosen section's code, "" when cancelled.
std::string SelectSectionOfProductShow(const std::string& contextText, const std::string& productCode);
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
