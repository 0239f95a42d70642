# Shared by scripts/run and scripts/test: install what is missing, then configure and build.
set -euo pipefail

KIV_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_SLOPPINESS=time_macros
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# several checkouts of the tree share one cache
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$KIV_ROOT}"
export CCACHE_NOHASHDIR=true

# kiv_install_packages [list]: the packages of the list (scripts/packages.txt
# when none is given) that are not installed yet.
kiv_install_packages() {
    local list="${1:-$KIV_ROOT/scripts/packages.txt}"
    local missing=()
    local pkg
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done < "$list"
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=""
        if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# kiv_build BUILD_DIR [cmake options...]
kiv_build() {
    local dir="$1"
    shift
    cmake -S "$KIV_ROOT" -B "$dir" -G Ninja "$@"
    cmake --build "$dir" -j "$(nproc)"
}

# kiv_configure_fuzz BUILD_DIR [cmake options...]: the library and the fuzz
# targets with clang, ASan, UBSan and libFuzzer's coverage.
kiv_configure_fuzz() {
    local dir="$1"
    shift
    local flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=all -fno-omit-frame-pointer"
    local rt
    rt="$(dirname "$(clang-14 -print-file-name=libclang_rt.asan-x86_64.so)")"
    # one shared sanitizer runtime for the library and the programs
    local link="-fsanitize=address,undefined -shared-libsan -Wl,-rpath,$rt"
    cmake -S "$KIV_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_SHARED_LINKER_FLAGS="$link" -DCMAKE_EXE_LINKER_FLAGS="$link" \
        -DKIV_FUZZ=ON -DKIV_BUILD_TESTS=ON -DKIV_BUILD_BENCH=OFF "$@"
}
