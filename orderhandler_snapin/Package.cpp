// The plug-in package csiQOROrderHandler: loading it registers the snap-in
// "CIOrderHandler" (the form's library, loaded with it, installs the form the
// snap-in creates); unloading it takes the registration back.

#include "CIOrderHandler.h"

namespace {

struct Registration {
    Registration() { qor::RegisterOrderHandlerSnapIn(); }
    ~Registration() { qor::UnRegisterOrderHandlerSnapIn(); }
} registration;

}  // namespace
