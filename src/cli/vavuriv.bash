# bash completion of vavuriv: its subcommands, each one's options, and for an option's
# value the files, folders or words it takes. Installed as
# share/bash-completion/completions/vavuriv; `source` it to try it by hand.

_vavuriv() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local subcommands="convert restore opf help"

  # The subcommand: the first word after vavuriv that is not an option.
  local command= k
  for ((k = 1; k < COMP_CWORD; k++)); do
    case ${COMP_WORDS[k]} in
      -*) ;;
      *) command=${COMP_WORDS[k]}; break ;;
    esac
  done

  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "--help --version" -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W "$subcommands" -- "$cur")
    fi
    return
  fi

  # Options that take a value, by what the value is; then the flags.
  local files= folders= words=
  local flags="-h --help"
  case $command in
    convert)
      files="--name-map --seed-file --names-from --dyr --seq --json"
      folders="-o --output-dir --numbers-from --private"
      words="--first-bus --input-version --output-version"
      flags+=" -q --quiet --complete --join --strict --anonymise --anonymize --renumber-areas --keep-area-numbers"
      flags+=" --keep-bus-order --keep-unknown-models"
      ;;
    restore)
      files="--map --names --ties --areas -o --output --json"
      words="--fragment --column --name-column --as"
      flags+=" --add-fragment-column"
      ;;
    opf)
      files="--costs -o --output --json"
      words="--first-bus --seed"
      ;;
    help)
      ((k + 1 == COMP_CWORD)) && mapfile -t COMPREPLY < <(compgen -W "convert restore opf" -- "$cur")
      return
      ;;
    *) return ;;
  esac

  local option
  for option in $files; do
    if [[ $prev == "$option" ]]; then
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
    fi
  done
  for option in $folders; do
    if [[ $prev == "$option" ]]; then
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
    fi
  done
  for option in $words; do
    if [[ $prev == "$option" ]]; then
      case $prev in
        --output-version) mapfile -t COMPREPLY < <(compgen -W "33 35" -- "$cur") ;;
        --input-version) mapfile -t COMPREPLY < <(compgen -W "30 31 32 33 34 35" -- "$cur") ;;
        --as) mapfile -t COMPREPLY < <(compgen -W "raw dyr seq" -- "$cur") ;;
        *) COMPREPLY=() ;;
      esac
      return
    fi
  done

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$flags $files $folders $words" -- "$cur")
  else
    # The cases to convert or restore.
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}

complete -o filenames -F _vavuriv vavuriv
