#pragma once
// Screens of the main form that answer from a script: the performances the
// search hands back and the sections the chooser hands back, in order;
// closing and the order dialogs are counted, not done.

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "CDTicketOfficeShow.h"

namespace qor::testing {

class ScriptedScreens : public ITicketOfficeScreens {
public:
    std::optional<TProductChoice> ShowSearch(const std::string&, const std::string&) override {
        ++searches;
        if (choices.empty()) return std::nullopt;
        auto c = choices.front();
        choices.pop_front();
        return c;
    }
    std::string SelectSection(const std::string&, const std::string&) override {
        if (sections.empty()) return "";
        auto s = sections.front();
        sections.pop_front();
        return s;
    }
    void CloseMainForm() override { ++closed; }
    // The rest goes to the form's own screens when there are any.
    void SetBusy(bool busy) override {
        if (form) form->SetBusy(busy);
    }
    void SectionShown(const std::string& name) override {
        if (form) form->SectionShown(name);
    }
    void ActionsChanged() override {
        if (form) form->ActionsChanged();
    }
    void ShowSaleOrderForm(const TCDTicketOfficeShow& module) override {
        ++saleForms;
        if (onOrderForm) onOrderForm(module);
    }
    std::string SectionBackPIC() override { return backPic; }
    void ShowBookingOrderForm(const TCDTicketOfficeShow& module) override {
        ++bookingForms;
        if (onOrderForm) onOrderForm(module);
    }

    void ShowSaleBatchForm(TCDTicketOfficeShow& module) override {
        ++batchForms;
        if (onBatchForm) onBatchForm(module);
    }

    // The edit dialog is the form's own.
    void ShowEditBatchOrderForm(TCDTicketOfficeShow& module) override {
        if (form) form->ShowEditBatchOrderForm(module);
    }

    ITicketOfficeScreens* form = nullptr;
    std::deque<std::optional<TProductChoice>> choices;
    std::deque<std::string> sections;
    // The picture name the chooser gives with every section.
    std::string backPic;
    int searches = 0;
    int closed = 0;
    int saleForms = 0;
    int bookingForms = 0;
    int batchForms = 0;
    // Runs while an order dialog would be open.
    std::function<void(const TCDTicketOfficeShow&)> onOrderForm;
    // Runs in place of the batch sale form.
    std::function<void(TCDTicketOfficeShow&)> onBatchForm;
};

}  // namespace qor::testing
