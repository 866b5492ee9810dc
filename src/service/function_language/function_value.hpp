#pragma once
// The values of the transform prompt's function language (texts, 64-bit integers and truth
// values), its failures, and the limits that keep every evaluation small in time and memory.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora {

/// A failure while building or applying a function; what() is the message the user sees.
class FunctionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Text lengths count characters.
struct FunctionLimits {
    std::size_t query_length = 1000;
    int nesting = 64;
    /// The longest text an operation may produce (16 MiB worth of characters).
    std::size_t text_length = std::size_t{16} << 20;
    /// All texts that one application of a function produces together: a bound on its memory
    /// and time whatever the query chains.
    std::size_t produced_total = std::size_t{64} << 20;
};

/// A text is a view: into a buffer the value shares (slices and strips copy nothing), into a
/// literal of the function, or into the text the function is applied to.
struct Value {
    enum class Type { TEXT, INTEGER, TRUTH };

    Type type = Type::TRUTH;
    long long integer = 0;
    bool truth = false;
    std::u32string_view text;
    /// Keeps `text` alive when the value owns it; empty for the parameter's text.
    std::shared_ptr<const std::u32string> owner;

    static Value of_integer(long long v);
    static Value of_truth(bool v);
    /// A view that `owner` keeps alive (empty owner: the caller keeps it alive).
    static Value of_view(std::u32string_view text, std::shared_ptr<const std::u32string> owner);
    static Value of_text(std::u32string text);
    /// The same buffer, a part of it.
    Value part(std::u32string_view piece) const { return of_view(piece, owner); }
};

/// "text", "integer", "truth value": the names the error messages use.
std::string_view type_name(Value::Type type);

/// Counts the texts that one application of a function produces.
class TextBudget {
  public:
    explicit TextBudget(const FunctionLimits& limits) : limits_(limits) {}
    /// Throws "result too long" unless a text of `length` characters may still be produced;
    /// counts it otherwise.
    void reserve(std::size_t length);
    /// The longest text that may be produced now (for results whose length shows only while
    /// they are built).
    std::size_t available() const;

  private:
    const FunctionLimits& limits_;
    std::size_t produced_ = 0;
};

[[noreturn]] void fail_result_too_long();
[[noreturn]] void fail_integer_range();
/// "unsupported operand types for {op}: {a} and {b}"
[[noreturn]] void fail_operands(std::string_view op, Value::Type a, Value::Type b);
/// "unsupported operand type for {op}: {a}" (unary operators, conditions, functions)
[[noreturn]] void fail_operand(std::string_view op, Value::Type a);

}  // namespace velmora
