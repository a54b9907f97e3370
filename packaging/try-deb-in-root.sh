#!/usr/bin/env bash
# Proves a built package on a clean Debian system: installs it with apt-get in
# a Debian root made by debootstrap (its dependencies come from the archive),
# starts the program from its menu entry offscreen for a new user (the menu's
# launcher fills the empty data folder with the demo market first), and closes
# it through the message layer as the desktop's close would.
#   sudo packaging/try-deb-in-root.sh ROOT velkora_<version>_<arch>.deb
# ROOT: e.g. made by `debootstrap --variant=minbase bookworm ROOT http://deb.debian.org/debian`.
set -euo pipefail
root=$(readlink -f "$1")
deb=$(readlink -f "$2")
[ -x "$root/usr/bin/apt-get" ] || { echo "no Debian root at $root" >&2; exit 2; }

cp "$deb" "$root/tmp/velkora.deb"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
trap 'umount "$root/proc" 2>/dev/null || true' EXIT

chroot "$root" /bin/bash -euo pipefail -c '
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
apt-get update -qq
# A root used before gets the package afresh (the same version would be kept).
apt-get purge -y -qq velkora >/dev/null 2>&1 || true
apt-get install -y -qq --no-install-recommends /tmp/velkora.deb >/dev/null
echo "installed: $(dpkg-query -W -f="\${Package} \${Version} \${Status}" velkora)"

# A user of their own, as on a desktop: a home and a private runtime folder.
userdel -r velkora-user >/dev/null 2>&1 || true
useradd -m velkora-user
su velkora-user -s /bin/bash -c "
set -euo pipefail
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=\$HOME/.run LC_ALL=C.UTF-8
mkdir -p -m 700 \$XDG_RUNTIME_DIR
# Start what the menu starts: the main Exec line of the desktop entry (the
# first; the actions have their own).
exec_line=\$(sed -n \"s/^Exec=//p\" /usr/share/applications/velkora-kabuka.desktop | head -n 1)
\$exec_line &
pid=\$!
for i in \$(seq 1 1200); do
    velkora-msgtool list | grep -q \"TForm1\" && break
    kill -0 \$pid 2>/dev/null || { echo \"the program ended early\" >&2; exit 1; }
    sleep 0.1
done
velkora-msgtool list
velkora-msgtool send TForm1 \"株価一覧 Velkora 1\" 274 61536 0 >/dev/null
wait \$pid
echo \"program exit status \$?\"
echo \"market: \$(ls \$HOME/.local/share/Velkora | tr \"\\n\" \" \")\"
grep -c \"=\" \$HOME/.config/Velkora/registry.ini | sed \"s/^/settings values stored: /\"
"
'
