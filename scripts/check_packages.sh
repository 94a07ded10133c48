#!/usr/bin/env bash
# Checks scripts/packages.txt against releases of this machine's distribution:
# every line must name at least one package that the release has.
#   bash scripts/check_packages.sh                this machine's own package index
#   bash scripts/check_packages.sh trixie bookworm  those releases, read afresh
# A release is read through apt with a state folder of its own, from the
# archive and with the keys that this machine's apt already uses; nothing of
# the machine's own apt state changes.
set -uo pipefail

TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LIST=$TOP/scripts/packages.txt

# The groups of the list, one a line ("a|b").
groups() {
    awk '!/^[[:space:]]*#/ && NF == 2 { print $2 }' "$LIST"
}

# known APT_OPTIONS... -- NAME...: the names that the index has a version of,
# one a line; one look-up for them all, as each reads the whole index.
known() {
    local i
    for ((i = 1; i <= $#; i++)); do [ "${!i}" = "--" ] && break; done
    apt-cache "${@:1:i-1}" policy "${@:i+1}" 2>/dev/null |
        awk '/^[^ ].*:$/ { name = substr($0, 1, length($0) - 1) }
             /^  Candidate:/ && $2 != "(none)" { print name }'
}

# check LABEL APT_OPTIONS...: one line per group, and 1 when a group has no name.
check() {
    local label=$1 bad=0 group name chosen
    shift
    local all
    all=$(known "$@" -- $(groups | tr '|' ' '))
    while read -r group; do
        chosen=""
        for name in ${group//|/ }; do
            if grep -qx -- "$name" <<<"$all"; then
                chosen=$name
                break
            fi
        done
        if [ -n "$chosen" ]; then
            printf '%s: %-40s -> %s\n' "$label" "$group" "$chosen"
        else
            printf '%s: %-40s -> FALTA\n' "$label" "$group"
            bad=1
        fi
    done < <(groups)
    return $bad
}

# The archive that this machine's main suite comes from, and its components.
archive() {
    apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 2>/dev/null |
        awk -v rel="$1" '$2 == rel { uri = $1; comps[$3] = 1 }
                         END { if (uri == "") exit 1; printf "%s", uri; for (c in comps) printf " %s", c; print "" }'
}

# check_release NAME: reads NAME's index into a folder of its own, then checks.
check_release() {
    local release=$1 own uri comps root
    own=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    read -r uri comps < <(archive "$own") || {
        echo "No se encuentra el archivo de paquetes de $own en la configuracion de apt." >&2
        return 1
    }
    root=$(mktemp -d)
    mkdir -p "$root/lists/partial" "$root/cache/archives/partial"
    # apt fetches as its own user where there is one.
    chmod 755 "$root"
    id _apt >/dev/null 2>&1 && chown _apt "$root/lists/partial" "$root/cache/archives/partial"
    : >"$root/status"
    echo "deb $uri $release $comps" >"$root/sources.list"
    local opts=(-o "Dir::Etc::SourceList=$root/sources.list" -o "Dir::Etc::SourceParts=$root/none"
        -o "Dir::State::Lists=$root/lists" -o "Dir::Cache=$root/cache"
        -o "Dir::State::status=$root/status" -o "APT::Get::List-Cleanup=0")
    local rc=0
    if apt-get "${opts[@]}" -qq update; then
        check "$release" "${opts[@]}" || rc=1
    else
        echo "$release: no se pudo leer su indice de paquetes" >&2
        rc=1
    fi
    rm -rf "$root"
    return $rc
}

if [ $# -eq 0 ]; then
    check "$(. /etc/os-release && echo "${VERSION_CODENAME:-este sistema}")"
    exit
fi
status=0
for release in "$@"; do
    check_release "$release" || status=1
done
exit $status
