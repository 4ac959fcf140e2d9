// The plug-in package csiQOROrderHandler: loading it installs order handling's
// form as the one the snap-in creates and registers the snap-in
// "CIOrderHandler"; unloading it takes both back, before the form's code may go.

#include "CIOrderHandler.h"
#include "UIOrderHandler.h"

namespace {

struct Registration {
    Registration() {
        qor::SetOrderHandlerFormFactory(qor::NewOrderHandlerForm);
        qor::RegisterOrderHandlerSnapIn();
    }
    ~Registration() {
        qor::UnRegisterOrderHandlerSnapIn();
        qor::SetOrderHandlerFormFactory({});
    }
} registration;

}  // namespace
