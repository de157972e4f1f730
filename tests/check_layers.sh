#!/usr/bin/env bash
# Checks that the libraries in src/ depend on each other downwards only:
#
#   app -> document, format, search, panels -> widgets -> model -> system -> Qt
#
# A folder may include ("folder/file.h") and link (velkor_folder) itself and
# the folders below it; document, format, search and panels sit side by side
# and do not reach each other. Nothing in system and model uses a widget: no
# header of QtWidgets, QtPrintSupport or another widget module of Qt, and no
# link to those modules.
#
# Usage: check_layers.sh SRC QT_HEADERS [LIBRARY=DEPENDENCY,DEPENDENCY...]...
#   SRC         the src folder
#   QT_HEADERS  Qt's include folder (the one holding QtCore, QtGui, QtWidgets)
#   LIBRARY=... what the library links, as CMake lists it (tests/layers.cmake);
#               LIBRARY=- for a folder that builds no library
# Prints every file that breaks a rule, with the rule, and exits 1 if any
# does.
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: check_layers.sh SRC QT_HEADERS [LIBRARY=DEPS...]..." >&2; exit 2; }
src=${1%/}
qt=${2%/}
shift 2

# What each folder may use, itself included.
declare -A allowed=(
  [system]="system"
  [model]="model system"
  [widgets]="widgets model system"
  [search]="search widgets model system"
  [document]="document widgets model system"
  [format]="format widgets model system"
  [panels]="panels widgets model system"
  [app]="app document format search panels widgets model system"
)
# The folders that build no widget.
declare -A without_widgets=([system]=1 [model]=1)

failures=0
broken() {
  echo "$*"
  failures=$((failures + 1))
}

may_use() {  # may_use FOLDER OTHER
  [[ " ${allowed[$1]} " == *" $2 "* ]]
}

# The widget modules' headers: every header in QtWidgets, QtPrintSupport and
# Qt*Widgets that QtCore and QtGui do not have too (QtWidgets still carries
# forwarding headers such as qaction.h for classes that moved to QtGui).
[ -d "$qt/QtWidgets" ] || { echo "FAIL: no QtWidgets headers in $qt" >&2; exit 1; }
declare -A widget_module=() widget_header=()
for dir in "$qt"/Qt*Widgets "$qt/QtPrintSupport"; do
  [ -d "$dir" ] || continue
  widget_module[${dir##*/}]=1
  for header in "$dir"/*; do
    name=${header##*/}
    [ -e "$qt/QtGui/$name" ] || [ -e "$qt/QtCore/$name" ] || widget_header[$name]=${dir##*/}
  done
done
[ -n "${widget_header[QWidget]:-}" ] || { echo "FAIL: QWidget is not among the headers in $qt/QtWidgets" >&2; exit 1; }

# Includes.
include='include[[:space:]]*[<"]([^>"]+)[>"]'
for dir in "$src"/*/; do
  folder=$(basename "$dir")
  if [ -z "${allowed[$folder]:-}" ]; then
    broken "src/$folder: not a layer; give it its place in tests/check_layers.sh"
    continue
  fi
  while IFS= read -r hit; do
    file=${hit%%:*}; rest=${hit#*:}
    line=${rest%%:*}; text=${rest#*:}
    [[ $text =~ $include ]] || continue
    path=${BASH_REMATCH[1]}
    where="${file#"$src"/}:$line"
    # "../widgets/richedit.h" names the same header as "widgets/richedit.h".
    target=$path
    while [[ $target == ./* || $target == ../* ]]; do target=${target#*/}; done
    first=${target%%/*}
    [ -n "$first" ] || first=/
    if [[ $target == */* && -n "${allowed[$first]:-}" ]] && ! may_use "$folder" "$first"; then
      broken "src/$where: includes \"$path\": $folder may include only ${allowed[$folder]}"
    fi
    if [ -n "${without_widgets[$folder]:-}" ]; then
      if [[ $target == */* && -n "${widget_module[$first]:-}" ]] ||
         [[ $target != */* && -n "${widget_header[$target]:-}" ]]; then
        broken "src/$where: includes <$path> from ${widget_header[$target]:-$first}: nothing in $folder uses a widget"
      fi
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$dir" \
             --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.inl' || true)
done

# Links.
for entry in "$@"; do
  library=${entry%%=*}
  folder=${library#velkor_}
  [ -n "${allowed[$folder]:-}" ] || continue
  deps=${entry#*=}
  if [ "$deps" = "-" ]; then
    broken "src/$folder: builds no library $library"
    continue
  fi
  IFS=, read -ra list <<<"$deps"
  for dep in "${list[@]}"; do
    dep=${dep#'$<LINK_ONLY:'}; dep=${dep%'>'}
    other=${dep#velkor_}
    if [[ $dep == velkor_* && -n "${allowed[$other]:-}" ]] && ! may_use "$folder" "$other"; then
      broken "$library links $dep: $folder may use only ${allowed[$folder]}"
    fi
    if [[ -n "${without_widgets[$folder]:-}" && $dep =~ ^Qt6?::(.*Widgets|PrintSupport)$ ]]; then
      broken "$library links $dep: nothing in $folder uses a widget"
    fi
  done
done

if [ "$failures" -gt 0 ]; then
  echo "FAIL: $failures dependencies against the layers"
  exit 1
fi
echo "PASS: src/ depends downwards only"
