#!/usr/bin/env bash
# Runs the link given as the arguments. A shared library is linked so that each reference inside it binds to its
# own definition, except a reference to a variable: that stays open to interposition, so that a variable which a
# program or another library defines as well (an inline one, a static of a template) is one in the process. Its
# tables of virtual functions and type descriptions are bound too, which spares the loader a search by name for
# each of them at every start; they are never written, and a type is matched by its name.
set -euo pipefail

output=
shared=false
objects=()
previous=
for word in "$@"; do
    case $word in
    -shared) shared=true ;;
    *.o) objects+=("$word") ;;
    esac
    if [[ $previous == -o ]]; then
        output=$word
    fi
    previous=$word
done
if [[ $shared == false || -z $output || ${#objects[@]} -eq 0 ]]; then
    exec "$@"
fi

variables=$("${NM:-nm}" -P -g --defined-only "${objects[@]}" |
    awk '$2 ~ /^[BCDGRSVu]$/ && $1 !~ /^_ZT[CISTV]/ { print "  " $1 ";" }' | sort -u)
if [[ -z $variables ]]; then
    exec "$@" -Wl,-Bsymbolic-functions
fi
list=$output.variables
printf '{\n%s\n};\n' "$variables" >"$list"
exec "$@" -Wl,--dynamic-list="$list"
