#pragma once
// Filter texts of the client datasets ("STATUS = 'F' and KIND <> 'X'"), parsed once
// into a small program and evaluated per row without allocating.
//
// Syntax: comparisons = <> < > <= >= between a field and a literal or two fields;
// `is [not] null`; `[not] like 'pattern'` (% any run, _ one character);
// `[not] in (literal, ...)`; `not`, `and`, `or` (tightest first) and parentheses.
// Keywords in any case; names without regard to case through the resolver,
// or in brackets ([ORDER CODE]). Literals: 'text' ('' inside is one quote),
// integers and decimals with an optional leading minus, True, False; a quoted
// 'yyyy-mm-dd[ hh:nn[:ss]]' compares against date-time fields.
//
// Null: every comparison with a null value is false, `<>`, `not like` and
// `not in` included; only `is null` accepts it. A prefix `not` is plain
// negation: `not (KIND = 'N')` accepts a null KIND.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "DataPacket.h"
#include "Variant.h"

namespace qor::platform {

class FilterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    FilterError(const std::string& message, int position) : std::runtime_error(message), position_(position) {}
    // 1-based character (not byte) position in the filter text; 0 when unknown.
    int Position() const { return position_; }

private:
    int position_ = 0;
};

struct FilterFieldRef {
    int index;
    FieldType type;
};

// Maps a field name as written in the text to the field, or nullopt when unknown.
using FilterResolver = std::function<std::optional<FilterFieldRef>(const std::string& name)>;

// Gives the current row's values by field index. A virtual interface rather than
// std::function: it costs the same per read and a cursor implements it without a
// closure; lambdas go through the template overload of Evaluate.
class FilterRowReader {
public:
    virtual const Variant& FieldValue(int fieldIndex) const = 0;

protected:
    ~FilterRowReader() = default;
};

class FilterExpression {
public:
    FilterExpression() = default;  // empty: accepts every row

    // Resolves every name now; throws FilterError for a malformed text, an unknown
    // field or a literal that cannot be compared with its field.
    static FilterExpression Parse(const std::string& text, const FilterResolver& resolve);

    bool Evaluate(const FilterRowReader& row) const;

    // Any callable int -> const Variant& (a reference, so that no value is copied).
    template <class Read>
        requires(!std::is_base_of_v<FilterRowReader, Read> &&
                 std::is_same_v<std::invoke_result_t<const Read&, int>, const Variant&>)
    bool Evaluate(const Read& read) const {
        struct Reader final : FilterRowReader {
            explicit Reader(const Read& r) : read(r) {}
            const Variant& FieldValue(int fieldIndex) const override { return read(fieldIndex); }
            const Read& read;
        };
        return Evaluate(static_cast<const FilterRowReader&>(Reader(read)));
    }

    // True for an empty or blank text.
    bool Empty() const { return program_ == nullptr; }

    struct Program;

private:
    std::shared_ptr<const Program> program_;  // immutable, so copies share it
};

}  // namespace qor::platform
