# Shared by run.sh and test.sh: install what a fresh Debian machine lacks.
VELKORA_PACKAGES="g++ cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-charts-dev libqt6opengl6-dev libqt6svg6 libsqlite3-dev libxxhash-dev fonts-ipafont-gothic qt6-translations-l10n poppler-utils libcups2-dev libarchive-dev libfreexl-dev libcurl4-openssl-dev ca-certificates postgresql libpq-dev"

velkora_install_packages() {
    local missing=()
    for p in $VELKORA_PACKAGES "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq || return 1
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}
