#pragma once
// The guards and the result form of the SQL pipe: exactly one statement of
// the allowed kind, checked by the statement's tail and by an authorizer that
// admits only that kind's actions; results as data packets.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "DataPacket.h"
#include "Sqlite.h"

namespace qor::platform {

enum class PipeKind {
    Read,   // one SELECT (WITH ... SELECT, VALUES)
    Write,  // one INSERT, UPDATE or DELETE
};

// What one pipe statement may cost: it is stopped once it has run for
// `statementTime`, and a result packet may hold about `resultBytes`.
struct PipeLimits {
    std::chrono::milliseconds statementTime{10000};
    std::size_t resultBytes = std::size_t{64} << 20;
};

// The tables that decide whether an operator is known and valid.
inline constexpr std::string_view kOperatorTables[] = {"QOR_USER", "QOR_GROUP", "QOR_NODE"};

// The column of the user table that the pipe reads as NULL and never writes.
inline constexpr std::string_view kPasswordHashTable = "QOR_USER";
inline constexpr std::string_view kPasswordHashColumn = "PASSWORDHASH";

// The authorizer of a server connection. Installed once; it judges only while
// a pipe statement is prepared or run, and lets the server's own statements pass.
class PipeAuthorizer {
public:
    explicit PipeAuthorizer(SqliteDatabase& db);
    PipeAuthorizer(const PipeAuthorizer&) = delete;
    PipeAuthorizer& operator=(const PipeAuthorizer&) = delete;
    ~PipeAuthorizer();

    // Judges statements of `kind` for the life of the scope.
    class Scope {
    public:
        Scope(PipeAuthorizer& auth, PipeKind kind);
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope();

    private:
        PipeAuthorizer& auth_;
    };

    // Lets the server's own statements (BEGIN, COMMIT) pass within a Scope.
    class Pause {
    public:
        explicit Pause(PipeAuthorizer& auth);
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;
        ~Pause();

    private:
        PipeAuthorizer& auth_;
        bool was_;
    };

    // Prepares the one statement of `sql` under the guards and binds `params`.
    // Refused with ServerError, nothing run: a second statement, a statement
    // of another kind, an action outside the kind, a placeholder count that
    // does not match the values.
    SqliteStatement Prepare(PipeKind kind, const std::string& sql, const std::vector<Variant>& params);

    // The statement last prepared writes (itself or through a trigger) one of
    // the tables that say who is a valid operator.
    bool WritesOperators() const { return writesOperators_; }

private:
    static int Callback(void* self, int action, const char* a, const char* b, const char* database,
                        const char* trigger);
    int Judge(int action, const char* a, const char* b, bool inTrigger);

    SqliteDatabase& db_;
    bool active_ = false;
    PipeKind kind_ = PipeKind::Read;
    std::string denied_;     // what the last refused preparation asked for
    bool sawSelect_ = false;  // the statement itself (not a trigger) selects
    bool sawWrite_ = false;   // ... inserts, updates or deletes
    bool writesOperators_ = false;
};

// True when `tail` holds only blanks and SQL comments.
bool OnlyBlanksAndComments(std::string_view tail);

// The field a column becomes from its declared type; `declared` false for an
// expression (no declared type), whose type comes from its values.
struct ColumnField {
    FieldDef field;
    bool declared = false;
};
ColumnField FieldFromDeclType(const std::string& name, const std::string& declType);

// Steps the statement to its end and gives its rows as a packet: fields with
// the statement's column names (duplicates get "_1", "_2", ...), values of
// the field types. A value that does not fit its declared type is an error,
// and so is a result of more than about `maxBytes`.
DataPacket ReadPacket(SqliteStatement& stmt, std::size_t maxBytes = SIZE_MAX);

}  // namespace qor::platform
