#!/bin/sh
# Installs what is needed, builds, and runs the program's main job on an
# embedded SQLite database: a folder of sample files is imported by a task
# file, exported back by another, and the files are compared byte for byte.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only the program: the tests and benchmarks are built by the test command.
cmake --build build -j "$(nproc)" --target quorvane
QV="$PWD/build/quorvane"

DEMO=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-demo-XXXXXX")
mkdir -p "$DEMO/files" "$DEMO/exported"
echo "Demonstration folder: $DEMO"

# Sample files: text, binary, an empty file and a name with blanks.
printf 'Hello from Quorvane.\r\nSecond line.\r\n' > "$DEMO/files/hello.txt"
seq 1 20000 > "$DEMO/files/numbers.csv"
head -c 300000 /dev/urandom > "$DEMO/files/random.bin"
: > "$DEMO/files/empty.dat"
printf '<note><to>you</to></note>\n' > "$DEMO/files/a note.xml"

# An empty file is an empty SQLite database; the table comes from an SQL file.
: > "$DEMO/demo.db"
cat > "$DEMO/create.sql" <<SQL
create table documents (name varchar(200) primary key, content blob);
SQL

# Import task: one row per file, the whole file name in "name".
cat > "$DEMO/import.ilt" <<INI
[SourceDB]
DBType=SQLite
Database=$DEMO/demo.db
[Import]
Schema=
Table=documents
LobField=content
LoadFolder=$DEMO/files
IncludeSubFolder=0
NameField=name
HasFolderField=0
FolderField=
IncludeNameExt=1
ImportType=0
ExtType=0
Ext=
INI

# Export task: a query splits the stored name into file name and extension.
cat > "$DEMO/export.elt" <<INI
[SourceDB]
DBType=SQLite
Database=$DEMO/demo.db
[Export]
FromType=1
Schema=
Table=documents
Where=
Query=select content, substr(name, 1, length(name) - length(ext) - 1) as base, ext from (select name, content, replace(name, rtrim(name, replace(name, '.', '')), '') as ext from documents)
LobField=content
NameType=0
NameField=base
ExtType=0
ExtField=ext
Ext=
UnloadFolder=$DEMO/exported
SubFolderCreateType=0
SubCount=100
SubField=
INI

LOG="$DEMO/demo.log"
status=0
echo
echo "\$ quorvane source_db_type=SQLite sqlite_database=demo.db sql=create.sql logfile=demo.log"
"$QV" source_db_type=SQLite sqlite_database="$DEMO/demo.db" sql="$DEMO/create.sql" logfile="$LOG" || status=$?
echo "exit code $status"
echo "\$ quorvane task=import.ilt logfile=demo.log"
"$QV" task="$DEMO/import.ilt" logfile="$LOG" || status=$?
echo "exit code $status"
echo "\$ quorvane task=export.elt logfile=demo.log"
"$QV" task="$DEMO/export.elt" logfile="$LOG" || status=$?
echo "exit code $status"

echo
echo "---- demo.log ----"
cat "$LOG"
echo "------------------"
echo
failed=0
for f in "$DEMO/files/"*; do
  name=$(basename "$f")
  if cmp -s "$f" "$DEMO/exported/$name"; then
    echo "same bytes: $name"
  else
    echo "DIFFERENT:  $name"; failed=1
  fi
done
if [ "$status" -ne 0 ] || [ "$failed" -ne 0 ]; then
  echo "Demonstration FAILED"
  exit 1
fi
echo "Demonstration OK: every file went into demo.db and came back unchanged."
