#!/usr/bin/env bash
# Checks the relative links of README.md and docs/**/*.md: every linked file exists, and
# every #anchor names a heading of the linked Markdown file (as GitHub makes them) or an
# id of the linked HTML file. Links inside code are not links.
#   tools/check-doc-links.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# The text outside fenced code blocks; prose also drops inline code spans.
outside_fences() { awk '/^[[:space:]]*```/ { code = !code; next } !code' "$1"; }
prose() { outside_fences "$1" | sed 's/`[^`]*`//g'; }
anchors() {
  case "$1" in
    *.md) outside_fences "$1" | sed -n 's/^#\{1,6\}[[:space:]]\{1,\}//p' | tr 'A-Z' 'a-z' |
            sed -e 's/[^a-z0-9 _-]//g' -e 's/ /-/g' ;;
    *.html | *.htm) grep -o 'id="[^"]*"' "$1" | sed 's/^id="\(.*\)"$/\1/' ;;
  esac
}

bad=0 count=0
while IFS= read -r file; do
  dir=$(dirname "$file")
  while IFS= read -r target; do
    case "$target" in "" | *://* | mailto:*) continue ;; esac
    count=$((count + 1))
    path=${target%%#*} anchor=""
    [[ $target == *#* ]] && anchor=${target#*#}
    resolved="$file"
    [ -n "$path" ] && resolved="$dir/$path"
    if [ ! -e "$resolved" ]; then
      echo "$file: link to $target: no such file ($resolved)"; bad=$((bad + 1))
    elif [ -n "$anchor" ] && ! anchors "$resolved" | grep -qxF -- "$anchor"; then
      echo "$file: link to $target: no heading or id \"$anchor\" in $resolved"; bad=$((bad + 1))
    fi
  done < <(prose "$file" | grep -o '\]([^)[:space:]]*)' | sed 's/^](\(.*\))$/\1/')
done < <(printf '%s\n' README.md; find docs -name '*.md' | sort)

echo "$count relative links checked, $bad broken"
((bad == 0))
