#!/usr/bin/env bash
# Which folder may use which: the platform knows only the program it runs, the formats library is
# shared by the tools and the page and depends on neither, and the page takes nothing from the
# command-line tools. Checked on the includes and on the build files' source paths.
# Usage: check_layers.sh SOURCE_DIR
set -uo pipefail
cd "$1"

status=0
# forbid FOLDER PATTERN: no C/C++ include or CMake source path in FOLDER that matches PATTERN.
forbid() {
    local folder=$1 pattern=$2 found
    found=$(grep -rnE --include='*.c' --include='*.cpp' --include='*.h' \
        "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($pattern)/" "$folder"
        grep -rnE --include='CMakeLists.txt' --include='*.cmake' \
        "(CMAKE_SOURCE_DIR\}|\.\.)/($pattern)/" "$folder")
    if [ -n "$found" ]; then
        echo "check_layers: $folder/ must not use $pattern/:" >&2
        echo "$found" >&2
        status=1
    fi
}

forbid platform 'tools|formats|web'
forbid formats 'tools|web|platform|viewer|display|animation|palette'
forbid web 'tools'

[ $status -eq 0 ] && echo "check_layers: platform/, formats/ and web/ keep to their layers"
exit $status
