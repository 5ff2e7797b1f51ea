#!/bin/sh
# The task forms against the command line: 10,000 small files imported into
# SQLite and exported again, once through the "Import Lob" / "Export Lob"
# form (offscreen, progress display and event pass after every record) and
# once by the program's command line on the same task file. Prints the
# times (best of five, alternating) and the ratios: the form's whole
# process (window system start and form included) and the run inside the
# form (Import/Export pressed to summary shown), each against the whole
# command-line process.
#   sh bench/taskforms_bench.sh [build dir]
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
QV="$BUILD/quorvane"
FORMS="$BUILD/qv_taskforms_bench"
[ -x "$QV" ] && [ -x "$FORMS" ] || cmake --build "$BUILD" --target quorvane qv_taskforms_bench >/dev/null
QV=$(realpath "$QV"); FORMS=$(realpath "$FORMS")
W=$(mktemp -d /tmp/qv-forms-bench-XXXXXX)
trap 'rm -rf "$W"' EXIT
# The forms keep their recent lists in the settings: not the user's.
export HOME="$W/home" XDG_CONFIG_HOME="$W/home/.config" XDG_DATA_HOME="$W/home/.local/share"
mkdir -p "$HOME" "$W/in"
/usr/bin/python3 - "$W/in" <<'PY'
import os, sys
for i in range(10000):
    with open(os.path.join(sys.argv[1], "f%05d.dat" % i), "wb") as f:
        f.write(os.urandom(1024))
PY
db="$W/bench.db"
sqlite3 "$db" "create table t (id integer primary key, name varchar(20), data blob)"
logon="[SourceDB]
DBType=SQLite
Database=$db"
printf '%s\n[Import]\nTable=t\nLobField=data\nLoadFolder=%s\nNameField=name\nImportType=0\nExtType=0\nExt=\n' \
    "$logon" "$W/in" > "$W/import.ilt"
printf '%s\n[Export]\nFromType=0\nTable=t\nLobField=data\nNameType=0\nNameField=name\nExtType=1\nExt=dat\nUnloadFolder=%s\nSubFolderCreateType=0\nSubCount=100\n' \
    "$logon" "$W/out" > "$W/export.elt"

now_ms() { date +%s%3N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 1; printf "%.2f", a / b }'; }
form_import=999999999; cli_import=999999999; form_export=999999999; cli_export=999999999
run_import=999999999; run_export=999999999
run_ms() { grep -o 'form run [0-9]*' "$W/form.txt" | grep -o '[0-9]*$'; }
for round in 1 2 3 4 5; do
    for side in form cli; do
        sqlite3 "$db" "delete from t"; sync
        t0=$(now_ms)
        if [ $side = form ]; then "$FORMS" "$W/import.ilt" >"$W/form.txt"
        else "$QV" task="$W/import.ilt" logfile="$W/import.log"; fi
        t1=$(now_ms); took=$((t1 - t0))
        rows=$(sqlite3 "$db" "select count(*) from t")
        [ "$rows" = 10000 ] || { echo "import by $side gave $rows rows"; exit 1; }
        if [ $side = form ]; then
            [ $took -lt $form_import ] && form_import=$took
            r=$(run_ms); [ "$r" -lt $run_import ] && run_import=$r
        else [ $took -lt $cli_import ] && cli_import=$took; fi

        rm -rf "$W/out"; mkdir -p "$W/out"; sync
        t0=$(now_ms)
        if [ $side = form ]; then "$FORMS" "$W/export.elt" >"$W/form.txt"
        else "$QV" task="$W/export.elt" logfile="$W/export.log"; fi
        t1=$(now_ms); took=$((t1 - t0))
        files=$(ls "$W/out" | wc -l)
        [ "$files" = 10000 ] || { echo "export by $side gave $files files"; exit 1; }
        cmp -s "$W/in/f00042.dat" "$W/out/f00042.dat" || { echo "export by $side changed the bytes"; exit 1; }
        if [ $side = form ]; then
            [ $took -lt $form_export ] && form_export=$took
            r=$(run_ms); [ "$r" -lt $run_export ] && run_export=$r
        else [ $took -lt $cli_export ] && cli_export=$took; fi
    done
done
echo "import 10,000 files: command line ${cli_import} ms; form process ${form_import} ms, ratio $(ratio $form_import $cli_import); run in the form ${run_import} ms, ratio $(ratio $run_import $cli_import)"
echo "export 10,000 files: command line ${cli_export} ms; form process ${form_export} ms, ratio $(ratio $form_export $cli_export); run in the form ${run_export} ms, ratio $(ratio $run_export $cli_export)"
