#!/usr/bin/env bash
# Writes voluminar-cli(1) from the program's own texts: help2man turns the main --help into
# the page, and every command's --help (commands of commands too) follows as a section of
# its own, its usage line also in the synopsis.
# Usage: cli-manpage.sh VOLUMINAR_CLI OUTPUT
set -euo pipefail
cli=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The names listed under "Subcommands:" of a help text.
commands_of() {
  sed -n '/^Subcommands:/,/^$/p' | sed -n 's/^  \([a-z][a-z0-9-]*\) .*/\1/p'
}

# Text for a no-fill block: backslashes and leading control characters made literal.
troff_literal() {
  sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
}

synopsis="$work/synopsis"
sections="$work/commands"
: >"$synopsis"
: >"$sections"
add_command() {
  local help
  help=$("$cli" "$@" --help)
  local usage
  usage=$(printf '%s\n' "$help" | sed -n 's/^Usage: //p' | sed -n 1p)
  printf '.br\n%s\n' "$(printf '%s\n' "$usage" | troff_literal)" >>"$synopsis"
  {
    printf '.SS "%s"\n' "$*"
    printf '%s\n' "$help" | sed -n 1p | troff_literal
    printf '.PP\n.nf\n'
    printf '%s\n' "$help" | tail -n +2 | troff_literal
    printf '.fi\n'
  } >>"$sections"
  local sub
  for sub in $(printf '%s\n' "$help" | commands_of); do
    add_command "$@" "$sub"
  done
}
for command in $("$cli" --help | commands_of); do
  add_command "$command"
done

{
  printf '[=SYNOPSIS]\n'
  printf '%s\n' "$("$cli" --help | sed -n 's/^Usage: //p' | sed -n 1p | troff_literal)"
  cat "$synopsis"
  printf '[COMMANDS]\n'
  cat "$sections"
  printf '[SEE ALSO]\n.BR voluminar (1)\n'
} >"$work/include.h2m"

mkdir -p "$(dirname "$out")"
help2man --no-info --section=1 --source="Voluminar" \
  --name="make, read and convert CD and DVD images and work optical drives" \
  --include="$work/include.h2m" --output="$out" "$cli"
