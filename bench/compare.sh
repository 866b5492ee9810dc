#!/usr/bin/env bash
# Whole-command comparison of vlx against the standard tools that do the same job, side by side
# in one run, output to a pipe (hyperfine reads it). Prints each ratio (vlx / tool, medians), the
# start-up time and peak memory, and exits non-zero when a target is missed.
# Usage: bench/compare.sh [runs] [parts]   (data is made in bench/data/ when missing; the 1 GB file
# for the memory rows too, from the 100 MB text). The rows run at 100 KB, 8 MB and 100 MB; `parts`
# picks some of 100k,8m,100m,mem (default: all).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data="$root/bench/data"
vlx="$root/build/vlx"
runs=${1:-7}
parts=",${2:-100k,8m,100m,mem},"
wants() { [[ $parts == *",$1,"* ]]; }
python3 "$root/bench/make_data.py" "$data"
[ -x "$vlx" ] || "$root/scripts/setup"
for tool in hyperfine rg xxd strings; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup" >&2; exit 2; }
done
text="$data/text.txt" short="$data/short.txt" bin="$data/binary.bin" small="$data/small.txt"
huge="$data/huge.txt"
if [ ! -f "$huge" ]; then
    for _ in 1 2 3 4 5 6 7 8 9 10; do cat "$text"; done > "$huge.part" && mv "$huge.part" "$huge"
fi

plain_config=$(mktemp -d)
colored_config=$(mktemp -d)
trap 'rm -rf "$plain_config" "$colored_config"' EXIT
mkdir -p "$colored_config/velmora"
printf '[COMMANDS]\n\n[CONSTS]\nstrip_color_on_pipe = "no"\n' > "$colored_config/velmora/vlx.config"
export VELMORA_CONFIG_DIR=$plain_config VELMORA_UPDATE_URL=off

status=0
verdict() {  # measured, limit -> "ok" or "MISSED" (and the status)
    if python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) <= float(sys.argv[2]) else 1)" "$1" "$2"; then
        echo ok
    else
        echo MISSED
    fi
}

medians() {  # hyperfine json -> the median of each command, one per line
    python3 -c 'import json, sys; [print(r["median"]) for r in json.load(open(sys.argv[1]))["results"]]' "$1"
}

compare() {  # label, allowed ratio, vlx command, reference command (both run without a shell)
    local label=$1 limit=$2 ours=$3 theirs=$4 json times ratio mark
    json=$(mktemp)
    hyperfine -N --style none --runs "$runs" --warmup 1 --output=pipe --export-json "$json" \
        "$ours" "$theirs" > /dev/null 2> "$json.log" || { cat "$json.log" >&2; exit 2; }
    rm -f "$json.log"
    mapfile -t times < <(medians "$json")
    rm -f "$json"
    ratio=$(python3 -c "import sys; print('%.2f' % (float(sys.argv[1]) / float(sys.argv[2])))" "${times[0]}" "${times[1]}")
    mark=$(verdict "$ratio" "$limit")
    [ "$mark" = ok ] || status=1
    printf "%-34s vlx %8.3f s   reference %8.3f s   ratio %5s (at most %s) %s\n" \
        "$label" "${times[0]}" "${times[1]}" "$ratio" "$limit" "$mark"
}

# label, vlx command, other command, the other's name, limit in ms, runs, warmup runs: the
# difference of the medians, held within the limit
against() {
    local label=$1 json times ms mark
    json=$(mktemp)
    hyperfine -N --style none --runs "$6" --warmup "$7" --output=pipe --export-json "$json" \
        "$2" "$3" > /dev/null 2> "$json.log" || { cat "$json.log" >&2; exit 2; }
    rm -f "$json.log"
    mapfile -t times < <(medians "$json")
    rm -f "$json"
    ms=$(python3 -c "import sys; print('%.2f' % ((float(sys.argv[1]) - float(sys.argv[2])) * 1000))" "${times[0]}" "${times[1]}")
    mark=$(verdict "$ms" "$5")
    [ "$mark" = ok ] || status=1
    printf "%-34s vlx %8.4f s   %s %8.4f s   +%s ms (at most %s ms) %s\n" \
        "$label" "${times[0]}" "$4" "${times[1]}" "$ms" "$5" "$mark"
}

against_plain() {  # label, vlx command, plain vlx command
    against "$1" "$2" "$3" "plain vlx" 2 $((runs * 4)) 3
}

against_cat() {  # label, vlx command, cat command: start-up held within 1 ms of cat's
    against "$1" "$2" "$3" cat 1 300 20
}

startup() {  # label, limit in ms, command
    local json ms mark
    json=$(mktemp)
    hyperfine -N --style none --runs 100 --warmup 10 --output=pipe --export-json "$json" "$3" \
        > /dev/null 2> "$json.log" || { cat "$json.log" >&2; exit 2; }
    rm -f "$json.log"
    ms=$(python3 -c "import sys; print('%.2f' % (float(sys.argv[1]) * 1000))" "$(medians "$json")")
    rm -f "$json"
    mark=$(verdict "$ms" "$2")
    [ "$mark" = ok ] || status=1
    printf "%-34s median %6s ms (under %s ms) %s\n" "$1" "$ms" "$2" "$mark"
}

peak() {  # label, limit in MiB, command...
    local label=$1 limit=$2 kb mib mark
    shift 2
    local measured
    measured=$(mktemp)
    /usr/bin/time -f "%M" -o "$measured" "$@" > /dev/null 2>/dev/null || true
    kb=$(tail -n 1 "$measured")
    rm -f "$measured"
    mib=$((kb / 1024))
    mark=$(verdict "$mib" "$limit")
    [ "$mark" = ok ] || status=1
    printf "%-34s peak memory %6d MiB (at most %s MiB) %s\n" "$label" "$mib" "$limit" "$mark"
}

# The rows of one size: each vlx command against the standard tool that does the same job.
speed_rows() {  # text file, binary file
    local text=$1 bin=$2
    compare "vlx FILE" 1.5 "$vlx $text" "cat $text"
    compare "vlx -n FILE" 1.0 "$vlx -n $text" "cat -n $text"
    VELMORA_CONFIG_DIR=$colored_config compare "vlx find=the --nb FILE (colors)" 1.0 \
        "$vlx find=the --nb $text" "rg --color=always --passthru the $text"
    VELMORA_CONFIG_DIR=$colored_config compare "vlx -g find=the FILE (colors)" 1.0 \
        "$vlx -g find=the $text" "grep --color=always the $text"
    # standard input is read as it arrives; both sides go through a shell for the redirection
    compare "vlx - -n < FILE (piped)" 1.0 "bash -c '$vlx - -n < $text'" "bash -c 'cat -n < $text'"
    compare "vlx -u FILE" 1.0 "$vlx -u $text" "uniq -c $text"
    compare "vlx -r FILE" 2.0 "$vlx -r $text" "tac $text"
    compare "vlx --sort FILE" 1.0 "$vlx --sort $text" "sort -f $text"
    compare "vlx --hexview BIN" 0.5 "$vlx --hexview $bin" "xxd $bin"
    compare "vlx --binview BIN" 0.5 "$vlx --binview $bin" "xxd -b $bin"
    compare "vlx -B --b64e BIN" 2.0 "$vlx -B --b64e $bin" "base64 -w0 $bin"
    compare "vlx --strings BIN" 1.0 "$vlx --strings $bin" "strings -n 4 $bin"
    compare "vlx -m BIN" 0.6 "$vlx -m $bin" \
        "bash -c 'md5sum $bin; sha1sum $bin; sha256sum $bin; sha512sum $bin'"
}

# At 100 KB start-up dominates: each option set is held against plain vlx on the same file.
small_rows() {  # text file, binary file
    local text=$1 bin=$2 options
    for options in "-n" "find=the --nb" "-g find=the" "-u" "-r" "--sort"; do
        against_plain "vlx $options FILE" "$vlx $options $text" "$vlx $text"
    done
    against_plain "vlx - -n < FILE (piped)" "bash -c '$vlx - -n < $text'" "bash -c '$vlx - < $text'"
    for options in "--hexview" "--binview" "-B --b64e" "--strings" "-m"; do
        against_plain "vlx $options BIN" "$vlx $options $bin" "$vlx $bin"
    done
}

if wants 100k; then
    echo "== speed at 100 KB (medians, output to a pipe; within 2 ms of plain vlx) =="
    small_rows "$data/text_100k.txt" "$data/binary_100k.bin"
    startup "vlx SMALL (start-up)" 5 "$vlx $small"
    head -c 1024 "$small" > "$data/one_kb.txt"
    against_cat "vlx 1 KB FILE (start-up)" "$vlx $data/one_kb.txt" "cat $data/one_kb.txt"
fi
if wants 8m; then
    echo "== speed at 8 MB (medians of $runs runs, output to a pipe) =="
    speed_rows "$data/text_8m.txt" "$data/binary_8m.bin"
fi
if wants 100m; then
    echo "== speed at 100 MB (medians of $runs runs, output to a pipe) =="
    speed_rows "$text" "$bin"
    compare "vlx FILE (short lines)" 1.5 "$vlx $short" "cat $short"
    compare "vlx -n FILE (short lines)" 1.0 "$vlx -n $short" "cat -n $short"
fi
wants mem || exit $status

echo "== peak memory =="
for options in "" "-n" "find=x --nb" "-l" "--hexview" "-B" "trunc=1000:9000000 -e"; do
    # shellcheck disable=SC2086
    peak "vlx $options FILE (1 GB)" 64 "$vlx" $options "$huge"
done
# standard input keeps no more than a piece, whatever comes: streamed as it arrives, or copied
# into a temporary file where a step needs one (-n: the number width follows the line count)
peak "vlx - -n < FILE (1 GB)" 64 bash -c "\"$vlx\" - -n < \"$huge\""
for options in "" "find=the --nb" "-g find=the" "-e --chr" "--strings" "-B --b64e"; do
    peak "cat FILE | vlx - $options (1 GB)" 64 bash -c "cat \"$huge\" | \"$vlx\" - $options"
done
# a line of any length goes out in parts: the binary holds a 50 MB run without a line end, and
# one line of 1 GB is piped in
peak "vlx BIN (100 MB)" 64 "$vlx" "$bin"
peak "one 1 GB line | vlx -" 64 bash -c "head -c 1000000000 /dev/zero | tr '\\0' a | \"$vlx\" -"
# options that need the whole content stay within about twice the input (100 MB)
for options in "--sort" "-r" "-u" "--sf" "-p" "--sortl"; do
    # shellcheck disable=SC2086
    peak "vlx $options FILE (100 MB)" 200 "$vlx" $options "$text"
done
exit $status
