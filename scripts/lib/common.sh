# Shared by scripts/run, scripts/test and scripts/fuzz. Source it; it sets ROOT.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
JOBS=${JOBS:-$(nproc)}  # JOBS=4 scripts/... to share the machine

say() { printf '==> %s\n' "$*" >&2; }

# Installs the Debian packages that are missing; does nothing (and asks no mirror) when all are there.
ensure_packages() {
  local wanted missing=()
  wanted=$(grep -vE '^\s*(#|$)' "$ROOT/scripts/lib/packages.txt")
  for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    say "installing ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
  command -v node >/dev/null && command -v npm >/dev/null || {
    say "installing nodejs and npm"
    DEBIAN_FRONTEND=noninteractive ${SUDO:-} apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
  }
}

# Installs the page's npm packages when package-lock.json changed since the last install.
ensure_ui_packages() {
  [ -f "$ROOT/ui/package.json" ] || return 0
  local stamp="$ROOT/ui/node_modules/.lock-stamp"
  if [ ! -f "$stamp" ] || ! cmp -s "$ROOT/ui/package-lock.json" "$stamp"; then
    say "installing the page's npm packages"
    (cd "$ROOT/ui" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    cp "$ROOT/ui/package-lock.json" "$stamp"
  fi
}

# The page takes the mirror origin for its image addresses from LT_COMMUNITY_MIRROR_ORIGIN in the
# environment, else from cmake/LtSettings.cmake; a build that sets it for CMake exports it too.
build_ui() {
  [ -f "$ROOT/ui/package.json" ] || return 0
  say "building the page"
  (cd "$ROOT/ui" && npm run --silent build >/dev/null)
}

# configure_and_build DIR [cmake args...]
configure_and_build() {
  local dir=$1; shift
  cmake -G Ninja -S "$ROOT" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$JOBS"
}
