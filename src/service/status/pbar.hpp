#pragma once
// A one-line progress bar for long operations (reading very large files, entropy). It is drawn
// on standard error and only when that is a terminal, so that it never mixes with content.

#include <string>

#include "const/colorconstants.hpp"

namespace velmora {

class PBar {
public:
    /// `length` -1 (the default) leaves room for the percentage only; the bar shrinks to the
    /// terminal width.
    explicit PBar(long long total, std::string prefix = "", std::string suffix = "",
                  int decimals = 1, int length = -1, std::string fill_l = "\u2588",
                  std::string fill_r = "-", bool erase = false);

    /// Colors of the done and missing parts (`progressbar_done`, `progressbar_missing`,
    /// `reset_all`), process-wide.
    static void set_colors(const ColorDic& colors);

    /// The scope of one bar: hides the cursor on entry and shows it again (erasing the bar when
    /// asked) on exit, also after a failure. Call it with the current iteration.
    class Session {
      public:
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;
        Session(Session&& other) noexcept : bar_(other.bar_), active_(other.active_) {
            other.active_ = false;
        }
        ~Session();
        void operator()(long long iteration) const;

      private:
        friend class PBar;
        Session(const PBar& bar, bool active) : bar_(&bar), active_(active) {}
        const PBar* bar_;
        bool active_;
    };
    Session init() const;

    /// The bar's text for an iteration: carriage return, prefix, bar, percentage, suffix.
    std::string render(long long iteration) const;
    void print_progress_bar(long long iteration) const;
    void erase_progress_bar() const;

    int length() const { return length_; }

    /// Whether the bar is drawn (standard error is a terminal).
    static bool enabled();

private:
    static void write_stderr(const std::string& text);

    long long total_;
    std::string prefix_, suffix_;
    int decimals_;
    int length_;
    std::string fill_l_, fill_r_;
    bool erase_;

    static std::string COLOR_DONE, COLOR_MISSING, COLOR_RESET;
};

}  // namespace velmora
