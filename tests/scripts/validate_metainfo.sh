#!/bin/bash
# What software centres read of the desktop program: the AppStream metainfo the build makes
# (scripts/install/corvanth.metainfo.xml.in), checked by appstreamcli, pedantic hints included,
# and tied to what the validator cannot see: the menu entry it launches, the type it opens, the
# project's version and the pictures it shows. Broken copies are refused first, so that the
# checks are seen to fail.
#   validate_metainfo.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
source=$2
metainfo=$build/launcher/corvanth.metainfo.xml
desktop=$source/scripts/install/corvanth.desktop

if ! command -v appstreamcli >/dev/null; then
    echo "appstreamcli is missing (scripts/install-deps test installs appstream)" >&2
    exit 77
fi
if [ ! -s "$metainfo" ]; then
    echo "no metainfo at $metainfo: configure the build first" >&2
    exit 1
fi

# The id is the menu entry's name, corvanth, as installed since the first package; a reverse
# domain name needs a domain the project does not have, so that one hint is an information.
validate() {
    appstreamcli validate --no-net --pedantic --explain \
        --override=cid-desktopapp-is-not-rdns=info "$1"
}

# field FILE XPATH: the text of the first element the path names (xmllint is not installed;
# python is).
field() {
    /usr/bin/python3 - "$1" "$2" <<'EOF'
import sys
import xml.etree.ElementTree as ET
found = ET.parse(sys.argv[1]).getroot().find(sys.argv[2])
print('' if found is None else (found.text or '').strip())
EOF
}

# What the validator cannot know: the launched entry is the installed menu entry, the type the
# metainfo says the game opens is the entry's, the newest release is the project's version, and
# each screenshot is one of docs/ under the configured address. appstreamcli reads no content
# rating: without an OARS rating of known values a software centre shows the game as unrated.
links() {
    local file=$1 launched mediatype version wanted_version picture
    launched=$(field "$file" "launchable[@type='desktop-id']")
    if [ "$launched" != "$(basename "$desktop")" ]; then
        echo "it launches \"$launched\", not the menu entry $(basename "$desktop")"
        return 1
    fi
    mediatype=$(field "$file" "provides/mediatype")
    if ! grep -qx "MimeType=$mediatype;" "$desktop"; then
        echo "it opens \"$mediatype\", which the menu entry does not"
        return 1
    fi
    version=$(/usr/bin/python3 -c '
import sys, xml.etree.ElementTree as ET
print(ET.parse(sys.argv[1]).getroot().find("releases/release").get("version"))' "$file")
    wanted_version=$(sed -n 's/^project(corvanth VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
    if [ -z "$wanted_version" ] || [ "$version" != "$wanted_version" ]; then
        echo "its newest release is \"$version\"; the project is version \"$wanted_version\""
        return 1
    fi
    if ! /usr/bin/python3 -c '
import sys, xml.etree.ElementTree as ET
rating = ET.parse(sys.argv[1]).getroot().find("content_rating[@type=\"oars-1.1\"]")
values = [a.text for a in rating.iter("content_attribute")] if rating is not None else [None]
sys.exit(0 if set(values) <= {"none", "mild", "moderate", "intense"} else 1)' "$file"; then
        echo "it has no OARS 1.1 content rating of known values"
        return 1
    fi
    for picture in $(/usr/bin/python3 -c '
import sys, xml.etree.ElementTree as ET
for image in ET.parse(sys.argv[1]).getroot().iter("image"):
    print(image.text.strip())' "$file"); do
        case "$picture" in
        https://*/docs/*.png) ;;
        *) echo "the screenshot $picture is not a picture of docs/ on the web"; return 1 ;;
        esac
        if [ ! -s "$source/docs/${picture##*/docs/}" ]; then
            echo "the screenshot $picture is no picture of docs/"
            return 1
        fi
    done
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

# Broken copies, each refused for its own reason: by the validator, or by the links.
# name|sed expression|which check refuses it
faults='no summary|/<summary>/d|validate
a screenshot without a web address|s#>[^<]*/docs/title.png<#>docs/title.png<#|validate
a release without a date|s/ date="[^"]*"//|validate
a licence that is no SPDX name|s#>GPL-2.0-or-later<#>GPL 2 or later<#|validate
no content rating|/content_rating/d|links
an unknown content rating|s/>moderate</>gory</|links
another menu entry|s/>corvanth.desktop</>other.desktop</|links
another type|s#>application/x-corvanth-recording<#>application/x-other<#|links
an older release|s/release version="[^"]*"/release version="0.0"/|links
a picture docs/ does not have|s#/docs/battle.png<#/docs/none.png<#|links'
while IFS='|' read -r name expression check; do
    copy=$scratch/corvanth.metainfo.xml
    sed "$expression" "$metainfo" >"$copy"
    if cmp -s "$copy" "$metainfo"; then
        echo "FAIL: the fault \"$name\" changed nothing in the metainfo"
        failed=1
        continue
    fi
    if [ "$check" = validate ]; then
        refused() { ! validate "$copy" >"$scratch/out" 2>&1; }
    else
        refused() { ! links "$copy" >"$scratch/out" 2>&1; }
    fi
    if refused; then
        echo "refused as it should be: $name ($(grep -m 1 -E '^([EW]:|it |its |the )' "$scratch/out"))"
    else
        echo "FAIL: $name passed the $check check"
        failed=1
    fi
done <<<"$faults"

if validate "$metainfo"; then
    echo "the metainfo validates"
else
    echo "FAIL: the metainfo does not validate"
    failed=1
fi
if reason=$(links "$metainfo"); then
    echo "the metainfo matches the menu entry, the version and docs/"
else
    echo "FAIL: the metainfo: $reason"
    failed=1
fi
exit "$failed"
