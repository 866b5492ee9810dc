/*
 * Finds query hits in plain lines, turns them into color marks, and writes those marks, or
 * replacements, into lines. QueryManager::find runs every literal and pattern query and collects
 * hits as character or byte intervals. It merges each kind with optimize_intervals and emits
 * open/close marks sorted by descending position, with code_rank ordering the codes at one
 * position. highlight_line and highlight_plain_bytes consume such marks. LineReplacer applies each
 * query's replacement in turn to the result of the previous one, carrying the display and plain
 * lines together. Its const methods reuse buffers held by their object.
 */
#include "service/query/query_engine.hpp"

#include <algorithm>

#include "service/text/utf8.hpp"

namespace velmora {

namespace {

// Order of the mark codes at one position: descending by their key text, that is
// "reset_matched", "reset_found", "matched_pattern", "found_keyword".
int code_rank(CKW code) {
    // In the descending sort, higher ranks come first, so at one position the closing codes
    // precede the opening codes. highlight_plain_bytes emits them in that order.
    switch (code) {
        case CKW::RESET_MATCHED:
            return 3;
        case CKW::RESET_FOUND:
            return 2;
        case CKW::MATCHED:
            return 1;
        default:
            return 0;
    }
}

void add_marks(const std::vector<QueryHit>& hits, CKW open, CKW close,
               std::vector<KeywordMark>& marks) {
    if (hits.empty()) return;
    std::vector<Interval> intervals;
    intervals.reserve(hits.size());
    for (const QueryHit& h : hits) intervals.push_back(h.interval);
    // Merging makes overlapping or touching hits of one kind yield a single open/close pair. The
    // pairs then alternate in ascending position.
    intervals = optimize_intervals(std::move(intervals));
    marks.reserve(marks.size() + 2 * intervals.size());
    for (const Interval& iv : intervals) {
        marks.push_back({iv.start, open});
        marks.push_back({iv.end, close});
    }
}

void sort_by_start(std::vector<QueryHit>& hits) {
    auto by_start = [](const QueryHit& a, const QueryHit& b) {
        return a.interval.start < b.interval.start;
    };
    // One query gives its hits in order already.
    if (std::is_sorted(hits.begin(), hits.end(), by_start)) return;
    // A stable sort keeps hits with equal starts in query order.
    std::stable_sort(hits.begin(), hits.end(), by_start);
}

}  // namespace

void Keywords::clear() {
    marks.clear();
    found.clear();
    matched.clear();
    errors.clear();
}

std::vector<Interval> optimize_intervals(std::vector<Interval> intervals) {
    if (intervals.empty()) return intervals;
    auto by_start_end = [](const Interval& a, const Interval& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    };
    if (!std::is_sorted(intervals.begin(), intervals.end(), by_start_end)) {
        std::sort(intervals.begin(), intervals.end(), by_start_end);
    }
    std::vector<Interval> merged;
    merged.push_back(intervals.front());
    // The loop starts with the front interval itself, which merges with its own copy harmlessly.
    // Touching intervals merge: [0,3), [3,5), [7,8) becomes [0,5), [7,8). A nested interval leaves
    // top.end unchanged through the max.
    for (const Interval& iv : intervals) {
        Interval& top = merged.back();
        if (top.start <= iv.start && iv.start <= top.end) {
            top.end = std::max(top.end, iv.end);
        } else {
            merged.push_back(iv);
        }
    }
    return merged;
}

QueryManager::QueryManager(std::vector<Query> highlight_queries)
    : queries_(std::move(highlight_queries)) {
    for (const Query& q : queries_) {
        // literals_ runs parallel to queries_ and holds null for pattern queries, so find indexes
        // both by i.
        literals_.push_back(
            q.is_literal() ? std::make_unique<LiteralMatcher>(q.text(), q.ignore_case) : nullptr);
    }
}

Keywords QueryManager::find_keywords(std::string_view plain_line) const {
    Keywords out;
    find_keywords(plain_line, out);
    return out;
}

void QueryManager::find_keywords(std::string_view plain_line, Keywords& out) const {
    find(plain_line, out, false);
}

void QueryManager::find_keyword_bytes(std::string_view plain_line, Keywords& out) const {
    find(plain_line, out, true);
}

bool QueryManager::finds_bytes() const {
    // True when no literal query ignores case.
    return std::none_of(literals_.begin(), literals_.end(),
                        [](const auto& literal) { return literal && literal->ignore_case(); });
}

void QueryManager::find(std::string_view plain_line, Keywords& out, bool in_bytes) const {
    // Results of an earlier call are cleared, so one Keywords object can be reused.
    out.clear();
    for (std::size_t i = 0; i < queries_.size(); ++i) {
        const Query& q = queries_[i];
        if (literals_[i]) {
            // intervals_ and scratch_ belong to the manager and are reused by every call.
            intervals_.clear();
            if (in_bytes) {
                literals_[i]->find_overlapping_bytes(plain_line, intervals_);
            } else {
                literals_[i]->find(plain_line, true, intervals_, scratch_);
            }
            out.found.reserve(out.found.size() + intervals_.size());
            for (const Interval& iv : intervals_) out.found.push_back({q.text(), iv});
            continue;
        }
        const Regex& pattern = q.pattern();
        std::vector<Regex::Match> matches;
        try {
            matches = pattern.find_all(plain_line);
        } catch (const RegexError& e) {
            out.errors.emplace_back(e.what());
            continue;
        }
        if (matches.empty()) continue;
        if (in_bytes) {
            for (const Regex::Match& m : matches)
                out.matched.push_back({pattern.pattern(), {m.start(), m.end()}});
            continue;
        }
        // Outside byte mode, the regex byte offsets become character positions through one cursor
        // per line.
        utf8::PositionCursor cursor(plain_line);
        for (const Regex::Match& m : matches) {
            std::size_t s = cursor.to_char(m.start());
            std::size_t e = cursor.to_char(m.end());
            out.matched.push_back({pattern.pattern(), {s, e}});
        }
    }
    // With nothing found, `marks` stays as cleared.
    if (out.found.empty() && out.matched.empty()) return;
    sort_by_start(out.found);
    sort_by_start(out.matched);
    add_marks(out.found, CKW::FOUND, CKW::RESET_FOUND, out.marks);
    add_marks(out.matched, CKW::MATCHED, CKW::RESET_MATCHED, out.marks);
    auto descending = [](const KeywordMark& a, const KeywordMark& b) {
        if (a.position != b.position) return a.position > b.position;
        return code_rank(a.code) > code_rank(b.code);
    };
    // The marks of one kind come in ascending order: reversed they are already in place.
    if (out.matched.empty() || out.found.empty()) {
        std::reverse(out.marks.begin(), out.marks.end());
        if (std::is_sorted(out.marks.begin(), out.marks.end(), descending)) return;
    }
    std::sort(out.marks.begin(), out.marks.end(), descending);
}

LineReplacer::LineReplacer(const std::vector<Query>& queries,
                           const std::vector<std::string>& replacements) {
    // Queries or replacements without a partner at the same index are ignored.
    std::size_t n = std::min(queries.size(), replacements.size());
    for (std::size_t i = 0; i < n; ++i) {
        Entry e{queries[i], replacements[i], nullptr, nullptr};
        if (e.query.is_literal()) {
            e.literal = std::make_unique<LiteralMatcher>(e.query.text(), e.query.ignore_case);
        } else {
            // A pattern's replacement text is compiled into a template once, here.
            e.pattern_template =
                std::make_unique<ReplaceTemplate>(e.replacement, e.query.pattern());
        }
        entries_.push_back(std::move(e));
    }
}

bool LineReplacer::apply(std::string_view line, const ColorDic& colors, std::string& display,
                         std::string& plain, std::vector<std::string>* errors) const {
    AnsiLine& layout = layout_;
    // layout_ is reused across calls, and assign keeps its buffers.
    layout.assign(line);
    std::string_view cur_display = line;
    std::string_view cur_plain = layout.plain();
    std::string own_display;  // the current lines once something was replaced
    std::string own_plain;
    bool changed = false;

    std::vector<Interval>& hits = hits_;  // byte intervals of the current plain line
    std::vector<Regex::Match>& matches = matches_;
    std::string& scratch = scratch_;
    std::string& expansion = expansion_;
    const std::string& replace_color = colors[CKW::REPLACE];
    const std::string& reset_all = colors[CKW::RESET_ALL];

    for (const Entry& entry : entries_) {
        hits.clear();
        matches.clear();
        if (entry.literal) {
            entry.literal->find_bytes(cur_plain, hits, scratch);
        } else {
            try {
                matches = entry.query.pattern().find_all(cur_plain);
            } catch (const RegexError& e) {
                // Without an errors vector, the regex error propagates. With one, it is recorded
                // and only this entry is skipped.
                if (errors == nullptr) throw;
                errors->emplace_back(e.what());
                continue;
            }
            // hits[k] comes from matches[k], and the template expansion below relies on that
            // pairing.
            for (const Regex::Match& m : matches) hits.push_back({m.start(), m.end()});
        }
        if (hits.empty()) continue;

        // The layout already describes the original line; it is recomputed only after a
        // replacement has changed the display line.
        if (changed) layout.assign(cur_display);
        StyleMap styles;
        if (layout.has_sequences()) styles = StyleMap(layout, reset_all);

        std::string new_display;
        std::string new_plain;
        new_display.reserve(cur_display.size() +
                            hits.size() * (replace_color.size() + reset_all.size() + 8));
        new_plain.reserve(cur_plain.size());
        std::size_t prev_display = 0;
        std::size_t prev_plain = 0;
        for (std::size_t k = 0; k < hits.size(); ++k) {
            std::size_t s = std::min(hits[k].start, cur_plain.size());
            // The hit is clamped to the current plain line, with e ≥ s.
            std::size_t e = std::min(std::max(hits[k].end, s), cur_plain.size());
            if (s < prev_plain) continue;  // never overlaps; kept safe for odd input
            // display_offset lands after the sequences standing before a character, so a sequence
            // right before the hit stays in front of the replacement color. The max with
            // prev_display keeps the copied ranges from going backwards.
            std::size_t ds = std::max(layout.display_offset(s), prev_display);
            std::size_t de = std::max(layout.display_offset(e), ds);
            std::string_view replacement = entry.replacement;
            if (!entry.literal) {
                expansion.clear();
                entry.pattern_template->expand(matches[k], cur_plain, expansion);
                replacement = expansion;
            }
            new_display.append(cur_display.substr(prev_display, ds - prev_display));
            new_display.append(replace_color);
            new_display.append(replacement);
            new_display.append(reset_all);
            // The display bytes between ds and de, meaning the hit and any sequences inside it,
            // are dropped. After the reset, the style in force at the hit end is written again.
            // For example, "\x1b[31mfoo bar" with "foo" replaced by "X" gives "\x1b[31m", REPLACE,
            // "X", RESET_ALL, then "\x1b[31m bar", and the plain line "X bar".
            if (layout.has_sequences()) new_display.append(styles.at_byte(e));
            new_plain.append(cur_plain.substr(prev_plain, s - prev_plain));
            new_plain.append(replacement);
            prev_display = de;
            prev_plain = e;
        }
        new_display.append(cur_display.substr(prev_display));
        new_plain.append(cur_plain.substr(prev_plain));
        own_display = std::move(new_display);
        own_plain = std::move(new_plain);
        // The next entry searches the replaced lines. cur_* now view own_*, which is overwritten
        // only after new_* has been fully built from the old text.
        cur_display = own_display;
        cur_plain = own_plain;
        changed = true;
    }
    // Without a change, `display` and `plain` are left untouched.
    if (!changed) return false;
    display = std::move(own_display);
    plain = std::move(own_plain);
    return true;
}

std::pair<std::string, std::string> replace_queries_in_line(
    std::string_view line, const std::vector<Query>& queries,
    const std::vector<std::string>& replacements, const ColorDic& colors) {
    std::pair<std::string, std::string> result;
    LineReplacer replacer(queries, replacements);
    // For an unchanged line, the display is the line and the plain text is its stripped form.
    if (!replacer.apply(line, colors, result.first, result.second)) {
        result.first.assign(line);
        result.second = remove_ansi_codes_from_line(line);
    }
    return result;
}

std::string highlight_line(std::string_view display, const std::vector<KeywordMark>& marks,
                           const ColorDic& colors) {
    AnsiLine line(display);
    return highlight_line(line, marks, colors);
}

std::string highlight_line(const AnsiLine& line, const std::vector<KeywordMark>& marks,
                           const ColorDic& colors) {
    std::string_view display = line.display();
    if (marks.empty()) return std::string(display);

    StyleMap styles;
    std::vector<std::size_t> changes;
    // Without sequences, `styles` stays empty, so at() returns "" and no change positions exist.
    if (line.has_sequences()) {
        styles = StyleMap(line, colors[CKW::RESET_ALL]);
        changes = styles.change_positions();
    }

    // Each insertion stands just before the plain character at `anchor`, after the sequences
    // already there; insertions at one anchor keep the order in which the marks produced them.
    struct Insertion {
        std::size_t anchor;
        const std::string* first;
        std::string_view second;
    };
    std::vector<Insertion> insertions;
    insertions.reserve(marks.size() * 2);
    std::vector<std::size_t> closing_found;
    std::vector<std::size_t> closing_matched;
    std::size_t opened_found = 0;
    std::size_t opened_matched = 0;
    for (const KeywordMark& mark : marks) {
        const std::string& color = colors[mark.code];
        if (mark.code == CKW::RESET_FOUND || mark.code == CKW::RESET_MATCHED) {
            // A closing color is followed by the line's own style at that position, so the line's
            // colors resume there.
            insertions.push_back({mark.position, &color, styles.at(mark.position)});
            (mark.code == CKW::RESET_FOUND ? closing_found : closing_matched)
                .push_back(mark.position);
            continue;
        }
        // The k-th opening mark of a kind closes at the k-th closing mark of that kind.
        std::vector<std::size_t>& closings =
            mark.code == CKW::FOUND ? closing_found : closing_matched;
        std::size_t& opened = mark.code == CKW::FOUND ? opened_found : opened_matched;
        std::size_t s = mark.position;
        // Marks from QueryManager::find arrive in descending order, and one kind's intervals are
        // merged. Each kind's closing mark is therefore met just before its opening mark, so the
        // counters pair them. Without a closing mark, the span is empty.
        std::size_t e = opened < closings.size() ? closings[opened] : s;
        ++opened;
        // Re-apply the mark's color after every style change inside the span, so that it wins
        // over the line's own colors there.
        auto lo = std::upper_bound(changes.begin(), changes.end(), s);
        // lo is the first change after s, and hi is the first change at or after e, so only
        // changes strictly inside the span get a re-applied color. For s 2, e 8 and changes
        // {2,5,8}, the color is re-applied at 5 only.
        auto hi = std::lower_bound(changes.begin(), changes.end(), e);
        for (auto it = hi; it > lo; --it) insertions.push_back({*(it - 1), &color, {}});
        insertions.push_back({s, &color, {}});
    }
    // The stable sort orders insertions by anchor while keeping the order in which insertions at
    // one anchor were made.
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const Insertion& a, const Insertion& b) { return a.anchor < b.anchor; });

    std::size_t extra = 0;
    for (const Insertion& ins : insertions) {
        extra += ins.first->size() + ins.second.size();
    }
    std::string out;
    out.reserve(display.size() + extra);
    std::string_view plain = line.plain();
    utf8::PositionCursor cursor(plain);
    std::size_t copied = 0;
    for (const Insertion& ins : insertions) {
        // The anchor is a character position. It maps to a plain byte and then to the display
        // offset after the sequences there, so the inserted color follows the line's own
        // sequences. Anchors at or past the plain end land at the display end.
        std::size_t at = line.display_offset(cursor.to_byte(ins.anchor));
        // Several insertions at one anchor copy the display text only once.
        if (at > copied) {
            out.append(display.substr(copied, at - copied));
            copied = at;
        }
        out.append(*ins.first);
        out.append(ins.second);
    }
    out.append(display.substr(copied));
    return out;
}

void highlight_plain_bytes(std::string_view line, const std::vector<KeywordMark>& marks,
                           const ColorDic& colors, std::string& out) {
    out.clear();
    // The marks stand in descending positions; the codes at one position go in in their order.
    std::size_t copied = 0;
    std::size_t end = marks.size();
    // Groups are taken from the back of the vector, that is, in ascending position, so the line is
    // copied left to right.
    while (end > 0) {
        std::size_t begin = end - 1;
        const std::size_t position = marks[begin].position;
        while (begin > 0 && marks[begin - 1].position == position) --begin;
        // Positions past the line end are clamped to it, so those marks are appended at the end.
        const std::size_t at = std::min(position, line.size());
        if (at > copied) {
            out.append(line.substr(copied, at - copied));
            copied = at;
        }
        // For example, "abcdefg" with marks [(5,RESET_FOUND),(2,FOUND)] gives "ab" + FOUND + "cde"
        // + RESET_FOUND + "fg".
        for (std::size_t k = begin; k < end; ++k) out.append(colors[marks[k].code]);
        end = begin;
    }
    out.append(line.substr(copied));
}

}  // namespace velmora
