#!/usr/bin/env bash
# The software centres' metadata as the package ships it: appstreamcli's validation of
# the package's tree (each component, and the menu entry it launches), without the network
# (the screenshots are web addresses of the project's site, which a build machine need not
# reach); and each screenshot one of the pictures in docs/ that the site (the component's
# homepage) publishes.
#   tests/packaging/check-metainfo.sh SOURCE_DIR PACKAGE_ROOT
set -euo pipefail
SRC=$1 ROOT=$2
command -v appstreamcli > /dev/null || { echo "appstreamcli is not installed (apt-get install appstream)" >&2; exit 2; }
files=("$ROOT"/usr/share/metainfo/*.metainfo.xml)
[ "${#files[@]}" -eq 2 ] && [ -f "${files[0]}" ] ||
  { echo "FAILED: expected two files in usr/share/metainfo, found: ${files[*]}" >&2; exit 1; }
status=0
appstreamcli validate-tree --no-net "$ROOT" || { echo "FAILED: appstreamcli validate-tree" >&2; status=1; }
for f in "${files[@]}"; do
  homepage=$(sed -n 's|.*<url type="homepage">\(.*\)</url>.*|\1|p' "$f")
  images=$(sed -n 's|.*<image>\(.*\)</image>.*|\1|p' "$f")
  [ -n "$images" ] || { echo "FAILED: $(basename "$f") shows no screenshot" >&2; status=1; }
  for url in $images; do
    picture=${url#"$homepage"}
    [ -n "$homepage" ] && [ "$picture" != "$url" ] && [ -f "$SRC/$picture" ] ||
      { echo "FAILED: $(basename "$f"): screenshot $url is not one of the site's pictures ($SRC/$picture)" >&2; status=1; }
  done
done
((status == 0)) && echo "metainfo: ${#files[@]} components valid with their menu entries, screenshots in docs/"
exit $status
