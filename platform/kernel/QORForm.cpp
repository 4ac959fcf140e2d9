/*
 * Defines the screen form base's constructor and defaulted destructor.
 */
#include "QORForm.h"

namespace qor::platform {

TQORForm::TQORForm(QWidget* parent) : QWidget(parent) {}

TQORForm::~TQORForm() = default;

}  // namespace qor::platform
