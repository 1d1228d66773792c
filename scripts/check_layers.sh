#!/usr/bin/env bash
# Every file includes only its own folder and the folders the table lets it
# use, with no exception: no two folders include each other. The core (files,
# log, settings, link, schedule, sun) uses no folder of a program, so mivractl
# and the MQTT bridge stand on it without Qt. Tests, fuzz targets and their
# fixtures may also use the simulator (tools) and the fuzz helpers (fuzz).
# The build reads this same table (cmake/layer_views.cmake) and gives each
# folder only the headers of the folders it may use, on down.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A may_use=(
  # The core, bottom up. The link holds the timer table and walks the events
  # reply that refills it; the schedule's files, upload and download stand on it.
  [files]=""
  [log]=""
  [settings]="files"
  [link]="files log settings"
  [schedule]="files log settings link"
  # Sun times and which events differ from the controller's, for mivractl and
  # the MQTT bridge.
  [sun]="files log settings link schedule"
  # The command-line program.
  [ctl]="files log settings link schedule sun"
  # The MQTT bridge, on the core alone: what it shares with mivractl is there.
  [mqtt]="files log settings link schedule sun"
  # The simulated controller.
  [tools]="files log"
  # The window program, bottom up.
  [platform]="files settings"
  [resources]="platform"
  [help]="platform resources"
  [dialogs]="files log settings link schedule platform resources"
  [app]="files log settings link schedule platform resources help dialogs"
  # Measurements may use anything.
  [bench]="files log settings link schedule sun ctl mqtt tools platform resources help dialogs app"
  [fuzz]=""
)

status=0
while IFS= read -r file; do
  folder=${file%%/*}
  if [[ ! -v "may_use[$folder]" ]]; then
    echo "$file: folder $folder is not in the layer table of $0"
    status=1
    continue
  fi
  allowed=" $folder ${may_use[$folder]} "
  case $(basename "$file") in
    *test* | *fuzz*) allowed+="tools fuzz " ;;
  esac
  while IFS= read -r used; do
    if [[ $allowed != *" $used "* ]]; then
      echo "$file includes $used/, which $folder/ may not use"
      status=1
    fi
  done < <(sed -n 's@^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)/.*@\1@p' "$file" | sort -u)
done < <(git ls-files '*.cpp' '*.h')
exit $status
