#!/usr/bin/env bash
# Writes the bash completion of voluminar-cli from the program's own --help texts: its
# commands (and theirs), each one's options, and what an option's value is (a folder, one of
# listed words, a number or text, otherwise a file).
# Usage: cli-completion.sh VOLUMINAR_CLI OUTPUT
set -euo pipefail
cli=$1
out=$2

commands_of() {
  sed -n '/^Subcommands:/,/^$/p' | sed -n 's/^  \([a-z][a-z0-9-]*\) .*/\1/p'
}

# One line per option of a help text: "NAMES<TAB>KIND<TAB>WORDS", NAMES space-separated.
options_of() {
  sed -n '/^Options:/,/^$/p' | awk -F '\t' '
    /^  -/ {
      line = substr($0, 3)
      split(line, parts, /  +/)
      head = parts[1]; description = parts[2]
      names = head; value = ""
      if (index(head, " ")) { names = substr(head, 1, index(head, " ") - 1); value = substr(head, index(head, " ") + 1) }
      gsub(",", " ", names)
      if (value ~ /^Excludes:/ || value ~ /^REQUIRED/) value = ""
      split(value, words, /[ :]/)
      placeholder = words[1]
      kind = "none"; list = ""
      if (placeholder == "") kind = "flag"
      else if (placeholder ~ /\|/) { kind = "words"; list = placeholder; gsub(/\|/, " ", list) }
      else if (placeholder == "TYPE") { kind = "words"; list = description; sub(/.*: /, "", list); gsub(/,/, "", list) }
      else if (placeholder == "DIR") kind = "dir"
      else if (placeholder ~ /^(N|TEXT|NAME)$/) kind = "none"
      else kind = "file"
      printf "%s\t%s\t%s\n", names, kind, list
    }'
}

table="" values=""
add_command() {
  local path="$*" help
  help=$("$cli" "$@" --help)
  local subs options
  subs=$(printf '%s\n' "$help" | commands_of | tr '\n' ' ' | sed 's/ $//')
  options=""
  local names kind words name
  while IFS=$'\t' read -r names kind words; do
    options+="${options:+ }$names"
    for name in $names; do
      case "$kind" in
        words) values+="    \"$path $name\") COMPREPLY=(\$(compgen -W \"$words\" -- \"\$cur\")); return ;;"$'\n' ;;
        dir) values+="    \"$path $name\") COMPREPLY=(\$(compgen -d -- \"\$cur\")); return ;;"$'\n' ;;
        file) values+="    \"$path $name\") COMPREPLY=(\$(compgen -f -- \"\$cur\")); return ;;"$'\n' ;;
        none) values+="    \"$path $name\") return ;;"$'\n' ;;
      esac
    done
  done < <(printf '%s\n' "$help" | options_of)
  table+="    \"$path\") commands=\"$subs\"; options=\"$options\" ;;"$'\n'
  local sub
  for sub in $subs; do add_command "$@" "$sub"; done
}
add_command

mkdir -p "$(dirname "$out")"
cat >"$out" <<EOF
# bash completion for voluminar-cli, made from its --help texts by scripts/cli-completion.sh.

_voluminar_cli_table() {
  commands="" options=""
  case "\$1" in
$table  esac
}

_voluminar_cli() {
  local cur=\${COMP_WORDS[COMP_CWORD]} prev=""
  ((COMP_CWORD > 0)) && prev=\${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  # The commands named so far, each one of those its parent has.
  local path="" commands options i word
  _voluminar_cli_table ""
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=\${COMP_WORDS[i]}
    if [[ " \$commands " == *" \$word "* ]]; then
      path=\${path:+\$path }\$word
      _voluminar_cli_table "\$path"
    fi
  done
  case "\$path \$prev" in
$values  esac
  if [[ \$cur == -* ]]; then
    COMPREPLY=(\$(compgen -W "\$options" -- "\$cur"))
  elif [[ -n \$commands ]]; then
    COMPREPLY=(\$(compgen -W "\$commands" -- "\$cur"))
  else
    COMPREPLY=(\$(compgen -f -- "\$cur"))
  fi
}
complete -o filenames -F _voluminar_cli voluminar-cli
EOF
