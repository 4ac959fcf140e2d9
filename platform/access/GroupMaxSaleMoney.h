#pragma once
// The sale point's money ceiling service: the ceiling rows of a sale point and
// whether a sale of some amount stays within its ceiling.

#include <string>

#include "ClientDataSet.h"

namespace qor::platform {

class IGroupMaxSaleMoney {
public:
    virtual ~IGroupMaxSaleMoney() = default;
    // Fills `DataSet` with the ceiling rows that match. `FieldNames` holds one
    // column name a line, `Conditions` one name=value a line (CR LF).
    virtual void QueryGroupMaxSaleMoney(const std::string& FieldNames, const std::string& Conditions,
                                        const std::string& Context, TClientDataSet& DataSet) = 0;
    // True when a sale of `Money` keeps the sale point within its ceiling.
    virtual bool CheckGroupSaleMoney(const std::string& NodeCode, const std::string& GroupCode,
                                     const std::string& Context, double Money) = 0;
};

// Asks the process's server connection.
class TGroupMaxSaleMoney : public IGroupMaxSaleMoney {
public:
    TGroupMaxSaleMoney() = default;
    void QueryGroupMaxSaleMoney(const std::string& FieldNames, const std::string& Conditions,
                                const std::string& Context, TClientDataSet& DataSet) override;
    bool CheckGroupSaleMoney(const std::string& NodeCode, const std::string& GroupCode, const std::string& Context,
                             double Money) override;
};

}  // namespace qor::platform
