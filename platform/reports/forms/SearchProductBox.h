#pragma once
// The performance box of the report screens: the node's performances with
// tick boxes, buttons that tick all or none, and filters by venue (and, where
// the screen asks for them, product property, organiser property and sale
// class). The filters hide rows, and only ticked rows still shown count.

#include <QWidget>

#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QTreeWidget;

namespace qor::reports {

class TSearchProductBox : public QWidget {
    Q_OBJECT
public:
    struct TFilters {
        bool place = true, productProperty = false, entrepreneurProperty = false, saleClass = false;
    };
    explicit TSearchProductBox(TFilters filters, QWidget* parent = nullptr);

    // Reads the node's performances through the pipe and lists them.
    void ShowSearchData(const std::string& context, const std::string& nodeCode);
    // The ticked performances' codes that the filters show, in list order.
    std::vector<std::string> SelectedProductCodes() const;

    QTreeWidget* List() const { return list_; }
    QPushButton* TickAllButton() const { return all_; }
    QPushButton* TickNoneButton() const { return none_; }
    QComboBox* PlaceFilter() const { return place_; }
    QComboBox* ProductPropertyFilter() const { return property_; }
    QComboBox* EntrepreneurPropertyFilter() const { return entrepreneur_; }
    QComboBox* SaleClassFilter() const { return saleClass_; }

private:
    void ApplyFilters();
    void TickShown(bool tick);

    QTreeWidget* list_;
    QPushButton* all_;
    QPushButton* none_;
    QComboBox* place_;
    QComboBox* property_;
    QComboBox* entrepreneur_;
    QComboBox* saleClass_;
};

}  // namespace qor::reports
