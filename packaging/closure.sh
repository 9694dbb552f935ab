#!/usr/bin/env bash
# What `apt-get install` of the package brings into a minimal Debian 12 (debootstrap's minbase
# variant), with and without its recommends, against what Qt 6 Widgets with its platform plugins
# and the IPA Gothic font alone bring: the packages newly installed and the megabytes they take
# on the disk, as apt counts them. Nothing is installed: apt answers its own question with no.
# Builds the package with package.sh first. Needs root and the Debian mirror (MIRROR, by default
# the one Debian names), so it is no test of the suite. Usage: packaging/closure.sh
set -euo pipefail
cd "$(dirname "$0")/.."
mirror=${MIRROR:-http://deb.debian.org/debian}
if [ "$(id -u)" -ne 0 ]; then
    echo "closure.sh makes a Debian tree with debootstrap and runs apt in it: run it as root" >&2
    exit 1
fi
EXTRA_PACKAGES=debootstrap ./package.sh >&2
deb=$(echo build-deb/garutoran_*.deb)

tmp=$(mktemp -d /var/tmp/garutoran-closure.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
if ! debootstrap --variant=minbase bookworm "$root" "$mirror" >"$tmp/debootstrap.log" 2>&1; then
    echo "debootstrap could not make the tree from $mirror:" >&2
    tail -n 20 "$tmp/debootstrap.log" >&2
    exit 1
fi
# As an installed Debian 12 has them: its updates and security updates too.
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
cp "$deb" "$root/tmp/garutoran.deb"
chroot "$root" env LC_ALL=C apt-get update -q >"$tmp/update.log" 2>&1 ||
    { cat "$tmp/update.log" >&2; exit 1; }

# Prints "PACKAGES MB" for what apt would newly install.
closure() {
    chroot "$root" env LC_ALL=C apt-get install --assume-no "$@" >"$tmp/apt.log" 2>&1 || true
    local packages megabytes
    packages=$(sed -n 's/.* upgraded, \([0-9]*\) newly installed.*/\1/p' "$tmp/apt.log")
    megabytes=$(sed -n 's/^After this operation, \([0-9.,]*\) \([kMG]B\) of additional.*/\1 \2/p' \
        "$tmp/apt.log" | awk '{ gsub(",", "", $1); f = $2 == "kB" ? 0.001 : $2 == "GB" ? 1000 : 1
                                 printf "%.1f", $1 * f }')
    if [ -z "$packages" ] || [ -z "$megabytes" ]; then
        echo "apt-get install $* said:" >&2
        cat "$tmp/apt.log" >&2
        exit 1
    fi
    echo "$packages $megabytes"
}

reference=(libqt6widgets6 qt6-qpa-plugins fonts-ipafont-gothic)
printf '%-22s %-28s %-28s %s\n' "into minbase bookworm" "garutoran (packages, MB)" \
    "${reference[*]}" "ratio (packages, MB)"
for recommends in with without; do
    options=()
    [ "$recommends" = with ] || options=(--no-install-recommends)
    read -r game_packages game_mb < <(closure "${options[@]}" /tmp/garutoran.deb)
    read -r ref_packages ref_mb < <(closure "${options[@]}" "${reference[@]}")
    printf '%-22s %-28s %-28s %s\n' "$recommends recommends" "$game_packages, $game_mb MB" \
        "$ref_packages, $ref_mb MB" \
        "$(awk -v a="$game_packages" -v b="$ref_packages" -v c="$game_mb" -v d="$ref_mb" \
            'BEGIN { printf "%.2f, %.2f", a / b, c / d }')"
done
