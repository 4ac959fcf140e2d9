#pragma once
// Provider of data packets to client datasets: the options it resolves
// packets and updates with, and how updates and deletes find their row.

#include <cstdint>
#include <initializer_list>

namespace qor::platform {

enum TProviderOption {
    poFetchBlobsOnDemand,
    poFetchDetailsOnDemand,
    poIncFieldProps,
    poCascadeDeletes,
    poCascadeUpdates,
    poReadOnly,
    poAllowMultiRecordUpdates,
    poDisableInserts,
    poDisableEdits,
    poDisableDeletes,
    poNoReset,
    poAutoRefresh,
    poPropagateChanges,
    poAllowCommandText,
    poRetainServerOrder,
    poUseQuoteChar,
};

// A set of provider options.
class TProviderOptions {
public:
    TProviderOptions() = default;
    TProviderOptions(std::initializer_list<TProviderOption> options) {
        for (TProviderOption o : options) Include(o);
    }
    bool Contains(TProviderOption o) const { return (bits_ & Bit(o)) != 0; }
    void Include(TProviderOption o) { bits_ |= Bit(o); }
    void Exclude(TProviderOption o) { bits_ &= ~Bit(o); }
    bool Empty() const { return bits_ == 0; }
    friend bool operator==(const TProviderOptions&, const TProviderOptions&) = default;

private:
    static std::uint32_t Bit(TProviderOption o) { return 1u << static_cast<unsigned>(o); }
    std::uint32_t bits_ = 0;
};

// Which columns locate the row of an update or delete: all columns, the
// changed ones, or the key columns only.
enum TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };

class TDataSetProvider {
public:
    TDataSetProvider();
    virtual ~TDataSetProvider();

    TProviderOptions Options;
    TUpdateMode UpdateMode = upWhereAll;
};

}  // namespace qor::platform
