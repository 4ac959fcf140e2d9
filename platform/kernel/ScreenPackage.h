#pragma once
// What a screen package exports so that the kernel can open its main form.
//
// The package exports one function with C linkage, found with dlsym:
//
//     extern "C" const qor::platform::QorScreenForm* qor_screen_form(const char* formName);
//
// For the name of the form's global variable ("UIProductShow") it answers the
// form's entry, or nullptr for a name it does not know. Through the entry the
// kernel creates the form (no parent, not shown), stores it in the package's
// global variable, sets its context through the form's snap-in component and
// shows it in the root window. When the variable already holds a form, the
// kernel takes that one. A form that frees itself when closed clears the
// variable in its destructor; the kernel clears it too when it frees a form.
//
// A package with one form writes, at namespace scope of one source file:
//
//     QOR_SCREEN_FORM(qor::TUIProductShow, qor::UIProductShow)

#include <cstring>

#include "QORForm.h"

namespace qor::platform {

extern "C" {
struct QorScreenForm {
    const char* formName;      // the global variable's name, without namespace
    TQORForm* (*create)();     // a new form, owned by the caller
    TQORForm* (*get)();        // the global variable
    void (*set)(TQORForm*);    // stores into the global variable
};
}

inline constexpr const char* kScreenFormSymbol = "qor_screen_form";
using ScreenFormFunction = const QorScreenForm* (*)(const char* formName);

}  // namespace qor::platform

#define QOR_SCREEN_EXPORT extern "C" __attribute__((visibility("default")))

// FormClass derives from TQORForm; Variable is its global `FormClass*`.
#define QOR_SCREEN_FORM(FormClass, Variable)                                                              \
    QOR_SCREEN_EXPORT const ::qor::platform::QorScreenForm* qor_screen_form(const char* formName) {        \
        static const char* const bare = [] {                                                              \
            const char* p = std::strrchr(#Variable, ':');                                                 \
            return p ? p + 1 : #Variable;                                                                 \
        }();                                                                                              \
        static const ::qor::platform::QorScreenForm entry = {                                             \
            bare,                                                                                         \
            []() -> ::qor::platform::TQORForm* { return new FormClass(); },                               \
            []() -> ::qor::platform::TQORForm* { return Variable; },                                      \
            [](::qor::platform::TQORForm* form) { Variable = dynamic_cast<FormClass*>(form); }};          \
        return formName && std::strcmp(formName, bare) == 0 ? &entry : nullptr;                           \
    }
