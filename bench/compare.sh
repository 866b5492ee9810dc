#!/usr/bin/env bash
# Whole-command comparison of vlx against the standard tools that do the same job, side by side
# in one run, output to a pipe. Prints each ratio (vlx / tool, medians) and peak memory.
# Usage: bench/compare.sh [runs]   (data is made in bench/data/ when missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data="$root/bench/data"
vlx="$root/build/vlx"
runs=${1:-5}
python3 "$root/bench/make_data.py" "$data"
[ -x "$vlx" ] || "$root/scripts/setup"

export VELMORA_CONFIG_DIR
VELMORA_CONFIG_DIR=$(mktemp -d)
trap 'rm -rf "$VELMORA_CONFIG_DIR"' EXIT

status=0
compare() {  # label, vlx command, reference command, allowed ratio
    local label=$1 ours=$2 theirs=$3 limit=$4 json
    json=$(mktemp)
    hyperfine --style none --runs "$runs" --warmup 1 --export-json "$json" \
        "$ours | cat > /dev/null" "$theirs | cat > /dev/null" > /dev/null
    python3 - "$json" "$label" "$limit" <<'PY' || status=1
import json, sys
results = json.load(open(sys.argv[1]))["results"]
ours, theirs = results[0]["median"], results[1]["median"]
ratio = ours / theirs
ok = ratio <= float(sys.argv[3])
print("%-28s vlx %8.3f s   reference %8.3f s   ratio %5.2f (target %s) %s" % (
    sys.argv[2], ours, theirs, ratio, sys.argv[3], "ok" if ok else "MISSED"))
sys.exit(0 if ok else 1)
PY
    rm -f "$json"
}

# Start-up: a 1 KB file, each program started directly (no shell), output to a pipe. The target
# is absolute; cat's time shows what the machine allows at the moment.
startup() {  # label, vlx command, reference command, target median in ms
    local label=$1 ours=$2 theirs=$3 limit=$4 json
    json=$(mktemp)
    hyperfine -N --output=pipe --style none --runs 50 --warmup 5 --export-json "$json" \
        "$ours" "$theirs" > /dev/null
    python3 - "$json" "$label" "$limit" <<'PY' || status=1
import json, sys
results = json.load(open(sys.argv[1]))["results"]
ours, theirs = results[0], results[1]
ok = ours["median"] * 1000 <= float(sys.argv[3])
print("%-28s vlx %6.2f ms (user %.2f, sys %.2f)   reference %6.2f ms   (target %s ms) %s" % (
    sys.argv[2], ours["median"] * 1000, ours["user"] * 1000, ours["system"] * 1000,
    theirs["median"] * 1000, sys.argv[3], "ok" if ok else "MISSED"))
sys.exit(0 if ok else 1)
PY
    rm -f "$json"
}

peak() {  # label, command
    local kb
    kb=$( { /usr/bin/time -f "%M" bash -c "$2 > /dev/null"; } 2>&1 | tail -n 1)
    printf "%-28s peak memory %6d MiB\n" "$1" $((kb / 1024))
}

startup "vlx SMALL (start-up)" "$vlx $data/small.txt" "cat $data/small.txt" 5
compare "vlx FILE" "$vlx $data/text.txt" "cat $data/text.txt" 3
compare "vlx -n FILE" "$vlx -n $data/text.txt" "cat -n $data/text.txt" 3
compare "vlx FILE (short lines)" "$vlx $data/short.txt" "cat $data/short.txt" 3
compare "vlx -n FILE (short lines)" "$vlx -n $data/short.txt" "cat -n $data/short.txt" 3
peak "vlx FILE (100 MB)" "$vlx $data/text.txt"
peak "vlx -n FILE (100 MB)" "$vlx -n $data/text.txt"
exit $status
