/*
 * Sets the provider's defaults at construction: field properties in packets, client command text
 * and key-only updates.
 */
#include "QORDataSetProvider.h"

namespace qor {

TQORDataSetProvider::TQORDataSetProvider() {
    Options = platform::TProviderOptions{platform::poIncFieldProps, platform::poAllowCommandText};
    UpdateMode = platform::upWhereKeyOnly;
}

}  // namespace qor
