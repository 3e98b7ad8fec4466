#!/usr/bin/env bash
# Opens an exported workbook with LibreOffice (headless), as a second independent reader:
# converts every sheet to CSV and the workbook to .xlsx, checks that the three sheets came
# out, and prints the head of each.
#   scripts/check-with-libreoffice.sh WORKBOOK.xls
# Installs libreoffice-calc-nogui from Debian when it is missing (a large package, so not part
# of the project's own set-up).
set -euo pipefail
book=$(realpath "${1:?usage: check-with-libreoffice.sh WORKBOOK.xls}")

if ! command -v soffice >/dev/null 2>&1; then
  SUDO=(); [ "$(id -u)" -ne 0 ] && SUDO=(sudo)
  "${SUDO[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends libreoffice-calc-nogui >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
profile="-env:UserInstallation=file://$work/profile"

# soffice exits 0 even when it could not load a file: look at what it wrote.
soffice "$profile" --headless --convert-to xlsx --outdir "$work" "$book" >"$work/xlsx.log" 2>&1 || true
soffice "$profile" --headless \
  --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' \
  --outdir "$work" "$book" >"$work/csv.log" 2>&1 || true

name=$(basename "${book%.*}")
status=0
[ -s "$work/$name.xlsx" ] || { echo "LibreOffice wrote no .xlsx:"; cat "$work/xlsx.log"; status=1; }
for sheet in Results Pivoted Thresholds; do
  csv="$work/$name-$sheet.csv"
  if [ ! -s "$csv" ]; then
    echo "sheet $sheet: missing"
    status=1
    continue
  fi
  printf 'sheet %-10s %5d rows; first lines:\n' "$sheet" "$(wc -l < "$csv")"
  head -n 3 "$csv" | cut -c1-150 | sed 's/^/    /'
done
[ "$status" -eq 0 ] && echo "LibreOffice read all three sheets."
exit "$status"
