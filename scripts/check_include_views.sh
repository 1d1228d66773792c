#!/usr/bin/env bash
# The build itself refuses an include that runs up a layer: each folder's code
# is compiled against its view of the tree (cmake/layer_views.cmake), where the
# folders it may not use are absent. Compiles one include at a time against a
# folder's view and checks that the allowed ones build and the others fail for
# want of the header, as the compiler says it.
#   check_include_views.sh COMPILER VIEWS_FOLDER
set -euo pipefail
compiler=$1
views=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# view | header included | builds
cases=(
  "settings|files/replace_file.h|yes"
  "link|settings/settings.h|yes"
  "mqtt|link/port_choice.h|yes"
  "mqtt|ctl/command_line.h|no"
  "ctl+tests|files/child_process.h|yes"
  "files|log/format_text.h|no"
  "settings|link/serial_port.h|no"
  "link|schedule/timer_files.h|no"
  "link|app/program.h|no"
  "ctl|mqtt/topics.h|no"
  "ctl|tools/sim_process.h|no"
  "tools|link/frames.h|no"
  "platform|dialogs/settings_dialogs.h|no"
  "dialogs|app/program_settings.h|no"
)

status=0
for c in "${cases[@]}"; do
  IFS='|' read -r view header builds <<<"$c"
  if [[ ! -d $views/$view ]]; then
    echo "no view $view in $views"
    status=1
    continue
  fi
  printf '#include "%s"\n' "$header" >"$work/probe.cpp"
  if "$compiler" -std=c++20 -fsyntax-only -I"$views/$view" "$work/probe.cpp" 2>"$work/said"; then
    built=yes
  else
    built=no
  fi
  if [[ $built != "$builds" ]]; then
    echo "$view including $header: built=$built, expected $builds"
    cat "$work/said"
    status=1
  elif [[ $built == no ]] && ! grep -q "$header: No such file or directory" "$work/said"; then
    echo "$view including $header failed for another reason than the missing header:"
    cat "$work/said"
    status=1
  fi
done
exit $status
