/*
 * Every TCIOrderHandler shares one factory and one form held in function-local statics. Execute
 * builds the form through the factory only while none exists, then sends it the snap-in's context
 * and shows it. Shutdown forgets and frees the form, so a later Execute builds a new one.
 */
#include "CIOrderHandler.h"

#include <QPointer>

#include "QORClientKernel.h"

namespace qor {
namespace {

OrderHandlerFormFactory& Factory() {
    static OrderHandlerFormFactory factory;
    return factory;
}

// Guarded, so a form freed by anyone else reads as none.
QPointer<platform::TQORForm>& Form() {
    static QPointer<platform::TQORForm> form;
    return form;
}

}  // namespace

void SetOrderHandlerFormFactory(OrderHandlerFormFactory factory) { Factory() = std::move(factory); }

platform::TQORForm* UIOrderHandler() { return Form().data(); }

TCIOrderHandler::~TCIOrderHandler() { Shutdown(); }

void TCIOrderHandler::SetContext(const std::string& context) { context_ = context; }

void TCIOrderHandler::Execute() {
    if (!Form()) {
        if (!Factory()) throw platform::SnapInError("订单处理界面未安装");
        Form() = Factory()();
    }
    Form()->SnapIn().SetContext(context_);
    platform::ShowFormInRootWindow(Form().data());
}

void TCIOrderHandler::Shutdown() {
    platform::TQORForm* form = Form().data();
    // The pointer is cleared before the delete, so UIOrderHandler already reports no form while
    // the form is being destroyed.
    Form() = nullptr;
    delete form;
}

void RegisterOrderHandlerSnapIn() { platform::RegisterClientSnapIn<TCIOrderHandler>(kOrderHandlerSnapInName); }

void UnRegisterOrderHandlerSnapIn() { platform::UnRegisterClientSnapIn(kOrderHandlerSnapInName); }

}  // namespace qor
