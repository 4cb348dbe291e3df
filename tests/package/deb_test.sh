#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages from the build tree into a temporary folder and
# checks them: each holds exactly its files (nothing from tests, benchmarks or
# fuzzing), the version is the project's, the manual pages are compressed and
# the dependencies come from the libraries the programs link.
#
#   deb_test.sh CPACK BUILD_DIR VERSION SOURCE_DIR
set -u
cpack=$1
build=$2
version=$3
source=$4
failures=0

fail()
{
    echo "FAIL: $*"
    failures=$((failures + 1))
}

out=$(mktemp -d) || exit 1
trap 'rm -rf "$out"' EXIT
if ! log=$("$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$out" 2>&1); then
    echo "FAIL: cpack -G DEB:"
    echo "$log"
    exit 1
fi

# The one package file of package $1.
package_file()
{
    local files=("$out/$1_${version}_"*.deb)
    if ((${#files[@]} != 1)) || [[ ! -f ${files[0]} ]]; then
        echo "FAIL: no single $1_${version}_*.deb among: $(cd "$out" && ls | tr '\n' ' ')" >&2
        return 1
    fi
    echo "${files[0]}"
}

# Every file and link in the package (folders left out), without the leading ".".
listing()
{
    dpkg-deb --contents "$1" | awk '$1 !~ /^d/ { print substr($6, 2) }' | sort
}

# expect_files PACKAGE FILE...: the package holds these files and no others.
expect_files()
{
    local deb=$1
    shift
    local got wanted
    got=$(listing "$deb")
    wanted=$(printf '%s\n' "$@" | sort)
    if [[ $got != "$wanted" ]]; then
        fail "$(basename "$deb") holds other files than it should:"
        diff <(echo "$wanted") <(echo "$got") | sed -n 's/^</  missing:/p; s/^>/  extra:  /p'
    fi
}

# The lintian overrides file of package $1, when the source tree has one.
overrides()
{
    [[ ! -f $source/dist/lintian/$1 ]] || echo "/usr/share/lintian/overrides/$1"
}

main=$(package_file vistrel) || exit 1
tools=$(package_file vistrel-tools) || exit 1

expect_files "$main" \
    /usr/bin/vistrel \
    /usr/bin/vistrel-cli \
    /usr/share/applications/org.vistrel.Vistrel.desktop \
    /usr/share/metainfo/org.vistrel.Vistrel.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/vistrel.svg \
    /usr/share/man/man1/vistrel.1.gz \
    /usr/share/man/man1/vistrel-cli.1.gz \
    /usr/share/bash-completion/completions/vistrel-cli \
    /usr/share/doc/vistrel/copyright \
    /usr/share/doc/vistrel/changelog.gz \
    $(overrides vistrel)
expect_files "$tools" \
    /usr/bin/vistrel-camsim \
    /usr/bin/vistrel-netns-run \
    /usr/share/man/man1/vistrel-camsim.1.gz \
    /usr/share/man/man1/vistrel-netns-run.1.gz \
    /usr/share/doc/vistrel-tools/copyright \
    /usr/share/doc/vistrel-tools/changelog.gz \
    $(overrides vistrel-tools)

for deb in "$main" "$tools"; do
    name=$(basename "$deb")
    [[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "$name: version $(dpkg-deb -f "$deb" Version), not $version"
    [[ -n $(dpkg-deb -f "$deb" Maintainer) ]] || fail "$name has no maintainer"
    # A summary line, then a longer text that does not repeat it.
    description=$(dpkg-deb -f "$deb" Description)
    summary=$(sed -n 1p <<<"$description")
    [[ -n $summary && $(sed -n 2p <<<"$description") == " "?* ]] || fail "$name: no summary and description: $description"
    [[ $(sed -n 2p <<<"$description") != " $summary" ]] || fail "$name: the description repeats its summary: $description"
    # The C++ runtime every program links, found by dpkg-shlibdeps.
    [[ $(dpkg-deb -f "$deb" Depends) == *libstdc++6* ]] || fail "$name: Depends lacks libstdc++6: $(dpkg-deb -f "$deb" Depends)"
done
[[ $(dpkg-deb -f "$main" Package) == vistrel ]] || fail "the main package is called $(dpkg-deb -f "$main" Package)"
[[ $(dpkg-deb -f "$tools" Package) == vistrel-tools ]] || fail "the tools package is called $(dpkg-deb -f "$tools" Package)"
[[ $(dpkg-deb -f "$main" Description | head -1) != "$(dpkg-deb -f "$tools" Description | head -1)" ]] ||
    fail "both packages have the summary $(dpkg-deb -f "$main" Description | head -1)"

# The window's Qt libraries come from the programs themselves; the simulator
# links no Qt, so its package must not pull Qt in.
depends=$(dpkg-deb -f "$main" Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6; do
    [[ $depends == *"$library"* ]] || fail "the main package's Depends lacks $library: $depends"
done
[[ $(dpkg-deb -f "$tools" Depends) != *libqt6* ]] || fail "vistrel-tools depends on Qt: $(dpkg-deb -f "$tools" Depends)"

# Manual pages compressed as Debian ships them, and still readable.
for page in vistrel:vistrel vistrel:vistrel-cli vistrel-tools:vistrel-camsim vistrel-tools:vistrel-netns-run; do
    deb=$main
    [[ ${page%%:*} == vistrel ]] || deb=$tools
    page=${page#*:}
    dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/share/man/man1/$page.1.gz" | gzip -dc | grep -q '^\.TH' ||
        fail "$page.1.gz is not a compressed manual page"
done

# Each package names its licence in the machine-readable form and carries the
# changelog of the version it is.
for deb in "$main" "$tools"; do
    package=$(dpkg-deb -f "$deb" Package)
    dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/share/doc/$package/copyright" |
        grep -q '^License: GPL-3+$' || fail "$package: its copyright file does not name GPL-3+"
    [[ $(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/share/doc/$package/changelog.gz" | gzip -dc |
        head -1) == "vistrel ($version) "* ]] || fail "$package: its changelog does not start with version $version"
done

((failures == 0)) || exit 1
echo "$(basename "$main") and $(basename "$tools") hold their files and dependencies"
