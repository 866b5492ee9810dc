#pragma once
// The pager: pages a list of output lines one screen at a time, with a prompt to quit, skip to
// the next file, show the line number, step, skip and jump. Lines may also come lazily from a
// file, read only as far as the display needs them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "const/colorconstants.hpp"
#include "service/text/encoding.hpp"
#include "service/io/line_reader.hpp"

namespace velmora {

class More {
public:
    explicit More(std::vector<std::string> lines = {});

    void add_line(std::string line) { lines_.push_back(std::move(line)); }
    void add_lines(const std::vector<std::string>& lines);
    /// Switches to lazy loading from the file and loads the first screen.
    void lazy_load_file(const std::string& path, std::string_view encoding = "utf-8",
                        ErrorMode errors = ErrorMode::STRICT);
    /// Pages the lines. Returns when all lines were shown or the user chose "next"; "quit" ends
    /// the process with status 0 (ExitRequest); Ctrl+C at the prompt is a KeyboardInterrupt.
    void step_through();

    /// Reads the terminal size; `step_length` is lines per page after the first (0: a screen).
    static void set_flags(long long step_length);
    static void set_colors(const ColorDic& colors);

    /// Splits a line into display parts of at most t_width visible characters.
    static std::vector<std::string> yield_parts(const std::string& line);

    static long long step_length;
    static long long t_width;
    static long long t_height;
    static std::string COLOR;
    static std::string COLOR_RESET;

private:
    enum class Outcome { CONTINUE, NEXT };
    /// Loads lazily until at least `count` lines are available (or the file ends).
    void load_until(std::size_t count);
    void load_all();
    std::string pause_output(long long percentage, const std::string& info, int clear_size);
    void print_all();

    std::vector<std::string> lines_;
    std::unique_ptr<LineReader> reader_;
};

}  // namespace velmora
