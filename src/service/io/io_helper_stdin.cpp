// Standard input, the missing files of the command line, and the terminal while the standard
// streams are redirected.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "service/io/interrupt.hpp"
#include "service/io/io_helper.hpp"
#include "service/io/io_posix.hpp"
#include "service/io/output.hpp"
#include "service/status/logger.hpp"
#include "service/text/encoding.hpp"
#include "service/text/text_escapes.hpp"
#include "service/text/utf8_codec.hpp"

namespace velmora::IoHelper {

namespace {

// Standard input holds the data being printed (see mark_stdin_as_data).
bool g_stdin_is_data = false;

// A byte read from standard input after a lone CR to see whether LF follows; it belongs to the
// next read. Standard input cannot be "unread" on a pipe.
int g_stdin_pushback = -1;

// Reads one byte from standard input; false at end of input (or on a read failure).
bool read_stdin_byte(char& c) {
    if (g_stdin_pushback >= 0) {
        c = static_cast<char>(g_stdin_pushback);
        g_stdin_pushback = -1;
        return true;
    }
    return io_posix::read_retry(STDIN_FILENO, &c, 1) == 1;
}

// Reads raw bytes of one line: up to and including LF (and, when `cr_ends_line`, a lone CR or
// CR LF). Byte by byte, so that nothing after the line is taken from a pipe.
std::optional<std::string> read_stdin_raw_line(bool cr_ends_line) {
    std::string line;
    char c;
    bool any = false;
    while (read_stdin_byte(c)) {
        any = true;
        line.push_back(c);
        if (c == '\n') break;
        if (c == '\r' && cr_ends_line) {
            char next;
            if (read_stdin_byte(next)) {
                if (next == '\n') {
                    line.push_back(next);
                } else {
                    g_stdin_pushback = static_cast<unsigned char>(next);
                }
            }
            break;
        }
    }
    if (!any) return std::nullopt;
    return line;
}

void strip_line_end(std::string& line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
}

std::string read_all_stdin_bytes() {
    std::string data;
    if (g_stdin_pushback >= 0) {
        data.push_back(static_cast<char>(g_stdin_pushback));
        g_stdin_pushback = -1;
    }
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = io_posix::read_retry(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

bool should_replace(int fd) {
    if (::isatty(fd) == 1) return false;
    // A stream whose terminal test fails (a closed descriptor) counts as a terminal.
    return errno == ENOTTY || errno == EINVAL;
}

}  // namespace

StdinTextReader::StdinTextReader(std::string_view encoding, ErrorMode errors)
    : decoder_(encoding.empty() ? stdin_encoding() : encoding, errors) {
    if (g_stdin_pushback >= 0) {
        char c = static_cast<char>(g_stdin_pushback);
        g_stdin_pushback = -1;
        decoder_.feed(std::string_view(&c, 1), false, decoded_);
    }
}

bool StdinTextReader::input_within(int milliseconds) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    for (;;) {
        int n = ::poll(&in, 1, milliseconds);
        if (n >= 0) return n > 0;
        if (errno != EINTR) return true;  // let the read tell what is wrong
        check_interrupt();
    }
}

void StdinTextReader::translate_line_ends() {
    std::string_view rest = decoded_;
    if (pending_cr_ && !rest.empty()) {
        pending_cr_ = false;
        if (rest.front() == '\n') rest.remove_prefix(1);
    }
    // the text between CRs goes over whole; most input has none
    for (std::size_t cr; (cr = rest.find('\r')) != std::string_view::npos;) {
        text_.append(rest.substr(0, cr));
        text_.push_back('\n');
        rest.remove_prefix(cr + 1);
        if (rest.empty()) {
            pending_cr_ = true;
        } else if (rest.front() == '\n') {
            rest.remove_prefix(1);
        }
    }
    text_.append(rest);
}

std::string_view StdinTextReader::pending() const {
    std::string_view settled = text_;
    while (!settled.empty() && (settled.back() == '\x1a' ||
                                (settled.size() >= 2 && settled[settled.size() - 2] == '\x1a')))
        settled.remove_suffix(1);
    return settled;
}

// CR LF and CR arrive as LF, and a line whose second-to-last character is Ctrl+Z (typed before
// Enter) ends the input.
bool StdinTextReader::read(std::string& lines) {
    if (ended_) return false;
    char buffer[1 << 16];
    ssize_t n = io_posix::read_retry(STDIN_FILENO, buffer, sizeof buffer);
    const bool eof = n <= 0;
    decoder_.feed(std::string_view(buffer, eof ? 0 : static_cast<std::size_t>(n)), eof, decoded_);
    translate_line_ends();
    decoded_.clear();
    // Check every complete line (and at the end the last, unterminated one).
    std::size_t complete = 0;
    for (;;) {
        std::size_t lf = text_.find('\n', std::max(complete, scanned_));
        std::size_t end =
            lf == std::string::npos ? (eof ? text_.size() : std::string::npos) : lf + 1;
        if (end == std::string::npos || end == complete) break;
        if (end - complete >= 2 && text_[end - 2] == '\x1a') {
            lines.append(text_, 0, end - 2);
            text_.clear();
            ended_ = true;
            return true;
        }
        complete = end;
    }
    lines.append(text_, 0, complete);
    text_.erase(0, complete);
    scanned_ = text_.size();
    ended_ = eof;
    return true;
}

std::optional<std::string> read_stdin_line() {
    std::optional<std::string> line = read_stdin_raw_line(false);
    if (line) strip_line_end(*line);
    return line;
}

std::string get_stdin_content(bool one_line, bool binary, std::string_view encoding,
                              ErrorMode errors) {
    if (encoding.empty()) encoding = stdin_encoding();
    if (one_line) {
        std::string line = read_stdin_raw_line(!binary).value_or(std::string());
        strip_line_end(line);
        if (!binary) line = decode(line, encoding, errors);
        if (!line.empty() && line.back() == '\x1a') line.pop_back();
        return line;
    }
    if (binary) return read_all_stdin_bytes();
    std::string text;
    StdinTextReader reader(encoding, errors);
    while (reader.read(text)) {
    }
    return text;
}

std::optional<std::string> stdin_as_unchanged_file() {
    struct stat st {};
    if (g_stdin_pushback >= 0 || ::fstat(STDIN_FILENO, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size <= 0 || ::lseek(STDIN_FILENO, 0, SEEK_CUR) != 0 ||
        !is_utf8_name(stdin_encoding())) {
        return std::nullopt;
    }
    // the same file under a name that other readers (and child processes) can open
    std::string path = "/proc/" + std::to_string(::getpid()) + "/fd/0";
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || named.st_dev != st.st_dev ||
        named.st_ino != st.st_ino) {
        return std::nullopt;
    }
    // small pieces stay in the cache between the read and the three checks of their bytes
    constexpr std::size_t PIECE = 1u << 17;
    const std::unique_ptr<char[]> buffer(new char[PIECE + 3]);
    char* const piece = buffer.get();
    std::size_t carried = 0;  // bytes of a character cut by the end of the last piece
    off_t offset = 0;
    for (;;) {
        check_interrupt();
        const ssize_t n = ::pread(STDIN_FILENO, piece + carried, PIECE, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        const std::size_t size = carried + static_cast<std::size_t>(n);
        std::string_view bytes(piece, size);
        if (offset == 0 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
        if (std::memchr(bytes.data(), '\r', size) != nullptr ||
            std::memchr(bytes.data(), '\x1a', size) != nullptr) {
            return std::nullopt;
        }
        const std::size_t valid = utf8::valid_prefix_length(bytes);
        if (n == 0) return valid == size ? std::optional<std::string>(path) : std::nullopt;
        if (size - valid > 3) return std::nullopt;
        std::memmove(piece, piece + valid, size - valid);
        carried = size - valid;
        offset += n;
    }
}

void copy_stdin_text_to_file(const std::string& path, std::string_view encoding) {
    io_posix::FileDescriptor file(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (file.get() < 0) throw io_posix::os_error(errno, path);
    const auto short_write = [] {
        return IoError(errno, "Not all characters could be written to the file.");
    };
    StdinTextReader reader;
    // the reads are encoded as one text: a byte-order mark goes at the start of the file only
    StreamEncoder encoder(encoding, ErrorMode::STRICT, StreamEncoder::Positions::IN_WHOLE);
    std::string lines;
    for (bool more = true; more;) {
        check_interrupt();
        lines.clear();
        more = reader.read(lines);
        if (lines.empty()) continue;
        if (!io_posix::write_all(file.get(), encoder.encode(lines))) throw short_write();
    }
    if (::close(file.release()) != 0 && errno != EINTR) throw short_write();
}

std::vector<std::string> write_files(const std::vector<std::string>& files,
                                     std::string_view content, std::string_view encoding,
                                     bool binary) {
    std::vector<std::string> written;
    if (files.empty()) return written;
    if (!binary && content.empty()) {
        logger.info("You are about to create an empty file. ", "");
        logger.info("Do you want to continue?");
        std::string enter = "ENTER";
        try {
            if (encode("\u23CE", encoding).size() == 3) enter = "\u23CE";
        } catch (const VelmoraError&) {
        }
        logger.info("[Y/" + enter + "] Yes, Continue       [N] No, Abort :", "");
        out().flush();
        std::string answer;
        if (std::optional<std::string> raw = read_stdin_line()) {
            try {
                answer = decode(*raw, encoding, ErrorMode::STRICT);
            } catch (const VelmoraError&) {
                logger.error("Input is not recognized in the given encoding: " +
                             std::string(encoding));
                answer.assign(1, 'N');
            }
        }
        if (!answer.empty() && !(answer.size() == 1 && (answer[0] == 'y' || answer[0] == 'Y'))) {
            logger.info("Aborting...");
            return written;
        }
    }
    for (const std::string& file : files) {
        std::filesystem::path parent = std::filesystem::path(file).parent_path();
        std::error_code ec;
        bool parent_missing = !parent.empty() && !std::filesystem::exists(parent, ec) && !ec;
        bool ok = false;
        if (parent_missing) {
            ok = create_file(file, content, encoding, binary);
        } else {
            try {
                if (binary) {
                    write_file_bytes(file, content);
                } else {
                    write_file(file, content, encoding);
                }
                ok = true;
            } catch (const IoError& e) {
                if (e.error_number() == ENOENT) {
                    ok = create_file(file, content, encoding, binary);
                } else {
                    logger.error("Error: The file '" + visible_form(file) +
                                 "' could not be written.");
                }
            } catch (const VelmoraError&) {
                logger.error("Error: The file '" + visible_form(file) + "' could not be written.");
            }
        }
        if (ok) written.push_back(file);
    }
    return written;
}

bool create_file(const std::string& path, std::string_view content, std::string_view encoding,
                 bool binary) {
    namespace fs = std::filesystem;
    const std::string directory = fs::path(path).parent_path().string();
    // The directories that do not exist yet, deepest first.
    std::vector<fs::path> missing;
    for (fs::path dir = fs::path(path).parent_path(); !dir.empty(); dir = dir.parent_path()) {
        std::error_code ec;
        if (fs::exists(dir, ec) || ec) break;
        missing.push_back(dir);
        if (dir == dir.parent_path()) break;
    }
    std::vector<fs::path> created;  // in creation order
    auto remove_created = [&created] {
        for (auto it = created.rbegin(); it != created.rend(); ++it) ::rmdir(it->c_str());
    };
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) {
            logger.error("Error: The path '" + visible_form(directory) + "' could not be created.");
            remove_created();
            return false;
        }
        created.push_back(*it);
    }
    try {
        if (binary) {
            write_file_bytes(path, content);
        } else {
            write_file(path, content, encoding);
        }
    } catch (const VelmoraError&) {
        logger.error("Error: The file '" + visible_form(path) + "' could not be written.");
        remove_created();
        return false;
    }
    return true;
}

std::vector<std::string> read_write_files_from_stdin(const std::vector<std::string>& files,
                                                     std::string_view encoding, bool one_line) {
    if (files.empty()) return {};
    std::string message = "The given FILE(s)";
    for (const std::string& file : files) message += "\n\t" + visible_form(file);
    logger.info(message);
    logger.info("do/does not exist. Write the FILE(s) and finish with the ", "");
    logger.info("^D-suffix (Ctrl + D):");
    out().flush();
    std::string text = get_stdin_content(one_line, false);
    return write_files(files, text, encoding);
}

DupStdStreams::DupStdStreams() {
    // Whatever is buffered still belongs to the original standard output.
    out().flush();
    if (should_replace(STDIN_FILENO)) {
        int tty = ::open("/dev/tty", O_RDONLY | O_CLOEXEC);
        if (tty >= 0) {
            backup_in_ = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
            if (backup_in_ >= 0 && ::dup2(tty, STDIN_FILENO) >= 0) {
                tty_in_ = tty;
            } else {
                if (backup_in_ >= 0) ::close(backup_in_);
                backup_in_ = -1;
                ::close(tty);
            }
        }
    }
    if (should_replace(STDOUT_FILENO)) {
        int tty = ::open("/dev/tty", O_WRONLY | O_CLOEXEC);
        if (tty >= 0) {
            backup_out_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
            if (backup_out_ >= 0 && ::dup2(tty, STDOUT_FILENO) >= 0) {
                tty_out_ = tty;
            } else {
                if (backup_out_ >= 0) ::close(backup_out_);
                backup_out_ = -1;
                ::close(tty);
            }
        }
    }
}

DupStdStreams::~DupStdStreams() {
    try {
        out().flush();  // what was written for the terminal goes there
    } catch (...) {
    }
    if (backup_in_ >= 0) {
        ::dup2(backup_in_, STDIN_FILENO);
        ::close(backup_in_);
    }
    if (backup_out_ >= 0) {
        ::dup2(backup_out_, STDOUT_FILENO);
        ::close(backup_out_);
    }
    if (tty_in_ >= 0) ::close(tty_in_);
    if (tty_out_ >= 0) ::close(tty_out_);
}

void mark_stdin_as_data() { g_stdin_is_data = true; }

std::optional<std::string> read_terminal_line() {
    out().flush();
    DupStdStreams terminal;
    // No terminal to ask (a cron job, a CI step, ssh without -t): standard input that holds the
    // data is never read for an answer, or the lines taken would be missing from the output.
    if (!terminal.replaced_input() && g_stdin_is_data && should_replace(STDIN_FILENO))
        return std::nullopt;
    std::string line;
    bool any = false;
    char c;
    for (;;) {
        bool got = terminal.replaced_input() ? io_posix::read_retry(STDIN_FILENO, &c, 1) == 1
                                             : read_stdin_byte(c);
        if (!got) break;
        any = true;
        if (c == '\n') break;
        line.push_back(c);
    }
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return decode(line, "utf-8", ErrorMode::REPLACE);
}

}  // namespace velmora::IoHelper
