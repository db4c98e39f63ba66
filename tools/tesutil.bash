# bash completion for tesutil: commands, their options, the values of the level options, and
# file names for the rest.

_tesutil() {
    local cur prev words cword
    _init_completion || return

    local commands="verify stamp checksum filelist roots cores-level find java version
                    abspath absdir relpath debug-demo"
    local global_options="--roots --debug --diag --help --version"

    # The command is the first word that is neither an option nor the value of one (bash splits
    # a word at "=", so a value may span several words).
    local i command=""
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --roots | --debug | --diag) [[ ${words[i + 1]} == = ]] || ((i++)) ;;
            =) ((i++)) ;;
            -*) ;;
            *)
                command=${words[i]}
                break
                ;;
        esac
    done

    # The global --debug takes items separated by commas, each LEVEL or NAME=LEVEL.
    local j=$cword
    while ((j > 2)) && [[ ${words[j - 1]} == = ]]; do ((j -= 2)); done
    if [[ -z $command && (${words[j - 1]} == --debug || (${words[j]} == --debug && j -lt cword)) ]]; then
        local levels="off normal detailed verbose inherit"
        if [[ $prev == = && $cur != *,* && ${words[cword - 2]} != --debug ]]; then
            COMPREPLY=($(compgen -W "$levels" -- "$cur")) # the level after NAME=
        else
            local head=""
            [[ $cur == *,* ]] && head=${cur%,*},
            COMPREPLY=($(compgen -P "$head" -W "$levels utilities= javavm=" -- "${cur##*,}"))
            [[ ${#COMPREPLY[@]} -eq 1 && $COMPREPLY == *= ]] && compopt -o nospace
        fi
        return
    fi

    case $prev in
        --debug)
            COMPREPLY=($(compgen -W 'off normal detailed verbose' -- "$cur"))
            return
            ;;
        --diag)
            COMPREPLY=($(compgen -W 'silent reduced standard full' -- "$cur"))
            return
            ;;
        --roots)
            _filedir -d
            return
            ;;
        --files-from)
            _filedir
            return
            ;;
    esac

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$global_options" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    local options="--help"
    case $command in
        verify) options+=" --quiet --status --strict --files-from" ;;
        stamp) options+=" --force --files-from" ;;
        checksum) options+=" --files-from" ;;
        filelist) options+=" --paths" ;;
        find) options+=" --container" ;;
        debug-demo) options+=" --debug" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    case $command in
        verify | stamp | checksum | filelist | abspath | absdir | relpath) _filedir ;;
    esac
} && complete -F _tesutil tesutil
