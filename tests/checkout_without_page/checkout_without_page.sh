#!/usr/bin/env bash
# Usage: checkout_without_page.sh SOURCE_ROOT WORK_DIR MIRROR_ORIGIN
# Configures a checkout laid out in WORK_DIR (links to SOURCE_ROOT's files) and makes the page the
# program embeds (lt_ui_assets_source: the embedded bytes and the checks they wait for): without
# ui/dist, as a fresh clone is before the page is built, the placeholder is embedded; with a page
# built for this build's mirror origin, that page; a page built for another origin is refused.
set -euo pipefail
root=$1 work=$2 origin=$3
rm -rf "$work"
mkdir -p "$work/checkout/ui"
trap 'rm -rf "$work"' EXIT

checkout=$work/checkout
for entry in "$root"/*; do
  case "${entry##*/}" in build | ui) ;; *) ln -s "$entry" "$checkout/${entry##*/}" ;; esac
done
for entry in "$root"/ui/*; do
  case "${entry##*/}" in dist | node_modules) ;; *) ln -s "$entry" "$checkout/ui/${entry##*/}" ;; esac
done

# Lays out ui/dist as a page built for the origin $1, or removes it when $1 is empty.
built_page() {
  rm -rf "$checkout/ui/dist"
  [ -n "$1" ] || return 0
  mkdir "$checkout/ui/dist"
  printf '<!doctype html><script type="module" src="./app.js"></script>\n' >"$checkout/ui/dist/index.html"
  printf 'const icon = "%s/latest/plugins/rcp-be-lol-game-data/global/default/v1/x.png";\n' "$1" \
    >"$checkout/ui/dist/app.js"
}

failures=0
# name | the built page's origin (empty: no ui/dist) | what the build does
cases=(
  "without ui/dist||builds"
  "a page built for this origin|$origin|builds"
  "a page built for another origin|https://mirror.example.net|refuses"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name page_origin expected <<<"$c"
  built_page "$page_origin"
  log="$work/build.log"
  if cmake -G Ninja -S "$checkout" -B "$checkout/build" "-DLT_COMMUNITY_MIRROR_ORIGIN=$origin" >"$log" 2>&1 &&
    cmake --build "$checkout/build" -j2 --target lt_ui_assets_source >>"$log" 2>&1; then
    got=builds
  else
    got=refuses
  fi
  # What was embedded, or why the build refused.
  if [ -z "$page_origin" ]; then mark="Embedding $checkout/platform/webview/placeholder"; else
    mark="Embedding $checkout/ui/dist"; fi
  [ "$expected" = builds ] || mark="was not built for the mirror origin"
  if [ "$got" != "$expected" ] || ! grep -qF "$mark" "$log"; then
    echo "FAIL: $name: the build $got, expected: the build $expected, with \"$mark\""
    cat "$log"
    failures=$((failures + 1))
  else
    echo "ok: $name: the build $got"
  fi
done
[ "$failures" -eq 0 ]
