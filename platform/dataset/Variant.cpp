/*
 * Defines value equality for Variant. Kinds must match first, so Int 1 and Float 1.0 are unequal.
 * Then the held values are compared, and nested data packets are compared by content.
 */
#include "Variant.h"

#include "DataPacket.h"

namespace qor::platform {

bool operator==(const Variant& a, const Variant& b) {
    if (a.Kind() != b.Kind()) return false;
    switch (a.Kind()) {
        case VariantKind::Null: return true;
        case VariantKind::Bool: return a.GetBool() == b.GetBool();
        case VariantKind::Int: return a.GetInt() == b.GetInt();
        case VariantKind::Float: return a.GetFloat() == b.GetFloat();
        case VariantKind::String: return a.GetString() == b.GetString();
        case VariantKind::DateTime: return a.GetDateTime() == b.GetDateTime();
        case VariantKind::DataSet: {
            const auto& pa = a.GetDataSet();
            const auto& pb = b.GetDataSet();
            // The same pointer, including two null pointers, is equal without looking inside. One
            // null and one set pointer is unequal.
            if (pa == pb) return true;
            if (!pa || !pb) return false;
            return *pa == *pb;
        }
    }
    return false;
}

}  // namespace qor::platform
