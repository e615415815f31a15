#!/usr/bin/env bash
# The bash completion offers every option each subcommand's --help states, and the man page was
# generated with every subcommand's help: neither drifts from the command.
#   completion_knows_every_option.sh DEDADO COMPLETION MAN_PAGE
set -euo pipefail
dedado="$1" completion="$2" man_page="$3"
# shellcheck source=/dev/null
source "$completion"
status=0
for subcommand in "" info run make-plant "msd dump" "msd diff" "msd check" "config explain" \
                  "plant check"; do
  # shellcheck disable=SC2086
  help="$("$dedado" $subcommand --help)"
  # shellcheck disable=SC2206
  COMP_WORDS=(dedado $subcommand -)
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _dedado
  offered=" ${COMPREPLY[*]} "
  for option in $(grep -oE -- '(^|[ ,])--[a-z-]+' <<<"$help" | tr -d ' ,' | sort -u); do
    if [[ "$offered" != *" $option "* ]]; then
      echo "dedado $subcommand: the completion does not offer $option"
      status=1
    fi
  done
  if [[ -n "$subcommand" ]] && ! grep -q "^\.SH \"DEDADO $subcommand\"" "$man_page"; then
    echo "the man page has no section for dedado $subcommand"
    status=1
  fi
done
exit $status
