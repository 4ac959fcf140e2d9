/*
 * Compiles filter text into a flat program and evaluates it against one row at a time. A tokenizer
 * splits the text, and a recursive-descent Parser builds nodes into vectors (nodes, shared child
 * index lists, a literal table, LIKE patterns). Field names are resolved once at parse time
 * through a FilterResolver into indices and types. Evaluate then walks the nodes from root,
 * reading values through a FilterRowReader. Comparisons that cannot be made, such as one with a
 * null or with mismatched kinds, are false for every operator. Errors raise FilterError with a
 * 1-based character position.
 */
#include "FilterExpression.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "ValueConvert.h"

namespace qor::platform {

namespace {

// Any value outside -1..1 works because Holds tests for it first; even <> fails on it, so a null
// field is neither equal nor unequal to 5.
constexpr int kIncomparable = 2;  // three-way result when the two values cannot be compared
// Counted only by ParseUnary, once per 'not' and per parenthesis.
constexpr int kMaxDepth = 200;    // guards the recursive parser and evaluator

enum class Cmp : std::uint8_t { Eq, Ne, Lt, Gt, Le, Ge };

enum class NodeKind : std::uint8_t {
    Const,       // value: `cmp == Eq` means true
    And,         // children[arg .. arg+count)
    Or,
    Not,         // arg: the node negated
    FieldLit,    // field cmp literals[arg]
    FieldField,  // field cmp field `arg`
    IsNull,
    IsNotNull,
    Like,        // field like patterns[arg]
    NotLike,
    In,          // field in literals[arg .. arg+count)
    NotIn,
    BoolField,   // a Boolean field standing alone
};

// field is a row field index. What arg indexes depends on kind: children, literals, patterns, a
// node or a second field. count is used by And, Or, In and NotIn.
struct Node {
    NodeKind kind = NodeKind::Const;
    Cmp cmp = Cmp::Eq;
    bool money = false;  // currency: compare at four decimals, as the field stores it
    int field = -1;
    int arg = -1;
    int count = 0;
};

// A literal in every form it may be compared in, worked out once at parse time.
struct Literal {
    enum class Source : std::uint8_t { String, Number, Bool } source = Source::String;
    std::string text;  // strings as written, numbers and booleans as their text
    // StringLiteral fills each form the text parses as; for example '12' gets hasNumber, isInt
    // with intValue 12, and number 12.0. Number and Bool literals set their forms directly.
    bool hasNumber = false;
    bool isInt = false;
    std::int64_t intValue = 0;
    double number = 0.0;
    bool hasDate = false;
    std::int64_t dateMs = 0;  // milliseconds since 1899-12-30
    bool hasBool = false;
    bool boolValue = false;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Every byte of 0x80 and above counts, so names may contain any non-ASCII UTF-8 character without
// brackets.
bool IsNameStart(char c) {
    auto u = static_cast<unsigned char>(c);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || u >= 0x80;
}
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

// Case folding covers ASCII letters only; other bytes must match exactly.
bool SameKeyword(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

template <class T>
int ThreeWay(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int ThreeWayDouble(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return kIncomparable;
    return ThreeWay(a, b);
}

// Rounds to the nearest millisecond: 0.5 days gives 43200000.
std::int64_t ToMs(double days) { return std::llround(days * 86400000.0); }

// Date-times compare at whole milliseconds: the screens build them by adding
// fractions of a day, which rarely gives the literal's double exactly.
int CompareDates(double a, std::int64_t bMs) {
    if (!std::isfinite(a)) return kIncomparable;
    return ThreeWay(ToMs(a), bMs);
}
// Rounds to four decimals, so 1.23449 and 1.2345 both become 12345 and compare equal.
std::int64_t ToMoney(double v) { return std::llround(v * 10000.0); }

int CompareNumbers(double a, double b, bool money) {
    // If either side is NaN or infinite, this falls back to plain double ordering, where NaN is
    // incomparable.
    if (money && std::isfinite(a) && std::isfinite(b)) return ThreeWay(ToMoney(a), ToMoney(b));
    return ThreeWayDouble(a, b);
}

// std::string_view::compare may return any magnitude; it is clamped to -1/0/1 so a result of 2
// cannot be read as kIncomparable.
int CompareText(std::string_view a, std::string_view b) {
    // char_traits<char> orders bytes as unsigned char, so UTF-8 sorts by code point.
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Three-way comparison of a row value with a literal, or kIncomparable.
int CompareWithLiteral(const Variant& v, const Literal& lit, bool money) {
    // Each case picks the literal form that matches the row value's kind; a literal without that
    // form makes the pair incomparable.
    switch (v.Kind()) {
        case VariantKind::Null:
        case VariantKind::DataSet:
            return kIncomparable;
        case VariantKind::Bool:
            // A Boolean value against a number literal counts as 1 or 0, so [Flag] = 1 matches
            // true.
            if (lit.hasBool) return ThreeWay(v.GetBool(), lit.boolValue);
            if (lit.hasNumber) return ThreeWayDouble(v.GetBool() ? 1.0 : 0.0, lit.number);
            return kIncomparable;
        case VariantKind::Int:
            // Integer against integer literal stays exact in int64; only a non-integer literal
            // moves to doubles.
            if (lit.isInt) return ThreeWay(v.GetInt(), lit.intValue);
            if (lit.hasNumber) return ThreeWayDouble(static_cast<double>(v.GetInt()), lit.number);
            return kIncomparable;
        case VariantKind::Float:
            if (lit.hasNumber) return CompareNumbers(v.GetFloat(), lit.number, money);
            return kIncomparable;
        case VariantKind::String:
            // String values always compare as text, whatever the literal was: '9' against literal
            // 10 compares "9" with "10" and is greater.
            return CompareText(v.GetString(), lit.text);
        case VariantKind::DateTime:
            // A numeric string that does not parse as a date has neither hasDate nor Number
            // source, so it is incomparable with dates.
            if (lit.hasDate) return CompareDates(v.GetDateTime().days, lit.dateMs);
            // A bare number literal is compared with the raw day count, without millisecond
            // rounding.
            if (lit.source == Literal::Source::Number) return ThreeWayDouble(v.GetDateTime().days, lit.number);
            return kIncomparable;
    }
    return kIncomparable;
}

double NumberOf(const Variant& v) { return v.IsBool() ? (v.GetBool() ? 1.0 : 0.0) : v.AsNumber(); }

// Three-way comparison of two row values, or kIncomparable.
int CompareRowValues(const Variant& a, const Variant& b, bool money) {
    const VariantKind ka = a.Kind(), kb = b.Kind();
    if (ka == VariantKind::Null || kb == VariantKind::Null) return kIncomparable;
    if (ka == VariantKind::Int && kb == VariantKind::Int) return ThreeWay(a.GetInt(), b.GetInt());
    auto numeric = [](VariantKind k) {
        return k == VariantKind::Int || k == VariantKind::Float || k == VariantKind::Bool;
    };
    if (ka == VariantKind::Bool && kb == VariantKind::Bool) return ThreeWay(a.GetBool(), b.GetBool());
    if (numeric(ka) && numeric(kb)) return CompareNumbers(NumberOf(a), NumberOf(b), money);
    if (ka == VariantKind::String && kb == VariantKind::String) return CompareText(a.GetString(), b.GetString());
    if (ka == VariantKind::DateTime && kb == VariantKind::DateTime) {
        // The left date's finiteness is checked inside CompareDates; the right one must be checked
        // here before ToMs.
        if (!std::isfinite(b.GetDateTime().days)) return kIncomparable;
        return CompareDates(a.GetDateTime().days, ToMs(b.GetDateTime().days));
    }
    // Mixed kinds: text gives way to the other side's kind.
    if (ka == VariantKind::String || kb == VariantKind::String) {
        const bool textLeft = ka == VariantKind::String;
        const std::string& text = textLeft ? a.GetString() : b.GetString();
        const Variant& other = textLeft ? b : a;
        int c = kIncomparable;
        double number = 0.0;
        DateTime date;
        // Text against a number or Boolean counts only when the text parses as a float; otherwise
        // the result stays incomparable.
        if (numeric(other.Kind())) {
            if (TextToFloat(text, number)) c = CompareNumbers(number, NumberOf(other), money);
        } else if (other.IsDateTime()) {
            if (TextToDateTime(text, date)) {
                c = CompareDates(other.GetDateTime().days, ToMs(date.days));
                // CompareDates orders date against text, so it is negated here to give text
                // against the other side, like the numeric branch.
                if (c != kIncomparable) c = -c;
            }
        }
        // c is text against other; when the text was on the right it is flipped. Example: a = Int
        // 5, b = "7" gives c = 1, returned as -1, meaning 5 < 7.
        return c == kIncomparable || textLeft ? c : -c;
    }
    // A DateTime against a number or Boolean compares raw day counts.
    if (ka == VariantKind::DateTime && numeric(kb)) return ThreeWayDouble(a.GetDateTime().days, NumberOf(b));
    if (kb == VariantKind::DateTime && numeric(ka)) return ThreeWayDouble(NumberOf(a), b.GetDateTime().days);
    return kIncomparable;
}

bool Holds(Cmp op, int c) {
    if (c == kIncomparable) return false;
    switch (op) {
        case Cmp::Eq: return c == 0;
        case Cmp::Ne: return c != 0;
        case Cmp::Lt: return c < 0;
        case Cmp::Gt: return c > 0;
        case Cmp::Le: return c <= 0;
        case Cmp::Ge: return c >= 0;
    }
    return false;
}

// Used when a literal sits on the left and is swapped to the right: 5 < [A] becomes [A] > 5; = and
// <> stay as they are.
Cmp Mirror(Cmp op) {
    switch (op) {
        case Cmp::Lt: return Cmp::Gt;
        case Cmp::Gt: return Cmp::Lt;
        case Cmp::Le: return Cmp::Ge;
        case Cmp::Ge: return Cmp::Le;
        default: return op;
    }
}

// Length is taken from the lead byte alone; a continuation or ASCII byte counts as one.
std::size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// `%` any run, `_` one UTF-8 character, everything else itself (case-sensitive).
bool LikeMatch(std::string_view s, std::string_view p) {
    auto step = [&](std::size_t at) {
        // Clamped to the text length so a truncated multi-byte sequence at the end cannot step
        // past it.
        return std::min(s.size(), at + Utf8Length(static_cast<unsigned char>(s[at])));
    };
    std::size_t si = 0, pi = 0;
    std::size_t starP = std::string_view::npos, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == '%') {
            starP = ++pi;
            starS = si;
        } else if (pi < p.size() && p[pi] == '_') {
            si = step(si);
            ++pi;
        } else if (pi < p.size() && p[pi] == s[si]) {
            ++si;
            ++pi;
        } else if (starP != std::string_view::npos) {
            pi = starP;
            starS = step(starS);
            si = starS;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '%') ++pi;
    return pi == p.size();
}

// ---- parsing ----

enum class Tok : std::uint8_t { Name, Bracketed, String, Number, Op, LParen, RParen, Comma, End };

// pos is kept so errors can report where the token started.
struct Token {
    Tok type = Tok::End;
    std::size_t pos = 0;  // byte offset
    std::string text;     // names and strings unquoted; numbers as written
    Cmp op = Cmp::Eq;
};

}  // namespace

// Nodes are appended after their operands, so child indices always point back into the vector.
// Parse stores the program as shared const, so copies of a FilterExpression share one program.
struct FilterExpression::Program {
    std::vector<Node> nodes;
    std::vector<int> children;
    std::vector<Literal> literals;
    std::vector<std::string> patterns;
    int root = 0;

    bool Eval(int n, const FilterRowReader& row) const {
        const Node& node = nodes[n];
        switch (node.kind) {
            case NodeKind::Const:
                return node.cmp == Cmp::Eq;
            case NodeKind::And:
                // And and Or stop at the first child that decides the result.
                for (int i = node.arg; i < node.arg + node.count; ++i)
                    if (!Eval(children[i], row)) return false;
                return true;
            case NodeKind::Or:
                for (int i = node.arg; i < node.arg + node.count; ++i)
                    if (Eval(children[i], row)) return true;
                return false;
            case NodeKind::Not:
                return !Eval(node.arg, row);
            case NodeKind::FieldLit:
                return Holds(node.cmp, CompareWithLiteral(row.FieldValue(node.field), literals[node.arg], node.money));
            case NodeKind::FieldField:
                return Holds(node.cmp,
                             CompareRowValues(row.FieldValue(node.field), row.FieldValue(node.arg), node.money));
            case NodeKind::IsNull:
                return row.FieldValue(node.field).IsNull();
            case NodeKind::IsNotNull:
                return !row.FieldValue(node.field).IsNull();
            case NodeKind::Like:
            case NodeKind::NotLike: {
                const Variant& v = row.FieldValue(node.field);
                // Non-text values, including null, fail both LIKE and NOT LIKE, so NOT LIKE never
                // matches a null.
                if (!v.IsString()) return false;
                return LikeMatch(v.GetString(), patterns[node.arg]) == (node.kind == NodeKind::Like);
            }
            case NodeKind::In:
            case NodeKind::NotIn: {
                const Variant& v = row.FieldValue(node.field);
                // Null fails both IN and NOT IN.
                if (v.IsNull()) return false;
                bool found = false;
                for (int i = node.arg; i < node.arg + node.count && !found; ++i)
                    found = CompareWithLiteral(v, literals[i], node.money) == 0;
                return found == (node.kind == NodeKind::In);
            }
            case NodeKind::BoolField: {
                const Variant& v = row.FieldValue(node.field);
                // Only a stored true passes; null or a non-Boolean value fails.
                return v.IsBool() && v.GetBool();
            }
        }
        return false;
    }
};

namespace {

// Tokenizes the whole text first, then descends: an or-list of and-lists of unary terms, where a
// unary term is 'not' term, a parenthesised expression, or a predicate. 'and' thus binds tighter
// than 'or', and 'not' takes only the next term.
class Parser {
public:
    Parser(const std::string& text, const FilterResolver& resolve) : text_(text), resolve_(resolve) {}

    // After the top expression, the End token must remain, or trailing text is reported.
    FilterExpression::Program Run() {
        Tokenize();
        prog_.root = ParseOr(0);
        if (Peek().type != Tok::End)
            Fail(Peek().pos, "expected 'and', 'or' or end of text but found " + Describe(Peek()));
        return std::move(prog_);
    }

private:
    // Operands of a comparison: a field or a literal.
    struct Operand {
        bool isField = false;
        FilterFieldRef field{-1, FieldType::String};
        std::string name;
        int literal = -1;
        std::size_t pos = 0;
    };

    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), plus one. In "é=1", byte
    // offset 2 is position 2.
    int CharPosition(std::size_t byteOffset) const {
        int chars = 0;
        for (std::size_t i = 0; i < byteOffset && i < text_.size(); ++i)
            if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++chars;
        return chars + 1;
    }

    // Fail is for syntax; FailSemantic is for unknown fields and type mismatches. Both carry the
    // character position in the FilterError.
    [[noreturn]] void Fail(std::size_t byteOffset, const std::string& what) const {
        const int at = CharPosition(byteOffset);
        throw FilterError("Filter syntax error at position " + std::to_string(at) + ": " + what, at);
    }

    [[noreturn]] void FailSemantic(std::size_t byteOffset, const std::string& what) const {
        const int at = CharPosition(byteOffset);
        throw FilterError("Filter error at position " + std::to_string(at) + ": " + what, at);
    }

    static std::string Describe(const Token& t) {
        if (t.type == Tok::End) return "end of text";
        if (t.type == Tok::Bracketed) return "[" + t.text + "]";
        return "'" + t.text + "'";
    }

    // Always ends with an End token placed after trailing whitespace, which Peek and Next rely on.
    void Tokenize() {
        std::size_t i = 0;
        const std::size_t n = text_.size();
        while (true) {
            while (i < n && IsSpace(text_[i])) ++i;
            Token t;
            t.pos = i;
            if (i >= n) {
                tokens_.push_back(std::move(t));
                return;
            }
            const char c = text_[i];
            // Single quotes with '' for an embedded quote: 'O''Brien' yields O'Brien.
            if (c == '\'') {
                t.type = Tok::String;
                ++i;
                while (true) {
                    if (i >= n) Fail(t.pos, "unterminated string");
                    if (text_[i] == '\'') {
                        if (i + 1 < n && text_[i + 1] == '\'') {
                            t.text += '\'';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    t.text += text_[i++];
                }
            } else if (c == '[') {
                t.type = Tok::Bracketed;
                // The name runs to the first ']' with no escape, so a bracketed name cannot
                // contain ']'. The text is kept untrimmed and only checked for being blank.
                const std::size_t close = text_.find(']', i + 1);
                if (close == std::string::npos) Fail(t.pos, "unterminated field name");
                t.text = text_.substr(i + 1, close - i - 1);
                if (Trim(t.text).empty()) Fail(t.pos, "empty field name");
                i = close + 1;
            } else if (IsDigit(c) || ((c == '-' || c == '.') && i + 1 < n &&
                                      (IsDigit(text_[i + 1]) || (text_[i + 1] == '.' && c == '-')))) {
                t.type = Tok::Number;
                const std::size_t start = i;
                if (text_[i] == '-') ++i;
                std::size_t digits = 0;
                while (i < n && IsDigit(text_[i])) ++i, ++digits;
                if (i < n && text_[i] == '.') {
                    ++i;
                    while (i < n && IsDigit(text_[i])) ++i, ++digits;
                }
                if (digits == 0) Fail(start, "malformed number");
                // A number touching a name character fails, so 12abc and exponent forms like 1e5
                // are refused.
                if (i < n && IsNameChar(text_[i])) Fail(i, "malformed number");
                t.text = text_.substr(start, i - start);
            } else if (IsNameStart(c)) {
                t.type = Tok::Name;
                const std::size_t start = i;
                while (i < n && IsNameChar(text_[i])) ++i;
                t.text = text_.substr(start, i - start);
            } else if (c == '=' || c == '<' || c == '>') {
                t.type = Tok::Op;
                const char next = i + 1 < n ? text_[i + 1] : '\0';
                if (c == '=') {
                    t.op = Cmp::Eq;
                    i += 1;
                } else if (c == '<' && next == '>') {
                    t.op = Cmp::Ne;
                    i += 2;
                } else if (next == '=') {
                    t.op = c == '<' ? Cmp::Le : Cmp::Ge;
                    i += 2;
                } else {
                    t.op = c == '<' ? Cmp::Lt : Cmp::Gt;
                    i += 1;
                }
                t.text = text_.substr(t.pos, i - t.pos);
            } else if (c == '(' || c == ')' || c == ',') {
                t.type = c == '(' ? Tok::LParen : (c == ')' ? Tok::RParen : Tok::Comma);
                t.text = std::string(1, c);
                ++i;
            } else {
                // Quotes the whole UTF-8 character, not just its first byte.
                Fail(i, "unexpected character '" + text_.substr(i, Utf8Length(static_cast<unsigned char>(c))) + "'");
            }
            tokens_.push_back(std::move(t));
        }
    }

    // Lookahead past the end returns the End token.
    const Token& Peek(std::size_t ahead = 0) const {
        return tokens_[std::min(cur_ + ahead, tokens_.size() - 1)];
    }
    // Never moves past End, so repeated Next at the end keeps returning it.
    const Token& Next() {
        const Token& t = tokens_[cur_];
        if (cur_ + 1 < tokens_.size()) ++cur_;
        return t;
    }
    bool IsKeyword(const Token& t, std::string_view kw) const { return t.type == Tok::Name && SameKeyword(t.text, kw); }
    bool AcceptKeyword(std::string_view kw) {
        if (!IsKeyword(Peek(), kw)) return false;
        Next();
        return true;
    }

    int Add(const Node& n) {
        prog_.nodes.push_back(n);
        return static_cast<int>(prog_.nodes.size()) - 1;
    }

    // Serves both levels: an Or list parses And lists, an And list parses unary terms. A single
    // part is returned as is, so no one-child nodes exist.
    int ParseList(int depth, NodeKind kind, std::string_view keyword) {
        std::vector<int> parts;
        parts.push_back(kind == NodeKind::Or ? ParseList(depth, NodeKind::And, "and") : ParseUnary(depth));
        while (AcceptKeyword(keyword))
            parts.push_back(kind == NodeKind::Or ? ParseList(depth, NodeKind::And, "and") : ParseUnary(depth));
        if (parts.size() == 1) return parts.front();
        Node node;
        node.kind = kind;
        node.arg = static_cast<int>(prog_.children.size());
        node.count = static_cast<int>(parts.size());
        // Appended only after every part is parsed; nested lists have already added their own
        // children, so this list's range stays contiguous.
        prog_.children.insert(prog_.children.end(), parts.begin(), parts.end());
        return Add(node);
    }

    int ParseOr(int depth) { return ParseList(depth, NodeKind::Or, "or"); }

    int ParseUnary(int depth) {
        const Token& t = Peek();
        // Checked before anything is consumed, so the error points at the token that went too
        // deep.
        if (depth > kMaxDepth) Fail(t.pos, "expression nested too deeply");
        if (IsKeyword(t, "not")) {
            Next();
            Node node;
            node.kind = NodeKind::Not;
            node.arg = ParseUnary(depth + 1);
            return Add(node);
        }
        if (t.type == Tok::LParen) {
            Next();
            const int inner = ParseOr(depth + 1);
            if (Peek().type != Tok::RParen) Fail(Peek().pos, "expected ')' but found " + Describe(Peek()));
            Next();
            return inner;
        }
        return ParsePredicate();
    }

    // Returns nullopt without consuming anything when the token cannot start an operand. Reserved
    // words are refused as bare names, so a field named like a keyword needs brackets.
    std::optional<Operand> TryOperand() {
        const Token& t = Peek();
        Operand o;
        o.pos = t.pos;
        switch (t.type) {
            case Tok::String:
                o.literal = AddLiteral(StringLiteral(t.text));
                break;
            case Tok::Number:
                o.literal = AddLiteral(NumberLiteral(t));
                break;
            case Tok::Bracketed:
                o.isField = true;
                o.name = t.text;
                // Fields are resolved as soon as they are read; an unknown name fails here with
                // its own position.
                o.field = Resolve(t.text, t.pos);
                break;
            case Tok::Name:
                if (IsKeyword(t, "true") || IsKeyword(t, "false")) {
                    o.literal = AddLiteral(BoolLiteral(IsKeyword(t, "true")));
                    break;
                }
                if (IsKeyword(t, "and") || IsKeyword(t, "or") || IsKeyword(t, "not") || IsKeyword(t, "is") ||
                    IsKeyword(t, "like") || IsKeyword(t, "in") || IsKeyword(t, "null"))
                    return std::nullopt;
                o.isField = true;
                o.name = t.text;
                o.field = Resolve(t.text, t.pos);
                break;
            default:
                return std::nullopt;
        }
        Next();
        return o;
    }

    Operand ExpectOperand() {
        auto o = TryOperand();
        if (!o) {
            // A bare 'null' gets its own message pointing to 'is null'.
            if (IsKeyword(Peek(), "null")) Fail(Peek().pos, "'null' is tested with 'is null' or 'is not null'");
            Fail(Peek().pos, "expected a field or a value but found " + Describe(Peek()));
        }
        return *o;
    }

    // With no resolver set, every field name is reported as not found.
    FilterFieldRef Resolve(const std::string& name, std::size_t pos) {
        auto ref = resolve_ ? resolve_(name) : std::nullopt;
        if (!ref) FailSemantic(pos, "field '" + name + "' not found");
        return *ref;
    }

    // Tries in order: a comparison operator, 'is [not] null', '[not] like' or '[not] in', then a
    // Boolean field or True/False standing alone.
    int ParsePredicate() {
        const Operand left = ExpectOperand();
        const Token& t = Peek();

        if (t.type == Tok::Op) {
            const Cmp op = t.op;
            Next();
            const Operand right = ExpectOperand();
            return Comparison(left, op, right);
        }
        if (IsKeyword(t, "is")) {
            Next();
            const bool negated = AcceptKeyword("not");
            if (!AcceptKeyword("null")) Fail(Peek().pos, "expected 'null' after 'is' but found " + Describe(Peek()));
            Node node;
            // The predicate becomes a constant: Ne for 'is null' (always false), Eq for 'is not
            // null' (always true).
            if (!left.isField) {  // a literal is never null
                node.cmp = negated ? Cmp::Eq : Cmp::Ne;
                return Add(node);
            }
            node.kind = negated ? NodeKind::IsNotNull : NodeKind::IsNull;
            node.field = left.field.index;
            return Add(node);
        }
        bool negated = false;
        // 'not' after an operand is taken only when 'like' or 'in' follows; otherwise it is left
        // for the callers, which then report it.
        if (IsKeyword(t, "not") && (IsKeyword(Peek(1), "like") || IsKeyword(Peek(1), "in"))) {
            Next();
            negated = true;
        }
        if (IsKeyword(Peek(), "like")) return Like(left, negated);
        if (IsKeyword(Peek(), "in")) return In(left, negated);

        // A Boolean field or True/False standing alone.
        if (left.isField && left.field.type == FieldType::Boolean) {
            Node node;
            node.kind = NodeKind::BoolField;
            node.field = left.field.index;
            return Add(node);
        }
        // True or False standing alone becomes a constant node.
        if (!left.isField && prog_.literals[left.literal].source == Literal::Source::Bool) {
            Node node;
            node.cmp = prog_.literals[left.literal].boolValue ? Cmp::Eq : Cmp::Ne;
            return Add(node);
        }
        // Reached by anything else standing alone, such as a bare number or a non-Boolean field.
        Fail(t.pos, "expected a comparison operator but found " + Describe(t));
    }

    // The field must be String or Memo, and the pattern must be a quoted string; field operands
    // are not accepted as patterns.
    int Like(const Operand& left, bool negated) {
        const std::size_t kwPos = Next().pos;
        if (!left.isField) Fail(left.pos, "'like' needs a field on its left");
        if (left.field.type != FieldType::String && left.field.type != FieldType::Memo)
            FailSemantic(kwPos, "'like' needs a text field, '" + left.name + "' is not one");
        const Token& pat = Peek();
        if (pat.type != Tok::String) Fail(pat.pos, "expected a quoted pattern after 'like' but found " + Describe(pat));
        Node node;
        node.kind = negated ? NodeKind::NotLike : NodeKind::Like;
        node.field = left.field.index;
        node.arg = static_cast<int>(prog_.patterns.size());
        prog_.patterns.push_back(pat.text);
        Next();
        return Add(node);
    }

    int In(const Operand& left, bool negated) {
        Next();
        if (!left.isField) Fail(left.pos, "'in' needs a field on its left");
        // Dataset fields are refused before the list is read.
        CheckComparable(left, left.pos);
        if (Peek().type != Tok::LParen) Fail(Peek().pos, "expected '(' after 'in' but found " + Describe(Peek()));
        Next();
        // Literals of one list must sit together in the literal table.
        std::vector<Literal> items;
        // The list needs at least one value, so 'in ()' fails; only string, number and True/False
        // literals are allowed, not fields.
        for (;;) {
            const Token& t = Peek();
            Literal lit;
            if (t.type == Tok::String) lit = StringLiteral(t.text);
            else if (t.type == Tok::Number) lit = NumberLiteral(t);
            else if (IsKeyword(t, "true") || IsKeyword(t, "false")) lit = BoolLiteral(IsKeyword(t, "true"));
            else Fail(t.pos, "expected a value in the list but found " + Describe(t));
            // Each value is checked against the field type as it is read, so a bad entry is
            // reported at its own position.
            CheckLiteral(left, lit, t.pos);
            items.push_back(std::move(lit));
            Next();
            if (Peek().type != Tok::Comma) break;
            Next();
        }
        if (Peek().type != Tok::RParen) Fail(Peek().pos, "expected ',' or ')' but found " + Describe(Peek()));
        Next();
        Node node;
        node.kind = negated ? NodeKind::NotIn : NodeKind::In;
        node.field = left.field.index;
        // Currency fields compare list values at four decimals, as comparisons do.
        node.money = left.field.type == FieldType::Currency;
        node.arg = static_cast<int>(prog_.literals.size());
        node.count = static_cast<int>(items.size());
        for (auto& lit : items) prog_.literals.push_back(std::move(lit));
        return Add(node);
    }

    void CheckComparable(const Operand& field, std::size_t pos) const {
        if (field.field.type == FieldType::DataSet)
            FailSemantic(pos, "dataset field '" + field.name + "' can only be tested with 'is null'");
    }

    // Refuses at parse time a literal that the field's type can never match.
    void CheckLiteral(const Operand& field, const Literal& lit, std::size_t pos) const {
        const char* need = nullptr;
        switch (field.field.type) {
            case FieldType::Integer:
            case FieldType::SmallInt:
            case FieldType::Float:
            case FieldType::Currency:
                // A quoted number such as '12' passes here because StringLiteral sets hasNumber;
                // 'abc' is refused.
                if (!lit.hasNumber) need = "a number";
                break;
            case FieldType::Boolean:
                // Accepts True/False, any number, or text that TextToBool reads.
                if (!lit.hasBool && !lit.hasNumber) need = "True, False, 1 or 0";
                break;
            case FieldType::DateTime:
                if (!lit.hasDate && lit.source != Literal::Source::Number) need = "a date 'yyyy-mm-dd[ hh:nn:ss]'";
                break;
            case FieldType::DataSet:
                CheckComparable(field, pos);
                break;
            // Text fields take any literal, compared as text.
            case FieldType::String:
            case FieldType::Memo:
                break;
        }
        if (need)
            FailSemantic(pos, "'" + lit.text + "' is not " + need + " for field '" + field.name + "'");
    }

    // A literal on the left is swapped right with the operator mirrored. Two literals are decided
    // at parse time into a constant: 1 < 2 gives a true node, and '10' = 10 compares the text "10"
    // with "10" and is true.
    int Comparison(Operand left, Cmp op, Operand right) {
        if (!left.isField && right.isField) {
            std::swap(left, right);
            op = Mirror(op);
        }
        Node node;
        if (!left.isField) {  // two literals: decided now
            const Literal& a = prog_.literals[left.literal];
            Variant va = a.source == Literal::Source::String ? Variant(a.text)
                         : a.source == Literal::Source::Bool ? Variant(a.boolValue)
                         : a.isInt                            ? Variant(a.intValue)
                                                              : Variant(a.number);
            // Money rounding never applies to two literals.
            node.cmp = Holds(op, CompareWithLiteral(va, prog_.literals[right.literal], false)) ? Cmp::Eq : Cmp::Ne;
            return Add(node);
        }
        CheckComparable(left, left.pos);
        node.cmp = op;
        node.field = left.field.index;
        node.money = left.field.type == FieldType::Currency;
        if (right.isField) {
            CheckComparable(right, right.pos);
            node.kind = NodeKind::FieldField;
            node.arg = right.field.index;
            // Rounding to four decimals applies if either field is currency.
            node.money = node.money || right.field.type == FieldType::Currency;
        } else {
            // Only field-against-literal pairs get a type check; two fields are only checked for
            // being non-dataset, and the rest is settled per row.
            CheckLiteral(left, prog_.literals[right.literal], right.pos);
            node.kind = NodeKind::FieldLit;
            node.arg = right.literal;
        }
        return Add(node);
    }

    int AddLiteral(Literal lit) {
        prog_.literals.push_back(std::move(lit));
        return static_cast<int>(prog_.literals.size()) - 1;
    }

    // Works out every form the quoted text can take, so a single literal can meet number, date,
    // Boolean and text fields; its source stays String.
    static Literal StringLiteral(const std::string& text) {
        Literal lit;
        lit.text = text;
        lit.hasNumber = TextToFloat(text, lit.number);
        lit.isInt = lit.hasNumber && TextToInt(text, lit.intValue);
        DateTime date;
        if (TextToDateTime(text, date)) {
            lit.hasDate = true;
            lit.dateMs = ToMs(date.days);
        }
        lit.hasBool = TextToBool(text, lit.boolValue);
        return lit;
    }

    // Raises when the digits do not convert to a double. The stored text is rebuilt from the
    // parsed value, not the token as written, and that text is what string fields compare against.
    Literal NumberLiteral(const Token& t) const {
        Literal lit;
        lit.source = Literal::Source::Number;
        if (!TextToFloat(t.text, lit.number)) Fail(t.pos, "number out of range");
        lit.hasNumber = true;
        lit.isInt = TextToInt(t.text, lit.intValue);
        lit.text = lit.isInt ? std::to_string(lit.intValue) : FloatToText(lit.number);
        return lit;
    }

    // Also carries 1 or 0 as integer and double, so True compares with numeric fields.
    static Literal BoolLiteral(bool value) {
        Literal lit;
        lit.source = Literal::Source::Bool;
        lit.text = value ? "True" : "False";
        lit.hasBool = true;
        lit.boolValue = value;
        lit.hasNumber = true;
        lit.isInt = true;
        lit.intValue = value ? 1 : 0;
        lit.number = value ? 1.0 : 0.0;
        return lit;
    }

    // Both are held by reference, so the Parser must not outlive the text and resolver given to
    // it; Parse uses it only as a temporary.
    const std::string& text_;
    const FilterResolver& resolve_;
    std::vector<Token> tokens_;
    std::size_t cur_ = 0;
    FilterExpression::Program prog_;
};

}  // namespace

FilterExpression FilterExpression::Parse(const std::string& text, const FilterResolver& resolve) {
    FilterExpression result;
    // Blank or whitespace-only text leaves program_ null, which Evaluate treats as accepting every
    // row.
    if (Trim(text).empty()) return result;
    result.program_ = std::make_shared<const Program>(Parser(text, resolve).Run());
    return result;
}

bool FilterExpression::Evaluate(const FilterRowReader& row) const {
    // With no program, every row passes.
    return program_ == nullptr || program_->Eval(program_->root, row);
}

}  // namespace qor::platform
