# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the package tests: builds both Debian packages from the build
# tree into a temporary folder, removed when the test exits.
#   build_packages CPACK BUILD_DIR VERSION   sets $main and $tools to the .deb files

build_packages()
{
    local cpack=$1 build=$2 version=$3 log
    packages_dir=$(mktemp -d) || return 1
    trap 'rm -rf "$packages_dir"' EXIT
    if ! log=$("$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$packages_dir" 2>&1); then
        echo "FAIL: cpack -G DEB:"
        echo "$log"
        return 1
    fi
    main=$(package_file "$packages_dir" vistrel "$version") &&
        tools=$(package_file "$packages_dir" vistrel-tools "$version")
}

# package_file DIR NAME VERSION: the one package file of package NAME.
package_file()
{
    local files=("$1/$2_$3_"*.deb)
    if ((${#files[@]} != 1)) || [[ ! -f ${files[0]} ]]; then
        echo "FAIL: no single $2_$3_*.deb among: $(cd "$1" && ls | tr '\n' ' ')" >&2
        return 1
    fi
    echo "${files[0]}"
}
