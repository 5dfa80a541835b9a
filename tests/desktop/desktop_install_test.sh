#!/usr/bin/env bash
# Installs Tessaron into a temporary prefix as a user would (`cmake --install … --prefix ~/.local`) and checks
# what the desktop makes of it: the entry validates, the MIME database built from the prefix names
# Tessaron's own types and offers Tessaron for them, the entry covers every file type Tessaron opens, and
# the icons are drawn by a build with CMake's default generator too.
#
#   desktop_install_test.sh BUILD_DIR FILE_TYPES_TABLE APP_ID [open]
#
# With "open" (needs DISPLAY, a session bus and the sound server) it goes on to open a template with
# `gio open`, then a song with the entry and a device file with `gio open`, and checks that all reach
# one window.
set -euo pipefail
build=$1
table=$2
id=$3
mode=${4:-}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

work=$(mktemp -d)
# The Tessaron the desktop started for this test: the one process whose settings folder is this test's.
# Each process's name is read by the shell itself, and only a Tessaron's environment is searched: a
# command for every process on a busy machine took half a minute a look.
started_here() {
    local dir comm
    for dir in /proc/[0-9]*; do
        read -r comm 2>/dev/null <"$dir/comm" || continue
        [ "$comm" = tessaron ] || continue
        if grep -qzx "XDG_CONFIG_HOME=$work/config" "$dir/environ" 2>/dev/null; then
            echo "${dir#/proc/}"
        fi
    done
}
cleanup() {
    local pid
    for pid in $(started_here); do
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share
entry=$share/applications/$id.desktop

# What the install puts down.
for f in "bin/tessaron" "share/mime/packages/$id.xml" "share/icons/hicolor/scalable/apps/$id.svg" \
    "share/tessaron/resources/studio.hdr"; do
    [ -f "$prefix/$f" ] || fail "not installed: $f"
done
[ -x "$prefix/bin/tessaron" ] || fail "bin/tessaron is not executable"
for size in 48 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/$id.png
    file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "icon $png is not a $size-pixel PNG"
done

# The entry is valid (warnings and hints aside) and says what the desktop needs.
desktop-file-validate "$entry" >"$work/validate" 2>&1 || { cat "$work/validate"; fail "desktop-file-validate"; }
grep -q ": error:" "$work/validate" && { cat "$work/validate"; fail "desktop-file-validate reported errors"; }
key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Exec)" = "tessaron %F" ] || fail "Exec is $(key Exec)"
[ "$(key StartupWMClass)" = "$id" ] || fail "StartupWMClass is $(key StartupWMClass)"
[ "$(key Icon)" = "$id" ] || fail "Icon is $(key Icon)"

# The desktop as the user's session sees it after a user install: the prefix is XDG_DATA_HOME, the
# system's types come from /usr/share, and nothing of this machine's own settings takes part. GNOME's
# lookups (gio, which xdg-mime asks on GNOME) read the shared-mime-info database, as file managers do.
update-mime-database "$share/mime"
export XDG_DATA_HOME=$share XDG_DATA_DIRS=/usr/share XDG_CONFIG_HOME=$work/config XDG_CONFIG_DIRS=$work/config-dirs
export XDG_CACHE_HOME=$work/cache XDG_CURRENT_DESKTOP=GNOME
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CONFIG_DIRS" "$XDG_CACHE_HOME" "$work/probe"

listed=";$(key MimeType)"

if [ "$mode" != "open" ]; then

# "type:extension" for every pattern "*.extension" of the system's and the prefix's MIME databases.
globs() {
    awk -F: '!/^#/ && $3 ~ /^\*\.[a-z0-9]+$/ { print $2 ":" substr($3, 3) }' /usr/share/mime/globs2 "$share/mime/globs2"
}

# The table's lines: kind, type, extensions (a "+" marks one Tessaron's package adds).
mapfile -t rows < <(sed -e 's/#.*//' -e 's/"[^"]*"//' -e 's/+//g' "$table" | awk 'NF >= 3')
[ ${#rows[@]} -gt 0 ] || fail "no file types read from $table"

# Every extension Tessaron routes is known to the desktop as a type the entry lists. The probes hold
# zeros, which no type's content matches: the name alone decides. Each type an Ogg extension may be (but
# Ogg video and Speex) must be listed as well.
declare -A routed=()
for row in "${rows[@]}"; do
    read -r kind _type extensions <<<"$row"
    for extension in $extensions; do routed[$extension]=$kind; done
done
# The probes are typed in one call of gio, which xdg-mime asks on GNOME (one xdg-mime each takes long).
probes=()
for extension in "${!routed[@]}"; do
    probes+=("$work/probe/song.$extension")
    head -c 64 /dev/zero >"$work/probe/song.$extension"
done
declare -A typed=()
while read -r path type; do
    typed[${path##*.}]=$type
done < <(gio info -a standard::content-type "${probes[@]}" |
    awk '/^local path: / { path = substr($0, 13) } /standard::content-type: / { print path, $2 }')
for extension in "${!routed[@]}"; do
    type=${typed[$extension]:-}
    [[ $listed == *";$type;"* ]] || fail ".$extension (${routed[$extension]}) is '$type', which the entry does not list"
    mapfile -t candidates < <(globs | awk -F: -v e="$extension" '$2 == e { print $1 }' | sort -u)
    for candidate in "${candidates[@]}"; do
        case $candidate in video/ogg | video/x-theora+ogg | audio/x-speex+ogg) continue ;; esac
        [[ $listed == *";$candidate;"* ]] || fail ".$extension may be $candidate, which the entry does not list"
    done
done

# No type is listed that Tessaron refuses: each listed type has a pattern Tessaron routes.
IFS=';' read -r -a types <<<"$(key MimeType)"
for type in "${types[@]}"; do
    accepted=false
    while IFS= read -r extension; do
        [ -n "${routed[$extension]:-}" ] && accepted=true
    done < <(globs | awk -F: -v t="$type" '$1 == t { print $2 }')
    $accepted || fail "the entry lists $type, but Tessaron opens none of its files"
done

# Tessaron's own types by name, and Tessaron as the application for them.
for pair in "tessaron:application/x-tessaron-template" "tessaronpads:application/x-tessaron-pads" \
    "tessarondevice:application/x-tessaron-device"; do
    extension=${pair%%:*}
    want=${pair#*:}
    printf '{}\n' >"$work/probe/Mine.$extension"
    type=$(xdg-mime query filetype "$work/probe/Mine.$extension")
    [ "$type" = "$want" ] || fail "Mine.$extension is $type, not $want"
    default=$(xdg-mime query default "$type")
    [ "$default" = "$id.desktop" ] || fail "the default for $type is '$default', not $id.desktop"
done

# The README's build command uses CMake's default generator, Unix Makefiles, which (unlike Ninja, which the
# scripts use) makes no folder for a command's output: a configure of the same sources with it must draw
# the icons as well.
source=$(cd "$(dirname "$table")/.." && pwd)
cmake -S "$source" -B "$work/make" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DTESSARON_TESTS=OFF \
    >"$work/make.log" 2>&1 || { cat "$work/make.log"; fail "configuring with Unix Makefiles"; }
cmake --build "$work/make" --target tessaron_icons >>"$work/make.log" 2>&1 ||
    { cat "$work/make.log"; fail "drawing the icons with Unix Makefiles"; }
for size in 48 128 256; do
    [ -s "$work/make/desktop/icons/$size/$id.png" ] || fail "Unix Makefiles drew no $size-pixel icon"
done

fi
[ "$mode" = "open" ] || exit 0

# Opening a template from the desktop starts Tessaron with the template imported.
export PATH=$prefix/bin:$PATH XDG_DATA_HOME=$share
template_id=2D6B2A8E-3C1F-4E55-9A3B-7F0D1C2E4B6A
cat >"$work/Night Drive.tessaron" <<EOF
{"id": "$template_id", "name": "Night Drive", "kind": "Yours", "blurb": "", "palette": "dusk",
 "stack": {"layers": []}, "scenes": [], "mine": false}
EOF
sox -n -r 44100 -c 2 "$work/Tone.wav" synth 2 sine 440 vol 0.1

# Shown windows only: the hidden one Tessaron makes its controller kit in is never mapped.
windows() { xdotool search --onlyvisible --class "$id" 2>/dev/null || true; }
[ -z "$(windows)" ] || fail "a Tessaron window is open on this display already"
# Tessaron writes to the log, not to the test's output, which CTest would wait on while it runs.
log=$work/tessaron.log
gio open "$work/Night Drive.tessaron" >>"$log" 2>&1 || fail "gio open of the template"
imported=$share/tessaron/Templates/$template_id.tessaron
deadline=$((SECONDS + 90))  # a sanitized build starts slowly on a busy machine
while [ $SECONDS -lt $deadline ]; do
    [ -n "$(windows)" ] && [ -f "$imported" ] && break
    sleep 0.2
done
window=$(windows | head -1)
[ -n "$window" ] || { cat "$log"; fail "no window of class $id after gio open"; }
app_pid=$(xdotool getwindowpid "$window")
[ "$app_pid" = "$(started_here)" ] || fail "the window is not the Tessaron the desktop started"
[ -f "$imported" ] || fail "the template was not imported"
grep -q '"name": "Night Drive"' "$imported" || fail "the imported template is not the one opened"

# A song opened with Tessaron while it runs joins the open window's playlist; no second window comes.
gio launch "$entry" "$work/Tone.wav" >>"$log" 2>&1 || fail "gio launch of the entry with a song"
store=$XDG_CONFIG_HOME/tessaron/defaults.sqlite3
playlist=""
deadline=$((SECONDS + 60))
while [ $SECONDS -lt $deadline ]; do
    playlist=$(sqlite3 -readonly -cmd ".timeout 1000" "$store" \
        "SELECT value FROM defaults WHERE key = 'tessaron.playlist'" 2>/dev/null || true)
    [[ $playlist == *Tone.wav* ]] && break
    sleep 0.2
done
[[ $playlist == *Tone.wav* ]] || { cat "$log"; fail "the song did not reach the running window (playlist: $playlist)"; }
[ "$(windows | wc -l)" -eq 1 ] || fail "$(windows | wc -l) windows of class $id"
kill -0 "$app_pid" || fail "the first Tessaron ended"

# A device file opened from the desktop while Tessaron runs joins its devices, in the same window.
cat >"$work/Dorian.tessarondevice" <<EOF
{"version": 1, "device": {"name": "Shared Dorian", "finish": "device.pool", "layout": "stage"}}
EOF
gio open "$work/Dorian.tessarondevice" >>"$log" 2>&1 || fail "gio open of the device file"
devices=""
deadline=$((SECONDS + 60))
while [ $SECONDS -lt $deadline ]; do
    devices=$(sqlite3 -readonly -cmd ".timeout 1000" "$store" \
        "SELECT value FROM defaults WHERE key = 'tessaron.mini.devices'" 2>/dev/null || true)
    [[ $devices == *'Shared Dorian'* ]] && break
    sleep 0.2
done
[[ $devices == *'Shared Dorian'* ]] || { cat "$log"; fail "the device did not reach the running window (devices: $devices)"; }
[ "$(windows | wc -l)" -eq 1 ] || fail "$(windows | wc -l) windows of class $id after the device file"
